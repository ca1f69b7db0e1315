/*
 * Checks the default values of SequencerConfig and the rules by which it decides whether a step
 * sounds, what values it plays and what its automation sends. Each test builds its own config,
 * changes a few cells and reads the result back through the public methods, so no state passes
 * between tests. Steps count from 1, which leaves 0 free to end step lists. Random draws are
 * repeated until a wrong value would almost surely show, and are then compared as a set or against
 * their bounds.
 */
#include "engine/Random.h"
#include "engine/SequencerConfig.h"

#include <gtest/gtest.h>

#include <set>

using namespace varnix;

namespace
{
// One expected default. The cell is read into a plain int when the row is built, so a row holds a
// snapshot and not a reference to the config.
struct Row
{
    const char* field;
    int actual;
    int expected;
};

// Uses EXPECT and not ASSERT, so one wrong field doesn't hide the rows after it. A failure is
// reported at the line inside this loop, whichever test called it, so the field name in the
// message is what tells the rows apart.
void expectRows (std::initializer_list<Row> rows)
{
    for (const auto& row : rows)
        EXPECT_EQ (row.actual, row.expected) << row.field;
}
} // namespace

// The two masks of 4095 have their twelve low bits set, one per semitone, so by default no note is
// kept out of the scale or the pitch range. The range pairs listed here are also the bounds that
// the random draw tests rely on when they don't set their own.
TEST (SequencerConfigDefaults, PatternSettings)
{
    SequencerConfig c;
    expectRows ({
        { "hold", c.hold, 0 },
        { "mute", c.mute, 0 },
        { "muteNotes", c.muteNotes, 0 },
        { "muteAutomation", c.muteAutomation, 0 },
        { "lock", c.lock, 0 },
        { "scale", c.scale, 1 },
        { "scaleNotes", c.scaleNotes, 4095 },
        { "noteLength", c.noteLength, 5 },
        { "noteLengthNumerator", c.noteLengthNumerator, 1 },
        { "noteLengthDenominator", c.noteLengthDenominator, 1 },
        { "masterStepLength", c.masterStepLength, 16 },
        { "swingOn", c.swingOn, 0 },
        { "swing", c.swing, 0 },
        { "transpose", c.transpose, 0 },
        { "rootNote", c.rootNote, 0 },
        { "barCount", c.barCount, 1 },
        { "nextPattern", c.nextPattern, 99 },
        { "pitchRange", c.pitchRange, 4095 },
        { "octaveRangeMin", c.octaveRangeMin, -2 },
        { "octaveRangeMax", c.octaveRangeMax, 2 },
        { "durationRangeMin", c.durationRangeMin, 0 },
        { "durationRangeMax", c.durationRangeMax, 100 },
        { "velocityRangeMin", c.velocityRangeMin, 0 },
        { "velocityRangeMax", c.velocityRangeMax, 127 },
        { "swingRangeMin", c.swingRangeMin, 0 },
        { "swingRangeMax", c.swingRangeMax, 75 },
        { "dividerRangeMin", c.dividerRangeMin, 1 },
        { "dividerRangeMax", c.dividerRangeMax, 4 },
        { "noteRepeatRangeMin", c.noteRepeatRangeMin, 0 },
        { "noteRepeatRangeMax", c.noteRepeatRangeMax, 7 },
        { "octaveOffset", c.octaveOffset, 0 },
        { "patternNumber", c.patternNumber, 1 },
        { "automationCompensation", c.automationCompensation, 0 },
        { "patternChangeMode", c.patternChangeMode, 1 },
        { "swingResolution", c.swingResolution, 25 },
        { "stepOnProbabilityMode", c.stepOnProbabilityMode, 1 },
        { "noteRepeatMode", c.noteRepeatMode, 1 },
        { "previewStep", c.previewStep, 0 },
        { "previewPitch", c.previewPitch, -1 },
        { "quantisationMode", c.quantisationMode, 2 },
        { "arpTransport", c.arpTransport, 1 },
    });

    // Section 0 is the one exception among the reserved values: it starts at 1 while the others
    // start at 0.
    for (int s = 0; s < sectionCount; ++s)
    {
        EXPECT_EQ (c.sectionStepLength[s], 16) << "section " << s;
        EXPECT_EQ (c.sectionResetMode[s], 0) << "section " << s;
        EXPECT_EQ (c.sectionPlayMode[s], 2) << "section " << s;
        EXPECT_EQ (c.reservedSectionValues[s], s == 0 ? 1 : 0) << "section " << s;
    }
    // The section probabilities are read for one section fewer than sectionCount, while the on
    // probability is held in an array of its own.
    for (int i = 0; i < stepRecordCount; ++i)
    {
        EXPECT_EQ (c.onProbability[i], 0);
        for (int s = 0; s < sectionCount - 1; ++s)
            EXPECT_EQ (c.sectionProbability[s][i], 0);
    }
    for (const auto& cell : c.conSteps)
        EXPECT_EQ (cell, 0);
}

