#include "installer/engine/InstallJobSupport.h"

#include "platform/FileEntry.h"

#include <cerrno>

namespace varnix::installer::detail
{
juce::File folderFromPath (const juce::String& path)
{
    // juce::File takes a relative path as relative to the working directory;
    // a shell folder that cannot be named is an empty path, never that.
    return juce::File::isAbsolutePath (path) ? juce::File (path) : juce::File();
}

bool isWritable (const juce::File& target)
{
    if (!juce::File::isAbsolutePath (target.getFullPathName()))
        return false;

    auto existing = target;
    while (!existing.exists())
    {
        const auto parent = existing.getParentDirectory();
        if (parent == existing)
            return false;
        existing = parent;
    }

    return existing.hasWriteAccess() && !platform::isMarkedReadOnly (existing);
}

std::function<void (InstallStep, const juce::File&)>& stepObserverSlot()
{
    static std::function<void (InstallStep, const juce::File&)> observer;
    return observer;
}

void reachStep (InstallStep step, const juce::File& target)
{
    if (const auto& observer = stepObserverSlot())
        observer (step, target);
}

EntryKind entryKind (const juce::File& path)
{
    return platform::getPathKind (path);
}

bool removeEntry (const juce::File& path)
{
    return platform::removeEntry (path);
}

bool removeLeftover (const juce::File& path, const std::function<juce::String (const juce::File&)>& linkText)
{
    platform::LeftEntries left;
    if (platform::removeEntry (path, left))
        return true;

    const auto error = errno;
    if (left.links)
        jobNotices().addIfNotAlreadyThere (linkText (path));
    if (left.held)
        heldLeftovers().addIfNotAlreadyThere (path);
    errno = error;
    return false;
}

juce::Array<juce::File>& heldLeftovers()
{
    static juce::Array<juce::File> held;
    return held;
}

bool exchangeRefused (int error)
{
    return error == EINVAL || error == ENOSYS || error == EOPNOTSUPP || error == ENOTSUP;
}

void checkReplaceable (const juce::File& target)
{
    if (target.existsAsFile() &&
        (platform::isMarkedReadOnly (target) || !isWritable (target.getParentDirectory())))
        throw string_exception ("Couldn't delete existing file:\n" + target.getFullPathName());
}

juce::StringArray& jobNotices()
{
    static juce::StringArray notices;
    return notices;
}

juce::String linkLeftText (const juce::File& entry)
{
    return entry.getFullPathName() + " is a link, or holds one, to another place. The installer "
           "neither follows nor removes it, and leaves what it leads to as it is: remove the link "
           "and run the installer again.";
}

juce::String setAsideLeftText (const juce::File& entry)
{
    return "The previous version was replaced, but its folder stays at " + entry.getFullPathName() +
           ": it holds a link to another place, which the installer neither follows nor removes. No program "
           "has the previous version loaded, so nothing needs to be restarted. Remove the link, and the next "
           "installation removes the folder.";
}

juce::String copyFailedText (const juce::File& target, const juce::String& reason)
{
    return "Couldn't copy new file:\n" + target.getFullPathName() + "\n\nReason:\n" + reason;
}
} // namespace varnix::installer::detail
