/*
 * Lists and removes entries through the system's own calls, adding the answers for empty paths and
 * the hooks that tests put in. While it removes, the system code comes back to refusedRemoval and
 * entryChecked at the end, which pass each entry on to those hooks. One mutex guards every hook
 * slot, and it is released before a hook is called. Failures travel as false with the reason in
 * errno, so a call made between a failure and the return must not be allowed to overwrite it.
 */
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
    // Shared pointers let a reader take its own reference under the lock and call the function
    // afterwards, even when another thread replaces the slot meanwhile.
    std::shared_ptr<const EntryAttributesOverride> overrideSlot; // guarded by entryOverrideLock
    std::shared_ptr<const EntryCheckedHook> checkedHookSlot;     // guarded by entryOverrideLock
    std::shared_ptr<const RemovalRefusal> refusalSlot;           // guarded by entryOverrideLock
    // Not owned: it points to the test's list, and null means that the system's list is used.
    juce::StringArray* restartListSlot = nullptr;                // guarded by entryOverrideLock

    juce::StringArray* restartListOverride()
    {
        const std::lock_guard<std::mutex> lock (entryOverrideLock);
        return restartListSlot;
    }

    bool sameListedPath (const juce::String& a, const juce::String& b)
    {
       #if JUCE_WINDOWS
        return a.equalsIgnoreCase (b);
       #else
        return a == b;
       #endif
    }
} // namespace

juce::StringArray listEntryNames (const juce::File& folder)
{
    return system::listEntryNames (folder);
}

bool removeEntry (const juce::File& path)
{
    LeftEntries left;
    return removeEntry (path, left);
}

bool removeEntry (const juce::File& path, LeftEntries& left)
{
    left = {};
    // An empty path counts as removed, as nothing can stay under it, and never reaches the system
    // call.
    return path.getFullPathName().isEmpty() || system::removeEntryTree (path, left);
}

bool removeFileOrEmptyFolder (const juce::File& path)
{
    // getPathKind does not follow links, so a link to a folder with entries passes this test and
    // is removed as a link.
    if (getPathKind (path) == PathKind::folder && !listEntryNames (path).isEmpty())
    {
        errno = ENOTEMPTY;
        return false;
    }
    return removeEntry (path);
}

bool removeEntryAtRestart (const juce::File& path)
{
    if (path.getFullPathName().isEmpty())
        return false;

    // What stays under the name, in the order the system is to remove it: a folder's
    // entries before the folder.
    // An entry only its link's target is reached by, and the folders above it, stay out
    // (the walk then says false): the rest is listed all the same.
    juce::StringArray entries;
    const bool whole = system::forEachEntryToRemoveAtRestart (path,
                                                              [&entries] (const juce::File& entry)
                                                              {
                                                                  entries.add (entry.getFullPathName());
                                                                  return true;
                                                              });
    // Kept at once, because the calls below may change errno; done() puts it back only when the
    // walk left something out.
    const auto walkError = errno;
    const auto done = [&]
    {
        if (!whole)
            errno = walkError;
        return whole;
    };
    // Without entries the walk alone decides: true when nothing is there, false with its errno
    // when it could not list what is.
    if (entries.isEmpty())
        return done();

    // Listed already, each entry after all of its own: an earlier job asked, nothing to add.
    auto* const overridden = restartListOverride();
    const auto listed = overridden != nullptr ? *overridden : system::listRemovalsAtRestart();
    // Goes through the list once and steps on at each match, so other programs' entries in between
    // do no harm. For the entries a/x, a and the list a/x, b, a, next goes 1, 1, 2 and nothing is
    // added; the list a, a/x only brings it to 1, and both are added again.
    int next = 0;
    for (const auto& already : listed)
        if (next < entries.size() && sameListedPath (already, entries[next]))
            ++next;
    if (next == entries.size())
        return done();

    for (const auto& name : entries)
    {
        if (overridden == nullptr)
        {
            // The first refusal ends the loop with the errno of that call; the entries scheduled
            // before it stay in the system's list.
            if (!system::scheduleRemovalAtRestart (juce::File (name)))
                return false;
            continue;
        }
        const std::lock_guard<std::mutex> lock (entryOverrideLock);
        // Looked at again under the lock, as the override may have been cleared since it was read
        // above.
        if (restartListSlot != nullptr)
            restartListSlot->add (name);
    }
    return done();
}

juce::StringArray listRemovalsAtRestart()
{
    if (auto* const overridden = restartListOverride())
        return *overridden;
    return system::listRemovalsAtRestart();
}

void setRemovalsAtRestartOverride (juce::StringArray* list)
{
    const std::lock_guard<std::mutex> lock (entryOverrideLock);
    restartListSlot = list;
}

void clearRemovalsAtRestartOverride()
{
    setRemovalsAtRestartOverride (nullptr);
}

void setRemovalRefusal (RemovalRefusal refusal)
{
    // Built before the lock is taken, which then covers only the change of the slot. A removal
    // that has already fetched the former refusal may still call it once after this returns.
    auto shared = std::make_shared<const RemovalRefusal> (std::move (refusal));
    const std::lock_guard<std::mutex> lock (entryOverrideLock);
    refusalSlot = std::move (shared);
}

void clearRemovalRefusal()
{
    const std::lock_guard<std::mutex> lock (entryOverrideLock);
    refusalSlot.reset();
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
    // Gives the errno that the removal of this entry is to fail with, or 0 to go on; an empty
    // function in the slot counts as no refusal.
    int refusedRemoval (const juce::File& path)
    {
        std::shared_ptr<const RemovalRefusal> current;
        {
            const std::lock_guard<std::mutex> lock (entryOverrideLock);
            current = refusalSlot;
        }
        return current != nullptr && *current ? (*current) (path) : 0;
    }

    void entryChecked (const juce::File& path)
    {
        std::shared_ptr<const EntryCheckedHook> current;
        {
            const std::lock_guard<std::mutex> lock (entryOverrideLock);
            current = checkedHookSlot;
        }
        // Called with the mutex released, so the hook may itself remove entries or change the
        // hooks, both of which take the same mutex.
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
        // The result is the same without an override and for a path it does not answer, so a
        // caller needs to handle only one case.
        return current != nullptr && *current ? (*current) (path) : std::nullopt;
    }
} // namespace system
} // namespace platform