// Walks the whole record array, index 0 included, and expects each record to know its own
// position. The override rows pin the values that mean "nothing drawn": -1 for most fields, but -9
// for the octave, because negative octaves such as -1 are real values there.
TEST (SequencerConfigDefaults, StepRecords)
{
    SequencerConfig c;
    for (int i = 0; i < stepRecordCount; ++i)
    {
        const auto& s = c.steps[i];
        SCOPED_TRACE (testing::Message() << "step " << i);
        expectRows ({
            { "index", s.index, i },
            { "onMode", s.onMode, 1 },
            { "onRandom", s.onRandom, 0 },
            { "onLock", s.onLock, 0 },
            { "pitch", s.pitch, 0 },
            { "pitchRandom", s.pitchRandom, 0 },
            { "pitchLock", s.pitchLock, 0 },
            { "octave", s.octave, 0 },
            { "octaveRandom", s.octaveRandom, 0 },
            { "octaveLock", s.octaveLock, 0 },
            { "duration", s.duration, 0 },
            { "durationRandom", s.durationRandom, 0 },
            { "durationLock", s.durationLock, 0 },
            { "velocity", s.velocity, 0 },
            { "velocityRandom", s.velocityRandom, 0 },
            { "velocityLock", s.velocityLock, 0 },
            { "swing", s.swing, 0 },
            { "swingRandom", s.swingRandom, 0 },
            { "swingLock", s.swingLock, 0 },
            { "divider", s.divider, 1 },
            { "dividerRandom", s.dividerRandom, 0 },
            { "dividerLock", s.dividerLock, 0 },
            { "scaleBound", s.scaleBound, 1 },
            { "noteRepeat", s.noteRepeat, 0 },
            { "noteRepeatRandom", s.noteRepeatRandom, 0 },
            { "noteRepeatLock", s.noteRepeatLock, 0 },
            { "repeatTransposeDelay", s.repeatTransposeDelay, 0 },
            { "repeatTransposeStep", s.repeatTransposeStep, 1 },
            { "repeatTransposeMode", s.repeatTransposeMode, 1 },
            { "onOverride", s.onOverride, -1 },
            { "pitchOverride", s.pitchOverride, -1 },
            { "octaveOverride", s.octaveOverride, -9 },
            { "durationOverride", s.durationOverride, -1 },
            { "velocityOverride", s.velocityOverride, -1 },
            { "swingOverride", s.swingOverride, -1 },
            { "dividerOverride", s.dividerOverride, -1 },
            { "noteRepeatOverride", s.noteRepeatOverride, -1 },
        });
        for (const auto& cell : s.chord)
            EXPECT_EQ (cell, 0);
    }
}

