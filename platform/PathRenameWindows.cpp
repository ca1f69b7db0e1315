#include "platform/SystemCalls.h"
#include "platform/EntryHandlesWindows.h"
#include "platform/WindowsCalls.h"
#include "platform/PathRename.h"

#include <cstring>
#include <string>
#include <vector>

namespace platform::system
{
namespace
{
    /** The path in the form the system's own calls take: "\??\C:\..." or "\??\UNC\server\...". */
    std::wstring ntPathOf (const juce::File& file)
    {
        auto path = file.getFullPathName();
        if (path.startsWith ("\\\\?\\"))
            path = path.substring (4);
        if (path.startsWith ("\\\\"))
            path = "UNC\\" + path.substring (2);
        return std::wstring (L"\\??\\") + path.toWideCharPointer();
    }

    /** One try: the entry opened as itself relative to its folder (a link is renamed as the
        link), checked to be the entry and not what a link leads to, and renamed through its
        handle, replacing a file under the new name. */
    DWORD renameOnce (const juce::File& from, const juce::File& to)
    {
        DWORD error = ERROR_SUCCESS;
        const auto folder = windows::openFolderFollowing (from.getParentDirectory(), error);
        if (!folder.valid())
            return error;
        const auto entry = windows::openEntryIn (folder.get(), from.getFileName(), DELETE | FILE_READ_ATTRIBUTES, error);
        if (!entry.valid())
            return error;
        if (!windows::namesItself (entry.get(), windows::finalPathOf (folder.get()), from.getFileName()))
            return ERROR_CANT_RESOLVE_FILENAME;
        entryChecked (from);

        // FILE_RENAME_INFORMATION: ReplaceIfExists, RootDirectory, FileNameLength, FileName.
        const auto target = ntPathOf (to);
        std::vector<std::uint64_t> buffer ((sizeof (FILE_RENAME_INFO) + target.size() * sizeof (wchar_t)) / 8 + 1);
        auto* info = reinterpret_cast<FILE_RENAME_INFO*> (buffer.data());
        info->ReplaceIfExists = TRUE;
        info->RootDirectory = nullptr;
        info->FileNameLength = static_cast<DWORD> (target.size() * sizeof (wchar_t));
        std::memcpy (info->FileName, target.data(), target.size() * sizeof (wchar_t));

        constexpr ULONG fileRenameInformation = 10;
        IO_STATUS_BLOCK io {};
        const auto status = windows::NtCalls::get().setInformationFile (
            entry.get(), &io, info, static_cast<ULONG> (buffer.size() * sizeof (std::uint64_t)), fileRenameInformation);
        return status >= 0 ? ERROR_SUCCESS : windows::errorFromStatus (status);
    }
} // namespace

bool renamePath (const juce::File& from, const juce::File& to)
{
    // One step, replacing an existing file, on one volume.
    // A process that holds one of the two for a moment refuses the move: a virus scanner
    // or the search indexer that has just opened a new file (sharing or lock violation,
    // or access denied for a file whose deletion is pending), a host letting go of a
    // plug-in. Tries again after growing pauses, about 2 s in all.
    for (int attempt = 0;; ++attempt)
    {
        DWORD error = refusedRenameTry (attempt, from, to);
        if (error == 0)
        {
            error = renameOnce (from, to);
            if (error == ERROR_SUCCESS)
                return true;
        }

        const bool held = error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION || error == ERROR_ACCESS_DENIED;
        if (!held || attempt >= static_cast<int> (renameRetryPauses.size()))
        {
            errno = windows::errnoFromError (error);
            return false;
        }

        Sleep (static_cast<DWORD> (renameRetryPauses[static_cast<std::size_t> (attempt)]));
    }
}

bool exchangePaths (const juce::File&, const juce::File&)
{
    // Windows has no exchange of two names in one step.
    errno = ENOSYS;
    return false;
}

bool linkPath (const juce::File& existing, const juce::File& newName)
{
    return CreateHardLinkW (windows::widePath (newName), windows::widePath (existing), nullptr) != 0
               || windows::failWithLastError();
}
} // namespace platform::system
