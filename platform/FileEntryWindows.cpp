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

RemovalForm removalForm (const juce::File& path)
{
    const auto entry = windows::entryAttributes (path);
    if (!entry.has_value())
        return RemovalForm::missing;
    if (windows::isLink (*entry))
        return RemovalForm::link;
    return (entry->attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? RemovalForm::folder : RemovalForm::file;
}

bool removeItself (const juce::File& path, RemovalForm form)
{
    const auto wide = windows::widePath (path);
    bool removed = false;
    switch (form)
    {
        case RemovalForm::missing: return true;
        case RemovalForm::folder: removed = RemoveDirectoryW (wide) != 0; break;
        case RemovalForm::link:
        {
            // A junction or a folder's symbolic link goes by RemoveDirectoryW, which removes
            // the link and leaves what it points to; a file's link by DeleteFileW.
            const auto entry = windows::entryAttributes (path);
            const bool folderLink = entry.has_value() && (entry->attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
            removed = (folderLink ? RemoveDirectoryW (wide) : DeleteFileW (wide)) != 0;
            break;
        }
        case RemovalForm::file:
        {
            const auto attributes = GetFileAttributesW (wide);
            if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0)
                SetFileAttributesW (wide, attributes & ~static_cast<DWORD> (FILE_ATTRIBUTE_READONLY));
            removed = DeleteFileW (wide) != 0;
            break;
        }
    }
    if (removed)
        return true;

    const auto error = GetLastError();
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND)
        return true;
    errno = windows::errnoFromError (error);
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
