// The processor's state tree: seeding it, turning its changes into engine
// writes, and single-value access between the engine and the stored form.

#include "processor/VarnixAudioProcessor.h"

#include "platform/Clock.h"
#include "processor/state/DefaultValues.h"
#include "processor/state/EngineValueAccess.h"
#include "processor/state/StoredValues.h"

using namespace varnix;

namespace
{
const juce::Identifier* const sectionStepLengthIds[sectionCount] = {
    &StateIds::stepLengthOn,       &StateIds::stepLengthPitch,      &StateIds::stepLengthOctave,
    &StateIds::stepLengthDuration, &StateIds::stepLengthVelocity,   &StateIds::stepLengthSwing,
    &StateIds::stepLengthDivider,  &StateIds::stepLengthNoteRepeat,
};

// The preset index under which the device keeps the plug-in's global presets.
constexpr int globalPresetIndex = 108;
// The base the device uses for per-track presets.
constexpr int trackPresetBase = 100;

/** A tree value into its engine cell: flags as read, integers saturated to the
    field's range (the tree also takes values from hosts and the Max device). */
void writeCell (const EngineCellRef& ref, const juce::var& value) noexcept
{
    if (ref.intCell != nullptr)
        ref.write (integerOf (value));
    else if (ref.byteCell != nullptr)
        ref.byteCell->set ((bool)value ? 1 : 0);
}

int flagOf (const juce::var& value) noexcept
{
    return (bool)value ? 1 : 0;
}
} // namespace

//==============================================================================
void VarnixAudioProcessor::shutdownEngineState()
{
    stateTree.removeListener (this);

    if (edition->talksToDevice())
        parameters.removeParameterListener ("deviceid", this);

    parameters.removeParameterListener ("pattern", this);
}

void VarnixAudioProcessor::buildSlotTable()
{
    // Families and the slot table are process-wide and built only once, so a second
    // instance never rewrites what another instance's audio thread reads.
    buildVocabulary();

    stateTree.addListener (this);

    // Every pattern default passes through valueTreePropertyChanged into the engine.
    for (const auto& entry : PatternSlotTable::get().entriesInKeyOrder())
        stateTree.setProperty (entry.first, getDefaultValue (entry.first), undoManager);

    auto setQuietly = [this] (const juce::Identifier& id, const juce::var& value)
    { stateTree.setPropertyExcludingListener (this, id, value, undoManager); };

    const auto& settings = getAppSettings();

    setQuietly (StateIds::hold, false);
    setQuietly (StateIds::mute, false);
    setQuietly (StateIds::muteNote, false);
    setQuietly (StateIds::muteAutomation, false);
    setQuietly (StateIds::transportMode, settings.transportMode.get());
    setQuietly (StateIds::latchMode, settings.latchMode.get());
    setQuietly (StateIds::keyboardMode, settings.keyboardMode.get());
    setQuietly (StateIds::keyboardScaleMode, settings.keyboardScaleMode.get());
    setQuietly (StateIds::quantisationMode, settings.quantizationMode.get());
    setQuietly (StateIds::transposeMode, settings.transposeMode.get());
    setQuietly (StateIds::arpMode, settings.arpMode.get());
    setQuietly (StateIds::arpTransport, settings.arpTransport.get());
    setQuietly (StateIds::arpRange, settings.arpRange.get());
    setQuietly (StateIds::pitchbendUpRange, settings.pitchbendUpRange.get());
    setQuietly (StateIds::pitchbendDownRange, settings.pitchbendDownRange.get());
    setQuietly (StateIds::pitchbendMode, settings.pitchbendMode.get());
    setQuietly (StateIds::octaveRandomMode, settings.octaveMovement.get());

    for (int channel = 1; channel <= 16; ++channel)
        setQuietly (midiThruChannel (channel), settings.isMidiThruChannelOn (channel) ? 1 : 0);

    setQuietly (StateIds::midiThruNotes, settings.midiThruNotes.get() ? 1 : 0);
    setQuietly (StateIds::midiThruAftertouch, settings.midiThruAftertouch.get() ? 1 : 0);
    setQuietly (StateIds::midiThruPitchbend, settings.midiThruPitchbend.get() ? 1 : 0);
    setQuietly (StateIds::midiThruModwheel, settings.midiThruModwheel.get() ? 1 : 0);
    setQuietly (StateIds::midiThruCc, settings.midiThruCc.get() ? 1 : 0);
    setQuietly (StateIds::midiThruProgramChange, settings.midiThruProgramChange.get() ? 1 : 0);
    setQuietly (StateIds::midiThruConsumed, settings.midiThruConsumed.get() ? 1 : 0);
    setQuietly (StateIds::tabMain, 0);
    setQuietly (StateIds::tabStep, 0);
    setQuietly (StateIds::chordStep, 1);
    setQuietly (StateIds::changeMode, 1);
    setQuietly (StateIds::highContrastMode, false);

    for (int track = 1; track <= automationTrackCount; ++track)
    {
        setQuietly (familyMember (Family::automationMode, track), 0);
        setQuietly (familyMember (Family::automationMidiCc, track), 0);
        setQuietly (familyMember (Family::automationMidiInfo, track), juce::String());
    }

    for (int step = 1; step <= stepCount; ++step)
    {
        setQuietly (familyMember (Family::stepChordClearPulse, step), 0);
        setQuietly (familyMember (Family::stepChordReloadPulse, step), 0);
    }

    for (int track = 1; track <= automationTrackCount; ++track)
    {
        setQuietly (familyMember (Family::automationDeviceId, track), 0);
        setQuietly (familyMember (Family::automationDeviceInfo, track), juce::String());
    }

    // Both adds ignore a listener that is already registered.
    if (edition->talksToDevice())
        parameters.addParameterListener ("deviceid", this);

    parameters.addParameterListener ("pattern", this);
}

