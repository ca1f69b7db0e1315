/*
 * Runs the sequencer's player over ranges of samples and checks which automation messages come
 * out, at which sample and in which form. A test fills the rig's config, usually mutes the notes,
 * aims tracks at targets, calls run or stop and compares the collected events. The player
 * remembers the last value sent to a target, so what one call emits depends on the calls before
 * it. In the expected positions a step lasts 6000 samples and a beat 24000, and the end of a run
 * is exclusive.
 */
#include "PlayerRig.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

using namespace varnix;
using namespace varnix::test;

namespace
{
/** Automation messages only (no notes): every status 0x80..0x8f is one here, since the
    pattern's notes are muted by giving them no duration. */
std::vector<MidiEvent> automationEvents (const PlayerRig& rig)
{
    std::vector<MidiEvent> result;
    // Both forms of automation are kept: 0x8n carries the track in its low nibble, 0xb0 is a plain
    // controller change. Note-offs share the 0x8n range and would be taken for automation, which
    // is why tests that run the player call silenceNotes first.
    for (const auto& e : rig.events())
        if ((e.status & 0xf0) == 0x80 || (e.status & 0xf0) == 0xb0)
            result.push_back (e);
    return result;
}

// Steps are numbered from 1, so the loop includes stepCount and leaves index 0 alone.
void silenceNotes (SequencerConfig& config)
{
    for (int i = 1; i <= stepCount; ++i)
        config.steps[i].duration = 0;
}

// Points a track at a target and fills its steps. The track index counts from 0, while the status
// byte carries track + 1. Mode 0 stores number as a device parameter and any other mode stores it
// as a controller, so the "mode 2" row below still has a number set. Step modes, the default value
// and the reset mode are left as they were, and values has to fit into the track's step array.
void aim (SequencerConfig& config, int track, int mode, int number, bool enabled, std::vector<int> values)
{
    auto& target = config.automationTargets[track];
    target.mode = mode;
    (mode == 0 ? target.parameterId : target.controller) = number;
    auto& data = config.automationTracks[track];
    data.enabled = enabled ? 1 : 0;
    data.stepCount = (int) values.size();
    // Step values start at index 1, so values[0] becomes step 1.
    for (size_t i = 0; i < values.size(); ++i)
        data.values[i + 1] = values[i];
}
} // namespace

TEST (AutomationOutput, TrackFourSendsEachNewValueOnce)
{
    struct Row
    {
        const char* name;
        int mode, number;
        std::vector<int> values; // the track's steps
        std::vector<MidiEvent> expected; // over the first beat and a sample
    };
    // With 5, 5, 7, 7 the steps at 6000 and 18000 repeat the previous value and send nothing, and
    // at 24000 the track wraps to 5 again. Controller messages hold number and value, while
    // parameter messages hold the value in the first data byte and 0 in the second. The status is
    // 0x84 because the track index is 3.
    const Row rows[] = {
        { "controller 10",
          1,
          10,
          { 5, 5, 7, 7 },
          { { 0, 0x84, 10, 5 }, { 12000, 0x84, 10, 7 }, { 24000, 0x84, 10, 5 } } },
        { "device parameter 5",
          0,
          5,
          { 5, 5, 7, 7 },
          { { 0, 0x84, 5, 0 }, { 12000, 0x84, 7, 0 }, { 24000, 0x84, 5, 0 } } },
        { "controller value above 127 is sent as 127",
          1,
          10,
          { 200, 9 },
          { { 0, 0x84, 10, 127 },
            { 6000, 0x84, 10, 9 },
            { 12000, 0x84, 10, 127 },
            { 18000, 0x84, 10, 9 },
            { 24000, 0x84, 10, 127 } } },
        { "one value all along", 1, 10, { 64 }, { { 0, 0x84, 10, 64 } } },
        { "controller 0 is no target", 1, 0, { 1, 2 }, {} },
        { "mode 2 is no target", 2, 10, { 1, 2 }, {} },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        PlayerRig rig;
        silenceNotes (rig.config);
        aim (rig.config, 3, row.mode, row.number, true, row.values);
        // The extra sample takes in position 24000, where the next beat starts and the track
        // wraps.
        rig.run (0, samplesPerBeat + 1);
        EXPECT_EQ (automationEvents (rig), row.expected);
    }
}

