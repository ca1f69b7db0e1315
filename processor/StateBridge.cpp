// The state tree and the way between it and the engine: seeding the tree, turning
// its changes into engine writes and their side effects, and writing a loaded
// pattern back into it.

#include "processor/StateBridge.h"

#include "state/AppSettings.h"
#include "state/DefaultValues.h"
#include "state/EngineValueAccess.h"
#include "state/PatternSlotTable.h"
#include "state/StoredValues.h"

#include "maxlink/LinkVocabulary.h"

namespace varnix
{
namespace
{
// The block format version every stored pattern carries.
constexpr int blockFormatVersion = 1;

// Reads a value back in the form writeCell accepts: an integer cell gives an int, a flag cell a
// bool. An identifier with no engine cell gives a void var, so callers should pass only
// identifiers that have one, or they replace a stored value with void.
juce::var engineValueOf (SequencerConfig& config, const juce::Identifier& id)
{
    const auto ref = engineCellFor (config, recogniseIdentifier (id));

    if (ref.intCell != nullptr)
        return (int)ref.intCell->get();

    if (ref.byteCell != nullptr)
        return ref.byteCell->get() != 0;

    return {};
}


// Entry n must name the same section as config.sectionStepLength[n], because
// propagateMasterStepLength uses one index for both. Reordering either side alone would compare
// one section's length and write another's.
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
    // The integer cell is tried first. A reference with neither cell falls through both tests and
    // nothing is written, which is how values without an engine counterpart pass through here
    // harmlessly.
    if (ref.intCell != nullptr)
        ref.write (integerOf (value));
    else if (ref.byteCell != nullptr)
        ref.byteCell->set ((bool)value ? 1 : 0);
}

// Folds any value to exactly 0 or 1 for the byte cells and the device: 5 becomes 1, and a void
// value, as left by a removed property, becomes 0.
int flagOf (const juce::var& value) noexcept
{
    return (bool)value ? 1 : 0;
}
} // namespace

//==============================================================================
StateBridge::StateBridge (SequencerConfig& configToUse, KeyboardState& keyboardToUse, Outlet& outletToUse)
    : config (configToUse), keyboard (keyboardToUse), outlet (outletToUse)
{
}

// The tree must not call back into a bridge that is being destroyed.
StateBridge::~StateBridge()
{
    stopListening();
}

// After this, tree edits no longer reach the engine or the outlet. A second call is harmless,
// since JUCE ignores the removal of a listener that is not registered; the destructor relies on
// that if the owner has already called it.
void StateBridge::stopListening()
{
    tree.removeListener (this);
}


// Fills the tree in two passes. Pattern defaults are set with the bridge listening, so they also
// reach the engine; settings and editor state are then set quietly, which leaves the engine, the
// keyboard and the device alone. The MIDI modes and thru flags among them take effect only through
// applyMidiSettings.
void StateBridge::seed()
{
    // Families and the slot table are process-wide and built only once, so a second
    // instance never rewrites what another instance's audio thread reads.
    buildVocabulary();

    // Must come before the defaults below: without the listener they would fill the tree but never
    // reach the engine cells.
    tree.addListener (this);

    // Every pattern default passes through valueTreePropertyChanged into the engine.
    for (const auto& entry : PatternSlotTable::get().entriesInKeyOrder())
        tree.setProperty (entry.first, getDefaultValue (entry.first), undoManager);

    // Other listeners of the tree still hear these writes; only this bridge is skipped, so no
    // device preset is stored and no MIDI edit is reported while the settings are being copied in.
    auto setQuietly = [this] (const juce::Identifier& id, const juce::var& value)
    { tree.setPropertyExcludingListener (this, id, value, undoManager); };

    // Supplies the starting values for the modes, the ranges and the thru flags below; the
    // remaining entries start from fixed values.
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

    // Channels are numbered 1 to 16 in the identifiers, while midiThru.channels counts from 0.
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
        // The track's destination as the engine starts it: a Live parameter in the Max for
        // Live edition, a MIDI controller in the stand-alone one, which has no Live mapping.
        // A host chunk carries this value, so a restored track keeps sending where it did.
        setQuietly (familyMember (Family::automationMode, track), config.automationTargets[track - 1].mode.get());
        setQuietly (familyMember (Family::automationMidiCc, track), 0);
        setQuietly (familyMember (Family::automationMidiInfo, track), juce::String());
    }

    for (int step = 1; step <= stepCount; ++step)
    {
        // Both pulses rest at 0 until refreshFromEngine raises them, so the first load already
        // shows up as a change from 0 to 1.
        setQuietly (familyMember (Family::stepChordClearPulse, step), 0);
        setQuietly (familyMember (Family::stepChordReloadPulse, step), 0);
    }

    for (int track = 1; track <= automationTrackCount; ++track)
    {
        setQuietly (familyMember (Family::automationDeviceId, track), 0);
        setQuietly (familyMember (Family::automationDeviceInfo, track), juce::String());
    }
}

