#pragma once

// The entry service: every removal, rename and look at an entry of the product goes
// through it. What a path names is getPathKind (FileAttributes.h), its names are
// renamePath and exchangePaths (PathRename.h); this header adds the listing and the
// removal. A link (a symbolic link; on Windows any reparse point but a cloud file's
// placeholder) is always handled as itself, never followed.

#include "platform/FileAttributes.h"
#include "platform/PathRename.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <functional>
#include <optional>

namespace platform
{
/** The names of every entry in the folder (links, dangling links and entries whose
    names start with a dot too), in no particular order, without "." and "..";
    empty for a folder that cannot be listed. */
juce::StringArray listEntryNames (const juce::File& folder);

/** Removes the entry itself: a folder with everything in it (each entry inside
    removed the same way), a link as the link, anything else as it is, a file marked
    read-only too. Never what a link points to: each entry is opened as itself relative
    to its folder's open handle (Windows: NtCreateFile with FILE_OPEN_REPARSE_POINT;
    Linux: openat with O_NOFOLLOW), its kind read from that handle, a folder's entries
    listed from its handle and each removed through its own handle or its folder's
    (Windows: marked for deletion on its handle; Linux: unlinkat), so that a name swapped
    for a link between the look and the act leads nowhere outside. A link is any entry
    with the reparse-point attribute whatever its tag (a cloud file's placeholder
    excepted), on Linux a symbolic link. An entry that the system can only reach as its
    link's target (Wine opens a Unix symbolic link's target however asked) is left as it
    is (errno ELOOP). True when nothing is left under the name (nothing there at all
    counts); false with errno set when something stays, for instance a file another
    process holds, after removing what it could. */
bool removeEntry (const juce::File& path);

/** What removeEntry left under a name, and why. */
struct LeftEntries
{
    bool links = false; // entries the system reaches only as what their links lead to (ELOOP): they
                        // stay as they are, however often the removal is tried or the system starts
    bool held = false;  // entries the system would not remove now: a file another process holds
                        // open (a host with the plug-in loaded), or one it refused otherwise
    juce::Array<juce::File> linkEntries; // the entries that stay as links (`links`), each by its
                                         // own path: what the user has to remove
    juce::Array<juce::File> inUseEntries; // the entries (among `held`) that stay because another
                                          // program has them open and does not share them (errno
                                          // EBUSY, FileErrors.h), each by its own path
};

/** As removeEntry, telling what stayed when something did (`left` is reset first). */
bool removeEntry (const juce::File& path, LeftEntries& left);

/** As removeEntry, for a name that should stand for a file: a file or a link goes (a
    link as itself), a folder only when it is empty. False with errno set (ENOTEMPTY
    for a folder with entries) when something stays; true when nothing was there. */
bool removeFileOrEmptyFolder (const juce::File& path);

/** Has the system remove what is left under the name when it next starts (Windows:
    MoveFileExW with MOVEFILE_DELAY_UNTIL_REBOOT for each entry, which appends to the system's
    list; needs administrator rights, as the installer has). The system removes in the list's
    order, so a folder's entries are listed before the folder: where the list names every
    entry in that order already (an earlier job asked), nothing is added; else all of them
    are added again in that order, so that the last listing is complete and in order (a
    removal of what is gone by then does nothing). Nothing already in the list is ever changed
    or taken out: the list is the system's, and other programs add to it at any moment. A link
    is listed as itself; an entry the system reaches only as its link's target is not listed.
    False with errno set where the system refuses or has no such thing (Linux, ENOSYS): there
    whatever is left goes at the next install. */
bool removeEntryAtRestart (const juce::File& path);

/** The entries the system is to remove when it next starts (Windows: the deletions in
    PendingFileRenameOperations, as MoveFileExW with MOVEFILE_DELAY_UNTIL_REBOOT leaves them),
    as full paths in the system's order; empty where the system has no such list (Linux).
    Only read: nothing here ever writes the list. */
juce::StringArray listRemovalsAtRestart();

/** For tests (Linux has no such list; a Windows test leaves the machine's alone): the list of
    removals at the next start is this one, which removeEntryAtRestart appends to as the
    system does, until cleared. The list must outlive its use. */
void setRemovalsAtRestartOverride (juce::StringArray* list);
void clearRemovalsAtRestartOverride();

struct ScopedRemovalsAtRestart
{
    ScopedRemovalsAtRestart() { setRemovalsAtRestartOverride (&list); }
    ~ScopedRemovalsAtRestart() { clearRemovalsAtRestartOverride(); }
    ScopedRemovalsAtRestart (const ScopedRemovalsAtRestart&) = delete;
    ScopedRemovalsAtRestart& operator= (const ScopedRemovalsAtRestart&) = delete;
    juce::StringArray list;
};

/** For tests of what another process or the system keeps from going (a host holding the
    old library open; under Wine, an entry it reaches only as its Unix link's target): the
    removal of each entry the refusal answers with an errno for (EBUSY: in use by another
    program; EACCES: refused by the permissions, or a loaded library the system keeps; ELOOP:
    reached only through its link) fails as the system then fails, on every system; 0 lets it
    go. */
using RemovalRefusal = std::function<int (const juce::File& entry)>;
void setRemovalRefusal (RemovalRefusal refusal);
void clearRemovalRefusal();

struct ScopedRemovalRefusal
{
    explicit ScopedRemovalRefusal (RemovalRefusal refusal) { setRemovalRefusal (std::move (refusal)); }
    ~ScopedRemovalRefusal() { clearRemovalRefusal(); }
    ScopedRemovalRefusal (const ScopedRemovalRefusal&) = delete;
    ScopedRemovalRefusal& operator= (const ScopedRemovalRefusal&) = delete;
};

/** For tests of a swap between the look at an entry and the act on it: called during
    every removal, rename and permission change of the entry service with each entry
    once it has been opened and its kind read, before anything is done to it or its
    entries are listed. Whatever the hook does to the names then (renames the folder away
    and puts a link in its place), the service acts on what it opened. */
using EntryCheckedHook = std::function<void (const juce::File& entry)>;
void setEntryCheckedHook (EntryCheckedHook hook);
void clearEntryCheckedHook();

struct ScopedEntryCheckedHook
{
    explicit ScopedEntryCheckedHook (EntryCheckedHook hook) { setEntryCheckedHook (std::move (hook)); }
    ~ScopedEntryCheckedHook() { clearEntryCheckedHook(); }
    ScopedEntryCheckedHook (const ScopedEntryCheckedHook&) = delete;
    ScopedEntryCheckedHook& operator= (const ScopedEntryCheckedHook&) = delete;
};

/** Whether both existing paths lie on one volume, so that a rename moves an entry
    from one to the other in one step. False when either cannot be looked at. */
bool isOnSameVolume (const juce::File& first, const juce::File& second);

/** Windows' view of an entry: its FILE_ATTRIBUTE_* bits and, for a reparse point,
    its IO_REPARSE_TAG_* tag. */
struct EntryAttributes
{
    std::uint32_t attributes = 0;
    std::uint32_t reparseTag = 0;
};

/** For tests of what Wine cannot make (a junction, a directory symbolic link, a
    cloud-file placeholder): on Windows, for each path it answers, the override stands
    for what the system reports of the entry, so that a real folder can be taken for a
    junction. Linux never consults it: its links are made for real. */
using EntryAttributesOverride = std::function<std::optional<EntryAttributes> (const juce::File&)>;
void setEntryAttributesOverride (EntryAttributesOverride override);
void clearEntryAttributesOverride();

struct ScopedEntryAttributesOverride
{
    explicit ScopedEntryAttributesOverride (EntryAttributesOverride override)
    {
        setEntryAttributesOverride (std::move (override));
    }
    ~ScopedEntryAttributesOverride() { clearEntryAttributesOverride(); }
    ScopedEntryAttributesOverride (const ScopedEntryAttributesOverride&) = delete;
    ScopedEntryAttributesOverride& operator= (const ScopedEntryAttributesOverride&) = delete;
};
} // namespace platform
