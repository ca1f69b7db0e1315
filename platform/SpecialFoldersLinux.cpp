#include "platform/SystemCalls.h"

namespace platform::system
{
juce::String userApplicationDataFolder (FolderUser)
{
    // Linux has no elevation to another account: the desktop owner is this process's user.
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory).getFullPathName();
}

juce::String perUserFoldersFallbackAccount()
{
    return {}; // the installer runs as the desktop's user here
}

void noteOwnFoldersForDesktopOwner() {}

juce::String temporaryFolder()
{
    return juce::File::getSpecialLocation (juce::File::tempDirectory).getFullPathName();
}
} // namespace platform::system
