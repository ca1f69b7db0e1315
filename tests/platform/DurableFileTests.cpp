/*
 * Checks durable file replacement and path moves against real files in the system's temporary
 * folder. The replacement tests cut writes short with ScopedWriteFailure, which limits the bytes
 * that can be written while it lives, and then check that the target kept its old content and that
 * no staged file is left beside it. The move tests install an interceptor that records moves and
 * answers with an errno value, which also shows that a staged file's commit goes through the same
 * rename hook as renamePath. Every test but the first works in its own ScratchFolder, so counting
 * its entries is enough to find leftovers.
 */
#include "platform/DurableFile.h"
#include "platform/PathRename.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <vector>

#if !JUCE_WINDOWS
 #include <sys/stat.h>
 #include <unistd.h>
#endif

TEST (DurableFile, FlushWritesTheBufferedBytes)
{
    const auto file = juce::File::getSpecialLocation (juce::File::tempDirectory)
                          .getNonexistentChildFile ("varnix-durable-" + juce::Uuid().toString(), ".txt", false);
    {
        // The 256-byte buffer holds all 6 bytes of the text, so nothing reaches the file before
        // the flush; a buffer too small for it would break the size check of 0.
        juce::FileOutputStream stream (file, 256);
        ASSERT_TRUE (stream.openedOk());
        // The null line ending leaves "\r\n" as given on every platform, which the exact
        // comparison below relies on.
        stream.writeText ("line\r\n", false, false, nullptr);
        EXPECT_EQ (file.getSize(), 0); // still in the buffer

        // The content is read while the stream is still open, so it can only have come from the
        // flush and not from the stream's destructor.
        EXPECT_TRUE (platform::flushToDisk (stream));
        EXPECT_EQ (file.loadFileAsString(), "line\r\n");
    }
    file.deleteFile();

    // None of the parent folders exist, so this stream never opens, and a flush of it has to
    // report failure.
    juce::FileOutputStream unopened (file.getSiblingFile ("nonexistent-folder").getChildFile ("varnix").getChildFile ("x.txt"));
    EXPECT_FALSE (platform::flushToDisk (unopened));
}

namespace
{
/** A fresh folder for one test, removed afterwards with its content. */
struct ScratchFolder
{
    // getNonexistentChildFile only picks a free name, so the folder still has to be created in the
    // body.
    ScratchFolder()
        : folder (juce::File::getSpecialLocation (juce::File::tempDirectory)
                      .getNonexistentChildFile ("varnix-staged-" + juce::Uuid().toString(), "", false))
    {
        folder.createDirectory();
    }
    // Also runs when an ASSERT ends the test early, since that is a plain return from the test
    // body.
    ~ScratchFolder() { folder.deleteRecursively(); }

    // Counts direct children only, folders and hidden entries included, so a staged file with a
    // leading dot is counted too.
    int numberOfFiles() const
    {
        return folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*");
    }

    juce::File folder;
};
} // namespace

