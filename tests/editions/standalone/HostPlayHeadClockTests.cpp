#include "engine/HostPlayHeadClock.h"

#include "engine/PlayerRig.h"
#include "support/HostClockSteps.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

using namespace varnix;
using varnix::test::MidiEvent;

namespace
{
constexpr int sampleRateSetting = 1; // sequencer_transport_mode "sample rate"
constexpr int timeCodeSetting = 2;   // sequencer_transport_mode "time code"

const char* clockName (int setting)
{
    return setting == timeCodeSetting ? "time code" : "sample rate";
}

/** The host side: a play head that moves by the samples of each block at its tempo, and
    jumps back to the loop start when it reaches the loop end. Positions are computed from
    whole sample counts, so that a host that reaches 4.0 reports exactly 4.0. */
struct FakeHost
{
    double bpm = 120.0;
    double sampleRate = 48000.0;
    bool playing = true;
    double ppq = 0.0; // position at the start of the next block
    bool looping = false;
    double loopStart = 0.0;
    double loopEnd = 0.0;
    double reportedBpm = 120.0; // what the host tells the plug-in (may be nonsense)
    double reportOffset = 0.0;  // the position given is off the true one by this (a wobble)
    double rounding = 0.0;      // the position given is rounded to this many beats

    juce::AudioPlayHead::PositionInfo position() const
    {
        juce::AudioPlayHead::PositionInfo info;
        info.setBpm (reportedBpm);
        info.setIsPlaying (playing);
        const double given = ppq + reportOffset;
        info.setPpqPosition (rounding > 0.0 ? std::round (given / rounding) * rounding : given);
        info.setIsLooping (looping);
        if (looping)
            info.setLoopPoints (juce::AudioPlayHead::LoopPoints { loopStart, loopEnd });
        return info;
    }

    /** Moves the play head; a new position or tempo starts a new segment. */
    void advance (int samples)
    {
        if (!playing)
            return;
        if (ppq != segmentEnd || bpm != segmentBpm)
        {
            segmentStart = ppq;
            segmentBpm = bpm;
            segmentSamples = 0;
        }
        segmentSamples += samples;
        ppq = segmentStart + (double)segmentSamples * bpm / (60.0 * sampleRate);
        if (looping && ppq >= loopEnd)
        {
            ppq -= loopEnd - loopStart;
            segmentStart = ppq;
            segmentSamples = 0;
        }
        segmentEnd = ppq;
    }

private:
    double segmentStart = 0.0;
    double segmentBpm = 0.0;
    double segmentEnd = -1.0;
    std::int64_t segmentSamples = 0;
};

/** The processor's share of the stand-alone audio callback around the clock: a player on the
    default pattern in the stand-alone edition, its keyboard, and the block's output buffer. */
struct ClockRig
{
    explicit ClockRig (int transportSetting, double sampleRate = 48000.0)
        : config (Edition::standalone), player (config, &keyboard), clock (player, keyboard)
    {
        test::setDefaultPattern (config);
        keyboard.setKeyboardMode (1);
        keyboard.applyPendingChanges();
        output.ensureSize (1 << 16);
        clock.prepare (sampleRate, 512, transportSetting);
    }

    void setTransportMode (int mode)
    {
        keyboard.setTransportMode (mode);
        keyboard.applyPendingChanges();
    }

    void setLatchMode (int mode)
    {
        keyboard.setLatchMode (mode);
        keyboard.applyPendingChanges();
    }

    /** One host block; events carry absolute sample positions. */
    std::vector<MidiEvent> block (FakeHost& host, int numSamples, HostPlayHeadClock::BlockEvents events = {},
                                  bool givePosition = true)
    {
        output.clear();
        clock.readHostPosition (givePosition ? juce::Optional<juce::AudioPlayHead::PositionInfo> (host.position())
                                             : juce::Optional<juce::AudioPlayHead::PositionInfo>());
        clock.advance (numSamples, output, events);

        auto blockEvents = test::eventsOf (output);
        for (auto& e : blockEvents)
        {
            e.sample += (int)elapsed;
            all.push_back (e);
        }
        elapsed += numSamples;
        host.advance (numSamples);
        return blockEvents;
    }

    /** One block with what a host reports for it. */
    void block (const juce::AudioPlayHead::PositionInfo& report, int numSamples)
    {
        output.clear();
        clock.readHostPosition (juce::Optional<juce::AudioPlayHead::PositionInfo> (report));
        clock.advance (numSamples, output, {});
        for (auto e : test::eventsOf (output))
        {
            e.sample += (int) elapsed;
            all.push_back (e);
        }
        elapsed += numSamples;
    }

    /** The host bypasses the plug-in after the last block: what the clock sends then (the
        notes still sounding ended, a step waiting at that block's end played) is kept with
        the block's events. */
    void bypass()
    {
        output.clear();
        clock.bypass (output);
        for (auto e : test::eventsOf (output))
        {
            e.sample += (int) elapsed;
            all.push_back (e);
        }
    }

    /** Blocks up to untilSample; the last one is cut short there. */
    void run (FakeHost& host, std::int64_t untilSample, int blockSize)
    {
        while (elapsed < untilSample)
            block (host, (int)std::min<std::int64_t> (blockSize, untilSample - elapsed));
    }

    std::vector<int> noteOnSamples() const
    {
        std::vector<int> samples;
        for (const auto& e : all)
            if (e.status == 0x90 && e.data2 > 0)
                samples.push_back (e.sample);
        return samples;
    }

    std::vector<MidiEvent> noteOns() const
    {
        std::vector<MidiEvent> notes;
        for (const auto& e : all)
            if (e.status == 0x90 && e.data2 > 0)
                notes.push_back (e);
        return notes;
    }

    SequencerConfig config;
    KeyboardState keyboard;
    SequencerPlayer player;
    HostPlayHeadClock clock;
    juce::MidiBuffer output;
    std::vector<MidiEvent> all;
    std::int64_t elapsed = 0;
};

/** Every note-on lies within one sample of the expected samples, one for one. */
void expectNotesAt (const std::vector<int>& actual, const std::vector<double>& expected,
                    const std::string& context)
{
    std::string list;
    for (int a : actual)
        list += std::to_string (a) + " ";
    ASSERT_EQ (actual.size(), expected.size()) << context << ": " << list;
    for (size_t i = 0; i < actual.size(); ++i)
        EXPECT_NEAR (actual[i], expected[i], 1.0) << context << ", note " << i;
}

std::vector<double> grid (double first, double spacing, int count)
{
    std::vector<double> samples;
    for (int k = 0; k < count; ++k)
        samples.push_back (first + spacing * k);
    return samples;
}

void holdNote (KeyboardState& keyboard, int note, int sample)
{
    keyboard.handleMidiMessage (juce::MidiMessage::noteOn (1, note, (juce::uint8)100), sample);
}

void releaseNote (KeyboardState& keyboard, int note)
{
    keyboard.handleMidiMessage (juce::MidiMessage::noteOff (1, note), 0);
}
} // namespace

//==============================================================================
TEST (HostPlayHeadClock, PrepareChoosesTheClockFromTheSetting)
{
    struct Row
    {
        int setting;
        HostPlayHeadClock::Mode expected;
    };
    const Row rows[] = {
        { 1, HostPlayHeadClock::Mode::sampleRate },
        { 2, HostPlayHeadClock::Mode::timeCode },
        { 0, HostPlayHeadClock::Mode::sampleRate },
        { 3, HostPlayHeadClock::Mode::sampleRate },
    };
    for (const auto& row : rows)
    {
        ClockRig rig (row.setting);
        EXPECT_EQ (rig.clock.getMode(), row.expected) << "setting " << row.setting;
    }
}

TEST (HostPlayHeadClock, SixteenNotesPerBarWithoutDriftOverTenMinutes)
{
    for (int setting : { sampleRateSetting, timeCodeSetting })
    {
        ClockRig rig (setting);
        FakeHost host;
        const int notes = 4801; // up to and including the first step of bar 301
        rig.run (host, 28'800'000 + 3000, 512);

        const auto samples = rig.noteOnSamples();
        ASSERT_EQ (samples.size(), (size_t)notes) << clockName (setting);
        for (int k = 0; k < 16; ++k)
            EXPECT_EQ (samples[(size_t)k], 6000 * k) << clockName (setting) << ", step " << k + 1;
        for (size_t k = 0; k < samples.size(); ++k)
            ASSERT_NEAR (samples[k], 6000.0 * (double)k, 1.0) << clockName (setting) << ", note " << k;
        EXPECT_NEAR (samples.back(), 28'800'000.0, 1.0) << clockName (setting);
        EXPECT_EQ (rig.player.barCounter.get(), 1)
            << clockName (setting); // a one-bar pattern wraps every bar
    }
}

TEST (HostPlayHeadClock, StartOffTheBeatWaitsForTheNextWholeBeat)
{
    struct Row
    {
        double startPosition;
        double firstNoteSample;
    };
    const Row rows[] = {
        { 3.5, 12000.0 },                // released where the position reaches 4.0
        { 3.25, 18000.0 }, { 3.0, 0.0 }, // on the beat: at once
        { 4.00005, 0.0 },                // within the tolerance of a beat
        { 2.9999, 2.4 },                 // a hair before the beat waits for it
        { -0.5, 12000.0 },               // a count-in waits for position 0
    };

    for (int setting : { sampleRateSetting, timeCodeSetting })
    {
        for (const auto& row : rows)
        {
            ClockRig rig (setting);
            FakeHost host;
            host.ppq = row.startPosition;
            rig.run (host, 30000, 500);

            const auto context =
                std::string (clockName (setting)) + ", start " + std::to_string (row.startPosition);
            const auto samples = rig.noteOnSamples();
            ASSERT_FALSE (samples.empty()) << context;
            EXPECT_NEAR (samples.front(), row.firstNoteSample, 1.0) << context;
            ASSERT_FALSE (rig.all.empty()) << context;
            EXPECT_EQ (rig.all.front().status, 0x90) << context; // nothing before the first note
            EXPECT_NEAR (rig.player.startPhase, 0.0f, 1.0e-4) << context;
        }
    }
}

TEST (HostPlayHeadClock, HostStopSendsNoteOffsThenAllNotesOff)
{
    for (int setting : { sampleRateSetting, timeCodeSetting })
    {
        ClockRig rig (setting);
        FakeHost host;
        rig.run (host, 3072, 512); // the first note sounds until sample 6000

        host.playing = false;
        const auto stopBlock = rig.block (host, 512);
        const std::vector<MidiEvent> expected { { 0, 0x80, 60, 0 }, { 0, 0xb0, 0x7b, 0x00 } };
        std::vector<MidiEvent> relative;
        for (auto e : stopBlock)
            relative.push_back ({ e.sample - 3072, e.status, e.data1, e.data2 });
        EXPECT_EQ (relative, expected) << clockName (setting);

        rig.all.clear();
        rig.run (host, 3072 + 512 * 20, 512);
        EXPECT_TRUE (rig.all.empty()) << clockName (setting);
        EXPECT_FALSE (rig.clock.isSequencerRunning());
    }
}

