// The player's tick and its notes: the step chosen, the note built, sent and ended, the
// audition of a step and the keyboard's transposition.

#include "engine/SequencerPlayer.h"

#include "engine/KeyboardState.h"
#include "engine/ScaleTable.h"
#include "engine/SequencerPlayerOutput.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace varnix
{
// ---- notes ----------------------------------------------------------------------------

int SequencerPlayer::computeStepNote (int pitchStep, int octaveStep) const noexcept
{
    // A step that is not set (outside 1..16) adds nothing: the root in the base octave.
    int degree = 0;
    if (const auto* pitchRecord = config.findStep (pitchStep))
    {
        degree = pitchRecord->pitch;
        // A random pitch prefers the value already drawn for the step. Only when that is negative
        // is a fresh one drawn here, so such a step can give a different note on each call.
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
        // The drawn octave wins unless it is the section's mark for no value; then the octave set
        // in the step applies.
        octave = isNoneValue (sectionOctave, drawnOctave) ? octaveRecord->octave.get() : drawnOctave;
    }

    // Octaves of step and configuration add up before they become semitones: 1 and -2 give 12 *
    // -1, an octave down. The sum is not limited here and may leave 0..127; the senders clamp it.
    return scaleDegreeToSemitone (config.scaleNotes, degree) + 12 * (octave + config.octaveOffset.get())
           + config.transpose.get() + config.rootNote.get();
}

// Fills the clock's current block from the steps the sections stand on. The sections must have
// moved already, and it should run once per step, because the on decision consults the pass
// counters and the probability.
void SequencerPlayer::prepareNoteStep() noexcept
{
    forgetSkipHorizon();
    const int onStep = section (sectionOn).current;
    const int pitchStep = section (sectionPitch).current;
    const auto* pitchRecord = config.findStep (pitchStep);
    const auto& bar = master();

    // Without a pitch record the step has no chord and counts as bound to the scale. The last
    // argument marks the closing step of the bar, where the pass count has reached the length.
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
    // The swing side is the opposite of the one used in prepareNoteStep, because handleNoteStep
    // flips swingAlternate before this step becomes current.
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
    // An unbound note accepts every semitone, so the scale walks below turn into plain chromatic
    // steps.
    if (! scaleBound)
        return true;

    // Truncating remainder: a note below the root's pitch class reads as in the scale.
    const int pitchClass = (note - (root % 12)) % 12;
    if (pitchClass < 0)
        return true;
    // Bit 0 is the root and bit 11 the semitone below its octave. With root 60 and the major mask
    // 0xab5, note 64 has pitch class 4, and bit 4 is set.
    return ((scaleNotes >> pitchClass) & 1) != 0;
}

// Walks semitone by semitone and counts only notes in the scale: 2 steps up from 60 in C major
// pass 61, count 62, pass 63 and end on 64. An offset of 0 returns the note untouched, in the
// scale or not. The result is -1 when the walk leaves 0..199, and in a chord list that value ends
// the list.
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

// Moves a note by the repeat count times the transpose step, counted in scale notes: down in mode
// 3, not at all in mode 1, up in other modes. In C major, repeat 2 with step 1 takes 60 to 64, or
// to 57 in mode 3.
int SoundingNote::transposeForRepeat (int n) const noexcept
{
    if (repeatCount == 0 || repeatTransposeMode == 1)
        return n;

    // The wider type keeps the product from overflowing; zero or a negative product leaves the
    // note alone.
    const long long steps = (long long) repeatCount * repeatTransposeStep;
    if (steps <= 0)
        return n;

    long long remaining = steps;
    int walked = n;
    if (repeatTransposeMode == 3)
    {
        while (remaining > 0)
        {
            // Leaving the range gives back the original note rather than -1, so a repeat that
            // cannot be moved still plays, and its note-off computes the same number.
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

bool SequencerPlayer::notesMuted (bool offline) const noexcept
{
    // An export writes the notes of a pattern whose mute switch is on: the switch holds back
    // its controller values only, and the export sets mute-notes itself.
    if (offline)
        return config.muteNotes.get() != 0;
    return config.mute.get() != 0 || config.muteNotes.get() != 0;
}

// Moves the arpeggiator with the sequencer's steps when it is set to follow them. In the other
// setting getKeyboardOffset fetches the next note itself.
void SequencerPlayer::advanceArpeggiatorWithSteps() noexcept
{
    if (keyboard != nullptr && keyboard->getKeyboardMode() == 3 && config.arpTransport.get() == 1)
        keyboard->nextArpNote();
}

void SequencerPlayer::playTick (float phase, juce::MidiBuffer& midi, int sampleOffset) noexcept
{
    if (isStopped (phase))
    {
        playing = 0;
        // On the first stopped tick the sounding note is ended and all claims and sent values are
        // forgotten. Resting automation values follow from the next stopped tick on, once the link
        // is ready.
        if (wasPlaying != 0)
        {
            releaseNote (midi, channel, sampleOffset);
            clearOutputSlots();
            resetSentValues();
        }
        else if (linkReady.get() != 0)
        {
            const int pattern = config.patternNumber;
            // A pattern picked while stopped may have other targets, so the old claims are dropped
            // before its resting values go out.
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

// Plays one tick for either output. The order shapes the result: a due note-off is sent first,
// then the step is handled, then automation is sent, and the new note comes last, so that
// controller values precede the note they belong to.
template <typename Output>
void SequencerPlayer::playRunningTick (float phase, Output& out) noexcept (! Output::offline)
{
    constexpr bool offline = Output::offline;
    // An export writes every note on channel 1.
    const int noteChannel = offline ? 1 : channel;

    playing = 1;
    const bool muted = notesMuted (offline);

    // The first tick after a stop rebuilds positions and timing from scratch. Both the latency
    // measurement and the start phase begin anew here.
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

    // The clocks get only the part within one beat range of 0 to 1: 2.25 becomes 0.25. The start
    // and last phase keep the full value.
    const float p = phase < 1.0f ? phase : std::fmod (phase, 1.0f);
    if (muted)
        endSoundingNote (out, noteChannel);

    if (offsetMeasured == 0)
    {
        // Without latency compensation the offset is taken on the first playing tick: always
        // 0. A file has no latency to make up for.
        ++tickCount;
        // With compensation on and set to 4, ticks 1 to 3 only count, and on tick 4 the phase
        // covered since the start becomes the offset of all automation clocks. It then holds until
        // playback starts again.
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
        // The event is kept in a member so that a later forced release can see whether it has been
        // used up.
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

    // Flipped once per handled step, so consecutive steps take alternate swing sides.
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
        // Inside a bar an unchanged pattern simply moves on. If another pattern was selected,
        // barEnd stays true, so the change takes effect on this step instead of waiting for the
        // bar to finish.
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
        // A pattern chains only when it has played its bars and nobody has picked another or set
        // hold; 99 stands for no follower here. With a bar count of 4, the counter must have risen
        // to 5, at the end of the fourth bar.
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
            // Read after the callback, which may have changed the pattern number. With the earlier
            // number, the next step would see a difference and restart again.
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
                // The count starts over with this bar, and the wrap is reported so that automation
                // tracks in reset mode 2 restart on the same tick.
                barCounter = 1;
                outcome.wrapped = true;
            }
            moveToNextSteps();
            restartSections (avoidOn, outcome.wrapped);
        }
        else
        {
            // A pattern selected from outside starts its own bar count at 1. Reporting both flags
            // restarts mode 2 tracks and lets automationTrackSends react to the change.
            currentPattern = now;
            barCounter = 1;
            restartForNewPattern (avoidOn);
            outcome.wrapped = true;
            outcome.patternChanged = true;
        }
    }

    if (wasPlaying != 0)
    {
        // The current block still describes the step just finished, so its length leads to the
        // start of the new one. This must stay ahead of prepareNoteStep, which replaces that
        // length.
        stepPosition = addFraction (stepPosition, noteClock.current.noteLength);
        noteClock.stepStart = stepPosition;
    }

    advanceSections();

    const int onStep = section (sectionOn).current;
    // The first step of a bar is always prepared afresh, even when it is a con step, so a held
    // note's decision is not carried over the bar line.
    if (onStep == -1 || ! config.isConStep (onStep) || bar.passCount == 1)
    {
        prepareNoteStep();
    }
    else
    {
        // A con step inside the bar keeps the previous step's note and decision.
        auto& block = noteClock.current;
        // Only the length and the flags are renewed; note, velocity, chord and on decision stay
        // from the step before.
        block.noteLength = getPatternNoteLength();
        block.con = 1;
        block.lastMasterStep = 0;
        block.barEndsAfter = bar.passCount == bar.length ? 1 : 0;
    }

    updateFixedProbabilityCounter();
    // Read again: a pattern that followed at the bar end has mute switches of its own.
    noteClock.scheduleStepEvents (notesMuted (offline));

    const auto& block = noteClock.current;
    // Events were scheduled after this tick's first advance. Advancing again lets one that falls
    // on the step's own start be released now, in time for the note-on check at the end of
    // playRunningTick.
    if (block.lastMasterStep != 0 || (block.con == 0 && block.on != 0))
        noteClock.advance (p, wasPlaying != 0);
}

void SequencerPlayer::restartForNewPattern (int avoidOn) noexcept
{
    // Only change mode 2 drops every section's next position and any repeat run, so the new
    // pattern starts clean. In other modes the sections carry on from where they are.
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

    // New lengths are applied before the move, and random values are drawn after it, because the
    // draw needs the steps that have just become current.
    applySectionLengthChanges();
    moveToNextSteps();
    config.drawRandomStepValues (section (sectionPitch).current, section (sectionOctave).current,
                                 section (sectionDuration).current, section (sectionVelocity).current,
                                 section (sectionSwing).current, section (sectionDivider).current,
                                 section (sectionOn).current, section (sectionNoteRepeat).current, avoidOn);
}

// ---- notes out ------------------------------------------------------------------------

const SoundingNote& SequencerPlayer::outputRecord() const noexcept
{
    // Within a repeat run the base note decides the pitches, otherwise the sounding note does.
    // Note-ons and note-offs both ask here, which keeps their numbers matched.
    return repeatBase.active != 0 ? repeatBase : sounding;
}

// Repeats the transposition and clamping of startNote exactly. Changing one without the other
// would leave notes hanging.
template <typename Output>
void SequencerPlayer::sendNoteOffs (const SoundingNote& record, Output& out, int midiChannel) noexcept (! Output::offline)
{
    const int status = noteOffStatus (midiChannel);
    out.add (status, clampToMidi (record.transposeForRepeat (record.note)), 0);
    for (const int chordNote : record.chordNotes)
    {
        // The list is packed from the front, so the first negative entry ends it.
        if (chordNote < 0)
            break;
        out.add (status, clampToMidi (record.transposeForRepeat (chordNote)), 0);
    }
}

// During a repeat run the base note survives, since the following repeats are still computed from
// it.
void SequencerPlayer::clearSoundingNote() noexcept
{
    sounding.reset();
    if (inRepeat == 0 && repeatBase.active != 0)
        repeatBase.reset();
}

void SequencerPlayer::releaseNote (juce::MidiBuffer& midi, int midiChannel, int sampleOffset) noexcept
{
    // Lets callers that hold only a buffer use the shared template; releaseNoteEvent and playNote
    // do the same for events.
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
    // A pending note-off is used up first. Left unconsumed, it could fire later and cut off the
    // note that follows.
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

// Ends the sounding note at most once per event. A muted event is used up without sending
// anything.
template <typename Output>
void SequencerPlayer::endNoteEvent (NoteEvent& event, Output& out, int midiChannel) noexcept (! Output::offline)
{
    if (event.muted != 0)
        event.consumed = 1;

    // During an audition the event is left unconsumed, so a later endSoundingNote can still carry
    // it out.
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

// Builds the sounding note from the event, stores or activates the base of a repeat run, and sends
// the note with its chord. An event that is muted or arrives during an audition is dropped, not
// postponed.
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

    // The keyboard moves the note before the chord is built, so chord cells count from the
    // transposed note.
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
            // The first empty cell ends the chord. A filled one is centred on 100: 102 means two
            // scale steps above the note and 98 two below.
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
        // The base stays inactive for now, so the first note itself still goes out from the
        // sounding record, untransposed.
        repeatBase.active = 0;
        repeatBase.repeatCount = 0;
        repeatBase.repeatTransposeMode = repeatTransposeMode;
        repeatBase.repeatTransposeStep = repeatTransposeStep;
    }
    else if (inRepeat != 0)
    {
        repeatBase.active = 1;
        // Transposition begins after the delay: with a delay of 2, repeats 1 and 2 give 0 and keep
        // the base pitch, and repeat 3 gives 1.
        repeatBase.repeatCount = std::max (0, repeatIndex - repeatTransposeDelay);
    }

    sounding.active = 1;
    // Chosen only now, because the branches above decide whether the base is active. The velocity
    // still comes from this event, so repeats can differ in loudness while sharing a base pitch.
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

    // Has to happen before previewStep is set: while an audition is marked, endNoteEvent returns
    // without sending, and a pending note-off would leave the old note sounding.
    if (sounding.active != 0)
        releaseNote (midi, 1, 0);

    previewStep = step;
    // The audition reads pitch and octave from the same step, whatever positions the two sections
    // are at.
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

    // Counts the notes actually sent, separately from the cell index, so the list has no holes and
    // stopPreview can end at the first negative entry.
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
        // Outside a repeat run the policy may also clear an active base note, which would
        // otherwise still be chosen by outputRecord.
        if (policy.auditionEndResetsRepeatNote && inRepeat == 0 && repeatBase.active != 0)
            repeatBase.reset();
    }

    // Both marks are cleared even if no audition note was active, because they hold back note
    // events. The note's mark is -1, since 0 is a valid note number.
    previewStep = 0;
    previewNote = -1;
}

// ---- keyboard -------------------------------------------------------------------------

int SequencerPlayer::getKeyboardOffset (int index) noexcept
{
    if (keyboard == nullptr)
        return 0;

    const int mode = keyboard->getKeyboardMode();
    // Mode 1 ignores the keyboard, and with no key held there is nothing to transpose by.
    if (mode == 1 || keyboard->getHeldCount() == 0)
        return 0;

    // The key that leaves notes unmoved lies 36 above the root: with root 0, key 36 gives an
    // offset of 0 and key 40 gives 4.
    const int reference = config.rootNote.get() + 36;
    switch (mode)
    {
        case 2:
        {
            // The first occupied entry that passed the filter decides; later ones are not looked
            // at.
            for (const auto& entry : keyboard->getSortedNotes())
                if (entry.isOccupied() && entry.filteredNote >= 0)
                    return entry.filteredNote - reference;
            return -1 - reference;
        }
        case 3:
        {
            int note = keyboard->getLastNote();
            // If the arpeggiator does not follow the steps, or has no last note, it is moved on
            // right here. A call in this mode therefore has a side effect and should be made once
            // per note.
            if (config.arpTransport.get() != 1 || note < 0)
            {
                const auto next = keyboard->nextArpNote();
                note = next.note >= 0 ? next.note : 0;
            }
            return note - reference;
        }
        case 4:
        {
            // Only this mode uses the index, which picks one of the held notes; outside the table
            // there is no transposition.
            if (index < 0 || index >= noteTableSize)
                return 0;
            return keyboard->getPlayTable()[(size_t) index].note - reference;
        }
        default:
            return 0;
    }
}

// Applies the keyboard's offset first and its pitch bend second, each in semitones or scale steps
// depending on the keyboard's settings.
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
            // Turns the semitone offset into scale steps by counting from just above the lower
            // note up to the higher one. In C major, 60 to 64 counts 62 and 64, so 2 steps up; 60
            // to 57 counts 59 and 60, so 2 steps down.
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
    // In bend mode 4 the bend does not touch the note.
    if (bend == 0 || bendMode == 4)
        return result;
    // Mode 2 adds the bend as plain semitones, so the result may leave the scale.
    if (bendMode == 2)
        return result + bend;

    // In the remaining modes the bend counts scale steps from the nearest scale note that
    // snapToScale gives. If 61 snaps to 60 in C major, a bend of 1 leads to 62; played
    // chromatically, the distance of 1 is added back and 63 results.
    const int snapped = keyboard->snapToScale (result);
    const int moved = bend > 0 ? keyboard->stepsUpInScale (snapped, bend)
                               : keyboard->stepsDownInScale (snapped, -bend);
    // Played chromatically, a note outside the scale keeps its distance from the scale.
    return chromatic ? moved + (result - snapped) : moved;
}

// The export renders its notes through the same steps (SequencerPlayerExport.cpp).
template void SequencerPlayer::playRunningTick (float, ExportOutput&);
// This and the two below are called directly by the export's pending-note writers, which cannot
// see the template bodies.
template void SequencerPlayer::endSoundingNote (ExportOutput&, int);
template void SequencerPlayer::endNoteEvent (NoteEvent&, ExportOutput&, int);
template void SequencerPlayer::startNote (NoteEvent&, ExportOutput&, int);
} // namespace varnix
