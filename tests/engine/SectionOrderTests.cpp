/*
 * Steps the sequencer player by hand and checks which step each section lands on, then what notes
 * and timings result. Most order tests call resetPositions and startPlayback, then repeat
 * advanceSections followed by moveToNextSteps, reading the position records after each pair. The
 * player keeps a reference to its configuration, so a test can change settings between moves and
 * see when they take effect. Later tests cover the pure step functions, the note computed from a
 * step, and complete bars ticked sample by sample through PlayerRig.
 */
#include "engine/Random.h"
#include "engine/SequencerPlayer.h"
#include "PlayerRig.h"

#include <gtest/gtest.h>

#include <vector>

using namespace varnix;

namespace
{
/** Starts the player and returns the steps a record plays over the given number of moves. */
std::vector<int> playSteps (SequencerPlayer& player, int record, int moves)
{
    // Clears old positions first, so a player can be reused. The result starts with the step
    // chosen at the start and therefore has moves + 1 entries.
    player.resetPositions();
    player.startPlayback();
    std::vector<int> steps { player.positions[(size_t) record].current.get() };
    for (int i = 0; i < moves; ++i)
    {
        // The order matters: advanceSections chooses the next step and moveToNextSteps makes it
        // the current one.
        player.advanceSections();
        player.moveToNextSteps();
        steps.push_back (player.positions[(size_t) record].current);
    }
    return steps;
}

// Section records lie one after another, so a section's index is its offset from the first of
// them.
int recordOf (int section)
{
    return SequencerPlayer::firstSectionRecord + section;
}
} // namespace

TEST (SectionOrder, ForwardAndBackwardByPlayMode)
{
    struct Row
    {
        int playMode;
        int length;
        std::vector<int> expected;
    };
    // A backward section starts on its last step. With length 1 the no-repeat mode has no other
    // step to pick, so it must stay on 1 instead of searching for one.
    const Row rows[] = {
        { playForward, 4, { 1, 2, 3, 4, 1, 2 } },
        { playBackward, 4, { 4, 3, 2, 1, 4, 3 } },
        { playForward, 1, { 1, 1, 1 } },
        { playBackward, 3, { 3, 2, 1, 3 } },
        { playRandom, 1, { 1, 1, 1 } },
        { playRandomNoRepeat, 1, { 1, 1, 1 } },
        { 7, 4, { 1, 1, 1 } }, // an unknown mode stays on its step
    };

    for (int s = 0; s < sectionCount; ++s)
    {
        for (const auto& row : rows)
        {
            SequencerConfig config;
            config.sectionPlayMode[s] = row.playMode;
            config.sectionStepLength[s] = row.length;
            SequencerPlayer player (config);
            // The first expected entry comes from the start itself, hence one move fewer than
            // there are entries.
            EXPECT_EQ (playSteps (player, recordOf (s), (int) row.expected.size() - 1), row.expected)
                << "section " << s << " mode " << row.playMode << " length " << row.length;
        }
    }
}

TEST (SectionOrder, MasterCountsTheBar)
{
    SequencerConfig config;
    config.masterStepLength = 4;
    SequencerPlayer player (config);
    EXPECT_EQ (playSteps (player, SequencerPlayer::masterRecord, 5), (std::vector<int> { 1, 2, 3, 4, 1, 2 }));
}

TEST (SectionOrder, RandomAvoidingThePreviousStepNeverRepeats)
{
    for (const int s : { sectionOn, sectionPitch, sectionVelocity })
    {
        SequencerConfig config;
        config.sectionPlayMode[s] = playRandomNoRepeat;
        SequencerPlayer player (config);
        const auto steps = playSteps (player, recordOf (s), 10000);
        // Steps count from 1 to 16, so index 0 stays unused. The range assertions in the loop come
        // before the indexing and protect it.
        std::vector<int> hits (17, 0);
        for (size_t i = 0; i < steps.size(); ++i)
        {
            ASSERT_GE (steps[i], 1);
            ASSERT_LE (steps[i], 16);
            ++hits[(size_t) steps[i]];
            if (i > 0)
            {
                ASSERT_NE (steps[i], steps[i - 1]) << "section " << s << " move " << i;
            }
        }
        // An even spread puts about 10001 / 16 = 625 visits on each step; the floor of 400 leaves
        // wide room for chance while still catching a step that is rarely drawn.
        for (int step = 1; step <= 16; ++step)
            EXPECT_GT (hits[(size_t) step], 400) << "section " << s << " step " << step;
    }
}

