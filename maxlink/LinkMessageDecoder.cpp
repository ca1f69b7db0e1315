/*
 * Turns each OSC message into at most one typed call on the handler. handleMessage tests the
 * address, reads argument 0 as the selector and picks a branch; short messages are decoded in that
 * branch, longer ones in a helper that fills a struct first. Arguments pass through the read
 * functions at the top, which put zero or an empty text in place of what is missing or mistyped,
 * so the branches need few checks of their own. Track and pattern indices are tested before the
 * handler is called. No state is kept between messages.
 */
#include "maxlink/LinkMessageDecoder.h"

#include "state/DecimalText.h"
#include "state/PatternSlotTable.h"
#include "state/StoredValues.h"

#include <limits>

namespace varnix
{
// Used where a number may arrive as a float, an integer or a text. It takes an argument that
// already exists, so callers compare the index with the message size first.
float oscArgumentToFloat (const juce::OSCArgument& argument)
{
    if (argument.isFloat32())
        return argument.getFloat32();

    if (argument.isInt32())
        return (float)argument.getInt32();

    if (argument.isString())
        return argument.getString().getFloatValue();

    return 0.0f;
}

int readIntArgument (const juce::OSCMessage& message, int index)
{
    // The order matters: the range tests short-circuit, so the message is indexed only once the
    // position is known to exist. A float is not converted here; 3.0 reads as 0.
    if (index < 0 || index >= message.size() || !message[index].isInt32())
        return 0;

    return message[index].getInt32();
}

float readFloatArgument (const juce::OSCMessage& message, int index)
{
    if (index < 0 || index >= message.size() || !message[index].isFloat32())
        return 0.0f;

    return message[index].getFloat32();
}

juce::String readStringArgument (const juce::OSCMessage& message, int index)
{
    if (index < 0 || index >= message.size() || !message[index].isString())
        return {};

    return message[index].getString();
}

juce::String unquoteDeviceText (const juce::String& text)
{
    const auto isQuote = [] (juce::juce_wchar c) { return c == '"' || c == '\''; };

    // A trailing quote is removed only after a leading one, so abc" stays as it is. The two need
    // not be the same kind.
    if (text.isEmpty() || !isQuote (text[0]))
        return text;

    auto inner = text.substring (1);

    // A text that is a single quote character is already empty here and comes back empty.
    if (inner.isNotEmpty() && isQuote (inner.getLastCharacter()))
        inner = inner.dropLastCharacters (1);

    return inner;
}

int parseLeadingInteger (const juce::String& text) noexcept
{
    // The device's texts are read like the settings and the state tree's texts.
    return parseDecimalPrefix (text);
}

bool isLinkAddress (const juce::OSCAddressPattern& pattern)
{
    // Built once, on the first call. The incoming side is a pattern, so one with wildcards that
    // covers the address, such as /var*, is accepted too.
    static const juce::OSCAddress linkAddress { LinkMessage::address };
    return pattern.matches (linkAddress);
}

namespace
{
    using Selector = LinkMessage::Selector;

    bool selectorIs (const juce::String& selector, const char* name)
    {
        // Compares content exactly, upper and lower case included.
        return selector == name;
    }

    // Argument k carries cell k - 1; anything but a float stands for 0.0. A device may
    // hold a pattern stored with fewer cells than a block has: the cells it sends are
    // written and the rest keep their values. Arguments past the last cell of a block
    // are not part of it and are left out.
    void handleParams (const juce::OSCMessage& message, LinkMessageHandler& handler)
    {
        // The selector takes one argument, hence the minus one: a message of 1059 arguments gives
        // 1058 cells, and one of 2000 is cut to 1059.
        const int numCells = juce::jmin (message.size() - 1, DeviceStoredValue::numPatternCells);

        if (numCells < 1)
            return;

        PatternParamsMessage params;
        params.cells.resize ((size_t)numCells);

        for (int k = 1; k <= numCells; ++k)
            params.cells[(size_t)(k - 1)] = readFloatArgument (message, k);

        // Looks a cell up by its state identifier. The bounds test covers an identifier without an
        // offset and a block too short to reach the cell; both read as 0.0 instead of reading past
        // the vector.
        const auto cellOf = [&params] (const juce::Identifier& id)
        {
            const int cell = slotOffsetFor (id);
            return cell >= 0 && cell < (int)params.cells.size() ? params.cells[(size_t)cell] : 0.0f;
        };

        // The pattern number decides which block of the store is written: one that
        // names no user pattern (0 means "no pattern" to the device) is not stored.
        const int pattern = (int)fromStoredValue (StateIds::patternNo, cellOf (StateIds::patternNo));

        if (!DeviceStoredValue::isUserPattern (pattern))
            return;

        params.patternNumber = pattern;
        params.isEditCopy = (int)fromStoredValue (StateIds::layout, cellOf (StateIds::layout)) ==
                            DeviceStoredValue::editCopyLayout;
        handler.paramsReceived (params);
    }

