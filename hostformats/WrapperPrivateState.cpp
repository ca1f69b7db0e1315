// The entry point the patched VST3 wrapper (patches/juce-7.0.5/juce_VST3_Wrapper.cpp.patch)
// calls in place of
// the framework's own reader when a host hands back the wrapper's private state.

#include "hostformats/FrameworkPrivateState.h"
#include "storage/Log.h"

#include <juce_data_structures/juce_data_structures.h>

namespace varnix
{
/** The wrapper's private state as the value tree it expects ("Bypass" its only property),
    or an invalid tree (the wrapper then reads bypass off) when the bytes are not of the
    shape it writes; that is logged. */
juce::ValueTree readWrapperPrivateState (const void* data, std::size_t numBytes)
{
    const auto state = readFrameworkPrivateState (data, numBytes);

    if (!state.readable)
    {
        writeLog ("The framework's private state in the host's project (" + juce::String ((juce::int64)numBytes) +
                      " bytes) was ignored: " + state.problem,
                  "VST3 wrapper state", {});
        return {};
    }

    juce::ValueTree tree ("JUCEPrivateData");
    tree.setProperty ("Bypass", state.bypass, nullptr);
    return tree;
}
} // namespace varnix
