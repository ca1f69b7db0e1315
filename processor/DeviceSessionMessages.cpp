// What the Max device tells the plug-in. The link decodes each message on the
// message thread, with every track and pattern number already in range, and
// calls one of these. They write the engine themselves and the state tree
// without the state bridge's handler, so the editor's controls follow while
// the engine is not written a second time.

#include "processor/DeviceSession.h"

#include "engine/KeyboardState.h"
#include "processor/StateBridge.h"
#include "processor/TrackInfo.h"
#include "state/StateIdentifiers.h"
#include "state/StoredValues.h"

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

void DeviceSession::paramsReceived (const PatternParamsMessage& message)
{
    if (!withDevice || !PatternStore::isUserPattern (message.patternNumber))
        return;

    const int pattern = message.patternNumber;
    const int target = message.isEditCopy ? PatternStore::editBlock : pattern;

    // A pattern stored before the octave offset existed lacks that last cell; it then
    // keeps the offset those patterns were made with.
    parts.bank.setStoredValue (target, StateIds::octaveOffset, toStoredValue (StateIds::octaveOffset, 2));

    const int numCells = juce::jmin ((int)message.cells.size(), PatternStore::numCells);

    for (int c = 0; c < numCells; ++c)
        parts.bank.store().set (target, c, message.cells[(size_t)c]);

    // An edit copy of a pattern that was never stored is all there is of it: it becomes
    // the current state at once. Otherwise "setpattern" loads it later.
    if (target == PatternStore::editBlock && !parts.bank.isPatternFilled (pattern))
    {
        owner.loadPattern (PatternStore::editBlock, false, 0);
        parts.state.setEngineValue (StateIds::patternNo, toStoredValue (StateIds::patternNo, pattern), -1, -1);
    }

    parts.bank.countFilledPatterns();
    sendPatternControl();
}

void DeviceSession::patternChangeModeReceived (int value)
{
    if (!withDevice)
        return;

    parts.config.patternChangeMode.set (value);
    setStateFromDevice (StateIds::changeMode, value);
}

void DeviceSession::midiModeReceived (const MidiModeMessage& message)
{
    if (!withDevice)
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
            parts.keyboard.setTransportMode (v);
            break;
        case 1:
            parts.keyboard.setKeyboardMode (v);
            break;
        case 2:
            parts.keyboard.setKeyboardScaleMode (v);
            break;
        case 3:
            parts.config.quantisationMode.set (v);
            break;
        case 4:
            parts.keyboard.setTransposeMode (v);
            break;
        case 5:
            parts.keyboard.setArpMode (v);
            break;
        case 6:
            parts.keyboard.setArpRange (v);
            break;
        case 7:
            parts.keyboard.setPitchBendUpRange (v);
            break;
        case 8:
            parts.keyboard.setPitchBendDownRange (v);
            break;
        case 9:
            parts.keyboard.setPitchBendMode (v);
            break;
        case 10:
            parts.keyboard.setOctaveRandomMode (v);
            break;
        case 11:
            parts.keyboard.setLatchMode (v);
            break;
        case 12:
            parts.config.arpTransport.set (v);
            break;
        default:
            break;
        }

        setStateFromDevice (*midiModeIds[j], v);
    }
}

void DeviceSession::midiThruReceived (const MidiThruMessage& message)
{
    if (!withDevice)
        return;

    const int count = juce::jlimit (0, DeviceStoredValue::numMidiThruKinds, message.count);

    for (int j = 0; j < count; ++j)
    {
        const bool on = message.kinds[(size_t)j];
        parts.state.setMidiThruKind (j, on);
        setStateFromDevice (*midiThruKindIds[j], on ? 1 : 0);
    }

    // The device is told the kinds now in force, ready or not.
    sendMidiThruParameter (true);
}

void DeviceSession::midiMappingReceived (const juce::StringArray& records)
{
    if (!withDevice)
        return;

    parts.midiMapping.clear();

    for (const auto& record : records)
        parts.midiMapping.addMapping (parseMappingRecord (record));
}

void DeviceSession::muteNotesReceived (bool on)
{
    if (!withDevice)
        return;

    parts.config.muteNotes.set (on ? 1 : 0);
    setStateFromDevice (StateIds::muteNote, on);

    // The overall mute follows when both parts are on; it is not cleared here.
    if (parts.config.muteNotes.get() != 0 && parts.config.muteAutomation.get() != 0)
    {
        parts.config.mute.set (1);
        setStateFromDevice (StateIds::mute, true);
    }
}

void DeviceSession::muteAutomationReceived (bool on)
{
    if (!withDevice)
        return;

    parts.config.muteAutomation.set (on ? 1 : 0);
    setStateFromDevice (StateIds::muteAutomation, on);

    if (parts.config.muteNotes.get() != 0 && parts.config.muteAutomation.get() != 0)
    {
        parts.config.mute.set (1);
        setStateFromDevice (StateIds::mute, true);
    }
}

