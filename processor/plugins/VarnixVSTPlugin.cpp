// Entry point of VarnixVST.vst3, the stand-alone edition.
#include "processor/VarnixAudioProcessor.h"

#include "editor/window/VarnixAudioProcessorEditor.h"

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    auto* processor = new VarnixAudioProcessor (VarnixAudioProcessor::Edition::standalone);
    processor->setEditorFactory (&varnix::createVarnixEditor);
    return processor;
}