TEST (DurableFile, AReplacementTakesThePlaceOfTheOldContentOnlyWhenComplete)
{
    ScratchFolder scratch;
    const auto target = scratch.folder.getChildFile ("last_backup_no.val");
    const auto source = scratch.folder.getChildFile ("source.db");
    ASSERT_TRUE (target.replaceWithText ("7"));

    juce::MemoryBlock sourceBytes;
    // Appends the first byte of i, which on a little-endian machine is its lowest: 0 to 255, then
    // 0 again at i = 256, for 200000 bytes in all.
    for (int i = 0; i < 200000; ++i)
        sourceBytes.append (&i, 1);
    ASSERT_TRUE (source.replaceWithData (sourceBytes.getData(), sourceBytes.getSize()));

    // Text and copies, with the disk full at every interesting point: the
    // target keeps its old content and nothing else is left in the folder.
    for (const std::int64_t budget : { 0, 1, 4095, 65536, 199999 })
    {
        // The budgets run from no room at all to 199999, one byte short of the 200000-byte source,
        // so even a copy that fails on its last byte must not reach the target.
        SCOPED_TRACE ("room for " + juce::String (budget) + " bytes");
        {
            platform::ScopedWriteFailure fullDisk (budget);
            EXPECT_FALSE (platform::replaceFileWithCopyDurably (target, source));
            if (budget < 2)
            {
                // "12" takes two bytes, so it fails only with room for 0 or 1; with the larger
                // budgets it would fit and replace the "7" that the next check expects.
                EXPECT_FALSE (platform::replaceFileDurably (target, "12"));
            }
        }
        EXPECT_EQ (target.loadFileAsString(), "7");
        // The two are target and source; a third entry would be a staged file left behind.
        EXPECT_EQ (scratch.numberOfFiles(), 2);
    }

    // With room, both replace the content.
    EXPECT_TRUE (platform::replaceFileDurably (target, "12"));
    EXPECT_EQ (target.loadFileAsString(), "12");
    EXPECT_TRUE (platform::replaceFileWithCopyDurably (target, source));
    juce::MemoryBlock copied;
    target.loadFileAsData (copied);
    EXPECT_EQ (copied, sourceBytes);
    EXPECT_EQ (scratch.numberOfFiles(), 2);
}

TEST (DurableFile, AStagedFileThatCannotTakeItsPlaceLeavesNothingBehind)
{
    ScratchFolder scratch;

    // A folder where the file belongs: the rename is refused.
    const auto folderInTheWay = scratch.folder.getChildFile ("value.val");
    ASSERT_TRUE (folderInTheWay.createDirectory());
    EXPECT_FALSE (platform::replaceFileDurably (folderInTheWay, "1"));
    EXPECT_TRUE (folderInTheWay.isDirectory());

    // A missing source or a missing folder.
    EXPECT_FALSE (platform::replaceFileWithCopyDurably (scratch.folder.getChildFile ("a"),
                                                        scratch.folder.getChildFile ("missing")));
    EXPECT_FALSE (platform::replaceFileDurably (scratch.folder.getChildFile ("no/such/folder"), "1"));
    // The one entry is the folder in the way. A staged leftover, or a "no" folder made on the way
    // to the missing path, would raise the count.
    EXPECT_EQ (scratch.numberOfFiles(), 1);

    // Nothing is written after a failure, and an uncommitted file is dropped.
    {
        platform::StagedFile staged (scratch.folder.getChildFile ("b"));
        {
            platform::ScopedWriteFailure fullDisk (3);
            EXPECT_FALSE (staged.writeText ("1234"));
        }
        // The disk has room again here, but the failure sticks to the object: a later write and
        // the commit are both refused, so a file with a gap in it cannot replace the target.
        EXPECT_FALSE (staged.writeText ("1"));
        EXPECT_FALSE (staged.commit());
    }
    {
        platform::StagedFile staged (scratch.folder.getChildFile ("c"));
        EXPECT_TRUE (staged.writeText ("never committed"));
    }
    EXPECT_EQ (scratch.numberOfFiles(), 1);
}