// Entry point for every tree change not written quietly. The property name alone selects the
// handler. Handlers may set further properties, which re-enters this method before the outer call
// returns, so one user edit can report several pattern edits: a master length change that moves
// all eight sections and the chord step reports ten.
void StateBridge::valueTreePropertyChanged (juce::ValueTree& changed, const juce::Identifier& property)
{
    // A removed property reads as void, which converts to 0, false and "".
    const auto value = changed.getProperty (property);
    // A property that is neither a named value nor a family member reaches no handler, yet it
    // still counts as a pattern edit once started is set.
    const auto info = recogniseIdentifier (property);

    if (info.kind == IdentifierInfo::Kind::named)
        handleNamedProperty (info, value);
    else if (info.kind == IdentifierInfo::Kind::familyMember)
        handleFamilyProperty (info, value);

    // Every change after start-up counts as a pattern edit, editor state included.
    if (started)
        outlet.patternEdited();
}

// Routes a single named value. Most cases write the engine or the keyboard first and notify the
// outlet afterwards, so whatever reacts to the notification finds the new value in place.
void StateBridge::handleNamedProperty (const IdentifierInfo& info, const juce::var& value)
{
    // Both readings are prepared up front and each case takes the one that fits. A text such as
    // "+5" gives number 5 through integerOf.
    const int number = integerOf (value);
    const int flag = flagOf (value);

    // Shared by all the MIDI mode cases, whether the mode lives in the config or in the keyboard,
    // so that each of them reports its edit in the same way.
    auto midiModeEdited = [this]
    {
        outlet.midiModeEdited();
    };

    switch (info.named)
    {
    case NamedId::patternNo:
        // The pattern number follows loads, never the tree.
        return;

    case NamedId::rootNote:
    {
        // The limited value goes to both holders, so engine and keyboard agree even when the tree
        // carries a root note outside the range. The keyboard is left alone when it already has
        // that note.
        const int rootNote = saturateToRange (EngineField::rootNote, number);
        config.rootNote.set (rootNote);
        if (keyboard.getRootNote() != rootNote)
            keyboard.setRootNote (rootNote);
        return;
    }

    case NamedId::stepLength:
    {
        // The cell's set hands back the length it replaced. That old length is needed to tell
        // which sections were following the master, and it could not be read after this write.
        const int previous = config.masterStepLength.set (saturateToRange (EngineField::masterStepLength, number));
        propagateMasterStepLength (previous, value);
        return;
    }

    // Held only in the engine and on the device; no preset is stored for it.
    case NamedId::hold:
        config.hold.set ((std::uint8_t)flag);
        outlet.sendDeviceValue ("hold", flag);
        return;

    // The overall mute drives both partial mutes. Switching it on sets all three engine flags to
    // 1, sends a single "mute" value and stores both partial presets; switching it off does the
    // same with 0, even if only one part had been muted before.
    case NamedId::mute:
        config.mute.set ((std::uint8_t)flag);
        config.muteNotes.set ((std::uint8_t)flag);
        config.muteAutomation.set ((std::uint8_t)flag);
        // The partial mutes' controls follow; the handler must not run for them again.
        tree.setPropertyExcludingListener (this, StateIds::muteNote, value, undoManager);
        tree.setPropertyExcludingListener (this, StateIds::muteAutomation, value, undoManager);
        outlet.sendDeviceValue ("mute", flag);
        outlet.storeDevicePreset ("mute-notes", globalPresetIndex, flag, 0);
        outlet.storeDevicePreset ("mute-automation", globalPresetIndex, flag, 0);
        return;

    case NamedId::muteNote:
        handlePartialMute (true, value);
        return;

    case NamedId::muteAutomation:
        handlePartialMute (false, value);
        return;

    // Engine and keyboard each keep the scale mask, so both are written here, as setEngineValue
    // does for values that bypass the tree.
    case NamedId::scaleNotes:
        config.scaleNotes.set (number);
        keyboard.setScaleMask (number);
        return;

    // Unlike the mutes, the full number is stored under the global preset index, not a flag.
    case NamedId::changeMode:
        config.patternChangeMode.set (number);
        outlet.storeDevicePreset ("pattern-change-mode", globalPresetIndex, number, 0);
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
    // This mode and arpTransport are kept in the config; the other modes in this group belong to
    // the keyboard.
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

    // The preview values only write the config: nothing is sent to the device and no MIDI edit is
    // reported.
    case NamedId::previewPitch:
        config.previewPitch.set (number);
        return;
    case NamedId::previewStep:
        config.previewStep.set (number);
        return;

    case NamedId::midiThruChannel:
        // Channel 1 goes to element 0 and channel 16 to element 15; an index outside that range
        // must not touch the array.
        if (info.index >= 1 && info.index <= 16)
            midiThru.channels[info.index - 1] = (std::uint8_t)flag;
        // Stamped like the kind flags, so that a channel edit reaches the device too.
        outlet.midiThruEdited();
        return;

    case NamedId::midiThruNotes:
    case NamedId::midiThruAftertouch:
    case NamedId::midiThruPitchbend:
    case NamedId::midiThruModwheel:
    case NamedId::midiThruCc:
    case NamedId::midiThruProgramChange:
    case NamedId::midiThruConsumed:
        // The slot is the distance from midiThruNotes, so notes land in 0, aftertouch in 1 and
        // consumed in 6. This holds only while the seven NamedId values stay consecutive and in
        // the order of the kinds list in applyMidiSettings.
        midiThru.kinds[(int)info.named - (int)NamedId::midiThruNotes] = (std::uint8_t)flag;
        outlet.midiThruEdited();
        return;

    default:
        // The plain pattern values: one atomic write into their engine cell. Named
        // values without an engine cell ("version", editor state ...) write nothing.
        writeCell (engineCellFor (config, info), value);
        return;
    }
}

