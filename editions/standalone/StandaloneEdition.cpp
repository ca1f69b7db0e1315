// The stand-alone edition's side of the processor's variation points. The block is
// in StandaloneBlock.cpp, the host chunk and the host notice in StandaloneHost.cpp.

#include "editions/standalone/StandaloneEdition.h"

#include "processor/HostParameter.h"
#include "processor/MidiThruOutput.h"

namespace varnix
{
StandaloneEdition::StandaloneEdition (const Parts& processorParts)
    : parts (processorParts),
      hostClock (parts.player, parts.keyboard),
      hostOwner (parts.patterns),
      standaloneHost ({ parts.config, parts.bank, parts.state, parts.midiMapping, parts.events, parts.parameters },
                      hostOwner)
{
}

juce::AudioProcessorValueTreeState::ParameterLayout StandaloneEdition::createParameterLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    layout.add (HostParameter::boolean (juce::ParameterID { "internal", 0 }, "Internal", false));
    // Hosts offer the sixteen patterns one by one, as they offer "Internal" as a switch.
    layout.add (HostParameter::discreteInteger (juce::ParameterID { "pattern", 0 }, "Pattern", 1, 16, 1));
    return layout;
}

void StandaloneEdition::routeHostMidi (const juce::MidiBuffer& input, juce::MidiBuffer& output) noexcept
{
    parts.thru.beginBlock();
    routeMidiInput (input);
    parts.thru.writeInto (input, output);
}

void StandaloneEdition::getStateInformation (juce::MemoryBlock& destination)
{
    standaloneHost.writeChunk (destination);
}

void StandaloneEdition::setStateInformation (const void* data, int sizeInBytes)
{
    standaloneHost.readChunk (data, sizeInBytes);
}

void StandaloneEdition::addLearnPing (juce::MidiBuffer& midi, int, int controller, int value) const noexcept
{
    const juce::uint8 event[3] = { 0xb0, (juce::uint8) (controller & 0x7f), (juce::uint8) (value & 0x7f) };
    midi.addEvent (event, 3, 0);
}

void StandaloneEdition::patternStored (int block, bool)
{
    // The host hears of every store but of the snapshot, which is no change of state.
    if (block != PatternStore::snapshotBlock)
        standaloneHost.markPatternStored();
}

bool StandaloneEdition::storesBeforeLoad (int pattern, int current, PatternBank::Comparer comparer) noexcept
{
    return pattern > 0 && parts.bank.isModified (current, comparer);
}

void StandaloneEdition::storedOffMessageThread (std::uint32_t)
{
    standaloneHost.markStateChanged();
}

void StandaloneEdition::hostStateChanged() noexcept
{
    standaloneHost.markStateChanged();
}

} // namespace varnix
