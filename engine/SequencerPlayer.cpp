// The player's clock and transport: start, the section order and its positions, the note
// lengths, and the clocks' catch-up between ticks that have no work.

#include "engine/SequencerPlayer.h"

#include "engine/KeyboardState.h"
#include "engine/Random.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace varnix
{
SequencerPlayer::SequencerPlayer (SequencerConfig& configToPlay, KeyboardState* keyboardToUse,
                                  PatternEndCallback patternEndToCall) noexcept
    : config (configToPlay), policy (configToPlay.getPolicy()), keyboard (keyboardToUse),
      patternEnd (patternEndToCall)
{
    noteClock.ignoresSmallBackwardSteps = policy.ignoresSmallBackwardSteps;
    for (auto& clock : automationClocks)
        clock.ignoresSmallBackwardSteps = policy.ignoresSmallBackwardSteps;

    // Nothing released yet: a consumed event asks for nothing.
    pendingNoteOff.consumed = 1;
    pendingNoteOn.consumed = 1;
    previewNoteRecord.repeatTransposeStep = 1;
    previewNoteRecord.repeatTransposeMode = 1;
    repeatBase.repeatTransposeStep = 1;
    repeatBase.repeatTransposeMode = 1;

    // The engine generator is created on first use: make that happen here, off the audio
    // thread.
    engineRandom();
}

// ---- timing ---------------------------------------------------------------------------

Fraction SequencerPlayer::getNoteLength (int index, int numerator, int denominator) const noexcept
{
    return noteLengths.get (index, numerator, denominator);
}

Fraction SequencerPlayer::getPatternNoteLength() const noexcept
{
    // An absent length (index 0, an unknown index, a custom 0/0) would make every tick a
    // step time and race through the pattern one step per sample: the default length, a
    // sixteenth note, plays instead.
    const auto length = getNoteLength (config.noteLength, config.noteLengthNumerator, config.noteLengthDenominator);
    return length.isAbsent() ? Fraction { 1, 4 } : length;
}

Fraction SequencerPlayer::getAutomationNoteLength (int track) const noexcept
{
    if (track < 0 || track >= automationTrackCount)
        return getPatternNoteLength();

    const auto& data = config.automationTracks[track];
    if (data.noteLength.get() == 100)
        return getPatternNoteLength();

    // An absent length of its own: the track follows the pattern, as it does by default.
    const auto length = getNoteLength (data.noteLength, data.noteLengthNumerator, data.noteLengthDenominator);
    return length.isAbsent() ? getPatternNoteLength() : length;
}

// ---- section order --------------------------------------------------------------------

int SequencerPlayer::configuredLength (int record) const noexcept
{
    if (record == masterRecord)
        return config.masterLength();
    if (record < firstAutomationRecord)
        return config.sectionLength (record - firstSectionRecord);
    return config.automationStepCount (record - firstAutomationRecord);
}

const IntCell* SequencerPlayer::exclusionsFor (int s) const noexcept
{
    return s == sectionOn ? config.conSteps : nullptr;
}

void SequencerPlayer::resetPositions() noexcept
{
    forgetSkipHorizon();
    for (int record = 0; record < positionCount; ++record)
    {
        auto& pos = positions[(size_t) record];
        pos.current = -1;
        pos.previous = -1;
        pos.next = -1;
        pos.first = 0;
        pos.length = configuredLength (record);
        pos.passCount = 1;
        pos.passOverride = 0;
        pos.passCounters.fill (0);
        pos.heldStep = 0;
        pos.wrapped = 0;
    }

    swingAlternate = 0;
    barCounter = 1;
    repeatRemaining = 0;
    repeatIndex = 0;
    inRepeat = 0;
    currentPattern = config.patternNumber;
}

void SequencerPlayer::startPlayback() noexcept
{
    forgetSkipHorizon();
    stepPosition = {};

    auto& bar = master();
    bar.first = 1;
    bar.length = config.masterLength();
    bar.passCount = 1;
    bar.current = 1;

    for (int s = 0; s < sectionCount; ++s)
    {
        auto& pos = section (s);
        pos.first = 1;
        pos.length = config.sectionLength (s);
        pos.passCount = 1;

        const int mode = config.sectionPlayMode[s];
        if (mode == playBackward)
            pos.current = pos.length;
        else if (mode == playRandom || mode == playRandomNoRepeat)
            pos.current = randomInRange (1, pos.length, mode == playRandomNoRepeat ? 1 : -1, exclusionsFor (s));
        else
            pos.current = 1;
    }

    config.drawRandomStepValues (section (sectionPitch).current, section (sectionOctave).current,
                                 section (sectionDuration).current, section (sectionVelocity).current,
                                 section (sectionSwing).current, section (sectionDivider).current,
                                 section (sectionOn).current, section (sectionNoteRepeat).current, 2);

    loadRepeatState();
    holdRepeatSteps();

    // Events left from before the stop belong to the old run.
    noteClock.clearQueue();
    noteClock.stepStart = stepPosition;
    prepareNoteStep();

    updateFixedProbabilityCounter();
}

void SequencerPlayer::chooseNext (int record, bool restart) noexcept
{
    auto& pos = positions[(size_t) record];

    if (record == masterRecord)
    {
        const int count = pos.passCount + 1;
        pos.next = (count > pos.length || restart) ? 1 : count;
        pos.passOverride = pos.next;
        return;
    }

    const int s = record - firstSectionRecord;
    const int mode = config.sectionPlayMode[s];

    if (s == sectionOn)
    {
        const int current = pos.current;
        const auto* currentStep = config.findStep (current);
        const int currentOnMode = currentStep != nullptr ? currentStep->onMode.get() : 1;

        // After a silent step a random choice never lands on a con step.
        const IntCell* exclusions = currentOnMode == 0 ? config.conSteps : nullptr;

        const int count = (pos.passCount >= pos.length || restart) ? 1 : pos.passCount + 1;
        pos.passOverride = count;

        if (mode == playForward)
            pos.next = count;
        else if (mode == playBackward)
            pos.next = pos.length - count + 1;
        else if (mode == playRandom || mode == playRandomNoRepeat)
            pos.next = randomInRange (pos.first, pos.length, mode == playRandomNoRepeat ? current : -1, exclusions);
        else
            pos.next = current;

        // A drawn con step needs a note to continue.
        const bool mayContinue = currentOnMode == 1 || (currentOnMode == 2 && sounding.active != 0);
        config.drawRandomStepValue (sectionOn, pos.next, mayContinue ? -1 : 2);
        return;
    }

    pos.next = nextSectionStep (pos.current, pos.passCount, pos.first, pos.length, pos.passOverride, mode, -1,
                                restart, nullptr);
    config.drawRandomStepValue (s, pos.next, -1);
}

bool SequencerPlayer::advanceSections() noexcept
{
    forgetSkipHorizon();
    bool chosen = false;
    for (int record = masterRecord; record < firstAutomationRecord; ++record)
    {
        const auto& pos = positions[(size_t) record];
        if (pos.next == -1 || pos.next < pos.first || pos.next > pos.length)
        {
            chooseNext (record, false);
            chosen = true;
        }
    }

    if (chosen)
        prepareNextNoteStep();
    return chosen;
}

bool SequencerPlayer::applySectionLengthChanges() noexcept
{
    forgetSkipHorizon();
    bool chosen = false;
    const bool restartAll = config.patternChangeMode.get() == 2;

    for (int record = masterRecord; record < firstAutomationRecord; ++record)
    {
        auto& pos = positions[(size_t) record];
        const int length = configuredLength (record);
        if (pos.length == length && pos.next != -1)
            continue;

        pos.length = length;
        const bool restart = restartAll
                             || (record != masterRecord
                                 && config.sectionResetMode[record - firstSectionRecord].get() != 0);
        chooseNext (record, restart);
        chosen = true;
    }

    prepareNextNoteStep();
    return chosen;
}

void SequencerPlayer::moveRecord (int record) noexcept
{
    auto& pos = positions[(size_t) record];
    pos.previous = pos.current;
    pos.current = pos.next;
    pos.next = -1;
    pos.length = configuredLength (record);

    pos.passCount += 1;
    pos.wrapped = pos.passCount > pos.length ? 1 : 0;
    if (pos.wrapped != 0)
        pos.passCount = 1;

    if (pos.passOverride > 0)
    {
        pos.passCount = pos.passOverride;
        pos.passOverride = 0;
    }
}

void SequencerPlayer::loadRepeatState() noexcept
{
    const auto* step = config.findStep (section (sectionNoteRepeat).current);
    if (step == nullptr)
    {
        repeatRemaining = 0;
        return;
    }
    repeatRemaining = std::max (0, (int) step->effective (sectionNoteRepeat));
    repeatTransposeMode = step->repeatTransposeMode;
    repeatTransposeDelay = step->repeatTransposeDelay;
    repeatTransposeStep = step->repeatTransposeStep;
}

void SequencerPlayer::moveToNextSteps() noexcept
{
    forgetSkipHorizon();
    constexpr int repeatSections[] = { sectionPitch, sectionOctave, sectionNoteRepeat };

    if (repeatRemaining == 0)
    {
        for (const int s : repeatSections)
            moveRecord (firstSectionRecord + s);

        loadRepeatState();
        repeatIndex = 0;
        inRepeat = 0;
        holdRepeatSteps();
    }
    else
    {
        // A running note repeat holds pitch, octave and note repeat unless they keep advancing.
        if (config.noteRepeatMode.get() == 1)
            for (const int s : repeatSections)
                moveRecord (firstSectionRecord + s);

        repeatRemaining -= 1;
        repeatIndex += 1;
        inRepeat = 1;
    }

    constexpr int alwaysMoving[] = { sectionOn, sectionDuration, sectionVelocity, sectionSwing, sectionDivider };
    moveRecord (masterRecord);
    for (const int s : alwaysMoving)
        moveRecord (firstSectionRecord + s);
}

void SequencerPlayer::restartSections (int avoidOn, bool wrapped) noexcept
{
    forgetSkipHorizon();
    for (int s = 0; s < sectionCount; ++s)
    {
        const int resetMode = config.sectionResetMode[s];
        if (resetMode != 1 && ! (resetMode == 2 && wrapped))
            continue;

        // The configured length is taken before the first step is chosen, so that a section
        // shortened during the bar restarts inside its new range.
        auto& pos = section (s);
        const int length = config.sectionLength (s);
        pos.current = firstSectionStep (pos.current, 1, length, pos.passCount, config.sectionPlayMode[s], -1,
                                        exclusionsFor (s));
        pos.first = 1;
        pos.length = length;
        pos.passCount = 1;
        config.drawRandomStepValue (s, pos.current, s == sectionOn ? avoidOn : -1);
    }
}

void SequencerPlayer::updateFixedProbabilityCounter() noexcept
{
    auto& counters = section (sectionOn).passCounters;

    if (config.stepOnProbabilityMode.get() != 3)
    {
        counters.fill (0);
        return;
    }

    const int step = section (sectionOn).current;
    if (! isValidStep (step))
        return;

    const int count = config.onProbability[step];
    auto& counter = counters[(size_t) step];
    if (count < 2)
        counter = 0;
    else if (++counter >= count)
        counter = 0;
}

void SequencerPlayer::holdRepeatSteps() noexcept
{
    constexpr int repeatSections[] = { sectionPitch, sectionOctave, sectionNoteRepeat };
    for (const int s : repeatSections)
    {
        auto& pos = section (s);
        pos.heldStep = repeatRemaining > 0 ? pos.current.get() : 0;
    }
}

void SequencerPlayer::resetAutomationTrack (int track) noexcept
{
    forgetSkipHorizon();
    if (track < 0 || track >= automationTrackCount)
        return;

    auto& pos = automationPosition (track);
    pos.current = -1;
    pos.previous = -1;
    pos.next = -1;
    pos.first = 0;
    pos.length = config.automationStepCount (track);
    pos.passCount = 1;
    pos.passOverride = 0;
    pos.passCounters.fill (0);
}

// ---- tick -----------------------------------------------------------------------------

bool SequencerPlayer::isStopped (float phase) const noexcept
{
    if (phase <= -1.0f)
        return true;
    return policy.followsRunningFlag && running.get() == 0;
}

void SequencerPlayer::referenceTick (float phase, juce::MidiBuffer& midi, int sampleOffset) noexcept
{
    forgetSkipHorizon();
    playTick (phase, midi, sampleOffset);
}

void SequencerPlayer::tickWithWork (float phase, juce::MidiBuffer& midi, int sampleOffset) noexcept
{
    catchUpClocks();
    playTick (phase, midi, sampleOffset);
    prepareSkipHorizon();
}

void SequencerPlayer::forgetSkipHorizon() noexcept
{
    catchUpClocks();
    skipReady = 0;
}

void SequencerPlayer::catchUpClocks() noexcept
{
    if (clocksBehind == 0)
        return;
    clocksBehind = 0;

    // What advance (phase, true) leaves behind when the phase has not wrapped and nothing
    // was released or due: the same sums as advance, in the same order.
    auto catchUp = [phase = clockPhase] (TrackClock& clock)
    {
        clock.due = 0;
        clock.noteOnReleased = 0;
        clock.noteOffReleased = 0;
        clock.position = clock.beats + phase + clock.latencyOffset;
        clock.lastPhase = phase;
    };

    catchUp (noteClock);
    for (auto& clock : automationClocks)
        catchUp (clock);

    // Every playing tick starts by freeing the automation targets; the skipped ones sent nothing.
    for (auto& slot : outputSlots)
        slot.active = 0;
}

void SequencerPlayer::prepareSkipHorizon() noexcept
{
    skipReady = 0;

    // Ticks that do work whatever the phase: stopped, still measuring the automation offset.
    if (playing == 0 || offsetMeasured == 0 || noteClock.latencyOffset != 0.0)
        return;

    // A next step still to be chosen is chosen on the next tick.
    for (int record = masterRecord; record < firstAutomationRecord; ++record)
    {
        const auto& pos = positions[(size_t) record];
        if (pos.next == -1 || pos.next < pos.first || pos.next > pos.length)
            return;
    }

    // The earliest time at which a clock has something to do: its next step, or the event
    // at the head of its queue when that one is pending (a NaN anywhere keeps every tick
    // doing its work).
    auto earliest = [] (const TrackClock& clock, double time)
    {
        if (! (clock.nextStepTime >= time))
            time = clock.nextStepTime;
        if (clock.queueCount > 0)
        {
            const auto& head = clock.queue[(size_t) clock.queueRead];
            if (head.pending != 0 && ! (head.time >= time))
                time = head.time;
        }
        return time;
    };

    constexpr double never = std::numeric_limits<double>::infinity();
    clockBeats = noteClock.beats;
    clockPhase = noteClock.lastPhase;
    automationLatency = automationClocks[0].latencyOffset;
    noteHorizon = earliest (noteClock, never);
    automationHorizon = never;

    for (const auto& clock : automationClocks)
    {
        if (clock.beats != clockBeats || clock.lastPhase != clockPhase || clock.latencyOffset != automationLatency)
            return;
        automationHorizon = earliest (clock, automationHorizon);
    }

    auto phaseBelow = [] (double distance, double time)
    {
        if (distance == std::numeric_limits<double>::infinity())
            return std::numeric_limits<float>::infinity();
        // A margin for the rounding of the clocks' sums at this time (a few of its ulps).
        const double limit = distance - std::abs (time) * 1.0e-15;
        auto phase = (float) limit;
        if ((double) phase > limit)
            phase = std::nextafter (phase, -std::numeric_limits<float>::infinity());
        return phase;
    };
    noteHorizonPhase = phaseBelow (noteHorizon - clockBeats, noteHorizon);
    automationHorizonPhase = phaseBelow (automationHorizon - automationLatency - clockBeats, automationHorizon);

    skipReady = 1;
}
} // namespace varnix
