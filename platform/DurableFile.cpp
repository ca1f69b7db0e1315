/*
 * Puts a file's new content in place as a whole: StagedFile collects the bytes under a temporary
 * name in the target's folder, and commit syncs, closes and renames that file over the target. Its
 * bytes all pass through writeSome, where a process-wide budget can imitate a full disk. The first
 * failure is kept and ends the object's use, so later writes and commits return false. The folder
 * functions create paths from the top down and accept a folder by how it is closed to others. The
 * system calls report through errno, which has to be read before another call can change it.
 */
#include "platform/DurableFile.h"

#include "platform/FileEntry.h"
#include "platform/FileErrors.h"
#include "platform/PathRename.h"
#include "platform/SystemCalls.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <memory>
#include <mutex>

namespace platform
{
namespace
{
    // Bytes still allowed before writes fail; negative: no failure set.
    std::atomic<std::int64_t> writeBudget { -1 };

    /** The system's write, or the full disk the tests ask for. Takes from the budget
        with one exchange loop, so threads writing at once share it exactly. */
    std::int64_t writeSome (int descriptor, const void* data, std::size_t numBytes)
    {
        auto budget = writeBudget.load();

        for (;;)
        {
            if (budget < 0)
                return system::writeFile (descriptor, data, numBytes);

            if (budget == 0)
            {
                errno = ENOSPC;
                return -1;
            }

            // A write larger than the budget is cut short, as on a disk that is filling up. With
            // 10 bytes left, a write of 16 passes on 10 and leaves 0; StagedFile::write then asks
            // for the other 6 and gets ENOSPC.
            const auto allowed =
                static_cast<std::int64_t> (juce::jmin<std::uint64_t> (numBytes, (std::uint64_t)budget));
            // A failed exchange reloads budget, so the next round decides afresh, also when the
            // failure was cleared meanwhile. The bytes are taken from the budget before they are
            // written.
            if (writeBudget.compare_exchange_weak (budget, budget - allowed))
                return system::writeFile (descriptor, data, static_cast<std::size_t> (allowed));
        }
    }
} // namespace

void syncFolder (const juce::File& folder)
{
    system::syncFolder (folder);
}

namespace
{
    std::mutex securityOverrideLock;
    std::shared_ptr<const FolderSecurityOverride> securityOverrideSlot; // guarded by securityOverrideLock
} // namespace

void setFolderSecurityOverride (FolderSecurityOverride override)
{
    auto shared = std::make_shared<const FolderSecurityOverride> (std::move (override));
    const std::lock_guard<std::mutex> lock (securityOverrideLock);
    securityOverrideSlot = std::move (shared);
}

void clearFolderSecurityOverride()
{
    const std::lock_guard<std::mutex> lock (securityOverrideLock);
    securityOverrideSlot.reset();
}

namespace system
{
    std::optional<juce::String> overriddenFolderSecurity (const juce::File& folder)
    {
        // The copy keeps the override alive while it runs, even if another thread clears it.
        // Calling it outside the lock lets it set or clear the override without a deadlock.
        std::shared_ptr<const FolderSecurityOverride> current;
        {
            const std::lock_guard<std::mutex> lock (securityOverrideLock);
            current = securityOverrideSlot;
        }
        return current != nullptr && *current ? (*current) (folder) : std::nullopt;
    }
} // namespace system

bool isAdministratorsOnlyFolder (const juce::File& folder)
{
    return folder.getFullPathName().isNotEmpty() &&
           system::folderClosure (folder) == system::FolderClosure::privateToAdministrators;
}

AdministratorsOnlyFolder makeAdministratorsOnlyFolder (const juce::File& folder, const juce::File& top)
{
    // The child test also makes the walk up below end: from a folder outside top it would never
    // meet top.
    if (folder.getFullPathName().isEmpty() || top.getFullPathName().isEmpty() || !folder.isAChildOf (top) ||
        !top.isDirectory())
        return AdministratorsOnlyFolder::refused;

    // The way down from `top`: each folder on it made so, or one nobody else may rename in.
    juce::Array<juce::File> way;
    // Inserting at the front gives the order from the top down. For top /a and folder /a/b/c/d,
    // way holds /a/b and /a/b/c, neither top nor the folder itself.
    for (auto step = folder.getParentDirectory(); step != top; step = step.getParentDirectory())
        way.insert (0, step);
    for (const auto& step : way)
    {
        // EEXIST means that something else made the entry after the kind was read; the closure
        // check below then judges it like any existing one.
        if (getPathKind (step) == PathKind::missing && !system::makeAdministratorsOnlyFolder (step) && errno != EEXIST)
            return AdministratorsOnlyFolder::refused;
        // Folders on the way need only some closure, while the last folder must be
        // privateToAdministrators.
        if (system::folderClosure (step) == system::FolderClosure::none)
            return AdministratorsOnlyFolder::refused;
    }

    if (system::makeAdministratorsOnlyFolder (folder))
        return isAdministratorsOnlyFolder (folder) ? AdministratorsOnlyFolder::made : AdministratorsOnlyFolder::refused;
    if (errno != EEXIST)
        return AdministratorsOnlyFolder::refused;
    if (isAdministratorsOnlyFolder (folder))
        return AdministratorsOnlyFolder::taken;

    // Someone else's, or open to others: nothing in it is to be trusted.
    if (!removeEntry (folder) || !system::makeAdministratorsOnlyFolder (folder) || !isAdministratorsOnlyFolder (folder))
        return AdministratorsOnlyFolder::refused;
    return AdministratorsOnlyFolder::replaced;
}

bool resetToInheritedPermissions (const juce::File& entry)
{
    return entry.getFullPathName().isEmpty() || system::resetToInheritedPermissions (entry);
}

juce::Result createFolders (const juce::File& folder, int permissions)
{
    if (folder.isDirectory())
        return juce::Result::ok();

    const auto parent = folder.getParentDirectory();
    // A root is its own parent, so the recursion ends here.
    if (parent == folder)
        return juce::Result::fail ("Couldn't create the folder " + folder.getFullPathName());

    if (const auto made = createFolders (parent, permissions); made.failed())
        return made;

    if (!system::makeFolder (folder, permissions) && errno != EEXIST)
        return juce::Result::fail (fileErrorText (errno));

    // EEXIST also comes when a plain file has the name, so only this test tells whether a folder
    // is there.
    return folder.isDirectory() ? juce::Result::ok()
                                : juce::Result::fail ("Couldn't create the folder " + folder.getFullPathName());
}

bool flushToDisk (juce::FileOutputStream& stream)
{
    if (stream.failedToOpen())
        return false;

    // JUCE's FileOutputStream::flush() ends in FlushFileBuffers on Windows
    // and fsync on POSIX; its status tells whether that worked.
    stream.flush();
    return stream.getStatus().wasOk();
}

//==============================================================================
StagedFile::StagedFile (const juce::File& targetFile, int permissions) : target (targetFile)
{
    const auto folder = target.getParentDirectory();

    // A name no other writer uses; O_EXCL refuses one that exists all the same.
    for (int attempt = 0; attempt < 8 && descriptor < 0; ++attempt)
    {
        staged =
            folder.getChildFile ("." + target.getFileName() + ".staged-" +
                                 juce::String::toHexString (juce::Random::getSystemRandom().nextInt64()));
        descriptor = system::createNewFile (staged, permissions);

        // Only a taken name is worth another try; a different error would most likely meet the
        // next name too.
        if (descriptor < 0 && errno != EEXIST)
            break;
    }

    opened = descriptor >= 0;
    failed = !opened;

    if (!opened)
        noteFailure (errno);
}

void StagedFile::noteFailure (int error)
{
    // Only the first failure is kept. The text marks it as noted, because the error number may be
    // 0.
    if (failureReason.isEmpty())
    {
        failureError = error;
        failureReason = error != 0 ? fileErrorText (error) : juce::String ("Failed to write");
    }
}

StagedFile::~StagedFile()
{
    if (!committed)
        discard();
}

void StagedFile::discard()
{
    if (descriptor >= 0)
    {
        // The file is closed before it is removed, since Windows can refuse to delete an open
        // file.
        system::closeFile (descriptor);
        descriptor = -1;
        system::removeFile (staged);
    }

    failed = true;
}

bool StagedFile::write (const void* data, std::size_t numBytes)
{
    if (failed || committed)
        return false;

    const auto* bytes = static_cast<const char*> (data);

    while (numBytes > 0)
    {
        const auto written = writeSome (descriptor, bytes, numBytes);

        // An interrupted call wrote nothing, so the same bytes are tried again.
        if (written < 0 && errno == EINTR)
            continue;

        // Zero bytes written counts as a failure, or the loop could run forever. It sets no errno,
        // hence the 0.
        if (written <= 0)
        {
            // Noted before discard, whose close and remove may change errno.
            noteFailure (written < 0 ? errno : 0);
            discard();
            return false;
        }

        bytes += written;
        numBytes -= static_cast<std::size_t> (written);
    }

    return true;
}

bool StagedFile::writeText (const juce::String& text)
{
    const auto utf8 = text.toUTF8();
    // sizeInBytes counts the terminator: "é" gives 3, and 2 bytes are written.
    return write (utf8.getAddress(), utf8.sizeInBytes() - 1);
}

bool StagedFile::writeContentOf (const juce::File& source)
{
    if (failed || committed)
        return false;

    juce::FileInputStream in (source);
    if (in.failedToOpen())
    {
        discard();
        return false;
    }

    juce::HeapBlock<char> buffer (65536);

    for (;;)
    {
        const auto count = in.read (buffer, 65536);

        if (count < 0)
        {
            discard();
            return false;
        }

        if (count == 0)
            break;

        if (!write (buffer, static_cast<std::size_t> (count)))
            return false;
    }

    // A source that changed size while it was read (or could not be read to
    // its end) gives no faithful copy.
    if (!in.isExhausted() || in.getPosition() != source.getSize())
    {
        discard();
        return false;
    }

    return true;
}

bool StagedFile::commit()
{
    if (failed || committed)
        return false;

    // Data first on the disk, then the name: after a crash the target holds
    // either its old content or the complete new one.
    const bool synced = system::syncFile (descriptor);
    // Closed even when the sync failed, so that the descriptor does not leak; a close can also
    // report a late write error.
    const bool closed = system::closeFile (descriptor);

    if (!synced || !closed)
    {
        noteFailure (errno);
        descriptor = -1;
        system::removeFile (staged);
        failed = true;
        return false;
    }

    descriptor = -1;

    if (!renamePath (staged, target))
    {
        noteFailure (errno);
        // Removed here directly, because discard removes the file only while the descriptor is
        // open.
        system::removeFile (staged);
        failed = true;
        return false;
    }

    committed = true;
    // The new content is already in place under its name, so the folder's sync has no say in the
    // result.
    syncFolder (target.getParentDirectory());
    return true;
}

//==============================================================================
bool replaceFileDurably (const juce::File& target, const juce::String& text)
{
    StagedFile file (target);
    return file.writeText (text) && file.commit();
}

bool replaceFileWithCopyDurably (const juce::File& target, const juce::File& source)
{
    StagedFile file (target);
    return file.writeContentOf (source) && file.commit();
}

void setWriteFailureAfterBytes (std::int64_t bytesBeforeFailure) noexcept
{
    // A negative budget means that no failure is set, so -5 becomes 0 and the next write fails.
    writeBudget.store (juce::jmax<std::int64_t> (0, bytesBeforeFailure));
}

void clearWriteFailure() noexcept
{
    writeBudget.store (-1);
}
} // namespace platform
