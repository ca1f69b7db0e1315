/*
 * Feeds a TrackClock beat phases by hand and checks what it queues and releases. Most tests set up
 * one step, call scheduleStepEvents to turn it into queued note-ons and note-offs, then call
 * advance with rising phases. The flag passed to advance is false on the first call of a run and
 * true after that. The released events are read after each advance, before the next call. Step
 * times are exact fractions of a beat, while event times are floats in beats.
 */
#include "engine/EnginePolicy.h"
#include "engine/TrackClock.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace varnix;

namespace
{
constexpr int samplesPerBeat = 24000; // 120 bpm at 48 kHz

// Pairs the time an event was scheduled for, in beats, with the loop index at which the clock let
// it go, so a test can check both.
struct Release
{
    bool noteOn;
    float time;
    int sample;
};

TrackClock makeStep (Fraction length, int duration, int divider, int swing, bool con = false, bool on = true,
                     bool lastMasterStep = false, bool nextCon = false)
{
    TrackClock clock;
    clock.setStepParameters (length, duration, divider, swing, con, on, 60, 100, {}, 4095, true, 0, lastMasterStep);
    // A next divider of 0 makes scheduleStepEvents queue nothing, so it has to be non-zero here
    // for the tests to see events.
    clock.next.divider = 1;
    clock.next.con = nextCon ? 1 : 0;
    return clock;
}

// Phases run from 0 up to 23999/24000, so an event due exactly at beat 1 is not collected. When
// both kinds are released on one sample, the note-off is listed first because it is tested first.
std::vector<Release> runOneBeat (TrackClock& clock)
{
    std::vector<Release> releases;
    for (int i = 0; i < samplesPerBeat; ++i)
    {
        clock.advance ((float) i / samplesPerBeat, i > 0);
        if (clock.noteOffReleased)
            releases.push_back ({ false, (float) clock.releasedNoteOff.time, i });
        if (clock.noteOnReleased)
            releases.push_back ({ true, (float) clock.releasedNoteOn.time, i });
    }
    return releases;
}

// Gives the first sample at or after a beat time. The small subtraction absorbs float rounding:
// 1/12 of a beat is sample 2000, and a product slightly above that would otherwise round up to
// 2001.
int sampleOf (float beats)
{
    return (int) std::ceil (beats * samplesPerBeat - 1.0e-3f);
}
} // namespace

TEST (TrackClock, DividerThreeReleasesThreeNotesEachAThirdOfTheStep)
{
    auto clock = makeStep ({ 1, 4 }, 100, 3, 0);
    clock.scheduleStepEvents (false);
    EXPECT_EQ (clock.subLength, (Fraction { 1, 12 }));
    EXPECT_EQ (clock.subDuration, (Fraction { 1, 12 }));

    const auto releases = runOneBeat (clock);

    struct Row
    {
        bool noteOn;
        float time;
    };
    // The 1/4 step splits into 1/12 sub-notes, and at 100 % duration each ends where the next
    // begins. Releases fall on samples 0, 2000, 4000 and 6000, with both kinds sharing 2000 and
    // 4000.
    const Row expected[] = {
        { true, 0.0f },          { false, 1.0f / 12.0f }, { true, 1.0f / 12.0f },
        { false, 1.0f / 6.0f },  { true, 1.0f / 6.0f },   { false, 1.0f / 4.0f },
    };
    ASSERT_EQ (releases.size(), std::size (expected));
    for (size_t i = 0; i < std::size (expected); ++i)
    {
        EXPECT_EQ (releases[i].noteOn, expected[i].noteOn) << "release " << i;
        EXPECT_FLOAT_EQ (releases[i].time, expected[i].time) << "release " << i;
        EXPECT_EQ (releases[i].sample, sampleOf (expected[i].time)) << "release " << i;
    }
}

TEST (TrackClock, SwingDelaysEachSubNoteAndNoteOffsStayInTheStep)
{
    auto clock = makeStep ({ 1, 4 }, 100, 1, 50);
    clock.scheduleStepEvents (false);
    // Swing 50 delays by half of the 1/4 sub-note, so the note sounds for only 1/8 before the step
    // end cuts it.
    EXPECT_EQ (clock.swingOffset, (Fraction { 1, 8 }));

    const auto releases = runOneBeat (clock);
    ASSERT_EQ (releases.size(), 2u);
    EXPECT_TRUE (releases[0].noteOn);
    EXPECT_FLOAT_EQ (releases[0].time, 0.125f);
    EXPECT_FALSE (releases[1].noteOn);
    EXPECT_FLOAT_EQ (releases[1].time, 0.25f); // not 3/8: the step ends at 1/4
}

