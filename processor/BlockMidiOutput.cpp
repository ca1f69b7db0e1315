#include "processor/BlockMidiOutput.h"

namespace varnix
{
namespace
{
constexpr int initialEvents = 100;
}

BlockMidiOutput::BlockMidiOutput()
{
    // Filling and clearing leaves the storage allocated, so the audio thread can add the
    // first events of a block without allocating.
    for (int i = 0; i < initialEvents; ++i)
        output.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8)100), i);

    output.clear();
}

void BlockMidiOutput::reserve (int bytes)
{
    reservedBytes = bytes;

    output.ensureSize ((size_t)bytes);
    spare.ensureSize ((size_t)bytes);

    reservedStorage[0] = output.data.getRawDataPointer();
    reservedStorage[1] = spare.data.getRawDataPointer();
}
} // namespace varnix
