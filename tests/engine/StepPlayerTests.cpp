/*
 * Drives the step player sample by sample and compares the MIDI it writes with note numbers and
 * sample positions worked out by hand. A beat lasts 24000 samples here, a step 6000 and a bar
 * 96000, so the expected positions are multiples or fractions of those. A test sets the
 * configuration and the keyboard, runs a half-open range of samples, and stops the player where
 * the last release matters. Consecutive runs on one rig share the player's state, so a later run
 * carries on with the notes and positions the earlier one left. Where a table of rows plays notes,
 * each row builds its own rig and inherits nothing from the row before.
 */
#include "PlayerRig.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <vector>

using namespace varnix;
using namespace varnix::test;

namespace
{
// Bit n stands for the note n semitones above the root: 1 + 4 + 16 + 32 + 128 + 512 + 2048 sets
// bits 0, 2, 4, 5, 7, 9 and 11.
constexpr int cMajor = 2741; // C D E F G A B

// The range is half-open: an event at from is kept, one at to is not, so an end of 24001 is needed
// to include a note at 24000. The order of the events is left as it was.
std::vector<MidiEvent> between (const std::vector<MidiEvent>& events, int from, int to)
{
    std::vector<MidiEvent> result;
    for (const auto& e : events)
        if (e.sample >= from && e.sample < to)
            result.push_back (e);
    return result;
}

// Gives one entry per note-on, not per step, so a chord would put the same sample in the list
// several times.
std::vector<int> noteOnSamples (const std::vector<MidiEvent>& events)
{
    std::vector<int> samples;
    for (const auto& e : events)
        if (e.isNoteOn())
            samples.push_back (e.sample);
    return samples;
}
} // namespace

TEST (StepPlayer, FourBarsOfTheDefaultPatternThenStop)
{
    PlayerRig rig;
    // The remainder is taken on whole samples before the division, so the phase returns to exactly
    // 0 on every beat and no rounding error builds up over the 384000 ticks.
    for (int i = 0; i < 4 * samplesPerBar; ++i)
        rig.player.tick ((float) (i % samplesPerBeat) / (float) samplesPerBeat, rig.midi, i);
    // A negative phase means the clock has stopped. This tick falls where a 65th note would have
    // started and must only end the 64th.
    rig.player.tick (-1.0f, rig.midi, 4 * samplesPerBar);

    std::vector<MidiEvent> expected;
    for (int k = 0; k < 64; ++k)
    {
        // The first step has no earlier note to end. From then on the note-off comes before the
        // note-on of the same sample, and the comparison below is sensitive to that order.
        if (k > 0)
            expected.push_back (noteOff (6000 * k, 60));
        expected.push_back (noteOn (6000 * k, 60));
    }
    expected.push_back (noteOff (4 * samplesPerBar, 60));

    EXPECT_EQ (rig.events(), expected);
}

TEST (StepPlayer, StoppedPlayerSendsNothingAndRestartsFromStepOne)
{
    PlayerRig rig;
    // Makes the restart visible: the stop at 20000 falls inside step 4, so a player that resumed
    // where it stood would send 60 instead of 62.
    rig.config.steps[1].pitch = 2; // 62 on step 1 only
    rig.run (0, 20000);
    rig.stop (20000);
    // The player goes on being ticked while stopped, so silence is checked over the whole pause
    // and not just at the stop itself.
    for (int i = 20001; i < 48000; ++i)
        rig.stop (i);
    rig.run (48000, 48001); // the clock starts again on a beat

    const auto events = rig.events();
    EXPECT_TRUE (between (events, 20001, 48000).empty());
    ASSERT_FALSE (events.empty());
    EXPECT_EQ (events.back(), noteOn (48000, 62)); // a new start plays step 1 again
    // The window ends before the restart because the note started at 48000 is still sounding when
    // the test ends.
    EXPECT_TRUE (hangingNotes (between (events, 0, 48000)).empty());
}

//==============================================================================
namespace
{
// The context of the pattern-end callback. The callback receives nothing but this pointer, so the
// test has to store the sample here before each tick for the log to know when it was called.
struct ChainLog
{
    std::vector<int> samples;
    int currentSample = 0;
    // Has to be set when loadPattern is above 0, as the callback then writes through it; with the
    // default of -1 it may stay null.
    SequencerConfig* config = nullptr;
    int loadPattern = -1; // > 0: the callback loads that pattern, as the processor would
};

// Records the call and, if asked to, plays the part of the processor. Setting nextPattern to 99
// makes the loaded pattern stay, so the next bar end does not chain again.
void logPatternEnd (void* context)
{
    auto& log = *static_cast<ChainLog*> (context);
    log.samples.push_back (log.currentSample);
    if (log.loadPattern > 0)
    {
        log.config->patternNumber = log.loadPattern;
        log.config->nextPattern = 99;
    }
}
} // namespace

