// What the Max device tells the plug-in. The link decodes each message on the
// message thread, with every track and pattern number already in range, and
// calls one of these. They write the engine themselves and the state tree
// without this processor's own handler, so the editor's controls follow while
// the engine is not written a second time.

#include "processor/VarnixAudioProcessor.h"

#include "processor/state/StoredValues.h"

using namespace varnix;

namespace
{
const juce::Identifier* const midiModeIds[DeviceStoredValue::numMidiModeValues] = {
    &StateIds::transportMode,    &StateIds::keyboardMode,     &StateIds::keyboardScaleMode,
    &StateIds::quantisationMode, &StateIds::transposeMode,    &StateIds::arpMode,
    &StateIds::arpRange,         &StateIds::pitchbendUpRange, &StateIds::pitchbendDownRange,
    &StateIds::pitchbendMode,    &StateIds::octaveRandomMode, &StateIds::latchMode,
    &StateIds::arpTransport,
};

const juce::Identifier* const midiThruKindIds[DeviceStoredValue::numMidiThruKinds] = {
    &StateIds::midiThruNotes,    &StateIds::midiThruAftertouch, &StateIds::midiThruPitchbend,
    &StateIds::midiThruModwheel, &StateIds::midiThruCc,         &StateIds::midiThruProgramChange,
    &StateIds::midiThruConsumed,
};
} // namespace

void VarnixAudioProcessor::setStateFromDevice (const juce::Identifier& id, const juce::var& value)
{
    state.setQuietly (id, value);
}

//==============================================================================
void VarnixAudioProcessor::paramsReceived (const PatternParamsMessage& message)
{
    if (!acceptsDeviceMessages() || !PatternStore::isUserPattern (message.patternNumber))
        return;

    const int pattern = message.patternNumber;
    const int target = message.isEditCopy ? editBlock : pattern;

    // A pattern stored before the octave offset existed lacks that last cell; it then
    // keeps the offset those patterns were made with.
    setStoredValue (target, StateIds::octaveOffset, toStoredValue (StateIds::octaveOffset, 2));

    const int numCells = juce::jmin ((int)message.cells.size(), PatternStore::numCells);

    for (int c = 0; c < numCells; ++c)
        bank.store().set (target, c, message.cells[(size_t)c]);

    // An edit copy of a pattern that was never stored is all there is of it: it becomes
    // the current state at once. Otherwise "setpattern" loads it later.
    if (target == editBlock && !isPatternFilled (pattern))
    {
        loadPattern (editBlock);
        setValueFor (StateIds::patternNo, toStoredValue (StateIds::patternNo, pattern), -1, -1);
    }

    countFilledPatterns();
    sendPatternControl();
}

void VarnixAudioProcessor::patternChangeModeReceived (int value)
{
    if (!acceptsDeviceMessages())
        return;

    config.patternChangeMode.set (value);
    setStateFromDevice (StateIds::changeMode, value);
}

void VarnixAudioProcessor::midiModeReceived (const MidiModeMessage& message)
{
    if (!acceptsDeviceMessages())
        return;

    // A device that stored fewer values leaves the state's arp transport at 2 and the
    // engine's as it is.
    setStateFromDevice (StateIds::arpTransport, 2);

    const int count = juce::jlimit (0, DeviceStoredValue::numMidiModeValues, message.count);

    for (int j = 0; j < count; ++j)
    {
        const int v = message.values[(size_t)j];

        // The keyboard applies each posted value with its side effects (re-filtering,
        // re-sorting, rebuilding the arpeggio, re-bending) only when it changes.
        switch (j)
        {
        case 0:
            keyboard.setTransportMode (v);
            break;
        case 1:
            keyboard.setKeyboardMode (v);
            break;
        case 2:
            keyboard.setKeyboardScaleMode (v);
            break;
        case 3:
            config.quantisationMode.set (v);
            break;
        case 4:
            keyboard.setTransposeMode (v);
            break;
        case 5:
            keyboard.setArpMode (v);
            break;
        case 6:
            keyboard.setArpRange (v);
            break;
        case 7:
            keyboard.setPitchBendUpRange (v);
            break;
        case 8:
            keyboard.setPitchBendDownRange (v);
            break;
        case 9:
            keyboard.setPitchBendMode (v);
            break;
        case 10:
            keyboard.setOctaveRandomMode (v);
            break;
        case 11:
            keyboard.setLatchMode (v);
            break;
        case 12:
            config.arpTransport.set (v);
            break;
        default:
            break;
        }

        setStateFromDevice (*midiModeIds[j], v);
    }
}

