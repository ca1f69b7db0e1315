#pragma once

#include <juce_core/juce_core.h>

#include <optional>
#include <vector>

/** One MIDI target device: a row of MidiTargetDevices. */
struct MidiDeviceEntry
{
    int deviceId = 0;
    juce::String name;
};

/** One controller (1..127) of a device: its user-given name, empty when none, and the name
    the MIDI standard gives the controller, empty for most numbers. */
struct MidiParameterEntry
{
    int parameterNumber = 0;
    juce::String name;
    juce::String standardName;
};

/* The MIDI target devices and their controller names in the product database. Each call
   takes databaseLock, opens its own connection on Environment::getDatabaseFile(), and
   closes it before it returns. Every name and number travels as a bound value: a name the
   user typed never becomes part of a statement. Message thread only. */
namespace midiTargets
{
/** The controllers a device can name: 1 to 127. */
constexpr int firstController = 1;
constexpr int lastController = 127;

/** The name the MIDI standard gives the controller; empty for the unnamed ones. */
juce::String standardControllerName (int controller);

/** The 127 controllers 1..127 in order, with empty names and their standard names. */
std::vector<MidiParameterEntry> makeParameterTemplates();

/** Every device, ordered by DeviceName as SQLite compares it; nothing when the database
    cannot be opened or read. */
std::optional<std::vector<MidiDeviceEntry>> readDevices();

/** The named controllers of a device by number (standard names left empty); nothing when
    the database cannot be opened or read. */
std::optional<std::vector<MidiParameterEntry>> readParameterNames (int deviceId);

/** How many devices there are: 0 also when the file cannot be opened, -1 when the count
    failed. */
int countDevices();

/** True when the device is in the table; false also when that cannot be found out. */
bool deviceExists (int deviceId);

/** The device's name; empty when it has no row or the file cannot be opened, "~~~" when the
    query failed. */
juce::String readDeviceName (int deviceId);

/** Adds a device with the next id (the highest id + 1; 1 for an empty table, or when the
    highest cannot be read) and the name, in a transaction. The new id, or -1 when nothing
    was added. */
int addDevice (const juce::String& name);

/** Renames a device in a transaction; false when it could not be stored. */
bool renameDevice (int deviceId, const juce::String& name);

/** Stores the name of one controller of a device (an empty name is kept as the empty
    text); false when it could not be stored. */
bool storeParameterName (int deviceId, int controller, const juce::String& name);

/** Deletes the device and all its controller names in one transaction: both go or
    neither. False when nothing was deleted. */
bool deleteDevice (int deviceId);
} // namespace midiTargets