// Runs after the master cell has its new length. With the master going from 8 to 5, a section at 8
// moves to 5 while a section set to 7 keeps its own length, unless setAllStepLength is on, in
// which case every section takes 5. Sections receive the unlimited tree value, and writeCell
// saturates it for each of them.
void StateBridge::propagateMasterStepLength (int previousLength, const juce::var& value)
{
    // Reads as false while the tree has no such property, so by default only the following
    // sections move.
    const bool setAll = (bool)tree.getProperty (StateIds::setAllStepLength, false);

    // Sections that followed the master follow it again; each write runs this
    // handler for the section, and the bound controls follow.
    for (int section = 0; section < sectionCount; ++section)
        if (setAll || config.sectionStepLength[section].get() == previousLength)
            tree.setProperty (*sectionStepLengthIds[section], value, undoManager);

    // Read after the loop, so it already holds the new length if the pitch section followed the
    // master, and its own length if it did not.
    const int pitchLength = (int)tree.getProperty (StateIds::stepLengthPitch);

    // Keeps the selected chord step inside the pitch section: with a pitch length of 5, a
    // selection of 7 moves to 5 and a selection of 3 stays.
    if ((int)tree.getProperty (StateIds::chordStep) > pitchLength)
        tree.setProperty (StateIds::chordStep, pitchLength, undoManager);
}

