// The player's automation tracks: their targets, the values sent and the tracks' steps.

#include "engine/SequencerPlayer.h"

#include "engine/SequencerPlayerOutput.h"

#include <algorithm>
#include <cmath>

namespace varnix
{
// Plays the automation tracks: on a running tick playAutomationTracks frees the target slots,
// playAutomationTrack restarts or advances a track's clock, automationTrackSends decides whether a
// step goes out, and sendAutomationStep looks up its value and sends it. Live values pass through
// sendAutomationValue, which claims the target in outputSlots; an export writes controller changes
// directly. The list sentValues remembers the last value per target so that repeats can be
// skipped, while a track's lastSentValue serves the comparison made when the player is stopped.
// Slots must be freed before the tracks run, because track order decides who gets a shared target.
AutomationMessage makeAutomationMessage (int type, int track, int number, int value) noexcept
{
    AutomationMessage message;
    // The low four bits carry the track counted from 1: track 0 gives 0x81, and tracks from 14
    // upwards share 0x8f.
    message.bytes[0] = (std::uint8_t) (0x80 | std::clamp (track + 1, 0, 15));
    if (type == 1)
    {
        // Only the low eight bits count, and the upper half of them saturates: 200 becomes 127,
        // while 300 is first cut to 44 and stays 44.
        const int lowByte = value & 0xff;
        message.bytes[1] = (std::uint8_t) (number & 0x7f);
        message.bytes[2] = (std::uint8_t) (lowByte > 127 ? 127 : lowByte);
    }
    else
    {
        message.bytes[1] = (std::uint8_t) (value & 0x7f);
        message.bytes[2] = 0;
    }
    return message;
}

// ---- automation output ----------------------------------------------------------------

bool SequencerPlayer::getAutomationTarget (int track, int& mode, int& number) const noexcept
{
    if (track < 0 || track >= automationTrackCount)
        return false;

    const auto& target = config.automationTargets[track];
    mode = target.mode;
    if (mode == 0)
        number = target.parameterId;
    else if (mode == 1)
        number = target.controller;
    else
        return false;
    // Zero and negative numbers mean that no target is chosen. The sent-value list relies on this,
    // since it marks a free entry with number 0.
    return number > 0;
}

// Tells whether another track has already claimed this target. The track's own slot is left out,
// so it can send again to a target it holds itself.
bool SequencerPlayer::isTargetActive (int track, int mode, int number) const noexcept
{
    for (int other = 0; other < automationTrackCount; ++other)
    {
        const auto& slot = outputSlots[(size_t) other];
        if (other != track && slot.active != 0 && slot.mode == mode && slot.number == number)
            return true;
    }
    return false;
}

// Goes by the configuration rather than by what was sent: it finds any other enabled track aimed
// at the target, even one that has not played yet on this tick.
bool SequencerPlayer::isTargetUsedByOtherTrack (int mode, int number, int track) const noexcept
{
    for (int other = 0; other < automationTrackCount; ++other)
    {
        int otherMode = 0, otherNumber = 0;
        if (other != track && getAutomationTarget (other, otherMode, otherNumber) && otherMode == mode
            && otherNumber == number && config.automationTracks[other].enabled.get() != 0)
            return true;
    }
    return false;
}

float SequencerPlayer::getSentAutomationValue (int mode, int number) const noexcept
{
    for (const auto& entry : sentValues)
        if (entry.number != 0 && entry.mode == mode && entry.number == number)
            return entry.value;
    // No step value below zero is ever sent, so -1 cannot equal a real value and an unknown target
    // always counts as changed.
    return -1.0f;
}

// Keeps one entry per mode and number, overwriting the old value. If the target is new and no
// entry is free, nothing is stored, and the next lookup answers -1, so the value is not skipped as
// a repeat.
void SequencerPlayer::storeSentAutomationValue (int mode, int number, float value) noexcept
{
    SentAutomationValue* freeEntry = nullptr;
    for (auto& entry : sentValues)
    {
        if (entry.number != 0 && entry.mode == mode && entry.number == number)
        {
            entry.value = value;
            return;
        }
        if (entry.number == 0 && freeEntry == nullptr)
            freeEntry = &entry;
    }

    if (freeEntry != nullptr)
        *freeEntry = { mode, number, value };
}

void SequencerPlayer::sendAutomationValue (juce::MidiBuffer& midi, int sampleOffset, int track, int mode, int number,
                                           float value) noexcept
{
    if (track < 0 || track >= automationTrackCount || isTargetActive (track, mode, number))
        return;

    // The fraction is cut off, not rounded: 63.9 is sent as 63. The list of sent values still gets
    // the uncut number.
    const int intValue = (int) value;
    if (mode == 0)
    {
        const auto message = makeAutomationMessage (0, track, number, intValue);
        midi.addEvent (message.bytes, 3, sampleOffset);
    }
    else if (mode == 1 && automationLearnActive == 0)
    {
        if (policy.sendsPlainControllerChanges)
        {
            addMessage (midi, 0xb0, number & 0x7f, intValue & 0x7f, sampleOffset);
        }
        else
        {
            const auto message = makeAutomationMessage (1, track, number, intValue);
            midi.addEvent (message.bytes, 3, sampleOffset);
        }
    }

    // Claims the target, so that isTargetActive turns away later tracks until the slots are freed
    // again.
    auto& slot = outputSlots[(size_t) track];
    slot.mode = mode;
    slot.number = number;
    slot.active = 1;
    storeSentAutomationValue (mode, number, value);
}

void SequencerPlayer::clearOutputSlots() noexcept
{
    for (auto& slot : outputSlots)
        slot = {};
}

void SequencerPlayer::resetSentValues() noexcept
{
    for (auto& entry : sentValues)
    {
        entry.value = -1.0f;
        // Number 0 alone frees the entry; the mode may stay as it was, because lookups ignore
        // entries with that number.
        entry.number = 0;
    }
}

// Puts the track on step 1 and starts its clock at the player's current step position. The step
// times are updated last, after the start and the note length have been replaced.
void SequencerPlayer::restartAutomationTrack (int track) noexcept
{
    resetAutomationTrack (track);
    auto& pos = automationPosition (track);
    pos.current = 1;
    pos.length = config.automationStepCount (track);

    auto& clock = automationClocks[(size_t) track];
    clock.stepStart = stepPosition;
    clock.current.noteLength = getAutomationNoteLength (track);
    clock.current.con = 0;
    clock.current.lastMasterStep = 0;
    clock.current.barEndsAfter = 0;
    clock.updateStepTimes();
}

// Decides whether the track sends on this tick and, when its clock is due, also moves it one step
// on. It must therefore be called once per track and tick, after the clock has advanced.
bool SequencerPlayer::automationTrackSends (int track, bool restarted, bool patternChanged) noexcept
{
    auto& clock = automationClocks[(size_t) track];
    if (clock.due == 0)
    {
        // A restarted track stands on step 1 already, so it sends that step without waiting for
        // its clock.
        if (restarted)
            return true;
        return policy.sendsAutomationOnPatternChange && patternChanged && config.automationCompensation.get() > 0;
    }

    // Automation tracks only move forward.
    auto& pos = automationPosition (track);
    const int length = config.automationStepCount (track);
    const int current = pos.current;
    // Steps count from 1, so with a length of 8 step 8 is followed by step 1.
    const int next = current + 1 > length ? 1 : current + 1;
    pos.previous = current;
    pos.current = next;
    pos.passCount += 1;
    // The pass counter runs apart from the step number. With a length of 4, a count of 4 rises to
    // 5, which marks the wrap and sets the count back to 1.
    pos.wrapped = pos.passCount > length ? 1 : 0;
    if (pos.wrapped != 0)
        pos.passCount = 1;
    // An override replaces the count once and is then cleared, leaving the wrapped flag as
    // computed above.
    if (pos.passOverride > 0)
    {
        pos.passCount = pos.passOverride;
        pos.passOverride = 0;
    }

    // Adds the length of the step just finished, so it has to come before the new length is read
    // below. On the first playing tick the track was just restarted at the right position and
    // nothing is added.
    if (wasPlaying != 0)
        clock.addStepOffset (clock.current.noteLength);
    clock.current.noteLength = getAutomationNoteLength (track);
    clock.updateStepTimes();
    return true;
}

template <typename Output>
void SequencerPlayer::sendAutomationStep (int track, Output& out) noexcept (! Output::offline)
{
    constexpr bool offline = Output::offline;

    int mode = 0, number = 0;
    if (! getAutomationTarget (track, mode, number))
        return;
    // A Live parameter (mode 0) is reached through the Max device, never through a file: its
    // id cut to seven bits would drive an unrelated controller, so an export leaves it out.
    if (offline && mode != 1)
        return;
    if (config.mute.get() != 0 || config.muteAutomation.get() != 0)
        return;

    // A step in mode 2 sends nothing, and neither does a position that is not a valid step.
    const int step = automationPosition (track).current;
    const auto& data = config.automationTracks[track];
    if (! isValidStep (step) || data.stepModes[step].get() == 2)
        return;

    bool force = false;
    if constexpr (offline)
        force = out.forceTrackValues;
    const auto stepValue = config.getAutomationStepValue (track, step, force);
    if (stepValue.kind == automationNothing || stepValue.value < 0.0f)
        return;

    // The comparison is exact and per target, not per track: a value sent by another track to the
    // same target also counts as a repeat.
    if (policy.skipsRepeatedAutomationValues && getSentAutomationValue (mode, number) == stepValue.value)
        return;

    // Live, a target takes the value of one track per tick; a file takes every listed
    // track's value.
    if (! offline && isTargetActive (track, mode, number))
        return;

    // A default only fills in for a target that no other enabled track is driving; otherwise it
    // would overwrite that track's value.
    if (stepValue.kind == automationDefaultValue)
    {
        if (isTargetUsedByOtherTrack (mode, number, track))
            return;

        // A disabled first track owns its target: the later tracks' defaults stay silent.
        int firstMode = 0, firstNumber = 0;
        if (track > 0 && getAutomationTarget (0, firstMode, firstNumber) && firstMode == mode
            && firstNumber == number && config.automationTracks[0].enabled.get() == 0)
            return;
    }

    if constexpr (offline)
    {
        // A file holds plain controller changes on channel 1 in either edition.
        out.add (0xb0, number & 0x7f, (int) stepValue.value & 0x7f);
        storeSentAutomationValue (mode, number, stepValue.value);
    }
    else
    {
        sendAutomationValue (out.midi, out.sampleOffset, track, mode, number, stepValue.value);
    }
    // Kept for sendStoppedAutomationValues, which stays quiet after a stop if the resting value
    // equals this one.
    config.automationTracks[track].lastSentValue = (std::int32_t) stepValue.value;
}

template <typename Output>
void SequencerPlayer::playAutomationTrack (int track, float phase, Output& out, bool barEnded, bool wrappedOrChanged,
                                           bool patternChanged) noexcept (! Output::offline)
{
    if (track < 0 || track >= automationTrackCount)
        return;

    const int resetMode = config.automationTracks[track].resetMode;
    // Starting playback restarts a track in every reset mode. Beyond that, mode 1 restarts at each
    // bar end and mode 2 when the bar count wraps or the pattern changes.
    const bool restart = wasPlaying == 0 || (resetMode == 1 && barEnded) || (resetMode == 2 && wrappedOrChanged);
    if (restart)
        restartAutomationTrack (track);

    // Runs after a possible restart, so that the due flag read next belongs to the new position.
    automationClocks[(size_t) track].advance (phase, wasPlaying != 0);

    if (automationTrackSends (track, restart, patternChanged))
        sendAutomationStep (track, out);
}

template <typename Output>
void SequencerPlayer::playAutomationTracks (float phase, Output& out, bool barEnded, bool wrappedOrChanged,
                                            bool patternChanged) noexcept (! Output::offline)
{
    // Claims last for one tick only. Without this a target would stay with the track that first
    // sent to it.
    for (auto& slot : outputSlots)
        slot.active = 0;

    if constexpr (Output::offline)
    {
        // An export renders the tracks it was asked for, in the order asked.
        for (int i = 0; i < out.trackCount; ++i)
            playAutomationTrack (out.tracks[i], phase, out, barEnded, wrappedOrChanged, patternChanged);
    }
    else
    {
        for (int track = 0; track < automationTrackCount; ++track)
            playAutomationTrack (track, phase, out, barEnded, wrappedOrChanged, patternChanged);
    }
}

void SequencerPlayer::processAutomationTracks (float phase, juce::MidiBuffer& midi, int sampleOffset, bool barEnded,
                                               bool wrappedOrChanged, bool patternChanged) noexcept
{
    LiveOutput out { midi, sampleOffset };
    playAutomationTracks (phase, out, barEnded, wrappedOrChanged, patternChanged);
}

// Brings the targets to their resting values while the player is stopped: the first step holding a
// value if the track is enabled and that step is in mode 0, otherwise the track's default. A
// negative default means there is nothing to send.
void SequencerPlayer::sendStoppedAutomationValues (juce::MidiBuffer& midi, int sampleOffset) noexcept
{
    for (int track = 0; track < automationTrackCount; ++track)
    {
        int mode = 0, number = 0;
        if (! getAutomationTarget (track, mode, number))
            continue;

        auto& data = config.automationTracks[track];
        int value = data.defaultValue;
        const int first = config.firstValueStep (track);
        if (data.enabled.get() != 0 && isValidStep (first) && data.stepModes[first].get() == 0)
            value = data.values[first];
        else if (value < 0)
            continue;

        // Runs on repeated stopped ticks, so an unchanged value must not go out again.
        if (value == data.lastSentValue.get())
            continue;

        // Gives up the claim on an earlier target first. If another track holds the new one,
        // sendAutomationValue returns early and this slot stays empty.
        outputSlots[(size_t) track] = {};
        data.lastSentValue = value;
        sendAutomationValue (midi, sampleOffset, track, mode, number, (float) value);
    }
}

// The tick (SequencerPlayerSteps.cpp) and the export (SequencerPlayerExport.cpp) play the tracks.
template void SequencerPlayer::playAutomationTracks (float, LiveOutput&, bool, bool, bool) noexcept;
template void SequencerPlayer::playAutomationTracks (float, ExportOutput&, bool, bool, bool);
// renderAutomationTrack calls this one directly from another source file, where the template's
// body is not visible.
template void SequencerPlayer::playAutomationTrack (int, float, ExportOutput&, bool, bool, bool);
} // namespace varnix
