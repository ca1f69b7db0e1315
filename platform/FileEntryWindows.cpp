#include "platform/SystemCalls.h"
#include "platform/EntryHandlesWindows.h"
#include "platform/WindowsCalls.h"

namespace platform::system
{
juce::StringArray listEntryNames (const juce::File& folder)
{
    juce::StringArray names;
    WIN32_FIND_DATAW found {};
    const auto pattern = folder.getFullPathName() + "\\*";
    const auto search = FindFirstFileW (pattern.toWideCharPointer(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return names;

    do
    {
        const juce::String name (found.cFileName);
        if (name != "." && name != "..")
            names.add (name);
    } while (FindNextFileW (search, &found));

    FindClose (search);
    return names;
}

bool removeEntryTree (const juce::File& path, LeftEntries& left)
{
    // Each entry through its own handle: a file cleared of its read-only mark, then marked
    // for deletion (it goes as its handle closes, a folder's entries before the folder); a
    // link, opened as itself, goes as the link. A file with other names keeps its mark, which
    // is the file's, not this name's: its name goes despite the mark where the system can
    // do that, else it stays.
    windows::EntryWalk walk;
    walk.access = DELETE | FILE_WRITE_ATTRIBUTES;
    walk.afterEntries = [] (const windows::WalkedEntry& entry) -> DWORD
    {
        if (const auto refused = refusedRemoval (entry.path); refused != 0)
            return refused == ELOOP ? ERROR_CANT_RESOLVE_FILENAME
                   : refused == EACCES ? ERROR_ACCESS_DENIED
                                       : ERROR_SHARING_VIOLATION;

        const bool readOnlyFile = !entry.link && (entry.attributes.attributes & (FILE_ATTRIBUTE_DIRECTORY |
                                                                                FILE_ATTRIBUTE_READONLY)) ==
                                                     FILE_ATTRIBUTE_READONLY;
        if (readOnlyFile && entry.otherNames)
        {
            constexpr auto dispositionInfoEx = static_cast<FILE_INFO_BY_HANDLE_CLASS> (21); // FileDispositionInfoEx
            struct
            {
                DWORD flags;
            } dispositionEx { 0x1 | 0x10 }; // FILE_DISPOSITION_FLAG_DELETE | _IGNORE_READONLY_ATTRIBUTE
            // Where the system cannot, the name stays as a link would: its file is not ours.
            return SetFileInformationByHandle (entry.handle, dispositionInfoEx, &dispositionEx, sizeof (dispositionEx))
                       ? ERROR_SUCCESS
                       : ERROR_CANT_RESOLVE_FILENAME;
        }
        if (readOnlyFile)
        {
            FILE_BASIC_INFO basic {};
            basic.FileAttributes = (entry.attributes.attributes & ~static_cast<DWORD> (FILE_ATTRIBUTE_READONLY)) |
                                   FILE_ATTRIBUTE_NORMAL;
            basic.FileAttributes &= ~static_cast<DWORD> (FILE_ATTRIBUTE_REPARSE_POINT);
            SetFileInformationByHandle (entry.handle, FileBasicInfo, &basic, sizeof (basic));
        }
        FILE_DISPOSITION_INFO disposition {};
        disposition.DeleteFile = TRUE;
        return SetFileInformationByHandle (entry.handle, FileDispositionInfo, &disposition, sizeof (disposition))
                   ? ERROR_SUCCESS
                   : GetLastError();
    };
    const bool walked = walk.walkPath (path);

    // Gone only once nothing is left under the name (its handles are closed by now), as
    // the system sees it.
    if (GetFileAttributesW (windows::widePath (path)) == INVALID_FILE_ATTRIBUTES)
        return true;
    left.links = walk.unresolvedLinks;
    left.linkEntries = walk.linkEntries;
    left.inUseEntries = walk.inUseEntries;
    left.held = walk.refused || !(walk.unresolvedLinks || walk.refused);
    errno = windows::errnoFromError (walked || walk.firstError == ERROR_SUCCESS ? ERROR_DIR_NOT_EMPTY : walk.firstError);
    return false;
}

bool forEachEntryToRemoveAtRestart (const juce::File& path, const std::function<bool (const juce::File&)>& each)
{
    if (!windows::entryAttributes (path).has_value())
        return true;

    // The system removes them in the order given: a folder's entries before the folder; a
    // link as itself. What only a link's target could be reached by stays.
    int failure = 0;
    windows::EntryWalk walk;
    walk.afterEntries = [&] (const windows::WalkedEntry& entry) -> DWORD
    {
        if (each (entry.path))
            return ERROR_SUCCESS;
        failure = errno;
        return ERROR_GEN_FAILURE;
    };
    if (walk.walkPath (path))
        return true;
    errno = failure != 0 ? failure : windows::errnoFromError (walk.firstError);
    return false;
}

bool scheduleRemovalAtRestart (const juce::File& entry)
{
    return MoveFileExW (windows::widePath (entry), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT) || windows::failWithLastError();
}

namespace
{
    const wchar_t* const sessionManagerKey = L"SYSTEM\\CurrentControlSet\\Control\\Session Manager";
    const wchar_t* const pendingValue = L"PendingFileRenameOperations";

    /** The value's strings, in pairs of source and destination (empty: a removal). */
    std::vector<std::wstring> readPendingOperations()
    {
        std::vector<std::wstring> strings;
        DWORD type = 0, size = 0;
        if (RegGetValueW (HKEY_LOCAL_MACHINE, sessionManagerKey, pendingValue, RRF_RT_REG_MULTI_SZ | RRF_NOEXPAND,
                          &type, nullptr, &size) != ERROR_SUCCESS || size == 0)
            return strings;

        std::vector<wchar_t> data (size / sizeof (wchar_t) + 2, 0);
        size = static_cast<DWORD> (data.size() * sizeof (wchar_t));
        if (RegGetValueW (HKEY_LOCAL_MACHINE, sessionManagerKey, pendingValue, RRF_RT_REG_MULTI_SZ | RRF_NOEXPAND,
                          &type, data.data(), &size) != ERROR_SUCCESS)
            return strings;

        // Every string ends with its zero, the list with one more: an empty destination is
        // an empty string of its own, so the strings are counted by pairs, not by the end mark.
        const auto count = size / sizeof (wchar_t);
        std::size_t start = 0;
        for (std::size_t i = 0; i < count; ++i)
            if (data[i] == 0)
            {
                strings.emplace_back (data.data() + start, data.data() + i);
                start = i + 1;
            }
        // The list's own end mark makes one empty string too many where the pairs are complete.
        if (strings.size() % 2 == 1 && strings.back().empty())
            strings.pop_back();
        return strings;
    }

    /** A source as the system lists it ("\??\C:\..."), as a path. */
    juce::String pathOfSource (const std::wstring& source)
    {
        juce::String path (source.c_str());
        if (path.startsWith ("\\??\\"))
            path = path.substring (4);
        if (path.startsWithIgnoreCase ("UNC\\"))
            path = "\\\\" + path.substring (4);
        return path;
    }
} // namespace

juce::StringArray listRemovalsAtRestart()
{
    juce::StringArray paths;
    const auto strings = readPendingOperations();
    for (std::size_t i = 0; i + 1 < strings.size(); i += 2)
        if (strings[i + 1].empty())
            paths.add (pathOfSource (strings[i]));
    return paths;
}

bool isOnSameVolume (const juce::File& first, const juce::File& second)
{
    const auto volumeOf = [] (const juce::File& path)
    {
        // GetVolumePathNameW names a volume for any path text, existing or not.
        if (GetFileAttributesW (windows::widePath (path)) == INVALID_FILE_ATTRIBUTES)
            return juce::String();
        WCHAR volume[MAX_PATH + 1] = {};
        return GetVolumePathNameW (windows::widePath (path), volume, MAX_PATH) ? juce::String (volume)
                                                                                : juce::String();
    };

    const auto a = volumeOf (first);
    return a.isNotEmpty() && a.equalsIgnoreCase (volumeOf (second));
}
} // namespace platform::system
