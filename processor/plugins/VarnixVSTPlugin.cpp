// Entry point of VarnixVST.vst3, the stand-alone edition.
#include "processor/VarnixAudioProcessor.h"

#include "editor/window/EditorResources.h"
#include "processor/MessageThreadLock.h"

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    // The host may build the plug-in on a thread of its own while JUCE's message thread
    // runs (Linux): the start-up writes process-wide values and starts the timers that
    // thread runs.
    const varnix::MessageThreadLock messageThreadKeptOut;
    auto* processor = new VarnixAudioProcessor (VarnixAudioProcessor::Edition::standalone);
    varnix::attachUserInterface (*processor);
    return processor;
}