    void handleMidiMode (const juce::OSCMessage& message, LinkMessageHandler& handler)
    {
        MidiModeMessage mode;
        // The caller has made sure of at least one value. With a selector and three values the
        // count is 3, and the other ten entries stay 0 without being counted.
        mode.count = juce::jmin (message.size() - 1, DeviceStoredValue::numMidiModeValues);

        for (int j = 1; j <= mode.count; ++j)
            mode.values[(size_t)(j - 1)] = readIntArgument (message, j);

        handler.midiModeReceived (mode);
    }

    void handleMidiThru (const juce::OSCMessage& message, LinkMessageHandler& handler)
    {
        MidiThruMessage thru;
        thru.count = juce::jmin (message.size() - 1, DeviceStoredValue::numMidiThruKinds);

        // Any non-zero integer switches a kind on, unlike the mute and hold messages, where only 1
        // does.
        for (int j = 1; j <= thru.count; ++j)
            thru.kinds[(size_t)(j - 1)] = readIntArgument (message, j) != 0;

        handler.midiThruReceived (thru);
    }

    void handleMidiMapping (const juce::OSCMessage& message, LinkMessageHandler& handler)
    {
        juce::StringArray records;

        // Starts after the selector and the count. A mistyped record is added as an empty text, so
        // later records keep their positions; with no records the handler gets an empty list.
        for (int k = 2; k < message.size(); ++k)
            records.add (readStringArgument (message, k));

        handler.midiMappingReceived (records);
    }

    void handleTrackInfo (const juce::OSCMessage& message, LinkMessageHandler& handler)
    {
        TrackInfoMessage info;
        info.name = unquoteDeviceText (readStringArgument (message, 1));
        // The quotes have to go first, because parsing would stop at one and give 0. The text
        // "16711680" in quotes becomes 0xFF0000.
        info.colourValue = parseLeadingInteger (unquoteDeviceText (readStringArgument (message, 2)));
        handler.trackInfoReceived (info);
    }

    void handleParameterInfo (const juce::OSCMessage& message, LinkMessageHandler& handler)
    {
        ParameterInfoMessage info;
        info.track = readIntArgument (message, 1);

        // Tracks count from 1 here, so a missing or mistyped track, read as 0, drops the message.
        if (!DevicePreset::isTrackNumber (info.track))
            return;

        info.parameterId = readIntArgument (message, 2);
        info.text1 = unquoteDeviceText (readStringArgument (message, 3));
        info.text2 = unquoteDeviceText (readStringArgument (message, 4));
        info.text3 = unquoteDeviceText (readStringArgument (message, 5));
        // The size is tested for each number because oscArgumentToFloat needs an existing
        // argument. A message that ends early leaves the remaining numbers at 0.0.
        info.minimum = message.size() > 6 ? oscArgumentToFloat (message[6]) : 0.0f;
        info.maximum = message.size() > 7 ? oscArgumentToFloat (message[7]) : 0.0f;
        info.value = message.size() > 8 ? oscArgumentToFloat (message[8]) : 0.0f;
        info.flag = readIntArgument (message, 9);
        handler.parameterInfoReceived (info);
    }

