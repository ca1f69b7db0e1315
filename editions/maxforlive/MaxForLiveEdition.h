#pragma once

#include "processor/ProcessorEdition.h"
#include "processor/StandaloneHost.h"
#include "processor/StandaloneHostOwner.h"

#include <cstdint>

namespace varnix
{
/** "Varnix": runs inside a Max for Live device, which feeds the transport in as audio,
    keeps the instance's patterns and settings, and talks to the plug-in over OSC. Owns
    the transport clock that follows the device's phase and play flag. */
class MaxForLiveEdition final : public ProcessorEdition
{
public:
    explicit MaxForLiveEdition (const Parts& processorParts);

    // The export prefix is the other plug-in's name: exported files have always been
    // named so, and users' folders hold them under it.
    static constexpr Facts facts { false, true, false, false, "VarnixVST_" };

    /** "deviceid" and "pattern". */
    static juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

    Edition getEdition() const noexcept override { return Edition::maxForLive; }
    juce::String getName() const override { return "VARNIX"; }

    void initialise() override {}
    void prepareToPlay (double newSampleRate, int maximumBlockSize) override;
    void processBlock (juce::AudioBuffer<float>& audio, juce::MidiBuffer& midi,
                       juce::MidiBuffer& output) noexcept override;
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
    /** A host part that never starts: the host keeps nothing of this edition, and its
        notice never moves. */
    StandaloneHost& getStandaloneHost() noexcept override { return idleHost; }

    /** Follows the transport the Max device feeds in as audio (phase on the first
        channel, play flag on the second) and ticks the player. Audio thread. */
    void advanceClock (juce::AudioBuffer<float>& audio, juce::MidiBuffer& midi) noexcept;

private:
    Parts parts;

    // Set by prepareToPlay, read on the audio thread.
    int blockSize = 0;
    double sampleRate = 0.0;
    float transportStartThreshold = 0.01f;
    double bpm = 120.0;

    // The transport clock. Audio thread only.
    std::uint8_t playFlag = 0;
    std::uint8_t phaseTracking = 0; // the play flag was set since the last stop
    float phaseSample = 0.0f;
    float previousPhaseSample = 0.0f;
    std::uint8_t clockRunning = 0;
    std::uint8_t clockWasRunning = 0;
    std::uint8_t waitForWrap = 0;
    // Beats of the free-running clock, kept below 1: only the fraction is ever used,
    // and a growing float would lose the per-sample step within minutes.
    double freePhase = 0.0;
    double previousFreePhase = 0.0;

    StandaloneHostOwner hostOwner;
    StandaloneHost idleHost;
};
} // namespace varnix
