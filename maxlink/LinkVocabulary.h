#pragma once

#include <cmath>

/*  The OSC vocabulary between the Max for Live edition and its Max device.

    Every text here is the device's own: the device matches them character by
    character, so they stand exactly as it speaks them (mixed case included).
    Header-only, so that the processor can name messages without linking the
    link library.
*/
namespace varnix
{
/** Messages of the link: the address, the categories and commands the plug-in
    sends, and the selectors (argument 0) of the messages the device sends. */
struct LinkMessage
{
    /** The only address either side uses; it holds no wildcard characters. */
    static constexpr const char* address = "/varnix";
    static constexpr const char* host = "127.0.0.1";

    /** The device listens on 2 x device id + firstPort, the plug-in one port above. */
    static constexpr int firstPort = 6000;
    static constexpr int maxDeviceId = 1000;

    /** Argument 0 of a message to the device. */
    struct Category
    {
        static constexpr const char* values = "values";
        static constexpr const char* parameter = "parameter";
        static constexpr const char* mapping = "mapping";
        static constexpr const char* pattern = "pattern";
        static constexpr const char* patternControl = "patterncontrol";
    };

    /** Argument 1 of a message to the device. */
    struct Command
    {
        // "values"
        static constexpr const char* loaded = "loaded";
        static constexpr const char* setPattern = "setpattern";
        static constexpr const char* hold = "hold";
        static constexpr const char* mute = "mute";
        // "parameter"
        static constexpr const char* loadPresetData = "loadPresetData";
        static constexpr const char* toggleTransport = "toggle_transport";
        static constexpr const char* showInvalidMax = "showInvalidMax";
        static constexpr const char* midiThru = "midiThru";
        static constexpr const char* storePreset = "storepreset";
        // "mapping"
        static constexpr const char* setMapping = "setmapping";
        static constexpr const char* deleteMapping = "deletemapping";
        static constexpr const char* initAutomationMode = "initAutomationMode";
        static constexpr const char* automationMode = "automationMode";
        // "pattern"
        static constexpr const char* getStoredValue = "getstoredvalue";
        static constexpr const char* store = "store";
        static constexpr const char* setStoredValue = "setstoredvalue";
        static constexpr const char* deleteStored = "delete";
    };

    /** The device only accepts this number with "values" "loaded". */
    static constexpr int loadedCode = 22;

    /** Argument 0 of a message from the device, in the order the handler tests them. */
    struct Selector
    {
        static constexpr const char* params = "params";
        static constexpr const char* patternChangeMode = "pattern-change-mode";
        static constexpr const char* midiMode = "midi-mode";
        static constexpr const char* midiThru = "midi-thru";
        static constexpr const char* midiMapping = "midi-mapping";
        static constexpr const char* muteNotes = "mute-notes";
        static constexpr const char* muteAutomation = "mute-automation";
        static constexpr const char* midiCc = "midi-cc";
        static constexpr const char* midiInfo = "midi-info";
        static constexpr const char* automationMode = "automation-mode";
        static constexpr const char* paramInitValue = "param-init-value";
        static constexpr const char* automationDeviceId = "automation-device-id";
        static constexpr const char* automationDeviceInfo = "automation-device-info";
        static constexpr const char* trackInfo = "trackinfo";
        static constexpr const char* enableEditor = "enableeditor";
        static constexpr const char* parameterId = "parameterid";
        static constexpr const char* parameterInfo = "parameterinfo";
        static constexpr const char* setHold = "sethold";
        static constexpr const char* setMute = "setmute";
        static constexpr const char* setPattern = "setpattern";
        static constexpr const char* maxVersion = "max-version";
    };