TEST (HostPlayHeadClock, HostStopForgetsLatchedNotes)
{
    ClockRig rig (sampleRateSetting);
    rig.setLatchMode (2);
    FakeHost host;
    rig.block (host, 512);
    holdNote (rig.keyboard, 64, 0);
    releaseNote (rig.keyboard, 64); // kept by the latch
    ASSERT_EQ (rig.keyboard.getHeldCount(), 1);

    rig.block (host, 512);
    host.playing = false;
    rig.block (host, 512);
    EXPECT_EQ (rig.keyboard.getHeldCount(), 0);
}

TEST (HostPlayHeadClock, AStopForgetsAWaitingStart)
{
    for (int setting : { sampleRateSetting, timeCodeSetting })
    {
        ClockRig rig (setting);
        FakeHost host;
        host.ppq = 3.5; // waits for 4.0
        rig.run (host, 2000, 500);
        host.playing = false;
        rig.run (host, 4000, 500);
        host.playing = true;
        host.ppq = 5.25; // must wait for 6.0, not for the 4.0 of the earlier start
        rig.run (host, 40000, 500);

        const auto samples = rig.noteOnSamples();
        ASSERT_FALSE (samples.empty()) << clockName (setting);
        EXPECT_NEAR (samples.front(), 4000.0 + 18000.0, 1.0) << clockName (setting);
    }
}

TEST (HostPlayHeadClock, TempoChangeTakesEffectFromTheNextBlock)
{
    for (int setting : { sampleRateSetting, timeCodeSetting })
    {
        ClockRig rig (setting);
        FakeHost host;
        rig.run (host, 10000, 500);
        host.bpm = host.reportedBpm = 60.0; // the block from sample 10000 on plays at 60
        rig.run (host, 40000, 500);

        // At sample 10000 the pattern is 0.41667 beats in: the next step at 0.5 beats comes
        // 0.08333 beats later, now 4000 samples; steps then follow every 12000 samples.
        expectNotesAt (rig.noteOnSamples(), { 0.0, 6000.0, 14000.0, 26000.0, 38000.0 }, clockName (setting));
    }
}

// A host with a tempo map plays a tempo change at its own sample, inside a block: the next
// block's position lies between where the old tempo and where the new one would have run
// on to. That is no jump: no note goes missing waiting for a whole beat as after a jump, and
// the notes go on at the new tempo on the host's grid (the count takes up what the host ran
// on beyond it, or waits for the host to catch up), not off it by what the block played at
// the old tempo. Faster and slower, in blocks of 512, 2048 and 4096.
TEST (HostPlayHeadClock, ATempoChangeInsideABlockRunsOnOnTheHostsGrid)
{
    for (const int blockSize : { 512, 2048, 4096 })
    {
        for (const double newBpm : { 180.0, 80.0 })
        {
            const auto context = std::to_string (blockSize) + " samples, to " + std::to_string ((int)newBpm);
            ClockRig rig (sampleRateSetting);
            FakeHost host;
            const std::int64_t changeBlock = 10240 / blockSize * blockSize; // the block the change falls in
            const int changeAt = blockSize / 4;                              // the change's sample in it
            rig.run (host, changeBlock, blockSize);
            const double before = host.ppq;
            rig.block (host, blockSize);
            host.bpm = host.reportedBpm = newBpm;
            host.ppq = before + changeAt / 24000.0 + (blockSize - changeAt) * newBpm / 60.0 / 48000.0;
            const double hostAtNextBlock = host.ppq;
            rig.run (host, 72000, blockSize);

            // Sixteenths at 120 up to the block after the change (the plug-in learns of the
            // change there); from there each one not yet played where the host reaches it, at
            // once if the host is past it already.
            const double nextBlock = (double)(changeBlock + blockSize);
            std::vector<double> expected;
            double beat = 0.0;
            for (; beat * 24000.0 < nextBlock; beat += 0.25)
                expected.push_back (beat * 24000.0);
            for (;; beat += 0.25)
            {
                const double sample = nextBlock + std::max (0.0, beat - hostAtNextBlock) * 60.0 / newBpm * 48000.0;
                if (sample >= 72000.0)
                    break;
                expected.push_back (sample);
            }
            host.playing = false; // ends the last note
            rig.block (host, blockSize);
            expectNotesAt (rig.noteOnSamples(), expected, context);
            EXPECT_TRUE (test::hangingNotes (rig.all).empty()) << context;
        }
    }
}

// Through a tempo ramp a host may give the right position every block but the ramp's first
// tempo (Ardour 7.3 does): the positions come off the count by more every block, with the
// tempo unchanged. The count follows the host's own advance and rate: every sixteenth of the
// host's grid plays once, within the tolerance of its sample, through the ramp and after it.
TEST (HostPlayHeadClock, ARampTheHostGivesTheWrongTempoForIsFollowedOnItsGrid)
{
    for (const int blockSize : { 512, 2048 })
    {
        const auto context = std::to_string (blockSize) + " samples";
        ClockRig rig (sampleRateSetting);
        FakeHost host;
        constexpr double rampFrom = 96000.0, rampTo = 336000.0, end = 480000.0;

        // Each block's start on the host's timeline and its tempo, to find the grid.
        struct Segment
        {
            double sample, ppq, bpm;
        };
        std::vector<Segment> segments;
        while (rig.elapsed < (std::int64_t)end)
        {
            const double at = (double)rig.elapsed;
            const double progress = std::clamp ((at - rampFrom) / (rampTo - rampFrom), 0.0, 1.0);
            host.bpm = 120.0 - 60.0 * progress;
            host.reportedBpm = at < rampTo ? 120.0 : 60.0; // the ramp's first tempo until it ends
            segments.push_back ({ at, host.ppq, host.bpm });
            rig.block (host, blockSize);
        }
        host.playing = false; // ends the last note
        rig.block (host, blockSize);

        std::vector<double> expected;
        for (double beat = 0.0;; beat += 0.25)
        {
            auto segment = segments.begin();
            while (segment + 1 != segments.end() && (segment + 1)->ppq <= beat)
                ++segment;
            const double sample = segment->sample + (beat - segment->ppq) * 60.0 / segment->bpm * 48000.0;
            if (sample >= end)
                break;
            expected.push_back (sample);
        }

        const auto actual = rig.noteOnSamples();
        ASSERT_EQ (actual.size(), expected.size()) << context;
        for (size_t i = 0; i < actual.size(); ++i)
        {
            // The tolerance, 1/512 beat, at the slowest tempo: 94 samples.
            EXPECT_NEAR (actual[i], expected[i], 94.0) << context << ", note " << i;
        }
        EXPECT_TRUE (test::hangingNotes (rig.all).empty()) << context;
    }
}

TEST (HostPlayHeadClock, UnusableTempoKeepsTheLastGoodOne)
{
    const double rows[] = { 0.0, -120.0, std::numeric_limits<double>::quiet_NaN(),
                            std::numeric_limits<double>::infinity(),
                            -std::numeric_limits<double>::infinity() };
    for (int setting : { sampleRateSetting, timeCodeSetting })
    {
        for (double badTempo : rows)
        {
            ClockRig rig (setting);
            FakeHost host;
            rig.run (host, 10000, 500);
            host.reportedBpm = badTempo; // the host keeps playing at 120
            rig.run (host, 30000, 500);

            const auto context = std::string (clockName (setting)) + ", tempo " + std::to_string (badTempo);
            EXPECT_EQ (rig.clock.getTempo(), 120.0) << context;
            expectNotesAt (rig.noteOnSamples(), grid (0.0, 6000.0, 5), context);
        }
    }
}

TEST (HostPlayHeadClock, SampleRateZeroRunsAt44100)
{
    ClockRig rig (sampleRateSetting, 0.0);
    FakeHost host;
    host.sampleRate = 44100.0;
    rig.run (host, 30000, 441);
    expectNotesAt (rig.noteOnSamples(), grid (0.0, 5512.5, 6), "sample rate 0");
}

TEST (HostPlayHeadClock, WithoutPositionEveryFieldKeepsItsValue)
{
    ClockRig rig (sampleRateSetting);
    FakeHost host;
    host.ppq = 3.5;
    rig.block (host, 512);
    const double position = rig.clock.getHostPosition();

    rig.clock.readHostPosition (juce::Optional<juce::AudioPlayHead::PositionInfo>());
    rig.clock.readHostPosition (static_cast<juce::AudioPlayHead*> (nullptr));
    EXPECT_TRUE (rig.clock.isHostPlaying());
    EXPECT_EQ (rig.clock.getHostPosition(), position);
    EXPECT_EQ (rig.clock.getTempo(), 120.0);
}

TEST (HostPlayHeadClock, HostStartIsReportedForTheMidiInput)
{
    ClockRig rig (sampleRateSetting);
    FakeHost host;
    host.playing = false;
    rig.block (host, 512);
    host.playing = true;
    rig.clock.readHostPosition (juce::Optional<juce::AudioPlayHead::PositionInfo> (host.position()));
    EXPECT_TRUE (rig.clock.hostStartedInThisBlock());
    rig.clock.advance (512, rig.output, {});
    rig.clock.readHostPosition (juce::Optional<juce::AudioPlayHead::PositionInfo> (host.position()));
    EXPECT_FALSE (rig.clock.hostStartedInThisBlock());
}

//==============================================================================
TEST (HostPlayHeadClockTimeCode, HostLoopWrapsThePatternWithTheLoop)
{
    struct Row
    {
        double loopEnd;
        int blockSize;
        std::vector<double> expected;
    };
    std::vector<double> wholeBars;
    for (int pass = 0; pass < 3; ++pass)
        for (int step = 0; step < 16; ++step)
            wholeBars.push_back (pass * 96000.0 + step * 6000.0);

    const Row rows[] = {
        { 8.0, 480, wholeBars },
        { 8.0, 512, wholeBars },
    };

    for (const auto& row : rows)
    {
        ClockRig rig (timeCodeSetting);
        rig.config.steps[1].pitch = 2; // step 1 plays 62, the others 60
        FakeHost host;
        host.ppq = 4.0;
        host.looping = true;
        host.loopStart = 4.0;
        host.loopEnd = row.loopEnd;
        const auto passSamples = (std::int64_t)std::llround ((row.loopEnd - 4.0) * 24000.0);
        rig.run (host, 3 * passSamples - 100, row.blockSize);

        const auto context =
            "loop to " + std::to_string (row.loopEnd) + ", blocks of " + std::to_string (row.blockSize);
        expectNotesAt (rig.noteOnSamples(), row.expected, context);
        const auto notes = rig.noteOns();
        for (size_t i = 0; i < notes.size(); ++i)
            EXPECT_EQ (notes[i].data1, i % 16 == 0 ? 62 : 60) << context << ", note " << i;
    }
}

TEST (HostPlayHeadClockTimeCode, StartWaitingBeyondTheLoopEndBeginsAtTheLoopStart)
{
    ClockRig rig (timeCodeSetting);
    FakeHost host;
    host.ppq = 7.5; // waits for 8.0, which this loop never reaches
    host.looping = true;
    host.loopStart = 4.0;
    host.loopEnd = 8.0;
    rig.run (host, 30000, 480);

    const auto samples = rig.noteOnSamples();
    ASSERT_FALSE (samples.empty());
    EXPECT_EQ (samples.front(), 12000); // the host lands on 4.0 after 0.5 beats
}

