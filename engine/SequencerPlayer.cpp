#include "engine/SequencerPlayer.h"

#include "engine/KeyboardState.h"
#include "engine/Random.h"
#include "engine/ScaleTable.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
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

// ---- notes ----------------------------------------------------------------------------

int SequencerPlayer::computeStepNote (int pitchStep, int octaveStep) const noexcept
{
    // A step that is not set (outside 1..16) adds nothing: the root in the base octave.
    int degree = 0;
    if (const auto* pitchRecord = config.findStep (pitchStep))
    {
        degree = pitchRecord->pitch;
        if (pitchRecord->pitchRandom.get() != 0)
        {
            degree = pitchRecord->pitchOverride;
            if (degree < 0)
                degree = config.randomPitch();
        }
    }

    int octave = 0;
    if (const auto* octaveRecord = config.findStep (octaveStep))
    {
        const int drawnOctave = octaveRecord->octaveOverride;
        octave = isNoneValue (sectionOctave, drawnOctave) ? octaveRecord->octave.get() : drawnOctave;
    }

    return scaleDegreeToSemitone (config.scaleNotes, degree) + 12 * (octave + config.octaveOffset.get())
           + config.transpose.get() + config.rootNote.get();
}

void SequencerPlayer::prepareNoteStep() noexcept
{
    forgetSkipHorizon();
    const int onStep = section (sectionOn).current;
    const int pitchStep = section (sectionPitch).current;
    const auto* pitchRecord = config.findStep (pitchStep);
    const auto& bar = master();

    noteClock.setStepParameters (getPatternNoteLength(),
                                 effectiveStepValue (sectionDuration, section (sectionDuration).current),
                                 effectiveStepValue (sectionDivider, section (sectionDivider).current),
                                 config.getStepSwing (section (sectionSwing).current, swingAlternate != 0),
                                 config.isConStep (onStep),
                                 config.isStepOn (onStep, section (sectionOn).passCounters.data()),
                                 computeStepNote (pitchStep, section (sectionOctave).current),
                                 effectiveStepValue (sectionVelocity, section (sectionVelocity).current),
                                 pitchRecord != nullptr ? pitchRecord->chordValues() : ChordCells {},
                                 config.scaleNotes, pitchRecord == nullptr || pitchRecord->scaleBound.get() != 0,
                                 config.rootNote, bar.passCount == bar.length);
}

void SequencerPlayer::prepareNextNoteStep() noexcept
{
    // Scheduling reads the next block's divider (chosen yet?) and con flag. The on decision
    // here is the effective on value: the probability draws happen once, when the step
    // becomes current (prepareNoteStep).
    auto nextOf = [this] (int s) { return section (s).next; };
    const auto* pitchRecord = config.findStep (nextOf (sectionPitch));
    auto& block = noteClock.next;

    block.noteLength = getPatternNoteLength();
    block.duration = effectiveStepValue (sectionDuration, nextOf (sectionDuration));
    block.divider = effectiveStepValue (sectionDivider, nextOf (sectionDivider));
    block.swing = config.getStepSwing (nextOf (sectionSwing), swingAlternate == 0);
    block.con = config.isConStep (nextOf (sectionOn)) ? 1 : 0;
    block.on = effectiveStepValue (sectionOn, nextOf (sectionOn)) == 1 ? 1 : 0;
    block.note = computeStepNote (nextOf (sectionPitch), nextOf (sectionOctave));
    block.velocity = effectiveStepValue (sectionVelocity, nextOf (sectionVelocity));
    block.chord = pitchRecord != nullptr ? pitchRecord->chordValues() : ChordCells {};
    block.scaleNotes = config.scaleNotes;
    block.scaleBound = pitchRecord == nullptr || pitchRecord->scaleBound.get() != 0 ? 1 : 0;
    block.root = config.rootNote;
    block.lastMasterStep = master().passOverride == master().length ? 1 : 0;
    block.barEndsAfter = 0;
}
int SequencerPlayer::effectiveStepValue (int s, int step) const noexcept
{
    // A position that is not set names no step: it contributes nothing (silent, no length).
    const auto* record = config.findStep (step);
    return record != nullptr ? (int) record->effective (s) : 0;
}

// ---- scale helpers --------------------------------------------------------------------

