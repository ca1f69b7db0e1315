#pragma once

#include <juce_core/juce_core.h>

namespace platform
{
/** What a path names, looked at without following a link. */
enum class PathKind
{
    missing,
    folder,
    file,
    other // a symbolic link (to anything, or to nothing), a junction, a device, a pipe, ...
};

/** The entry itself, never what a link points to (lstat on Linux; GetFileAttributesW on
    Windows, where a link, any reparse point whatever its tag, is `other`, and a cloud
    file's placeholder the file or folder its attributes say). An empty path is missing. Safe from any thread. */
PathKind getPathKind (const juce::File& path);

/** Whether anything exists under the path text, following links (access on Linux,
    GetFileAttributesW on Windows); a relative path counts from the working folder. The
    empty text does not exist. Safe from any thread. */
bool pathExists (const juce::String& path);

/** Whether the file or folder is marked read-only, as the Windows attribute of that
    name does. On Windows, the attribute of a file; a folder's attribute keeps nothing
    from being written into it (the shell marks its own folders with it), so a folder
    is never read-only there. On Linux, when none of its permission bits allows writing.
    Decided by the marks, not by the access the process has, so a process running as
    root treats a read-only file as read-only all the same. False for a path that does
    not exist. */
bool isMarkedReadOnly (const juce::File& file);
} // namespace platform
