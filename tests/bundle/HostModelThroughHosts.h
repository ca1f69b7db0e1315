// The model of the hosts (support/HostModel.h) played through a bundle as a host loads it:
// the seeds' timelines are written as a script (tools/HostTimeline.h), a test host plays each
// by a new instance of the plug-in (--timeline) with the model's pattern restored into it as a
// host restores a project (--state-in), and prints its MIDI; the model's judge reads the notes.
// Shared by the Linux bundle tests and the Windows bundle's tests under Wine.
#pragma once

#include "HostRunner.h"
#include "HostState.h"

#include "platform/CrashHandler.h"
#include "processor/VarnixAudioProcessor.h"
#include "state/StateIdentifiers.h"
#include "support/HostModel.h"

#include <cstdio>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace hostmodeltest
{
namespace model = varnix::hostmodel;
using bundletest::HostResult;

/** Runs a host with --timeline on the script in the file and --state-in on the state, as the
    host finds them. */
using TimelineHost = std::function<HostResult (const juce::File& script, const juce::File& state)>;

/** The plug-in's chunk of a project whose pattern is the model's (every step on, each step with
    the model's velocity), made by the stand-alone edition's own processor. */
inline juce::MemoryBlock modelPatternChunk()
{
    using namespace varnix;
    const juce::ScopedJuceInitialiser_GUI juce;
    // This process is not a plug-in host: its own crash handling stays as it is.
    platform::setCrashHandlerDisabled (true);
    VarnixAudioProcessor processor (VarnixAudioProcessor::Edition::standalone);
    processor.refreshStateTree();
    auto& tree = processor.getStateTree();
    const auto velocities = model::patternVelocities();
    for (int n = 1; n <= 16; ++n)
    {
        tree.setProperty (familyMember (Family::stepOnMode, n), 1, nullptr);
        tree.setProperty (familyMember (Family::stepVelocity, n), velocities[(size_t) (n - 1)], nullptr);
    }
    processor.storePattern (1, true);
    processor.countFilledPatterns();
    processor.loadPattern (1);
    juce::MemoryBlock chunk;
    processor.getStateInformation (chunk);
    return chunk;
}

inline std::string number (double value)
{
    char text[64];
    std::snprintf (text, sizeof (text), "%.17g", value);
    return text;
}

/** The hosts a VST3 plug-in meets: positions in every block of a ramp (the LV2 side of Ardour
    sends them only where its own prediction is off). */
inline model::Options vst3Hosts()
{
    model::Options options;
    options.positionsOnDrift = false;
    return options;
}

/** The timelines as the test hosts read them. Without loop points (LV2 carries none) a
    looping block goes with none. */
inline std::string scriptOf (const std::vector<model::Timeline>& timelines, bool loopPoints)
{
    std::ostringstream script;
    for (const auto& timeline : timelines)
    {
        script << "timeline " << timeline.seed << " " << number (timeline.sampleRate) << " " << timeline.maxBlockSize << " "
               << timeline.beatUnit << "\n";
        for (const auto& block : timeline.blocks)
        {
            const auto optional = [] (const std::optional<double>& value) { return value ? number (*value) : std::string ("-"); };
            script << block.numSamples << " " << (block.bypassed ? 1 : 0) << " " << (block.isPlaying ? 1 : 0) << " "
                   << optional (block.ppq) << " " << optional (block.bpm) << " " << (block.isLooping && loopPoints ? 1 : 0);
            if (block.loopPoints && loopPoints)
                script << " " << number (block.loopPoints->start) << " " << number (block.loopPoints->end);
            else
                script << " - -";
            script << " " << (block.deactivated ? 1 : 0) << "\n";
        }
    }
    return script.str();
}

/** The MIDI each timeline's instance wrote, from the host's records (a TIMELINE record
    before each timeline's MIDI_OUT records). */
inline std::vector<std::vector<model::PlayedEvent>> playedOf (const HostResult& result)
{
    std::vector<std::vector<model::PlayedEvent>> played;
    for (const auto& record : result.records)
    {
        if (record.kind == "TIMELINE")
            played.emplace_back();
        else if (record.kind == "MIDI_OUT" && !played.empty())
        {
            int bytes[3] = { 0, 0, 0 };
            std::istringstream hex (record["bytes"]);
            for (int i = 0; i < 3 && (hex >> std::hex >> bytes[i]); ++i)
            {
            }
            played.back().push_back ({ std::stoll (record["sample"]), bytes[0], bytes[1], bytes[2] });
        }
    }
    return played;
}

/** Plays the seeds through the host, perProcess timelines a run, and judges each; at most five
    failures are told in full, and all are counted. loopPoints: the format gives the host's loop
    points (VST3). state: the project with the model's pattern, as the host reads it.
    VARNIX_HOST_MODEL_FAMILIES narrows the hosts, VARNIX_HOST_MODEL_FAIL_FAST stops at the
    first failure. */
inline void playSeeds (const TimelineHost& host, const juce::File& folder, const juce::File& state,
                       const std::vector<std::uint64_t>& seeds, const model::Options& options, bool loopPoints,
                       size_t perProcess)
{
    int failures = 0;
    std::vector<std::uint64_t> failed;
    const auto narrowed = model::withFamiliesFromEnvironment (options);
    for (size_t first = 0; first < seeds.size() && !(model::failFast() && failures > 0); first += perProcess)
    {
        std::vector<model::Timeline> timelines;
        for (size_t i = first; i < std::min (seeds.size(), first + perProcess); ++i)
            timelines.push_back (model::makeTimeline (seeds[i], narrowed));

        const auto script = folder.getChildFile ("timelines-" + juce::String ((juce::int64) seeds[first]) + ".txt");
        ASSERT_TRUE (script.replaceWithText (scriptOf (timelines, loopPoints)));
        const auto result = host (script, state);
        ASSERT_EQ (result.exitCode, 0) << result.output.substr (0, 2000);

        const auto played = playedOf (result);
        ASSERT_EQ (played.size(), timelines.size()) << result.output.substr (0, 2000);
        for (size_t i = 0; i < timelines.size(); ++i)
        {
            const auto verdict = model::judge (timelines[i], played[i]);
            if (!verdict)
            {
                if (++failures <= 5)
                    ADD_FAILURE() << verdict.failure;
                failed.push_back (timelines[i].seed);
            }
        }
    }
    std::string seedsFailed;
    for (const auto seed : failed)
        seedsFailed += (seedsFailed.empty() ? "" : ",") + std::to_string (seed);
    EXPECT_TRUE (failed.empty()) << failed.size() << " of " << seeds.size() << " seeds failed: " << seedsFailed;
}
} // namespace hostmodeltest
