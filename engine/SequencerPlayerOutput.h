#pragma once

// Where the player's messages go: the live tick's block buffer or the export's sequence.
// Private to the player's own files.

#include "engine/SequencerPlayer.h"

#include <algorithm>
#include <cstdint>

namespace varnix
{
inline int clampToMidi (int value) noexcept
{
    return std::clamp (value, 0, 127);
}

inline void addMessage (juce::MidiBuffer& midi, int status, int data1, int data2, int sampleOffset) noexcept
{
    const std::uint8_t bytes[3] = { (std::uint8_t) status, (std::uint8_t) data1, (std::uint8_t) data2 };
    midi.addEvent (bytes, 3, sampleOffset);
}

inline int noteOnStatus (int channel) noexcept
{
    return 0x90 | std::clamp (channel - 1, 0, 15);
}

inline int noteOffStatus (int channel) noexcept
{
    return 0x80 | std::clamp (channel - 1, 0, 15);
}

// ---- where a tick's messages go -------------------------------------------------------

/** The live tick: the block's MIDI buffer at the tick's sample offset. */
struct SequencerPlayer::LiveOutput
{
    static constexpr bool offline = false;

    juce::MidiBuffer& midi;
    int sampleOffset;

    void add (int status, int data1, int data2) noexcept { addMessage (midi, status, data1, data2, sampleOffset); }
};

/** The offline render of the MIDI file export: a sequence at the tick. */
struct SequencerPlayer::ExportOutput
{
    static constexpr bool offline = true;

    juce::MidiMessageSequence& sequence;
    double tick;
    const int* tracks = nullptr; // the automation tracks to render, in this order
    int trackCount = 0;
    bool forceTrackValues = false;

    void add (int status, int data1, int data2)
    {
        sequence.addEvent (juce::MidiMessage (status, data1, data2, tick));
    }
};
} // namespace varnix