TEST (TrackClock, NoteLengthAndDurationFractions)
{
    auto clock = makeStep ({ 1, 4 }, 50, 2, 0);
    // Set before scheduling, because the step end and the repeat times are worked out from it.
    clock.stepStart = { 3, 4 };
    clock.scheduleStepEvents (false);
    EXPECT_EQ (clock.stepEnd, (Fraction { 1, 1 }));
    EXPECT_EQ (clock.noteDuration, (Fraction { 1, 8 }));
    EXPECT_EQ (clock.subLength, (Fraction { 1, 8 }));
    EXPECT_EQ (clock.subDuration, (Fraction { 1, 16 }));
    // Repeats count from 1 here. The second starts at 3/4 + 1/8 = 7/8 and ends 1/16 later, at
    // 15/16.
    EXPECT_EQ (clock.getRepeatOnTime (1), (Fraction { 3, 4 }));
    EXPECT_EQ (clock.getRepeatOnTime (2), (Fraction { 7, 8 }));
    EXPECT_EQ (clock.getRepeatOffTime (2), (Fraction { 15, 16 }));
    EXPECT_FLOAT_EQ (clock.stepStartTime, 0.75f);
    EXPECT_FLOAT_EQ (clock.nextStepTime, 1.0f);
}

TEST (TrackClock, DurationZeroSchedulesNothing)
{
    auto clock = makeStep ({ 1, 4 }, 0, 1, 0);
    clock.scheduleStepEvents (false);
    EXPECT_EQ (clock.queueCount, 0);
}

TEST (TrackClock, NothingIsScheduledBeforeTheNextStepIsChosen)
{
    auto clock = makeStep ({ 1, 4 }, 100, 1, 0);
    clock.next.divider = 0;
    clock.scheduleStepEvents (false);
    EXPECT_EQ (clock.queueCount, 0);
    EXPECT_FLOAT_EQ (clock.nextStepTime, 0.0f); // step times not even computed
}

TEST (TrackClock, APhaseWrapCountsOneBeat)
{
    TrackClock clock;
    clock.advance (0.9f, false);
    clock.advance (0.95f, true);
    // The phase falls from 0.95 to 0.02, which adds one beat; position is then 1 + 0.02.
    clock.advance (0.02f, true);
    EXPECT_FLOAT_EQ (clock.beats, 1.0f);
    EXPECT_FLOAT_EQ (clock.position, 1.02f);

    clock.advance (0.5f, false); // a new run starts counting again
    EXPECT_FLOAT_EQ (clock.beats, 0.0f);
}

TEST (TrackClock, StandaloneIgnoresASmallStepBack)
{
    TrackClock clock;
    clock.ignoresSmallBackwardSteps = EnginePolicy::forEdition (Edition::standalone).ignoresSmallBackwardSteps;
    clock.advance (0.5f, false);
    // The ignored step leaves lastPhase at 0.5, so the following 0.1 is compared with 0.5 and
    // counts as a wrap.
    EXPECT_FALSE (clock.advance (0.49f, true));
    EXPECT_FLOAT_EQ (clock.beats, 0.0f);
    EXPECT_FLOAT_EQ (clock.lastPhase, 0.5f);
    clock.advance (0.1f, true);
    EXPECT_FLOAT_EQ (clock.beats, 1.0f);

    // With the default setting, even a drop of 0.01 counts as a new beat.
    TrackClock maxClock;
    maxClock.advance (0.5f, false);
    maxClock.advance (0.49f, true);
    EXPECT_FLOAT_EQ (maxClock.beats, 1.0f);
}

TEST (TrackClock, DueWhenTheNextStepTimeIsReached)
{
    auto clock = makeStep ({ 1, 4 }, 100, 1, 0);
    // Works out the next step time without queueing notes. Reaching 0.25 exactly is enough for
    // advance to return true.
    clock.updateStepTimes();
    EXPECT_FALSE (clock.advance (0.2f, false));
    EXPECT_TRUE (clock.advance (0.25f, true));
}

