#include "platform/SystemCalls.h"

namespace platform::system
{
juce::String commonApplicationDataFolder()
{
    return juce::File::getSpecialLocation (juce::File::commonApplicationDataDirectory).getFullPathName();
}

juce::String documentsFolder (FolderUser)
{
    return juce::File::getSpecialLocation (juce::File::userDocumentsDirectory).getFullPathName();
}

juce::String vst3InstallFolder()
{
    // The per-user folder every Linux host searches, which needs no administrator rights.
    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    if (home.getFullPathName().isEmpty())
        return {};

    return home.getChildFile (".vst3").getFullPathName();
}
} // namespace platform::system