TEST (SectionOrder, RandomStartAvoidsStepOneInModeFive)
{
    SequencerConfig config;
    config.sectionPlayMode[sectionDuration] = playRandomNoRepeat;
    SequencerPlayer player (config);
    // The first draw must avoid step 1 even though no step has played yet. If step 1 were as
    // likely as the other 15, missing it in 500 starts would be practically impossible, so the
    // repetition makes the check reliable.
    for (int i = 0; i < 500; ++i)
    {
        player.resetPositions();
        player.startPlayback();
        ASSERT_NE (player.section (sectionDuration).current, 1);
    }
}

namespace
{
/** A random on section of the given length: step 1 silent, steps 2 and 3 con steps. */
void makeRandomOnWithConSteps (SequencerConfig& config, int length)
{
    config.sectionPlayMode[sectionOn] = playRandom;
    config.sectionStepLength[sectionOn] = length;
    config.steps[1].onMode = 0;
    config.steps[2].onMode = 2;
    config.steps[3].onMode = 2;
    // Called last, after the on modes above have been written.
    config.setConSteps();
}
} // namespace

TEST (SectionOrder, RandomOnAfterASilentStepNeverLandsOnAConStep)
{
    SequencerConfig config;
    makeRandomOnWithConSteps (config, 6);
    SequencerPlayer player (config);

    const auto steps = playSteps (player, recordOf (sectionOn), 5000);
    int afterSilent = 0;
    for (size_t i = 1; i < steps.size(); ++i)
    {
        // Step 1 is the silent one, so the move after it may go to 1, 4, 5 or 6 but not to the con
        // steps 2 and 3. Moves from other steps are not restricted here.
        if (steps[i - 1] == 1)
        {
            ++afterSilent;
            ASSERT_NE (steps[i], 2);
            ASSERT_NE (steps[i], 3);
        }
    }
    // Without this the loop could pass by never visiting step 1.
    EXPECT_GT (afterSilent, 100);
}

TEST (SectionOrder, RandomOnWhoseStepsAreAllConDoesNotHang)
{
    SequencerConfig config;
    // Length 3 leaves step 1 as the sole step that is not a con step. After silent step 1 the draw
    // has almost nothing left to choose, and a redraw without an exit could loop forever.
    // Returning at all is the main check; the range test only confirms that the step is valid.
    makeRandomOnWithConSteps (config, 3);
    SequencerPlayer player (config);
    const auto steps = playSteps (player, recordOf (sectionOn), 200);
    for (const int step : steps)
    {
        EXPECT_GE (step, 1);
        EXPECT_LE (step, 3);
    }
}

TEST (SectionOrder, ResetModeOneRestartsAtEveryBarEnd)
{
    SequencerConfig config;
    config.masterStepLength = 4;
    config.sectionStepLength[sectionPitch] = 3;
    config.sectionResetMode[sectionPitch] = 1;
    SequencerPlayer player (config);
    player.resetPositions();
    player.startPlayback();

    std::vector<int> steps { player.section (sectionPitch).current };
    for (int i = 0; i < 8; ++i)
    {
        // Read before the move, while the master is still on the last step of its bar; the move
        // takes it into the next one.
        const bool barEnd = player.master().passCount >= player.master().length;
        player.advanceSections();
        player.moveToNextSteps();
        if (barEnd)
            player.restartSections (-1, false);
        steps.push_back (player.section (sectionPitch).current);
    }
    // The pitch section wraps by itself after three steps, giving 1, 2, 3, 1. The fourth move ends
    // the four-step bar, and the restart turns what would have been step 2 into 1 again.
    EXPECT_EQ (steps, (std::vector<int> { 1, 2, 3, 1, 1, 2, 3, 1, 1 }));
}

TEST (SectionOrder, ResetModeTwoRestartsOnlyWhenTheBarCountWraps)
{
    SequencerConfig config;
    config.sectionResetMode[sectionVelocity] = 2;
    config.sectionPlayMode[sectionVelocity] = playBackward;
    SequencerPlayer player (config);
    player.resetPositions();
    player.startPlayback();
    player.advanceSections();
    player.moveToNextSteps();
    ASSERT_EQ (player.section (sectionVelocity).current, 15);

    // The second argument says whether the bar count wrapped. With false, mode 2 leaves the
    // section on step 15; with true it returns to its start, which is step 16 for a backward
    // section, and its pass count begins again at 1.
    player.restartSections (-1, false);
    EXPECT_EQ (player.section (sectionVelocity).current, 15);
    player.restartSections (-1, true);
    EXPECT_EQ (player.section (sectionVelocity).current, 16);
    EXPECT_EQ (player.section (sectionVelocity).passCount, 1);
}

