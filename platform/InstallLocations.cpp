#include "platform/InstallLocations.h"

#include <cstdlib>
#include <mutex>
#include <optional>

#include <sys/stat.h>

namespace platform
{
namespace
{
    std::mutex overrideLock;
    std::optional<juce::String> commonDataOverride; // guarded by overrideLock
    std::optional<juce::String> documentsOverride;  // guarded by overrideLock
    std::optional<juce::String> vst3Override;       // guarded by overrideLock

    std::optional<juce::String> readOverride (const std::optional<juce::String>& slot)
    {
        const std::lock_guard<std::mutex> lock (overrideLock);
        return slot;
    }

    void writeOverride (std::optional<juce::String>& slot, std::optional<juce::String> value)
    {
        const std::lock_guard<std::mutex> lock (overrideLock);
        slot = std::move (value);
    }
} // namespace

juce::String getCommonApplicationDataFolder()
{
    if (auto path = readOverride (commonDataOverride))
        return *path;

    if (const char* root = std::getenv (commonDataRootVariable); root != nullptr && *root != 0)
        return juce::File::getCurrentWorkingDirectory().getChildFile (juce::String::fromUTF8 (root)).getFullPathName();

    return juce::File::getSpecialLocation (juce::File::commonApplicationDataDirectory).getFullPathName();
}

void setCommonApplicationDataOverride (const juce::String& path)
{
    writeOverride (commonDataOverride, path);
}

void clearCommonApplicationDataOverride()
{
    writeOverride (commonDataOverride, std::nullopt);
}

juce::String getDocumentsFolder()
{
    if (auto path = readOverride (documentsOverride))
        return *path;

    return juce::File::getSpecialLocation (juce::File::userDocumentsDirectory).getFullPathName();
}

void setDocumentsFolderOverride (const juce::String& path)
{
    writeOverride (documentsOverride, path);
}

void clearDocumentsFolderOverride()
{
    writeOverride (documentsOverride, std::nullopt);
}

juce::String getVst3InstallFolder()
{
    if (auto path = readOverride (vst3Override))
        return *path;

    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    if (home.getFullPathName().isEmpty())
        return {};

    return home.getChildFile (".vst3").getFullPathName();
}

void setVst3InstallFolderOverride (const juce::String& path)
{
    writeOverride (vst3Override, path);
}

void clearVst3InstallFolderOverride()
{
    writeOverride (vst3Override, std::nullopt);
}

bool isMarkedReadOnly (const juce::File& file)
{
    struct stat info {};
    if (file.getFullPathName().isEmpty() || ::stat (file.getFullPathName().toRawUTF8(), &info) != 0)
        return false;

    return (info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
}
} // namespace platform
