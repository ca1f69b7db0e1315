#pragma once

// The Windows headers and the small helpers the Windows forms share. Only the
// platform's *Windows.cpp files include this header.

#ifndef NOMINMAX
 #define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
 #define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#include <shlobj.h>
#include <knownfolders.h>
#include <shellapi.h>

#include <juce_core/juce_core.h>

#include "platform/SystemCalls.h"

#include <cstdint>
#include <optional>

#include <cerrno>

namespace platform::windows
{
/** A known folder of the shell (SHGetKnownFolderPath, of any length: no MAX_PATH bound),
    without asking the shell to create or check it; of the user whose token is given, else
    of this process's user. The empty text when the shell cannot name it. */
inline juce::String knownFolder (REFKNOWNFOLDERID id, HANDLE userToken = nullptr)
{
    PWSTR path = nullptr;
    const auto result = SHGetKnownFolderPath (id, KF_FLAG_DONT_VERIFY, userToken, &path);
    juce::String text;
    if (SUCCEEDED (result) && path != nullptr && path[0] != 0)
        text = juce::File (juce::String (path)).getFullPathName();
    CoTaskMemFree (path); // also when the call failed
    return text;
}

/** The token of the user who owns the desktop: that of the shell's process (the window
    GetShellWindow names), opened for the known-folder lookups; null when there is no shell
    (a service, a session without Explorer) or its process cannot be opened. The caller
    closes it. */
inline HANDLE openDesktopOwnerToken()
{
    const auto shellWindow = GetShellWindow();
    if (shellWindow == nullptr)
        return nullptr;

    DWORD processId = 0;
    GetWindowThreadProcessId (shellWindow, &processId);
    if (processId == 0)
        return nullptr;

    const auto process = OpenProcess (PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId);
    if (process == nullptr)
        return nullptr;

    HANDLE token = nullptr;
    if (!OpenProcessToken (process, TOKEN_QUERY | TOKEN_IMPERSONATE | TOKEN_DUPLICATE, &token))
        token = nullptr;
    CloseHandle (process);
    return token;
}

/** A per-user known folder: of the user who owns the desktop when asked for and the shell
    tells who that is, else of this process's user. */
inline juce::String userKnownFolder (REFKNOWNFOLDERID id, bool ofDesktopOwner)
{
    if (ofDesktopOwner)
    {
        if (const auto token = openDesktopOwnerToken())
        {
            auto path = knownFolder (id, token);
            CloseHandle (token);
            if (path.isNotEmpty())
                return path;
        }

        // A desktop whose owner's token this process may not read (another administrator's
        // account elevated it): its own folders, and that is told.
        if (GetShellWindow() != nullptr)
            system::noteOwnFoldersForDesktopOwner();
    }

    return knownFolder (id);
}

/** The wide-character form of a path for the system's calls. */
inline const wchar_t* widePath (const juce::File& file)
{
    return file.getFullPathName().toWideCharPointer();
}

/** The errno value that stands for a Windows error code, so that the callers of the
    platform layer read one kind of failure on every system. */
inline int errnoFromError (DWORD error)
{
    switch (error)
    {
        case ERROR_SUCCESS: return 0;
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
        case ERROR_INVALID_DRIVE:
        case ERROR_BAD_NETPATH:
        case ERROR_BAD_NET_NAME: return ENOENT;
        // Another program has the entry open and does not share it: in use, which is no
        // refusal by the permissions (FileErrors.h).
        case ERROR_SHARING_VIOLATION:
        case ERROR_LOCK_VIOLATION: return EBUSY;
        case ERROR_ACCESS_DENIED:
        case ERROR_WRITE_PROTECT:
        case ERROR_CURRENT_DIRECTORY: return EACCES;
        case ERROR_FILE_EXISTS:
        case ERROR_ALREADY_EXISTS: return EEXIST;
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL: return ENOSPC;
        case ERROR_DIR_NOT_EMPTY: return ENOTEMPTY;
        case ERROR_NOT_SAME_DEVICE: return EXDEV;
        case ERROR_INVALID_NAME:
        case ERROR_BAD_PATHNAME:
        case ERROR_DIRECTORY:
        case ERROR_INVALID_PARAMETER: return EINVAL;
        case ERROR_FILENAME_EXCED_RANGE: return ENAMETOOLONG;
        case ERROR_CANT_RESOLVE_FILENAME: return ELOOP;
        case ERROR_NOT_SUPPORTED:
        case ERROR_INVALID_FUNCTION: return ENOSYS;
        default: return EIO;
    }
}

/** The entry's attributes and reparse tag, the test override's answer first; none
    for a path that does not exist. Never follows a link. */
inline std::optional<EntryAttributes> entryAttributes (const juce::File& path)
{
    if (auto overridden = system::overriddenEntryAttributes (path))
        return overridden;

    const auto attributes = GetFileAttributesW (widePath (path));
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return std::nullopt;

    EntryAttributes entry { attributes, 0 };
    if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0)
    {
        // The tag is in the listing's record of the entry (dwReserved0).
        WIN32_FIND_DATAW found {};
        const auto search = FindFirstFileW (widePath (path), &found);
        if (search != INVALID_HANDLE_VALUE)
        {
            entry.reparseTag = found.dwReserved0;
            FindClose (search);
        }
        else
        {
            entry.reparseTag = IO_REPARSE_TAG_SYMLINK; // unknown: taken for a link, so never followed
        }
    }
    return entry;
}

/** The reparse tags of the cloud-files filter (IO_REPARSE_TAG_CLOUD and its sixteen
    variants, 0x9000x01A): placeholders of a synchronised folder, the file or folder they
    stand for. */
inline bool isCloudPlaceholderTag (std::uint32_t tag)
{
    return (tag & 0xFFFF0FFFU) == 0x9000001AU;
}

/** A link: any entry with the reparse-point attribute, whatever its tag (a symbolic link,
    a junction, a tag the system does not know; Wine shows a Unix symbolic link to a folder
    with the attribute and the tag 0), except a cloud file's placeholder, which is the file
    or folder its attributes say. A link is never entered and removed as itself. */
inline bool isLink (const EntryAttributes& entry)
{
    return (entry.attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 && !isCloudPlaceholderTag (entry.reparseTag);
}

/** Sets errno from GetLastError() and returns false, for the failure path of a call. */
inline bool failWithLastError()
{
    errno = errnoFromError (GetLastError());
    return false;
}
} // namespace platform::windows