// Track and target share an index: target t says where the values of track t go. lastSentValue
// starts at -1, outside the default 0 to 127 range, so it can't be mistaken for a value in that
// range.
TEST (SequencerConfigDefaults, AutomationTracksAndTargets)
{
    SequencerConfig c;
    for (int t = 0; t < automationTrackCount; ++t)
    {
        SCOPED_TRACE (testing::Message() << "track " << t);
        const auto& d = c.automationTracks[t];
        expectRows ({
            { "enabled", d.enabled, 0 },
            { "minValue", d.minValue, 0 },
            { "maxValue", d.maxValue, 127 },
            { "defaultValue", d.defaultValue, 0 },
            { "option", d.option, 0 },
            { "lastSentValue", d.lastSentValue, -1 },
            { "stepCount", d.stepCount, 16 },
            { "noteLength", d.noteLength, 100 },
            { "noteLengthNumerator", d.noteLengthNumerator, 1 },
            { "noteLengthDenominator", d.noteLengthDenominator, 1 },
            { "resetMode", d.resetMode, 0 },
        });
        for (int i = 0; i < stepRecordCount; ++i)
        {
            EXPECT_EQ (d.values[i], 0);
            EXPECT_EQ (d.stepModes[i], 0);
        }

        const auto& info = c.automationTargets[t];
        EXPECT_EQ (info.parameterId, 0);
        EXPECT_EQ (info.controller, 0);
        EXPECT_EQ (info.mode, 0);
        EXPECT_EQ (info.parameterMin, 0.0f);
        EXPECT_EQ (info.parameterMax, 1.0f);
        EXPECT_EQ (info.parameterValue, -1.0f);
        EXPECT_TRUE (info.midiInfo.isEmpty());
        for (const auto& text : info.parameterTexts)
            EXPECT_TRUE (text.isEmpty());
    }

    // The edition passed to the constructor changes the default target mode from 0 to 1. The MIDI
    // track test below depends on this.
    SequencerConfig standalone (Edition::standalone);
    for (const auto& info : standalone.automationTargets)
        EXPECT_EQ (info.mode, 1);
}

// Pass counts are indexed by step number, so the array is sized by stepRecordCount and has a place
// for step 16 as well as an unused index 0.
TEST (SequencerConfigDefaults, AFreshRecordIsAForwardBarOfSixteenOnSteps)
{
    SequencerConfig c;
    int passCounts[stepRecordCount] = {};
    for (int step = 1; step <= 16; ++step)
    {
        EXPECT_TRUE (c.isStepOn (step, passCounts)) << step;
        EXPECT_FALSE (c.isConStep (step)) << step;
    }
}

// A copy must own its cells: writing 10 into the copy leaves the source at 90.
TEST (SequencerConfig, CopiesCellByCell)
{
    SequencerConfig c;
    c.steps[5].velocity = 90;
    c.automationTargets[2].midiInfo = "synth";
    SequencerConfig copy (c);
    EXPECT_EQ (copy.steps[5].velocity, 90);
    EXPECT_EQ (copy.automationTargets[2].midiInfo, "synth");
    copy.steps[5].velocity = 10;
    EXPECT_EQ (c.steps[5].velocity, 90);
}

// The none value is a threshold, not a single marker. A velocity override of -5 lies below its
// none value of -1 and so gives the base 80 again. For the octave the threshold is -9, so -8 still
// counts as an override, while -9 and -20 both fall back to the base 1.
TEST (SequencerConfig, EffectiveValueIsTheOverrideUnlessNone)
{
    SequencerConfig c;
    auto& s = c.steps[3];
    s.velocity = 80;
    EXPECT_EQ (s.effective (sectionVelocity), 80);
    s.velocityOverride = 20;
    EXPECT_EQ (s.effective (sectionVelocity), 20);
    s.velocityOverride = -5;
    EXPECT_EQ (s.effective (sectionVelocity), 80);

    s.octave = 1;
    s.octaveOverride = -8;
    EXPECT_EQ (s.effective (sectionOctave), -8);
    s.octaveOverride = -9;
    EXPECT_EQ (s.effective (sectionOctave), 1);
    s.octaveOverride = -20;
    EXPECT_EQ (s.effective (sectionOctave), 1);
}

