#include "processor/VarnixAudioProcessor.h"

#include "platform/CrashHandler.h"

#include "processor/HostParameter.h"
#include "processor/SequencerTransportMode.h"

#include <stdexcept>

VarnixAudioProcessor::VarnixAudioProcessor (Edition editionToUse, std::unique_ptr<varnix::DeviceLink> deviceLink)
    : varnix::MidiPluginBase(),
      parameters (*this, nullptr, "vts", varnix::ProcessorEdition::createParameterLayout (editionToUse)),
      config (editionToUse),
      edition (varnix::ProcessorEdition::create (editionToUse, { *this, parameters, config, keyboard, midiMapping, bank,
                                                                  state, events, player, transportPlaying, learnSweep,
                                                                  learnedNotes, learnedControllers, blockMidiInput,
                                                                  thru, session, patternLoads })),
      blockMidiInput ({ config, keyboard, midiMapping, events, learnedNotes, learnedControllers, patternLoads },
                      edition->decodesDeviceChannelCode()),
      session (edition->talksToDevice(),
               { config, keyboard, bank, state, midiMapping, events, *trackInfo, learnedNotes, learnedControllers },
               sessionOwner, std::move (deviceLink))
{
    for (auto* parameter : getParameters())
    {
        if (auto* hostParameter = dynamic_cast<varnix::HostParameter*> (parameter))
            hostParameter->reportKeptValuesTo (events.requests);

        // JUCE's parameter state tells its listeners of the first report it gets even when
        // the value stays as it is. A value a host parameter keeps is reported too (JUCE
        // tells the listeners whatever setValue did); had it come first, the listener
        // would load the pattern the parameter holds, or connect again, for nothing.
        // Made here, before this processor listens, that first report changes nothing.
        parameter->sendValueChangedMessageToListeners (parameter->getValue());
    }

    initialiseApplication();

    edition->initialise();

    // Last: from here on JUCE's message thread may run the drain loop, which reads the
    // device link, the requests and the state tree. On a host's own thread nothing of the
    // instance is written after this, so no lock of the message thread is needed (and a
    // host whose message thread waits for this thread would never let go of one).
    events.start();
}

VarnixAudioProcessor::~VarnixAudioProcessor()
{
    // Nothing is drained any more: what the loop reaches is about to go.
    events.stop();
    session.shutdown();
    shutdownEngineState();

    if (std::exchange (usesCrashHandler, false))
        platform::releaseCrashHandler();
}

std::atomic<int>& VarnixAudioProcessor::sequencerTransportMode() noexcept
{
    return varnix::sequencerTransportMode();
}

std::atomic<int>& varnix::sequencerTransportMode() noexcept
{
    static std::atomic<int> mode { 1 };
    return mode;
}

//==============================================================================
const juce::String VarnixAudioProcessor::getName() const
{
    return edition->getName();
}

juce::AudioProcessorEditor* VarnixAudioProcessor::createEditor()
{
    return editorFactory != nullptr ? editorFactory (*this) : nullptr;
}

varnix::UserInterfaceResources& VarnixAudioProcessor::getUserInterfaceResources()
{
    if (ui == nullptr)
    {
        // Made where editors are: the skin images are drawn for the display the editor opens
        // on, from the process-wide desktop. On Linux JUCE's VST3 wrapper makes the editor on
        // the host's thread while it holds the message manager's lock, which keeps the
        // message thread out as well as being on it would.
        JUCE_ASSERT_MESSAGE_MANAGER_IS_LOCKED

        if (userInterfaceFactory == nullptr || (ui = userInterfaceFactory()) == nullptr)
            throw std::logic_error ("VarnixAudioProcessor: no user-interface factory");
    }

    return *ui;
}

bool VarnixAudioProcessor::hasEditor() const
{
    // Answering true with a null editor would make hosts open an empty window or fail.
    return editorFactory != nullptr;
}

void VarnixAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    edition->getStateInformation (destData);
}

void VarnixAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    // A host reads every parameter back after a restore (a VST3 host through the
    // controller's setComponentState, on its own thread): values kept before it need no
    // report of their own.
    for (auto* parameter : getParameters())
        if (auto* hostParameter = dynamic_cast<varnix::HostParameter*> (parameter))
            hostParameter->takeKeptValue();

    edition->setStateInformation (data, sizeInBytes);
}

//==============================================================================
int VarnixAudioProcessor::getPatternParameter (const juce::String& parameterId) const
{
    return varnix::ProcessorSessionOwner::readIntegerParameter (parameters, parameterId);
}