TEST (AutomationOutput, TwoTracksOnOneTargetSendOnlyTheLowerTrack)
{
    struct Row
    {
        const char* name;
        int lower, higher;
    };
    const Row rows[] = { { "tracks 2 and 5", 1, 4 }, { "tracks 1 and 8", 0, 7 }, { "tracks 7 and 8", 6, 7 } };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        PlayerRig rig;
        silenceNotes (rig.config);
        // The higher track is set up first and has different values, so the result shows that the
        // track number decides, and whose values were sent.
        aim (rig.config, row.higher, 1, 20, true, { 90, 91, 92, 93 });
        aim (rig.config, row.lower, 1, 20, true, { 10, 11, 12, 13 });
        rig.run (0, samplesPerBeat);

        const int status = 0x80 | (row.lower + 1);
        EXPECT_EQ (automationEvents (rig), (std::vector<MidiEvent> { { 0, status, 20, 10 }, { 6000, status, 20, 11 },
                                                                      { 12000, status, 20, 12 },
                                                                      { 18000, status, 20, 13 } }));
    }
}

TEST (AutomationOutput, DisabledTracksSendTheirDefaultUnlessTheTargetIsTaken)
{
    struct Row
    {
        const char* name;
        bool firstEnabled;   // track 1, aimed at controller 30, steps 7 8, default 5
        int otherController; // track 3, steps 1 2
        bool otherEnabled;
        int otherDefault;
        std::vector<MidiEvent> expected;
    };
    // An enabled track wins over a disabled one whatever their numbers, and the lower number
    // decides only between tracks in the same state. A disabled track that gets the target sends
    // its default once, at the start, and not again on the second step.
    const Row rows[] = {
        { "disabled tracks on their own targets send their defaults once", false, 31, false, 44,
          { { 0, 0x81, 30, 5 }, { 0, 0x83, 31, 44 } } },
        { "track 1 disabled on the target: the other disabled track stays silent", false, 30, false, 44,
          { { 0, 0x81, 30, 5 } } },
        { "an enabled track owns the target", false, 30, true, 44, { { 0, 0x83, 30, 1 }, { 6000, 0x83, 30, 2 } } },
        { "both enabled: the lower sends", true, 30, true, 44, { { 0, 0x81, 30, 7 }, { 6000, 0x81, 30, 8 } } },
        { "a negative default sends nothing", false, 31, false, -1, { { 0, 0x81, 30, 5 } } },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        PlayerRig rig;
        silenceNotes (rig.config);
        aim (rig.config, 0, 1, 30, row.firstEnabled, { 7, 8 });
        rig.config.automationTracks[0].defaultValue = 5;
        aim (rig.config, 2, 1, row.otherController, row.otherEnabled, { 1, 2 });
        rig.config.automationTracks[2].defaultValue = row.otherDefault;
        // Two steps end just before sample 12000, so an enabled track gets to send each of its two
        // values once.
        rig.run (0, 2 * samplesPerStep);
        EXPECT_EQ (automationEvents (rig), row.expected);
    }
}

TEST (AutomationOutput, StepOfModeTwoSendsNothing)
{
    PlayerRig rig;
    silenceNotes (rig.config);
    aim (rig.config, 0, 1, 10, true, { 1, 2, 3, 4 });
    // Step modes count from 1 as well, so this silences the second step. Nothing appears at 6000,
    // and the value 3 follows on time at 12000.
    rig.config.automationTracks[0].stepModes[2] = 2;
    rig.run (0, samplesPerBeat);
    EXPECT_EQ (automationEvents (rig),
               (std::vector<MidiEvent> { { 0, 0x81, 10, 1 }, { 12000, 0x81, 10, 3 }, { 18000, 0x81, 10, 4 } }));
}

TEST (AutomationOutput, MuteSilencesTheTracks)
{
    // Each pass sets just one of the two flags, which shows that either is enough by itself.
    for (int which = 0; which < 2; ++which)
    {
        SCOPED_TRACE (which == 0 ? "mute" : "mute automation");
        PlayerRig rig;
        silenceNotes (rig.config);
        aim (rig.config, 0, 0, 3, true, { 1, 2 });
        (which == 0 ? rig.config.mute : rig.config.muteAutomation) = 1;
        rig.run (0, samplesPerBeat);
        EXPECT_TRUE (automationEvents (rig).empty());
    }
}