void DeviceSession::midiCcReceived (int track0, int controller)
{
    if (!withDevice || track0 < 0 || track0 >= automationTrackCount)
        return;

    parts.config.automationTargets[track0].controller.set (controller);
    setStateFromDevice (familyMember (Family::automationMidiCc, track0 + 1), controller);
}

void DeviceSession::midiInfoReceived (int track0, const juce::String& text)
{
    if (!withDevice || track0 < 0 || track0 >= automationTrackCount)
        return;

    parts.config.automationTargets[track0].midiInfo = text;
    setStateFromDevice (familyMember (Family::automationMidiInfo, track0 + 1), text);
}

void DeviceSession::automationModeReceived (int track0, int mode)
{
    if (!withDevice || track0 < 0 || track0 >= automationTrackCount)
        return;

    parts.config.automationTargets[track0].mode.set (mode);
    setStateFromDevice (familyMember (Family::automationMode, track0 + 1), mode);
    sendAutomationMode (track0, parts.config.automationTargets[track0].mode.get());
}

void DeviceSession::paramInitValueReceived (int track0, float storedValue)
{
    if (!withDevice || track0 < 0 || track0 >= automationTrackCount)
        return;

    const auto& id = familyMember (Family::trackDefaultValue, track0 + 1);
    parts.config.automationTargets[track0].parameterValue.set ((float)(int)fromStoredValue (id, storedValue));
    // Only the patterns nobody filled take the device's default value.
    setStoredValueInAllPatterns (id, storedValue, false, -1);
}

void DeviceSession::automationDeviceIdReceived (int track0, int id)
{
    if (!withDevice || track0 < 0 || track0 >= automationTrackCount)
        return;

    setStateFromDevice (familyMember (Family::automationDeviceId, track0 + 1), id);
}

void DeviceSession::automationDeviceInfoReceived (int track0, const juce::String& text)
{
    if (!withDevice || track0 < 0 || track0 >= automationTrackCount)
        return;

    setStateFromDevice (familyMember (Family::automationDeviceInfo, track0 + 1), text);
}

void DeviceSession::trackInfoReceived (const TrackInfoMessage& message)
{
    if (!withDevice)
        return;

    parts.trackInfo.setTrackInfo (message.name, (std::int32_t)message.colourValue);
}

void DeviceSession::enableEditorReceived()
{
    if (withDevice)
        sendLoaded();
}

void DeviceSession::parameterIdReceived (int parameterId)
{
    if (!withDevice)
        return;

    // Only startMapping sets the track, but it is checked where it indexes.
    const int track = mappingTrack.load();

    if (track >= 1 && track <= automationTrackCount)
        parts.config.automationTracks[track - 1].option.set (parameterId);
}

void DeviceSession::parameterInfoReceived (const ParameterInfoMessage& message)
{
    const int track = message.track;

    if (!withDevice || track < 1 || track > automationTrackCount)
        return;

    const int i = track - 1;
    auto& target = parts.config.automationTargets[i];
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
        setStoredValueInAllPatterns (defaultValueId, stored, true, parts.config.patternNumber.get());
        setStateFromDevice (defaultValueId, (double)stored);
    }

    parts.config.automationTracks[i].option.set (id);
    // Forces the next automation send, so the new target hears its value.
    parts.config.automationTracks[i].lastSentValue.set (-1);
    setStateFromDevice (familyMember (Family::trackParameterId, track), id);
    // The listeners take tracks counted from 0, as every other notice of the processor.
    parts.events.callMappingInfoChangedListeners (i);
}

void DeviceSession::setHoldReceived (bool on)
{
    if (!withDevice)
        return;

    parts.config.hold.set (on ? 1 : 0);
    setStateFromDevice (StateIds::hold, on);
}

void DeviceSession::setMuteReceived (bool on)
{
    if (!withDevice)
        return;

    const std::uint8_t flag = on ? 1 : 0;
    parts.config.mute.set (flag);
    parts.config.muteNotes.set (flag);
    parts.config.muteAutomation.set (flag);
    setStateFromDevice (StateIds::mute, on);
    setStateFromDevice (StateIds::muteNote, on);
    setStateFromDevice (StateIds::muteAutomation, on);
}

void DeviceSession::setPatternReceived (int requestedPattern)
{
    // Before "enableeditor" the patterns the device is still sending are not all here.
    if (!withDevice || !deviceValuesLoaded.load())
        return;

    // The background thread announces the loaded pattern and tells the listeners.
    announcedPattern = 0;

    if (const int editedPattern = getEditCopyPattern(); editedPattern > 0)
    {
        owner.loadPattern (PatternStore::editBlock, false, editedPattern);
        return;
    }

    // A number beyond the store names no pattern and loads nothing.
    if (const int pattern = patternForSetPattern (requestedPattern); pattern > 0)
        owner.loadPattern (pattern, false, 0);
}

void DeviceSession::maxVersionReceived (int version)
{
    if (!withDevice)
        return;

    deviceVersion = version;

    if (!isDeviceLinkReady())
        sendLinkMessage (LinkMessage::Category::parameter, LinkMessage::Command::showInvalidMax);
}
