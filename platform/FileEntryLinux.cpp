#include "platform/SystemCalls.h"

#include <cerrno>
#include <cstring>

#include <dirent.h>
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

RemovalForm removalForm (const juce::File& path)
{
    // lstat: a symbolic link is S_ISLNK, never its target's kind, so it goes by unlink.
    struct stat info {};
    if (::lstat (path.getFullPathName().toRawUTF8(), &info) != 0)
        return RemovalForm::missing;
    return S_ISDIR (info.st_mode) ? RemovalForm::folder : S_ISLNK (info.st_mode) ? RemovalForm::link : RemovalForm::file;
}

bool removeItself (const juce::File& path, RemovalForm form)
{
    const auto name = path.getFullPathName().toStdString();
    const auto removed = form == RemovalForm::folder ? ::rmdir (name.c_str()) : ::unlink (name.c_str());
    return removed == 0 || errno == ENOENT;
}

bool removeEntryAtRestart (const juce::File&)
{
    errno = ENOSYS; // nothing holds a file against its removal here: the next install clears up
    return false;
}

bool isOnSameVolume (const juce::File& first, const juce::File& second)
{
    struct stat a {}, b {};
    return ::stat (first.getFullPathName().toRawUTF8(), &a) == 0 &&
           ::stat (second.getFullPathName().toRawUTF8(), &b) == 0 && a.st_dev == b.st_dev;
}
} // namespace platform::system
