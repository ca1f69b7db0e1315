#pragma once

// What each system's file of a service (FooLinux.cpp, FooWindows.cpp) gives the
// service's shared file (Foo.cpp): the system's own call, without the test overrides,
// which the shared file applies first. Only platform/ includes this header.

#include <juce_core/juce_core.h>

#include <cstddef>
#include <cstdint>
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

// PathRename: failures set errno.
bool renamePath (const juce::File& from, const juce::File& to);
bool exchangePaths (const juce::File& first, const juce::File& second);
bool linkPath (const juce::File& existing, const juce::File& newName);

// FileEntry: failures set errno.
juce::StringArray listEntryNames (const juce::File& folder);
/** How an entry goes: a file or a link as itself, a folder once it is empty. */
enum class RemovalForm
{
    missing,
    file,
    link,
    folder
};
RemovalForm removalForm (const juce::File& path);
/** Removes the file, the link or the (emptied) folder itself; true when it is gone. */
bool removeItself (const juce::File& path, RemovalForm form);
bool removeEntryAtRestart (const juce::File& path);
bool isOnSameVolume (const juce::File& first, const juce::File& second);

// The test overrides the shared files keep and the system files consult.
/** What the test override of FileEntry.h says of the entry, if it answers for it. */
std::optional<EntryAttributes> overriddenEntryAttributes (const juce::File& path);
/** 0, or the Windows error code the test override of PathRename.h wants the try of a
    rename to fail with. */
std::uint32_t refusedRenameTry (int tryNumber, const juce::File& from, const juce::File& to);
} // namespace platform::system