TEST (StepPlayer, PatternEndCallbackByHoldNextPatternAndBarCount)
{
    struct Row
    {
        const char* name;
        int hold;
        int nextPattern;
        int barCount;
        // A pattern end is reported in the tick that starts the following bar, so one bar gives
        // 96000 and three bars give 288000.
        std::vector<int> expectedCalls;
        std::vector<int> expectedBarCounters; // at the start of bars 1..5
    };
    // The callback loads nothing in these rows, so the pattern number stays 1 and a chaining row
    // goes on calling: with two bars, at 192000 and again at 384000. The row whose next pattern is
    // 1 makes no call because that is the pattern already playing.
    const Row rows[] = {
        { "stay (99)", 0, 99, 2, {}, { 1, 2, 1, 2, 1 } },
        { "hold", 1, 5, 2, {}, { 1, 2, 1, 2, 1 } },
        { "next pattern is this pattern", 0, 1, 2, {}, { 1, 2, 1, 2, 1 } },
        { "chain after two bars", 0, 5, 2, { 192000, 384000 }, { 1, 2, 1, 2, 1 } },
        { "chain after every bar", 0, 100, 1, { 96000, 192000, 288000, 384000 }, { 1, 1, 1, 1, 1 } },
        { "chain after three bars", 0, 101, 3, { 288000 }, { 1, 2, 3, 1, 2 } },
        { "hold with one bar", 1, 3, 1, {}, { 1, 1, 1, 1, 1 } },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        PlayerRig rig;
        ChainLog log;
        rig.player.setPatternEndCallback ({ logPatternEnd, &log });
        rig.config.hold = (std::uint8_t) row.hold;
        rig.config.nextPattern = row.nextPattern;
        rig.config.barCount = row.barCount;

        std::vector<int> barCounters;
        // The end is inclusive so that the tick on the fourth bar line is played: it can bring the
        // last callback, and it starts the fifth bar whose counter is recorded.
        for (int i = 0; i <= 4 * samplesPerBar; ++i)
        {
            log.currentSample = i;
            rig.player.tick (rig.phaseAt (i), rig.midi, i);
            // Read after the tick, so the counter already belongs to the bar that this sample
            // starts.
            if (i % samplesPerBar == 0)
                barCounters.push_back (rig.player.barCounter);
        }

        EXPECT_EQ (log.samples, row.expectedCalls);
        EXPECT_EQ (barCounters, row.expectedBarCounters);
        // Chaining restarts the sections: the notes keep their grid.
        EXPECT_EQ (noteOnSamples (rig.events()).size(), 65u);
    }
}

TEST (StepPlayer, ChainedPatternRestartsItsSectionsByChangeMode)
{
    struct Row
    {
        int changeMode;
        int firstNote, secondNote; // of the chained bar
    };
    // Pitch runs 1 2 3 1 …, off the bar grid: bar 1 ends on pitch step 1 (16 = 3 × 5 + 1).
    const Row rows[] = {
        { 1, 61, 62 }, // sections continue
        { 2, 60, 61 }, // every section restarts
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (testing::Message() << "change mode " << row.changeMode);
        PlayerRig rig;
        ChainLog log;
        log.config = &rig.config;
        // Only the pattern number and the next pattern change on loading; the steps stay as they
        // are, so the notes after the bar line can differ only through the section positions.
        log.loadPattern = 5;
        rig.player.setPatternEndCallback ({ logPatternEnd, &log });
        rig.config.nextPattern = 5;
        rig.config.barCount = 1;
        rig.config.patternChangeMode = row.changeMode;
        // With this length and the two pitches below, the pitch section cycles through 60, 61, 62.
        // After step 1 at the end of bar 1, continuing gives 61 and 62, while restarting gives 60
        // and 61.
        rig.config.sectionStepLength[sectionPitch] = 3;
        rig.config.steps[2].pitch = 1;
        rig.config.steps[3].pitch = 2;

        for (int i = 0; i <= 2 * samplesPerBar; ++i)
        {
            log.currentSample = i;
            rig.player.tick (rig.phaseAt (i), rig.midi, i);
        }

        EXPECT_EQ (log.samples, (std::vector<int> { 96000 })); // loaded once: now 5, staying
        EXPECT_EQ (rig.player.currentPattern, 5);
        const auto notes = rig.noteOnNotes();
        ASSERT_EQ (notes.size(), 33u);
        // The last note of bar 1 is the same in both modes; the notes at index 16 and 17 are the
        // first two of the chained bar.
        EXPECT_EQ (notes[15], 60);
        EXPECT_EQ (notes[16], row.firstNote);
        EXPECT_EQ (notes[17], row.secondNote);
        EXPECT_EQ (noteOnSamples (rig.events())[16], 96000);
    }
}