TEST (TrackClock, ALargeDividerIsPlayedAsEightWithEveryNoteOff)
{
    for (const int divider : { 9, 12, 100 })
    {
        auto clock = makeStep ({ 1, 1 }, 100, divider, 0);
        clock.scheduleStepEvents (false);
        // Eight sub-notes give eight note-ons and eight note-offs.
        EXPECT_EQ (clock.queueCount, 16) << divider;

        EXPECT_EQ (clock.subLength, (Fraction { 1, 8 })) << divider;

        std::vector<float> onTimes, offTimes;
        for (int i = 0; i < samplesPerBeat; ++i)
        {
            clock.advance ((float) i / samplesPerBeat, i > 0);
            if (clock.noteOnReleased)
                onTimes.push_back (clock.releasedNoteOn.time);
            if (clock.noteOffReleased)
                offTimes.push_back (clock.releasedNoteOff.time);
        }
        // The last note-off is due at 1.0, just past the loop's final phase. Wrapping to 0 brings
        // the position to exactly 1.0.
        clock.advance (0.0f, true); // the last note-off at the beat line
        if (clock.noteOffReleased)
            offTimes.push_back (clock.releasedNoteOff.time);

        ASSERT_EQ (onTimes.size(), 8u) << divider;
        ASSERT_EQ (offTimes.size(), 8u) << divider;
        for (size_t k = 0; k < 8; ++k)
        {
            EXPECT_FLOAT_EQ (onTimes[k], (float) k / 8.0f) << divider;
            EXPECT_FLOAT_EQ (offTimes[k], (float) (k + 1) / 8.0f) << divider;
        }
        EXPECT_EQ (clock.queueCount, 0) << divider;
    }
}

TEST (TrackClock, ConStepStartsNoNoteAndTiesIntoAFollowingCon)
{
    auto clock = makeStep ({ 1, 4 }, 100, 1, 0, /*con*/ true, true, false, /*nextCon*/ true);
    clock.scheduleStepEvents (false);
    EXPECT_EQ (clock.queueCount, 0);

    // With no con following, the tie ends here, so the step queues just the note-off.
    auto last = makeStep ({ 1, 4 }, 100, 1, 0, true, true, false, /*nextCon*/ false);
    last.scheduleStepEvents (false);
    ASSERT_EQ (last.queueCount, 1);
    EXPECT_EQ (last.queue[0].isNoteOff, 1);

    auto bar = makeStep ({ 1, 4 }, 100, 1, 0, true, true, /*lastMasterStep*/ true, true);
    bar.scheduleStepEvents (false);
    // The following con still holds back the note-off, which leaves a single event.
    ASSERT_EQ (bar.queueCount, 1); // a con on the last master step starts a note again
    EXPECT_EQ (bar.queue[0].isNoteOn, 1);
}

TEST (TrackClock, ASilentStepKeepsThePendingNoteOffOfThePreviousStep)
{
    auto clock = makeStep ({ 1, 4 }, 100, 1, 0);
    clock.scheduleStepEvents (true);
    clock.advance (0.0f, false); // releases the note-on only
    ASSERT_EQ (clock.queueCount, 1);
    EXPECT_EQ (clock.releasedNoteOn.muted, 1);

    // The new step is off and has note 62. Scheduling it must neither add events nor clear the
    // queue, or note 60 would never get its note-off at 0.25.
    clock.setStepParameters ({ 1, 4 }, 100, 1, 0, false, /*on*/ false, 62, 100, {}, 4095, true, 0, false);
    clock.addStepOffset ({ 1, 4 });
    clock.scheduleStepEvents (false);
    ASSERT_EQ (clock.queueCount, 1);
    clock.advance (0.25f, true);
    EXPECT_TRUE (clock.noteOffReleased);
    EXPECT_EQ (clock.releasedNoteOff.note, 60);
}

TEST (TrackClock, EventsCarryTheStepBlock)
{
    TrackClock clock;
    const ChordCells chord { 103, 105, 0 };
    clock.setStepParameters ({ 1, 2 }, 80, 2, 0, false, true, 64, 90, chord, 2741, true, 24, false);
    clock.next.divider = 1;
    clock.scheduleStepEvents (false);
    ASSERT_EQ (clock.queueCount, 4);
    // Each sub-note queues its note-on and then its note-off, so index 2 starts the second one.
    // Its subNoteIndex is 1 because that field counts from 0.
    const auto& second = clock.queue[2];
    EXPECT_EQ (second.isNoteOn, 1);
    EXPECT_EQ (second.note, 64);
    EXPECT_EQ (second.velocity, 90);
    EXPECT_EQ (second.duration, 80);
    EXPECT_EQ (second.scaleNotes, 2741);
    EXPECT_EQ (second.scaleBound, 1);
    EXPECT_EQ (second.root, 24);
    EXPECT_EQ (second.subNoteIndex, 1);
    EXPECT_EQ (second.chord, chord);
    EXPECT_FLOAT_EQ (second.time, 0.25f);
    EXPECT_FLOAT_EQ (clock.queue[3].time, 0.25f + 0.2f); // 80 % of the 1/4 sub-note
}
