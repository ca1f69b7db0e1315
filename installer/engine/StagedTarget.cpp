#include "installer/engine/StagedTarget.h"

#include "installer/engine/InstallJobSupport.h"
#include "installer/engine/InstallLeftovers.h"
#include "platform/DurableFile.h"
#include "platform/FileErrors.h"
#include "platform/PathRename.h"

#include <cerrno>
#include <cstring>

namespace varnix::installer::detail
{
StagedTarget::StagedTarget (const juce::File& targetFile, const void* archiveData, std::size_t size)
    : target (targetFile), folder (targetFile.getParentDirectory())
{
    if (!isWritable (target))
        throw string_exception ("Access denied.");

    const auto targetName = target.getFileName();
    if (archiveData == nullptr || size == 0)
        throw string_exception ("The installer carries no archive for " + targetName + ".");

    TargetArchive archive (targetName, archiveData, size);
    const auto isBundle = archive.isBundle();

    clearLeftovers (target, isBundle);

    if (isBundle)
    {
        try
        {
            stageFolder (archive);
        }
        catch (...)
        {
            if (stagingFolder != juce::File())
                removeEntry (stagingFolder);
            throw;
        }
    }
    else
    {
        stagedFile = std::make_unique<platform::StagedFile> (target);
        const auto reason = archive.writeEntry (0, *stagedFile);
        if (reason.isNotEmpty())
        {
            stagedFile.reset();
            throw string_exception (reason);
        }
    }

    reachStep (InstallStep::staged, target);
}

void StagedTarget::stageFolder (TargetArchive& archive)
{
    const auto& directory = archive.getDirectory();
    // The bundle's content goes right into the staging folder, whose name is
    // no bundle's: a host that searches the VST3 folder never finds two.
    workFolder = workFolderFor (target);
    stagingFolder = workFolder.getChildFile (stagingFolderName (target.getFileName()));
    if (entryKind (stagingFolder) != EntryKind::missing)
    {
        platform::LeftEntries left;
        const bool removed = platform::removeEntry (stagingFolder, left);
        const auto error = errno;
        if (!removed && entryKind (stagingFolder) != EntryKind::missing)
        {
            // The failure says it, once: not also as a notice of the leftovers' removal.
            for (int i = jobNotices().size(); --i >= 0;)
                if (jobNotices()[i].contains (stagingFolder.getFullPathName()))
                    jobNotices().remove (i);
            if (left.links)
                throw named_failure (linkFailureText ("Couldn't prepare the new " + target.getFileName() +
                                                          ": the folder it is prepared in",
                                                      stagingFolder, left));
            // A file of it that another program holds is named by its own path.
            if (!left.inUseEntries.isEmpty())
                throw named_failure (inUseFailureText ("Couldn't remove what an earlier installation left",
                                                       left.inUseEntries.size() > 1 ? "files of it" : "a file of it",
                                                       left.inUseEntries, false));
            throw named_failure (failureText ("Couldn't remove what an earlier installation left", stagingFolder,
                                              causeInWords (error)));
        }
    }

    if (const auto made = platform::createFolders (stagingFolder); made.failed())
    {
        stagingFolder = juce::File();
        throw string_exception (made.getErrorMessage());
    }

    juce::Array<juce::File> folders { stagingFolder };

    for (std::size_t i = 0; i < directory.size(); ++i)
    {
        auto name = directory[i].name.replaceCharacter ('\\', '/');
        const bool isFolder = name.endsWithChar ('/');
        if (isFolder)
            name = name.dropLastCharacters (1);

        const auto pathInBundle = name.fromFirstOccurrenceOf ("/", false, false);
        const auto place = pathInBundle.isEmpty() ? stagingFolder : stagingFolder.getChildFile (pathInBundle);
        const auto placeFolder = isFolder ? place : place.getParentDirectory();

        if (const auto made = platform::createFolders (placeFolder); made.failed())
            throw string_exception (made.getErrorMessage());
        folders.addIfNotAlreadyThere (placeFolder);

        if (!isFolder)
        {
            platform::StagedFile file (place, isSharedLibrary (pathInBundle) ? 0755 : 0644);
            if (const auto reason = archive.writeEntry (i, file); reason.isNotEmpty())
                throw string_exception (reason);

            if (!file.commit())
                throw string_exception ("Couldn't write " + place.getFullPathName() + ": " +
                                        file.getFailureReason());
        }

        reachStep (InstallStep::entryWritten, target);
    }

    // The files are on the disk (each commit saw to it); now the folders' entries.
    for (const auto& made : folders)
        platform::syncFolder (made);
}

StagedTarget::~StagedTarget()
{
    if (!committed)
    {
        if (stagingFolder != juce::File())
            removeEntry (stagingFolder);
    }
    else if (!confirmed)
    {
        putBackReplaced();
    }
}

void StagedTarget::moveFailed (int error) const
{
    // A bundle's new folder moves in by a rename of our own, nothing the user knows as a copy.
    if (stagedFile == nullptr)
        throw named_failure (failureText ("Couldn't move the new " + target.getFileName() + " into its place", target,
                                          causeInWords (error)));
    throw string_exception (error == 0 && stagedFile->getFailureReason().isNotEmpty() ? stagedFile->getFailureReason()
                                                                                    : causeInWords (error));
}

void StagedTarget::replaceFailed (int error) const
{
    const auto heading = "Couldn't replace the installed " + target.getFileName();
    if (platform::isInUseError (error))
        throw named_failure (inUseFailureText (heading, "the folder", { target }, true));
    throw named_failure (failureText (heading, target, causeInWords (error)));
}

void StagedTarget::commit()
{
    if (stagedFile != nullptr)
        commitFile();
    else
        commitFolder();
}

void StagedTarget::commitFile()
{
    // The installed file gets a second name before the new one takes its
    // place in one rename: a hard link, or where the file system has none, a
    // copy. It is never missing, and can be put back until confirm().
    const auto setAside = folder.getChildFile (setAsideName (target.getFileName()));
    const auto installed = entryKind (target);

    if (installed == EntryKind::file || installed == EntryKind::other)
    {
        removeEntry (setAside);
        if (!platform::linkPath (target, setAside))
        {
            const auto linkError = errno;
            if (installed != EntryKind::file || !platform::replaceFileWithCopyDurably (setAside, target))
                moveFailed (linkError);
        }

        replacedCopy = setAside;
        replaced = Replaced::keptBeside;
    }

    if (!stagedFile->commit())
    {
        if (replaced == Replaced::keptBeside)
            removeEntry (setAside);
        replaced = Replaced::nothing;
        moveFailed (stagedFile->getFailureError());
    }

    committed = true;
    reachStep (InstallStep::newInPlace, target);
}

void StagedTarget::commitFolder()
{
    const auto setAside = freeSetAsidePlace (workFolder, target.getFileName());

    if (entryKind (target) == EntryKind::missing)
    {
        if (!platform::renamePath (stagingFolder, target))
            moveFailed (errno);
    }
    else if (platform::exchangePaths (stagingFolder, target))
    {
        // One step: the new bundle has the name, the old one the staging
        // folder's. A host never looks at a moment without the plug-in.
        replacedCopy = stagingFolder;
        replaced = Replaced::exchanged;
    }
    else
    {
        if (!exchangeRefused (errno))
            replaceFailed (errno);

        // Where the file system cannot swap two names, a folder cannot be
        // renamed over another either: the old bundle steps aside first, and
        // an interrupted job's next run puts it back (clearLeftovers).
        if (!platform::renamePath (target, setAside))
        {
            const auto error = errno;
            if (error == ELOOP)
                throw named_failure (linkFailureText ("Couldn't set the installed " + target.getFileName() +
                                                          " aside: it",
                                                      target, {}));
            replaceFailed (error);
        }

        reachStep (InstallStep::oldSetAside, target);

        if (!platform::renamePath (stagingFolder, target))
        {
            const auto error = errno;
            (void)platform::renamePath (setAside, target);
            moveFailed (error);
        }

        replacedCopy = setAside;
        replaced = Replaced::setAside;
    }

    committed = true;
    platform::syncFolder (folder);
    if (workFolder != folder)
    {
        platform::syncFolder (workFolder);

        // A rename keeps an entry's own permissions: the bundle, made in the work folder,
        // takes those of the folder it now lies in instead.
        if (!platform::resetToInheritedPermissions (target))
            throw named_failure (failureText ("Couldn't give the new " + target.getFileName() +
                                                  " the permissions of its folder",
                                              target, causeInWords (errno)));
    }
    reachStep (InstallStep::newInPlace, target);
}

bool StagedTarget::confirm()
{
    if (!committed || confirmed)
        return true;

    confirmed = true;
    if (replaced == Replaced::nothing)
        return true;

    // An old plug-in that a host has loaded cannot go while the host runs (Windows keeps
    // a loaded library from being removed): it goes when the system next starts, or at
    // the next install, and the new one is used once the host starts again. An old bundle
    // that stays because of a link in it holds nothing a host has loaded: the user reads
    // where it is and why, and no host needs restarting for it.
    platform::LeftEntries left;
    const bool removed = removeLeftover (replacedCopy, setAsideLeftText, &left);
    keptForLinks = !removed && left.links;
    const bool held = !removed && heldLeftovers().contains (replacedCopy);

    platform::syncFolder (replacedCopy.getParentDirectory());
    return !held;
}

void StagedTarget::putBackReplaced() noexcept
{
    // The new target leaves by a rename, so that no half-removed bundle is
    // ever under the target's name; the old one returns in one step where it can.
    const auto moveNewAway = [this]
    {
        const auto away = stagingFolder != juce::File() ? stagingFolder : target;
        if (away != target && !platform::renamePath (target, away))
            return;
        removeEntry (away);
    };

    switch (replaced)
    {
        case Replaced::nothing:
            moveNewAway();
            break;

        case Replaced::keptBeside:
            (void)platform::renamePath (replacedCopy, target);
            break;

        case Replaced::exchanged:
            if (platform::exchangePaths (stagingFolder, target))
                removeEntry (stagingFolder);
            break;

        case Replaced::setAside:
            if (platform::renamePath (target, stagingFolder))
            {
                (void)platform::renamePath (replacedCopy, target);
                removeEntry (stagingFolder);
            }
            break;
    }

    committed = false;
    platform::syncFolder (folder);
}

std::unique_ptr<StagedTarget> stageOnto (const juce::File& target, const PayloadResource& archive)
{
    try
    {
        return std::make_unique<StagedTarget> (target, archive.data, archive.size);
    }
    catch (const named_failure&)
    {
        throw;
    }
    catch (const std::exception& failure)
    {
        throw string_exception (copyFailedText (target, juce::String::fromUTF8 (failure.what())));
    }
}

void commitOnto (const juce::File& target, StagedTarget& staged)
{
    try
    {
        staged.commit();
    }
    catch (const named_failure&)
    {
        throw;
    }
    catch (const std::exception& failure)
    {
        throw string_exception (copyFailedText (target, juce::String::fromUTF8 (failure.what())));
    }
}
} // namespace varnix::installer::detail