// The list holds step numbers in rising order, packed from index 0 and filled up with zeros. Of
// the candidates 3, 7, 10 and 12, step 7 drops out because its override of 0 wins over its base
// mode, and step 12 because it lies past the on length of 11. That leaves 3, 10.
TEST (SequencerConfig, SetConStepsListsConStepsWithinTheOnLength)
{
    SequencerConfig c;
    c.steps[3].onMode = 2;
    c.steps[7].onMode = 2;
    c.steps[10].onOverride = 2; // a drawn con
    c.steps[12].onMode = 2;     // beyond the on length
    c.steps[7].onOverride = 0;  // drawn off overrides the base con
    c.sectionStepLength[sectionOn] = 11;
    c.setConSteps();

    EXPECT_EQ (c.conSteps[0], 3);
    EXPECT_EQ (c.conSteps[1], 10);
    for (int i = 2; i < stepCount; ++i)
        EXPECT_EQ (c.conSteps[i], 0) << i;

    // A second call must rebuild the list and not append to it: with step 3 back to on, 10 moves
    // to the front and its old place has to be zero again, or a stale entry would remain.
    c.steps[3].onMode = 1;
    c.setConSteps();
    EXPECT_EQ (c.conSteps[0], 10);
    EXPECT_EQ (c.conSteps[1], 0);
}

// In mode 1 a drawn override of 2 makes the step a con. In mode 2 the same override is ignored and
// the base onMode decides, so the step becomes a con only once onMode itself is 2.
TEST (SequencerConfig, IsConStepFollowsTheProbabilityMode)
{
    SequencerConfig c;
    c.steps[4].onOverride = 2;
    EXPECT_TRUE (c.isConStep (4));
    c.stepOnProbabilityMode = 2;
    EXPECT_FALSE (c.isConStep (4));
    c.steps[4].onMode = 2;
    EXPECT_TRUE (c.isConStep (4));
    c.stepOnProbabilityMode = 3;
    EXPECT_TRUE (c.isConStep (4));
}

// With a count of 2, pass 0 plays the step as written and pass 1 plays the opposite: step 2 goes
// from on to off, step 3 from off to on. The caller supplies the pass number through the array, at
// the index of the step.
TEST (SequencerConfig, FixedCountProbabilityInvertsEveryOtherPass)
{
    SequencerConfig c;
    c.stepOnProbabilityMode = 3;
    c.onProbability[2] = 2;
    c.steps[2].onMode = 1;
    c.onProbability[3] = 2;
    c.steps[3].onMode = 0;

    int passCounts[stepRecordCount] = {};
    EXPECT_TRUE (c.isStepOn (2, passCounts));
    EXPECT_FALSE (c.isStepOn (3, passCounts));
    passCounts[2] = 1;
    passCounts[3] = 1;
    EXPECT_FALSE (c.isStepOn (2, passCounts));
    EXPECT_TRUE (c.isStepOn (3, passCounts));

    // A count of 1 or less never inverts; con steps never start a note.
    c.onProbability[2] = 1;
    // The pass count of step 2 is still 1 here, the pass that was inverted under a count of 2, so
    // the changed result comes from the count alone.
    EXPECT_TRUE (c.isStepOn (2, passCounts));
    c.steps[2].onMode = 2;
    EXPECT_FALSE (c.isStepOn (2, passCounts));
}

// A hit swaps on and off: step 2 is on with a sure hit and stays silent, step 3 is off with a sure
// hit and sounds. Step 5 is a con, and a hit must not turn it into a note.
TEST (SequencerConfig, PercentageProbabilityFlipsTheStepOnAHit)
{
    SequencerConfig c;
    c.stepOnProbabilityMode = 2;
    int passCounts[stepRecordCount] = {};

    // chance 0 never hits; chance 96 always hits (draw in 0..95).
    c.onProbability[1] = 0;
    c.onProbability[2] = 96;
    c.steps[3].onMode = 0;
    c.onProbability[3] = 96;
    c.steps[4].onMode = 0;
    c.onProbability[4] = 0;
    c.steps[5].onMode = 2;
    c.onProbability[5] = 96;
    // Both chances are extremes, so the outcome is fixed in spite of the draw. Repeating it
    // exposes a limit that is off by one, which would fail only now and then.
    for (int i = 0; i < 200; ++i)
    {
        EXPECT_TRUE (c.isStepOn (1, passCounts));
        EXPECT_FALSE (c.isStepOn (2, passCounts));
        EXPECT_TRUE (c.isStepOn (3, passCounts));
        EXPECT_FALSE (c.isStepOn (4, passCounts));
        EXPECT_FALSE (c.isStepOn (5, passCounts));
    }
}

