/*
 * Resolves three folders, each from its own override slot first and from the system layer last.
 * Only the common data folder has a step in between, an environment variable. The slots share one
 * mutex, and the getters, setters and clearers reach them through readOverride and writeOverride.
 */
#include "platform/InstallLocations.h"

#include "platform/EnvironmentVariables.h"
#include "platform/SystemCalls.h"

#include <mutex>
#include <optional>

namespace platform
{
namespace
{
    std::mutex locationsOverrideLock;
    std::optional<juce::String> commonDataOverride; // guarded by locationsOverrideLock
    std::optional<juce::String> documentsOverride;  // guarded by locationsOverrideLock
    std::optional<juce::String> vst3Override;       // guarded by locationsOverrideLock

    // Returns a copy made under the lock, so the caller can use the path while another thread
    // replaces or clears the slot.
    std::optional<juce::String> readOverride (const std::optional<juce::String>& slot)
    {
        const std::lock_guard<std::mutex> lock (locationsOverrideLock);
        return slot;
    }

    // Serves setting and clearing alike: std::nullopt empties the slot, while an empty path
    // remains a set override.
    void writeOverride (std::optional<juce::String>& slot, std::optional<juce::String> value)
    {
        const std::lock_guard<std::mutex> lock (locationsOverrideLock);
        slot = std::move (value);
    }
} // namespace

juce::String getCommonApplicationDataFolder()
{
    if (auto path = readOverride (commonDataOverride))
        return *path;

    // A relative value is resolved against the working directory: "data" run from /tmp/t gives
    // /tmp/t/data. An absolute value stays absolute.
    if (const auto root = platform::getEnvironmentVariable (commonDataRootVariable); root.isNotEmpty())
        return juce::File::getCurrentWorkingDirectory().getChildFile (root).getFullPathName();

    return system::commonApplicationDataFolder();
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

    return system::perUserFolder (&UserFolders::documents);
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

    return system::vst3InstallFolder();
}

void setVst3InstallFolderOverride (const juce::String& path)
{
    writeOverride (vst3Override, path);
}

void clearVst3InstallFolderOverride()
{
    writeOverride (vst3Override, std::nullopt);
}
} // namespace platform