void VarnixAudioProcessor::midiThruReceived (const MidiThruMessage& message)
{
    if (!acceptsDeviceMessages())
        return;

    const int count = juce::jlimit (0, DeviceStoredValue::numMidiThruKinds, message.count);

    for (int j = 0; j < count; ++j)
    {
        const bool on = message.kinds[(size_t)j];
        state.setMidiThruKind (j, on);
        setStateFromDevice (*midiThruKindIds[j], on ? 1 : 0);
    }

    // The device is told the kinds now in force, ready or not.
    sendMidiThruParameter (true);
}

void VarnixAudioProcessor::midiMappingReceived (const juce::StringArray& records)
{
    if (!acceptsDeviceMessages())
        return;

    midiMapping.clear();

    for (const auto& record : records)
        midiMapping.addMapping (parseMappingRecord (record));
}

void VarnixAudioProcessor::muteNotesReceived (bool on)
{
    if (!acceptsDeviceMessages())
        return;

    config.muteNotes.set (on ? 1 : 0);
    setStateFromDevice (StateIds::muteNote, on);

    // The overall mute follows when both parts are on; it is not cleared here.
    if (config.muteNotes.get() != 0 && config.muteAutomation.get() != 0)
    {
        config.mute.set (1);
        setStateFromDevice (StateIds::mute, true);
    }
}

void VarnixAudioProcessor::muteAutomationReceived (bool on)
{
    if (!acceptsDeviceMessages())
        return;

    config.muteAutomation.set (on ? 1 : 0);
    setStateFromDevice (StateIds::muteAutomation, on);

    if (config.muteNotes.get() != 0 && config.muteAutomation.get() != 0)
    {
        config.mute.set (1);
        setStateFromDevice (StateIds::mute, true);
    }
}

void VarnixAudioProcessor::midiCcReceived (int track0, int controller)
{
    if (!acceptsDeviceMessages() || track0 < 0 || track0 >= automationTrackCount)
        return;

    config.automationTargets[track0].controller.set (controller);
    setStateFromDevice (familyMember (Family::automationMidiCc, track0 + 1), controller);
}

void VarnixAudioProcessor::midiInfoReceived (int track0, const juce::String& text)
{
    if (!acceptsDeviceMessages() || track0 < 0 || track0 >= automationTrackCount)
        return;

    config.automationTargets[track0].midiInfo = text;
    setStateFromDevice (familyMember (Family::automationMidiInfo, track0 + 1), text);
}

void VarnixAudioProcessor::automationModeReceived (int track0, int mode)
{
    if (!acceptsDeviceMessages() || track0 < 0 || track0 >= automationTrackCount)
        return;

    config.automationTargets[track0].mode.set (mode);
    setStateFromDevice (familyMember (Family::automationMode, track0 + 1), mode);
    sendAutomationMode (track0, config.automationTargets[track0].mode.get());
}

void VarnixAudioProcessor::paramInitValueReceived (int track0, float storedValue)
{
    if (!acceptsDeviceMessages() || track0 < 0 || track0 >= automationTrackCount)
        return;

    const auto& id = familyMember (Family::trackDefaultValue, track0 + 1);
    config.automationTargets[track0].parameterValue.set ((float)(int)fromStoredValue (id, storedValue));
    // Only the patterns nobody filled take the device's default value.
    setStoredValueInAllPatterns (id, storedValue, false, -1);
}

void VarnixAudioProcessor::automationDeviceIdReceived (int track0, int id)
{
    if (!acceptsDeviceMessages() || track0 < 0 || track0 >= automationTrackCount)
        return;

    setStateFromDevice (familyMember (Family::automationDeviceId, track0 + 1), id);
}