TEST (StepPlayer, PatternChangedFromOutsideRestartsTheBarCount)
{
    PlayerRig rig;
    // With four bars the counter cannot have wrapped by bar 2, so a 1 further down can come only
    // from the pattern change.
    rig.config.barCount = 4;
    rig.run (0, samplesPerBar + 3 * samplesPerStep + 10); // inside bar 2
    EXPECT_EQ (rig.player.barCounter, 2);

    rig.config.patternNumber = 7; // the processor loaded pattern 7
    // Carries on from the sample where the first run ended and takes in the step at 120000. The
    // new pattern number has to be noticed by then, in the middle of the bar.
    rig.run (samplesPerBar + 3 * samplesPerStep + 10, samplesPerBar + 4 * samplesPerStep + 1);
    EXPECT_EQ (rig.player.currentPattern, 7);
    EXPECT_EQ (rig.player.barCounter, 1);
}

//==============================================================================
TEST (StepPlayer, ConSteps)
{
    struct Row
    {
        const char* name;
        std::vector<int> conSteps;
        std::vector<int> offSteps;
        int from, to;
        std::vector<MidiEvent> expected;
    };
    // A tied step sends neither a note-off nor a note-on, so the earlier note's end moves on by
    // 6000 per con step: 6000 becomes 12000 for one and 18000 for two. In the last row the note of
    // step 16, begun at 90000, passes the bar line at 96000 and ends at 102000.
    const Row rows[] = {
        { "con step 2 ties step 1 over",
          { 2 },
          {},
          0,
          24001,
          { noteOn (0, 60), noteOff (12000, 60), noteOn (12000, 60), noteOff (18000, 60), noteOn (18000, 60),
            noteOff (24000, 60), noteOn (24000, 60) } },
        { "two con steps",
          { 2, 3 },
          {},
          0,
          24001,
          { noteOn (0, 60), noteOff (18000, 60), noteOn (18000, 60), noteOff (24000, 60), noteOn (24000, 60) } },
        { "a con step after a silent step stays silent",
          { 3 },
          { 2 },
          0,
          24001,
          { noteOn (0, 60), noteOff (6000, 60), noteOff (24000, 60), noteOn (18000, 60), noteOn (24000, 60) } },
        { "con on the first step of a bar ties across the bar line",
          { 1 },
          {},
          84000,
          108001,
          { noteOff (84000, 60), noteOn (84000, 60), noteOff (90000, 60), noteOn (90000, 60),
            noteOff (102000, 60), noteOn (102000, 60), noteOff (108000, 60), noteOn (108000, 60) } },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        PlayerRig rig;
        for (int s : row.conSteps)
            rig.config.steps[s].onMode = 2;
        for (int s : row.offSteps)
            rig.config.steps[s].onMode = 0;
        // Comes after the mode edits and before the first tick: the call takes no arguments, so it
        // can only work from the modes already stored in the steps.
        rig.config.setConSteps();
        rig.run (0, 2 * samplesPerBar);

        auto expected = row.expected;
        auto actual = between (rig.noteEvents(), row.from, row.to);
        // Same sample: note-off first (checked below); compare as sorted sets otherwise.
        auto bySample = [] (const MidiEvent& a, const MidiEvent& b)
        { return a.sample != b.sample ? a.sample < b.sample : a.status < b.status; };
        // Only the expected list is sorted, by sample and then by status. The player's list keeps
        // the order in which it was written, so it must itself have the note-off before the
        // note-on wherever both fall on one sample.
        std::sort (expected.begin(), expected.end(), bySample);
        EXPECT_EQ (actual, expected);
    }
}

