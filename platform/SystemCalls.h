#pragma once

// What each system's file of a service (FooLinux.cpp, FooWindows.cpp) gives the
// service's shared file (Foo.cpp): the system's own call, without the test overrides,
// which the shared file applies first. Only platform/ includes this header.

#include <juce_core/juce_core.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "platform/CrashHandler.h"
#include "platform/FileEntry.h"
#include "platform/SpecialFolders.h"

#include <optional>

namespace platform::system
{
// SpecialFolders: each empty when the system cannot name it.
juce::String userApplicationDataFolder (FolderUser user);
juce::String temporaryFolder();

// InstallLocations
juce::String commonApplicationDataFolder();
juce::String documentsFolder (FolderUser user);
juce::String vst3InstallFolder();

// Shared by SpecialFolders.cpp and InstallLocations.cpp: the per-user folder (one member of
// UserFolders) of the user getPerUserFoldersOwner() names, the desktop owner's test
// override applied.
juce::String perUserFolder (juce::String UserFolders::*which);
/** The account whose own per-user folders were named for the desktop owner's, which the
    system would not name (empty while none were); noted by the system's file. */
juce::String perUserFoldersFallbackAccount();
void noteOwnFoldersForDesktopOwner();

// HostExecutable
juce::String hostExecutablePath();

// ShellOpen: the target has passed the shared checks.
bool openDocument (const juce::File& document);
bool openWebAddress (const juce::String& address);
juce::String desktopFolder();

// CrashHandler: this library's first use joins the process's hook of ours (CrashHookShare.h),
// installing it when the process has none; removing leaves it (true: nothing of this
// library stays in the process's hook; false: kept in a chain set over it, the library
// kept loaded).
void installCrashHook (CrashCallback callback);
bool removeCrashHook() noexcept;

// DurableFile: descriptors of the C library; failures set errno.
int createNewFile (const juce::File& file, int permissions); // -1 when it exists or cannot be made
std::int64_t writeFile (int descriptor, const void* data, std::size_t numBytes);
bool syncFile (int descriptor);
bool closeFile (int descriptor);
void removeFile (const juce::File& file);
bool makeFolder (const juce::File& folder, int permissions); // an existing one is EEXIST
void syncFolder (const juce::File& folder);
/** How far the existing folder is closed to others: its owner trusted and nobody else
    granted anything (private), or nobody else able to remove, rename or re-permit its
    entries (closedToRenames); `none` for a link, a missing entry or anything else. */
enum class FolderClosure
{
    none,
    closedToRenames,
    privateToAdministrators
};
FolderClosure folderClosure (const juce::File& folder);
bool makeAdministratorsOnlyFolder (const juce::File& folder); // an existing one is EEXIST
bool resetToInheritedPermissions (const juce::File& entry);

// PathRename: failures set errno.
bool renamePath (const juce::File& from, const juce::File& to);
bool exchangePaths (const juce::File& first, const juce::File& second);
bool linkPath (const juce::File& existing, const juce::File& newName);

// FileEntry: failures set errno.
juce::StringArray listEntryNames (const juce::File& folder);
/** Removes the entry and everything in it, each entry opened as itself relative to its
    folder, never through a link; true when nothing failed, else `left` says what stayed. */
bool removeEntryTree (const juce::File& path, LeftEntries& left);
/** Calls `each` with the entry and everything in it that the system could remove at its
    next start, a folder's entries before the folder, a link as itself and never entered,
    an entry reached only as its link's target left out; `each` sets errno and returns false
    to stop. True when every entry was taken. */
bool forEachEntryToRemoveAtRestart (const juce::File& path, const std::function<bool (const juce::File&)>& each);
/** The system's own removal of the one entry at its next start (Linux: none, ENOSYS). */
bool scheduleRemovalAtRestart (const juce::File& entry);
/** The system's list of removals at its next start, read only. */
juce::StringArray listRemovalsAtRestart();
bool isOnSameVolume (const juce::File& first, const juce::File& second);

// The test overrides the shared files keep and the system files consult.
/** Calls the test hook of FileEntry.h: the entry has been opened and its kind read, and
    nothing has been done to it yet. */
void entryChecked (const juce::File& path);
/** What the test override of DurableFile.h gives for the folder's descriptor (SDDL). */
std::optional<juce::String> overriddenFolderSecurity (const juce::File& folder);
/** 0, or the errno the test refusal of FileEntry.h wants the entry's removal to fail with. */
int refusedRemoval (const juce::File& path);
/** What the test override of FileEntry.h says of the entry, if it answers for it. */
std::optional<EntryAttributes> overriddenEntryAttributes (const juce::File& path);
/** 0, or the Windows error code the test override of PathRename.h wants the try of a
    rename to fail with. */
std::uint32_t refusedRenameTry (int tryNumber, const juce::File& from, const juce::File& to);
} // namespace platform::system
