// Entry point of Varnix.vst3, the Max for Live edition.
#include "processor/VarnixAudioProcessor.h"

#include "editor/window/EditorResources.h"

#include "maxlink/OscDeviceLink.h"

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    auto processor = std::make_unique<VarnixAudioProcessor> (VarnixAudioProcessor::Edition::maxForLive);

    // The device's messages reach the processor on the message thread; the link stays
    // disconnected until the device writes "deviceid".
    auto link = std::make_unique<varnix::OscDeviceLink>();
    link->setMessageHandler (&processor->getDeviceSession());
    processor->getDeviceSession().setDeviceLink (std::move (link));
    varnix::attachUserInterface (*processor);

    return processor.release();
}