//==============================================================================
TEST (StepPlayer, ChordsFromOffsetsOverCMajor)
{
    struct Row
    {
        const char* name;
        std::vector<int> cells;
        bool scaleBound;
        int pitch;
        std::set<int> expected;
    };
    // A cell holds 100 plus an offset. Bound to the scale, 103 goes from 60 over 62 and 64 to 65,
    // and 97 goes over 59 and 57 to 55; unbound, the same cells give 63 and 57. From pitch 2 the
    // cells 102 and 104 count from 64 and reach 67 and 71.
    const Row rows[] = {
        { "third scale note above", { 103 }, true, 0, { 60, 65 } },
        { "third scale note below", { 97 }, true, 0, { 60, 55 } },
        { "both", { 103, 97 }, true, 0, { 60, 65, 55 } },
        { "triad", { 102, 104 }, true, 0, { 60, 64, 67 } },
        { "triad on the third degree", { 102, 104 }, true, 2, { 64, 67, 71 } },
        { "semitones when not scale-bound", { 103, 97 }, false, 0, { 60, 63, 57 } },
        { "the first cell <= 0 ends the chord", { 103, 0, 104 }, true, 0, { 60, 65 } },
        { "no chord", {}, true, 0, { 60 } },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        PlayerRig rig;
        rig.config.scaleNotes = cMajor;
        auto& step = rig.config.steps[1];
        step.pitch = row.pitch;
        step.scaleBound = row.scaleBound ? 1 : 0;
        for (size_t i = 0; i < row.cells.size(); ++i)
            step.chord[i] = row.cells[i];

        // The one extra sample includes the tick at 6000, where the chord of step 1 is released.
        rig.run (0, samplesPerStep + 1);
        std::set<int> ons, offs;
        for (const auto& e : rig.events())
        {
            // Step 2 starts its own note at 6000, so the note-ons are limited to sample 0. The
            // sets leave the order of notes within the chord unchecked.
            if (e.isNoteOn() && e.sample == 0)
                ons.insert (e.data1);
            if (e.isNoteOff() && e.sample == samplesPerStep)
                offs.insert (e.data1);
        }
        EXPECT_EQ (ons, row.expected);
        EXPECT_EQ (offs, row.expected);
    }
}

TEST (StepPlayer, OffsetInScaleWalks)
{
    struct Row
    {
        int offset, note, root;
        bool bound;
        int mask, expected;
    };
    // The root matters only by its place in the octave: 24 is a C and 26 a D, so the mask 1 with
    // root 26 allows D alone and one step up from 60 is 62. Unbound walks count semitones and
    // ignore the mask. Results run from 0 to 199, and a walk that leaves this range gives -1: 198
    // + 2 does, 198 + 1 does not.
    const Row rows[] = {
        { 3, 60, 24, true, cMajor, 65 },   { -3, 60, 24, true, cMajor, 55 }, { 1, 64, 24, true, cMajor, 65 },
        { -1, 65, 24, true, cMajor, 64 },  { 3, 60, 24, false, cMajor, 63 }, { 0, 60, 24, true, cMajor, 60 },
        { 2, 198, 0, false, 4095, -1 },     { 1, 198, 0, false, 4095, 199 },  { -2, 1, 0, false, 4095, -1 },
        { -1, 1, 0, false, 4095, 0 },       { 1, 60, 26, true, 1, 62 }, // D root, a scale of D alone
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (testing::Message() << "offset " << row.offset << " from " << row.note);
        EXPECT_EQ (offsetInScale (row.offset, row.note, row.root, row.bound, row.mask), row.expected);
    }
}

