// Entry point of VarnixVST.vst3, the stand-alone edition.
#include "processor/MidiThruOutput.h"
#include "processor/VarnixAudioProcessor.h"

#include "editor/window/EditorResources.h"
#include "platform/ForegroundWindow.h"

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    // The host may call this on any thread, also while its own message thread (JUCE's,
    // once an editor is attached on Linux) waits for it: nothing here waits for that
    // thread. The editor factories are read only by the host's editor calls, which come
    // after this returns.
    auto* processor = new VarnixAudioProcessor (VarnixAudioProcessor::Edition::standalone);
    varnix::attachUserInterface (*processor);
    return processor;
}

// The room of the LV2 edition's MIDI output, which the LV2 client asks the host for and
// reports before each block, and the host's parameter values it sets in a block
// (patches/juce-7.0.5/juce_LV2_Client.cpp.patch).
namespace varnix
{
int getLargestMidiOutputBytes() noexcept
{
    return MidiThruOutput::largestAtomEventBytes;
}

// The LV2 client's UI after the editor changed its own size (zoom, resize grip), where the
// host did not follow the size asked for: its window is made to fit that size, with the
// border the host's window had around the UI as it asked.
bool getHostWindowBorder (void* nativeWindow, int& width, int& height) noexcept
{
    return platform::getEmbeddingBorder ((std::uintptr_t)nativeWindow, width, height);
}

bool fitHostWindowToUi (void* nativeWindow, int width, int height, int borderWidth, int borderHeight,
                        int onlyFromWidth, int onlyFromHeight) noexcept
{
    return platform::fitTopLevelWindowToEmbedded ((std::uintptr_t)nativeWindow, width, height, borderWidth,
                                                  borderHeight, onlyFromWidth, onlyFromHeight);
}

void setHostMidiOutputBytes (juce::AudioProcessor& processor, int bytes) noexcept
{
    // The client's processor is the one createPluginFilter made.
    static_cast<VarnixAudioProcessor&> (processor).setHostMidiOutputBytes (bytes);
}

// A value an LV2 host set, which the client hands to JUCE's listeners only later, on the
// message thread (their calls take locks): the processor follows it here, in the block, as
// the value tree's listener call would have it follow. The tree's copy of the value is made
// current first, so that the listener call later finds nothing new and passes nothing on a
// second time.
void followHostParameter (juce::AudioProcessor& processor, juce::AudioProcessorParameter& parameter) noexcept
{
    auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (&parameter);
    if (ranged == nullptr)
        return;

    auto& varnixProcessor = static_cast<VarnixAudioProcessor&> (processor);
    const auto value = ranged->convertFrom0to1 (ranged->getValue());
    if (auto* treeValue = varnixProcessor.getParameterState().getRawParameterValue (ranged->paramID))
        treeValue->store (value);
    varnixProcessor.parameterChanged (ranged->paramID, value);
}
} // namespace varnix
