#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace varnix
{
/** What a MIDI sequencer plug-in answers its host as any other would: MIDI in and out, no
    audio tail, nothing to release, one program without a name. */
class MidiPluginBase : public juce::AudioProcessor
{
public:
    void releaseResources() override {}
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return true; }
    bool isMidiEffect() const override { return false; }

    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
};
} // namespace varnix