TEST (AutomationOutput, LearnSweepSilencesControllerTracksButKeepsTheirBookkeeping)
{
    PlayerRig rig;
    silenceNotes (rig.config);
    // Track 1 drives a controller and track 2 a device parameter, so that the sweep's effect on
    // the two kinds can be told apart.
    aim (rig.config, 0, 1, 10, true, { 1, 2 });
    aim (rig.config, 1, 0, 4, true, { 3, 4 });
    rig.player.automationLearnActive = 1;
    rig.run (0, samplesPerStep + 1);

    EXPECT_EQ (automationEvents (rig), (std::vector<MidiEvent> { { 0, 0x82, 3, 0 }, { 6000, 0x82, 4, 0 } }));
    // Step 2 at sample 6000 had the value 2. It is recorded both per target (mode 1, number 10)
    // and in the track itself, although no message went out.
    EXPECT_EQ (rig.player.getSentAutomationValue (1, 10), 2.0f);
    EXPECT_EQ (rig.config.automationTracks[0].lastSentValue, 2);

    // After the sweep the controller track sends only values that differ from those recorded.
    rig.player.automationLearnActive = 0;
    // The second run starts where the first one ended, at 6001. At 12000 both tracks wrap: the
    // controller track's 1 differs from the recorded 2 and is sent, ahead of the message of track
    // 2.
    rig.run (samplesPerStep + 1, 2 * samplesPerStep + 1);
    const auto events = automationEvents (rig);
    EXPECT_EQ (events.back(), (MidiEvent { 12000, 0x82, 3, 0 }));
    EXPECT_EQ (std::count_if (events.begin(), events.end(), [] (const MidiEvent& e) { return e.status == 0x81; }),
               1);
}

TEST (AutomationOutput, StandaloneSendsControllerChangesEveryStep)
{
    PlayerRig rig (Edition::standalone);
    silenceNotes (rig.config);
    aim (rig.config, 3, 1, 10, true, { 5, 5, 300 });
    rig.run (0, samplesPerStep * 3 + 1);
    // Here a repeated value is sent again, as the 5 at 6000 shows. 300 is cut to its low seven
    // bits, giving 44, instead of being capped at 127, and the status stays 0xb0 although the
    // track index is 3.
    EXPECT_EQ (automationEvents (rig), (std::vector<MidiEvent> { { 0, 0xb0, 10, 5 }, { 6000, 0xb0, 10, 5 },
                                                                  { 12000, 0xb0, 10, 300 & 0x7f },
                                                                  { 18000, 0xb0, 10, 5 } }));
}

TEST (AutomationOutput, ThePlayerFollowsEachChoiceOfItsPolicyOnItsOwn)
{
    // The Max for Live behaviour with one choice of the other plug-in: controller changes
    // in plain form, while a repeated value is still skipped.
    auto policy = EnginePolicy::forEdition (Edition::maxForLive);
    policy.sendsPlainControllerChanges = true;
    PlayerRig rig (policy);
    silenceNotes (rig.config);
    aim (rig.config, 3, 1, 10, true, { 5, 5, 300 });
    rig.run (0, samplesPerStep * 3 + 1);
    // Without a message at 6000 the skipping of repeats is still in force, while the status and
    // the masked 300 follow the changed choice.
    EXPECT_EQ (automationEvents (rig), (std::vector<MidiEvent> { { 0, 0xb0, 10, 5 },
                                                                  { 12000, 0xb0, 10, 300 & 0x7f },
                                                                  { 18000, 0xb0, 10, 5 } }));
}

TEST (AutomationOutput, SentValuesAreForgottenAtStop)
{
    PlayerRig rig;
    silenceNotes (rig.config);
    aim (rig.config, 0, 1, 10, true, { 9 });
    rig.run (0, 100);
    // Stopping clears the record of sent values. Without it the 9 at sample 200 would count as a
    // repeat and stay unsent.
    rig.stop (100);
    rig.run (200, 300);
    EXPECT_EQ (automationEvents (rig), (std::vector<MidiEvent> { { 0, 0x81, 10, 9 }, { 200, 0x81, 10, 9 } }));
}

TEST (AutomationOutput, StoppedValuesWhenTheLinkIsReady)
{
    struct Row
    {
        const char* name;
        bool enabled;
        int firstMode; // step mode of step 1
        int defaultValue;
        std::vector<MidiEvent> expected;
    };
    // While stopped, an enabled track offers its first step. A step of mode 1 has no fixed value
    // and falls back to the default, and one of mode 2 is passed over, so 11 from step 2 is used.
    // A negative default means there is nothing to send.
    const Row rows[] = {
        { "first step's value", true, 0, 50, { { 0, 0x81, 10, 9 } } },
        { "random first step: the default", true, 1, 50, { { 0, 0x81, 10, 50 } } },
        { "no-value first step: the next value step", true, 2, 50, { { 0, 0x81, 10, 11 } } },
        { "disabled: the default", false, 0, 50, { { 0, 0x81, 10, 50 } } },
        { "negative default: nothing", false, 0, -1, {} },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        PlayerRig rig;
        aim (rig.config, 0, 1, 10, row.enabled, { 9, 11 });
        rig.config.automationTracks[0].stepModes[1] = row.firstMode;
        rig.config.automationTracks[0].defaultValue = row.defaultValue;
        rig.player.running = 0;
        for (int i = 0; i < 100; ++i)
            rig.stop (i); // the link is not ready: nothing
        rig.midi.clear();
        // Positions start again from 0 in the loop below, so the expected sample 0 is the first
        // call after the link became ready. The other 99 calls have to stay silent.
        rig.player.linkReady = 1;
        for (int i = 0; i < 100; ++i)
            rig.stop (i); // sent once
        EXPECT_EQ (automationEvents (rig), row.expected);
    }
}

