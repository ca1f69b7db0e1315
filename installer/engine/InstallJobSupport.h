#pragma once

// What the parts of the install job share: the checks of a place, the step
// observer, the entries the job removes and the texts of its failures.

#include "installer/engine/InstallEngine.h"
#include "platform/FileAttributes.h"
#include "platform/FileEntry.h"

#include <functional>

namespace varnix::installer::detail
{
/** The path as a file; a null file for a relative or empty path, which juce::File
    would take as relative to the working directory. */
juce::File folderFromPath (const juce::String& path);

/** The framework's rule of writability (an existing path must grant write access,
    a missing one is judged by its nearest existing parent folder, a path without
    any separator is not writable), with the read-only mark counted as well: the
    process may run with rights that let it write anyway. */
bool isWritable (const juce::File& target);

/** The observer setInstallStepObserver sets; reachStep calls it. */
std::function<void (InstallStep, const juce::File&)>& stepObserverSlot();
void reachStep (InstallStep step, const juce::File& target);

/** What a path names, looked at without following a symbolic link. */
using EntryKind = platform::PathKind;
EntryKind entryKind (const juce::File& path);

/** Removes the entry itself: a folder with everything in it, anything else
    (a symbolic link or a junction above all) as it is, never what a link points
    to (platform::removeEntry). True when nothing is left under the name. */
bool removeEntry (const juce::File& path);

/** What the finish page says of a leftover that stays because of links in it: the leftover,
    and what stayed (the links by their own paths, and whether a host holds something too). */
using LeftoverLinkText = std::function<juce::String (const juce::File& leftover, const platform::LeftEntries& left)>;

/** As removeEntry, for what the job set aside or an interrupted job left: what stays
    because a host holds it is kept in heldLeftovers(), for the system to remove when it
    next starts; what stays because of a link in it is said in jobNotices() (the text
    `linkText` gives). True when nothing is left under the name; `left`, where given, tells
    what stayed. */
bool removeLeftover (const juce::File& path, const LeftoverLinkText& linkText, platform::LeftEntries* left = nullptr);

/** What the running job could not remove because another process holds it (a host with
    the old plug-in loaded); settleRemovalsAtRestart takes them when the job ends. */
juce::Array<juce::File>& heldLeftovers();

/** The exchange of two names is not offered there: the file system (EINVAL)
    or the kernel (ENOSYS) has no renameat2 with RENAME_EXCHANGE, or the system
    has no such call at all (Windows, ENOSYS). */
bool exchangeRefused (int error);

/** An existing file at the target must be one the job may replace: one marked
    read-only, or in a folder that may not be written, cannot be deleted. Throws
    string_exception. */
void checkReplaceable (const juce::File& target);

/** What the running job tells the user besides success or failure (InstallInfo::notices
    takes them when the job ends). */
juce::StringArray& jobNotices();

/** What the finish page says of a leftover of an interrupted job that stays because of links
    (at its name, or inside it, that the system reaches only as what they lead to): each link
    by its own path, which the user is to remove. */
juce::String linkLeftText (const juce::File& leftover, const platform::LeftEntries& left);

/** What the finish page says of an old bundle that the new one replaced and that stays
    because of links in it: where it is, each link by its own path, and (only where no host
    holds anything of it, else the host's restart is asked for) that nothing needs restarting. */
juce::String setAsideLeftText (const juce::File& setAside, const platform::LeftEntries& left);

/** The job's failure where an entry it works on is a link, or holds one, that it leaves as it
    is: the heading (what could not be done, and why: "… is a link to another place"), the
    paths of the links, and the reason once. */
juce::String linkFailureText (const juce::String& heading, const juce::File& entry, const platform::LeftEntries& left);

/** "Couldn't copy new file:" with the target and the reason. */
juce::String copyFailedText (const juce::File& target, const juce::String& reason);

/** The cause of a failed file operation (its errno) in the words the finish page uses: an
    entry another program has open is said to be in use, with what to do about it; a refusal
    by the permissions is "Permission denied"; anything else the system's own text. */
juce::String causeInWords (int error);

/** What to do about an entry in use: which programs may have it open, and to close them. */
juce::String inUseAdvice (bool folder);

/** The job's failure where another program has entries open: the heading (what could not be
    done), the entries named as in use ("the folder is in use by another program"), each path
    once, and what to do. `entryWords` names them ("the folder", "a file of it"). */
juce::String inUseFailureText (const juce::String& heading, const juce::String& entryWords,
                               const juce::Array<juce::File>& entries, bool folder);

/** A failure with a heading of its own: the heading, the path, and the cause. */
juce::String failureText (const juce::String& heading, const juce::File& entry, const juce::String& cause);

/** A failure of the job whose text already names what failed, with its path and reason:
    shown as it is, never put under another heading ("Couldn't copy new file:"). */
class named_failure : public string_exception
{
public:
    using string_exception::string_exception;
};
} // namespace varnix::installer::detail
