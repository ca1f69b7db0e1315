#include "installer/engine/InstallLeftovers.h"

#include "installer/engine/InstallJobSupport.h"
#include "platform/DurableFile.h"
#include "platform/FileEntry.h"
#include "platform/InstallLocations.h"

#include <cerrno>

namespace varnix::installer::detail
{
namespace
{
    enum class Leftover
    {
        none,
        staging, // new content that never took its place
        setAside // an old target moved aside for a new one
    };

    bool isJobName (const juce::String& text)
    {
        return text.length() == 16 && text.containsOnly ("0123456789abcdef");
    }

    /** ".<target>.installing" and ".<target>.replaced", each possibly numbered (as earlier
        versions named them), ".<target>.replaced-<job>", and the staged files
        ".<target>.staged-<hex>". */
    Leftover leftoverKind (const juce::String& fileName, const juce::String& targetName)
    {
        const auto prefix = "." + targetName + ".";
        if (!fileName.startsWith (prefix))
            return Leftover::none;

        const auto rest = fileName.substring (prefix.length());
        const auto numbered = [&rest] (const juce::String& word)
        { return rest.startsWith (word) && rest.substring (word.length()).containsOnly ("0123456789"); };

        if (numbered ("installing"))
            return Leftover::staging;
        if (rest.startsWith ("staged-") && rest.length() > 7 && rest.substring (7).containsOnly ("0123456789abcdef"))
            return Leftover::staging;
        if (numbered ("replaced") || (rest.startsWith ("replaced-") && isJobName (rest.substring (9))))
            return Leftover::setAside;
        return Leftover::none;
    }

    juce::String& jobNameSlot()
    {
        static juce::String name;
        return name;
    }

    juce::String newJobName()
    {
        const auto random = static_cast<juce::uint64> (juce::Random::getSystemRandom().nextInt64()) ^
                            static_cast<juce::uint64> (juce::Time::getHighResolutionTicks());
        return juce::String::toHexString (static_cast<juce::int64> (random)).paddedLeft ('0', 16);
    }
} // namespace

void startJobNames()
{
    jobNameSlot() = newJobName();
}

juce::String jobName()
{
    if (jobNameSlot().isEmpty())
        startJobNames();
    return jobNameSlot();
}

juce::String stagingFolderName (const juce::String& targetName)
{
    return "." + targetName + ".installing";
}

juce::String setAsideName (const juce::String& targetName)
{
    return "." + targetName + ".replaced-" + jobName();
}

juce::File installWorkFolder()
{
    const auto common = folderFromPath (platform::getCommonApplicationDataFolder());
    if (common == juce::File() || getCompanyName().isEmpty() || getProductName().isEmpty())
        return {};

    return common.getChildFile (getCompanyName()).getChildFile (getProductName()).getChildFile ("Installing");
}

juce::File workFolderFor (const juce::File& target)
{
    const auto beside = target.getParentDirectory();
    const auto work = installWorkFolder();
    const auto common = folderFromPath (platform::getCommonApplicationDataFolder());
    if (work == juce::File() || !isWritable (work))
        return beside;

    // A folder only administrators can change, and the way to it too: whoever else could
    // change it could change the new plug-in between its staging and its commit.
    switch (platform::makeAdministratorsOnlyFolder (work, common))
    {
        case platform::AdministratorsOnlyFolder::made:
        case platform::AdministratorsOnlyFolder::taken:
            break;
        case platform::AdministratorsOnlyFolder::replaced:
            jobNotices().addIfNotAlreadyThere ("The installer's work folder " + work.getFullPathName() +
                                               " could be changed by other users of this computer. It was removed "
                                               "and made again, for administrators only.");
            break;
        case platform::AdministratorsOnlyFolder::refused:
            jobNotices().addIfNotAlreadyThere (
                "The installer's work folder " + work.getFullPathName() +
                " could not be had for administrators only (another user owns it or a folder on the way to it). "
                "The plug-in was prepared beside its place instead.");
            return beside;
    }

    // On the target's volume, where a rename moves a bundle in one step.
    if (!platform::isOnSameVolume (work, beside))
        return beside;
    return work;
}

namespace
{
    /** An entry the installer makes or sets aside for one of the targets, or one below it:
        in its work folder, or under a leftover name beside a target. */
    bool isInstallersOwn (const juce::File& entry, const juce::Array<juce::File>& targets)
    {
        const auto work = installWorkFolder();
        if (work != juce::File() && entry.isAChildOf (work))
            return true;

        for (const auto& target : targets)
        {
            const auto folder = target.getParentDirectory();
            for (auto step = entry; step.isAChildOf (folder); step = step.getParentDirectory())
                if (step.getParentDirectory() == folder)
                {
                    if (leftoverKind (step.getFileName(), target.getFileName()) != Leftover::none)
                        return true;
                    break;
                }
        }
        return false;
    }