TEST (DurableFile, AStagedFileTakesItsPermissionsAndNamesWhyItFailed)
{
    ScratchFolder scratch;
#if !JUCE_WINDOWS
    // The mask 027 drops group write and all rights of others: 0755 becomes 0750, and so would
    // 0777 for a folder. It applies to the whole process, so it is put back before the checks.
    const auto previous = ::umask (027);
#endif

    platform::StagedFile program (scratch.folder.getChildFile ("program"), 0755);
    EXPECT_TRUE (program.writeText ("#!/bin/sh\n") && program.commit());
    EXPECT_EQ (program.getFailureReason(), "");

    const auto folder = scratch.folder.getChildFile ("a").getChildFile ("b");
    EXPECT_TRUE (platform::createFolders (folder).wasOk());
    EXPECT_TRUE (folder.isDirectory());
#if !JUCE_WINDOWS
    ::umask (previous);

    const auto modeOf = [] (const juce::File& file)
    {
        struct stat info {};
        // 07777 keeps the permission and special bits. The fallback 01000000 lies above that mask,
        // so a failed stat can never match an expected mode.
        return ::stat (file.getFullPathName().toRawUTF8(), &info) == 0 ? (info.st_mode & 07777) : 01000000u;
    };
    EXPECT_EQ (modeOf (scratch.folder.getChildFile ("program")), 0750u);
    EXPECT_EQ (modeOf (scratch.folder.getChildFile ("a")), 0750u);
    EXPECT_EQ (modeOf (folder), 0750u);
#else
    // No permission bits: a file made without any write bit is marked read-only.
    {
        platform::StagedFile readOnly (scratch.folder.getChildFile ("read-only"), 0444);
        EXPECT_TRUE (readOnly.writeText ("x") && readOnly.commit());
    }
    EXPECT_TRUE (scratch.folder.getChildFile ("program").hasWriteAccess());
    // The mark is cleared right afterwards because Windows refuses to delete a read-only file, and
    // the scratch folder has to go.
    EXPECT_FALSE (scratch.folder.getChildFile ("read-only").hasWriteAccess());
    (void)scratch.folder.getChildFile ("read-only").setReadOnly (false);
#endif
    EXPECT_TRUE (platform::createFolders (folder).wasOk()); // there already

    // A full disk, a missing folder: the system's own words.
    {
        // Opened before the limit starts, so the failure comes from the write, with room for 2 of
        // 4 bytes, and failedToOpen stays false.
        platform::StagedFile full (scratch.folder.getChildFile ("full"));
        const platform::ScopedWriteFailure fullDisk (2);
        EXPECT_FALSE (full.writeText ("1234"));
        EXPECT_FALSE (full.failedToOpen());
        EXPECT_EQ (full.getFailureReason(), "No space left on device");
    }
    platform::StagedFile nowhere (scratch.folder.getChildFile ("no").getChildFile ("such").getChildFile ("folder"));
    EXPECT_TRUE (nowhere.failedToOpen());
    EXPECT_EQ (nowhere.getFailureReason(), "No such file or directory");
    // "program" is a file, so no folder can be made below it.
    EXPECT_TRUE (platform::createFolders (scratch.folder.getChildFile ("program").getChildFile ("inside")).failed());
}

TEST (PathRename, AnExchangeSwapsTwoEntriesAndARenameMovesALinkAsALink)
{
    ScratchFolder scratch;
    const auto a = scratch.folder.getChildFile ("a");
    const auto b = scratch.folder.getChildFile ("b");
    ASSERT_TRUE (a.getChildFile ("x").create().wasOk() && a.getChildFile ("x").replaceWithText ("first"));
    ASSERT_TRUE (b.getChildFile ("x").create().wasOk() && b.getChildFile ("x").replaceWithText ("second"));

#if JUCE_WINDOWS
    // Windows has no exchange: the call says so and changes nothing.
    errno = 0;
    // errno was set to 0 first, so an older value cannot pass for the answer of this call.
    EXPECT_FALSE (platform::exchangePaths (a, b));
    EXPECT_EQ (errno, ENOSYS);
    EXPECT_EQ (a.getChildFile ("x").loadFileAsString(), "first");
    EXPECT_EQ (b.getChildFile ("x").loadFileAsString(), "second");
#else
    // Two folders swap their names in one call.
    ASSERT_TRUE (platform::exchangePaths (a, b)) << std::strerror (errno);
    EXPECT_EQ (a.getChildFile ("x").loadFileAsString(), "second");
    EXPECT_EQ (b.getChildFile ("x").loadFileAsString(), "first");

    // Both must be there.
    errno = 0;
    EXPECT_FALSE (platform::exchangePaths (a, scratch.folder.getChildFile ("missing")));
    EXPECT_EQ (errno, ENOENT);
    EXPECT_EQ (a.getChildFile ("x").loadFileAsString(), "second");

    // A link is moved as the link it is; what it points to stays where it is.
    const auto link = scratch.folder.getChildFile ("link");
    const auto moved = scratch.folder.getChildFile ("moved");
    ASSERT_EQ (::symlink (a.getFullPathName().toRawUTF8(), link.getFullPathName().toRawUTF8()), 0);
    ASSERT_TRUE (platform::renamePath (link, moved));
    EXPECT_TRUE (moved.isSymbolicLink());
    EXPECT_EQ (moved.getLinkedTarget(), a);
    EXPECT_TRUE (a.getChildFile ("x").existsAsFile());
    EXPECT_FALSE (link.isSymbolicLink());
#endif
}

