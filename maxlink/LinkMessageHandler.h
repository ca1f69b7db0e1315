#pragma once

#include "maxlink/LinkVocabulary.h"

#include <juce_core/juce_core.h>

#include <array>
#include <cmath>
#include <vector>

/*  What the Max device tells the plug-in, as typed events.

    The link decodes every received message into one of these calls: the
    arguments are already read the way the device's messages are defined
    (a missing argument or one of another type reads as 0, the empty text or
    0.0) and every index that came from the network is already inside its
    range, so an implementation may use the numbers as they come. Messages
    that fail a check never reach the handler.

    Header-only: the processor implements the interface without linking the
    link library.
*/
namespace varnix
{
/** "params": a stored pattern or the edit copy. */
struct PatternParamsMessage
{
    /** 1..16: the pattern the block belongs to ("patternno" cell, restored). */
    int patternNumber = 0;
    /** The "layout" cell restores to 2: the block is the edit copy of patternNumber. */
    bool isEditCopy = false;
    /** The received cells in cell order, from cell 0: at least the "patternno" cell
        and at most a whole block (1059). A device that stored a pattern with fewer
        cells (before the octave offset existed, 1058) sends fewer; the cells it does
        not reach are not written. Arguments that were not floats read as 0.0. */
    std::vector<float> cells;
};

/** "midi-mode": the first `count` of the 13 play settings, in the order of
    DeviceStoredValue::midiModeOrder. Only those that were sent are applied. */
struct MidiModeMessage
{
    std::array<int, DeviceStoredValue::numMidiModeValues> values {};
    int count = 0;
};

/** "midi-thru": the first `count` of the 7 thru kinds, in the order of
    DeviceStoredValue::midiThruKindOrder. */
struct MidiThruMessage
{
    std::array<bool, DeviceStoredValue::numMidiThruKinds> kinds {};
    int count = 0;
};

/** "trackinfo": the name and colour of the Live track that holds the device. */
struct TrackInfoMessage
{
    juce::String name;
    /** The colour as the device wrote it: 0xRRGGBB in a decimal text. */
    int colourValue = 0;

    /** The colour as 0xAARRGGBB, fully opaque. */
    juce::uint32 opaqueArgb() const noexcept { return (juce::uint32)colourValue | 0xff000000u; }
};

/** The value of a mapped device parameter scaled to 0..127 and cut to its
    integer part. A parameter whose range is empty (max == min), or numbers
    that leave no finite result, give 0: the device sends such ranges for
    parameters that have one value only, and the division would not be
    defined. Computed with a real truncation, so no value can overflow an
    integer conversion. */
inline float scaleParameterValue (float minimum, float maximum, float value) noexcept
{
    const float range = maximum - minimum;

    if (range == 0.0f || !std::isfinite (range))
        return 0.0f;

    const float scaled = std::trunc ((value - minimum) / range * 127.0f);
    return std::isfinite (scaled) ? scaled : 0.0f;
}

/** "parameterinfo": the description of the device parameter mapped to an automation track. */
struct ParameterInfoMessage
{
    /** Automation track 1..8. */
    int track = 0;
    int parameterId = 0;
    /** The three description texts, unquoted. */
    juce::String text1, text2, text3;
    float minimum = 0.0f;
    float maximum = 0.0f;
    float value = 0.0f;
    /** 0: the device's value is the track's default value. */
    int flag = 0;

    float scaledValue() const noexcept { return scaleParameterValue (minimum, maximum, value); }
};

/** "setpattern" n: the pattern to load when no edit copy is waiting. Numbers
    below 1 load pattern 1; numbers above the last pattern name no pattern of
    the store, load nothing and give 0. */
inline int patternForSetPattern (int requested) noexcept
{
    if (requested < DeviceStoredValue::firstUserPattern)
        return DeviceStoredValue::firstUserPattern;

    return requested <= DeviceStoredValue::lastUserPattern ? requested : 0;
}

/** Receives the device's messages, one call per message, on the message thread,
    in the order the device sent them (bundle elements in bundle order). */
class LinkMessageHandler
{
public:
    virtual ~LinkMessageHandler() = default;

    virtual void paramsReceived (const PatternParamsMessage&) = 0;
    /** Preset answer; the value of "changemode". */
    virtual void patternChangeModeReceived (int value) = 0;
    virtual void midiModeReceived (const MidiModeMessage&) = 0;
    virtual void midiThruReceived (const MidiThruMessage&) = 0;
    /** The record texts after the count (the count itself is not read); an
        argument that is not a text gives an empty record. */
    virtual void midiMappingReceived (const juce::StringArray& records) = 0;
    /** Preset answers; true when the value was 1. */
    virtual void muteNotesReceived (bool on) = 0;
    virtual void muteAutomationReceived (bool on) = 0;
    /** Per-track preset answers; track0 is 0..7 (automation track 1..8). */
    virtual void midiCcReceived (int track0, int controller) = 0;
    virtual void midiInfoReceived (int track0, const juce::String& text) = 0;
    virtual void automationModeReceived (int track0, int mode) = 0;
    /** storedValue: the stored form of the track's default value. */
    virtual void paramInitValueReceived (int track0, float storedValue) = 0;
    virtual void automationDeviceIdReceived (int track0, int deviceId) = 0;
    virtual void automationDeviceInfoReceived (int track0, const juce::String& text) = 0;
    virtual void trackInfoReceived (const TrackInfoMessage&) = 0;
    virtual void enableEditorReceived() = 0;
    /** The parameter just mapped for the track being mapped; which track that is,
        only the handler knows, so it checks its own track number. */
    virtual void parameterIdReceived (int parameterId) = 0;
    virtual void parameterInfoReceived (const ParameterInfoMessage&) = 0;
    virtual void setHoldReceived (bool on) = 0;
    virtual void setMuteReceived (bool on) = 0;
    /** The device's number as sent; see patternForSetPattern. */
    virtual void setPatternReceived (int requestedPattern) = 0;
    virtual void maxVersionReceived (int version) = 0;
};
} // namespace varnix