//==============================================================================
void VarnixAudioProcessor::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
{
    // A removed property reads as void, which converts to 0, false and "".
    const auto value = tree.getProperty (property);
    const auto info = recogniseIdentifier (property);

    if (info.kind == IdentifierInfo::Kind::named)
        handleNamedProperty (info, value);
    else if (info.kind == IdentifierInfo::Kind::familyMember)
        handleFamilyProperty (info, value);

    // Every change after start-up counts as a pattern edit, editor state included.
    if (startupComplete)
        markPatternEdited();
}

void VarnixAudioProcessor::handleNamedProperty (const IdentifierInfo& info, const juce::var& value)
{
    const bool maxForLive = edition->talksToDevice();
    const int number = integerOf (value);
    const int flag = flagOf (value);

    auto midiModeEdited = [this, maxForLive]
    {
        if (maxForLive)
            markMidiModeEdited();
    };

    switch (info.named)
    {
    case NamedId::patternNo:
        // The pattern number follows loads, never the tree.
        return;

    case NamedId::rootNote:
    {
        const int rootNote = saturateToRange (EngineField::rootNote, number);
        config.rootNote.set (rootNote);
        if (keyboard.getRootNote() != rootNote)
            keyboard.setRootNote (rootNote);
        return;
    }

    case NamedId::stepLength:
    {
        const int previous = config.masterStepLength.set (saturateToRange (EngineField::masterStepLength, number));
        propagateMasterStepLength (previous, value);
        return;
    }

    case NamedId::hold:
        config.hold.set ((std::uint8_t)flag);
        sendLinkMessage ("values", "hold", flag);
        return;

    case NamedId::mute:
        config.mute.set ((std::uint8_t)flag);
        config.muteNotes.set ((std::uint8_t)flag);
        config.muteAutomation.set ((std::uint8_t)flag);
        // The partial mutes' controls follow; the handler must not run for them again.
        stateTree.setPropertyExcludingListener (this, StateIds::muteNote, value, undoManager);
        stateTree.setPropertyExcludingListener (this, StateIds::muteAutomation, value, undoManager);
        sendLinkMessage ("values", "mute", flag);
        if (maxForLive)
        {
            sendStorePreset ("mute-notes", globalPresetIndex, flag, 0);
            sendStorePreset ("mute-automation", globalPresetIndex, flag, 0);
        }
        return;

    case NamedId::muteNote:
        handlePartialMute (true, value);
        return;

    case NamedId::muteAutomation:
        handlePartialMute (false, value);
        return;

    case NamedId::scaleNotes:
        config.scaleNotes.set (number);
        keyboard.setScaleMask (number);
        return;

    case NamedId::changeMode:
        config.patternChangeMode.set (number);
        if (maxForLive)
            sendStorePreset ("pattern-change-mode", globalPresetIndex, number, 0);
        return;

    case NamedId::transportMode:
        keyboard.setTransportMode (number);
        midiModeEdited();
        return;
    case NamedId::latchMode:
        keyboard.setLatchMode (number);
        midiModeEdited();
        return;
    case NamedId::keyboardMode:
        keyboard.setKeyboardMode (number);
        midiModeEdited();
        return;
    case NamedId::keyboardScaleMode:
        keyboard.setKeyboardScaleMode (number);
        midiModeEdited();
        return;
    case NamedId::quantisationMode:
        config.quantisationMode.set (number);
        midiModeEdited();
        return;
    case NamedId::transposeMode:
        // The keyboard re-sorts its held notes when it applies a changed mode.
        keyboard.setTransposeMode (number);
        midiModeEdited();
        return;
    case NamedId::arpMode:
        keyboard.setArpMode (number);
        midiModeEdited();
        return;
    case NamedId::arpTransport:
        config.arpTransport.set (number);
        midiModeEdited();
        return;
    case NamedId::arpRange:
        keyboard.setArpRange (number);
        midiModeEdited();
        return;
    case NamedId::pitchbendMode:
        keyboard.setPitchBendMode (number);
        midiModeEdited();
        return;
    case NamedId::pitchbendUpRange:
        keyboard.setPitchBendUpRange (number);
        midiModeEdited();
        return;
    case NamedId::pitchbendDownRange:
        keyboard.setPitchBendDownRange (number);
        midiModeEdited();
        return;
    case NamedId::octaveRandomMode:
        keyboard.setOctaveRandomMode (number);
        midiModeEdited();
        return;

    case NamedId::previewPitch:
        config.previewPitch.set (number);
        return;
    case NamedId::previewStep:
        config.previewStep.set (number);
        return;

    case NamedId::midiThruChannel:
        if (info.index >= 1 && info.index <= 16)
            midiThru.channels[info.index - 1] = (std::uint8_t)flag;
        // Stamped like the kind flags, so that a channel edit reaches the device too.
        if (maxForLive)
            markMidiThruEdited();
        return;

    case NamedId::midiThruNotes:
    case NamedId::midiThruAftertouch:
    case NamedId::midiThruPitchbend:
    case NamedId::midiThruModwheel:
    case NamedId::midiThruCc:
    case NamedId::midiThruProgramChange:
    case NamedId::midiThruConsumed:
        midiThru.kinds[(int)info.named - (int)NamedId::midiThruNotes] = (std::uint8_t)flag;
        if (maxForLive)
            markMidiThruEdited();
        return;

    default:
        // The plain pattern values: one atomic write into their engine cell. Named
        // values without an engine cell ("version", editor state ...) write nothing.
        writeCell (engineCellFor (config, info), value);
        return;
    }
}