bool isNoteInScale (int note, int root, bool scaleBound, int scaleNotes) noexcept
{
    if (! scaleBound)
        return true;

    // Truncating remainder: a note below the root's pitch class reads as in the scale.
    const int pitchClass = (note - (root % 12)) % 12;
    if (pitchClass < 0)
        return true;
    return ((scaleNotes >> pitchClass) & 1) != 0;
}

int offsetInScale (int offset, int note, int root, bool scaleBound, int scaleNotes) noexcept
{
    constexpr int highestNote = 199;
    int count = 0;
    int n = note;

    if (offset < 0)
    {
        while (count > offset)
        {
            if (--n < 0)
                return -1;
            if (isNoteInScale (n, root, scaleBound, scaleNotes))
                --count;
        }
        return n;
    }

    count = offset;
    while (count > 0)
    {
        if (++n > highestNote)
            return -1;
        if (isNoteInScale (n, root, scaleBound, scaleNotes))
            --count;
    }
    return n;
}

int SoundingNote::transposeForRepeat (int n) const noexcept
{
    if (repeatCount == 0 || repeatTransposeMode == 1)
        return n;

    const long long steps = (long long) repeatCount * repeatTransposeStep;
    if (steps <= 0)
        return n;

    long long remaining = steps;
    int walked = n;
    if (repeatTransposeMode == 3)
    {
        while (remaining > 0)
        {
            if (--walked < 1)
                return n;
            if (isNoteInScale (walked, root, scaleBound != 0, scaleNotes))
                --remaining;
        }
        return walked;
    }

    while (remaining > 0)
    {
        if (++walked > 199)
            return n;
        if (isNoteInScale (walked, root, scaleBound != 0, scaleNotes))
            --remaining;
    }
    return walked;
}

