#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace varnix
{
/** The block's MIDI output: two buffers whose storage is reserved before the first block,
    one of which is swapped with the host's buffer at the end of each block, so that the
    audio thread never allocates for it. */
class BlockMidiOutput
{
public:
    BlockMidiOutput();

    /** Sizes both buffers to hold at least bytes (prepareToPlay). */
    void reserve (int bytes);
    /** Bytes each buffer holds at least; 0 before reserve. */
    int getReservedBytes() const noexcept { return reservedBytes; }

    /** Audio thread: clears the output and makes sure it is one of the reserved buffers. */
    void prepare() noexcept
    {
        output.clear();

        // Swapping with the host leaves output holding the storage the host handed in,
        // which may be too small for a block. Of the three storages in play the host
        // holds one; when it gave back its own, the spare has the reserved one we need.
        // The two reserved storages then go back and forth with the host, and the host's
        // own stays with the spare.
        if (!holdsReservedStorage (output) && holdsReservedStorage (spare))
        {
            spare.clear();
            output.swapWith (spare);
        }
    }

    /** The buffer the block writes into. Audio thread only. */
    juce::MidiBuffer& get() noexcept { return output; }
    /** Whether the buffer's storage is one of the two reserved ones. */
    bool holdsReservedStorage (const juce::MidiBuffer& buffer) const noexcept
    {
        const auto* storage = buffer.data.getRawDataPointer();
        return storage != nullptr && (storage == reservedStorage[0] || storage == reservedStorage[1]);
    }

private:
    juce::MidiBuffer output;
    /** Reserved like output; takes its place when the storage the host handed back is not
        one of the reserved ones. */
    juce::MidiBuffer spare;
    int reservedBytes = 0;
    /** The storage of the two reserved buffers; compared, never used. */
    const juce::uint8* reservedStorage[2] {};
};
} // namespace varnix
