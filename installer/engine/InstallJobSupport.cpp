/*
 * Supplies the checks, removals and message texts that the rest of the install job builds on.
 * Removal passes to the platform layer; when something stays, removeLeftover sorts it into two
 * process-wide lists, a notice for links and the path for what a host holds. clearLeftovers feeds
 * it what interrupted jobs left, and settleRemovalsAtRestart later empties the held list. The step
 * observer and both lists are function-local statics handed out by reference, with no lock around
 * their use. The text builders touch no shared state: they turn paths, a LeftEntries record or an
 * errno into the wording shown to the user.
 */
#include "installer/engine/InstallJobSupport.h"

#include "platform/FileEntry.h"
#include "platform/FileErrors.h"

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
    // A null file has an empty path and is refused here, before the walk up the tree starts.
    if (!juce::File::isAbsolutePath (target.getFullPathName()))
        return false;

    auto existing = target;
    // With only /opt existing, /opt/a/b steps to /opt/a and then /opt, whose rights decide the
    // answer.
    while (!existing.exists())
    {
        const auto parent = existing.getParentDirectory();
        // A root is its own parent, so a missing root (an absent drive, say) ends the walk here
        // instead of looping forever.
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
    // An empty std::function tests false; calling it would throw std::bad_function_call.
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

bool removeLeftover (const juce::File& path, const LeftoverLinkText& linkText, platform::LeftEntries* leftOut)
{
    platform::LeftEntries left;
    const bool removed = platform::removeEntry (path, left);
    // Copied before the success return, so the caller's record is overwritten on either outcome.
    if (leftOut != nullptr)
        *leftOut = left;
    if (removed)
        return true;

    // Building the notice allocates strings and may change errno, so the removal's own error is
    // saved first and put back before returning, for a caller that reports the cause.
    const auto error = errno;
    if (left.links)
        jobNotices().addIfNotAlreadyThere (linkText (path, left));
    // Not an alternative to the links case: one folder can contain both, and then gets a notice
    // and a place in the held list.
    if (left.held)
        heldLeftovers().addIfNotAlreadyThere (path);
    errno = error;
    return false;
}

// hostHoldsLeftoverOf reads this list, so it has to be asked before settleRemovalsAtRestart clears
// it; afterwards it answers false for every target.
juce::Array<juce::File>& heldLeftovers()
{
    static juce::Array<juce::File> held;
    return held;
}

bool exchangeRefused (int error)
{
    // ENOTSUP and EOPNOTSUPP share a value on Linux but may differ elsewhere, so both are tested.
    // Any other error, such as EACCES, yields false and remains a real failure of the exchange.
    return error == EINVAL || error == ENOSYS || error == EOPNOTSUPP || error == ENOTSUP;
}

void checkReplaceable (const juce::File& target)
{
    // A missing target or a folder passes without a throw. The parent is checked as well because
    // deleting a file changes its folder's entries.
    if (target.existsAsFile() &&
        (platform::isMarkedReadOnly (target) || !isWritable (target.getParentDirectory())))
        throw string_exception ("Couldn't delete existing file:\n" + target.getFullPathName());
}

juce::StringArray& jobNotices()
{
    static juce::StringArray notices;
    return notices;
}

namespace
{
    /** The links that stay, by their own paths; the entry itself where none was named. */
    juce::StringArray linkPaths (const juce::File& entry, const platform::LeftEntries& left)
    {
        juce::StringArray paths;
        for (const auto& link : left.linkEntries)
            paths.addIfNotAlreadyThere (link.getFullPathName());
        // Keeps the result from ever being empty, which linksAre relies on when it takes the last
        // path.
        if (paths.isEmpty())
            paths.add (entry.getFullPathName());
        return paths;
    }

    /** "<path> is a link" or "<path> and <path> are links", each path where it stands. */
    juce::String linksAre (const juce::StringArray& paths)
    {
        if (paths.size() == 1)
            return paths[0] + " is a link";
        // The third argument is a count: for a, b and c it joins the first two, giving "a, b and c
        // are links".
        return paths.joinIntoString (", ", 0, paths.size() - 1) + " and " + paths[paths.size() - 1] + " are links";
    }

    bool linksOnly (const juce::File& entry, const platform::LeftEntries& left)
    {
        // True also when no link was named, matching the fallback of linkPaths; a single link
        // deeper inside gives false, and the text then says "holds".
        return left.linkEntries.isEmpty() || (left.linkEntries.size() == 1 && left.linkEntries[0] == entry);
    }
} // namespace

juce::String linkLeftText (const juce::File& leftover, const platform::LeftEntries& left)
{
    const auto paths = linkPaths (leftover, left);
    const bool one = paths.size() == 1;
    return linksAre (paths) + (one ? " to another place" : " to other places") +
           ". The installer neither follows nor removes " + (one ? "it" : "them") +
           ", and leaves what " + (one ? "it leads" : "they lead") + " to as it is: remove the " +
           (one ? "link" : "links") + " and run the installer again.";
}

juce::String setAsideLeftText (const juce::File& setAside, const platform::LeftEntries& left)
{
    const auto paths = linkPaths (setAside, left);
    const bool one = paths.size() == 1;
    return "The previous version was replaced, but its folder stays at " + setAside.getFullPathName() + ": " +
           linksAre (paths) + (one ? " to another place" : " to other places") +
           ", which the installer neither follows nor removes." +
           (left.held ? juce::String() : " No program has the previous version loaded, so nothing needs to be restarted.") +
           " Remove the " + (one ? "link" : "links") + ", and the next installation removes the folder.";
}

juce::String linkFailureText (const juce::String& heading, const juce::File& entry, const platform::LeftEntries& left)
{
    const auto paths = linkPaths (entry, left);
    const bool itself = linksOnly (entry, left);
    return heading + (itself ? " is a link to another place:\n" + entry.getFullPathName()
                             : " holds a link to another place:\n" + paths.joinIntoString ("\n")) +
           "\n\nReason:\nThe installer neither follows nor removes a link, and leaves what it leads to as it is. "
           "Remove the link and run the installer again.";
}

juce::String copyFailedText (const juce::File& target, const juce::String& reason)
{
    return "Couldn't copy new file:\n" + target.getFullPathName() + "\n\nReason:\n" + reason;
}

juce::String inUseAdvice (bool folder)
{
    // The juce::String around the choice makes the following + a string concatenation; two plain
    // literals could not be added.
    return juce::String (folder ? "Another program has the folder, or a file in it, open"
                                : "Another program has the file open") +
           " (Live or another host, a file manager, a virus scanner). Close that program and install again.";
}

juce::String causeInWords (int error)
{
    if (platform::isInUseError (error))
        return "In use by another program. Close the program that has it open (Live or another host, a file "
               "manager, a virus scanner) and install again.";
    return platform::fileErrorText (error);
}

juce::String inUseFailureText (const juce::String& heading, const juce::String& entryWords,
                               const juce::Array<juce::File>& entries, bool folder)
{
    // Duplicates go before the count, so two entries with the same path still read "is in use".
    juce::StringArray paths;
    for (const auto& entry : entries)
        paths.addIfNotAlreadyThere (entry.getFullPathName());
    return heading + ": " + entryWords + (paths.size() > 1 ? " are" : " is") + " in use by another program:\n" +
           paths.joinIntoString ("\n") + "\n\nReason:\n" + inUseAdvice (folder);
}

juce::String failureText (const juce::String& heading, const juce::File& entry, const juce::String& cause)
{
    return heading + ":\n" + entry.getFullPathName() + "\n\nReason:\n" + cause;
}
} // namespace varnix::installer::detail
