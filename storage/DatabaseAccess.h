#pragma once

#include "storage/DatabaseVarnix.h"

#include "engine/MidiMapping.h"

#include <map>
#include <optional>
#include <vector>

/* One-call access to the product database for the editor, the dialogs and
   the processor. Each call takes databaseLock, opens its own connection on
   Environment::getDatabaseFile(), runs its query, closes the connection and
   releases the lock before it returns. A file that cannot be opened gives
   "~~~" where a text is returned and false where a bool is. Message thread
   only, like every database use. */

/** The stored value of the key or its built-in default; the fallback when
    both are empty. */
juce::String getSetting (const juce::String& key, const juce::String& fallback);

/** True when the value is stored. */
bool setSetting (const juce::String& key, const juce::String& value);

/** Column 0 of the last row (empty without rows), or "~~~". The column,
    table, condition and ordering are pasted as they are: they must be the
    program's own texts, with every value as "?" in the condition and bound
    through `values`. */
juce::String selectValue (const juce::String& column, const juce::String& table,
                          const juce::String& condition, const juce::String& ordering,
                          const Database::BoundValues& values = {});

/** The name of a device's parameter; empty when there is no such row. */
juce::String getParameterName (int deviceNumber, int parameterNumber);

/** The name of a MIDI target device; empty when there is no such row. */
juce::String getDeviceName (int deviceNumber);

/** Stores the name of a device's parameter (a new row gets ParameterType
    0, an existing one only the new name); an empty name removes the row.
    Returns the empty text on success, else the database's error text. */
juce::String setParameterName (int deviceNumber, int parameterNumber, const juce::String& name);

/** True when the device has at least one named parameter; false also when
    that cannot be found out. */
bool deviceHasParameters (int deviceNumber);

/** The rows of the table Mappings in FunctionId order, on a connection the
    caller holds under databaseLock: an empty Note or Controller reads as -1.
    Row "none" (function 1) is left out; rows whose function lies outside
    2..21 or whose note or controller lies outside -1..127 are left out and
    reported in one log line. Only the rows of existing functions are read, so
    any number of others costs nothing. False when the rows
    cannot be read. */
bool readMappingRecords (Database& connection, std::vector<varnix::MappingRecord>& records);

/** Adds the rows of the table Mappings to the mapping table, on a
    connection the caller holds under databaseLock: the rows that
    readMappingRecords gives; the table is not cleared first. False, with the table
    untouched, when the rows cannot be read (before schema version 3 the
    table does not exist). */
bool loadMappingsFromDatabase (Database& connection, varnix::MidiMappingTable& mappings);

/** Settings texts by key, as read from the database (a key's built-in
    default where the database holds nothing). */
using SettingsTexts = std::map<juce::String, juce::String>;

/** The folder part of a plug-in instance's start-up: resolves the data root, sets the
    paths of the tree with the database file's name and makes the folders that are
    missing. A folder that cannot be made is logged (the log folder comes first in the
    tree, so one further down can still be reported). True when the tree is ready for
    runStartupDatabaseStep. */
bool runStartupFolderStep (const juce::String& databaseFileName);

/** The database part of a plug-in instance's start-up, on one connection
    under databaseLock: back the file up and, only when that succeeds,
    create missing tables, upgrade the schema, read the keys and add the
    stored MIDI mappings to `mappings`.

    Returns the texts of the keys, or nothing when the database cannot be
    used (unreadable, failing its integrity check, or no backup could be
    written; the reason is in the log). Then nothing was read, nothing in
    the data folder was changed, and the caller keeps its own values. Call
    it only after Environment::checkFilesAndDirectories() succeeded. */
std::optional<SettingsTexts> runStartupDatabaseStep (const juce::StringArray& keys,
                                                     varnix::MidiMappingTable& mappings);

/** The same, reading startupSettingKeys() of the process's edition. */
std::optional<SettingsTexts> runStartupDatabaseStep (varnix::MidiMappingTable& mappings);