// While global swing is off the step's effective swing is returned, 30 and then the override 50.
// Once it is on, the step's own values no longer count: the flag picks between the global 40 and
// 0.
TEST (SequencerConfig, StepSwingIsGlobalOnAlternateStepsWhenSwingIsOn)
{
    SequencerConfig c;
    c.steps[6].swing = 30;
    EXPECT_EQ (c.getStepSwing (6, false), 30);
    c.steps[6].swingOverride = 50;
    EXPECT_EQ (c.getStepSwing (6, true), 50);
    c.swingOn = 1;
    c.swing = 40;
    EXPECT_EQ (c.getStepSwing (6, true), 40);
    EXPECT_EQ (c.getStepSwing (6, false), 0);
}

// The default range 0 to 75 at resolution 25 holds four multiples. Comparing whole sets checks
// both that nothing else is drawn and that each of the four can be.
TEST (SequencerConfigRandom, SwingDrawsOnlyMultiplesOfTheResolution)
{
    SequencerConfig c;
    std::set<int> seen;
    for (int i = 0; i < 2000; ++i)
        seen.insert (c.randomSwing());
    EXPECT_EQ (seen, (std::set<int> { 0, 25, 50, 75 }));
}

// A resolution of 0 has to act as no grid at all, leaving only the range 10 to 12 as a limit.
TEST (SequencerConfigRandom, SwingResolutionZeroDoesNotDivideByZero)
{
    SequencerConfig c;
    c.swingResolution = 0;
    c.swingRangeMin = 10;
    c.swingRangeMax = 12;
    for (int i = 0; i < 200; ++i)
    {
        const int v = c.randomSwing();
        EXPECT_GE (v, 10);
        EXPECT_LE (v, 12);
    }
}

// The range may include 0, but a draw may not return it. With 0 to 2 the results are exactly 1 and
// 2.
TEST (SequencerConfigRandom, DividerIsNeverZero)
{
    SequencerConfig c;
    c.dividerRangeMin = 0;
    c.dividerRangeMax = 2;
    std::set<int> seen;
    for (int i = 0; i < 2000; ++i)
        seen.insert (c.randomDivider());
    EXPECT_EQ (seen, (std::set<int> { 1, 2 }));

    c.dividerRangeMax = 0; // only 0 in range: bounded, falls back to 1
    EXPECT_EQ (c.randomDivider(), 1);
}

// The table calls the draws through member pointers, so a method listed here must take no
// arguments and be const and noexcept. Both ends of a range must turn up, not just be respected.
// The widest range, velocity, has 128 values, so with even odds 5000 draws reach each about 39
// times.
TEST (SequencerConfigRandom, ValueDrawsStayInTheirRanges)
{
    SequencerConfig c;
    struct Row
    {
        const char* name;
        int (SequencerConfig::*draw)() const noexcept;
        int lo, hi;
    };
    const Row rows[] = {
        { "octave", &SequencerConfig::randomOctave, -2, 2 },
        { "duration", &SequencerConfig::randomDuration, 0, 100 },
        { "velocity", &SequencerConfig::randomVelocity, 0, 127 },
        { "noteRepeat", &SequencerConfig::randomNoteRepeat, 0, 7 },
    };
    for (const auto& row : rows)
    {
        std::set<int> seen;
        for (int i = 0; i < 5000; ++i)
        {
            const int v = (c.*row.draw)();
            EXPECT_GE (v, row.lo) << row.name;
            EXPECT_LE (v, row.hi) << row.name;
            seen.insert (v);
        }
        EXPECT_EQ (*seen.begin(), row.lo) << row.name;
        EXPECT_EQ (*seen.rbegin(), row.hi) << row.name;
    }
}