void VarnixAudioProcessor::propagateMasterStepLength (int previousLength, const juce::var& value)
{
    const bool setAll = (bool)stateTree.getProperty (StateIds::setAllStepLength, false);

    // Sections that followed the master follow it again; each write runs this
    // handler for the section, and the bound controls follow.
    for (int section = 0; section < sectionCount; ++section)
        if (setAll || config.sectionStepLength[section].get() == previousLength)
            stateTree.setProperty (*sectionStepLengthIds[section], value, undoManager);

    const int pitchLength = (int)stateTree.getProperty (StateIds::stepLengthPitch);

    if ((int)stateTree.getProperty (StateIds::chordStep) > pitchLength)
        stateTree.setProperty (StateIds::chordStep, pitchLength, undoManager);
}

void VarnixAudioProcessor::handlePartialMute (bool notes, const juce::var& value)
{
    const bool maxForLive = edition->talksToDevice();
    const int flag = flagOf (value);

    (notes ? config.muteNotes : config.muteAutomation).set ((std::uint8_t)flag);

    if (maxForLive)
        sendStorePreset (notes ? "mute-notes" : "mute-automation", globalPresetIndex, flag, 0);

    const auto& other = notes ? StateIds::muteAutomation : StateIds::muteNote;

    // The overall mute is on only while both parts are.
    if (flag == 0 || (bool)getStateProperty (other))
    {
        stateTree.setPropertyExcludingListener (this, StateIds::mute, value, undoManager);
        config.mute.set ((std::uint8_t)flag);

        if (maxForLive)
            sendLinkMessage ("values", "mute", flag);
    }
}

