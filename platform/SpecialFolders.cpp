#include "platform/SpecialFolders.h"

#include <cstdlib>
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

    if (const char* root = std::getenv (dataRootVariable); root != nullptr && *root != 0)
        return juce::File::getCurrentWorkingDirectory().getChildFile (juce::String::fromUTF8 (root)).getFullPathName();

    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory).getFullPathName();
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

    return juce::File::getSpecialLocation (juce::File::tempDirectory).getFullPathName();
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
