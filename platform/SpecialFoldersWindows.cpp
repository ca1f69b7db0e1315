#include "platform/SystemCalls.h"
#include "platform/WindowsCalls.h"

#include <vector>

namespace platform::system
{
juce::String userApplicationDataFolder (FolderUser user)
{
    return windows::userKnownFolder (FOLDERID_RoamingAppData, user == FolderUser::desktopOwner);
}

juce::String temporaryFolder()
{
    // Asked for its length first: a TMP of any length (long paths) comes through whole.
    for (DWORD size = GetTempPathW (0, nullptr); size > 0;)
    {
        std::vector<WCHAR> path (size + 1, 0);
        const auto length = GetTempPathW (static_cast<DWORD> (path.size()), path.data());
        if (length == 0)
            return {};
        if (length < path.size())
            return juce::File (juce::String (path.data())).getFullPathName(); // without the trailing separator
        size = length; // the variable grew meanwhile
    }

    return {};
}
} // namespace platform::system
