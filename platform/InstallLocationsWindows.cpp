#include "platform/SystemCalls.h"
#include "platform/WindowsCalls.h"

namespace platform::system
{
juce::String commonApplicationDataFolder()
{
    return windows::shellFolder (CSIDL_COMMON_APPDATA);
}

juce::String documentsFolder()
{
    return windows::shellFolder (CSIDL_PERSONAL); // My Documents
}

juce::String vst3InstallFolder()
{
    // Where every Windows host looks: Program Files \ Common Files \ VST3.
    const auto programFiles = windows::shellFolder (CSIDL_PROGRAM_FILES);
    if (programFiles.isEmpty())
        return {};

    return juce::File (programFiles).getChildFile ("Common Files").getChildFile ("VST3").getFullPathName();
}
} // namespace platform::system
