// Entry point of VarnixVST.vst3, the stand-alone edition.
#include "processor/VarnixAudioProcessor.h"

#include "editor/window/EditorResources.h"

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    auto* processor = new VarnixAudioProcessor (VarnixAudioProcessor::Edition::standalone);
    varnix::attachUserInterface (*processor);
    return processor;
}
