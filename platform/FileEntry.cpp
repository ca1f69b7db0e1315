#include "platform/FileEntry.h"

#include "platform/SystemCalls.h"

#include <cerrno>
#include <memory>
#include <mutex>

namespace platform
{
namespace
{
    std::mutex overrideLock;
    std::shared_ptr<const EntryAttributesOverride> overrideSlot; // guarded by overrideLock
} // namespace

juce::StringArray listEntryNames (const juce::File& folder)
{
    return system::listEntryNames (folder);
}

bool removeEntry (const juce::File& path)
{
    return path.getFullPathName().isEmpty() || system::removeEntry (path);
}

bool removeFileOrEmptyFolder (const juce::File& path)
{
    if (getPathKind (path) == PathKind::folder && !listEntryNames (path).isEmpty())
    {
        errno = ENOTEMPTY;
        return false;
    }
    return removeEntry (path);
}

bool removeEntryAtRestart (const juce::File& path)
{
    return path.getFullPathName().isNotEmpty() && system::removeEntryAtRestart (path);
}

bool isOnSameVolume (const juce::File& first, const juce::File& second)
{
    return first.getFullPathName().isNotEmpty() && second.getFullPathName().isNotEmpty() &&
           system::isOnSameVolume (first, second);
}

void setEntryAttributesOverride (EntryAttributesOverride override)
{
    auto shared = std::make_shared<const EntryAttributesOverride> (std::move (override));
    const std::lock_guard<std::mutex> lock (overrideLock);
    overrideSlot = std::move (shared);
}

void clearEntryAttributesOverride()
{
    const std::lock_guard<std::mutex> lock (overrideLock);
    overrideSlot.reset();
}

namespace system
{
    std::optional<EntryAttributes> overriddenEntryAttributes (const juce::File& path)
    {
        std::shared_ptr<const EntryAttributesOverride> current;
        {
            const std::lock_guard<std::mutex> lock (overrideLock);
            current = overrideSlot;
        }
        return current != nullptr && *current ? (*current) (path) : std::nullopt;
    }
} // namespace system
} // namespace platform