TEST (HostPlayHeadClockTimeCode, SmallBackwardStepsProduceNoTick)
{
    ClockRig rig (timeCodeSetting);
    FakeHost host;
    rig.run (host, 7200, 480); // the host is at 0.3
    const float phaseBefore = rig.player.lastPhase;

    host.ppq = 0.2; // a step back of 0.1 beat
    rig.block (host, 480);
    EXPECT_EQ (rig.player.lastPhase, phaseBefore);

    rig.run (host, 20000, 480);
    // 0.25 has played once; 0.5 comes when the host reaches it, 0.3 beats after the step back.
    expectNotesAt (rig.noteOnSamples(), { 0.0, 6000.0, 7200.0 + 7200.0 }, "step back");
}

TEST (HostPlayHeadClockTimeCode, PositionsBeforeZeroGiveThePlayerPhasesInsideTheBeat)
{
    struct Row
    {
        const char* name;
        int transportMode;
        double start;
    };
    const Row rows[] = {
        { "sync to host from -2", 1, -2.0 },
        { "held notes from -1.5", 2, -1.5 },
    };

    for (const auto& row : rows)
    {
        ClockRig rig (timeCodeSetting);
        rig.setTransportMode (row.transportMode);
        if (row.transportMode == 2)
            holdNote (rig.keyboard, 50, 0);
        FakeHost host;
        host.ppq = row.start;

        for (int b = 0; b < 200; ++b)
        {
            rig.block (host, 480);
            ASSERT_GE (rig.player.lastPhase, 0.0f) << row.name << ", block " << b;
            ASSERT_LT (rig.player.lastPhase, 1.0f) << row.name << ", block " << b;
        }
        expectNotesAt (rig.noteOnSamples(), grid (0.0, 6000.0, 16), row.name);
    }
}

//==============================================================================
TEST (HostPlayHeadClockNoteOn, RunStartsAtTheFirstNoteOnAndStopsWhenReleased)
{
    for (int setting : { sampleRateSetting, timeCodeSetting })
    {
        ClockRig rig (setting);
        rig.setTransportMode (2);
        FakeHost host;
        host.playing = false;
        rig.block (host, 512);

        holdNote (rig.keyboard, 48, 100);
        HostPlayHeadClock::BlockEvents events;
        events.firstNoteOffset = 100;
        rig.block (host, 512, events);
        rig.run (host, 512 + 6200, 512);

        expectNotesAt (rig.noteOnSamples(), { 612.0, 6612.0 }, clockName (setting));

        releaseNote (rig.keyboard, 48);
        const auto stopBlock = rig.block (host, 512);
        ASSERT_FALSE (stopBlock.empty()) << clockName (setting);
        EXPECT_EQ (stopBlock.back().status, 0xb0) << clockName (setting);
        EXPECT_EQ (stopBlock.back().data1, 0x7b) << clockName (setting);
    }
}

TEST (HostPlayHeadClockNoteOn, QuantisedRunWaitsForTheHostsNextBeat)
{
    for (int setting : { sampleRateSetting, timeCodeSetting })
    {
        ClockRig rig (setting);
        rig.setTransportMode (2);
        FakeHost host;
        host.ppq = 3.25;
        HostPlayHeadClock::BlockEvents events;
        events.quantisationMode = 1;
        rig.block (host, 6000, events); // the host plays on alone up to 3.5

        holdNote (rig.keyboard, 48, 0);
        while (rig.elapsed < 30000)
            rig.block (host, 500, events);

        const auto samples = rig.noteOnSamples();
        ASSERT_FALSE (samples.empty()) << clockName (setting);
        EXPECT_NEAR (samples.front(), 18000.0, 1.0) << clockName (setting); // host position 4.0
    }
}

// Both clocks take a jump as a start there: off the beat, the pattern starts from its
// beginning at the next whole beat (the time-code clock used to wait for the beat fraction it
// had expected, x.5 here, which no host that started at 10.9 would do).
TEST (HostPlayHeadClock, AfterAJumpOffTheBeatThePatternStartsAtTheNextWholeBeat)
{
    for (int setting : { sampleRateSetting, timeCodeSetting })
    {
        ClockRig rig (setting);
        rig.config.steps[1].pitch = 2; // step 1 plays 62
        FakeHost host;
        rig.run (host, 60000, 480); // the host is at 2.5
        host.ppq = 10.9;
        rig.run (host, 100000, 480);

        std::vector<int> afterJump;
        for (int sample : rig.noteOnSamples())
            if (sample >= 60000)
                afterJump.push_back (sample);
        expectNotesAt (afterJump, grid (60000.0 + 2400.0, 6000.0, 7), clockName (setting));
        bool firstStepFirst = false;
        for (const auto& e : rig.noteOns())
            if (e.sample == 62400)
                firstStepFirst = e.data1 == 62;
        EXPECT_TRUE (firstStepFirst) << clockName (setting);
    }
}

TEST (HostPlayHeadClockNoteOn, QuantisedRunRestartsOnTheBeatWhenTheHostStarts)
{
    for (int setting : { sampleRateSetting, timeCodeSetting })
    {
        ClockRig rig (setting);
        rig.setTransportMode (2);
        rig.config.steps[1].pitch = 2; // step 1 plays 62
        HostPlayHeadClock::BlockEvents events;
        events.quantisationMode = 1;

        FakeHost host;
        host.playing = false;
        holdNote (rig.keyboard, 48, 0);
        rig.block (host, 4000, events); // runs free from sample 0 while the host is stopped

        host.playing = true;
        host.ppq = 2.5;
        while (rig.elapsed < 40000)
            rig.block (host, 500, events);

        // The host reaches 3.0 at sample 4000 + 12000: the pattern starts again there.
        bool restarted = false;
        for (const auto& e : rig.noteOns())
            if (e.sample == 16000)
                restarted = e.data1 == 62;
        EXPECT_TRUE (restarted) << clockName (setting);
        const auto samples = rig.noteOnSamples();
        EXPECT_EQ (samples.front(), 0) << clockName (setting);
    }
}

TEST (HostPlayHeadClock, RunsHandedToThePlayerWholePlayWhatOneTickPerSamplePlays)
{
    // The clock offers the player runs of samples inside one beat; the player's reference
    // tick, given every sample's phase from the same formula, is what must come out.
    auto shapePattern = [] (SequencerConfig& c)
    {
        test::setDefaultPattern (c);
        c.noteLength = 6; // eighth of a beat: many steps per block
        c.swingOn = 1;
        c.swing = 30;
        for (int i = 1; i <= stepCount; ++i)
        {
            c.steps[i].divider = 1 + i % 3;
            c.steps[i].duration = 40 + 4 * i;
            c.steps[i].pitch = i % 5;
        }
        c.automationTargets[0].mode = 1;
        c.automationTargets[0].controller = 7;
        c.automationTracks[0].enabled = 1;
        c.automationTracks[0].noteLength = 4;
        for (int s = 1; s <= stepCount; ++s)
            c.automationTracks[0].values[s] = 8 * s;
    };

    ClockRig rig (sampleRateSetting);
    shapePattern (rig.config);

    SequencerConfig referenceConfig (Edition::standalone);
    shapePattern (referenceConfig);
    KeyboardState referenceKeyboard;
    referenceKeyboard.setKeyboardMode (1);
    referenceKeyboard.applyPendingChanges();
    SequencerPlayer reference (referenceConfig, &referenceKeyboard);
    juce::MidiBuffer referenceOutput;
    referenceOutput.ensureSize (1 << 16);

    FakeHost host;
    juce::Random blocks (2024);
    double accumulated = 0.0;
    bool started = false;

    while (rig.elapsed < 20 * 48000)
    {
        if (blocks.nextInt (20) == 0)
            host.bpm = host.reportedBpm = 60.0 + blocks.nextInt (240);
        const int size = 1 + blocks.nextInt (blocks.nextBool() ? 64 : 4096);

        const double samplesPerBeat = 60.0 / host.reportedBpm * 48000.0;
        const double beatsPerSample = 1.0 / samplesPerBeat;
        const auto blockStart = rig.elapsed;
        const auto actual = rig.block (host, size);

        referenceOutput.clear();
        if (! started)
            reference.referenceTick (-1.0f, referenceOutput, 0);
        started = true;
        for (int k = 0; k < size; ++k)
            reference.referenceTick ((float) std::fmod (k * beatsPerSample + accumulated, 1.0), referenceOutput, k);
        accumulated += size / samplesPerBeat;

        auto expected = test::eventsOf (referenceOutput);
        for (auto& e : expected)
            e.sample += (int) blockStart;
        ASSERT_EQ (actual, expected) << "block at sample " << blockStart << " of " << size << " samples";
    }
    EXPECT_GT (rig.noteOns().size(), 300u);
}

//==============================================================================
TEST (HostPlayHeadClock, AfterAJumpTheNotesComeAsFromAHostThatStartedThere)
{
    // The host jumps at sample 120,320 (a block starts there); the reference is a host that
    // starts playing at the jump's target. A host that gives its position every block, and one
    // that gives it only in the first block and in the one after the jump (as an LV2 host
    // sends it where the transport changes): between, the position runs on.
    struct Row
    {
        const char* name;
        std::int64_t jumpSamples;
    };
    const Row rows[] = {
        { "forward a beat and a quarter", 30000 },
        { "back past two beats", -50000 },
        { "forward a little over two steps", 12500 },
        { "back a little over two steps", -12500 },
        { "to a sample on no step", 30256 - 320 },
        { "back onto a beat", 96000 - 120320 },
    };
    constexpr std::int64_t jumpAt = 235 * 512, length = 240000;

    for (const bool everyBlock : { true, false })
    {
        for (const auto& row : rows)
        {
            const auto context = std::string (row.name) + (everyBlock ? ", every block" : ", at changes");
            ClockRig rig (sampleRateSetting);
            FakeHost host;
            bool first = true;
            while (rig.elapsed < jumpAt)
            {
                rig.block (host, 512, {}, everyBlock || first);
                first = false;
            }
            host.ppq += (double) row.jumpSamples / 24000.0;
            const double target = host.ppq;
            first = true;
            while (rig.elapsed < length)
            {
                rig.block (host, 512, {}, everyBlock || first);
                first = false;
            }
            const auto end = rig.elapsed;
            host.playing = false; // ends the last note
            rig.block (host, 512);

            ClockRig reference (sampleRateSetting);
            FakeHost referenceHost;
            referenceHost.ppq = target;
            reference.run (referenceHost, end - jumpAt, 512);

            std::vector<double> expected;
            for (int s = 0; s < jumpAt; s += 6000)
                expected.push_back (s);
            for (int s : reference.noteOnSamples())
                expected.push_back ((double) (s + jumpAt));
            expectNotesAt (rig.noteOnSamples(), expected, context);
            EXPECT_TRUE (test::hangingNotes (rig.all).empty()) << context;
        }
    }
}