// Handles either half of the mute and derives the overall state from both. Muting notes while
// automation still plays leaves the overall mute alone; muting automation as well turns it on;
// releasing either half turns it off and leaves the other half muted.
void StateBridge::handlePartialMute (bool notes, const juce::var& value)
{
    const int flag = flagOf (value);

    (notes ? config.muteNotes : config.muteAutomation).set ((std::uint8_t)flag);

    // The half's own preset is stored on every edit, whether or not the overall mute changes
    // below.
    outlet.storeDevicePreset (notes ? "mute-notes" : "mute-automation", globalPresetIndex, flag, 0);

    // The half not being edited, read from the tree; it counts as unmuted if the property is
    // absent.
    const auto& other = notes ? StateIds::muteAutomation : StateIds::muteNote;

    // The overall mute is on only while both parts are.
    if (flag == 0 || (bool)getProperty (other))
    {
        // Must bypass this bridge: the handler for the overall mute copies its value to both
        // halves, so releasing the notes would otherwise release the automation too.
        tree.setPropertyExcludingListener (this, StateIds::mute, value, undoManager);
        config.mute.set ((std::uint8_t)flag);

        outlet.sendDeviceValue ("mute", flag);
    }
}

// Routes one member of a numbered family. Members count from 1, engine tracks from 0, so the track
// cases check the converted number before they index an array. Cases that can alter what a stopped
// track sends also compare its rest output or clear its last sent value.
void StateBridge::handleFamilyProperty (const IdentifierInfo& info, const juce::var& value)
{
    // Saturation happens later in writeCell; the cases that write a target's mode or controller
    // pass this number as it is.
    const int number = integerOf (value);
    const int track = info.index - 1; // for the per-track families

    switch (info.family)
    {
    case Family::stepOnMode:
        writeCell (engineCellFor (config, info), value);
        // Called after the cell is written, so that it works from the new step mode.
        config.setConSteps();
        return;

    case Family::trackOn:
    case Family::trackDefaultValue:
    {
        if (track < 0 || track >= automationTrackCount)
            return;

        // Taken before the write, because the old rest output cannot be worked out once the cell
        // has changed. If a disabled track's default goes from 20 to 30, this holds 20 and
        // checkRestOutput then finds 30. On an enabled track whose rest output comes from a step,
        // a new default changes nothing.
        const int previous = restOutputOf (track);
        writeCell (engineCellFor (config, info), value);
        checkRestOutput (track, previous);
        return;
    }

    case Family::trackStepValue:
    case Family::trackStepMode:
    {
        // Needed before firstValueStep and restOutputOf, which both take the zero-based track as
        // given.
        if (track < 0 || track >= automationTrackCount)
            return;

        // Only an edit of the step that gave the rest output can change it.
        const int firstValueStep = config.firstValueStep (track);
        const int previous = restOutputOf (track);
        // Both the step and the output are captured above this write: changing a step's mode can
        // alter which step firstValueStep returns.
        writeCell (engineCellFor (config, info), value);

        if (info.subIndex == firstValueStep)
            checkRestOutput (track, previous);
        return;
    }

    case Family::trackParameterId:
        if (track < 0 || track >= automationTrackCount)
            return;

        writeCell (engineCellFor (config, info), value);
        // The value last sent went to the previous parameter. Clearing it keeps an equal value
        // from being taken as already delivered to the new one.
        config.automationTracks[track].lastSentValue.set (-1);
        return;

    case Family::automationMode:
        if (track < 0 || track >= automationTrackCount)
            return;

        config.automationTargets[track].mode.set (number);
        // As with a new parameter, the new kind of destination has not received the current value,
        // so the record of the last one is dropped.
        config.automationTracks[track].lastSentValue.set (-1);
        // Per-track presets pass the zero-based track together with the track base, whereas the
        // global ones pass their fixed index with a base of 0.
        outlet.storeDevicePreset ("automation-mode", track, number, trackPresetBase);
        outlet.sendAutomationMode (track, number);
        outlet.mappingInfoChanged (track);
        return;

    case Family::automationMidiCc:
        if (track < 0 || track >= automationTrackCount)
            return;

        config.automationTargets[track].controller.set (number);
        // A new controller number is a new destination too, so an unchanged value has to go out
        // again.
        config.automationTracks[track].lastSentValue.set (-1);
        outlet.storeDevicePreset ("midi-cc", track, number, trackPresetBase);
        outlet.mappingInfoChanged (track);
        return;

    case Family::automationMidiInfo:
        if (track < 0 || track >= automationTrackCount)
            return;

        // Descriptive text only: the output value and its destination stay as they are, so the
        // last sent value is kept.
        config.automationTargets[track].midiInfo = value.toString();
        outlet.storeDevicePreset ("midi-info", track, value.toString());
        return;

    // The device id and device info have no place in the engine; they are only passed on for the
    // device to store.
    case Family::automationDeviceId:
        if (track >= 0 && track < automationTrackCount)
            outlet.storeDevicePreset ("automation-device-id", track, number, trackPresetBase);
        return;

    case Family::automationDeviceInfo:
        if (track >= 0 && track < automationTrackCount)
            outlet.storeDevicePreset ("automation-device-info", track, value.toString());
        return;

    default:
        // Step, section and track values: one atomic write; "2b", "2c" and "2f"
        // have no engine cell and write nothing.
        writeCell (engineCellFor (config, info), value);
        return;
    }
}

