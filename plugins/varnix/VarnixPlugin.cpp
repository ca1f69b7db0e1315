// Entry point of Varnix.vst3, the Max for Live edition.
#include "processor/VarnixAudioProcessor.h"

#include "editor/window/EditorResources.h"

#include "maxlink/OscDeviceLink.h"

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    // The host may call this on any thread, also while its own message thread (JUCE's,
    // once an editor is attached on Linux) waits for it: nothing here waits for that
    // thread. The processor takes its link before its timers start; the device's
    // messages reach it on the message thread, and the link stays disconnected until
    // the device writes "deviceid".
    auto processor = std::make_unique<VarnixAudioProcessor> (VarnixAudioProcessor::Edition::maxForLive,
                                                             std::make_unique<varnix::OscDeviceLink>());
    // Read only by the host's editor calls, which come after this returns.
    varnix::attachUserInterface (*processor);

    return processor.release();
}
