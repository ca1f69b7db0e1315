#pragma once

// The system's next start as the user sees it, for tests of what a job leaves to it: the
// list of removals carried out in its order, as Windows does (PendingFileRenameOperations).

#include "platform/FileAttributes.h"
#include "platform/FileEntry.h"

#include <juce_core/juce_core.h>

#include <map>

namespace platformtest
{
/** What the system's next start leaves of the entry `root` and what is in it, as they are
    now: each listed path, in the list's order, goes where it is there and is a file, a link
    or a folder with nothing left in it; any other (a folder still holding something, a path
    that names nothing) stays as it is, and is not tried again. The paths that stay, sorted. */
inline juce::StringArray leftAfterTheNextStart (const juce::StringArray& listed, const juce::File& root)
{
    std::map<juce::String, bool> present; // full path, whether a folder (a link is no folder)
    const std::function<void (const juce::File&)> collect = [&] (const juce::File& entry)
    {
        const auto kind = platform::getPathKind (entry);
        if (kind == platform::PathKind::missing)
            return;
        present[entry.getFullPathName()] = kind == platform::PathKind::folder;
        if (kind == platform::PathKind::folder)
            for (const auto& name : platform::listEntryNames (entry))
                collect (entry.getChildFile (name));
    };
    collect (root);

    for (const auto& path : listed)
    {
        for (auto it = present.begin(); it != present.end(); ++it)
        {
            if (juce::File (it->first) != juce::File (path))
                continue;
            bool holdsSomething = false;
            if (it->second)
                for (const auto& [other, isFolder] : present)
                    holdsSomething = holdsSomething || juce::File (other).isAChildOf (juce::File (it->first));
            if (!holdsSomething)
                present.erase (it);
            break;
        }
    }

    juce::StringArray left;
    for (const auto& [path, isFolder] : present)
        left.add (path);
    left.sort (false);
    return left;
}

/** Whether `before` is where `after` starts: the list was only appended to. */
inline bool onlyAppended (const juce::StringArray& before, const juce::StringArray& after)
{
    if (after.size() < before.size())
        return false;
    for (int i = 0; i < before.size(); ++i)
        if (after[i] != before[i])
            return false;
    return true;
}
} // namespace platformtest
