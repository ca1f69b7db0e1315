// What plays: on the timeline the host's reports give (HostTimeline), the steps whose beats a
// block crosses, each once, on the sample where it crosses; a start on the next whole beat; a
// step within the host's tick of a block's end waits for the next block.

#include "engine/HostGridPlayer.h"

#include "engine/PlayerRig.h"
#include "support/HostClockSteps.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

using namespace varnix;
using varnix::test::MidiEvent;

namespace
{
constexpr double gridSampleRate = 48000.0;
constexpr double gridTempo = 120.0;
constexpr double gridRate = gridTempo / 60.0 / gridSampleRate; // beats per sample

/** The player on the default pattern, each step with a velocity of its own (10 + 7 per step),
    driven by the grid player on a timeline, block by block in the clock's order. */
struct GridRig
{
    GridRig() : config (Edition::standalone), player (config, &keyboard), grid (player, keyboard, timeline)
    {
        test::setDefaultPattern (config);
        for (int i = 1; i <= stepCount; ++i)
            config.steps[i].velocity = 10 + 7 * i;
        keyboard.setKeyboardMode (1);
        keyboard.applyPendingChanges();
        output.ensureSize (1 << 16);
        timeline.prepare (gridSampleRate, HostClockMode::sampleRate);
        grid.prepare (HostClockMode::sampleRate);
    }

    /** One block: the host's report placed on the timeline, then what plays. */
    void block (const juce::AudioPlayHead::PositionInfo& report, int numSamples)
    {
        output.clear();
        const BlockKind kind = test::placeHostBlock (timeline, report, numSamples);
        keyboard.setTransportActive (timeline.isHostPlaying());
        if (!(timeline.isHostPlaying() && timeline.wasPlaying()) && grid.followEdges ({}))
            timeline.forgetRun();
        grid.play (kind, numSamples, output, {});
        timeline.endBlock (numSamples);
        for (auto e : test::eventsOf (output))
        {
            e.sample += (int) elapsed;
            all.push_back (e);
        }
        elapsed += numSamples;
    }

    /** A block of a host playing at 120 BPM from `position`, rounded to `rounding` (0: exact). */
    void playingBlock (double position, int numSamples, double rounding = 0.0)
    {
        const double given = rounding > 0.0 ? std::round (position / rounding) * rounding : position;
        block (test::hostReport (true, &given, gridTempo), numSamples);
    }

    std::vector<MidiEvent> noteOns() const
    {
        std::vector<MidiEvent> notes;
        for (const auto& e : all)
            if (e.isNoteOn())
                notes.push_back (e);
        return notes;
    }

    SequencerConfig config;
    KeyboardState keyboard;
    SequencerPlayer player;
    HostTimeline timeline;
    HostGridPlayer grid;
    juce::MidiBuffer output;
    std::vector<MidiEvent> all;
    std::int64_t elapsed = 0;
};

int stepOfNote (const MidiEvent& note)
{
    return (note.data2 - 10) / 7;
}
} // namespace

// A host that gives exact positions, started at or off a beat, in blocks of 64, 1,000 or
// 48,000 samples (a block crossing two beats): the pattern starts with step 1 on the next whole
// beat (on the start where it is within 1/10,000 beat of one), and every sixteenth after plays
// its step once, in order, on the sample where the host's beat crosses it (±1).
TEST (HostClockGrid, ABlockCrossingBeatsPlaysEachStepOnceOnTheSampleWhereItCrosses)
{
    struct Row
    {
        double start;
        double firstBeat;
    };
    const Row rows[] {
        { 0.0, 0.0 },
        { 0.00005, 0.0 }, // on the beat, to within 1/10,000
        { 0.005, 1.0 },
        { 0.3, 1.0 },
        { 2.75, 3.0 },
    };
    constexpr std::int64_t runSamples = 3 * 24000 + 1000; // three beats and a little
    for (const auto& row : rows)
        for (const int blockSize : { 64, 1000, 48000 })
        {
            const auto context = "from beat " + std::to_string (row.start) + ", blocks of " + std::to_string (blockSize);
            GridRig rig;
            for (std::int64_t s = 0; s < runSamples; s += blockSize)
                rig.playingBlock (row.start + (double) s * gridRate, (int) std::min<std::int64_t> (blockSize, runSamples - s));
            std::vector<double> expected;
            for (double beat = row.firstBeat; (beat - row.start) / gridRate < (double) runSamples; beat += 0.25)
                expected.push_back (std::max (0.0, (beat - row.start) / gridRate));
            const auto notes = rig.noteOns();
            ASSERT_EQ (notes.size(), expected.size()) << context;
            for (size_t i = 0; i < notes.size(); ++i)
            {
                EXPECT_NEAR (notes[i].sample, expected[i], 1.0) << context << ", sixteenth " << i;
                EXPECT_EQ (stepOfNote (notes[i]), (int) (i % stepCount) + 1) << context << ", sixteenth " << i;
            }
        }
}

