#pragma once

// What the parts of the install job share: the checks of a place, the step
// observer, the entries the job removes and the texts of its failures.

#include "installer/engine/InstallEngine.h"
#include "platform/FileAttributes.h"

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

/** As removeEntry, for what the job set aside or an interrupted job left: what stays
    because a host holds it is kept in heldLeftovers(), for the system to remove when it
    next starts; what stays because of a link in it is said in jobNotices() (the text
    `linkText` gives for the entry). True when nothing is left under the name. */
bool removeLeftover (const juce::File& path, const std::function<juce::String (const juce::File&)>& linkText);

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

/** The reason given where an entry is a link that the job leaves as it is: a link at the
    target's or a work name, or one inside an old bundle that the system reaches only as
    what it leads to. */
juce::String linkLeftText (const juce::File& entry);

/** What the finish page says of an old bundle that the new one replaced and that stays
    because of a link in it: what is left and where, and that no program holds it. */
juce::String setAsideLeftText (const juce::File& entry);

/** "Couldn't copy new file:" with the target and the reason. */
juce::String copyFailedText (const juce::File& target, const juce::String& reason);
} // namespace varnix::installer::detail