//==============================================================================
TEST (StepPlayer, NoteRepeatPlaysTheFirstNoteTransposed)
{
    struct Row
    {
        const char* name;
        int mode, step, delay;
        bool scaleBound;
        std::vector<int> expected; // steps 1..5
    };
    // The transposition grows with each repeat and is counted from the first note. With a step of
    // 2 and a delay of 1, the first repeat stays on 60, the second is two scale notes up at 64 and
    // the third four up at 67.
    const Row rows[] = {
        { "upward one scale note per repeat", 2, 1, 0, true, { 60, 62, 64, 65, 60 } },
        { "downward", 3, 1, 0, true, { 60, 59, 57, 55, 60 } },
        { "two notes per repeat after one", 2, 2, 1, true, { 60, 60, 64, 67, 60 } },
        { "no transposition", 1, 1, 0, true, { 60, 60, 60, 60, 60 } },
        { "chromatic", 2, 1, 0, false, { 60, 61, 62, 63, 60 } },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        PlayerRig rig;
        rig.config.scaleNotes = cMajor;
        for (int i = 1; i <= stepCount; ++i)
        {
            rig.config.steps[i].pitch = i - 1; // a repeat must not follow the pitch section
            rig.config.steps[i].scaleBound = row.scaleBound ? 1 : 0;
        }
        // The loop gave step 5 the pitch 4. Back at 0 it plays 60, which shows that the
        // transposition ends together with the repeats.
        rig.config.steps[5].pitch = 0;
        auto& first = rig.config.steps[1];
        // Three repeats take the places of steps 2 to 4, so step 5 is the first to play its own
        // note again.
        first.noteRepeat = 3;
        first.repeatTransposeMode = row.mode;
        first.repeatTransposeStep = row.step;
        first.repeatTransposeDelay = row.delay;

        rig.run (0, 4 * samplesPerStep + 1);
        rig.stop (4 * samplesPerStep + 1);

        EXPECT_EQ (rig.noteOnNotes(), row.expected);
        EXPECT_EQ (noteOnSamples (rig.events()), (std::vector<int> { 0, 6000, 12000, 18000, 24000 }));
        EXPECT_TRUE (hangingNotes (rig.events()).empty());
    }
}

//==============================================================================
TEST (StepPlayer, DividedStepsPlayEqualSubNotes)
{
    struct Row
    {
        int divider, duration;
        std::vector<MidiEvent> expected; // inside step 2, after its first note-on
    };
    // The divider splits the 6000 samples of the step and the duration applies to each part.
    // Divider 2 gives parts of 3000, and at 50 % each sounds for 1500: 6000 to 7500 and 9000 to
    // 10500. At 100 % a sub-note ends where the next begins, and the last one ends at 12000,
    // outside the window.
    const Row rows[] = {
        { 3, 100, { noteOn (6000, 60), noteOff (8000, 60), noteOn (8000, 60), noteOff (10000, 60), noteOn (10000, 60) } },
        { 2, 50, { noteOn (6000, 60), noteOff (7500, 60), noteOn (9000, 60), noteOff (10500, 60) } },
        { 4, 100,
          { noteOn (6000, 60), noteOff (7500, 60), noteOn (7500, 60), noteOff (9000, 60), noteOn (9000, 60),
            noteOff (10500, 60), noteOn (10500, 60) } },
        { 1, 100, { noteOn (6000, 60) } },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (testing::Message() << "divider " << row.divider << " duration " << row.duration);
        PlayerRig rig;
        rig.config.steps[2].divider = row.divider;
        rig.config.steps[2].duration = row.duration;
        rig.run (0, samplesPerBar);
        rig.stop (samplesPerBar);
        auto window = between (rig.noteEvents(), 6000, 12000);
        window.erase (window.begin()); // step 1's note-off at 6000
        EXPECT_EQ (window, row.expected);
        EXPECT_TRUE (hangingNotes (rig.events()).empty());
    }
}

TEST (StepPlayer, SwingDelaysTheNoteAndKeepsItInsideTheStep)
{
    struct Row
    {
        const char* name;
        bool global;
        int swing, duration;
        std::vector<int> ons;   // steps 1..4
        std::vector<int> offs;  // of steps 1..3
    };
    // Swing delays the start by a percentage of the step: 50 moves 6000 to 9000 and 25 moves it to
    // 7500. A half-length note keeps its 3000 samples and ends at 10500, while a full-length one
    // is cut at the step's end, 12000, instead of lasting until 15000.
    const Row rows[] = {
        { "step swing 50", false, 50, 100, { 0, 9000, 12000, 18000 }, { 6000, 12000, 18000 } },
        { "step swing 25, half length", false, 25, 50, { 0, 7500, 12000, 18000 }, { 6000, 10500, 18000 } },
        { "global swing 50 on every other step", true, 50, 100, { 0, 9000, 12000, 21000 }, { 6000, 12000, 18000 } },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        PlayerRig rig;
        if (row.global)
        {
            rig.config.swingOn = 1;
            rig.config.swing = row.swing;
        }
        else
        {
            rig.config.steps[2].swing = row.swing;
            rig.config.steps[2].duration = row.duration;
        }
        // Ends just before the tick at 24000, which would release step 4, so there are four
        // note-ons but only three note-offs.
        rig.run (0, 4 * samplesPerStep);

        std::vector<int> ons, offs;
        for (const auto& e : rig.events())
            (e.isNoteOn() ? ons : offs).push_back (e.sample);
        EXPECT_EQ (ons, row.ons);
        EXPECT_EQ (offs, row.offs);
    }
}