// A host that rounds its positions to Ardour's ticks (1/1,920 beat, 12.5 samples at 120 BPM and
// 48 kHz) and gives no loop points ends a block 8 samples after a step's sample: the step waits
// for the next block (which may show a wrap the plug-in could not see) and plays on its first
// sample; where the host stops there instead, on the stop's first sample, before its note-offs.
// A step 30 samples before the block's end (more than a tick), or any step of a host that gives
// exact positions, plays on its sample (±1).
TEST (HostClockGrid, AStepWithinTheHostsTickOfABlocksEndWaitsForTheNextBlock)
{
    struct Row
    {
        const char* what;
        double rounding;
        int pastTheStep; // samples from the step's sample to the block's end
        bool stops;      // the next block stops
        int playsAt;     // samples from the step's sample
    };
    const Row rows[] {
        { "Ardour's ticks, 8 samples before the end, playing on", 1.0 / 1920.0, 8, false, 8 },
        { "Ardour's ticks, 8 samples before the end, a stop next", 1.0 / 1920.0, 8, true, 8 },
        { "Ardour's ticks, 30 samples before the end", 1.0 / 1920.0, 30, false, 0 },
        { "exact positions, 8 samples before the end", 0.0, 8, false, 0 },
        { "exact positions, 8 samples before the end, a stop next", 0.0, 8, true, 0 },
    };
    constexpr std::int64_t due = 24000; // beat 1: step 5
    for (const auto& row : rows)
    {
        GridRig rig;
        // A first block off the grid: the rounded position after it, and the next, show the tick.
        rig.playingBlock (0.0, 37, row.rounding);
        while (rig.elapsed + 1000 < due)
            rig.playingBlock ((double) rig.elapsed * gridRate, 1000, row.rounding);
        const auto end = due + row.pastTheStep;
        rig.playingBlock ((double) rig.elapsed * gridRate, (int) (end - rig.elapsed), row.rounding);
        if (row.stops)
            rig.block (test::hostReport (false, nullptr, gridTempo), 512);
        else
            rig.playingBlock ((double) rig.elapsed * gridRate, 512, row.rounding);

        const auto notes = rig.noteOns();
        ASSERT_EQ (notes.size(), 5u) << row.what;
        EXPECT_EQ (stepOfNote (notes[4]), 5) << row.what;
        EXPECT_NEAR (notes[4].sample, (double) (due + row.playsAt), row.playsAt > 0 ? 0.0 : 1.0) << row.what;
        if (row.stops)
        {
            // The stop's controller 123 comes after the step's note.
            const auto allNotesOff = std::find_if (rig.all.begin(), rig.all.end(),
                                                   [] (const MidiEvent& e) { return e.status == 0xb0 && e.data1 == 123; });
            const auto note = std::find (rig.all.begin(), rig.all.end(), notes[4]);
            ASSERT_NE (allNotesOff, rig.all.end()) << row.what;
            EXPECT_LT (note - rig.all.begin(), allNotesOff - rig.all.begin()) << row.what;
            EXPECT_EQ (allNotesOff->sample, (int) end) << row.what;
        }
    }
}
