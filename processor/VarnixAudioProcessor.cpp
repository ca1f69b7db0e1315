#include "processor/VarnixAudioProcessor.h"

namespace
{
constexpr int reservedMidiEvents = 100;
}

VarnixAudioProcessor::VarnixAudioProcessor (Edition editionToUse)
    : juce::AudioProcessor(), parameters (*this, nullptr, "vts", createParameterLayout (editionToUse)),
      edition (editionToUse)
{
    // Filling and clearing leaves the storage allocated, so the audio thread can
    // add the first events of a block without allocating.
    for (int i = 0; i < reservedMidiEvents; ++i)
        midiOutput.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8)100), i);

    midiOutput.clear();
}

VarnixAudioProcessor::~VarnixAudioProcessor() = default;

juce::AudioProcessorValueTreeState::ParameterLayout
VarnixAudioProcessor::createParameterLayout (Edition edition)
{
    // The order of creation is the host's parameter index.
    juce::AudioProcessorValueTreeState::ParameterLayout layout;

    if (edition == Edition::maxForLive)
    {
        layout.add (std::make_unique<juce::AudioParameterInt> (juce::ParameterID { "deviceid", 0 },
                                                               "DeviceId", 0, 1000, 0));
        layout.add (std::make_unique<juce::AudioParameterInt> (juce::ParameterID { "pattern", 0 }, "Pattern",
                                                               0, 100, 1));
    }
    else
    {
        layout.add (std::make_unique<juce::AudioParameterInt> (juce::ParameterID { "pattern", 0 }, "Pattern",
                                                               1, 16, 1));
        layout.add (std::make_unique<juce::AudioParameterBool> (juce::ParameterID { "internal", 0 },
                                                                "Internal", false));
    }

    return layout;
}

//==============================================================================
const juce::String VarnixAudioProcessor::getName() const
{
    return edition == Edition::maxForLive ? "VARNIX" : "VarnixVST";
}

void VarnixAudioProcessor::prepareToPlay (double newSampleRate, int maximumBlockSize)
{
    sampleRate = newSampleRate;
    blockSize = maximumBlockSize;
}

void VarnixAudioProcessor::releaseResources() {}

void VarnixAudioProcessor::processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer& midi)
{
    juce::ScopedNoDenormals noDenormals;

    midiOutput.clear();

    // Swapping hands the host exactly the generated MIDI without copying or
    // allocating; the incoming events end up in midiOutput and are cleared at
    // the start of the next block. The audio is left as it came in.
    midi.swapWith (midiOutput);
}

double VarnixAudioProcessor::getTailLengthSeconds() const
{
    return 0.0;
}

bool VarnixAudioProcessor::acceptsMidi() const
{
    return true;
}

bool VarnixAudioProcessor::producesMidi() const
{
    return true;
}

bool VarnixAudioProcessor::isMidiEffect() const
{
    return false;
}

juce::AudioProcessorEditor* VarnixAudioProcessor::createEditor()
{
    return nullptr;
}

bool VarnixAudioProcessor::hasEditor() const
{
    // No editor exists yet: answering true with a null editor would make hosts
    // open an empty window or fail. Becomes true together with createEditor.
    return false;
}

int VarnixAudioProcessor::getNumPrograms()
{
    return 1;
}

int VarnixAudioProcessor::getCurrentProgram()
{
    return 0;
}

void VarnixAudioProcessor::setCurrentProgram (int) {}

const juce::String VarnixAudioProcessor::getProgramName (int)
{
    return {};
}

void VarnixAudioProcessor::changeProgramName (int, const juce::String&) {}

void VarnixAudioProcessor::getStateInformation (juce::MemoryBlock&)
{
    // The Max device keeps all state of the Max for Live edition, so nothing is
    // written. The stand-alone edition's host chunk is not built yet either.
}

void VarnixAudioProcessor::setStateInformation (const void*, int) {}
