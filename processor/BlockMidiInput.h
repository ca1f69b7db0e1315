#pragma once

#include "engine/KeyboardState.h"
#include "engine/MidiMapping.h"
#include "engine/SequencerConfig.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace varnix
{
class MidiLearnCapture;
class PatternLoads;
class ProcessorEvents;

/** The MIDI input of a block as the Max for Live edition takes it: the Max device's
    channel code, MIDI learn capture, notes and controllers mapped to remote functions,
    and the per-block facts the clock needs (first note-on, stop request). The processor
    owns it; its process runs on the audio thread only. */
class BlockMidiInput
{
public:
    struct Parts
    {
        SequencerConfig& config;
        KeyboardState& keyboard;
        MidiMappingTable& midiMapping;
        ProcessorEvents& events;
        MidiLearnCapture& learnedNotes;
        MidiLearnCapture& learnedControllers;
        PatternLoads& patterns;
    };

    /** decodeDeviceChannelCode: the input carries the Max device's channel code. */
    BlockMidiInput (Parts parts, bool decodeDeviceChannelCode) noexcept
        : parts (parts), useDeviceChannelCode (decodeDeviceChannelCode)
    {
    }

    /** Turns the host's MIDI input into keyboard input, mapped functions and learned
        numbers, and sets the block's first note-on sample and stop request. Never
        allocates or locks; a mapped pattern switch is a load from the audio thread. */
    void process (const juce::MidiBuffer& midiInput) noexcept;
    /** The sample position of the block's first note-on that reached the keyboard. */
    int getFirstNoteOnSample() const noexcept { return firstNoteOnSample; }
    /** A controller 123 or 120 arrived in this block. */
    bool wasStopRequested() const noexcept { return stopRequested != 0; }

private:
    void runMappedFunction (std::int32_t functionId) noexcept;
    bool isMappedSwitchBlocked (std::int32_t functionId) const noexcept;

    Parts parts;
    const bool useDeviceChannelCode;

    // Per block, audio thread only: reset and written by process, read by the clock
    // afterwards in the same block.
    int firstNoteOnSample = 0;
    std::uint8_t stopRequested = 0;
};
} // namespace varnix