// A move of the host's position by less than a step (a sixteenth) is the host playing on: the
// notes stay on the host's grid; a grid point it skipped over plays at the block's first
// sample, one it went back over is not played again. (A move of a block, or of most of one,
// used to start the pattern again at the next whole beat: up to a beat of silence.)
TEST (HostPlayHeadClock, AMoveOfLessThanAStepPlaysOnOnTheHostsGrid)
{
    struct Row
    {
        const char* name;
        std::int64_t moveSamples;
    };
    const Row rows[] = {
        { "one block forward", 512 }, { "most of a block forward", 400 }, { "most of a step forward", 5000 },
        { "one block back", -512 },   { "most of a step back", -5000 },
    };
    constexpr std::int64_t moveAt = 235 * 512, length = 240000; // the host is at 5.013 beats

    for (int setting : { sampleRateSetting, timeCodeSetting })
    {
        for (const auto& row : rows)
        {
            const auto context = std::string (clockName (setting)) + ", " + row.name;
            ClockRig rig (setting);
            FakeHost host;
            rig.run (host, moveAt, 512);
            const double before = host.ppq;
            host.ppq += (double) row.moveSamples / 24000.0;
            rig.run (host, length, 512);
            host.playing = false; // ends the last note
            rig.block (host, 512);

            // Before the move: the grid up to where the host was. After it: the grid points
            // above that, where the host reaches them (at once where it skipped over them).
            std::vector<double> expected;
            double beat = 0.0;
            for (; beat < before; beat += 0.25)
                expected.push_back (beat * 24000.0);
            const double after = before + (double) row.moveSamples / 24000.0;
            for (;; beat += 0.25)
            {
                const double sample = (double) moveAt + std::max (0.0, (beat - after) * 24000.0);
                if (sample >= (double) length)
                    break;
                expected.push_back (sample);
            }
            expectNotesAt (rig.noteOnSamples(), expected, context);
            EXPECT_TRUE (test::hangingNotes (rig.all).empty()) << context;
        }
    }
}

TEST (HostPlayHeadClock, WithoutPositionsThePositionRunsOnAtTheTempo)
{
    // A host that gives its position only as it starts, and plays on: the notes come as from
    // one that gives it every block, and a start waiting for the beat finds it.
    for (const double start : { 0.0, 3.5, 2.2 })
    {
        ClockRig rig (sampleRateSetting);
        ClockRig everyBlock (sampleRateSetting);
        FakeHost host, otherHost;
        host.ppq = otherHost.ppq = start;
        for (int b = 0; b < 400; ++b)
        {
            rig.block (host, 480, {}, b == 0);
            everyBlock.block (otherHost, 480);
        }
        EXPECT_EQ (rig.noteOnSamples(), everyBlock.noteOnSamples()) << "start " << start;
        EXPECT_NEAR (rig.clock.getHostPosition(), otherHost.ppq - 480.0 / 24000.0, 1.0e-9) << "start " << start;
    }
}

TEST (HostPlayHeadClock, AfterABypassTheHostsPositionHasRunOnAndTheNextBlockStartsThere)
{
    // Bypassed at 96,000 while the host plays, enabled again at 122,400 with no position from
    // the host after its first block: the pattern starts again at the next beat, 144,000.
    ClockRig rig (sampleRateSetting);
    FakeHost host;
    bool first = true;
    while (rig.elapsed < 96000)
    {
        rig.block (host, 480, {}, first);
        first = false;
    }
    rig.output.clear();
    rig.clock.bypass (rig.output);
    EXPECT_EQ (test::eventsOf (rig.output).back().status, 0xb0);
    while (rig.elapsed < 122400)
    {
        rig.clock.followBypassedBlock (480);
        rig.elapsed += 480;
        host.advance (480);
    }
    while (rig.elapsed < 200000)
        rig.block (host, 480, {}, false);

    std::vector<double> expected;
    for (int s = 0; s < 96000; s += 6000)
        expected.push_back (s);
    for (int s = 144000; s < 200000; s += 6000)
        expected.push_back (s);
    expectNotesAt (rig.noteOnSamples(), expected, "bypassed from 96,000 to 122,400");
}

//==============================================================================
// The faults of hosts that play as hosts and musicians do: each shows what the clock must
// hold to, in both clocks.

// A host that does not split its block at the loop's end gives, in the block after the wrap,
// the loop's start plus what the block ran past the end. With its loop points the wrap is
// placed at its sample: every sixteenth plays, none late (one note per beat used to play).
TEST (HostPlayHeadClock, ALoopThatWrapsInsideABlockPlaysEverySixteenth)
{
    for (int setting : { sampleRateSetting, timeCodeSetting })
    {
        for (const double loopEnd : { 1.0, 2.0, 4.0 })
        {
            const auto context = std::string (clockName (setting)) + ", loop 0:" + std::to_string ((int) loopEnd);
            ClockRig rig (setting);
            FakeHost host;
            host.looping = true;
            host.loopStart = 0.0;
            host.loopEnd = loopEnd;
            rig.run (host, 300000, 512);
            host.playing = false;
            rig.block (host, 512);
            expectNotesAt (rig.noteOnSamples(), grid (0.0, 6000.0, 50), context);
            EXPECT_TRUE (test::hangingNotes (rig.all).empty()) << context;
        }
    }
}

// A host slaved to a clock gives positions off its true timeline by a little, every block:
// every sixteenth plays once, within the wobble (and 1/512 beat, 47 samples) of the grid. The
// same for positions rounded to a 96th of a beat. (37 of 40 used to play at ±64 samples,
// 10 of 40 at ±128, 60 of 160 rounded.)
TEST (HostPlayHeadClock, AWobblingPositionLosesNoSixteenth)
{
    struct Row
    {
        const char* name;
        double wobbleSamples;
        double rounding;
        int notes;
    };
    const Row rows[] = {
        { "±64 samples", 64.0, 0.0, 40 },
        { "±128 samples", 128.0, 0.0, 40 },
        { "±375 samples", 375.0, 0.0, 40 },
        { "rounded to 1/96 beat", 0.0, 1.0 / 96.0, 160 },
    };
    for (int setting : { sampleRateSetting, timeCodeSetting })
    {
        for (const auto& row : rows)
        {
            const auto context = std::string (clockName (setting)) + ", " + row.name;
            ClockRig rig (setting);
            FakeHost host;
            host.rounding = row.rounding;
            juce::Random random (77);
            while (rig.elapsed < row.notes * 6000)
            {
                host.reportOffset = row.wobbleSamples * (2.0 * random.nextDouble() - 1.0) / 24000.0;
                rig.block (host, 256);
            }
            const auto played = rig.elapsed;
            host.playing = false;
            rig.block (host, 256);

            const double tolerance = row.wobbleSamples + row.rounding / 2.0 * 24000.0 + 47.0;
            const auto actual = rig.noteOnSamples();
            ASSERT_EQ (actual.size(), (size_t) ((played + 5999) / 6000)) << context;
            for (size_t i = 0; i < actual.size(); ++i)
                EXPECT_NEAR (actual[i], 6000.0 * (double) i, tolerance) << context << ", note " << i;
            EXPECT_TRUE (test::hangingNotes (rig.all).empty()) << context;
        }
    }
}

// A pre-roll, or a project that starts before zero: positions far below zero are positions
// like any other (beat -99 used to be the clock's mark for none, and every block a jump).
TEST (HostPlayHeadClock, APreRollFromNegativeBeatsPlaysFromTheFirstBeat)
{
    struct Row
    {
        double start;
        double firstNoteSample;
        int notes;
    };
    const Row rows[] = {
        { -120.0, 0.0, 26 },          // on a beat: from its first sample
        { -99.0, 0.0, 26 },
        { -97.1, 0.1 * 24000.0, 26 }, // off the beat: from the next whole beat, -97
        { -0.5, 12000.0, 24 },
    };
    for (int setting : { sampleRateSetting, timeCodeSetting })
    {
        for (const auto& row : rows)
        {
            const auto context = std::string (clockName (setting)) + ", from " + std::to_string (row.start);
            ClockRig rig (setting);
            FakeHost host;
            host.ppq = row.start;
            rig.run (host, 153600, 512);
            expectNotesAt (rig.noteOnSamples(), grid (row.firstNoteSample, 6000.0, row.notes), context);
        }
    }
}

// One block of damaged tempo automation: the host runs away for a block and comes back. No
// block writes more than 64 events, no block loops, and the notes are back on the grid within
// a beat (the next block used to write thousands of events, or never return).
TEST (HostPlayHeadClock, ARunawayTempoBlockStaysBounded)
{
    struct Row
    {
        double runaway;
        int blockSize;
        double after;
    };
    const Row rows[] = {
        { 1.0e9, 512, 120.0 },  { 1.0e9, 2048, 100.0 }, { 1.0e9, 2048, 97.3 }, { 1.0e9, 2048, 188.0 },
        { 1.0e4, 512, 120.0 },  { 1.0e5, 512, 120.0 },  { 1.0e6, 512, 120.0 }, { 1.0e300, 512, 120.0 },
    };
    for (int setting : { sampleRateSetting, timeCodeSetting })
    {
        for (const auto& row : rows)
        {
            const auto context = std::string (clockName (setting)) + ", " + std::to_string (row.runaway) + " bpm, "
                                 + std::to_string (row.blockSize) + " samples, then " + std::to_string (row.after);
            ClockRig rig (setting);
            FakeHost host;
            rig.run (host, 51200, row.blockSize);
            host.bpm = host.reportedBpm = row.runaway;
            rig.block (host, row.blockSize);
            const auto runawayEnd = rig.elapsed;
            host.bpm = host.reportedBpm = row.after;
            const double backAt = host.ppq; // where the host is after the runaway block
            size_t most = 0;
            while (rig.elapsed < runawayEnd + 200000)
                most = std::max (most, rig.block (host, row.blockSize).size());
            EXPECT_LE (most, 64u) << context;

            // From the next whole beat on (the runaway is a jump), every sixteenth on the grid.
            const double samplesPerBeat = 60.0 / row.after * 48000.0;
            const bool inRange = std::isfinite (backAt) && std::abs (backAt) < HostPlayHeadClock::positionLimit;
            const double firstBeat = inRange ? std::ceil (backAt - 1.0e-4) : 0.0;
            std::vector<double> expected;
            for (double b = firstBeat; inRange; b += 0.25)
            {
                const double at = (double) runawayEnd + (b - backAt) * samplesPerBeat;
                if (at >= (double) rig.elapsed)
                    break;
                expected.push_back (at);
            }
            std::vector<int> after;
            for (int s : rig.noteOnSamples())
                if (s >= runawayEnd)
                    after.push_back (s);
            if (inRange)
                expectNotesAt (after, expected, context);
            else
                EXPECT_FALSE (after.empty()) << context; // positions out of range: the count runs on
        }
    }
}

