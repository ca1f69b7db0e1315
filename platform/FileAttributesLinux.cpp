/*
 * Answers each question about a path with a single system call: lstat describes a link itself,
 * while access and stat follow it to its target.
 */
#include "platform/FileAttributes.h"

#include <sys/stat.h>
#include <unistd.h>

namespace platform
{
PathKind getPathKind (const juce::File& path)
{
    struct stat info {};
    if (path.getFullPathName().isEmpty() || ::lstat (path.getFullPathName().toRawUTF8(), &info) != 0)
        return PathKind::missing;

    return S_ISDIR (info.st_mode) ? PathKind::folder : S_ISREG (info.st_mode) ? PathKind::file : PathKind::other;
}

bool pathExists (const juce::String& path)
{
    return path.isNotEmpty() && ::access (path.toRawUTF8(), F_OK) == 0;
}

bool isMarkedReadOnly (const juce::File& file)
{
    struct stat info {};
    if (file.getFullPathName().isEmpty() || ::stat (file.getFullPathName().toRawUTF8(), &info) != 0)
        return false;

    // One write bit is enough for false: mode 0444 gives true, 0464 has the group's bit.
    return (info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
}
} // namespace platform