// Works out what a track puts out while the sequencer is stopped: the value of its first value
// step if the track is enabled and that step supplies one, otherwise the track's default. The
// track is zero-based and must be in range; steps count from 1.
int StateBridge::restOutputOf (int track) const noexcept
{
    const auto& data = config.automationTracks[track];

    if (data.enabled.get() == 0)
        return data.defaultValue.get();

    const int step = config.firstValueStep (track);

    // Covers a result of firstValueStep that is no valid step, and must be tested before stepModes
    // is indexed. A step in mode 1 also falls back: with value 90 and default 20 the result is 20
    // in mode 1 and 90 in any other mode.
    if (step < 1 || step > stepCount || data.stepModes[step].get() == 1)
        return data.defaultValue.get();

    return data.values[step].get();
}

// Call after an edit, with the rest output from before it. It sends nothing itself; it only marks
// the track so that the value goes out later.
void StateBridge::checkRestOutput (int track, int previousRestOutput) noexcept
{
    // The rest output matters only while stopped, so an edit during playback leaves the last sent
    // value untouched.
    if (outlet.isSequencerPlaying())
        return;

    auto& data = config.automationTracks[track];
    // Two conditions must hold. Going from 20 to 30 with 20 last sent clears the record; with 30
    // already last sent nothing happens, since the destination has that value.
    const int now = restOutputOf (track);

    // -1 makes the stopped player send the new rest value.
    if (now != previousRestOutput && now != data.lastSentValue.get())
        data.lastSentValue.set (-1);
}