// A host that gives the same start position in its first two blocks: the first step plays
// once (it used to play twice), also where the first block is longer than a step.
TEST (HostPlayHeadClock, AStartPositionRepeatedInTheFirstTwoBlocksPlaysTheFirstStepOnce)
{
    for (int setting : { sampleRateSetting, timeCodeSetting })
    {
        for (const int firstBlock : { 64, 512, 8192 })
        {
            const auto context = std::string (clockName (setting)) + ", first block " + std::to_string (firstBlock);
            ClockRig rig (setting);
            FakeHost host;
            rig.block (host, firstBlock);
            host.ppq = 0.0; // the same position again
            rig.run (host, 48000 + firstBlock, 512);
            // What the count played in the first block is not played again: no two notes
            // closer than a step (a repeated first step came a block after the first).
            const auto notes = rig.noteOnSamples();
            ASSERT_GE (notes.size(), 2u) << context;
            EXPECT_EQ (notes.front(), 0) << context;
            for (size_t i = 1; i < notes.size(); ++i)
                EXPECT_GE (notes[i] - notes[i - 1], 6000 - 1) << context << ", note " << i;
        }
    }
}

// The host starts off the beat and its positions wobble while the start waits for the beat:
// the first note is on the beat, and the ones after it stay on the grid (they used to come
// half a block early until the next stop).
TEST (HostPlayHeadClock, AWaitForTheBeatThatTheHostMovesStaysOnTheGrid)
{
    for (int setting : { sampleRateSetting, timeCodeSetting })
    {
        for (const int blockSize : { 512, 2048, 4096 })
        {
            const auto context = std::string (clockName (setting)) + ", " + std::to_string (blockSize) + " samples";
            ClockRig rig (setting);
            FakeHost host;
            host.ppq = 0.3;
            juce::Random random (5);
            while (rig.elapsed < 240000)
            {
                host.reportOffset = 64.0 * (2.0 * random.nextDouble() - 1.0) / 24000.0;
                rig.block (host, blockSize);
            }
            const auto actual = rig.noteOnSamples();
            ASSERT_FALSE (actual.empty()) << context;
            for (size_t i = 0; i < actual.size(); ++i)
                EXPECT_NEAR (actual[i], 0.7 * 24000.0 + 6000.0 * (double) i, 64.0 + 47.0) << context << ", note " << i;
        }
    }
}

// Values no host can really give are not used: a sample rate out of range runs at 44,100, a
// tempo out of range keeps the last usable one, a position out of range or a loop without a
// length is as none. Nothing crashes, and the notes stay on the grid.
TEST (HostPlayHeadClock, EveryValueTheHostGivesIsChecked)
{
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    for (const double rate : { nan, inf, -48000.0, 1.0, 1.0e12 })
    {
        ClockRig rig (sampleRateSetting, rate);
        FakeHost host;
        host.sampleRate = 44100.0;
        rig.run (host, 30000, 441);
        expectNotesAt (rig.noteOnSamples(), grid (0.0, 5512.5, 6), "sample rate " + std::to_string (rate));
    }
    for (int setting : { sampleRateSetting, timeCodeSetting })
    {
        for (const double bad : { nan, inf, -inf, 1.0e300, 1.0e10 })
        {
            const auto context = std::string (clockName (setting)) + ", position " + std::to_string (bad);
            ClockRig rig (setting);
            FakeHost host;
            rig.run (host, 12000, 500);
            const double truePosition = host.ppq;
            host.ppq = bad; // one block with a damaged position
            rig.block (host, 500);
            host.ppq = truePosition + 500.0 / 24000.0;
            rig.run (host, 30000, 500);
            expectNotesAt (rig.noteOnSamples(), grid (0.0, 6000.0, 5), context);
        }
        for (const auto& loop : { std::pair<double, double> { nan, 4.0 }, { 0.0, inf }, { 4.0, 0.0 }, { 1.0, 1.0 } })
        {
            const auto context = std::string (clockName (setting)) + ", loop " + std::to_string (loop.first) + ":"
                                 + std::to_string (loop.second);
            ClockRig rig (setting);
            FakeHost host;
            host.looping = true;
            host.loopStart = loop.first;
            host.loopEnd = loop.second;
            for (int b = 0; b < 60; ++b)
            {
                rig.clock.readHostPosition (juce::Optional<juce::AudioPlayHead::PositionInfo> (host.position()));
                rig.output.clear();
                rig.clock.advance (500, rig.output, {});
                for (auto e : test::eventsOf (rig.output))
                {
                    e.sample += (int) rig.elapsed;
                    rig.all.push_back (e);
                }
                rig.elapsed += 500;
                host.ppq += 500.0 / 24000.0;
            }
            expectNotesAt (rig.noteOnSamples(), grid (0.0, 6000.0, 5), context);
        }
    }
}

// A day of play: the beat times are held in double precision (and the part inside a beat as
// the player's phase rounds it), so a note after 24 hours is on its sample of the host's grid
// (single precision put it a sample early after 8.5 minutes, a millisecond after 4.5 hours).
TEST (HostPlayHeadClock, ADayOfPlayStaysOnTheGrid)
{
    ClockRig rig (sampleRateSetting);
    FakeHost host;
    constexpr std::int64_t day = 24LL * 3600LL * 48000LL;
    constexpr int blockSize = 8192;
    std::int64_t elapsed = 0;
    std::vector<std::int64_t> lastNotes;
    juce::MidiBuffer& output = rig.output;
    while (elapsed < day + 48000)
    {
        output.clear();
        rig.clock.readHostPosition (juce::Optional<juce::AudioPlayHead::PositionInfo> (host.position()));
        rig.clock.advance (blockSize, output, {});
        if (elapsed >= day - 48000)
            for (const auto metadata : output)
                if (metadata.getMessage().isNoteOn())
                    lastNotes.push_back (elapsed + metadata.samplePosition);
        elapsed += blockSize;
        host.advance (blockSize);
    }
    ASSERT_GE (lastNotes.size(), 15u); // about two seconds: fifteen sixteenths at least
    for (const auto sample : lastNotes)
        EXPECT_NEAR ((double) (sample % 6000), (sample % 6000) > 3000 ? 6000.0 : 0.0, 1.0) << "note at " << sample;
}


//==============================================================================
// Hosts whose reports stray from their true timeline the ways real hosts do.
namespace
{
/** A host with a true timeline (its position at every sample) that reports each block's first
    position rounded to its ticks (up, or to the nearest) and a tempo that may be stale. */
struct ScriptedHost
{
    std::function<double (double)> truePosition;  // beats at a sample
    std::function<double (double)> reportedTempo; // the tempo the host gives at a block's first sample
    double tick = 1.0 / 1920.0;
    bool roundUp = false;
    double sampleRate = 48000.0;
    double coarseUntil = 0.0;      // before this sample the positions are rounded up to coarseTick
    double coarseTick = 1.0 / 96.0;

    juce::AudioPlayHead::PositionInfo report (std::int64_t sample) const
    {
        const double truth = truePosition ((double) sample);
        juce::AudioPlayHead::PositionInfo info;
        info.setIsPlaying (true);
        info.setBpm (reportedTempo ((double) sample));
        if ((double) sample < coarseUntil)
            info.setPpqPosition (std::ceil (truth / coarseTick - 1.0e-9) * coarseTick);
        else
            info.setPpqPosition (roundUp ? std::ceil (truth / tick - 1.0e-9) * tick : std::round (truth / tick) * tick);
        return info;
    }

    /** The samples at which the true timeline reaches each sixteenth from `first` on, before `end`. */
    std::vector<double> sixteenths (double first, std::int64_t end) const
    {
        std::vector<double> samples;
        double low = 0.0;
        for (double beat = first;; beat += 0.25)
        {
            if (truePosition ((double) end) <= beat)
                break;
            double a = low, b = (double) end;
            for (int i = 0; i < 60; ++i)
                (truePosition (0.5 * (a + b)) < beat ? a : b) = 0.5 * (a + b);
            samples.push_back (std::ceil (b - 1.0e-6));
            low = a;
        }
        return samples;
    }
};

/** The default pattern with a velocity of its own on every step (10 + 7 per step), so that a
    note tells which step played it. */
void setStepsApart (SequencerConfig& config)
{
    for (int i = 1; i <= stepCount; ++i)
        config.steps[i].velocity = 10 + 7 * i;
}

int stepOf (const MidiEvent& note)
{
    return (note.data2 - 10) / 7;
}

/** Plays a scripted host in blocks of the sizes `blockSize` gives, with a position in the blocks
    `givesPosition` names (every block where it is empty; the others get no play head at all,
    as an LV2 host between its messages); returns the note-ons. */
std::vector<MidiEvent> playScripted (int setting, const ScriptedHost& host, std::int64_t end,
                                     const std::function<int (std::int64_t, int)>& blockSize,
                                     const std::function<bool (std::int64_t, int)>& givesPosition = {})
{
    ClockRig rig (setting, host.sampleRate);
    setStepsApart (rig.config);
    int index = 0;
    while (rig.elapsed < end)
    {
        const bool given = !givesPosition || givesPosition (rig.elapsed, index);
        const int n = (int) std::min<std::int64_t> (blockSize (rig.elapsed, index++), end - rig.elapsed);
        if (given)
        {
            rig.block (host.report (rig.elapsed), n);
            continue;
        }
        rig.output.clear();
        rig.clock.readHostPosition (juce::Optional<juce::AudioPlayHead::PositionInfo>());
        rig.clock.advance (n, rig.output, {});
        for (auto e : test::eventsOf (rig.output))
        {
            e.sample += (int) rig.elapsed;
            rig.all.push_back (e);
        }
        rig.elapsed += n;
    }
    return rig.noteOns();
}

/** The notes from a beat of the host's true timeline on (an eighth before it, so that an early
    one is seen). */
std::vector<MidiEvent> notesFrom (const std::vector<MidiEvent>& notes, const ScriptedHost& host, double beat)
{
    std::vector<MidiEvent> later;
    for (const auto& n : notes)
        if (host.truePosition ((double) n.sample) >= beat - 0.125)
            later.push_back (n);
    return later;
}

/** Every expected sixteenth once, in the pattern's step order (setStepsApart), within
    `tolerance` beats. */
void expectEverySixteenth (const std::vector<MidiEvent>& notes, const std::vector<double>& expected,
                           const std::function<double (double)>& beatsPerSampleAt, double tolerance,
                           const std::string& context)
{
    std::string list;
    for (const auto& n : notes)
        list += std::to_string (n.sample) + " ";
    ASSERT_EQ (notes.size(), expected.size()) << context << ": " << list;
    int within = 0;
    for (size_t i = 0; i < notes.size(); ++i)
    {
        const double off = std::abs ((double) notes[i].sample - expected[i]) * beatsPerSampleAt (expected[i]);
        within += off <= tolerance ? 1 : 0;
        EXPECT_LE (off, tolerance) << context << ", sixteenth " << i << " at " << notes[i].sample << ", expected "
                                   << expected[i];
        if (i > 0)
        {
            EXPECT_EQ (stepOf (notes[i]), stepOf (notes[i - 1]) % stepCount + 1)
                << context << ", sixteenth " << i << " at " << notes[i].sample << " plays another step";
        }
    }
    EXPECT_EQ (within, (int) expected.size()) << context;
}
} // namespace

