// Entry point of Varnix.vst3, the Max for Live edition.
#include "processor/VarnixAudioProcessor.h"

#include "editor/window/EditorResources.h"

#include "maxlink/OscDeviceLink.h"
#include "processor/MessageThreadLock.h"

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    // The host may build the plug-in on a thread of its own while JUCE's message thread
    // runs (Linux): the start-up writes process-wide values, and the drain timer the
    // processor starts reads the device link that is set below.
    const varnix::MessageThreadLock messageThreadKeptOut;

    auto processor = std::make_unique<VarnixAudioProcessor> (VarnixAudioProcessor::Edition::maxForLive);

    // The device's messages reach the processor on the message thread; the link stays
    // disconnected until the device writes "deviceid".
    auto link = std::make_unique<varnix::OscDeviceLink>();
    link->setMessageHandler (&processor->getDeviceSession());
    processor->getDeviceSession().setDeviceLink (std::move (link));
    varnix::attachUserInterface (*processor);

    return processor.release();
}
