#pragma once

#include <juce_core/juce_core.h>

#include <optional>

namespace platform
{
/** Whose per-user folders getUserApplicationDataFolder() and getDocumentsFolder()
    (InstallLocations.h) name. */
enum class FolderUser
{
    /** The user the process runs as: a plug-in in its host. */
    thisProcess,
    /** The user who owns the desktop, whose shell runs there (on Windows the user of the
        shell's process token). The installer runs elevated, and a standard user elevates
        with an administrator's password: the process then runs as that administrator, but
        the device, the data folder and the database belong to the user at the desktop,
        whose Live looks there. Where there is no shell to ask, the process's own user. On
        Linux the process's own user always (the installer is not elevated there). */
    desktopOwner
};

/** Sets whose per-user folders the process names from now on (thisProcess until then).
    Process-wide: only a program of its own sets it (the installer, at its start), never a
    plug-in, which is a guest in its host's process. */
void setPerUserFoldersOf (FolderUser user);
FolderUser getPerUserFoldersOwner();

/** When the per-user folders are the desktop owner's but the system would not name that
    user's (Windows: the shell's process token could not be opened, as when another
    administrator's account elevated the installer): the name of the account whose own
    folders were named instead; empty while nothing fell back. */
juce::String getPerUserFoldersFallbackAccount();

/** The desktop owner's folders as a test plays them (another user at the desktop is what a
    test cannot make): while set they answer for the system whenever the per-user folders
    are the desktop owner's and no override or variable below wins. For tests only. */
struct UserFolders
{
    juce::String applicationData, documents;
};
void setDesktopOwnerFoldersOverride (const UserFolders& folders);
void clearDesktopOwnerFoldersOverride();

/** The per-user application-data folder, the root of the product's data
    folder tree (on Windows the known folder RoamingAppData, %APPDATA%, named by
    SHGetKnownFolderPath without asking the shell to create it; JUCE's
    userApplicationDataDirectory, ~/.config, elsewhere), of the user setPerUserFoldersOf()
    names.

    A test override set with setUserApplicationDataOverride() wins; otherwise
    a non-empty environment variable VARNIX_DATA_ROOT names the folder, so
    that tests and test hosts never touch the real user folders (a relative one counts
    from the working folder at each call).

    Returns the full path, or the empty text when the folder cannot be named.
    Safe to call from any thread. */
juce::String getUserApplicationDataFolder();

/** Makes getUserApplicationDataFolder() return the given path (which may be
    empty, to play a system that cannot name the folder) until cleared.
    For tests only. */
void setUserApplicationDataOverride (const juce::String& path);
void clearUserApplicationDataOverride();

/** The user's temporary folder (GetTempPathW on Windows, of any length; JUCE's
    tempDirectory elsewhere), where the MIDI file export leaves its files. A test override set
    with setTemporaryFolderOverride() wins. Full path; safe from any thread. */
juce::String getTemporaryFolder();

/** Makes getTemporaryFolder() return the given path until cleared. For tests only. */
void setTemporaryFolderOverride (const juce::String& path);
void clearTemporaryFolderOverride();

/** The environment variable that redirects the application-data folder. */
inline constexpr const char* dataRootVariable = "VARNIX_DATA_ROOT";
} // namespace platform
