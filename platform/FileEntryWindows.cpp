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

bool removeEntryTree (const juce::File& path)
{
    // Each entry through its own handle: a file cleared of its read-only mark, then marked
    // for deletion (it goes as its handle closes, a folder's entries before the folder); a
    // link, opened as itself, goes as the link.
    windows::EntryWalk walk;
    walk.access = DELETE | FILE_WRITE_ATTRIBUTES;
    walk.afterEntries = [] (const windows::WalkedEntry& entry) -> DWORD
    {
        if (!entry.link && (entry.attributes.attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)) ==
                               FILE_ATTRIBUTE_READONLY)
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
    errno = windows::errnoFromError (walked || walk.firstError == ERROR_SUCCESS ? ERROR_DIR_NOT_EMPTY : walk.firstError);
    return false;
}

bool removeEntryAtRestart (const juce::File& path)
{
    if (!windows::entryAttributes (path).has_value())
        return true;

    // The system removes them in the order given: a folder's entries before the folder; a
    // link as itself. What only a link's target could be reached by stays.
    windows::EntryWalk walk;
    walk.afterEntries = [] (const windows::WalkedEntry& entry) -> DWORD
    {
        return MoveFileExW (windows::widePath (entry.path), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT) ? ERROR_SUCCESS
                                                                                                    : GetLastError();
    };
    if (walk.walkPath (path))
        return true;
    errno = windows::errnoFromError (walk.firstError);
    return false;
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