    /** "mapping" "automationMode" carries the device's code, not the track's mode. */
    static constexpr int automationModeCode (int mode) noexcept
    {
        return mode == 1 ? 2 : (mode == 2 ? 3 : 1);
    }
};

/** The two UDP ports of a device id. */
struct LinkPorts
{
    int send = 0;    // where the device listens
    int receive = 0; // where the plug-in listens
};

/** The ports of device id `deviceIdValue` (the host parameter "deviceid"):
    2 x id + 6000 computed in single precision and truncated, and the port
    above it. The value is limited to the parameter's range 0..1000 first, so
    the conversion to a port number is always defined. */
inline LinkPorts linkPortsForDeviceId (float deviceIdValue) noexcept
{
    float id = std::isnan (deviceIdValue) ? 0.0f : deviceIdValue;
    id = id < 0.0f ? 0.0f : (id > (float)LinkMessage::maxDeviceId ? (float)LinkMessage::maxDeviceId : id);

    LinkPorts ports;
    ports.send = (int)(2.0f * id + (float)LinkMessage::firstPort);
    ports.receive = ports.send + 1;
    return ports;
}

/** A named single value the device keeps for the plug-in: written with
    "parameter" "storepreset" name index value base, answered after
    "parameter" "loadPresetData" as name index value. */
struct DevicePreset
{
    /** Index of the global presets; per-track presets use track - 1. */
    static constexpr int globalIndex = 108;
    static constexpr int globalBase = 0;
    static constexpr int trackBase = 100;
    static constexpr int numTracks = 8;

    static constexpr const char* muteNotes = "mute-notes";
    static constexpr const char* muteAutomation = "mute-automation";
    static constexpr const char* patternChangeMode = "pattern-change-mode";
    static constexpr const char* automationMode = "automation-mode";
    static constexpr const char* midiCc = "midi-cc";
    static constexpr const char* automationDeviceId = "automation-device-id";
    static constexpr const char* midiInfo = "midi-info";
    static constexpr const char* automationDeviceInfo = "automation-device-info";
    static constexpr const char* paramInitValue = "param-init-value";

    /** Index of automation track 1..8. */
    static constexpr int indexForTrack (int track) noexcept { return track - 1; }
    static constexpr bool isTrackIndex (int index) noexcept { return index >= 0 && index < numTracks; }
    /** A 1-based track number as "parameterinfo" carries it. Checked as it comes:
        subtracting 1 first would overflow for the smallest int. */
    static constexpr bool isTrackNumber (int track) noexcept { return track >= 1 && track <= numTracks; }
};

/** A set of values the device keeps under a key and a slot: written as the
    bundle "pattern" "store" key slot, "pattern" "setstoredvalue" key slot
    values..., asked for with "pattern" "getstoredvalue" key slot, answered as
    key values... (without the slot). */
struct DeviceStoredValue
{
    /** Slot of the edit copy ("params") and of the three MIDI settings sets. */
    static constexpr int globalSlot = 108;

    static constexpr const char* params = "params";
    static constexpr const char* midiMapping = "midi-mapping";
    static constexpr const char* midiThru = "midi-thru";
    static constexpr const char* midiMode = "midi-mode";

    /** A pattern travels as all cells of a pattern block. */
    static constexpr int numPatternCells = 1059;
    static constexpr int firstUserPattern = 1;
    static constexpr int lastUserPattern = 16;
    /** "layout" of a block that holds the edit copy. */
    static constexpr int editCopyLayout = 2;

    static constexpr int numMidiThruKinds = 7;
    static constexpr int numMidiModeValues = 13;

    /** The order of the "midi-thru" values: the state identifiers of the kinds. */
    static constexpr const char* midiThruKindOrder[numMidiThruKinds] = {
        "midi-thru-notes", "midi-thru-aftertouch",    "midi-thru-pitchbend", "midi-thru-modhweel",
        "midi-thru-cc",    "midi-thru-programchange", "midi-thru-consumed"
    };

    /** The order of the "midi-mode" values: the state identifiers of the play settings. */
    static constexpr const char* midiModeOrder[numMidiModeValues] = {
        "transport-mode",       "keyboard-mode",  "keyboard-scale-mode", "quatisation-mode",
        "transpose-mode",       "arp-mode",       "arp-range",           "pitchbend-up-range",
        "pitchbend-down-range", "pitchbend-mode", "octave-random-mode",  "latch-mode",
        "arp-transport"
    };

    static constexpr bool isUserPattern (int pattern) noexcept
    {
        return pattern >= firstUserPattern && pattern <= lastUserPattern;
    }
};
} // namespace varnix
