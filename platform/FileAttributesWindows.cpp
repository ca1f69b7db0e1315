/*
 * Tells a path's kind, existence and read-only mark from its Windows attribute bits, a failed
 * lookup giving missing or false.
 */
#include "platform/FileAttributes.h"

#include "platform/WindowsCalls.h"

namespace platform
{
PathKind getPathKind (const juce::File& path)
{
    if (path.getFullPathName().isEmpty())
        return PathKind::missing;

    const auto entry = windows::entryAttributes (path);
    if (!entry.has_value())
        return PathKind::missing;

    // A link is `other`; another reparse point (a cloud file's placeholder) is what its
    // attributes say.
    if (windows::isLink (*entry))
        return PathKind::other;
    // The link test has to come before this one: a junction carries the directory bit too and
    // would pass for a folder.
    if ((entry->attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        return PathKind::folder;
    if ((entry->attributes & FILE_ATTRIBUTE_DEVICE) != 0)
        return PathKind::other;
    return PathKind::file;
}

bool pathExists (const juce::String& path)
{
    return path.isNotEmpty() && GetFileAttributesW (path.toWideCharPointer()) != INVALID_FILE_ATTRIBUTES;
}

bool isMarkedReadOnly (const juce::File& file)
{
    if (file.getFullPathName().isEmpty())
        return false;

    const auto attributes = GetFileAttributesW (windows::widePath (file));
    // INVALID_FILE_ATTRIBUTES has every bit set, so the single bits mean something only once it is
    // ruled out.
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0 &&
           (attributes & FILE_ATTRIBUTE_READONLY) != 0;
}
} // namespace platform
