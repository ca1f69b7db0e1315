/*
 * Names the per-user and temporary folders, taking the first source that answers. For application
 * data that is an override, then an environment variable, then perUserFolder, which chooses
 * between the desktop owner's override and the system's lookup. The overrides share one mutex; the
 * choice of user is an atomic, read without it.
 */
#include "platform/SpecialFolders.h"

#include "platform/EnvironmentVariables.h"
#include "platform/SystemCalls.h"

#include <atomic>
#include <mutex>

namespace platform
{
namespace
{
    std::mutex foldersOverrideLock;
    std::optional<juce::String> dataFolderOverride; // guarded by foldersOverrideLock
    std::optional<juce::String> tempFolderOverride; // guarded by foldersOverrideLock
    std::optional<UserFolders> desktopOwnerOverride; // guarded by foldersOverrideLock
    std::atomic<FolderUser> perUserFoldersOwner { FolderUser::thisProcess };
} // namespace

void setPerUserFoldersOf (FolderUser user)
{
    perUserFoldersOwner = user;
}

FolderUser getPerUserFoldersOwner()
{
    return perUserFoldersOwner;
}

juce::String getPerUserFoldersFallbackAccount()
{
    return system::perUserFoldersFallbackAccount();
}

void setDesktopOwnerFoldersOverride (const UserFolders& folders)
{
    const std::lock_guard<std::mutex> lock (foldersOverrideLock);
    desktopOwnerOverride = folders;
}

void clearDesktopOwnerFoldersOverride()
{
    const std::lock_guard<std::mutex> lock (foldersOverrideLock);
    desktopOwnerOverride.reset();
}

namespace system
{
// The member pointer lets one function serve both folders and picks the matching field of the
// override.
juce::String perUserFolder (juce::String UserFolders::*which)
{
    // Read once, so the override test and the system lookup agree on the user even if another
    // thread changes the setting meanwhile.
    const auto owner = getPerUserFoldersOwner();
    if (owner == FolderUser::desktopOwner)
    {
        const std::lock_guard<std::mutex> lock (foldersOverrideLock);
        if (desktopOwnerOverride.has_value())
            return (*desktopOwnerOverride).*which;
    }

    return which == &UserFolders::documents ? documentsFolder (owner) : userApplicationDataFolder (owner);
}
} // namespace system

juce::String getUserApplicationDataFolder()
{
    {
        // This scope must end before perUserFolder is called: it may lock the same non-recursive
        // mutex.
        const std::lock_guard<std::mutex> lock (foldersOverrideLock);
        if (dataFolderOverride.has_value())
            return *dataFolderOverride;
    }

    // An absolute root is kept as it is; a relative one is resolved, so "data" with working folder
    // /work gives /work/data.
    if (const auto root = platform::getEnvironmentVariable (dataRootVariable); root.isNotEmpty())
        return juce::File::getCurrentWorkingDirectory().getChildFile (root).getFullPathName();

    return system::perUserFolder (&UserFolders::applicationData);
}

void setUserApplicationDataOverride (const juce::String& path)
{
    const std::lock_guard<std::mutex> lock (foldersOverrideLock);
    dataFolderOverride = path;
}

void clearUserApplicationDataOverride()
{
    const std::lock_guard<std::mutex> lock (foldersOverrideLock);
    dataFolderOverride.reset();
}

juce::String getTemporaryFolder()
{
    {
        const std::lock_guard<std::mutex> lock (foldersOverrideLock);
        if (tempFolderOverride.has_value())
            return *tempFolderOverride;
    }

    // The data root variable plays no part here, so a test that redirects the data folder must set
    // the temporary folder's override separately.
    return system::temporaryFolder();
}

void setTemporaryFolderOverride (const juce::String& path)
{
    const std::lock_guard<std::mutex> lock (foldersOverrideLock);
    tempFolderOverride = path;
}

void clearTemporaryFolderOverride()
{
    const std::lock_guard<std::mutex> lock (foldersOverrideLock);
    tempFolderOverride.reset();
}
} // namespace platform
