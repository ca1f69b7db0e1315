#include "platform/SystemCalls.h"
#include "platform/WindowsCalls.h"

namespace platform::system
{
juce::String commonApplicationDataFolder()
{
    return windows::knownFolder (FOLDERID_ProgramData);
}

juce::String documentsFolder (FolderUser user)
{
    return windows::userKnownFolder (FOLDERID_Documents, user == FolderUser::desktopOwner);
}

juce::String vst3InstallFolder()
{
    // Where every Windows host looks: VST3 in the common program files folder, named by
    // the shell as it is on this machine (another drive, another language's name).
    const auto commonFiles = windows::knownFolder (FOLDERID_ProgramFilesCommon);
    if (commonFiles.isEmpty())
        return {};

    return juce::File (commonFiles).getChildFile ("VST3").getFullPathName();
}
} // namespace platform::system
