#include "platform/SystemCalls.h"
#include "platform/FileErrors.h"

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::system
{
juce::StringArray listEntryNames (const juce::File& folder)
{
    juce::StringArray names;
    auto* listing = ::opendir (folder.getFullPathName().toRawUTF8());
    if (listing == nullptr)
        return names;

    while (const auto* entry = ::readdir (listing))
        if (std::strcmp (entry->d_name, ".") != 0 && std::strcmp (entry->d_name, "..") != 0)
            names.add (juce::String::fromUTF8 (entry->d_name));

    ::closedir (listing);
    return names;
}

namespace
{
    /** Removes the entry `name` of the open folder and everything in it: looked at without
        following a link (fstatat with AT_SYMLINK_NOFOLLOW), a folder opened as itself
        (openat with O_NOFOLLOW, checked to be the entry looked at), its entries listed from
        that descriptor (fdopendir) and removed relative to it, then the entry removed
        relative to its folder (unlinkat): a name swapped for a link in between leads
        nowhere outside. Records the first failure's errno, and in `left` why entries stay (a
        folder that stays only because of what stays in it adds nothing). */
    bool removeIn (int folder, const char* name, const juce::File& path, int& firstError, LeftEntries& left)
    {
        const auto fail = [&firstError, &left, &path] (int error)
        {
            if (firstError == 0)
                firstError = error;
            if (error == ELOOP)
            {
                left.links = true;
                left.linkEntries.addIfNotAlreadyThere (path);
            }
            else if (error != ENOTEMPTY && error != EEXIST)
            {
                left.held = true;
                if (isInUseError (error))
                    left.inUseEntries.addIfNotAlreadyThere (path);
            }
            return false;
        };

        struct stat looked {};
        if (::fstatat (folder, name, &looked, AT_SYMLINK_NOFOLLOW) != 0)
            return errno == ENOENT || fail (errno);

        if (!S_ISDIR (looked.st_mode))
        {
            entryChecked (path);
            if (const auto refused = refusedRemoval (path); refused != 0)
                return fail (refused);
            return ::unlinkat (folder, name, 0) == 0 || errno == ENOENT || fail (errno);
        }

        const int opened = ::openat (folder, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (opened < 0)
            return errno == ENOENT || fail (errno);

        struct stat held {};
        if (::fstat (opened, &held) != 0 || held.st_dev != looked.st_dev || held.st_ino != looked.st_ino)
        {
            ::close (opened);
            return fail (EAGAIN); // another entry took the name between the look and the open
        }
        entryChecked (path);

        auto* listing = ::fdopendir (opened); // owns the descriptor from here on
        if (listing == nullptr)
        {
            ::close (opened);
            return fail (errno);
        }

        std::vector<std::string> names;
        while (const auto* entry = ::readdir (listing))
            if (std::strcmp (entry->d_name, ".") != 0 && std::strcmp (entry->d_name, "..") != 0)
                names.emplace_back (entry->d_name);

        bool allGone = true;
        for (const auto& child : names)
            allGone = removeIn (::dirfd (listing), child.c_str(), path.getChildFile (juce::String::fromUTF8 (child.c_str())),
                                firstError, left) &&
                      allGone;
        ::closedir (listing);

        if (!allGone)
            return fail (ENOTEMPTY);
        if (const auto refused = refusedRemoval (path); refused != 0)
            return fail (refused);
        if (::unlinkat (folder, name, AT_REMOVEDIR) == 0 || errno == ENOENT)
            return true;
        return fail (errno);
    }
} // namespace

bool removeEntryTree (const juce::File& path, LeftEntries& left)
{
    const int folder = ::open (path.getParentDirectory().getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0)
        return errno == ENOENT;

    int firstError = 0;
    const bool removed = removeIn (folder, path.getFileName().toRawUTF8(), path, firstError, left);
    ::close (folder);
    if (!removed)
        errno = firstError != 0 ? firstError : EIO;
    return removed;
}

bool forEachEntryToRemoveAtRestart (const juce::File& path, const std::function<bool (const juce::File&)>& each)
{
    // Nothing is kept from going here but by the tests' list: a folder's entries before the
    // folder, a link as itself.
    struct stat looked {};
    if (::lstat (path.getFullPathName().toRawUTF8(), &looked) != 0)
        return errno == ENOENT;

    if (S_ISDIR (looked.st_mode))
        for (const auto& name : listEntryNames (path))
            if (!forEachEntryToRemoveAtRestart (path.getChildFile (name), each))
                return false;
    return each (path);
}

bool scheduleRemovalAtRestart (const juce::File&)
{
    errno = ENOSYS; // nothing holds a file against its removal here: the next install clears up
    return false;
}

juce::StringArray listRemovalsAtRestart()
{
    return {};
}

bool isOnSameVolume (const juce::File& first, const juce::File& second)
{
    struct stat a {}, b {};
    return ::stat (first.getFullPathName().toRawUTF8(), &a) == 0 &&
           ::stat (second.getFullPathName().toRawUTF8(), &b) == 0 && a.st_dev == b.st_dev;
}
} // namespace platform::system