void VarnixAudioProcessor::handleFamilyProperty (const IdentifierInfo& info, const juce::var& value)
{
    const bool maxForLive = edition->talksToDevice();
    const int number = integerOf (value);
    const int track = info.index - 1; // for the per-track families

    switch (info.family)
    {
    case Family::stepOnMode:
        writeCell (engineCellFor (config, info), value);
        config.setConSteps();
        return;

    case Family::trackOn:
    case Family::trackDefaultValue:
    {
        if (track < 0 || track >= automationTrackCount)
            return;

        const int previous = restOutputOf (track);
        writeCell (engineCellFor (config, info), value);
        checkRestOutput (track, previous);
        return;
    }

    case Family::trackStepValue:
    case Family::trackStepMode:
    {
        if (track < 0 || track >= automationTrackCount)
            return;

        // Only an edit of the step that gave the rest output can change it.
        const int firstValueStep = config.firstValueStep (track);
        const int previous = restOutputOf (track);
        writeCell (engineCellFor (config, info), value);

        if (info.subIndex == firstValueStep)
            checkRestOutput (track, previous);
        return;
    }

    case Family::trackParameterId:
        if (track < 0 || track >= automationTrackCount)
            return;

        writeCell (engineCellFor (config, info), value);
        config.automationTracks[track].lastSentValue.set (-1);
        return;

    case Family::automationMode:
        if (track < 0 || track >= automationTrackCount)
            return;

        config.automationTargets[track].mode.set (number);
        config.automationTracks[track].lastSentValue.set (-1);
        if (maxForLive)
        {
            sendStorePreset ("automation-mode", track, number, trackPresetBase);
            sendAutomationMode (track, number);
        }
        callMappingInfoChangedListeners (track);
        return;

    case Family::automationMidiCc:
        if (track < 0 || track >= automationTrackCount)
            return;

        config.automationTargets[track].controller.set (number);
        config.automationTracks[track].lastSentValue.set (-1);
        if (maxForLive)
            sendStorePreset ("midi-cc", track, number, trackPresetBase);
        callMappingInfoChangedListeners (track);
        return;

    case Family::automationMidiInfo:
        if (track < 0 || track >= automationTrackCount)
            return;

        config.automationTargets[track].midiInfo = value.toString();
        if (maxForLive)
            sendStorePreset ("midi-info", track, value.toString());
        return;

    case Family::automationDeviceId:
        if (maxForLive && track >= 0 && track < automationTrackCount)
            sendStorePreset ("automation-device-id", track, number, trackPresetBase);
        return;

    case Family::automationDeviceInfo:
        if (maxForLive && track >= 0 && track < automationTrackCount)
            sendStorePreset ("automation-device-info", track, value.toString());
        return;

    default:
        // Step, section and track values: one atomic write; "2b", "2c" and "2f"
        // have no engine cell and write nothing.
        writeCell (engineCellFor (config, info), value);
        return;
    }
}

int VarnixAudioProcessor::restOutputOf (int track) const noexcept
{
    const auto& data = config.automationTracks[track];

    if (data.enabled.get() == 0)
        return data.defaultValue.get();

    const int step = config.firstValueStep (track);

    if (step < 1 || step > stepCount || data.stepModes[step].get() == 1)
        return data.defaultValue.get();

    return data.values[step].get();
}

void VarnixAudioProcessor::checkRestOutput (int track, int previousRestOutput) noexcept
{
    if (isSequencerPlaying())
        return;

    auto& data = config.automationTracks[track];
    const int now = restOutputOf (track);

    // -1 makes the stopped player send the new rest value.
    if (now != previousRestOutput && now != data.lastSentValue.get())
        data.lastSentValue.set (-1);
}

