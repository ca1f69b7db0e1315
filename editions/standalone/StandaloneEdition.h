#pragma once

#include "engine/HostPlayHeadClock.h"
#include "processor/MidiInputDecoding.h"
#include "processor/ProcessorEdition.h"
#include "processor/StandaloneHost.h"
#include "processor/StandaloneHostOwner.h"

#include <array>
#include <cstdint>

namespace varnix
{
/** "VarnixVST": follows the host's play head, routes the host's MIDI with MIDI thru,
    keeps its state in the host's project and tells the host of a stored pattern
    through its parameter "internal". Owns the host clock and the host's side of the
    state (StandaloneHost); routes the host's MIDI into the processor's MIDI thru. */
class StandaloneEdition final : public ProcessorEdition
{
public:
    explicit StandaloneEdition (const Parts& processorParts);

    static constexpr Facts facts { true, false, true, true, "Varnix_" };

    /** "internal" and "pattern". */
    static juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

    Edition getEdition() const noexcept override { return Edition::standalone; }
    juce::String getName() const override { return "VarnixVST"; }

    /** Reads sequencer_transport_mode and starts the host part's mirror. */
    void initialise() override;
    /** The clock takes the sample rate. */
    void prepareToPlay (double sampleRate, int maximumBlockSize) override;
    void processBlock (juce::AudioBuffer<float>& audio, juce::MidiBuffer& midi,
                       juce::MidiBuffer& output) noexcept override;
    /** The clock stops and forgets the transport, the thru notes sounding end. */
    void stopForBypass (juce::MidiBuffer& output) noexcept override;
    /** The clock follows the host's transport on behind the bypass. */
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

    StandaloneHost& getStandaloneHost() noexcept override { return standaloneHost; }
    /** The host clock (for tests that run it without its shortcuts before any block). */
    HostPlayHeadClock& getHostClock() noexcept { return hostClock; }
    bool ignoresPatternParameterEcho() const noexcept override
    {
        return standaloneHost.isHostNoticeBusy() || standaloneHost.areParametersFollowingRestore();
    }
    void followPatternInHost() override { standaloneHost.showPlayingPatternInHostParameter(); }

private:
    /** The stand-alone routing without the thru's output: keyboard, mapped functions,
        learned numbers, and the marks of what passes thru. */
    void routeMidiInput (const juce::MidiBuffer& midiInput) noexcept;

    Parts parts;

    // Set by prepareToPlay, read on the audio thread.
    int blockSize = 0;
    double sampleRate = 0.0;

    // Per block, audio thread only: reset and written by routeMidiInput, read by the
    // clock afterwards in the same block.
    int firstNoteOnSample = 0;
    std::uint8_t stopRequested = 0;

    /** The keys (channel and note) whose note-on the plug-in took in a block it played and
        whose note-off it has not had yet: bit (channel - 1) * 128 + note. A note-off of any
        other key belongs to a note-on the host sent where the plug-in did not see it (while
        it had deactivated the plug-in) and passes through. Audio thread only; emptied by
        prepareToPlay, with which the host activates the plug-in again. */
    KeySet keysTaken {};

    /** Audio thread only (and prepareToPlay, while the host keeps processing stopped). */
    HostPlayHeadClock hostClock;

    StandaloneHostOwner hostOwner;
    /** The host chunk, its hand-over and the host notice. */
    StandaloneHost standaloneHost;
};
} // namespace varnix