void VarnixAudioProcessor::automationDeviceInfoReceived (int track0, const juce::String& text)
{
    if (!acceptsDeviceMessages() || track0 < 0 || track0 >= automationTrackCount)
        return;

    setStateFromDevice (familyMember (Family::automationDeviceInfo, track0 + 1), text);
}

void VarnixAudioProcessor::trackInfoReceived (const TrackInfoMessage& message)
{
    if (!acceptsDeviceMessages())
        return;

    trackInfo->setTrackInfo (message.name, (std::int32_t)message.colourValue);
}

void VarnixAudioProcessor::enableEditorReceived()
{
    if (acceptsDeviceMessages())
        sendLoaded();
}

void VarnixAudioProcessor::parameterIdReceived (int parameterId)
{
    if (!acceptsDeviceMessages())
        return;

    // Only startMapping sets the track, but it is checked where it indexes.
    const int track = mappingTrack.load();

    if (track >= 1 && track <= automationTrackCount)
        config.automationTracks[track - 1].option.set (parameterId);
}

void VarnixAudioProcessor::parameterInfoReceived (const ParameterInfoMessage& message)
{
    const int track = message.track;

    if (!acceptsDeviceMessages() || track < 1 || track > automationTrackCount)
        return;

    const int i = track - 1;
    auto& target = config.automationTargets[i];
    const auto& defaultValueId = familyMember (Family::trackDefaultValue, track);
    const int id = message.parameterId;
    float stored = 0.0f;

    target.parameterId.set (id);

    if (id > 0)
    {
        target.parameterTexts[0] = message.text1;
        target.parameterTexts[1] = message.text2;
        target.parameterTexts[2] = message.text3;
        target.parameterMin.set (message.minimum);
        target.parameterMax.set (message.maximum);
        // A parameter with an empty range scales to 0 instead of dividing by zero.
        target.parameterValue.set (message.scaledValue());
        stored = toStoredValue (defaultValueId, (double)target.parameterValue.get());
    }

    // Flag 0: the device's value is the track's default value.
    if (message.flag == 0)
    {
        sendStorePreset (DevicePreset::paramInitValue, i, stored);
        setStoredValueInAllPatterns (defaultValueId, stored, true, config.patternNumber.get());
        setStateFromDevice (defaultValueId, (double)stored);
    }

    config.automationTracks[i].option.set (id);
    // Forces the next automation send, so the new target hears its value.
    config.automationTracks[i].lastSentValue.set (-1);
    setStateFromDevice (familyMember (Family::trackParameterId, track), id);
    callMappingInfoChangedListeners (track);
}

void VarnixAudioProcessor::setHoldReceived (bool on)
{
    if (!acceptsDeviceMessages())
        return;

    config.hold.set (on ? 1 : 0);
    setStateFromDevice (StateIds::hold, on);
}

void VarnixAudioProcessor::setMuteReceived (bool on)
{
    if (!acceptsDeviceMessages())
        return;

    const std::uint8_t flag = on ? 1 : 0;
    config.mute.set (flag);
    config.muteNotes.set (flag);
    config.muteAutomation.set (flag);
    setStateFromDevice (StateIds::mute, on);
    setStateFromDevice (StateIds::muteNote, on);
    setStateFromDevice (StateIds::muteAutomation, on);
}

void VarnixAudioProcessor::setPatternReceived (int requestedPattern)
{
    // Before "enableeditor" the patterns the device is still sending are not all here.
    if (!acceptsDeviceMessages() || !deviceValuesLoaded.load())
        return;

    // The background thread announces the loaded pattern and tells the listeners.
    announcedPattern = 0;

    if (const int editedPattern = getEditCopyPattern(); editedPattern > 0)
    {
        loadPattern (editBlock, false, editedPattern);
        return;
    }

    // A number beyond the store names no pattern and loads nothing.
    if (const int pattern = patternForSetPattern (requestedPattern); pattern > 0)
        loadPattern (pattern);
}

void VarnixAudioProcessor::maxVersionReceived (int version)
{
    if (!acceptsDeviceMessages())
        return;

    deviceVersion = version;

    if (!isDeviceLinkReady())
        sendLinkMessage (LinkMessage::Category::parameter, LinkMessage::Command::showInvalidMax);
}