//==============================================================================
void VarnixAudioProcessor::parameterChanged (const juce::String& parameterID, float newValue)
{
    if (parameterID == "pattern")
    {
        const int pattern = (int)newValue;

        // While the host is being told about a stored pattern or a restore, its echo of
        // "pattern" is ignored.
        if (events.stamps.patternSwitchBusy.load() || hostNoticeBusy.load() || hostParametersFollowingRestore.load()
            || pattern <= 0 || pattern == config.patternNumber.get())
            return;

        if (!PatternStore::isUserPattern (pattern))
            return;

        // Hosts may deliver parameter changes on the audio thread or on a thread of their
        // own, which under the Linux VST3 wrapper is also the one that built the processor.
        // Only JUCE's message thread, where the timers send to the device, loads directly.
        // Elsewhere the cells are loaded and the keyboard, which only the audio thread
        // and the message thread's queue may change, follows at the next block.
        if (isOnMessageManagerThread())
            loadPattern (pattern, true);
        else
            loadPatternCells (pattern, KeyboardHandOver::nextBlock);

        return;
    }

    if (parameterID == "deviceid" && edition->talksToDevice())
    {
        // Limited to the parameter's range first, so the port conversion is defined.
        const auto ports = linkPortsForDeviceId (newValue);
        deviceId = (int)juce::jlimit (0.0f, (float)LinkMessage::maxDeviceId, newValue);
        oscSendPort = ports.send;
        oscReceivePort = ports.receive;

        // Binding sockets and starting the receiver must not run on the audio thread,
        // where some hosts deliver parameter changes: the link follow-up connects then.
        // The thread that built the processor connects at once, as hosts set the id
        // right after building it and may not keep it long enough for the follow-up.
        if (isOnMessageManagerThread() || isOnConstructionThread())
            connectToDevice();
        else
            events.requests.raise (Request::connectLink);
    }
}

//==============================================================================
float VarnixAudioProcessor::toStoredValue (const juce::Identifier& id, const juce::var& value) noexcept
{
    return varnix::toStoredValue (id, value);
}

juce::var VarnixAudioProcessor::fromStoredValue (const juce::Identifier& id, float stored)
{
    return varnix::fromStoredValue (id, stored);
}

float VarnixAudioProcessor::getValueFor (const juce::Identifier& id, int index, int subIndex) const noexcept
{
    return varnix::getValueFor (config, id, index, subIndex);
}

void VarnixAudioProcessor::setValueFor (const juce::Identifier& id, float stored, int index,
                                        int subIndex) noexcept
{
    const auto field = varnix::setValueFor (config, id, stored, index, subIndex);

    if (field == EngineField::rootNote)
        keyboard.setRootNote (config.rootNote.get());
    else if (field == EngineField::scaleNotes)
        keyboard.setScaleMask (config.scaleNotes.get());
}

juce::var VarnixAudioProcessor::getDefaultValue (const juce::Identifier& id) const
{
    return varnix::getDefaultValue (id, getAppSettings(), config);
}

//==============================================================================
juce::var VarnixAudioProcessor::getStateProperty (const juce::Identifier& id) const
{
    if (!stateTree.isValid() || !stateTree.hasProperty (id))
        return {};

    return stateTree.getProperty (id);
}

bool VarnixAudioProcessor::isLoadingPattern() const
{
    return (int)getStateProperty (StateIds::loadingPattern) == 1;
}

void VarnixAudioProcessor::setStoredValueInAllPatterns (const juce::Identifier& id, float value,
                                                        bool alsoFilled, int exceptPattern)
{
    bank.setStoredValueInAllPatterns (id, value, alsoFilled, exceptPattern,
                                      [this] (int p) { storePatternInDevice (p, true, 0); });
}

//==============================================================================
void VarnixAudioProcessor::markPatternEdited() noexcept
{
    if (events.stamps.patternEditTracking.load())
        events.stamps.patternEditTime = platform::currentTimeMillis();
}

void VarnixAudioProcessor::markMidiModeEdited() noexcept
{
    events.stamps.midiModeEditTime = platform::currentTimeMillis();
}

void VarnixAudioProcessor::markMidiThruEdited() noexcept
{
    events.stamps.midiThruEditTime = platform::currentTimeMillis();
}

bool VarnixAudioProcessor::getMidiThruKindForTesting (int kind) const noexcept
{
    return kind >= 0 && kind < 7 && midiThru.kinds[kind] != 0;
}

bool VarnixAudioProcessor::getMidiThruChannelForTesting (int channel) const noexcept
{
    return channel >= 1 && channel <= 16 && midiThru.channels[channel - 1] != 0;
}

//==============================================================================
bool VarnixAudioProcessor::isSequencerPlaying() const noexcept
{
    // The player's own playing byte belongs to the audio thread; these two cells
    // say the same and may be read from here.
    return transportPlaying.get() != 0 || player.running.get() != 0;
}