//==============================================================================
TEST (StepPlayer, KeyboardTransposeMode)
{
    struct Row
    {
        const char* name;
        std::vector<int> held; // in the order played
        int transposeMode, scaleMode;
        int expected;
    };
    // The pattern's own note is 60 and so is the root, so the expected note equals the key that
    // counts: 62 moves it up by two. In scale mode 2 the key 61 has no effect, and in mode 3 the
    // key 63 acts as 62.
    const Row rows[] = {
        { "up by the held note", { 62 }, 1, 1, 62 },
        { "down by the held note", { 55 }, 1, 1, 55 },
        { "highest of two", { 64, 67 }, 1, 1, 67 },
        { "latest of two", { 67, 64 }, 2, 1, 64 },
        { "off-scale key ignored", { 61 }, 1, 2, 60 },
        { "off-scale key snapped down", { 63 }, 1, 3, 62 },
        { "scale steps from the snapped key", { 69 }, 1, 3, 69 },
        { "nothing held", {}, 1, 1, 60 },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        PlayerRig rig;
        rig.keyboard.setKeyboardMode (2);
        rig.keyboard.setTransposeMode (row.transposeMode);
        rig.keyboard.setKeyboardScaleMode (row.scaleMode);
        rig.keyboard.setScaleMask (cMajor);
        rig.keyboard.setRootNote (60);
        // Applied before any key arrives, so that the held notes are judged by the new modes,
        // scale and root.
        rig.keyboard.applyPendingChanges();
        // The keys go down in the row's order, which decides the row that follows the latest key:
        // 67 and then 64 gives 64.
        for (int note : row.held)
            rig.keyboard.handleMidiMessage (juce::MidiMessage::noteOn (1, note, (juce::uint8) 100), 0);

        rig.run (0, 2 * samplesPerStep + 1);
        rig.stop (2 * samplesPerStep + 1);
        EXPECT_EQ (rig.noteOnNotes(), (std::vector<int> { row.expected, row.expected, row.expected }));
        EXPECT_TRUE (hangingNotes (rig.events()).empty());
    }
}

TEST (StepPlayer, KeyboardOffModeIgnoresHeldNotes)
{
    PlayerRig rig;
    // In transpose mode this key would turn the first note into 67; the rig's initial keyboard
    // mode is left untouched here.
    rig.keyboard.handleMidiMessage (juce::MidiMessage::noteOn (1, 67, (juce::uint8) 100), 0);
    rig.run (0, 1);
    EXPECT_EQ (rig.noteOnNotes(), (std::vector<int> { 60 }));
}

//==============================================================================
TEST (StepPlayer, StopReleasesTheNoteAndItsChordFirst)
{
    struct Row
    {
        const char* name;
        std::function<void (SequencerConfig&)> setUp;
        int stopAt;
        std::set<int> expectedOffs;
    };
    // The transposed repeat is stopped at 9000, within step 2, so the note to release is the
    // repeat's 62 and not the 60 it came from. The divided step is stopped at 2000, after its
    // first sub-note ended at 1500 and before the second at 3000, so nothing is left to release.
    const Row rows[] = {
        { "plain note", [] (SequencerConfig&) {}, 3000, { 60 } },
        { "note with its chord",
          [] (SequencerConfig& c)
          {
              c.scaleNotes = cMajor;
              c.steps[1].chord[0] = 102;
              c.steps[1].chord[1] = 104;
          },
          3000,
          { 60, 64, 67 } },
        { "transposed repeat",
          [] (SequencerConfig& c)
          {
              c.scaleNotes = cMajor;
              c.steps[1].noteRepeat = 3;
              c.steps[1].repeatTransposeMode = 2;
          },
          9000,
          { 62 } },
        { "divided step between its sub-notes",
          [] (SequencerConfig& c)
          {
              c.steps[1].divider = 2;
              c.steps[1].duration = 50;
          },
          2000,
          {} },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        PlayerRig rig;
        row.setUp (rig.config);
        rig.config.automationTracks[0].enabled = 1;
        rig.config.automationTargets[0].mode = 1;
        rig.config.automationTargets[0].controller = 10;
        rig.config.automationTracks[0].values[1] = 20;
        rig.player.linkReady = 1;

        rig.run (0, row.stopAt);
        rig.config.automationTracks[0].lastSentValue = -1; // as after an edit: send again when stopped
        // Counts what was sent while playing, so that the part after it holds only what the two
        // stopped ticks add.
        const auto before = rig.events().size();
        rig.stop (row.stopAt);
        rig.stop (row.stopAt + 1);

        const auto all = rig.events();
        const std::vector<MidiEvent> after (all.begin() + (long) before, all.end());
        std::set<int> offs;
        size_t i = 0;
        // Consumes the leading note-offs, which must all carry the sample of the first stopped
        // tick. Exactly one event may remain, so a note-off sent after the automation value would
        // fail the size check below.
        for (; i < after.size() && after[i].isNoteOff(); ++i)
        {
            EXPECT_EQ (after[i].sample, row.stopAt);
            offs.insert (after[i].data1);
        }
        EXPECT_EQ (offs, row.expectedOffs);
        ASSERT_EQ (i + 1, after.size());
        EXPECT_EQ (after[i], (MidiEvent { row.stopAt + 1, 0x81, 10, 20 })); // the stopped automation value
        EXPECT_TRUE (hangingNotes (all).empty());
    }
}