// Each range holds nothing but the field's none value. Returning it would read as "no override",
// so the draw must end and give 0 instead. The swing resolution is set to 1 so that -1 counts as a
// multiple and is refused for being none, not for missing the grid.
TEST (SequencerConfigRandom, DrawsThatCanOnlyHitTheNoneValueEnd)
{
    SequencerConfig c;
    c.octaveRangeMin = -9;
    c.octaveRangeMax = -9;
    c.durationRangeMin = -1;
    c.durationRangeMax = -1;
    c.swingResolution = 1;
    c.swingRangeMin = -1;
    c.swingRangeMax = -1;
    EXPECT_EQ (c.randomOctave(), 0);
    EXPECT_EQ (c.randomDuration(), 0);
    EXPECT_EQ (c.randomSwing(), 0);
}

// The result counts positions within the scale, not semitones. 2741 sets bits 0, 2, 4, 5, 7, 9 and
// 11. E is bit 4 but the third scale note, so it gives 2, and B at bit 11 gives 6.
TEST (SequencerConfigRandom, PitchIsADegreeOfAScaleNoteInTheRange)
{
    SequencerConfig c;
    c.scaleNotes = 2741;     // C major: C D E F G A B
    c.pitchRange = 0b10001;  // C and E
    std::set<int> seen;
    for (int i = 0; i < 1000; ++i)
        seen.insert (c.randomPitch());
    EXPECT_EQ (seen, (std::set<int> { 0, 2 })); // C is degree 0, E degree 2

    c.pitchRange = 1 << 11; // B only
    EXPECT_EQ (c.randomPitch(), 6);
}

// The scale has bits 1, 3 and 5 and the range bits 0, 2 and 4, so there is nothing to choose from.
// The draw must still end, and gives degree 0 even though bit 0 isn't in the scale.
TEST (SequencerConfigRandom, PitchWithNoCommonNoteFallsBackToTheRoot)
{
    SequencerConfig c;
    c.scaleNotes = 0b101010; // bit 0 not in the scale
    c.pitchRange = 0b010101; // no note in common
    EXPECT_EQ (c.randomPitch(), 0);
    c.scaleNotes = 0;
    EXPECT_EQ (c.randomPitch(), 0);
}

// The third argument is a single value to avoid, the fourth a list ended by 0. From 1 to 6,
// leaving out 5 and then 2 and 4 gives 1, 3 and 6.
TEST (SequencerConfigRandom, RandomInRangeAvoidsAndExcludes)
{
    IntCell exclusions[stepListSize] = { 2, 4, 0 };
    std::set<int> seen;
    for (int i = 0; i < 2000; ++i)
        seen.insert (randomInRange (1, 6, 5, exclusions));
    EXPECT_EQ (seen, (std::set<int> { 1, 3, 6 }));

    EXPECT_EQ (randomInRange (3, 1, -1), 3); // max 1: min
}

// The minimum is the last resort and is returned even when it is itself excluded or avoided, so
// callers can't take the result as proof that a value was allowed. While one allowed value remains
// it must be found, however many others are ruled out.
TEST (SequencerConfigRandom, RandomInRangeWithEverythingExcludedEnds)
{
    IntCell allCon[stepListSize] = { 1, 2, 3, 4, 0 };
    EXPECT_EQ (randomInRange (1, 4, -1, allCon), 1); // nothing allowed: the minimum

    IntCell mostCon[stepListSize] = { 1, 2, 4, 0 };
    EXPECT_EQ (randomInRange (1, 4, -1, mostCon), 3); // the only allowed value

    IntCell none[stepListSize] = {};
    EXPECT_EQ (randomInRange (2, 2, 2, none), 2); // a one-value range that is avoided
}

