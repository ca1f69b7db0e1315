#include "platform/SystemCalls.h"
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

bool removeEntry (const juce::File& path)
{
    const auto entry = windows::entryAttributes (path);
    if (!entry.has_value())
        return true;

    const auto wide = windows::widePath (path);
    const bool folder = (entry->attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;

    // A junction or a symbolic link goes as itself: a folder link by RemoveDirectoryW,
    // which removes the link and leaves what it points to, a file link by DeleteFileW.
    if (windows::isLink (*entry))
        return (folder ? RemoveDirectoryW (wide) : DeleteFileW (wide)) || windows::failWithLastError();

    if (!folder)
    {
        if ((entry->attributes & FILE_ATTRIBUTE_READONLY) != 0)
            SetFileAttributesW (wide, entry->attributes & ~static_cast<DWORD> (FILE_ATTRIBUTE_READONLY));
        return DeleteFileW (wide) || GetLastError() == ERROR_FILE_NOT_FOUND || windows::failWithLastError();
    }

    bool allGone = true;
    int firstError = 0;
    for (const auto& child : listEntryNames (path))
        if (!removeEntry (path.getChildFile (child)) && allGone)
        {
            allGone = false;
            firstError = errno;
        }

    if (RemoveDirectoryW (wide) || GetLastError() == ERROR_FILE_NOT_FOUND)
        return true;

    windows::failWithLastError();
    if (!allGone)
        errno = firstError;
    return false;
}

bool removeEntryAtRestart (const juce::File& path)
{
    const auto entry = windows::entryAttributes (path);
    if (!entry.has_value())
        return true;

    bool scheduled = true;
    if ((entry->attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 && !windows::isLink (*entry))
        for (const auto& child : listEntryNames (path))
            scheduled = removeEntryAtRestart (path.getChildFile (child)) && scheduled;

    // The system removes them in the order given: a folder's entries before the folder.
    if (!MoveFileExW (windows::widePath (path), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT))
        return windows::failWithLastError();
    return scheduled;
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
