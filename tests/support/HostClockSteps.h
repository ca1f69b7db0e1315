#pragma once

// The host clock's parts run one block at a time in the clock's own order, for the tests of
// each part: where the host is (HostTimeline), the block's kind (BlockFacts), what plays
// (HostGridPlayer).

#include "engine/HostBlockKind.h"
#include "engine/HostTimeline.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace varnix::test
{
/** Hosts rounding their positions to 1/960 beat at rates where a tick is no whole number of
    samples, each with a block size that is a whole number of its ticks (a block starting on the
    grid has an exact position). */
struct TickNotWholeSamples
{
    double sampleRate, bpm;
    int block;
};
inline constexpr double tickOf960 = 1.0 / 960.0;
inline constexpr TickNotWholeSamples ticksNotWholeSamples[] {
    { 48000.0, 136.0, 375 },  // a tick of 22.06 samples
    { 44100.0, 162.0, 1225 }, // 17.01 samples
    { 96000.0, 105.0, 400 },  // 57.14 samples
};

/** What a host reports for a block: playing, at a position (none: a block without one), at a
    tempo, with loop points where loopEnd > loopStart. */
inline juce::AudioPlayHead::PositionInfo hostReport (bool playing, const double* position, double bpm,
                                                      double loopStart = 0.0, double loopEnd = 0.0)
{
    juce::AudioPlayHead::PositionInfo info;
    info.setIsPlaying (playing);
    info.setBpm (bpm);
    if (position != nullptr)
        info.setPpqPosition (*position);
    if (loopEnd > loopStart)
    {
        info.setIsLooping (true);
        info.setLoopPoints (juce::AudioPlayHead::LoopPoints { loopStart, loopEnd });
    }
    return info;
}

/** The timeline reads the host's report and places the block, as the clock does before anything
    plays; the block's kind (playing on where the host does not play). The caller ends the
    block (HostTimeline::endBlock) after what plays. */
inline BlockKind placeHostBlock (HostTimeline& timeline, const juce::AudioPlayHead::PositionInfo& report, int numSamples)
{
    timeline.read (juce::Optional<juce::AudioPlayHead::PositionInfo> (report));
    if (!timeline.isHostPlaying())
    {
        timeline.placeStopped();
        return BlockKind::playingOn;
    }
    if (timeline.placesAsCounted (numSamples))
        return BlockKind::playingOn;
    timeline.checkPosition();
    const BlockKind kind = timeline.facts().classifyBlock();
    timeline.placeBlock (kind, numSamples);
    return kind;
}
} // namespace varnix::test