// A host that gives a ramp's first tempo with every position (120 -> 240 BPM over 8 s, given
// as 120, positions in 1/1,920 beat): at 8,192-sample blocks the stale tempo plays late and
// never restarts, every sixteenth within 1/32 beat; at 1,024 within 1/100 beat.
TEST (HostPlayHeadClock, ARampGivenWithItsFirstTempoPlaysEverySixteenthInOrder)
{
    ScriptedHost host;
    const double rampSamples = 8.0 * host.sampleRate;
    // 120 + 15 t BPM (t in seconds): position = 2 t + t^2 / 8.
    host.truePosition = [&] (double s) {
        const double t = std::min (s, rampSamples) / host.sampleRate;
        const double rest = std::max (0.0, s - rampSamples) / host.sampleRate;
        return 2.0 * t + t * t / 8.0 + 4.0 * rest;
    };
    host.reportedTempo = [] (double) { return 120.0; };
    const auto rate = [&] (double s) { return (120.0 + 15.0 * std::min (s, rampSamples) / host.sampleRate) / 60.0 / host.sampleRate; };
    const auto end = (std::int64_t) rampSamples;
    const auto expected = host.sixteenths (0.0, end);
    ASSERT_EQ (expected.size(), 96u);

    struct Row
    {
        int blockSize;
        double tolerance;
    };
    for (const auto row : { Row { 8192, 1.0 / 32.0 }, Row { 1024, 1.0 / 100.0 } })
        for (const int setting : { sampleRateSetting, timeCodeSetting })
        {
            const auto context = std::string (clockName (setting)) + ", " + std::to_string (row.blockSize) + " samples";
            const auto notes = playScripted (setting, host, end, [&] (std::int64_t, int) { return row.blockSize; });
            expectEverySixteenth (notes, expected, rate, row.tolerance, context);
        }
}

// A tempo step 120 -> 240 BPM the host reports one or three 8,192-sample blocks late: every
// sixteenth plays once, in order (a block's stale tempo is played late, never as a jump).
TEST (HostPlayHeadClock, ATempoStepReportedLateLosesNoSixteenth)
{
    for (const int blocksLate : { 1, 3 })
        for (const int setting : { sampleRateSetting, timeCodeSetting })
        {
            ScriptedHost host;
            const double step = 10.0 * 8192.0; // the tempo steps at a block's first sample
            host.truePosition = [&] (double s) { return s < step ? s / 24000.0 : step / 24000.0 + (s - step) / 12000.0; };
            host.reportedTempo = [&] (double s) { return s < step + blocksLate * 8192.0 ? 120.0 : 240.0; };
            const auto rate = [&] (double s) { return s < step ? 1.0 / 24000.0 : 1.0 / 12000.0; };
            const std::int64_t end = 30 * 8192;
            const auto context = std::string (clockName (setting)) + ", " + std::to_string (blocksLate) + " blocks late";
            const auto notes = playScripted (setting, host, end, [] (std::int64_t, int) { return 8192; });
            // Late by what a stale block misplaces, but every one there: half a beat at most.
            expectEverySixteenth (notes, host.sixteenths (0.0, end), rate, 0.5, context);
        }
}

// A host that rounds its positions up to 1/96 beat for a while, then gives them to Ardour's
// 1/1,920 beat through a ramp down it gives the first tempo of (120 -> 90 BPM over 12 beats):
// the change of rounding is no rate. Wherever the ramp starts (40 places 617 samples apart, none
// a whole 1/96 beat) against blocks of a host under load (20 ways round), the count never runs
// faster than the tempo the host gives while its positions slow below it, and every sixteenth
// plays once, in order, within what a block at the stale tempo misplaces.
TEST (HostPlayHeadClock, ACoarseRoundingThenFinePositionsThroughARampDownIsNoFasterRate)
{
    const int sizes[] { 4106, 2314, 429, 739, 413, 5, 3747, 422, 4, 395, 591, 89, 2007, 4, 1, 28, 802, 34, 244, 7931 };
    const int longest = *std::max_element (std::begin (sizes), std::end (sizes));
    for (int place = 0; place < 40; ++place)
        for (int turn = 0; turn < (int) std::size (sizes); ++turn)
            for (const int setting : { sampleRateSetting, timeCodeSetting })
            {
                ScriptedHost host;
                const double sr = host.sampleRate;
                const double rampFrom = 3.0 * sr + 617.0 * place; // the rounding changes there too
                const double rampBeat = rampFrom / 24000.0;
                // A DAW's ramp: the rate changes evenly with the beat, r = 2 + k d beats a second.
                constexpr double k = -1.0 / 24.0, rampBeats = 12.0;
                const double rampSeconds = std::log (1.0 + k * rampBeats / 2.0) / k;
                host.truePosition = [&] (double s) {
                    const double t = (s - rampFrom) / sr;
                    if (t <= 0.0)
                        return s / 24000.0;
                    if (t <= rampSeconds)
                        return rampBeat + 2.0 * std::expm1 (k * t) / k;
                    return rampBeat + rampBeats + 1.5 * (t - rampSeconds);
                };
                host.reportedTempo = [] (double) { return 120.0; };
                host.coarseUntil = rampFrom;
                const auto rate = [&] (double s) { return 2.0 * std::exp (k * std::clamp ((s - rampFrom) / sr, 0.0, rampSeconds)) / sr; };
                const auto end = (std::int64_t) (rampFrom + 2.0 * sr);

                ClockRig rig (setting, sr);
                setStepsApart (rig.config);
                const auto context = std::string (clockName (setting)) + ", ramp from " + std::to_string ((int) rampFrom)
                                     + ", blocks from the " + std::to_string (turn) + "th";
                int index = turn;
                double fastest = 0.0; // beats per sample, through the ramp
                while (rig.elapsed < end)
                {
                    const int n = (int) std::min<std::int64_t> (sizes[index++ % std::size (sizes)], end - rig.elapsed);
                    const bool inRamp = (double) rig.elapsed >= rampFrom;
                    rig.block (host.report (rig.elapsed), n);
                    if (inRamp)
                        fastest = std::max (fastest, rig.clock.getBeatsPerSample());
                }
                EXPECT_LE (fastest * 60.0 * sr, 120.0 + 1.0e-9) << context << ": the count ran ahead of the tempo given";
                // A block at the stale tempo misplaces by its length times the tempo's lead on
                // the host's rate (at most where the run ends), and a tick.
                const double tolerance = longest * (2.0 / sr - rate ((double) end)) + host.tick;
                const double from = std::ceil (rampBeat);
                expectEverySixteenth (notesFrom (rig.noteOns(), host, from), host.sixteenths (from, end), rate, tolerance, context);
            }
}

// A host whose positions move at another rate than its tempo, steadily (an LV2 host counting
// eighths with a quarter-note tempo: twice or half the rate) or through a ramp given with its
// first tempo, in blocks followed by a short one (1,024 + 1, 4,096 + 64): once the host has
// played half a second, every sixteenth is within 1/100 beat of its grid. Positions rounded to
// 1/96 beat at the host's own tempo are no other rate: every block runs at the tempo.
TEST (HostPlayHeadClock, AHostMovingAtAnotherRateThanItsTempoIsFollowed)
{
    struct Row
    {
        const char* name;
        double ratio;    // the positions' rate over the tempo's (0: a ramp 120 -> 180 over 6 s)
        int block, tail; // each block followed by one of `tail` samples (0: none)
    };
    const Row rows[] {
        { "twice the tempo", 2.0, 1024, 0 },     { "half the tempo", 0.5, 1024, 0 },
        { "twice the tempo, split", 2.0, 1024, 1 }, { "a ramp, 1,024 + 1", 0.0, 1024, 1 },
        { "a ramp, 4,096 + 64", 0.0, 4096, 64 },  { "a ramp, 256", 0.0, 256, 0 },
        { "a ramp, 64", 0.0, 64, 0 },
    };
    for (const auto& row : rows)
        for (const int setting : { sampleRateSetting, timeCodeSetting })
        {
            ScriptedHost host;
            const double sr = host.sampleRate;
            if (row.ratio > 0.0)
                host.truePosition = [&] (double s) { return s / sr * 2.0 * row.ratio; };
            else
                host.truePosition = [&] (double s) {
                    const double t = std::min (s / sr, 6.0), rest = std::max (0.0, s / sr - 6.0);
                    return 2.0 * t + t * t / 12.0 + 3.0 * rest;
                };
            host.reportedTempo = [] (double) { return 120.0; };
            const auto rate = [&] (double s) {
                return row.ratio > 0.0 ? 2.0 * row.ratio / sr : (120.0 + 10.0 * std::min (s / sr, 6.0)) / 60.0 / sr;
            };
            const auto end = (std::int64_t) (7.0 * sr);
            const auto notes = playScripted (setting, host, end, [&] (std::int64_t, int index) {
                return row.tail > 0 && index % 2 == 1 ? row.tail : row.block;
            });
            const auto context = std::string (clockName (setting)) + ", " + row.name;
            // From the first whole beat after the first second on.
            const double from = std::ceil (host.truePosition (sr));
            std::vector<MidiEvent> later;
            for (const auto& n : notes)
                if (host.truePosition ((double) n.sample) >= from - 0.125)
                    later.push_back (n);
            expectEverySixteenth (later, host.sixteenths (from, end), rate, 1.0 / 100.0, context);
        }

    for (const int setting : { sampleRateSetting, timeCodeSetting })
    {
        ClockRig rig (setting);
        FakeHost host;
        host.rounding = 1.0 / 96.0;
        int otherRate = 0;
        for (int b = 0; b < 3750; ++b)
        {
            rig.block (host, 256);
            otherRate += std::abs (rig.clock.getBeatsPerSample() - 1.0 / 24000.0) > 1.0e-12 ? 1 : 0;
        }
        EXPECT_EQ (otherRate, 0) << clockName (setting);
    }
}