// The arguments are step numbers, one per kind of value, and -1 leaves that kind alone. The first
// is the pitch step, the fourth the velocity step, the seventh the on step, and the ninth is an on
// value that must not be drawn. Asking for a step whose random flag is off isn't a no-op: it
// clears the old override, as the pitch 4 on step 3 shows.
TEST (SequencerConfigRandom, DrawRandomStepValuesSetsOverridesOnlyWhereRandom)
{
    SequencerConfig c;
    c.steps[2].velocityRandom = 1;
    c.velocityRangeMin = 60;
    c.velocityRangeMax = 70;
    c.steps[3].pitchOverride = 4; // not random: becomes none
    c.steps[4].onRandom = 1;

    c.drawRandomStepValues (3, -1, -1, 2, -1, -1, 4, -1, 2);
    EXPECT_GE (c.steps[2].velocityOverride, 60);
    EXPECT_LE (c.steps[2].velocityOverride, 70);
    EXPECT_EQ (c.steps[3].pitchOverride, -1);
    EXPECT_GE (c.steps[4].onOverride, 0);
    EXPECT_LE (c.steps[4].onOverride, 1); // 2 avoided
    EXPECT_EQ (c.steps[2].octaveOverride, -9); // not asked for

    // One draw could miss 2 by luck, so the avoided value is tested over many.
    for (int i = 0; i < 300; ++i)
    {
        c.drawRandomStepValues (-1, -1, -1, -1, -1, -1, 4, -1, 2);
        EXPECT_NE (c.steps[4].onOverride, 2);
    }
}

// Kind 3 is the track default, 1 the stored step value and 2 a random value between the track's
// limits. A disabled track gives its default of 33 unless the third argument is true, which yields
// the stored 77 although the track is still disabled.
TEST (SequencerConfigAutomation, StepValueKinds)
{
    SequencerConfig c;
    auto& t = c.automationTracks[1];
    t.defaultValue = 33;
    t.values[4] = 77;
    t.stepModes[5] = 2;

    auto v = c.getAutomationStepValue (1, 4, false);
    EXPECT_EQ (v.kind, 3);
    EXPECT_EQ (v.value, 33.0f);
    v = c.getAutomationStepValue (1, 5, false); // disabled wins over "no value"
    EXPECT_EQ (v.kind, 3);
    v = c.getAutomationStepValue (1, 4, true);
    EXPECT_EQ (v.kind, 1);
    EXPECT_EQ (v.value, 77.0f);

    t.enabled = 1;
    t.stepModes[6] = 1;
    t.minValue = 10;
    t.maxValue = 12;
    for (int i = 0; i < 200; ++i)
    {
        v = c.getAutomationStepValue (1, 6, false);
        EXPECT_EQ (v.kind, 2);
        EXPECT_GE (v.value, 10.0f);
        EXPECT_LE (v.value, 12.0f);
    }
    t.maxValue = 5; // below the minimum: the minimum
    EXPECT_EQ (c.getAutomationStepValue (1, 6, false).value, 10.0f);
}

// Finds the first step, counting from 1, whose mode isn't 2. With steps 1 and 2 set to 2 the
// answer is 3. Cutting the track to two steps leaves none, hence -1, the same as for the bad track
// 8. The track is disabled throughout, so enabled plays no part.
TEST (SequencerConfigAutomation, FirstValueStep)
{
    SequencerConfig c;
    auto& t = c.automationTracks[0];
    EXPECT_EQ (c.firstValueStep (0), 1);
    t.stepModes[1] = 2;
    t.stepModes[2] = 2;
    EXPECT_EQ (c.firstValueStep (0), 3);
    t.stepCount = 2;
    EXPECT_EQ (c.firstValueStep (0), -1);
    EXPECT_EQ (c.firstValueStep (8), -1);
}