AutomationMessage makeAutomationMessage (int type, int track, int number, int value) noexcept
{
    AutomationMessage message;
    message.bytes[0] = (std::uint8_t) (0x80 | std::clamp (track + 1, 0, 15));
    if (type == 1)
    {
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

namespace
{
    int clampToMidi (int value) noexcept
    {
        return std::clamp (value, 0, 127);
    }

    void addMessage (juce::MidiBuffer& midi, int status, int data1, int data2, int sampleOffset) noexcept
    {
        const std::uint8_t bytes[3] = { (std::uint8_t) status, (std::uint8_t) data1, (std::uint8_t) data2 };
        midi.addEvent (bytes, 3, sampleOffset);
    }

    int noteOnStatus (int channel) noexcept
    {
        return 0x90 | std::clamp (channel - 1, 0, 15);
    }

    int noteOffStatus (int channel) noexcept
    {
        return 0x80 | std::clamp (channel - 1, 0, 15);
    }
} // namespace

// ---- where a tick's messages go -------------------------------------------------------

/** The live tick: the block's MIDI buffer at the tick's sample offset. */
struct SequencerPlayer::LiveOutput
{
    static constexpr bool offline = false;

    juce::MidiBuffer& midi;
    int sampleOffset;

    void add (int status, int data1, int data2) noexcept { addMessage (midi, status, data1, data2, sampleOffset); }
};

/** The offline render of the MIDI file export: a sequence at the tick. */
struct SequencerPlayer::ExportOutput
{
    static constexpr bool offline = true;

    juce::MidiMessageSequence& sequence;
    double tick;
    const int* tracks = nullptr; // the automation tracks to render, in this order
    int trackCount = 0;
    bool forceTrackValues = false;

    void add (int status, int data1, int data2)
    {
        sequence.addEvent (juce::MidiMessage (status, data1, data2, tick));
    }
};

// ---- tick -----------------------------------------------------------------------------

bool SequencerPlayer::isStopped (float phase) const noexcept
{
    if (phase <= -1.0f)
        return true;
    return policy.followsRunningFlag && running.get() == 0;
}

bool SequencerPlayer::notesMuted (bool offline) const noexcept
{
    // An export writes the notes of a pattern whose mute switch is on: the switch holds back
    // its controller values only, and the export sets mute-notes itself.
    if (offline)
        return config.muteNotes.get() != 0;
    return config.mute.get() != 0 || config.muteNotes.get() != 0;
}

void SequencerPlayer::advanceArpeggiatorWithSteps() noexcept
{
    if (keyboard != nullptr && keyboard->getKeyboardMode() == 3 && config.arpTransport.get() == 1)
        keyboard->nextArpNote();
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
    if (playing == 0 || offsetMeasured == 0 || noteClock.latencyOffset != 0.0f)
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
    auto earliest = [] (const TrackClock& clock, float time)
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

    constexpr float never = std::numeric_limits<float>::infinity();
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

    skipReady = 1;
}

void SequencerPlayer::playTick (float phase, juce::MidiBuffer& midi, int sampleOffset) noexcept
{
    if (isStopped (phase))
    {
        playing = 0;
        if (wasPlaying != 0)
        {
            releaseNote (midi, channel, sampleOffset);
            clearOutputSlots();
            resetSentValues();
        }
        else if (linkReady.get() != 0)
        {
            const int pattern = config.patternNumber;
            if (stoppedPattern != pattern)
            {
                stoppedPattern = pattern;
                clearOutputSlots();
            }
            sendStoppedAutomationValues (midi, sampleOffset);
        }

        lastPhase = phase;
        wasPlaying = playing;
        return;
    }

    LiveOutput out { midi, sampleOffset };
    playRunningTick (phase, out);
}

template <typename Output>
void SequencerPlayer::playRunningTick (float phase, Output& out) noexcept (! Output::offline)
{
    constexpr bool offline = Output::offline;
    // An export writes every note on channel 1.
    const int noteChannel = offline ? 1 : channel;

    playing = 1;
    const bool muted = notesMuted (offline);

    if (wasPlaying == 0)
    {
        resetPositions();
        offsetMeasured = 0;
        noteClock.latencyOffset = 0.0f;
        tickCount = 0;
        startPhase = phase;
        startPlayback();
        advanceArpeggiatorWithSteps();
    }

    const float p = phase < 1.0f ? phase : std::fmod (phase, 1.0f);
    if (muted)
        endSoundingNote (out, noteChannel);

    if (offsetMeasured == 0)
    {
        // Without latency compensation the offset is taken on the first playing tick: always
        // 0. A file has no latency to make up for.
        ++tickCount;
        if (offline || ! policy.compensatesAutomationLatency || tickCount >= config.automationCompensation.get())
        {
            automationOffset = phase - startPhase;
            for (auto& clock : automationClocks)
                clock.latencyOffset = automationOffset;
            offsetMeasured = 1;
        }
    }

    if (advanceSections())
        noteClock.scheduleStepEvents (muted);
    noteClock.advance (p, wasPlaying != 0);
    if (noteClock.noteOffReleased != 0)
    {
        pendingNoteOff = noteClock.releasedNoteOff;
        endNoteEvent (pendingNoteOff, out, noteChannel);
    }

    StepOutcome outcome;
    if (noteClock.due != 0)
        handleNoteStep (p, offline, outcome);

    playAutomationTracks (p, out, outcome.barEnded, outcome.wrapped || outcome.patternChanged, outcome.patternChanged);

    if (noteClock.noteOnReleased != 0)
    {
        pendingNoteOn = noteClock.releasedNoteOn;
        startNote (pendingNoteOn, out, noteChannel);
    }

    lastPhase = phase;
    wasPlaying = playing;
}

void SequencerPlayer::handleNoteStep (float p, bool offline, StepOutcome& outcome) noexcept
{
    advanceArpeggiatorWithSteps();

    swingAlternate ^= 1;
    // A silent step cannot be followed by a drawn con step.
    const int avoidOn = sounding.active != 0 ? -1 : 2;

    // An export plays its private snapshot only: no pattern is loaded from outside and none
    // follows at the end.
    const int cur = currentPattern;
    const int now = offline ? cur : config.patternNumber.get();
    auto& bar = master();

    bool barEnd = true;
    if (bar.passCount < bar.length)
    {
        if (cur == now)
        {
            moveToNextSteps();
            barEnd = false;
        }
        else
        {
            currentPattern = now;
        }
    }

    if (barEnd)
    {
        barCounter = barCounter.get() + 1;
        outcome.barEnded = true;

        const int nextPattern = config.nextPattern;
        const bool chains = ! offline && cur == now && config.hold.get() == 0 && nextPattern != 99
                            && nextPattern != config.patternNumber.get()
                            && config.barCount.get() < barCounter.get();
        if (chains)
        {
            // The processor binds the callback when it builds the player; without it the
            // pattern simply starts again.
            jassert (patternEnd.isSet());
            patternEnd();

            section (sectionOn).passCounters.fill (0);
            currentPattern = config.patternNumber;
            barCounter = 1;
            bar.next = -1;
            if (config.patternChangeMode.get() != 2)
                bar.passCount = 17; // the master starts a new bar
            restartForNewPattern (avoidOn);
            outcome.wrapped = true;
            outcome.patternChanged = true;
        }
        else if (cur == now)
        {
            // An export covers exactly its bars and never wraps the bar count: sections and
            // tracks with reset mode 2 do not restart within it.
            if (! offline && config.barCount.get() < barCounter.get())
            {
                barCounter = 1;
                outcome.wrapped = true;
            }
            moveToNextSteps();
            restartSections (avoidOn, outcome.wrapped);
        }
        else
        {
            currentPattern = now;
            barCounter = 1;
            restartForNewPattern (avoidOn);
            outcome.wrapped = true;
            outcome.patternChanged = true;
        }
    }

    if (wasPlaying != 0)
    {
        stepPosition = addFraction (stepPosition, noteClock.current.noteLength);
        noteClock.stepStart = stepPosition;
    }

    advanceSections();

    const int onStep = section (sectionOn).current;
    if (onStep == -1 || ! config.isConStep (onStep) || bar.passCount == 1)
    {
        prepareNoteStep();
    }
    else
    {
        // A con step inside the bar keeps the previous step's note and decision.
        auto& block = noteClock.current;
        block.noteLength = getPatternNoteLength();
        block.con = 1;
        block.lastMasterStep = 0;
        block.barEndsAfter = bar.passCount == bar.length ? 1 : 0;
    }

    updateFixedProbabilityCounter();
    // Read again: a pattern that followed at the bar end has mute switches of its own.
    noteClock.scheduleStepEvents (notesMuted (offline));

    const auto& block = noteClock.current;
    if (block.lastMasterStep != 0 || (block.con == 0 && block.on != 0))
        noteClock.advance (p, wasPlaying != 0);
}

void SequencerPlayer::restartForNewPattern (int avoidOn) noexcept
{
    if (config.patternChangeMode.get() == 2)
    {
        master().next = -1;
        for (int s = 0; s < sectionCount; ++s)
            section (s).next = -1;

        repeatRemaining = 0;
        repeatIndex = 0;
        inRepeat = 0;
        for (const int s : { sectionPitch, sectionOctave, sectionNoteRepeat })
            section (s).heldStep = 0;
    }

    applySectionLengthChanges();
    moveToNextSteps();
    config.drawRandomStepValues (section (sectionPitch).current, section (sectionOctave).current,
                                 section (sectionDuration).current, section (sectionVelocity).current,
                                 section (sectionSwing).current, section (sectionDivider).current,
                                 section (sectionOn).current, section (sectionNoteRepeat).current, avoidOn);
}

// ---- offline render -------------------------------------------------------------------

void SequencerPlayer::renderTick (float phase, juce::MidiMessageSequence& sequence, double tick,
                                  const juce::Array<int>& tracks, bool forceTrackValues)
{
    ExportOutput out { sequence, tick, tracks.begin(), tracks.size(), forceTrackValues };
    playRunningTick (phase, out);
}

void SequencerPlayer::renderAutomationTrack (int track, float phase, juce::MidiMessageSequence& sequence,
                                             double tick, bool wrappedNow, bool forceTrackValues)
{
    ExportOutput out { sequence, tick, nullptr, 0, forceTrackValues };
    playAutomationTrack (track, phase, out, wrappedNow, false, false);
}

void SequencerPlayer::writePendingNoteOff (NoteEvent& event, juce::MidiMessageSequence& sequence, int midiChannel,
                                           double tick)
{
    if (config.muteNotes.get() != 0)
        return;
    ExportOutput out { sequence, tick };
    endNoteEvent (event, out, midiChannel);
}

void SequencerPlayer::writeNoteRelease (juce::MidiMessageSequence& sequence, int midiChannel, double tick)
{
    if (config.muteNotes.get() != 0)
        return;
    ExportOutput out { sequence, tick };
    endSoundingNote (out, midiChannel);
}

void SequencerPlayer::writePendingNoteOn (NoteEvent& event, juce::MidiMessageSequence& sequence, int midiChannel,
                                          double tick)
{
    if (config.muteNotes.get() != 0)
        return;
    ExportOutput out { sequence, tick };
    startNote (event, out, midiChannel);
}

// ---- notes out ------------------------------------------------------------------------

const SoundingNote& SequencerPlayer::outputRecord() const noexcept
{
    return repeatBase.active != 0 ? repeatBase : sounding;
}

template <typename Output>
void SequencerPlayer::sendNoteOffs (const SoundingNote& record, Output& out, int midiChannel) noexcept (! Output::offline)
{
    const int status = noteOffStatus (midiChannel);
    out.add (status, clampToMidi (record.transposeForRepeat (record.note)), 0);
    for (const int chordNote : record.chordNotes)
    {
        if (chordNote < 0)
            break;
        out.add (status, clampToMidi (record.transposeForRepeat (chordNote)), 0);
    }
}

void SequencerPlayer::clearSoundingNote() noexcept
{
    sounding.reset();
    if (inRepeat == 0 && repeatBase.active != 0)
        repeatBase.reset();
}

void SequencerPlayer::releaseNote (juce::MidiBuffer& midi, int midiChannel, int sampleOffset) noexcept
{
    LiveOutput out { midi, sampleOffset };
    endSoundingNote (out, midiChannel);
}

void SequencerPlayer::releaseNoteEvent (NoteEvent& event, juce::MidiBuffer& midi, int midiChannel,
                                        int sampleOffset) noexcept
{
    LiveOutput out { midi, sampleOffset };
    endNoteEvent (event, out, midiChannel);
}

void SequencerPlayer::playNote (NoteEvent& event, juce::MidiBuffer& midi, int midiChannel, int sampleOffset) noexcept
{
    LiveOutput out { midi, sampleOffset };
    startNote (event, out, midiChannel);
}

template <typename Output>
void SequencerPlayer::endSoundingNote (Output& out, int midiChannel) noexcept (! Output::offline)
{
    if (pendingNoteOff.consumed == 0)
    {
        endNoteEvent (pendingNoteOff, out, midiChannel);
        return;
    }

    const auto& record = outputRecord();
    if (record.active == 0)
        return;

    sendNoteOffs (record, out, midiChannel);
    clearSoundingNote();
}

template <typename Output>
void SequencerPlayer::endNoteEvent (NoteEvent& event, Output& out, int midiChannel) noexcept (! Output::offline)
{
    if (event.muted != 0)
        event.consumed = 1;

    const bool auditioning = previewStep > 0 || previewNote >= 0;
    if (auditioning || event.consumed != 0)
        return;

    event.consumed = 1;
    // A note-off finds nothing to end when no note sounds (a forced release came first), and
    // then sends nothing.
    const auto& record = outputRecord();
    if (record.active != 0)
        sendNoteOffs (record, out, midiChannel);
    clearSoundingNote();
}

template <typename Output>
void SequencerPlayer::startNote (NoteEvent& event, Output& out, int midiChannel) noexcept (! Output::offline)
{
    if (event.muted != 0 || previewStep > 0 || previewNote >= 0)
    {
        event.consumed = 1;
        return;
    }
    if (event.consumed != 0)
        return;

    event.consumed = 1;
    // A new note always ends the previous one first, at the same offset.
    endSoundingNote (out, midiChannel);

    sounding.note = transposeByKeyboard (event.note, 0);
    sounding.scaleNotes = event.scaleNotes;
    sounding.scaleBound = event.scaleBound;
    sounding.root = event.root;
    sounding.velocity = event.velocity;
    sounding.duration = (float) event.duration;
    sounding.repeatCount = repeatIndex;
    sounding.chordNotes.fill (-1);

    if (keyboard != nullptr && keyboard->getKeyboardMode() == 4)
    {
        // Chord play: the held chord, each note moved like the step's note.
        const int count = std::min (keyboard->getHeldCount() - 1, chordCellCount);
        for (int u = 1; u <= count; ++u)
            sounding.chordNotes[(size_t) (u - 1)] = transposeByKeyboard (event.note, u);
    }
    else
    {
        for (int i = 0; i < chordCellCount; ++i)
        {
            const int cell = event.chord[(size_t) i];
            if (cell <= 0)
                break;
            sounding.chordNotes[(size_t) i] = offsetInScale (cell - 100, sounding.note, sounding.root,
                                                             sounding.scaleBound != 0, sounding.scaleNotes);
        }
    }

    if (repeatRemaining >= 1 && inRepeat == 0)
    {
        // The first note of a run: every repeat plays this note, transposed.
        repeatBase = sounding;
        repeatBase.active = 0;
        repeatBase.repeatCount = 0;
        repeatBase.repeatTransposeMode = repeatTransposeMode;
        repeatBase.repeatTransposeStep = repeatTransposeStep;
    }
    else if (inRepeat != 0)
    {
        repeatBase.active = 1;
        repeatBase.repeatCount = std::max (0, repeatIndex - repeatTransposeDelay);
    }

    sounding.active = 1;
    const auto& record = outputRecord();
    const int status = noteOnStatus (midiChannel);
    const int velocity = clampToMidi (sounding.velocity);
    out.add (status, clampToMidi (record.transposeForRepeat (record.note)), velocity);
    for (const int chordNote : record.chordNotes)
    {
        if (chordNote < 0)
            break;
        out.add (status, clampToMidi (record.transposeForRepeat (chordNote)), velocity);
    }
}

// ---- audition -------------------------------------------------------------------------

void SequencerPlayer::startStepPreview (int step, juce::MidiBuffer& midi) noexcept
{
    const auto* record = config.findStep (step);
    if (record == nullptr)
        return;

    if (sounding.active != 0)
        releaseNote (midi, 1, 0);

    previewStep = step;
    const int note = computeStepNote (step, step);
    auto& preview = previewNoteRecord;
    preview.reset();
    preview.active = 1;
    preview.velocity = 100;
    preview.root = config.rootNote;
    preview.scaleBound = record->scaleBound.get();
    preview.scaleNotes = config.scaleNotes;

    // The record keeps the note numbers as sent, so that stopPreview's note-offs match them
    // even for notes outside 0..127.
    preview.note = clampToMidi (note);
    addMessage (midi, 0x90, preview.note, 100, 0);

    size_t stored = 0;
    for (int i = 0; i < chordCellCount; ++i)
    {
        const int cell = record->chord[i].get();
        if (cell <= 0)
            continue;

        // Gaps are skipped and a chord note that falls off the note range is not played, so
        // that the stored list is exactly what was sent.
        const int chordNote = offsetInScale (cell - 100, note, preview.root, preview.scaleBound != 0,
                                             preview.scaleNotes);
        if (chordNote < 0)
            continue;
        preview.chordNotes[stored++] = clampToMidi (chordNote);
        addMessage (midi, 0x90, clampToMidi (chordNote), 100, 0);
    }
}

void SequencerPlayer::stopPreview (juce::MidiBuffer& midi) noexcept
{
    auto& preview = previewNoteRecord;
    if (preview.active != 0)
    {
        addMessage (midi, 0x80, clampToMidi (preview.note), 0, 0);
        for (const int chordNote : preview.chordNotes)
        {
            if (chordNote < 0)
                break;
            addMessage (midi, 0x80, clampToMidi (chordNote), 0, 0);
        }

        preview.reset();
        if (policy.auditionEndResetsRepeatNote && inRepeat == 0 && repeatBase.active != 0)
            repeatBase.reset();
    }

    previewStep = 0;
    previewNote = -1;
}

// ---- keyboard -------------------------------------------------------------------------

int SequencerPlayer::getKeyboardOffset (int index) noexcept
{
    if (keyboard == nullptr)
        return 0;

    const int mode = keyboard->getKeyboardMode();
    if (mode == 1 || keyboard->getHeldCount() == 0)
        return 0;

    const int reference = config.rootNote.get() + 36;
    switch (mode)
    {
        case 2:
        {
            for (const auto& entry : keyboard->getSortedNotes())
                if (entry.isOccupied() && entry.filteredNote >= 0)
                    return entry.filteredNote - reference;
            return -1 - reference;
        }
        case 3:
        {
            int note = keyboard->getLastNote();
            if (config.arpTransport.get() != 1 || note < 0)
            {
                const auto next = keyboard->nextArpNote();
                note = next.note >= 0 ? next.note : 0;
            }
            return note - reference;
        }
        case 4:
        {
            if (index < 0 || index >= noteTableSize)
                return 0;
            return keyboard->getPlayTable()[(size_t) index].note - reference;
        }
        default:
            return 0;
    }
}

int SequencerPlayer::transposeByKeyboard (int note, int index) noexcept
{
    if (keyboard == nullptr)
        return note;

    const int offset = getKeyboardOffset (index);
    const bool chromatic = keyboard->getKeyboardScaleMode() == 1;
    int result = note;

    if (offset != 0)
    {
        const int target = note + offset;
        int distance = std::abs (offset);
        if (! chromatic)
        {
            distance = 0;
            for (int n = std::min (note, target) + 1; n <= std::max (note, target); ++n)
                if (keyboard->isInScale (n))
                    ++distance;
        }

        if (offset > 0)
            result = chromatic ? note + distance : keyboard->stepsUpInScale (note, distance);
        else
            result = chromatic ? note - distance : keyboard->stepsDownInScale (note, distance);
    }

    const int bend = keyboard->getPitchBendSemitones();
    const int bendMode = keyboard->getPitchBendMode();
    if (bend == 0 || bendMode == 4)
        return result;
    if (bendMode == 2)
        return result + bend;

    const int snapped = keyboard->snapToScale (result);
    const int moved = bend > 0 ? keyboard->stepsUpInScale (snapped, bend)
                               : keyboard->stepsDownInScale (snapped, -bend);
    // Played chromatically, a note outside the scale keeps its distance from the scale.
    return chromatic ? moved + (result - snapped) : moved;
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
    return number > 0;
}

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
    return -1.0f;
}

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
        entry.number = 0;
    }
}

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

