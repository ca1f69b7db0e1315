#include "platform/FileEntry.h"

#include "platform/SystemCalls.h"

#include <cerrno>
#include <memory>
#include <mutex>

namespace platform
{
namespace
{
    std::mutex entryOverrideLock;
    std::shared_ptr<const EntryAttributesOverride> overrideSlot; // guarded by entryOverrideLock
    std::shared_ptr<const EntryCheckedHook> checkedHookSlot;     // guarded by entryOverrideLock
} // namespace

juce::StringArray listEntryNames (const juce::File& folder)
{
    return system::listEntryNames (folder);
}

bool removeEntry (const juce::File& path)
{
    return path.getFullPathName().isEmpty() || system::removeEntryTree (path);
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
    const std::lock_guard<std::mutex> lock (entryOverrideLock);
    overrideSlot = std::move (shared);
}

void clearEntryAttributesOverride()
{
    const std::lock_guard<std::mutex> lock (entryOverrideLock);
    overrideSlot.reset();
}

void setEntryCheckedHook (EntryCheckedHook hook)
{
    auto shared = std::make_shared<const EntryCheckedHook> (std::move (hook));
    const std::lock_guard<std::mutex> lock (entryOverrideLock);
    checkedHookSlot = std::move (shared);
}

void clearEntryCheckedHook()
{
    const std::lock_guard<std::mutex> lock (entryOverrideLock);
    checkedHookSlot.reset();
}

namespace system
{
    void entryChecked (const juce::File& path)
    {
        std::shared_ptr<const EntryCheckedHook> current;
        {
            const std::lock_guard<std::mutex> lock (entryOverrideLock);
            current = checkedHookSlot;
        }
        if (current != nullptr && *current)
            (*current) (path);
    }

    std::optional<EntryAttributes> overriddenEntryAttributes (const juce::File& path)
    {
        std::shared_ptr<const EntryAttributesOverride> current;
        {
            const std::lock_guard<std::mutex> lock (entryOverrideLock);
            current = overrideSlot;
        }
        return current != nullptr && *current ? (*current) (path) : std::nullopt;
    }
} // namespace system
} // namespace platform
