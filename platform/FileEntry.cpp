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
} // namespace

juce::StringArray listEntryNames (const juce::File& folder)
{
    return system::listEntryNames (folder);
}

bool removeEntry (const juce::File& path)
{
    if (path.getFullPathName().isEmpty())
        return true;

    const auto form = system::removalForm (path);
    if (form == system::RemovalForm::missing)
        return true;
    if (form != system::RemovalForm::folder)
        return system::removeItself (path, form);

    // A folder: what is in it first, each entry the same way (a link inside as itself).
    bool allGone = true;
    int firstError = 0;
    for (const auto& child : listEntryNames (path))
        if (!removeEntry (path.getChildFile (child)) && allGone)
        {
            allGone = false;
            firstError = errno;
        }

    if (system::removeItself (path, form))
        return true;

    if (!allGone)
        errno = firstError;
    return false;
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

namespace system
{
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
