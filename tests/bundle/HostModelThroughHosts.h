// The model of the hosts (support/HostModel.h) played through a bundle as a host loads it:
// the seeds' timelines are written as a script (tools/HostTimeline.h), a test host plays each
// by a new instance of the plug-in (--timeline) and prints its MIDI, and the model's judge
// reads the notes. Shared by the Linux bundle tests and the Windows bundle's tests under Wine.
#pragma once

#include "HostRunner.h"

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

/** Runs a host with --timeline on the script in the file, as the host finds it. */
using TimelineHost = std::function<HostResult (const juce::File& script)>;

inline std::string number (double value)
{
    char text[64];
    std::snprintf (text, sizeof (text), "%.17g", value);
    return text;
}

/** The timelines as the test hosts read them. Without loop points (LV2 carries none) a
    looping block goes with none. */
inline std::string scriptOf (const std::vector<model::Timeline>& timelines, bool loopPoints)
{
    std::ostringstream script;
    for (const auto& timeline : timelines)
    {
        script << "timeline " << timeline.seed << " " << number (timeline.sampleRate) << " " << timeline.maxBlockSize << "\n";
        for (const auto& block : timeline.blocks)
        {
            const auto optional = [] (const std::optional<double>& value) { return value ? number (*value) : std::string ("-"); };
            script << block.numSamples << " " << (block.bypassed ? 1 : 0) << " " << (block.isPlaying ? 1 : 0) << " "
                   << optional (block.ppq) << " " << optional (block.bpm) << " " << (block.isLooping && loopPoints ? 1 : 0);
            if (block.loopPoints && loopPoints)
                script << " " << number (block.loopPoints->start) << " " << number (block.loopPoints->end) << "\n";
            else
                script << " - -\n";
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
    failures are reported. loopPoints: the format gives the host's loop points (VST3). */
inline void playSeeds (const TimelineHost& host, const juce::File& folder, const std::vector<std::uint64_t>& seeds,
                       const model::Options& options, bool loopPoints, size_t perProcess)
{
    int failures = 0;
    for (size_t first = 0; first < seeds.size() && failures < 5; first += perProcess)
    {
        std::vector<model::Timeline> timelines;
        for (size_t i = first; i < std::min (seeds.size(), first + perProcess); ++i)
            timelines.push_back (model::makeTimeline (seeds[i], options));

        const auto script = folder.getChildFile ("timelines-" + juce::String ((juce::int64) seeds[first]) + ".txt");
        ASSERT_TRUE (script.replaceWithText (scriptOf (timelines, loopPoints)));
        const auto result = host (script);
        ASSERT_EQ (result.exitCode, 0) << result.output.substr (0, 2000);

        const auto played = playedOf (result);
        ASSERT_EQ (played.size(), timelines.size()) << result.output.substr (0, 2000);
        for (size_t i = 0; i < timelines.size() && failures < 5; ++i)
        {
            const auto verdict = model::judge (timelines[i], played[i]);
            if (!verdict)
            {
                ADD_FAILURE() << verdict.failure << "\n" << timelines[i].story;
                ++failures;
            }
        }
    }
}
} // namespace hostmodeltest
