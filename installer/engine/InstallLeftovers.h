#pragma once

// What the install job leaves beside a target while it works, and what an
// interrupted job (of this version or an earlier one) left there.

#include <juce_core/juce_core.h>

namespace varnix::installer::detail
{
/** ".<target>.installing": a bundle's new content before it takes its place. */
juce::String stagingFolderName (const juce::String& targetName);

/** ".<target>.replaced-<job>": the old target moved aside for the new one, under a name no
    other job uses (jobName()), so that what an earlier job left to the system's next start can
    never name a later job's entry. */
juce::String setAsideName (const juce::String& targetName);

/** Starts a job's names: a new random one (16 hexadecimal digits), which setAsideName and
    freeSetAsidePlace use until the next job starts. */
void startJobNames();
juce::String jobName();

/** The installer's own folder under the all-users application-data folder
    (<company>/<product>/Installing), where no host looks for plug-ins; a null file
    while it cannot be named. Not made here. */
juce::File installWorkFolder();

/** Where a bundle's new content is staged and the old one set aside: the
    installer's work folder when it can be had for administrators only (made with its
    own protected access list, or taken when it has one, else replaced;
    platform::makeAdministratorsOnlyFolder; jobNotices() says when it was replaced or
    could not be had) and lies on the target's volume (one rename then still moves a bundle between the two,
    and a host that searches the VST3 folder never finds a second or a partial
    plug-in, on Windows any "*.vst3" file inside any folder); else the target's own
    folder. */
juce::File workFolderFor (const juce::File& target);

/** The set-aside name in the folder with nothing under it yet: the job's, or (were that taken)
    another new one. */
juce::File freeSetAsidePlace (const juce::File& folder, const juce::String& targetName);

/** Removes what interrupted jobs left beside the target and in the work folder
    (a bundle folder when `targetIsFolder`, else a file). When no target is there but an old one set
    aside is, that job stopped half-way through an upgrade: the old one goes
    back to its place first.

    What the job sets aside is a real folder (a bundle) or a real file that it
    made itself. Anything else under one of its names (a symbolic link above
    all, whatever it points to) is no old target: it is removed as it is,
    never followed and never moved into the target's place. */
void clearLeftovers (const juce::File& target, bool targetIsFolder);

/** At the end of a job: what hosts still hold (heldLeftovers()) under a name of one job's
    own is left to the system to remove when it next starts (platform::removeEntryAtRestart:
    a folder's entries before the folder, nothing added where an earlier job listed it so).
    Nothing is ever taken out of the system's list: it is the system's, other programs add to
    it at any moment, and an entry of ours whose file is gone names nothing a later job makes. */
void settleRemovalsAtRestart (const juce::Array<juce::File>& targets);

/** A host still holds a copy of the target that an earlier job left (heldLeftovers(): in
    the work folder, or under a leftover name beside it): the host runs an older version. */
bool hostHoldsLeftoverOf (const juce::File& target);
} // namespace varnix::installer::detail