// Copies a loaded pattern from the engine into the tree so that the other listeners can follow.
// Because the bridge is skipped, no value is written back, no device preset is stored and the load
// does not count as an edit.
void StateBridge::refreshFromEngine()
{
    // The engine already holds these values: the bridge must not hear them again.
    auto set = [this] (const juce::Identifier& id, const juce::var& value)
    { tree.setPropertyExcludingListener (this, id, value, undoManager); };

    // Skipping the bridge matters most for stepLength: its handler would run
    // propagateMasterStepLength and could overwrite the section lengths just loaded.
    auto setFromEngine = [this, &set] (const juce::Identifier& id) { set (id, engineValueOf (config, id)); };

    // Raised before the first value and lowered after the last, so a listener called in between
    // can ask isLoadingPattern and tell a load from an edit.
    set (StateIds::loadingPattern, 1);

    for (int step = 1; step <= stepCount; ++step)
    {
        // JUCE reports a property only when its value changes. After an earlier load the pulse is
        // already 1, so writing 1 alone would go unnoticed; passing through 0 guarantees a change
        // on every load.
        set (familyMember (Family::stepChordClearPulse, step), 0);
        set (familyMember (Family::stepChordClearPulse, step), 1);
    }

    // The version is a constant and the pattern number comes straight from the config, so neither
    // goes through the cell lookup used for the lists below.
    set (StateIds::version, blockFormatVersion);
    set (StateIds::patternNo, (int)config.patternNumber.get());

    // Each entry needs an engine cell, because setFromEngine would store void for one without. A
    // new named pattern value has to be added here, or the tree keeps the previous pattern's value
    // after a load.
    static const juce::Identifier* const namedValues[] = {
        &StateIds::noteLength,
        &StateIds::noteLengthNumerator,
        &StateIds::noteLengthDenominator,
        &StateIds::stepLengthOn,
        &StateIds::stepLengthPitch,
        &StateIds::stepLengthOctave,
        &StateIds::stepLengthDuration,
        &StateIds::stepLengthVelocity,
        &StateIds::stepLengthSwing,
        &StateIds::stepLengthDivider,
        &StateIds::stepLengthNoteRepeat,
        &StateIds::stepLength,
        &StateIds::playModeOn,
        &StateIds::playModePitch,
        &StateIds::playModeOctave,
        &StateIds::playModeDuration,
        &StateIds::playModeVelocity,
        &StateIds::playModeSwing,
        &StateIds::playModeDivider,
        &StateIds::playModeNoteRepeat,
        &StateIds::resetModeOn,
        &StateIds::resetModePitch,
        &StateIds::resetModeOctave,
        &StateIds::resetModeDuration,
        &StateIds::resetModeVelocity,
        &StateIds::resetModeSwing,
        &StateIds::resetModeDivider,
        &StateIds::resetModeNoteRepeat,
        &StateIds::stepOnProbMode,
        &StateIds::noteRepeatMode,
        &StateIds::nextPattern,
        &StateIds::lock,
        &StateIds::scale,
        &StateIds::rootNote,
        &StateIds::scaleNotes,
        &StateIds::pitchRange,
        &StateIds::barCount,
        &StateIds::swingOn,
        &StateIds::swing,
        &StateIds::transpose,
        &StateIds::octaveRangeMin,
        &StateIds::octaveRangeMax,
        &StateIds::durationRangeMin,
        &StateIds::durationRangeMax,
        &StateIds::velocityRangeMin,
        &StateIds::velocityRangeMax,
        &StateIds::swingRangeMin,
        &StateIds::swingRangeMax,
        &StateIds::dividerRangeMin,
        &StateIds::dividerRangeMax,
        &StateIds::noteRepeatRangeMin,
        &StateIds::noteRepeatRangeMax,
        &StateIds::octaveOffset,
        &StateIds::swingResolution,
    };

    for (const auto* id : namedValues)
        setFromEngine (*id);

    // Family members count sections from 1, unlike the zero-based sectionStepLengthIds.
    for (int section = 1; section <= sectionCount; ++section)
        setFromEngine (familyMember (Family::sectionReserved, section));

    // The per-step counterpart of namedValues: a new step family belongs in this list to be shown
    // after a load. Chord slots are handled separately because they need a second index.
    static const Family stepFamilies[] = {
        Family::stepOnMode, Family::stepOnProbability, Family::stepOnRandom, Family::stepOnLock, Family::stepScaleBound, Family::stepPitch,
        Family::stepPitchRandom, Family::stepPitchLock, Family::stepOctave, Family::stepOctaveRandom, Family::stepOctaveLock, Family::stepDuration,
        Family::stepDurationRandom, Family::stepDurationLock, Family::stepVelocity, Family::stepVelocityRandom, Family::stepVelocityLock, Family::stepSwing,
        Family::stepSwingRandom, Family::stepSwingLock, Family::stepDivider, Family::stepDividerRandom, Family::stepDividerLock, Family::stepNoteRepeat,
        Family::stepNoteRepeatRandom, Family::stepNoteRepeatLock, Family::stepRepeatTransposeMode, Family::stepRepeatTransposeStart, Family::stepRepeatTransposeOffset,
    };

    for (int step = 1; step <= stepCount; ++step)
    {
        for (const auto family : stepFamilies)
            setFromEngine (familyMember (family, step));

        for (int slot = 1; slot <= chordCellCount; ++slot)
            setFromEngine (familyMember (Family::stepChordSlot, step, slot));

        // Raised only once all chord slots of this step are in the tree, so a listener that
        // reloads the chord on the pulse reads the new notes.
        set (familyMember (Family::stepChordReloadPulse, step), 0);
        set (familyMember (Family::stepChordReloadPulse, step), 1);
    }

    static const Family trackFamilies[] = {
        Family::trackOn, Family::trackMinimum, Family::trackMaximum, Family::trackDefaultValue, Family::trackStepLength,
        Family::trackNoteLength, Family::trackNoteLengthNumerator, Family::trackNoteLengthDenominator, Family::trackResetMode,
    };

    for (int track = 1; track <= automationTrackCount; ++track)
    {
        for (const auto family : trackFamilies)
            setFromEngine (familyMember (family, track));

        for (int step = 1; step <= stepCount; ++step)
        {
            // Step values and modes are addressed by track first and step second, both counted
            // from 1.
            setFromEngine (familyMember (Family::trackStepValue, track, step));
            setFromEngine (familyMember (Family::trackStepMode, track, step));
        }
    }

    // Listeners see normal editing again from here on; any value added to the load must be written
    // above this line.
    set (StateIds::loadingPattern, 0);
}


