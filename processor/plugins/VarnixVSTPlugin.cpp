// Entry point of VarnixVST.vst3, the stand-alone edition.
#include "processor/VarnixAudioProcessor.h"

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new VarnixAudioProcessor (VarnixAudioProcessor::Edition::standalone);
}