    // Per-track preset answers carry the 0-based track the plug-in stored them under.
    template <typename Call> void withTrack (const juce::OSCMessage& message, Call&& call)
    {
        // The call runs before this function returns, so the lambdas may capture the message and
        // handler by reference.
        const int track0 = readIntArgument (message, 1);

        if (DevicePreset::isTrackIndex (track0))
            call (track0);
    }
} // namespace

// Preset answers carry name, index and value, so their value is argument 2; messages such as
// sethold or setpattern have it at argument 1.
void LinkMessageDecoder::handleMessage (const juce::OSCMessage& message, LinkMessageHandler& handler)
{
    if (!isLinkAddress (message.getAddressPattern()))
        return;

    // A selector that is not a text becomes empty, matches no branch and ends the call without
    // effect.
    const auto selector = readStringArgument (message, 0);
    const int size = message.size();
    auto& h = handler;

    if (selectorIs (selector, Selector::params))
    {
        if (size >= 3)
            handleParams (message, h);
    }
    else if (selectorIs (selector, Selector::patternChangeMode))
    {
        // With two arguments the value is missing and reads as 0, which is still reported.
        if (size >= 2)
            h.patternChangeModeReceived (readIntArgument (message, 2));
    }
    else if (selectorIs (selector, Selector::midiMode))
    {
        if (size >= 2)
            handleMidiMode (message, h);
    }
    else if (selectorIs (selector, Selector::midiThru))
    {
        if (size >= 2)
            handleMidiThru (message, h);
    }
    else if (selectorIs (selector, Selector::midiMapping))
    {
        if (size >= 2)
            handleMidiMapping (message, h);
    }
    else if (selectorIs (selector, Selector::muteNotes))
    {
        if (size >= 2)
            h.muteNotesReceived (readIntArgument (message, 2) == 1);
    }
    else if (selectorIs (selector, Selector::muteAutomation))
    {
        if (size >= 2)
            h.muteAutomationReceived (readIntArgument (message, 2) == 1);
    }
    else if (selectorIs (selector, Selector::midiCc))
    {
        // The size test makes sure that an index is present; a missing one would read as 0 and
        // pass as the first track.
        if (size >= 2)
            withTrack (message, [&] (int t) { h.midiCcReceived (t, readIntArgument (message, 2)); });
    }
    else if (selectorIs (selector, Selector::midiInfo))
    {
        if (size >= 2)
            withTrack (message, [&] (int t) { h.midiInfoReceived (t, readStringArgument (message, 2)); });
    }
    else if (selectorIs (selector, Selector::automationMode))
    {
        if (size >= 2)
            withTrack (message, [&] (int t) { h.automationModeReceived (t, readIntArgument (message, 2)); });
    }
    else if (selectorIs (selector, Selector::paramInitValue))
    {
        if (size >= 2)
            withTrack (message, [&] (int t)
                       { h.paramInitValueReceived (t, size > 2 ? oscArgumentToFloat (message[2]) : 0.0f); });
    }
    else if (selectorIs (selector, Selector::automationDeviceId))
    {
        if (size >= 2)
            withTrack (message,
                       [&] (int t) { h.automationDeviceIdReceived (t, readIntArgument (message, 2)); });
    }
    else if (selectorIs (selector, Selector::automationDeviceInfo))
    {
        if (size >= 2)
            withTrack (message,
                       [&] (int t) { h.automationDeviceInfoReceived (t, readStringArgument (message, 2)); });
    }
    else if (selectorIs (selector, Selector::trackInfo))
    {
        if (size >= 2)
            handleTrackInfo (message, h);
    }
    else if (selectorIs (selector, Selector::enableEditor))
    {
        h.enableEditorReceived();
    }
    else if (selectorIs (selector, Selector::parameterId))
    {
        h.parameterIdReceived (readIntArgument (message, 1));
    }
    else if (selectorIs (selector, Selector::parameterInfo))
    {
        handleParameterInfo (message, h);
    }
    else if (selectorIs (selector, Selector::setHold))
    {
        h.setHoldReceived (readIntArgument (message, 1) == 1);
    }
    else if (selectorIs (selector, Selector::setMute))
    {
        h.setMuteReceived (readIntArgument (message, 1) == 1);
    }
    else if (selectorIs (selector, Selector::setPattern))
    {
        // Passed on without a range check; patternForSetPattern turns 0 into pattern 1 and 17 into
        // 0, which loads nothing.
        h.setPatternReceived (readIntArgument (message, 1));
    }
    else if (selectorIs (selector, Selector::maxVersion))
    {
        h.maxVersionReceived (readIntArgument (message, 1));
    }
}

void LinkMessageDecoder::handleBundle (const juce::OSCBundle& bundle, LinkMessageHandler& handler)
{
    // A nested bundle is finished before the next element is read, so the handler sees the
    // messages depth first, in the order they were packed.
    for (const auto& element : bundle)
    {
        if (element.isMessage())
            handleMessage (element.getMessage(), handler);
        else if (element.isBundle())
            handleBundle (element.getBundle(), handler);
    }
}
} // namespace varnix
