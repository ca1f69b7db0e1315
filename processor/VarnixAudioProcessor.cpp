#include "processor/VarnixAudioProcessor.h"

#include "processor/BackgroundThread.h"

namespace
{
constexpr int reservedMidiEvents = 100;
}

VarnixAudioProcessor::VarnixAudioProcessor (Edition editionToUse)
    : juce::AudioProcessor(), parameters (*this, nullptr, "vts", createParameterLayout (editionToUse)),
      config (editionToUse), edition (editionToUse)
{
    // Filling and clearing leaves the storage allocated, so the audio thread can
    // add the first events of a block without allocating.
    for (int i = 0; i < reservedMidiEvents; ++i)
        midiOutput.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8)100), i);

    midiOutput.clear();

    initialiseApplication();

    if (edition == Edition::standalone)
        initialiseStandalone();

    listenerCallDelivery.start();
    linkFollowUp.start();
}

VarnixAudioProcessor::~VarnixAudioProcessor()
{
    shutdownLink();
    shutdownEngineState();
}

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
        layout.add (std::make_unique<juce::AudioParameterBool> (juce::ParameterID { "internal", 0 },
                                                                "Internal", false));
        layout.add (std::make_unique<juce::AudioParameterInt> (juce::ParameterID { "pattern", 0 }, "Pattern",
                                                               1, 16, 1));
    }

    return layout;
}

//==============================================================================
const juce::String VarnixAudioProcessor::getName() const
{
    return edition == Edition::maxForLive ? "VARNIX" : "VarnixVST";
}

void VarnixAudioProcessor::releaseResources() {}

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
    return editorFactory != nullptr ? editorFactory (*this) : nullptr;
}

bool VarnixAudioProcessor::hasEditor() const
{
    // Answering true with a null editor would make hosts open an empty window or fail.
    return editorFactory != nullptr;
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

void VarnixAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    // The Max device keeps all state of the Max for Live edition, so nothing is
    // written; the stand-alone edition keeps its state in the host's project.
    if (edition == Edition::standalone)
        writeStateChunk (destData);
}

void VarnixAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    if (edition == Edition::standalone)
        readStateChunk (data, sizeInBytes);
}
