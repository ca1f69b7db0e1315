#include "platform/SpecialFolders.h"

#include "platform/EnvironmentVariables.h"
#include "platform/SystemCalls.h"

#include <mutex>

namespace platform
{
namespace
{
    std::mutex overrideLock;
    std::optional<juce::String> dataFolderOverride; // guarded by overrideLock
    std::optional<juce::String> tempFolderOverride; // guarded by overrideLock
} // namespace

juce::String getUserApplicationDataFolder()
{
    {
        const std::lock_guard<std::mutex> lock (overrideLock);
        if (dataFolderOverride.has_value())
            return *dataFolderOverride;
    }

    if (const auto root = platform::getEnvironmentVariable (dataRootVariable); root.isNotEmpty())
        return juce::File::getCurrentWorkingDirectory().getChildFile (root).getFullPathName();

    return system::userApplicationDataFolder();
}

void setUserApplicationDataOverride (const juce::String& path)
{
    const std::lock_guard<std::mutex> lock (overrideLock);
    dataFolderOverride = path;
}

void clearUserApplicationDataOverride()
{
    const std::lock_guard<std::mutex> lock (overrideLock);
    dataFolderOverride.reset();
}

juce::String getTemporaryFolder()
{
    {
        const std::lock_guard<std::mutex> lock (overrideLock);
        if (tempFolderOverride.has_value())
            return *tempFolderOverride;
    }

    return system::temporaryFolder();
}

void setTemporaryFolderOverride (const juce::String& path)
{
    const std::lock_guard<std::mutex> lock (overrideLock);
    tempFolderOverride = path;
}

void clearTemporaryFolderOverride()
{
    const std::lock_guard<std::mutex> lock (overrideLock);
    tempFolderOverride.reset();
}
} // namespace platform