TEST (StepPlayer, MuteReleasesAndStartsNothing)
{
    PlayerRig rig;
    rig.run (0, 3000);
    rig.config.muteNotes = 1;
    // The mute begins in the middle of step 1 and is lifted in the middle of step 4. The sounding
    // note ends on the first muted tick, and no note starts late at 20000: the next one waits for
    // step 5 at 24000.
    rig.run (3000, 20000);
    rig.config.muteNotes = 0;
    rig.run (20000, 24001);

    const auto events = rig.events();
    EXPECT_EQ (between (events, 1, 24000), (std::vector<MidiEvent> { noteOff (3000, 60) }));
    EXPECT_EQ (between (events, 24000, 24001), (std::vector<MidiEvent> { noteOn (24000, 60) }));
}

//==============================================================================
TEST (StepPlayer, NoteLengthThatIsAbsentPlaysSixteenths)
{
    struct Row
    {
        const char* name;
        int index, numerator, denominator;
    };
    // The custom length of index 17 is taken from the numerator and denominator, and a zero in
    // either must not reach the player as a step length. The last row sets a true 1/16 to show
    // that the fallback lands on the same grid.
    const Row rows[] = {
        { "index 0", 0, 1, 1 },
        { "custom 0/0", 17, 0, 0 },
        { "custom 1/0", 17, 1, 0 },
        { "unknown index", 42, 1, 1 },
        { "custom 1/16 (a real sixteenth)", 17, 1, 16 },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        PlayerRig rig;
        rig.config.noteLength = row.index;
        rig.config.noteLengthNumerator = row.numerator;
        rig.config.noteLengthDenominator = row.denominator;
        rig.run (0, samplesPerBar);

        std::vector<int> expected;
        for (int k = 0; k < 16; ++k)
            expected.push_back (6000 * k);
        EXPECT_EQ (noteOnSamples (rig.events()), expected);
    }
}

//==============================================================================
TEST (StepAudition, NoteOffMatchesTheNoteOnSent)
{
    struct Row
    {
        const char* name;
        int octave;
        std::vector<int> chord;
        std::set<int> expected;
    };
    // Offsets are counted from the note before it is limited to 0 to 127. Octave 6 gives 132, sent
    // as 127, but ten scale notes below 132 is 115. Octave 10 gives 180, and 24 scale notes above
    // that is 221, past the search's end at 199, so only the limited 127 is sent. Unlike in
    // playing, a cell of 0 does not end the chord here: the 97 after it still sounds as 55.
    const Row rows[] = {
        { "plain", 0, {}, { 60 } },
        { "above the note range", 6, {}, { 127 } },
        { "below the note range", -6, {}, { 0 } },
        { "chord with a gap", 0, { 103, 0, 97 }, { 60, 65, 55 } },
        { "high chord", 5, { 103 }, { 120, 125 } },
        { "chord notes above the note range", 6, { 90, 103 }, { 127, 115 } },
        { "a chord note beyond the search is not played", 10, { 124 }, { 127 } },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        PlayerRig rig;
        rig.config.scaleNotes = cMajor;
        rig.config.steps[4].octave = row.octave;
        for (size_t i = 0; i < row.chord.size(); ++i)
            rig.config.steps[4].chord[i] = row.chord[i];

        // Auditioning works without a running clock: no tick is made, and the events are written
        // at sample 0.
        rig.player.startStepPreview (4, rig.midi);
        EXPECT_EQ (rig.player.previewStep, 4);
        rig.player.stopPreview (rig.midi);
        EXPECT_EQ (rig.player.previewStep, 0);

        // Multisets count repeated notes, so a number sent twice, as can happen when two notes are
        // both limited to 127, needs two note-offs to match.
        std::multiset<int> ons, offs;
        for (const auto& e : rig.events())
        {
            EXPECT_EQ (e.sample, 0);
            (e.isNoteOn() ? ons : offs).insert (e.data1);
        }
        EXPECT_EQ (ons, offs);
        EXPECT_EQ (std::set<int> (ons.begin(), ons.end()), row.expected);
    }
}

