#include "platform/SystemCalls.h"
#include "platform/WindowsCalls.h"

#include <mutex>
#include <vector>

namespace platform::system
{
juce::String userApplicationDataFolder (FolderUser user)
{
    return windows::userKnownFolder (FOLDERID_RoamingAppData, user == FolderUser::desktopOwner);
}

namespace
{
    std::mutex fallbackLock;
    juce::String fallbackAccount; // guarded by fallbackLock
} // namespace

void noteOwnFoldersForDesktopOwner()
{
    WCHAR name[256] = {};
    DWORD length = 256;
    const juce::String account = GetUserNameW (name, &length) ? juce::String (name) : juce::String ("this account");
    const std::lock_guard<std::mutex> lock (fallbackLock);
    fallbackAccount = account;
}

juce::String perUserFoldersFallbackAccount()
{
    const std::lock_guard<std::mutex> lock (fallbackLock);
    return fallbackAccount;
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