//==============================================================================
void StateBridge::applyMidiSettings()
{
    // Range labels store texts such as "+5": read through the sign-aware integerOf.
    auto valueOf = [this] (const juce::Identifier& id) { return (int)integerOf (tree.getProperty (id)); };

    // This method puts into force what seed stored quietly, so it has to run after the tree holds
    // the settings. It reports nothing to the outlet. These two modes live in the config and are
    // written directly.
    config.quantisationMode.set (valueOf (StateIds::quantisationMode));
    config.arpTransport.set (valueOf (StateIds::arpTransport));

    // The keyboard belongs to the audio thread: each setter posts its value, and the
    // keyboard applies them in this order, each with its own side effect (releasing
    // latched notes, re-sorting, rebuilding the arpeggio, re-bending) and only when
    // the value differs from the one in force.
    keyboard.setLatchMode (valueOf (StateIds::latchMode));
    keyboard.setTransportMode (valueOf (StateIds::transportMode));
    keyboard.setKeyboardMode (valueOf (StateIds::keyboardMode));
    keyboard.setKeyboardScaleMode (valueOf (StateIds::keyboardScaleMode));
    keyboard.setTransposeMode (valueOf (StateIds::transposeMode));
    keyboard.setArpMode (valueOf (StateIds::arpMode));
    keyboard.setArpRange (valueOf (StateIds::arpRange));
    keyboard.setOctaveRandomMode (valueOf (StateIds::octaveRandomMode));
    keyboard.setPitchBendMode (valueOf (StateIds::pitchbendMode));
    keyboard.setPitchBendUpRange (valueOf (StateIds::pitchbendUpRange));
    keyboard.setPitchBendDownRange (valueOf (StateIds::pitchbendDownRange));

    // Any nonzero number switches the channel on, and a missing property reads as 0, which is off.
    for (int channel = 1; channel <= 16; ++channel)
        midiThru.channels[channel - 1] = (int)tree.getProperty (midiThruChannel (channel)) != 0 ? 1 : 0;

    // The position in this list is the slot in midiThru.kinds and must match the offsets
    // handleNamedProperty computes, or a loaded flag and an edited one would land in different
    // slots.
    const juce::Identifier* const kinds[7] = {
        &StateIds::midiThruNotes,    &StateIds::midiThruAftertouch, &StateIds::midiThruPitchbend,
        &StateIds::midiThruModwheel, &StateIds::midiThruCc,         &StateIds::midiThruProgramChange,
        &StateIds::midiThruConsumed,
    };

    for (int kind = 0; kind < 7; ++kind)
        midiThru.kinds[kind] = (bool)tree.getProperty (*kinds[kind]) ? 1 : 0;
}

