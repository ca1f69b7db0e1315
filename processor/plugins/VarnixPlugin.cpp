// Entry point of Varnix.vst3, the Max for Live edition.
#include "processor/VarnixAudioProcessor.h"

#include "editor/window/VarnixAudioProcessorEditor.h"

#include "maxlink/OscDeviceLink.h"

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    auto processor = std::make_unique<VarnixAudioProcessor> (VarnixAudioProcessor::Edition::maxForLive);

    // The device's messages reach the processor on the message thread; the link stays
    // disconnected until the device writes "deviceid".
    auto link = std::make_unique<varnix::OscDeviceLink>();
    link->setMessageHandler (&processor->getDeviceSession());
    processor->getDeviceSession().setDeviceLink (std::move (link));
    processor->setEditorFactory (&varnix::createVarnixEditor);

    return processor.release();
}
