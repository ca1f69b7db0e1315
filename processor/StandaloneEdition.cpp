// The stand-alone edition's side of the processor's variation points. The block is
// in ProcessorStandalone.cpp, the host chunk and the host notice in StandaloneHost.cpp.

#include "processor/StandaloneEdition.h"

#include "processor/HostParameter.h"
#include "processor/VarnixAudioProcessor.h"

namespace varnix
{
juce::AudioProcessorValueTreeState::ParameterLayout StandaloneEdition::createParameterLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    layout.add (HostParameter::boolean (juce::ParameterID { "internal", 0 }, "Internal", false));
    // Hosts offer the sixteen patterns one by one, as they offer "Internal" as a switch.
    layout.add (HostParameter::discreteInteger (juce::ParameterID { "pattern", 0 }, "Pattern", 1, 16, 1));
    return layout;
}

void StandaloneEdition::initialise()
{
    processor.initialiseStandalone();
}

void StandaloneEdition::prepareToPlay (double sampleRate, int maximumBlockSize)
{
    processor.prepareStandalone (sampleRate, maximumBlockSize);
}

void StandaloneEdition::processBlock (juce::AudioBuffer<float>& audio, juce::MidiBuffer& midi) noexcept
{
    // No transport signal comes in: the block follows the host's play head.
    processor.processBlockStandalone (audio, midi);
}

void StandaloneEdition::stopForBypass (juce::MidiBuffer& output) noexcept
{
    processor.stopStandaloneForBypass (output);
}

void StandaloneEdition::followHostWhileBypassed (int numSamples) noexcept
{
    processor.followHostWhileBypassed (numSamples);
}

void StandaloneEdition::routeHostMidi (const juce::MidiBuffer& input, juce::MidiBuffer& output) noexcept
{
    processor.thru.beginBlock();
    processor.routeMidiInput (input);
    processor.thru.writeInto (input, output);
}

void StandaloneEdition::getStateInformation (juce::MemoryBlock& destination)
{
    processor.standaloneHost.writeChunk (destination);
}

void StandaloneEdition::setStateInformation (const void* data, int sizeInBytes)
{
    processor.standaloneHost.readChunk (data, sizeInBytes);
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
        processor.standaloneHost.markPatternStored();
}

bool StandaloneEdition::storesBeforeLoad (int pattern, int current, PatternBank::Comparer comparer) noexcept
{
    return pattern > 0 && processor.bank.isModified (current, comparer);
}

void StandaloneEdition::storedOffMessageThread (std::uint32_t)
{
    processor.standaloneHost.markStateChanged();
}

void StandaloneEdition::hostStateChanged() noexcept
{
    processor.standaloneHost.markStateChanged();
}
} // namespace varnix