//==============================================================================
juce::var StateBridge::getProperty (const juce::Identifier& id) const
{
    // A missing property yields void, which callers convert to 0 or false.
    if (!tree.isValid() || !tree.hasProperty (id))
        return {};

    return tree.getProperty (id);
}

bool StateBridge::isLoadingPattern() const
{
    // Before the first load the property may be absent, which reads as 0 and so as not loading.
    return (int)getProperty (StateIds::loadingPattern) == 1;
}

// For values the engine already has or does not need: other listeners are told, but no engine
// write, device message or pattern edit follows.
void StateBridge::setQuietly (const juce::Identifier& id, const juce::var& value)
{
    tree.setPropertyExcludingListener (this, id, value, undoManager);
}

juce::var StateBridge::getDefaultValue (const juce::Identifier& id) const
{
    // The namespace is spelled out because the member of the same name would otherwise hide the
    // free function.
    return varnix::getDefaultValue (id, getAppSettings(), config);
}

// Writes the engine without touching the tree, which catches up through refreshFromEngine. The
// returned field shows what was written; root note and scale mask need a second step because the
// keyboard keeps its own copy. Both are read back from the config, so the keyboard gets the value
// as the engine holds it.
void StateBridge::setEngineValue (const juce::Identifier& id, float stored, int index, int subIndex) noexcept
{
    const auto field = varnix::setValueFor (config, id, stored, index, subIndex);

    if (field == EngineField::rootNote)
        keyboard.setRootNote (config.rootNote.get());
    else if (field == EngineField::scaleNotes)
        keyboard.setScaleMask (config.scaleNotes.get());
}

//==============================================================================
void StateBridge::setMidiThruKind (int kind, bool on) noexcept
{
    // Kinds 0 to 6 follow the slot order used in applyMidiSettings; other numbers are ignored.
    // Neither the tree nor the outlet is told.
    if (kind >= 0 && kind < 7)
        midiThru.kinds[kind] = on ? 1 : 0;
}

std::array<int, 7> StateBridge::getMidiThruValues() const
{
    // Ties the array size to the order table, so that adding a kind there stops the build here
    // instead of dropping a value.
    static_assert (DeviceStoredValue::numMidiThruKinds == 7);
    std::array<int, 7> values {};

    // The result follows the order of midiThruKindOrder and is read from the tree, not from
    // midiThru.
    for (size_t k = 0; k < values.size(); ++k)
        values[k] = (int)tree.getProperty (juce::Identifier (DeviceStoredValue::midiThruKindOrder[k]));

    return values;
}

std::array<int, 13> StateBridge::getMidiModeValues() const
{
    static_assert (DeviceStoredValue::numMidiModeValues == 13);
    std::array<int, 13> values {};

    // Goes through integerOf because the bend ranges may be stored as signed texts; "+5" comes out
    // as 5.
    for (size_t k = 0; k < values.size(); ++k)
        values[k] = (int)integerOf (tree.getProperty (juce::Identifier (DeviceStoredValue::midiModeOrder[k])));

    return values;
}
} // namespace varnix