// Mode 1 needs a controller other than 0 to count. A mode 0 target with a parameter id is left out
// by default, as with track 6, but listed in the standalone edition, as with track 0. Standalone
// track 4 has mode 0 and no id, so it is left out too. The comparison also fixes the order, by
// rising track.
TEST (SequencerConfigAutomation, MidiAutomationTracks)
{
    SequencerConfig c;
    c.automationTargets[1].mode = 1;
    c.automationTargets[1].controller = 20;
    c.automationTargets[3].mode = 1; // controller 0: no target
    c.automationTargets[5].mode = 1;
    c.automationTargets[5].controller = 7;
    c.automationTargets[6].parameterId = 4; // device parameter
    EXPECT_EQ (c.getMidiAutomationTracks(), (juce::Array<int> { 1, 5 }));

    SequencerConfig standalone (Edition::standalone);
    standalone.automationTargets[0].mode = 0;
    standalone.automationTargets[0].parameterId = 3;
    standalone.automationTargets[2].controller = 9; // mode 1 by default here
    standalone.automationTargets[4].mode = 0;
    EXPECT_EQ (standalone.getMidiAutomationTracks(), (juce::Array<int> { 0, 2 }));
}

// Records are filled at index 0 as well, so a step number of 0 is refused by the range check and
// not because its record happens to be empty.
TEST (SequencerConfigSteps, StepNumbersOutsideOneToSixteenAreIgnored)
{
    struct Row
    {
        int step;
        bool valid;
    };
    const Row rows[] = { { -1, false }, { 0, false }, { 1, true }, { 16, true }, { 17, false }, { 1000, false } };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (testing::Message() << "step " << row.step);
        SequencerConfig c;
        for (int i = 0; i < stepRecordCount; ++i)
        {
            c.steps[i].velocityRandom = 1;
            c.steps[i].onMode = 2;
            c.steps[i].swing = 40;
        }
        c.velocityRangeMin = 60;
        c.velocityRangeMax = 70;

        c.drawRandomStepValues (-1, -1, -1, row.step, -1, -1, -1, -1, -1);
        for (int i = 0; i < stepRecordCount; ++i)
        {
            // Draws lie between 60 and 70, so any value other than -1 means that a draw took
            // place. Checking each record also catches a bad step number that ends up writing to a
            // neighbour.
            const bool drawn = c.steps[i].velocityOverride.get() != -1;
            EXPECT_EQ (drawn, row.valid && i == row.step) << "override of step " << i;
        }

        EXPECT_EQ (c.isConStep (row.step), row.valid);
        EXPECT_EQ (c.getStepSwing (row.step, false), row.valid ? 40 : 0);
        // Con steps never start a note, so the two valid steps are switched to plain on before
        // isStepOn is asked. This has to come after the isConStep check, which needs them as cons.
        // The null pass counts are fine here because the default probability mode doesn't use
        // them.
        c.steps[16].onMode = 1;
        c.steps[1].onMode = 1;
        EXPECT_EQ (c.isStepOn (row.step, nullptr), row.valid);
        EXPECT_EQ (c.findStep (row.step) != nullptr, row.valid);
    }
}

// The stored value equals the step number, so a result shows which cell was read. Bad input on an
// enabled track gives value 0, not the default 9. On a disabled track the default comes before the
// step check, so step 17 still yields 9.
TEST (SequencerConfigAutomation, BadTrackOrStepGivesNothing)
{
    struct Row
    {
        int track, step;
        bool enabled;
        int kind;
        float value;
    };
    const Row rows[] = {
        { -1, 1, true, automationNothing, 0.0f },   { 8, 1, true, automationNothing, 0.0f },
        { 2, 0, true, automationNothing, 0.0f },    { 2, 17, true, automationNothing, 0.0f },
        { 2, 16, true, automationStepValue, 16.0f }, { 2, 17, false, automationDefaultValue, 9.0f },
        { 2, 1, true, automationStepValue, 1.0f },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (testing::Message() << "track " << row.track << " step " << row.step);
        SequencerConfig c;
        for (int t = 0; t < automationTrackCount; ++t)
        {
            c.automationTracks[t].enabled = row.enabled ? 1 : 0;
            c.automationTracks[t].defaultValue = 9;
            for (int s = 1; s <= stepCount; ++s)
                c.automationTracks[t].values[s] = s;
        }
        const auto v = c.getAutomationStepValue (row.track, row.step, false);
        EXPECT_EQ (v.kind, row.kind);
        EXPECT_EQ (v.value, row.value);
    }
}
