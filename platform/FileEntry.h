#pragma once

// The entry service: every removal, rename and look at an entry of the product goes
// through it. What a path names is getPathKind (FileAttributes.h), its names are
// renamePath and exchangePaths (PathRename.h); this header adds the listing and the
// removal. A link (a symbolic link; on Windows a junction and every other
// name-surrogate reparse point) is always handled as itself, never followed.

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
    removed the same way), a link as the link (on Windows RemoveDirectoryW or
    DeleteFileW on the link), anything else as it is, a file marked read-only too.
    Never what a link points to. True when nothing is left under the name (nothing
    there at all counts); false with errno set when something stays, for instance a
    file another process holds, after removing what it could. */
bool removeEntry (const juce::File& path);

/** As removeEntry, for a name that should stand for a file: a file or a link goes (a
    link as itself), a folder only when it is empty. False with errno set (ENOTEMPTY
    for a folder with entries) when something stays; true when nothing was there. */
bool removeFileOrEmptyFolder (const juce::File& path);

/** Has the system remove what is left under the name when it next starts (Windows:
    MoveFileExW with MOVEFILE_DELAY_UNTIL_REBOOT for each entry, a folder's entries
    before the folder; needs administrator rights, as the installer has). False with
    errno set where the system refuses or has no such thing (Linux, ENOSYS): there
    whatever is left goes at the next install. */
bool removeEntryAtRestart (const juce::File& path);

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