TEST (StepAudition, StepOutsideOneToSixteenIsIgnored)
{
    // Covers both sides of the valid range. As 0 is also the value previewStep has when idle, a
    // refused step must leave it there and write nothing.
    for (int step : { 0, -1, 17, 1000 })
    {
        SCOPED_TRACE (step);
        PlayerRig rig;
        rig.player.startStepPreview (step, rig.midi);
        EXPECT_TRUE (rig.events().empty());
        EXPECT_EQ (rig.player.previewStep, 0);
    }
}

TEST (StepAudition, SequencerNotesAreDroppedWhileAuditioning)
{
    PlayerRig rig;
    rig.run (0, 3000);
    // Called at 3000 on the run's time scale, but the audition writes its events at sample 0. The
    // expected list therefore shows four events at 0, in the order they were sent.
    rig.player.startStepPreview (2, rig.midi);
    rig.run (3000, 20000);
    // Ends the audition within step 4, whose start at 18000 has already been dropped, so the
    // sequencer is heard again only from step 5.
    rig.player.stopPreview (rig.midi);
    rig.run (20000, 24001);
    rig.stop (24001);

    const auto events = between (rig.events(), 0, 24001);
    // The sounding note is ended first; steps 2..4 are dropped; step 5 plays.
    EXPECT_EQ (events, (std::vector<MidiEvent> { noteOn (0, 60), noteOff (0, 60), noteOn (0, 60), noteOff (0, 60),
                                                 noteOn (24000, 60) }));
    EXPECT_TRUE (hangingNotes (rig.events()).empty());
}

TEST (StepPlayer, KeyboardChordPlayAndPitchBend)
{
    struct Row
    {
        const char* name;
        int keyboardMode, bendMode, bendValue, pitch;
        std::vector<int> expected; // note-ons of step 1
    };
    // Chord play shifts the held keys in semitones by the step's pitch: a pitch of 2 turns 60, 64,
    // 67 into 62, 66, 69 although 66 is outside the scale. A bend of 8192 is the centre and the
    // ends are twelve notes away, so one note takes about 8192 / 12 = 682.7; two times 683 is just
    // enough for two scale notes, 60 to 64.
    const Row rows[] = {
        { "chord play moves the step's note along the held chord", 4, 1, 8192, 0, { 60, 64, 67 } },
        { "chord play from another step note", 4, 1, 8192, 2, { 62, 66, 69 } },
        { "chromatic bend up an octave", 1, 2, 16383, 0, { 72 } },
        { "chromatic bend down an octave", 1, 2, 0, 0, { 48 } },
        { "scale bend up by two scale notes", 1, 3, 8192 + 2 * 683, 0, { 64 } },
        { "bend mode off", 1, 1, 16383, 0, { 60 } },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        PlayerRig rig;
        rig.config.steps[1].pitch = row.pitch;
        rig.keyboard.setKeyboardMode (row.keyboardMode);
        rig.keyboard.setPitchBendMode (row.bendMode);
        rig.keyboard.setScaleMask (cMajor);
        rig.keyboard.setRootNote (60);
        rig.keyboard.applyPendingChanges();
        if (row.keyboardMode == 4)
            for (int note : { 60, 64, 67 })
                rig.keyboard.handleMidiMessage (juce::MidiMessage::noteOn (1, note, (juce::uint8) 100), 0);
        // Sent before the first tick, because step 1 has to start with the bend already in place.
        rig.keyboard.handleMidiMessage (juce::MidiMessage::pitchWheel (1, row.bendValue), 0);

        // Stops short of the tick at 6000, so step 2 adds no note-on; the stop at that sample
        // releases what step 1 started.
        rig.run (0, samplesPerStep);
        rig.stop (samplesPerStep);
        EXPECT_EQ (rig.noteOnNotes(), row.expected);
        EXPECT_TRUE (hangingNotes (rig.events()).empty());
    }
}