bool SequencerPlayer::automationTrackSends (int track, bool restarted, bool patternChanged) noexcept
{
    auto& clock = automationClocks[(size_t) track];
    if (clock.due == 0)
    {
        if (restarted)
            return true;
        return policy.sendsAutomationOnPatternChange && patternChanged && config.automationCompensation.get() > 0;
    }

    // Automation tracks only move forward.
    auto& pos = automationPosition (track);
    const int length = config.automationStepCount (track);
    const int current = pos.current;
    const int next = current + 1 > length ? 1 : current + 1;
    pos.previous = current;
    pos.current = next;
    pos.passCount += 1;
    pos.wrapped = pos.passCount > length ? 1 : 0;
    if (pos.wrapped != 0)
        pos.passCount = 1;
    if (pos.passOverride > 0)
    {
        pos.passCount = pos.passOverride;
        pos.passOverride = 0;
    }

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

    if (policy.skipsRepeatedAutomationValues && getSentAutomationValue (mode, number) == stepValue.value)
        return;

    // Live, a target takes the value of one track per tick; a file takes every listed
    // track's value.
    if (! offline && isTargetActive (track, mode, number))
        return;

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
    config.automationTracks[track].lastSentValue = (std::int32_t) stepValue.value;
}

template <typename Output>
void SequencerPlayer::playAutomationTrack (int track, float phase, Output& out, bool barEnded, bool wrappedOrChanged,
                                           bool patternChanged) noexcept (! Output::offline)
{
    if (track < 0 || track >= automationTrackCount)
        return;

    const int resetMode = config.automationTracks[track].resetMode;
    const bool restart = wasPlaying == 0 || (resetMode == 1 && barEnded) || (resetMode == 2 && wrappedOrChanged);
    if (restart)
        restartAutomationTrack (track);

    automationClocks[(size_t) track].advance (phase, wasPlaying != 0);

    if (automationTrackSends (track, restart, patternChanged))
        sendAutomationStep (track, out);
}

template <typename Output>
void SequencerPlayer::playAutomationTracks (float phase, Output& out, bool barEnded, bool wrappedOrChanged,
                                            bool patternChanged) noexcept (! Output::offline)
{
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

        if (value == data.lastSentValue.get())
            continue;

        outputSlots[(size_t) track] = {};
        data.lastSentValue = value;
        sendAutomationValue (midi, sampleOffset, track, mode, number, (float) value);
    }
}
} // namespace varnix
