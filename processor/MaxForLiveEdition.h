#pragma once

#include "processor/ProcessorEdition.h"

namespace varnix
{
/** "Varnix": runs inside a Max for Live device, which feeds the transport in as audio,
    keeps the instance's patterns and settings, and talks to the plug-in over OSC. */
class MaxForLiveEdition final : public ProcessorEdition
{
public:
    explicit MaxForLiveEdition (VarnixAudioProcessor& p) : processor (p) {}

    // The export prefix is the other plug-in's name: exported files have always been
    // named so, and users' folders hold them under it.
    static constexpr Facts facts { false, true, false, false, "VarnixVST_" };

    /** "deviceid" and "pattern". */
    static juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

    Edition getEdition() const noexcept override { return Edition::maxForLive; }
    juce::String getName() const override { return "VARNIX"; }

    void initialise() override {}
    void prepareToPlay (double, int) override {}
    void processBlock (juce::AudioBuffer<float>& audio, juce::MidiBuffer& midi) noexcept override;
    void stopForBypass (juce::MidiBuffer& output) noexcept override;
    /** The device's transport signal starts the clock again on the beat by itself. */
    void followHostWhileBypassed (int) noexcept override {}
    /** The Max device keeps all state of this edition: the host gets nothing. */
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}

    bool talksToDevice() const noexcept override { return true; }
    bool decodesDeviceChannelCode() const noexcept override { return true; }
    void addLearnPing (juce::MidiBuffer& midi, int track, int controller, int value) const noexcept override;

    bool mayStoreUserPattern() const noexcept override;
    void patternStored (int block, bool announced) override;
    int loadTarget (int pattern, int patternNumber) const noexcept override
    {
        return patternNumber != 0 ? patternNumber : pattern;
    }
    bool storesBeforeLoad (int pattern, int current, PatternBank::Comparer comparer) noexcept override;
    void storedBeforeLoad (int current) override;
    void storedOffMessageThread (std::uint32_t patterns) override;
    /** The Max device, not the host, keeps this edition's patterns and mappings. */
    void hostStateChanged() noexcept override {}

private:
    VarnixAudioProcessor& processor;
};
} // namespace varnix
