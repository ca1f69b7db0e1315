#include "engine/SequencerPlayer.h"

#include "engine/Random.h"
#include "engine/ScaleTable.h"

#include <algorithm>

namespace varnix
{
SequencerPlayer::SequencerPlayer (SequencerConfig& configToPlay) noexcept : config (configToPlay)
{
    noteClock.edition = config.getEdition();
    for (auto& clock : automationClocks)
        clock.edition = config.getEdition();
}

// ---- timing ---------------------------------------------------------------------------

Fraction SequencerPlayer::getNoteLength (int index, int numerator, int denominator) const noexcept
{
    return noteLengths.get (index, numerator, denominator);
}

Fraction SequencerPlayer::getPatternNoteLength() const noexcept
{
    return getNoteLength (config.noteLength, config.noteLengthNumerator, config.noteLengthDenominator);
}

Fraction SequencerPlayer::getAutomationNoteLength (int track) const noexcept
{
    const auto& data = config.automationTracks[std::clamp (track, 0, automationTrackCount - 1)];
    if (data.noteLength.get() == 100)
        return getPatternNoteLength();
    return getNoteLength (data.noteLength, data.noteLengthNumerator, data.noteLengthDenominator);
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
        const int currentOnMode = current >= 1 ? config.stepAt (current).onMode.get() : 1;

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

bool SequencerPlayer::advanceSections (int) noexcept
{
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
    const auto& step = config.stepAt (section (sectionNoteRepeat).current);
    repeatRemaining = std::max (0, (int) step.effective (sectionNoteRepeat));
    repeatTransposeMode = step.repeatTransposeMode;
    repeatTransposeDelay = step.repeatTransposeDelay;
    repeatTransposeStep = step.repeatTransposeStep;
}

void SequencerPlayer::moveToNextSteps() noexcept
{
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

    const int step = clampStep (section (sectionOn).current);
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

// ---- notes ----------------------------------------------------------------------------

int SequencerPlayer::computeStepNote (int pitchStep, int octaveStep) const noexcept
{
    const auto& pitchRecord = config.stepAt (pitchStep);
    const auto& octaveRecord = config.stepAt (octaveStep);

    int degree = pitchRecord.pitch;
    if (pitchRecord.pitchRandom.get() != 0)
    {
        degree = pitchRecord.pitchOverride;
        if (degree < 0)
            degree = config.randomPitch();
    }

    const int drawnOctave = octaveRecord.octaveOverride;
    const int octave = isNoneValue (sectionOctave, drawnOctave) ? octaveRecord.octave.get() : drawnOctave;

    return scaleDegreeToSemitone (config.scaleNotes, degree) + 12 * (octave + config.octaveOffset.get())
           + config.transpose.get() + config.rootNote.get();
}

void SequencerPlayer::prepareNoteStep() noexcept
{
    const int onStep = section (sectionOn).current;
    const int pitchStep = section (sectionPitch).current;
    const auto& pitchRecord = config.stepAt (pitchStep);
    const auto& bar = master();

    noteClock.setStepParameters (getPatternNoteLength(),
                                 config.stepAt (section (sectionDuration).current).effective (sectionDuration),
                                 config.stepAt (section (sectionDivider).current).effective (sectionDivider),
                                 config.getStepSwing (section (sectionSwing).current, swingAlternate != 0),
                                 config.isConStep (onStep),
                                 config.isStepOn (onStep, section (sectionOn).passCounters.data()),
                                 computeStepNote (pitchStep, section (sectionOctave).current),
                                 config.stepAt (section (sectionVelocity).current).effective (sectionVelocity),
                                 pitchRecord.chordValues(), config.scaleNotes, pitchRecord.scaleBound.get() != 0,
                                 config.rootNote, bar.passCount == bar.length);
}

void SequencerPlayer::prepareNextNoteStep() noexcept
{
    // Scheduling reads the next block's divider (chosen yet?) and con flag. The on decision
    // here is the effective on value: the probability draws happen once, when the step
    // becomes current (prepareNoteStep).
    auto nextOf = [this] (int s) { return section (s).next; };
    const auto& pitchRecord = config.stepAt (nextOf (sectionPitch));
    auto& block = noteClock.next;

    block.noteLength = getPatternNoteLength();
    block.duration = config.stepAt (nextOf (sectionDuration)).effective (sectionDuration);
    block.divider = config.stepAt (nextOf (sectionDivider)).effective (sectionDivider);
    block.swing = config.getStepSwing (nextOf (sectionSwing), swingAlternate == 0);
    block.con = config.isConStep (nextOf (sectionOn)) ? 1 : 0;
    block.on = config.stepAt (nextOf (sectionOn)).effective (sectionOn) == 1 ? 1 : 0;
    block.note = computeStepNote (nextOf (sectionPitch), nextOf (sectionOctave));
    block.velocity = config.stepAt (nextOf (sectionVelocity)).effective (sectionVelocity);
    block.chord = pitchRecord.chordValues();
    block.scaleNotes = config.scaleNotes;
    block.scaleBound = pitchRecord.scaleBound;
    block.root = config.rootNote;
    block.lastMasterStep = master().passOverride == master().length ? 1 : 0;
    block.barEndsAfter = 0;
}
} // namespace varnix