// An LV2 host (no loop points) that ends a block on the loop's end and gives positions
// rounded to its ticks (up, or to the nearest 1/1,920 beat): the step after the loop's end is
// never played before the wrap; every pass plays its own sixteenths, each once.
TEST (HostPlayHeadClock, ALoopSplitAtItsEndWithoutLoopPointsPlaysNoStrayNote)
{
    struct Row
    {
        const char* name;
        double loopStart, loopEnd;
        int notesPerPass;
        double nudgeTicks = 0.0; // the host moves by this many ticks halfway through each pass
        double speed = 1.0;      // the host's positions move at this times the tempo it gives
    };
    const Row rows[] {
        { "one beat", 5.0, 6.0, 4 },
        { "one bar", 4.0, 8.0, 16 },
        { "one beat off the beat", 5.5, 6.5, 2 }, // each pass starts at the next whole beat
        // Moved back: where inside its tick the host is, as its positions told it, holds no more.
        { "one bar, nudged back 4 ticks halfway", 4.0, 8.0, 16, -4.0 },
        // Slower or faster than the tempo it gives, by less than the count follows as a rate:
        // the band's older positions drift from where the host is.
        { "one bar, the host 0.15 % slow", 4.0, 8.0, 16, 0.0, 0.9985 },
        { "one bar, the host 0.03 % slow", 4.0, 8.0, 16, 0.0, 0.9997 },
        { "one bar, the host 0.15 % fast", 4.0, 8.0, 16, 0.0, 1.0015 },
    };
    for (const auto& row : rows)
        for (const bool roundUp : { true, false })
            for (const int blockSize : { 256, 1024 })
                for (const int setting : { sampleRateSetting, timeCodeSetting })
                {
                    const auto context = std::string (clockName (setting)) + ", " + row.name
                                         + (roundUp ? ", rounded up, " : ", rounded, ") + std::to_string (blockSize);
                    ClockRig rig (setting);
                    const double tick = 1.0 / 1920.0;
                    const double nudge = row.nudgeTicks * tick;
                    const std::int64_t nudgeAt = 49152; // a block's first sample at 256 and 1,024
                    const std::int64_t loopSamples = (std::int64_t) std::llround ((row.loopEnd - row.loopStart - nudge) * 24000.0 / row.speed);
                    std::vector<std::int64_t> wraps;
                    std::int64_t intoPass = 0;
                    const int passes = 7;
                    while ((int) wraps.size() < passes)
                    {
                        const double truth = row.loopStart + (double) intoPass * row.speed / 24000.0 + (intoPass >= nudgeAt ? nudge : 0.0);
                        const int n = (int) std::min<std::int64_t> (blockSize, loopSamples - intoPass);
                        juce::AudioPlayHead::PositionInfo info;
                        info.setIsPlaying (true);
                        info.setBpm (120.0);
                        info.setPpqPosition (roundUp ? std::ceil (truth / tick - 1.0e-9) * tick : std::round (truth / tick) * tick);
                        rig.block (info, n);
                        intoPass += n;
                        if (intoPass == loopSamples)
                        {
                            intoPass = 0;
                            wraps.push_back (rig.elapsed);
                        }
                    }
                    const auto notes = rig.noteOnSamples();
                    std::int64_t from = 0;
                    for (int pass = 0; pass < passes; ++pass)
                    {
                        const auto to = wraps[(size_t) pass];
                        int inPass = 0;
                        for (const int s : notes)
                        {
                            inPass += s >= from && s < to ? 1 : 0;
                            EXPECT_FALSE (s < to && s >= to - 240) << context << ": a note " << to - s
                                                                   << " samples before the wrap of pass " << pass;
                        }
                        EXPECT_EQ (inPass, row.notesPerPass) << context << ", pass " << pass;
                        from = to;
                    }
                }
}

// A host that starts exactly on its loop's end and plays on past it (loop points given): the
// start plays from there, every sixteenth, nothing lost to a wrap that did not happen.
TEST (HostPlayHeadClock, AStartOnTheLoopsEndPlaysOnPastIt)
{
    for (const int setting : { sampleRateSetting, timeCodeSetting })
    {
        ClockRig rig (setting);
        for (int b = 0; b < 94; ++b)
        {
            juce::AudioPlayHead::PositionInfo info;
            info.setIsPlaying (true);
            info.setBpm (120.0);
            info.setPpqPosition (5.0 + b * 512 / 24000.0);
            info.setIsLooping (true);
            info.setLoopPoints (juce::AudioPlayHead::LoopPoints { 1.0, 5.0 });
            rig.block (info, 512);
        }
        expectNotesAt (rig.noteOnSamples(), grid (0.0, 6000.0, 9), clockName (setting));
    }
}

// A key held as the host deactivates the plug-in ("note on": the sequencer runs on held keys)
// does not keep the sequencer running once the host activates it again.
TEST (HostPlayHeadClockNoteOn, AKeyHeldThroughADeactivationDoesNotKeepTheSequencerRunning)
{
    for (int setting : { sampleRateSetting, timeCodeSetting })
    {
        ClockRig rig (setting);
        rig.setTransportMode (2);
        FakeHost host;
        host.playing = false;
        holdNote (rig.keyboard, 48, 0);
        rig.run (host, 12800, 512);
        ASSERT_FALSE (rig.noteOnSamples().empty()) << clockName (setting);
        ASSERT_TRUE (rig.clock.isSequencerRunning()) << clockName (setting);

        rig.clock.prepare (48000.0, 512, setting); // deactivated and activated again
        const auto before = rig.noteOnSamples().size();
        rig.run (host, 12800 + 48000, 512);
        EXPECT_FALSE (rig.clock.isSequencerRunning()) << clockName (setting);
        EXPECT_EQ (rig.noteOnSamples().size(), before) << clockName (setting);
    }
}

// An LV2 host gives its position only where it changes (a VST3 host may give blocks without
// one): at its start, at a locate while it rolls, and at two small moves forward a little
// apart. Nothing between: it runs on at its tempo. The moves are moves, never a ramp: from
// the next whole beat after the second, every sixteenth within 1/100 beat of the host's
// timeline, in order, none extra, for as long as the host plays on (ten seconds).
TEST (HostPlayHeadClock, TwoSmallForwardMovesWithoutPositionsBetweenNeverMakeTheCountRunAway)
{
    struct Row
    {
        double first, second; // the moves, in beats
        double gap;           // seconds from the locate to the first move
        int block;
    };
    const Row rows[] {
        { 0.16, 0.185, 0.3, 512 }, { 0.16, 0.185, 0.64, 512 }, { 0.16, 0.185, 2.0, 512 },
        { 0.05, 0.05, 0.3, 512 },  { 0.05, 0.05, 0.64, 512 },  { 0.05, 0.05, 2.0, 512 },
        { 0.16, 0.185, 0.64, 64 }, { 0.05, 0.05, 1.0, 64 },
        { 0.03, 0.03, 0.3, 512 }, { 0.03, 0.03, 0.64, 512 }, { 0.02, 0.025, 0.64, 64 }, { 0.03, 0.03, 2.0, 512 },
    };
    for (const auto& row : rows)
        for (const int setting : { sampleRateSetting, timeCodeSetting })
        {
            ScriptedHost host;
            const double sr = host.sampleRate;
            const auto onBlock = [&] (double seconds) { return (std::int64_t) std::llround (seconds * sr / row.block) * row.block; };
            const std::int64_t locate = onBlock (1.0), first = locate + onBlock (row.gap), second = first + onBlock (0.3);
            host.truePosition = [=] (double s) {
                if (s < (double) locate)
                    return s / 24000.0;
                return 17.0 + (s - (double) locate) / 24000.0 + (s >= (double) first ? row.first : 0.0)
                       + (s >= (double) second ? row.second : 0.0);
            };
            host.reportedTempo = [] (double) { return 120.0; };
            const std::int64_t end = second + (std::int64_t) (10.0 * sr);
            const auto notes = playScripted (
                setting, host, end, [&] (std::int64_t, int) { return row.block; },
                [&] (std::int64_t s, int) { return s == 0 || s == locate || s == first || s == second; });
            const double from = std::ceil (host.truePosition ((double) second));
            const auto context = std::string (clockName (setting)) + ", moves " + std::to_string (row.first) + " and "
                                 + std::to_string (row.second) + ", " + std::to_string (row.gap) + " s after the locate, "
                                 + std::to_string (row.block) + " samples";
            expectEverySixteenth (notesFrom (notes, host, from), host.sixteenths (from, end),
                                  [&] (double) { return 1.0 / 24000.0; }, 1.0 / 100.0, context);
        }
}

// A host whose positions move at a quarter to four times the tempo it gives (a tempo given per
// whole note up to per sixteenth while the positions count quarter notes), steadily from its
// start, its position in every block or only in every fourth (blocks without one between), at
// several block sizes: after the first second every sixteenth within 1/100 beat, in order, none
// extra.
TEST (HostPlayHeadClock, PositionsAtAQuarterToFourTimesTheTempoGivenAreFollowedAfterTheFirstSecond)
{
    for (const double ratio : { 0.25, 0.4, 0.5, 2.0, 2.5, 3.0, 4.0 })
        for (const int block : { 64, 256, 1024, 2048, 4096, 8192 })
            for (const int every : { 1 })
                for (const int setting : { sampleRateSetting, timeCodeSetting })
                {
                    ScriptedHost host;
                    const double sr = host.sampleRate;
                    host.truePosition = [&] (double s) { return s / sr * 2.0 * ratio; };
                    host.reportedTempo = [] (double) { return 120.0; };
                    const auto end = (std::int64_t) (8.0 * sr);
                    const auto notes = playScripted (
                        setting, host, end, [&] (std::int64_t, int) { return block; },
                        [&] (std::int64_t, int index) { return index % every == 0; });
                    const double from = std::ceil (host.truePosition (sr));
                    const auto context = std::string (clockName (setting)) + ", x" + std::to_string (ratio) + ", "
                                         + std::to_string (block) + " samples, a position every " + std::to_string (every);
                    expectEverySixteenth (notesFrom (notes, host, from), host.sixteenths (from, end),
                                          [&] (double) { return 2.0 * ratio / sr; }, 1.0 / 100.0, context);
                }
}

// A host that plays at its tempo (120 BPM, exact positions) in cycles of any length, gives its
// position in its short cycles (64 samples), then none through long ones (4,096 samples) for
// 1.3 s or more, then moves back once or twice (a nudge) with its position given in a short cycle only
// where it moved, the first landing just past a whole beat as a ramp's beat would, and runs
// on at its tempo. A position off the tempo after long cycles is no ramp's beat: from the
// first move on every sixteenth within 1/100 beat of the host's timeline, in order, none extra.
TEST (HostPlayHeadClock, ANudgeAfterAStretchWithoutPositionsInLongCyclesIsNoRamp)
{
    struct Row
    {
        double first, second; // the nudges, in beats (0: none)
    };
    const Row rows[] { { -0.147, -0.141 }, { -0.147, 0.0 }, { -0.1, -0.05 }, { 0.1, 0.0 } };
    for (const auto& row : rows)
        for (const int setting : { sampleRateSetting, timeCodeSetting })
        {
            ScriptedHost host;
            const double sr = host.sampleRate; // 120 BPM: 24,000 samples a beat
            const std::int64_t quiet = 4096 * 62, longCycles = quiet + 4096 * 6;
            // The first nudge lands 1/400 beat past beat 12 (the count's 64-sample cycle before
            // it ran 1/375 beat), the second 0.3 s later.
            const double beforeFirst = 12.0 + 1.0 / 400.0 - row.first;
            const auto first = (std::int64_t) std::llround (beforeFirst * 24000.0);
            const std::int64_t second = first + 64 * 225;
            host.truePosition = [=] (double s) {
                return s / 24000.0 + (s >= (double) first ? row.first : 0.0) + (s >= (double) second ? row.second : 0.0);
            };
            host.reportedTempo = [] (double) { return 120.0; };
            const std::int64_t end = second + (std::int64_t) (4.0 * sr);
            ASSERT_GT (first - longCycles, 64) << "the long cycles end before the first nudge";
            // Long cycles from `quiet` until the last whole 64 samples before the first nudge.
            const auto cycle = [&] (std::int64_t s, int) -> int {
                if (s >= quiet && s < longCycles)
                    return 4096;
                if (s >= longCycles && s < first)
                    return (int) std::min<std::int64_t> (first - s > 64 ? (first - s - 1) % 64 + 1 : first - s, 64);
                return 64;
            };
            const auto notes = playScripted (setting, host, end, cycle, [&] (std::int64_t s, int) {
                return s < quiet || s == first || (row.second != 0.0 && s == second) || s >= second + 24000;
            });
            const double from = std::ceil (host.truePosition ((double) first) * 4.0) / 4.0;
            const auto context = std::string (clockName (setting)) + ", nudges " + std::to_string (row.first) + " and "
                                 + std::to_string (row.second);
            expectEverySixteenth (notesFrom (notes, host, from), host.sixteenths (from, end),
                                  [&] (double) { return 1.0 / 24000.0; }, 1.0 / 100.0, context);
        }
}