TEST (SectionOrder, RestartRedrawsTheOnOverrideAvoidingTheGivenValue)
{
    SequencerConfig config;
    config.sectionResetMode[sectionOn] = 1;
    config.steps[1].onRandom = 1;
    SequencerPlayer player (config);
    player.resetPositions();
    player.startPlayback();
    for (int i = 0; i < 300; ++i)
    {
        // The first argument is the value the new draw must avoid; the other tests pass -1 there.
        // Each restart puts the on section back on step 1, whose random flag causes the redraw,
        // and 300 rounds make it very unlikely that a draw of 2 would go unnoticed.
        player.restartSections (2, false);
        ASSERT_EQ (player.section (sectionOn).current, 1);
        ASSERT_NE (config.steps[1].onOverride, 2);
        ASSERT_GE (config.steps[1].onOverride, 0);
    }
}

TEST (SectionOrder, NoteRepeatHoldsPitchAndOctaveUnlessTheyKeepAdvancing)
{
    for (const int noteRepeatMode : { 1, 2 })
    {
        SequencerConfig config;
        config.noteRepeatMode = noteRepeatMode;
        // Step 2 sounds once and is then repeated three times, so a held section shows 2 four
        // times before moving on to 3.
        config.steps[2].noteRepeat = 3;
        SequencerPlayer player (config);
        player.resetPositions();
        player.startPlayback();

        std::vector<int> pitch { player.section (sectionPitch).current };
        std::vector<int> octave { player.section (sectionOctave).current };
        std::vector<int> held { player.section (sectionPitch).heldStep };
        std::vector<int> on { player.section (sectionOn).current };
        for (int i = 0; i < 6; ++i)
        {
            player.advanceSections();
            player.moveToNextSteps();
            pitch.push_back (player.section (sectionPitch).current);
            octave.push_back (player.section (sectionOctave).current);
            held.push_back (player.section (sectionPitch).heldStep);
            on.push_back (player.section (sectionOn).current);
        }

        // The on section is not held in either mode, so it counts through the repeats.
        EXPECT_EQ (on, (std::vector<int> { 1, 2, 3, 4, 5, 6, 7 }));
        if (noteRepeatMode == 1)
        {
            EXPECT_EQ (pitch, (std::vector<int> { 1, 2, 3, 4, 5, 6, 7 }));
            // The held step is recorded in mode 1 too, although pitch moves on; it returns to 0
            // once the repeats are over.
            EXPECT_EQ (held, (std::vector<int> { 0, 2, 2, 2, 2, 0, 0 }));
        }
        else
        {
            EXPECT_EQ (pitch, (std::vector<int> { 1, 2, 2, 2, 2, 3, 4 }));
            EXPECT_EQ (octave, (std::vector<int> { 1, 2, 2, 2, 2, 3, 4 }));
            EXPECT_EQ (held, (std::vector<int> { 0, 2, 2, 2, 2, 0, 0 }));
        }
    }
}

TEST (SectionOrder, NoteRepeatStateIsLoadedFromTheNoteRepeatStep)
{
    SequencerConfig config;
    config.steps[1].noteRepeat = 2;
    config.steps[1].repeatTransposeMode = 2;
    config.steps[1].repeatTransposeDelay = 1;
    config.steps[1].repeatTransposeStep = 3;
    SequencerPlayer player (config);
    player.resetPositions();
    player.startPlayback();
    // Starting playback is enough to load the repeat settings, because step 1, where it starts,
    // carries a note repeat. The following move uses up one of the two repeats, leaving 1, and
    // sets the index to 1.
    EXPECT_EQ (player.repeatRemaining, 2);
    EXPECT_EQ (player.repeatTransposeMode, 2);
    EXPECT_EQ (player.repeatTransposeDelay, 1);
    EXPECT_EQ (player.repeatTransposeStep, 3);

    player.advanceSections();
    player.moveToNextSteps();
    EXPECT_EQ (player.repeatRemaining, 1);
    EXPECT_EQ (player.repeatIndex, 1);
    EXPECT_EQ (player.inRepeat, 1);
}

