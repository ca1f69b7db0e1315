#include "platform/SystemCalls.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::system
{
int createNewFile (const juce::File& file, int permissions)
{
    // O_EXCL refuses a name that exists, whoever made it.
    return ::open (file.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                   static_cast<mode_t> (permissions));
}

std::int64_t writeFile (int descriptor, const void* data, std::size_t numBytes)
{
    return ::write (descriptor, data, numBytes);
}

bool syncFile (int descriptor)
{
    return ::fsync (descriptor) == 0;
}

bool closeFile (int descriptor)
{
    return ::close (descriptor) == 0;
}

void removeFile (const juce::File& file)
{
    ::unlink (file.getFullPathName().toRawUTF8());
}

bool makeFolder (const juce::File& folder, int permissions)
{
    return ::mkdir (folder.getFullPathName().toRawUTF8(), static_cast<mode_t> (permissions)) == 0;
}

void syncFolder (const juce::File& folder)
{
    // fsync of the folder, so that a rename in it survives a power cut.
    const auto descriptor = ::open (folder.getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0)
        return;

    ::fsync (descriptor);
    ::close (descriptor);
}
} // namespace platform::system

namespace platform::system
{
namespace
{
    bool trustedOwner (uid_t owner)
    {
        return owner == 0 || owner == ::geteuid();
    }
} // namespace

FolderClosure folderClosure (const juce::File& folder)
{
    // Looked at as itself: a link is nobody's folder.
    struct stat info {};
    if (::lstat (folder.getFullPathName().toRawUTF8(), &info) != 0 || !S_ISDIR (info.st_mode) ||
        !trustedOwner (info.st_uid))
        return FolderClosure::none;
    if ((info.st_mode & 077) == 0)
        return FolderClosure::privateToAdministrators;
    return (info.st_mode & 022) == 0 ? FolderClosure::closedToRenames : FolderClosure::none;
}

bool makeAdministratorsOnlyFolder (const juce::File& folder)
{
    // mkdir's mode less the umask can only be narrower; chmod through the descriptor of
    // what was made sets it exactly.
    const auto path = folder.getFullPathName();
    if (::mkdir (path.toRawUTF8(), 0700) != 0)
        return false;
    const int made = ::open (path.toRawUTF8(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (made < 0)
        return false;
    const bool set = ::fchmod (made, 0700) == 0;
    ::close (made);
    return set;
}

bool resetToInheritedPermissions (const juce::File&)
{
    return true; // nothing is inherited here: each entry keeps the mode it was made with
}
} // namespace platform::system