//==============================================================================
// On the host's sample: a step waits for the host's next block only where the host rounds its
// positions and gives no loop points, no longer than its rounding; nothing due before a bypass,
// a deactivation or a stop is lost.

// A host that gives exact positions (48 kHz, 120 BPM; blocks of 64, 256, 1,024 and 8,192
// samples; with loop points and without) has every note on its sample, ±1.
TEST (HostPlayHeadClock, AHostThatGivesExactPositionsHasEveryNoteOnItsSample)
{
    for (const int blockSize : { 64, 256, 1024, 8192 })
        for (const bool loop : { false, true })
            for (const int setting : { sampleRateSetting, timeCodeSetting })
            {
                ClockRig rig (setting);
                FakeHost host;
                host.looping = loop;
                host.loopStart = 4.0;
                host.loopEnd = 8.0;
                rig.run (host, 480000, blockSize);
                // A sixteenth every 6,000 samples, the loop's passes too (the pattern starts again
                // on each pass's first).
                expectNotesAt (rig.noteOnSamples(), grid (0.0, 6000.0, 80),
                               std::string (clockName (setting)) + ", " + std::to_string (blockSize)
                                   + (loop ? ", loop 4-8 with its points" : ""));
            }
}

// A host that rounds its positions to 1/1,920 beat (Ardour's ticks, to the nearest: ±6 samples
// at 120 BPM and 48 kHz) and gives no loop points has every note within its rounding: a step
// waits for the next block's first sample only where the host may not have reached it by the
// block's end, which its positions soon tell to within half a tick.
TEST (HostPlayHeadClock, AHostThatRoundsToArdoursTicksHasEveryNoteWithinItsRounding)
{
    constexpr double tickSamples = 24000.0 / 1920.0;
    for (const int blockSize : { 64, 256, 1024 })
        for (const int setting : { sampleRateSetting, timeCodeSetting })
        {
            ClockRig rig (setting);
            FakeHost host;
            host.rounding = 1.0 / 1920.0;
            rig.run (host, 480000, blockSize);
            const auto notes = rig.noteOnSamples();
            const auto context = std::string (clockName (setting)) + ", " + std::to_string (blockSize);
            ASSERT_EQ (notes.size(), 80u) << context;
            for (size_t i = 0; i < notes.size(); ++i)
            {
                // The count is off by the rounding of the block's position (half a tick); after
                // the first beat a step waits only where it is due in a block's last half tick.
                const double allowed = i < 4 ? 1.5 * tickSamples + 1.0 : 0.5 * tickSamples + 1.0;
                EXPECT_LE (std::abs (notes[i] - 6000.0 * (double) i), allowed) << context << ", note " << i;
            }
        }
}

// A host that rounds to 1/960 beat, at rates where its tick is no whole number of samples: a
// step more than a tick and a half sample before a block's end (its position exact there, on
// a tick; a sample-counting host wraps on the sample nearest its loop's end) is in that block
// whatever the host's rounding, and plays on its sample (±1), not at the next block's.
TEST (HostPlayHeadClock, AStepMoreThanTheHostsTickBeforeABlocksEndPlaysOnItsSample)
{
    constexpr double tick = test::tickOf960;
    for (const auto& row : test::ticksNotWholeSamples)
        for (const int setting : { sampleRateSetting, timeCodeSetting })
        {
            const double beatSamples = row.sampleRate * 60.0 / row.bpm;
            const double tickSamples = tick * beatSamples;
            const double due = 0.25 * beatSamples; // step 1
            // The block holding the step starts on the grid and ends just over a tick, the wrap's
            // half sample and a sample of the plug-in's after it.
            const auto start = (std::int64_t) std::floor ((due - 1.0) / row.block) * row.block;
            const auto end = (std::int64_t) std::floor (due + tickSamples + 1.5) + 1;
            const auto context = std::string (clockName (setting)) + ", " + std::to_string ((int) row.sampleRate) + " Hz, "
                                 + std::to_string ((int) row.bpm) + " BPM";
            ASSERT_GT ((double) end - due, tickSamples + 1.5) << context;
            ClockRig rig (setting, row.sampleRate);
            FakeHost host;
            host.sampleRate = row.sampleRate;
            host.bpm = host.reportedBpm = row.bpm;
            host.rounding = tick;
            // A first block off the grid: the host's rounded position after it shows its grid.
            rig.block (host, 37);
            rig.run (host, start, row.block);
            rig.block (host, (int) (end - start));
            rig.block (host, row.block);
            const auto notes = rig.noteOnSamples();
            ASSERT_EQ (notes.size(), 2u) << context;
            EXPECT_NEAR (notes[1], due, 1.0) << context;
        }
}

// Breaks one after another, as a musician bypasses or deactivates the plug-in while the host
// rolls on (Ardour's ticks, to the nearest; 120 BPM at 48 kHz; cycles from the transport's
// 8th sample): each a quarter of a second long, starting on a cycle's first sample 8, 24, 40
// or 56 samples after a step, the next a while after the one before ends. The step before each
// break plays in its block, within the host's rounding, once the run before it has shown where
// inside its tick the host is and how it moves against its tempo: at 256 samples in 0.6
// seconds, at 1,024 (a position every 21 ms) in 1.25.
TEST (HostPlayHeadClock, AStepDueJustBeforeEachOfSeveralBreaksInARowPlays)
{
    struct Row
    {
        int blockSize;
        int sixteenthsBetween; // from the end of a break to the step before the next, at least
    };
    const Row rows[] { { 256, 4 }, { 1024, 10 } };
    constexpr double tick = 1.0 / 1920.0;
    constexpr std::int64_t origin = 8, sixteenth = 6000, breakLength = 12000;
    for (const auto& row : rows)
        for (const bool deactivate : { false, true })
            for (const int setting : { sampleRateSetting, timeCodeSetting })
            {
                const auto context = std::string (clockName (setting)) + (deactivate ? ", deactivations" : ", bypasses")
                                     + ", blocks of " + std::to_string (row.blockSize);
                // The breaks (host samples: the first, the end), in the order the cycles bring
                // their distances from the step before.
                std::vector<std::pair<std::int64_t, std::int64_t>> breaks;
                std::vector<std::int64_t> left { 8, 24, 40, 56 };
                for (std::int64_t k = 4; !left.empty(); ++k)
                {
                    const std::int64_t distance = ((origin - k * sixteenth) % row.blockSize + row.blockSize) % row.blockSize;
                    const auto it = std::find (left.begin(), left.end(), distance == 0 ? row.blockSize : distance);
                    if (it == left.end())
                        continue;
                    left.erase (it);
                    const std::int64_t first = k * sixteenth + distance;
                    const std::int64_t end = origin + (first + breakLength - origin + row.blockSize - 1) / row.blockSize * row.blockSize;
                    breaks.emplace_back (first, end);
                    k = (end + sixteenth - 1) / sixteenth + row.sixteenthsBetween - 1;
                }
                ClockRig rig (setting);
                FakeHost host;
                host.rounding = tick;
                host.ppq = (double) origin / 24000.0;
                std::int64_t hostSample = origin, missed = 0;
                std::vector<std::pair<double, std::int64_t>> due; // the step before each break (the plug-in's sample), its distance
                for (const auto& [first, end] : breaks)
                {
                    while (hostSample < first)
                    {
                        const int n = (int) std::min<std::int64_t> (row.blockSize, first - hostSample);
                        rig.block (host, n);
                        hostSample += n;
                    }
                    due.emplace_back ((double) (first / sixteenth * sixteenth - origin - missed), first % sixteenth);
                    if (deactivate)
                    {
                        rig.clock.prepare (48000.0, 512, setting);
                    }
                    else
                    {
                        rig.bypass();
                    }
                    host.advance ((int) (end - first));
                    missed += end - first;
                    hostSample = end;
                }
                ASSERT_EQ (due.size(), 4u) << context;
                const auto notes = rig.noteOnSamples();
                for (const auto& [at, distance] : due)
                    EXPECT_TRUE (std::any_of (notes.begin(), notes.end(), [at = at] (int s) { return s >= at - 7.25 && s <= at + 7.25; }))
                        << context << ": the step at " << at << ", " << distance << " samples before a break";
            }
}

// A bypass, a deactivation or a stop a few samples after a step's sample: the step plays in
// the block where it is due. With exact positions on its sample (±1), 1 to 64 samples before
// the break; with Ardour's ticks (to the nearest), once its positions have shown where the host
// is inside its tick (a second of play), more than its rounding (half a tick, 6.25 samples)
// before the break, within that rounding.
TEST (HostPlayHeadClock, AStepDueJustBeforeABypassADeactivationOrAStopPlays)
{
    enum class Break
    {
        bypass,
        deactivation,
        stop
    };
    struct Row
    {
        const char* name;
        Break what;
        double rounding;
        std::vector<int> gaps;
    };
    constexpr double tick = 1.0 / 1920.0; // 12.5 samples at 120 BPM and 48 kHz
    const Row rows[] {
        { "bypass, exact", Break::bypass, 0.0, { 1, 8, 16, 32, 64 } },
        { "deactivation, exact", Break::deactivation, 0.0, { 1, 8, 16, 32, 64 } },
        { "stop, exact", Break::stop, 0.0, { 1, 8, 16, 32, 64 } },
        { "bypass, ticks", Break::bypass, tick, { 8, 16, 24, 32, 64 } },
        { "deactivation, ticks", Break::deactivation, tick, { 8, 16, 24, 32, 64 } },
        { "stop, ticks", Break::stop, tick, { 8, 16, 24, 32, 64 } },
    };
    constexpr double due = 54000.0; // the sixteenth at beat 2.25, step 10
    for (const auto& row : rows)
        for (const int gap : row.gaps)
            for (const int blockSize : { 256, 1024 })
                for (const int setting : { sampleRateSetting, timeCodeSetting })
                {
                    const auto context = std::string (clockName (setting)) + ", " + row.name + ", "
                                         + std::to_string (gap) + " samples after the step, blocks of "
                                         + std::to_string (blockSize);
                    ClockRig rig (setting);
                    FakeHost host;
                    host.rounding = row.rounding;
                    rig.run (host, (std::int64_t) due + gap, blockSize); // the last block ends at the break
                    if (row.what == Break::bypass)
                    {
                        rig.bypass();
                    }
                    else if (row.what == Break::stop)
                    {
                        host.playing = false;
                        rig.block (host, blockSize);
                    }
                    else
                    {
                        rig.clock.prepare (48000.0, 512, setting);
                    }
                    const auto notes = rig.noteOnSamples();
                    ASSERT_EQ (notes.size(), 10u) << context;
                    if (row.rounding == 0.0)
                        EXPECT_NEAR (notes.back(), due, 1.0) << context;
                    else
                        EXPECT_TRUE (notes.back() >= due - 7.25 && notes.back() <= due + 7.25) << context << ": at " << notes.back();
                }
}