TEST (SectionOrder, ShorteningASectionTakesEffectAtItsNextMove)
{
    SequencerConfig config;
    SequencerPlayer player (config);
    const auto steps = playSteps (player, recordOf (sectionDivider), 5); // ends on step 6
    ASSERT_EQ (steps.back(), 6);

    // Writing the configuration does not change the player's own length at once. The first move
    // takes over the length 4 yet still lands on step 7; the second finds 7 beyond the end and
    // wraps to 1.
    config.sectionStepLength[sectionDivider] = 4;
    player.advanceSections();
    player.moveToNextSteps(); // the next step (7) was chosen before: one more move to wrap
    EXPECT_EQ (player.section (sectionDivider).length, 4);
    player.advanceSections();
    player.moveToNextSteps();
    EXPECT_EQ (player.section (sectionDivider).current, 1);
}

TEST (SectionOrder, ApplySectionLengthChangesTakesNewLengths)
{
    SequencerConfig config;
    SequencerPlayer player (config);
    playSteps (player, recordOf (sectionPitch), 5);
    // Leaves step 7 chosen but not yet played, so the test can see whether the length change
    // disturbs it. Since 7 still fits into the new length of 8, it is kept.
    player.advanceSections();

    config.sectionStepLength[sectionPitch] = 8;
    config.masterStepLength = 12;
    EXPECT_TRUE (player.applySectionLengthChanges());
    EXPECT_EQ (player.section (sectionPitch).length, 8);
    EXPECT_EQ (player.master().length, 12);
    EXPECT_EQ (player.section (sectionPitch).next, 7); // continues (pattern change mode 1)

    EXPECT_FALSE (player.applySectionLengthChanges()); // nothing changed since
}

TEST (SectionOrder, PatternChangeModeTwoRestartsEverySection)
{
    SequencerConfig config;
    config.patternChangeMode = 2;
    SequencerPlayer player (config);
    playSteps (player, recordOf (sectionPitch), 5);
    // Clears the chosen next step of the master and the sections, the records that precede the
    // automation ones. A step 1 after the move can then only come from applySectionLengthChanges,
    // which returns true here although no length was changed.
    for (int record = 0; record < SequencerPlayer::firstAutomationRecord; ++record)
        player.positions[(size_t) record].next = -1;

    EXPECT_TRUE (player.applySectionLengthChanges());
    player.moveToNextSteps();
    EXPECT_EQ (player.master().current, 1);
    for (int s = 0; s < sectionCount; ++s)
        EXPECT_EQ (player.section (s).current, 1) << "section " << s;
}

TEST (SectionOrder, FixedProbabilityCounterCyclesThroughTheCount)
{
    SequencerConfig config;
    config.stepOnProbabilityMode = 3;
    config.onProbability[1] = 3;
    SequencerPlayer player (config);
    player.resetPositions();
    player.startPlayback(); // counts the first pass
    // Bound by reference, so the later checks see the updated counters. For a count of 3 the
    // counter of step 1 runs 1, 2, 0.
    auto& counters = player.section (sectionOn).passCounters;
    EXPECT_EQ (counters[1], 1);
    player.updateFixedProbabilityCounter();
    EXPECT_EQ (counters[1], 2);
    player.updateFixedProbabilityCounter();
    EXPECT_EQ (counters[1], 0);

    // Outside mode 3 an update clears the counters of all steps, so no old count survives a change
    // of mode.
    config.stepOnProbabilityMode = 1;
    player.updateFixedProbabilityCounter();
    for (const int counter : counters)
        EXPECT_EQ (counter, 0);
}

