// Entry point of Varnix.vst3, the Max for Live edition.
#include "processor/VarnixAudioProcessor.h"

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new VarnixAudioProcessor (VarnixAudioProcessor::Edition::maxForLive);
}