TEST (AutomationOutput, MessageLayout)
{
    struct Row
    {
        int type, track, number, value;
        int b0, b1, b2;
    };
    // The track part of the status stops at 15, so tracks 14 and 20 both give 0x8f. A controller
    // number keeps seven bits: 130 becomes 2. Controller values come out as their low byte capped
    // at 127: 200 gives 127 and 0x105 gives 5. The other types put the value, cut to seven bits,
    // in the first data byte and leave the second at 0.
    const Row rows[] = {
        { 1, 0, 20, 64, 0x81, 20, 64 },   { 1, 7, 20, 64, 0x88, 20, 64 },  { 1, 14, 20, 64, 0x8f, 20, 64 },
        { 1, 20, 20, 64, 0x8f, 20, 64 },  { 1, 3, 130, 200, 0x84, 2, 127 }, { 1, 3, 10, 0x17f, 0x84, 10, 127 },
        { 1, 3, 10, 0x105, 0x84, 10, 5 }, { 0, 3, 5, 99, 0x84, 99, 0 },      { 0, 3, 5, 200, 0x84, 200 & 0x7f, 0 },
        { 2, 0, 5, 7, 0x81, 7, 0 },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (testing::Message() << "type " << row.type << " track " << row.track << " value " << row.value);
        const auto m = makeAutomationMessage (row.type, row.track, row.number, row.value);
        EXPECT_EQ (m.bytes[0], row.b0);
        EXPECT_EQ (m.bytes[1], row.b1);
        EXPECT_EQ (m.bytes[2], row.b2);
    }
}

TEST (AutomationOutput, ResetModeRestartsTheTrackAtBarEnds)
{
    struct Row
    {
        int resetMode;
        int barCount;
        std::vector<int> secondStepOfBars; // value sent one step after bars 2 and 3 begin
    };
    // Three steps against a 16-step bar: without a restart bar 2 begins on the track's step 2.
    const Row rows[] = {
        { 0, 1, { 3, 1 } }, // 17th, 18th step: steps 2, 3; 33rd, 34th: 3, 1
        { 1, 1, { 2, 2 } },
        { 2, 2, { 3, 2 } }, // the bar count wraps only after bar 2
        { 2, 1, { 2, 2 } },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (testing::Message() << "reset mode " << row.resetMode << " bar count " << row.barCount);
        PlayerRig rig;
        silenceNotes (rig.config);
        rig.config.barCount = row.barCount;
        aim (rig.config, 0, 1, 10, true, { 1, 2, 3 });
        rig.config.automationTracks[0].resetMode = row.resetMode;
        // The second step of a bar is compared because the first may send nothing: step 16 of a
        // bar that began on track step 1 has the value 1, and after a restart step 17 is 1 again,
        // a skipped repeat. The run therefore goes one step and one sample into bar 3.
        rig.run (0, 2 * samplesPerBar + samplesPerStep + 1);

        std::vector<int> sent;
        for (const auto& e : automationEvents (rig))
            if (e.sample == samplesPerBar + samplesPerStep || e.sample == 2 * samplesPerBar + samplesPerStep)
                sent.push_back (e.data2);
        EXPECT_EQ (sent, row.secondStepOfBars);
    }
}

TEST (AutomationOutput, CompensationRunsTheTracksAhead)
{
    struct Row
    {
        int compensation;
        int firstChange; // sample of the step 2 value
    };
    // From 1 upwards the change comes compensation - 1 samples early: 6000 - (100 - 1) = 5901. A
    // compensation of 1 therefore gives the same result as 0.
    const Row rows[] = { { 0, 6000 }, { 1, 6000 }, { 100, 5901 }, { 1000, 5001 } };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (testing::Message() << "compensation " << row.compensation);
        PlayerRig rig;
        silenceNotes (rig.config);
        rig.config.automationCompensation = row.compensation;
        aim (rig.config, 0, 1, 10, true, { 1, 2 });
        rig.run (0, samplesPerStep + 1);

        const auto events = automationEvents (rig);
        // The size is asserted first because the lines below index into the events. The first
        // value stays at sample 0 whatever the compensation is.
        ASSERT_EQ (events.size(), 2u);
        EXPECT_EQ (events[0], (MidiEvent { 0, 0x81, 10, 1 }));
        EXPECT_EQ (events[1], (MidiEvent { row.firstChange, 0x81, 10, 2 }));
    }
}