TEST (SectionOrder, ResetPositionsAndAutomationTracks)
{
    SequencerConfig config;
    config.automationTracks[2].stepCount = 5;
    config.patternNumber = 7;
    SequencerPlayer player (config);
    playSteps (player, recordOf (sectionPitch), 3);
    player.resetPositions();
    // After a reset -1 means that no step is current or chosen, while the pass count starts at 1,
    // not 0. This holds for the automation records as well as for the sections.
    for (const auto& pos : player.positions)
    {
        EXPECT_EQ (pos.current, -1);
        EXPECT_EQ (pos.next, -1);
        EXPECT_EQ (pos.first, 0);
        EXPECT_EQ (pos.passCount, 1);
    }
    EXPECT_EQ (player.automationPosition (2).length, 5);
    EXPECT_EQ (player.currentPattern, 7);
    EXPECT_EQ (player.barCounter, 1);

    // Gives the track a position and a new step count, to show that resetting one track both
    // clears the position and takes the count from the configuration.
    player.automationPosition (2).current = 4;
    config.automationTracks[2].stepCount = 9;
    player.resetAutomationTrack (2);
    EXPECT_EQ (player.automationPosition (2).current, -1);
    EXPECT_EQ (player.automationPosition (2).length, 9);
}

TEST (SectionOrder, FreeFunctionsByPlayMode)
{
    // Starts at a value other than 1 so that the reset through the reference is visible.
    int passCount = 7;
    EXPECT_EQ (firstSectionStep (3, 1, 8, passCount, playBackward, -1, nullptr), 8);
    EXPECT_EQ (passCount, 1);
    // A value other than -1 in the sixth argument replaces the random draw, which makes the random
    // modes predictable here.
    EXPECT_EQ (firstSectionStep (3, 1, 8, passCount, playRandom, 5, nullptr), 5);
    EXPECT_EQ (firstSectionStep (3, 1, 8, passCount, playForward, -1, nullptr), 1);

    int out = 0;
    EXPECT_EQ (nextSectionStep (3, 3, 1, 8, out, playForward, -1, false, nullptr), 4);
    EXPECT_EQ (out, 4);
    EXPECT_EQ (nextSectionStep (8, 8, 1, 8, out, playForward, -1, false, nullptr), 1);
    EXPECT_EQ (out, 1);
    // The true flag forces a return to the first step, where a forward move from 5 would give 6.
    EXPECT_EQ (nextSectionStep (5, 4, 1, 8, out, playForward, -1, true, nullptr), 1);
    EXPECT_EQ (nextSectionStep (6, 3, 1, 8, out, playBackward, -1, false, nullptr), 5);
    EXPECT_EQ (nextSectionStep (1, 8, 1, 8, out, playBackward, -1, false, nullptr), 8);
    EXPECT_EQ (nextSectionStep (1, 2, 1, 8, out, playRandomNoRepeat, 6, false, nullptr), 6);
    // Mode 0 is not a known play mode, so the step stays where it is.
    EXPECT_EQ (nextSectionStep (4, 2, 1, 8, out, 0, -1, false, nullptr), 4);
}

TEST (StepNotes, ComputeStepNoteUsesScaleDegreesOctavesAndOffsets)
{
    SequencerConfig config;
    config.scaleNotes = 2741; // major
    config.steps[3].pitch = 2;
    config.steps[4].octave = 1;
    config.transpose = 1;
    config.rootNote = 24;
    config.octaveOffset = 3;
    SequencerPlayer player (config);
    // Pitch comes from step 3 and octave from step 4, as sections can stand on different steps.
    // Degree 2 of major is semitone 4, and the octave offset 3 plus the step's 1 gives 4 octaves:
    // 4 + 48 + 1 + 24 = 77.
    EXPECT_EQ (player.computeStepNote (3, 4), 4 + 12 * 4 + 1 + 24);

    config.steps[3].pitchRandom = 1;
    config.steps[3].pitchOverride = 6;
    config.steps[4].octaveOverride = -2;
    // Degree 6 is semitone 11. The octave override replaces the step's octave and is not added to
    // it, so 3 - 2 = 1 octave remains: 11 + 12 + 1 + 24 = 48.
    EXPECT_EQ (player.computeStepNote (3, 4), 11 + 12 * 1 + 1 + 24);

    config.steps[3].pitch = 12; // beyond the scale: its highest note
    config.steps[3].pitchRandom = 0;
    EXPECT_EQ (player.computeStepNote (3, 1), 11 + 36 + 1 + 24);
}

