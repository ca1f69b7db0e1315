// The stand-alone clock and the step player, driven by the model of the hosts
// (support/HostModel.h): every seed's timeline must play every sixteenth of the host's grid
// once, on its sample within the host's own wobble.

#include "engine/HostPlayHeadClock.h"

#include "engine/PlayerRig.h"
#include "support/HostModel.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

using namespace varnix;
namespace model = varnix::hostmodel;

namespace
{
/** The stand-alone edition's block around the clock, as StandaloneEdition and the processor's
    bypass run it: a player on the default pattern, its keyboard, the reserved output. */
struct ModelRig
{
    ModelRig (const model::Timeline& timelineToPlay, int transportSetting)
        : timeline (timelineToPlay), config (Edition::standalone), player (config, &keyboard), clock (player, keyboard)
    {
        test::setDefaultPattern (config);
        keyboard.setKeyboardMode (1);
        keyboard.applyPendingChanges();
        output.ensureSize (1 << 16);
        clock.prepare (timeline.sampleRate, timeline.maxBlockSize, transportSetting);
    }

    static juce::AudioPlayHead::PositionInfo positionOf (const model::HostBlock& block)
    {
        juce::AudioPlayHead::PositionInfo info;
        info.setIsPlaying (block.isPlaying);
        if (block.ppq.has_value())
            info.setPpqPosition (*block.ppq);
        if (block.bpm.has_value())
            info.setBpm (*block.bpm);
        info.setIsLooping (block.isLooping);
        if (block.loopPoints.has_value())
            info.setLoopPoints (juce::AudioPlayHead::LoopPoints { block.loopPoints->start, block.loopPoints->end });
        return info;
    }

    void play (const model::HostBlock& block)
    {
        output.clear();
        const juce::Optional<juce::AudioPlayHead::PositionInfo> position (positionOf (block));
        if (block.bypassed)
        {
            if (!bypassed)
                clock.bypass (output);
            bypassed = true;
            clock.readHostPosition (position);
            clock.followBypassedBlock (block.numSamples);
        }
        else
        {
            bypassed = false;
            clock.readHostPosition (position);
            clock.advance (block.numSamples, output, {});
        }

        const bool traced = traceFrom <= block.firstSample && block.firstSample < traceTo;
        if (traced)
            std::printf ("block %lld +%d %s%s ppq %.9f bpm %g%s | pos %.9f bpm %.6g\n", (long long) block.firstSample,
                         block.numSamples, block.isPlaying ? "playing" : "stopped", block.bypassed ? " bypassed" : "",
                         block.ppq.value_or (-1.0e99), block.bpm.value_or (-1.0), block.loopPoints ? " loop" : "",
                         clock.getHostPosition(), clock.getBeatsPerSample() * 60.0 * timeline.sampleRate);
        for (const auto metadata : output)
        {
            const auto* data = metadata.data;
            events.push_back ({ block.firstSample + metadata.samplePosition, data[0],
                                metadata.numBytes > 1 ? data[1] : 0, metadata.numBytes > 2 ? data[2] : 0 });
            if (traced)
                std::printf ("    %lld: %02x %d %d\n", (long long) events.back().sample, data[0], events.back().data1,
                             events.back().data2);
        }
    }

    const model::Timeline& timeline;
    SequencerConfig config;
    KeyboardState keyboard;
    SequencerPlayer player;
    HostPlayHeadClock clock;
    juce::MidiBuffer output;
    bool bypassed = false;
    std::vector<model::PlayedEvent> events;
    // VARNIX_HOST_MODEL_TRACE=from:to prints the blocks that start there and their events.
    std::int64_t traceFrom = traceBound (0), traceTo = traceBound (1);

    static std::int64_t traceBound (int which)
    {
        const char* text = std::getenv ("VARNIX_HOST_MODEL_TRACE");
        if (text == nullptr)
            return which == 0 ? 1 : 0;
        const std::string value (text);
        const auto colon = value.find (':');
        return std::atoll (which == 0 ? value.substr (0, colon).c_str() : value.substr (colon + 1).c_str());
    }
};

model::Verdict playTimeline (const model::Timeline& timeline, int transportSetting)
{
    ModelRig rig (timeline, transportSetting);
    for (const auto& e : timeline.expected)
        if (rig.traceFrom <= e.sample + e.toleranceSamples && e.sample - e.toleranceSamples < rig.traceTo)
            std::printf ("expected beat %.6f at %.1f ±%.1f%s\n", e.beat, e.sample, e.toleranceSamples,
                         e.optional ? " (may)" : "");
    for (const auto& block : timeline.blocks)
        rig.play (block);
    return model::judge (timeline, rig.events);
}

void runSeeds (std::uint64_t first, int count, const model::Options& options)
{
    // Every seed runs; the first five failures are told in full.
    int failures = 0, failedSeeds = 0;
    const auto seeds = model::seedsToRun (first, count);
    ASSERT_FALSE (seeds.empty()) << "no seed to run (VARNIX_HOST_MODEL_SEEDS)";
    for (const auto seed : seeds)
    {
        const auto timeline = model::makeTimeline (seed, options);
        bool failed = false;
        for (const int setting : { 1, 2 })
        {
            const auto verdict = playTimeline (timeline, setting);
            if (!verdict)
            {
                failed = true;
                if (++failures <= 5)
                    ADD_FAILURE() << (setting == 1 ? "sample-rate clock, " : "time-code clock, ") << verdict.failure;
            }
        }
        failedSeeds += failed ? 1 : 0;
    }
    EXPECT_EQ (failedSeeds, 0) << failedSeeds << " of " << seeds.size() << " seeds failed";
}
} // namespace

TEST (HostModel, EverySeedPlaysEverySixteenthOnce)
{
    runSeeds (1, 2000, {});
}

// Seeds the long run found, each for a case the rules decide and the model once judged wrongly.
TEST (HostModel, NamedSeedsPlayEverySixteenthOnce)
{
    struct Case
    {
        const char* what;
        std::uint64_t seed;
    };
    const Case cases[] {
        // A loop without loop points, each pass one split block, gives the position the wrap
        // started the run at again in its second block: the host is there again, and every pass
        // plays its sixteenths (only a transport start repeated is no move).
        { "a wrap without loop points one block long plays every pass", 1069244 },
        // A start waiting for the beat at a loop's end is released a rounding below it on the last
        // sample before a wrap without loop points, which the plug-in cannot know of.
        { "a start released a rounding before a wrap without loop points at the beat", 1078590 },
    };
    for (const auto& c : cases)
    {
        const auto timeline = model::makeTimeline (c.seed);
        for (const int setting : { 1, 2 })
        {
            const auto verdict = playTimeline (timeline, setting);
            EXPECT_TRUE (verdict.passed) << c.what << ", " << (setting == 1 ? "sample-rate clock, " : "time-code clock, ")
                                         << verdict.failure;
        }
    }
}

// The long run: ctest -L long (see tests/CMakeLists.txt).
TEST (HostModelLong, EverySeedOfAHundredThousandPlaysEverySixteenthOnce)
{
    if (std::getenv ("VARNIX_HOST_MODEL_LONG") == nullptr)
        GTEST_SKIP() << "the long run: set VARNIX_HOST_MODEL_LONG=1 (ctest -L long does)";
    runSeeds (1000000, 100000, {});
}
