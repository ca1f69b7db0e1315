#pragma once

// The host the playing benchmarks run under: it plays from its start at a fixed tempo and
// the benchmark moves its sample on after every block.

#include <juce_audio_basics/juce_audio_basics.h>

namespace varnix::bench
{
class PlayingHost : public juce::AudioPlayHead
{
public:
    PlayingHost (double bpmToPlay, double sampleRateToPlay) : bpm (bpmToPlay), sampleRate (sampleRateToPlay) {}

    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setBpm (bpm);
        info.setIsPlaying (true);
        info.setPpqPosition ((double) sample / (60.0 / bpm * sampleRate));
        info.setTimeInSamples (sample);
        return info;
    }

    long long sample = 0;

private:
    double bpm;
    double sampleRate;
};
} // namespace varnix::bench
