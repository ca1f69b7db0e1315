#pragma once

#include "processor/ProcessorEdition.h"

namespace varnix
{
/** "VarnixVST": follows the host's play head, routes the host's MIDI with MIDI thru,
    keeps its state in the host's project and tells the host of a stored pattern
    through its parameter "internal". */
class StandaloneEdition final : public ProcessorEdition
{
public:
    explicit StandaloneEdition (VarnixAudioProcessor& p) : processor (p) {}

    static constexpr Facts facts { true, false, true, true, "Varnix_" };

    /** "internal" and "pattern". */
    static juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

    Edition getEdition() const noexcept override { return Edition::standalone; }
    juce::String getName() const override { return "VarnixVST"; }

    void initialise() override;
    void prepareToPlay (double sampleRate, int maximumBlockSize) override;
    void processBlock (juce::AudioBuffer<float>& audio, juce::MidiBuffer& midi) noexcept override;
    void stopForBypass (juce::MidiBuffer& output) noexcept override;
    void followHostWhileBypassed (int numSamples) noexcept override;
    /** The routing of the host's MIDI alone, as a block runs it (keyboard, mapped functions,
        learned numbers), and the thru it adds to output, which holds the block's own events;
        without the rest of the block (the clock, the sequencer's own events). Audio thread. */
    void routeHostMidi (const juce::MidiBuffer& input, juce::MidiBuffer& output) noexcept;
    void getStateInformation (juce::MemoryBlock& destination) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    bool talksToDevice() const noexcept override { return false; }
    bool decodesDeviceChannelCode() const noexcept override { return false; }
    void addLearnPing (juce::MidiBuffer& midi, int track, int controller, int value) const noexcept override;

    bool mayStoreUserPattern() const noexcept override { return true; }
    void patternStored (int block, bool announced) override;
    int loadTarget (int pattern, int) const noexcept override { return pattern; }
    bool storesBeforeLoad (int pattern, int current, PatternBank::Comparer comparer) noexcept override;
    void storedBeforeLoad (int) override {}
    void storedOffMessageThread (std::uint32_t patterns) override;
    /** The host marks its project as changed, as after a store. */
    void hostStateChanged() noexcept override;

private:
    VarnixAudioProcessor& processor;
};
} // namespace varnix