    /** A set-aside name that only one job uses, beside one of the targets or in the work folder. */
    bool isNamedForOneJob (const juce::File& entry, const juce::Array<juce::File>& targets)
    {
        const auto name = entry.getFileName();
        for (const auto& target : targets)
        {
            const auto prefix = "." + target.getFileName() + ".replaced-";
            if (name.startsWith (prefix) && isJobName (name.substring (prefix.length())) &&
                isInstallersOwn (entry, { target }))
                return true;
        }
        return false;
    }
} // namespace

void settleRemovalsAtRestart (const juce::Array<juce::File>& targets)
{
    // What a host holds now is left to the system's next start, where its name is one job's
    // own: a staging folder (whose name every job uses) or an earlier version's set-aside
    // name stays for the next install to remove.
    for (const auto& held : heldLeftovers())
        if (entryKind (held) != EntryKind::missing && isNamedForOneJob (held, targets))
            (void)platform::removeEntryAtRestart (held);
    heldLeftovers().clear();
}

bool hostHoldsLeftoverOf (const juce::File& target)
{
    for (const auto& held : heldLeftovers())
        if (isInstallersOwn (held, { target }))
            return true;
    return false;
}

juce::File freeSetAsidePlace (const juce::File& folder, const juce::String& targetName)
{
    for (int attempt = 0; attempt < 100; ++attempt, startJobNames())
    {
        const auto place = folder.getChildFile (setAsideName (targetName));
        if (entryKind (place) == EntryKind::missing)
            return place;
    }
    return folder.getChildFile (setAsideName (targetName));
}

void clearLeftovers (const juce::File& target, bool targetIsFolder)
{
    const auto folder = target.getParentDirectory();
    if (!folder.isDirectory()) // the folder itself may well be a link the user made
        return;

    // Every entry, links and dangling links too, as the folders list them: beside the
    // target, and in the installer's work folder (a real folder only).
    // Only a work folder that nobody but administrators could change holds anything to
    // put back; another is replaced, with what is in it, when the job stages.
    juce::Array<juce::File> folders { folder }, staging, setAside;
    const auto work = installWorkFolder();
    if (work != juce::File() && work != folder && platform::isAdministratorsOnlyFolder (work))
        folders.add (work);

    for (const auto& place : folders)
        for (const auto& name : platform::listEntryNames (place))
            switch (leftoverKind (name, target.getFileName()))
            {
                case Leftover::staging: staging.add (place.getChildFile (name)); break;
                case Leftover::setAside: setAside.add (place.getChildFile (name)); break;
                case Leftover::none: break;
            }

    if (staging.isEmpty() && setAside.isEmpty())
        return;

    const auto ours = targetIsFolder ? EntryKind::folder : EntryKind::file;
    if (entryKind (target) == EntryKind::missing)
    {
        juce::File latest;
        for (const auto& candidate : setAside)
            if (entryKind (candidate) == ours &&
                (latest == juce::File() || candidate.getLastModificationTime() > latest.getLastModificationTime()))
                latest = candidate;

        if (latest != juce::File() && platform::renamePath (latest, target))
        {
            setAside.removeFirstMatchingValue (latest);

            // Another process may have put something else under that name
            // since it was looked at: only what the job made stays.
            if (entryKind (target) != ours)
                removeEntry (target);
        }
    }

    // What a host still holds (an old plug-in it has loaded) stays until it lets go:
    // the system removes it when it next starts, or the next install takes it.
    // A link under one of those names, or one in an old bundle that the system reaches
    // only as what it leads to, stays as it is (removeEntry leaves it, ELOOP).
    for (const auto& leftovers : { staging, setAside })
        for (const auto& leftover : leftovers)
            (void)removeLeftover (leftover, linkLeftText);

    for (const auto& place : folders)
        platform::syncFolder (place);
}
} // namespace varnix::installer::detail