TEST (StepNotes, PrepareNoteStepLoadsTheCurrentBlock)
{
    SequencerConfig config;
    config.rootNote = 24;
    config.octaveOffset = 3;
    for (int i = 1; i <= 16; ++i)
    {
        config.steps[i].duration = 100;
        config.steps[i].velocity = 100;
    }
    config.steps[1].chord[0] = 103;
    SequencerPlayer player (config);
    player.resetPositions();
    player.startPlayback();

    // No tick is needed: startPlayback has already filled this block from step 1. Its note is the
    // root 24 plus three octaves of 12, which makes 60.
    const auto& block = player.noteClock.current;
    EXPECT_EQ (block.note, 60);
    EXPECT_EQ (block.velocity, 100);
    EXPECT_EQ (block.duration, 100);
    EXPECT_EQ (block.divider, 1);
    EXPECT_EQ (block.on, 1);
    EXPECT_EQ (block.con, 0);
    EXPECT_EQ (block.noteLength, (Fraction { 1, 4 }));
    EXPECT_EQ (block.chord[0], 103);
    EXPECT_EQ (block.root, 24);
    EXPECT_EQ (block.scaleBound, 1);
    EXPECT_EQ (block.lastMasterStep, 0);
}

TEST (StepNotes, AutomationNoteLengthFallsBackToThePatterns)
{
    SequencerConfig config;
    config.noteLength = 4;
    config.automationTracks[1].noteLength = 3;
    config.automationTracks[2].noteLength = 17;
    config.automationTracks[2].noteLengthDenominator = 8;
    SequencerPlayer player (config);
    EXPECT_EQ (player.getPatternNoteLength(), (Fraction { 1, 2 }));
    // Track 0 sets no note length and gets the pattern's 1/2, whereas track 1 has its own setting
    // and gets 1/1.
    EXPECT_EQ (player.getAutomationNoteLength (0), (Fraction { 1, 2 }));
    EXPECT_EQ (player.getAutomationNoteLength (1), (Fraction { 1, 1 }));
    EXPECT_EQ (player.getAutomationNoteLength (2), (Fraction { 1, 2 }));
}

TEST (StepTiming, FourBarsOfSixteenthsStartANoteEverySixThousandSamples)
{
    test::PlayerRig rig;
    rig.run (0, 4 * test::samplesPerBar);

    std::vector<int> samples;
    for (const auto& e : rig.events())
        if (e.isNoteOn())
            samples.push_back (e.sample);

    // Four bars are 384000 samples, and one step is 6000, so 64 notes start.
    ASSERT_EQ (samples.size(), 64u);
    for (size_t k = 0; k < samples.size(); ++k)
        EXPECT_EQ (samples[k], 6000 * (int) k) << "note " << k;
    EXPECT_EQ (rig.noteOnNotes(), std::vector<int> (64, 60));
    // At duration 100 a note lasts until the next one starts, so 64 note-ons are matched by only
    // 63 note-offs when the run ends without a stop.
    EXPECT_EQ (rig.noteEvents().size(), 127u); // the last note is still sounding
}

TEST (StepTiming, DividedAndSwungStepsOverABar)
{
    test::PlayerRig rig;
    for (int i = 1; i <= 16; ++i)
        rig.config.steps[i].duration = 50;
    rig.config.steps[2].divider = 3;
    rig.config.steps[5].swing = 50;
    rig.config.steps[9].onMode = 0;
    rig.run (0, test::samplesPerBar);
    // The stop ends whatever still sounds, so that the note-offs can match the note-ons.
    rig.stop (test::samplesPerBar);

    // Step k starts at 6000 (k - 1); step 2 plays three notes 2000 apart; step 5 is
    // delayed by half a step; step 9 is silent.
    std::vector<int> expected;
    // Sixteen steps, less the silent one and plus two extra notes from the divided step, make 17
    // starts. Step 2 gives 6000, 8000 and 10000, and step 5 gives 24000 + 3000 = 27000.
    for (int k = 1; k <= 16; ++k)
    {
        const int start = 6000 * (k - 1);
        if (k == 2)
            expected.insert (expected.end(), { start, start + 2000, start + 4000 });
        else if (k == 5)
            expected.push_back (start + 3000);
        else if (k != 9)
            expected.push_back (start);
    }

    std::vector<int> samples;
    int offs = 0;
    for (const auto& e : rig.events())
    {
        if (e.isNoteOn())
            samples.push_back (e.sample);
        else if (e.isNoteOff())
            ++offs;
    }
    EXPECT_EQ (samples, expected);
    EXPECT_EQ (offs, (int) samples.size());
    // Equal totals alone would not reveal a note-off sent before its note-on; pairing them in
    // order does.
    EXPECT_TRUE (test::hangingNotes (rig.events()).empty());
}