TEST (PathRename, TheInterceptorSeesEveryMoveAndCanRefuseIt)
{
    ScratchFolder scratch;
    const auto a = scratch.folder.getChildFile ("a");
    const auto b = scratch.folder.getChildFile ("b");
    ASSERT_TRUE (a.replaceWithText ("first") && b.replaceWithText ("second"));
    const auto target = scratch.folder.getChildFile ("value.val");
    ASSERT_TRUE (target.replaceWithText ("old"));

    // Both variables are captured by reference and declared before the interceptor, so they
    // outlive it and the test can change the answer between moves.
    std::vector<std::pair<platform::PathMove, juce::String>> seen;
    int refusal = EINVAL;
    {
        const platform::ScopedPathMoveInterceptor interceptor (
            [&] (platform::PathMove move, const juce::File& from, const juce::File& to)
            {
                // Recorded before the answer is given, so refused moves are listed as well.
                seen.push_back ({ move, from.getFileName() + " " + to.getFileName() });
                return refusal;
            });

        // A refused exchange changes nothing and gives the errno asked for.
        errno = 0;
        EXPECT_FALSE (platform::exchangePaths (a, b));
        EXPECT_EQ (errno, EINVAL);
        EXPECT_EQ (a.loadFileAsString(), "first");

        // A staged file's last rename goes through it too: refused, the target stays.
        refusal = EIO;
        platform::StagedFile staged (target);
        EXPECT_TRUE (staged.writeText ("new"));
        EXPECT_FALSE (staged.commit());
        EXPECT_EQ (staged.getFailureReason(), std::strerror (EIO));
        EXPECT_EQ (target.loadFileAsString(), "old");
        // The entries are a, b and the target. The StagedFile is still alive here, so the failed
        // commit itself removed the staged file, not the destructor.
        EXPECT_EQ (scratch.numberOfFiles(), 3);

        refusal = 0;
        EXPECT_TRUE (platform::renamePath (a, scratch.folder.getChildFile ("c")));
    }
    ASSERT_EQ (seen.size(), 3u);
    EXPECT_EQ (seen[0].first, platform::PathMove::exchange);
    EXPECT_EQ (seen[0].second, "a b");
    EXPECT_EQ (seen[1].first, platform::PathMove::rename);
    EXPECT_TRUE (seen[1].second.startsWith (".value.val.staged-") && seen[1].second.endsWith (" value.val"))
        << seen[1].second;
    EXPECT_EQ (seen[2].second, "a c");

    // Cleared: nothing is seen or refused any more.
#if JUCE_WINDOWS
    EXPECT_FALSE (platform::exchangePaths (b, scratch.folder.getChildFile ("c"))); // the system has none
    EXPECT_EQ (errno, ENOSYS);
    EXPECT_TRUE (platform::renamePath (scratch.folder.getChildFile ("c"), b));
#else
    EXPECT_TRUE (platform::exchangePaths (b, scratch.folder.getChildFile ("c")));
#endif
    // c holds what was in a, so b ends up with "first" either way, by the rename on Windows or by
    // the exchange elsewhere.
    EXPECT_EQ (b.loadFileAsString(), "first");
    EXPECT_EQ (seen.size(), 3u);
}
