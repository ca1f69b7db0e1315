/*
 * Checks how file-system entries are removed, renamed and classified, using real trees in a
 * temporary folder, and above all that a link is handled as itself while its target's files stay.
 * Several tests build a tree with makeBundle, take a snapshot of a link's target with contentOf
 * and compare it after the call. Where a real junction, lock or refusal cannot be had, a scoped
 * hook answers in the system's place for as long as its object lives, so the tree is set up before
 * it. Expected results differ between Windows, where links are refused under Wine, and other
 * systems, where they are removed.
 */
#include "platform/FileEntry.h"

#include "PlatformTestSupport.h"
#include "RestartRemovalModel.h"
#include "UnixLinkSupport.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <map>

#if JUCE_WINDOWS
 #include <windows.h>
#else
 #include <sys/stat.h>
 #include <unistd.h>
#endif

namespace
{
/** Every file below the folder by its relative path, with its content. */
std::map<juce::String, juce::String> contentOf (const juce::File& folder)
{
    // A map compares equal whatever order the folder is read in. Only files are entered, so an
    // empty folder leaves no trace, and links to folders are not followed, so files outside the
    // tree are not mixed in.
    std::map<juce::String, juce::String> files;
    for (const auto& entry : juce::RangedDirectoryIterator (folder, true, "*", juce::File::findFiles, juce::File::FollowSymlinks::no))
        files[entry.getFile().getRelativePathFrom (folder)] = entry.getFile().loadFileAsString();
    return files;
}

/** A new file with the text, its folders made first. */
bool writeNew (const juce::File& file, const juce::String& text)
{
    if (file.getParentDirectory().createDirectory().failed())
        return false;
    // JUCE opens an existing file with the position at its end, so the rewind and truncate below
    // are what make the text replace old content instead of following it.
    juce::FileOutputStream out (file);
    return out.openedOk() && out.setPosition (0) && out.truncate().wasOk() && out.writeText (text, false, false, nullptr);
}

/** A plug-in bundle's shape with a file in each folder. */
void makeBundle (const juce::File& bundle, const juce::String& text)
{
    // Three files in three folders below the bundle (Contents and its two subfolders). The restart
    // test counts on this shape: 3 + 3 + 1 entries with the bundle itself.
    for (const auto* file : { "Contents/x86_64-win/Varnix.vst3", "Contents/Resources/moduleinfo.json", "desktop.ini" })
    {
        // A failed ASSERT returns from this helper only, so the calling test goes on; it also
        // requires the helper to return void.
        ASSERT_TRUE (writeNew (bundle.getChildFile (file), text));
    }
}
} // namespace

TEST (FileEntry, RemovesFilesAndFoldersWithEverythingInThemAndListsEveryName)
{
    platformtest::TempFolder temp;
    const auto folder = temp.get();
    makeBundle (folder.getChildFile ("Varnix.vst3"), "old");
    ASSERT_TRUE (folder.getChildFile (".hidden").replaceWithText ("x"));
    ASSERT_TRUE (folder.getChildFile ("read-only.txt").replaceWithText ("x"));
    ASSERT_TRUE (folder.getChildFile ("read-only.txt").setReadOnly (true));
    ASSERT_TRUE (folder.getChildFile (platformtest::nonAsciiNames()[1]).getChildFile ("inner.txt").create().wasOk());

    auto names = platform::listEntryNames (folder);
    // The order in which a folder is read is not fixed, so both lists are sorted,
    // case-sensitively, before they are compared.
    names.sort (false);
    juce::StringArray expected;
    expected.addArray ({ ".hidden", "Varnix.vst3", "read-only.txt" });
    expected.add (platformtest::nonAsciiNames()[1]);
    expected.sort (false);
    EXPECT_EQ (names, expected);
    // A folder that is not there gives an empty list, the same as an empty one.
    EXPECT_TRUE (platform::listEntryNames (folder.getChildFile ("missing")).isEmpty());

    struct Row
    {
        const char* name;
        juce::File path;
    };
    const Row rows[] = {
        { "a bundle folder", folder.getChildFile ("Varnix.vst3") },
        { "a hidden file", folder.getChildFile (".hidden") },
        { "a read-only file", folder.getChildFile ("read-only.txt") },
        { "a folder of a non-ASCII name", folder.getChildFile (platformtest::nonAsciiNames()[1]) },
        { "nothing", folder.getChildFile ("missing") },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        // The last row has nothing to remove and still expects true: success means that the entry
        // is gone afterwards, not that this call deleted it.
        EXPECT_TRUE (platform::removeEntry (row.path));
        EXPECT_EQ (platform::getPathKind (row.path), platform::PathKind::missing);
    }
    EXPECT_TRUE (platform::listEntryNames (folder).isEmpty());
}

TEST (FileEntry, AFileOrEmptyFolderGoesAFilledFolderStays)
{
    platformtest::TempFolder temp;
    const auto file = temp.get().getChildFile ("export.mid");
    const auto empty = temp.get().getChildFile ("empty.mid");
    const auto filled = temp.get().getChildFile ("filled.mid");
    ASSERT_TRUE (file.replaceWithText ("x"));
    ASSERT_TRUE (empty.createDirectory().wasOk());
    ASSERT_TRUE (writeNew (filled.getChildFile ("keep.txt"), "keep"));

    EXPECT_TRUE (platform::removeFileOrEmptyFolder (file));
    EXPECT_TRUE (platform::removeFileOrEmptyFolder (empty));
    errno = 0;
    // Unlike removeEntry, this call never goes into a folder: one with content is refused with
    // ENOTEMPTY and keeps its files.
    EXPECT_FALSE (platform::removeFileOrEmptyFolder (filled));
    EXPECT_EQ (errno, ENOTEMPTY);
    EXPECT_EQ (filled.getChildFile ("keep.txt").loadFileAsString(), "keep");
    EXPECT_FALSE (file.exists() || empty.exists());
}

namespace
{
/** What the target of a link keeps: every file below it with its content. */
struct LinkTarget
{
    explicit LinkTarget (const juce::File& folder) : place (folder)
    {
        // EXPECT is used here because ASSERT contains a return that a constructor does not allow.
        EXPECT_TRUE (writeNew (folder.getChildFile ("x86_64-win/Varnix.vst3"), "someone else's"));
        EXPECT_TRUE (writeNew (folder.getChildFile ("Resources/moduleinfo.json"), "someone else's"));
        // Taken once the files are written, so the target has to be built before any link or hook
        // that could touch it.
        before = contentOf (folder);
    }
    juce::File place;
    std::map<juce::String, juce::String> before;
};
} // namespace

TEST (FileEntry, ANameSwappedForALinkBetweenTheLookAndTheActRemovesNothingOutside)
{
    platformtest::TempFolder temp;
    const auto old = temp.get().getChildFile ("work/.Varnix.vst3.replaced");
    makeBundle (old, "old");
    const auto contents = old.getChildFile ("Contents");
    // Built before the hook is installed, so its snapshot shows the folder as it was before the
    // swap.
    const LinkTarget outside (temp.get().getChildFile ("outside"));

    // Once the removal has opened Contents and read its kind, Contents is renamed away and
    // a link to the outside folder (on Windows a junction: a folder with the outside's
    // entries, taken for one) put under its name.
    bool swapped = false;
    // Where the files behind the link are to be looked for: the outside folder itself, or on
    // Windows the copy that stands for a junction under the name Contents.
    juce::File linkedPlace = outside.place;
    const platform::ScopedEntryCheckedHook swap (
        [&] (const juce::File& entry)
        {
            // Acts only the first time Contents is reported. The flag is set before the rename,
            // and the override below also reads it to know when the junction is in place.
            if (swapped || entry != contents)
                return;
            swapped = true;
            // The real Contents moves within the folder being removed, so its old name is free for
            // the link.
            ASSERT_TRUE (contents.moveFileTo (old.getChildFile ("Contents.moved")));
#if JUCE_WINDOWS
            ASSERT_TRUE (outside.place.copyDirectoryTo (contents));
            linkedPlace = contents;
#else
            ASSERT_TRUE (platformtest::makeUnixLink (outside.place, contents));
#endif
        });
#if JUCE_WINDOWS
    // After the swap, the copy under Contents reports itself as a folder with a mount-point tag;
    // any other path gets nullopt, which leaves it to its real attributes.
    const platform::ScopedEntryAttributesOverride junction (
        [&] (const juce::File& path) -> std::optional<platform::EntryAttributes>
        {
            if (swapped && path == contents)
                return platform::EntryAttributes { FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT,
                                                   IO_REPARSE_TAG_MOUNT_POINT };
            return std::nullopt;
        });
#endif

    (void)platform::removeEntry (old);
    // Proves that the swap took place; without it the test would pass even if the hook had never
    // been called. The result of the removal is left open, since only the files behind the link
    // matter here.
    EXPECT_TRUE (swapped);
    EXPECT_EQ (contentOf (linkedPlace), outside.before);
    EXPECT_EQ (contentOf (outside.place), outside.before);
}

TEST (FileEntry, AUnixLinkAnywhereInARemovalOrRenameKeepsItsTargetsFiles)
{
    // Under Wine a link to a folder is a folder with the reparse-point attribute, a link to
    // a file a plain file, and Wine's own calls act on the target: each is left as it is
    // there (the removal fails with ELOOP), removed as itself on Linux.
    struct Row
    {
        const char* name;
        bool toFolder;
        const char* link;    // below the temporary folder
        const char* removed; // the link, or a folder it lies in
    };
    const Row rows[] = {
        { "a link to a folder inside a bundle", true, "vst3/Varnix.vst3/Contents/Resources/linked", "vst3/Varnix.vst3" },
        { "a link to a file inside a bundle", false, "vst3/Varnix.vst3/Contents/Resources/linked.txt", "vst3/Varnix.vst3" },
        { "a link to a folder as the bundle", true, "vst3/Varnix.vst3", "vst3/Varnix.vst3" },
        { "a link to a file under a work name", false, "work/.Varnix.vst3.replaced", "work/.Varnix.vst3.replaced" },
        { "a link to a folder under a work name", true, "work/.Varnix.vst3.installing", "work/.Varnix.vst3.installing" },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        platformtest::TempFolder temp;
        const LinkTarget target (temp.get().getChildFile ("elsewhere"));
        // The linked file is one of those in the snapshot, so deleting or moving it through the
        // link would show up in the comparison.
        const auto linkedFile = target.place.getChildFile ("Resources/moduleinfo.json");
        const auto link = temp.get().getChildFile (row.link);
        // Where the link itself takes the bundle's name, no bundle is made, as the link could not
        // be created over it.
        if (!juce::String (row.link).endsWith ("Varnix.vst3"))
            makeBundle (temp.get().getChildFile ("vst3/Varnix.vst3"), "installed");
        ASSERT_TRUE (link.getParentDirectory().createDirectory().wasOk());
        ASSERT_TRUE (platformtest::makeUnixLink (row.toFolder ? target.place : linkedFile, link));

        const auto removed = temp.get().getChildFile (row.removed);
        // Either the link itself or a folder above it is removed, depending on the row; in both
        // cases the target's files must match the snapshot.
        const bool gone = platform::removeEntry (removed);
        EXPECT_EQ (contentOf (target.place), target.before);
#if JUCE_WINDOWS
        EXPECT_FALSE (gone);
        EXPECT_EQ (errno, ELOOP);
#else
        EXPECT_TRUE (gone);
        EXPECT_EQ (platform::getPathKind (removed), platform::PathKind::missing);
#endif

        // A rename moves the link itself, or (where the system would move its target)
        // nothing.
        if (platform::getPathKind (link) != platform::PathKind::missing)
        {
            // The link is still there only if the removal above refused it, as the Windows branch
            // expects.
            const auto moved = temp.get().getChildFile ("moved");
            const bool renamed = platform::renamePath (link, moved);
            EXPECT_EQ (contentOf (target.place), target.before);
#if JUCE_WINDOWS
            EXPECT_FALSE (renamed);
            EXPECT_EQ (errno, ELOOP);
#else
            EXPECT_TRUE (renamed);
            EXPECT_TRUE (moved.isSymbolicLink());
#endif
        }
    }
}

TEST (FileEntry, VolumesOfFoldersOnTheSameDiskAgree)
{
    platformtest::TempFolder temp;
    ASSERT_TRUE (temp.get().getChildFile ("a/b").createDirectory().wasOk());
    EXPECT_TRUE (platform::isOnSameVolume (temp.get(), temp.get().getChildFile ("a/b")));
    // A path that does not exist, or an empty one, has no volume to compare, and the answer is
    // false. True therefore means that both places were found.
    EXPECT_FALSE (platform::isOnSameVolume (temp.get(), temp.get().getChildFile ("missing")));
    EXPECT_FALSE (platform::isOnSameVolume (temp.get(), juce::File()));
}

#if JUCE_WINDOWS
// Wine makes no junctions, directory symbolic links or cloud placeholders: the override
// has real folders stand for them, as the system would report them.
namespace
{
// These are the attribute bits a folder or file reports when it carries a reparse point; the tag
// given beside them decides what kind of entry it is.
constexpr std::uint32_t reparseFolder = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT;
constexpr std::uint32_t reparseFile = FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_REPARSE_POINT;
// The name-surrogate bit is 0x20000000, which is clear in 0x9000601A and set in the junction and
// symbolic link tags. A surrogate stands for another place; a placeholder is the entry itself.
constexpr std::uint32_t cloudFilesTag = 0x9000601AU; // IO_REPARSE_TAG_CLOUD_6, no name surrogate
} // namespace

TEST (FileEntry, ALinkOrJunctionIsRemovedAsItselfNeverRecursedIntoAndAPlaceholderAsWhatItIs)
{
    struct Row
    {
        const char* name;
        platform::EntryAttributes attributes;
        platform::PathKind kind;
        bool linkLike; // removed as itself: the folder standing for it keeps its content
    };
    // Tag 0 and 0xBEEF lack the surrogate bit too and still count as links. So a missing bit is
    // not enough to be treated as a folder: a tag that is not recognised is kept out of the
    // recursion, and only the cloud tag here is opened.
    const Row rows[] = {
        { "a junction", { reparseFolder, IO_REPARSE_TAG_MOUNT_POINT }, platform::PathKind::other, true },
        { "a directory symbolic link", { reparseFolder, IO_REPARSE_TAG_SYMLINK }, platform::PathKind::other, true },
        { "a Unix link to a folder as Wine shows it (tag 0)", { reparseFolder, 0 }, platform::PathKind::other, true },
        { "a reparse point of a tag nobody knows", { reparseFolder, 0x0000BEEFU }, platform::PathKind::other, true },
        { "a cloud folder's placeholder", { reparseFolder, cloudFilesTag }, platform::PathKind::folder, false },
    };

    for (const auto& row : rows)
        for (const auto* place : { "Varnix.vst3", ".Varnix.vst3.installing", "Varnix.vst3/Contents/x86_64-win" })
        {
            SCOPED_TRACE (juce::String (row.name) + " at " + place);
            platformtest::TempFolder temp;
            // Made for all three places, though only the third puts the linked folder inside it
            // and removes the bundle as a whole.
            const auto bundle = temp.get().getChildFile ("Varnix.vst3");
            makeBundle (bundle, "someone's");
            const auto linked = temp.get().getChildFile (place);
            // The extra file creates the folder where it does not exist yet and keeps it from
            // being empty, so removing it as a link must fail without touching the content.
            ASSERT_TRUE (writeNew (linked.getChildFile ("target.txt"), "the link's target"));
            const auto before = contentOf (linked);

            // Only the linked folder itself is disguised. The entries below it report their real
            // attributes, so a removal that went into it would delete them and the comparison
            // would show it.
            const platform::ScopedEntryAttributesOverride entries (
                [&] (const juce::File& path) -> std::optional<platform::EntryAttributes>
                {
                    if (path == linked)
                        return row.attributes;
                    return std::nullopt;
                });
            EXPECT_EQ (platform::getPathKind (linked), row.kind);

            // The removal of the link, or of the bundle it lies in.
            const auto removed = juce::String (place).startsWith ("Varnix.vst3/") ? bundle : linked;
            const bool gone = platform::removeEntry (removed);
            if (row.linkLike)
            {
                // A real link would go by RemoveDirectoryW; the folder standing for it is not
                // empty, so it stays, with everything in it untouched.
                EXPECT_FALSE (gone);
                // Only the linked folder is compared, as the rest of the bundle around it may
                // already be gone when the removal fails.
                EXPECT_EQ (contentOf (linked), before);
            }
            else
            {
                // The placeholder is treated as an ordinary folder: it is entered, emptied and
                // removed, with the added file.
                EXPECT_TRUE (gone);
                EXPECT_FALSE (linked.exists());
            }
        }

    // A file placeholder is a file; a file symbolic link goes by DeleteFileW on itself.
    platformtest::TempFolder temp;
    const auto placeholder = temp.get().getChildFile ("guide.pdf");
    ASSERT_TRUE (placeholder.replaceWithText ("x"));
    const platform::ScopedEntryAttributesOverride entries (
        [&] (const juce::File& path) -> std::optional<platform::EntryAttributes>
        {
            if (path == placeholder)
                return platform::EntryAttributes { reparseFile, cloudFilesTag };
            return std::nullopt;
        });
    // The file carries the reparse attribute as well, but the cloud tag keeps it a file, so it can
    // be removed like any other.
    EXPECT_EQ (platform::getPathKind (placeholder), platform::PathKind::file);
    EXPECT_TRUE (platform::removeEntry (placeholder));
    EXPECT_FALSE (placeholder.exists());
}

TEST (FileEntry, ARenameHeldUpByAnotherProcessIsTriedAgainThenFailsAsBefore)
{
    // Adds up the pauses and checks that none is shorter than the one before. The total must stay
    // between 1800 and 2500, so a change to the table has to keep within both limits.
    int pausesInAll = 0;
    for (std::size_t i = 0; i < platform::renameRetryPauses.size(); ++i)
    {
        pausesInAll += platform::renameRetryPauses[i];
        if (i > 0)
        {
            EXPECT_GE (platform::renameRetryPauses[i], platform::renameRetryPauses[i - 1]);
        }
    }
    EXPECT_GE (pausesInAll, 1800);
    EXPECT_LE (pausesInAll, 2500);

    struct Row
    {
        const char* name;
        std::vector<DWORD> refusals; // one per try; past the end the try goes ahead
        bool renamed;
        int tries;
        int error;
    };
    // One try comes first and one more follows each pause, so n pauses give n + 1 tries.
    const auto allTries = static_cast<int> (platform::renameRetryPauses.size()) + 1;
    // Sharing violations, locks and denied access are tried again; a write-protected or full disk
    // ends after one try. Denied access and write protection both end as EACCES, so only the
    // number of tries tells them apart. In the second row tries 0, 1 and 2 are refused and try 3
    // goes ahead, which makes 4.
    const Row rows[] = {
        { "a scanner's sharing violation", { ERROR_SHARING_VIOLATION }, true, 2, 0 },
        { "a lock, then access denied twice",
          { ERROR_LOCK_VIOLATION, ERROR_ACCESS_DENIED, ERROR_ACCESS_DENIED },
          true,
          4,
          0 },
        { "held all along", std::vector<DWORD> ((std::size_t)allTries, ERROR_ACCESS_DENIED), false, allTries, EACCES },
        { "a write-protected disk", { ERROR_WRITE_PROTECT }, false, 1, EACCES },
        { "no room", { ERROR_DISK_FULL }, false, 1, ENOSPC },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        platformtest::TempFolder temp;
        const auto from = temp.get().getChildFile ("new.vst3");
        const auto to = temp.get().getChildFile ("Varnix.vst3");
        ASSERT_TRUE (from.replaceWithText ("new"));
        ASSERT_TRUE (to.replaceWithText ("old"));

        int tries = 0;
        const platform::ScopedRenameTryInterceptor held (
            [&] (int tryNumber, const juce::File& a, const juce::File& b) -> std::uint32_t
            {
                // Try numbers start at 0, so the number is compared before the counter goes up.
                EXPECT_EQ (tryNumber, tries);
                EXPECT_EQ (a, from);
                EXPECT_EQ (b, to);
                ++tries;
                // An error code refuses this try, and 0 lets the real rename run. Once the row's
                // list is used up, each further try gets 0.
                return (std::size_t)tryNumber < row.refusals.size() ? row.refusals[(std::size_t)tryNumber] : 0;
            });
        errno = 0;
        EXPECT_EQ (platform::renamePath (from, to), row.renamed);
        EXPECT_EQ (tries, row.tries);
        // The target exists beforehand, so a successful rename replaces it, while one that gives
        // up must leave the old file in place.
        EXPECT_EQ (to.loadFileAsString(), row.renamed ? "new" : "old");
        if (!row.renamed)
        {
            EXPECT_EQ (errno, row.error);
        }
    }
}
#else
TEST (FileEntry, ASymbolicLinkIsRemovedAsItselfAndWhatItPointsToStays)
{
    platformtest::TempFolder temp;
    const auto elsewhere = temp.get().getChildFile ("elsewhere");
    makeBundle (elsewhere.getChildFile ("Planted.vst3"), "planted");
    ASSERT_TRUE (elsewhere.getChildFile ("planted.txt").replaceWithText ("planted"));
    const auto before = contentOf (elsewhere);

    const auto vst3 = temp.get().getChildFile ("vst3");
    // Made once, before the loop: the first row places its link inside this bundle and removes it
    // whole, and the later rows put theirs directly into vst3 and no longer need it.
    makeBundle (vst3.getChildFile ("Varnix.vst3"), "installed");
    struct Row
    {
        const char* link;
        juce::File target;
        const char* removed; // the link, or a folder it lies in
    };
    // The targets are a folder, a file and, in the last row, a path that does not exist. A
    // dangling link must be removed too, so the link itself has to be examined, not what it points
    // to.
    const Row rows[] = {
        { "Varnix.vst3/Contents/x86_64-win/link", elsewhere.getChildFile ("Planted.vst3"), "Varnix.vst3" },
        { ".Varnix.vst3.installing", elsewhere.getChildFile ("Planted.vst3"), ".Varnix.vst3.installing" },
        { ".Varnix.vst3.replaced", elsewhere.getChildFile ("planted.txt"), ".Varnix.vst3.replaced" },
        { "Other.vst3", elsewhere.getChildFile ("nothing"), "Other.vst3" },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.link);
        const auto link = vst3.getChildFile (row.link);
        ASSERT_EQ (::symlink (row.target.getFullPathName().toRawUTF8(), link.getFullPathName().toRawUTF8()), 0);
        // A link has the kind "other" whatever it points to, so it is never taken for a folder
        // that can be entered.
        EXPECT_EQ (platform::getPathKind (link), platform::PathKind::other);

        EXPECT_TRUE (platform::removeEntry (vst3.getChildFile (row.removed)));
        struct stat info {};
        // lstat looks at the link itself. A plain stat would fail for the dangling link even if it
        // were still there, and the check would pass for the wrong reason.
        EXPECT_NE (::lstat (link.getFullPathName().toRawUTF8(), &info), 0);
        EXPECT_EQ (contentOf (elsewhere), before);
    }
    EXPECT_FALSE (platform::removeEntryAtRestart (elsewhere)); // Linux has no such thing
    EXPECT_EQ (errno, ENOSYS);
}
#endif

TEST (FileEntry, WhatARemovalLeavesSaysWhetherALinkOrAHolderKeepsIt)
{
    platformtest::TempFolder temp;
    struct Row
    {
        const char* name;
        int refusal; // what the system answers for the entry "kept"
        bool links, held;
    };
    // The errno decides how the leftover is reported: EACCES sets held, ELOOP sets links and adds
    // the entry to linkEntries. With 0 there is no refusal and neither flag is set.
    const Row rows[] = {
        { "nothing kept", 0, false, false },
        { "a file a host holds", EACCES, false, true },
        { "a link the system reaches only as its target", ELOOP, true, false },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        // Every row uses the same path, so each has to clear it at its end before the next one
        // builds its bundle.
        const auto bundle = temp.get().getChildFile ("Varnix.vst3");
        makeBundle (bundle, "x");
        ASSERT_TRUE (writeNew (bundle.getChildFile ("Contents/kept"), "kept"));
        // Refuses by file name alone and answers 0 for everything else, so the removal goes on
        // around the kept entry.
        const platform::ScopedRemovalRefusal refusal (
            [&row] (const juce::File& entry) { return entry.getFileName() == "kept" ? row.refusal : 0; });

        platform::LeftEntries left;
        left.held = left.links = true; // reset by the call
        // A leftover path from before, so that the empty list expected in the first two rows
        // proves that the call clears it.
        left.linkEntries.add (temp.get());
        const bool removed = platform::removeEntry (bundle, left);
        // Copied at once, as the file checks that follow may change errno.
        const auto error = errno;
        EXPECT_EQ (removed, row.refusal == 0);
        EXPECT_EQ (left.links, row.links);
        EXPECT_EQ (left.held, row.held);
        // A link is named by its own path, not by the folder it keeps.
        EXPECT_EQ (left.linkEntries, row.links ? juce::Array<juce::File> { bundle.getChildFile ("Contents/kept") }
                                               : juce::Array<juce::File>());
        // Everything else went; the kept entry and the folders on its way stay.
        EXPECT_EQ (bundle.getChildFile ("Contents/kept").existsAsFile(), row.refusal != 0);
        // The refused file does not stop the removal: its neighbours still go, and only the
        // folders above it remain, as they are not empty.
        EXPECT_FALSE (bundle.getChildFile ("Contents/x86_64-win").exists());
        EXPECT_FALSE (bundle.getChildFile ("desktop.ini").exists());
        if (!removed)
        {
            EXPECT_EQ (error, row.refusal);
        }
        // JUCE's own deletion does not ask the refusal hook, so it also clears the kept file. In
        // the first row nothing is left to delete, which it counts as success.
        ASSERT_TRUE (bundle.deleteRecursively());
    }
}

TEST (FileEntry, RemovalAtRestartOnlyAppendsAndListsAFoldersContentsBeforeTheFolder)
{
    platformtest::TempFolder temp;
    // While this object lives, removeEntryAtRestart works on its list field. That lets the test
    // run on Linux too, where the call otherwise fails with ENOSYS.
    platform::ScopedRemovalsAtRestart atRestart;
    const auto bundle = temp.get().getChildFile (".Varnix.vst3.replaced-0123456789abcdef");
    makeBundle (bundle, "x");
    const auto contents = bundle.getChildFile ("Contents");
    const auto someoneElses = temp.get().getChildFile ("other.tmp").getFullPathName();
    const auto anotherOne = temp.get().getChildFile ("another.tmp").getFullPathName();

    struct Row
    {
        const char* name;
        juce::StringArray before; // what the system's list held already
    };
    // Entries are removed in list order at the next start, and a folder goes only once it is
    // empty. In the third row Contents is listed ahead of its files, so that entry alone would
    // fail and the folder has to be listed again after them.
    const Row rows[] = {
        { "an empty list", {} },
        { "another program's removal before", { someoneElses } },
        // An earlier listing of this folder's entries, one folder before what is in it.
        { "a folder listed before its contents", { someoneElses, contents.getFullPathName(), anotherOne } },
        { "part of the folder listed", { bundle.getChildFile ("desktop.ini").getFullPathName() } },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        // Asking for a removal at restart only writes to the list and leaves the files alone, so
        // one bundle serves all rows.
        atRestart.list = row.before;
        ASSERT_TRUE (platform::removeEntryAtRestart (bundle));
        const auto first = platform::listRemovalsAtRestart();
        // The list is shared with other programs, so what it held before must still be there, with
        // new entries only behind it.
        EXPECT_TRUE (platformtest::onlyAppended (row.before, first)) << first.joinIntoString ("\n");
        EXPECT_EQ (platformtest::leftAfterTheNextStart (first, bundle), juce::StringArray())
            << first.joinIntoString ("\n");

        // Another program adds its own between two asks; asked again, nothing is added.
        atRestart.list.add (anotherOne);
        // The other program's path now stands last, so a repeated ask must recognise its own
        // entries further up in the list, not just at the end.
        const auto second = platform::listRemovalsAtRestart();
        ASSERT_TRUE (platform::removeEntryAtRestart (bundle));
        EXPECT_EQ (platform::listRemovalsAtRestart(), second);
    }

    // Listed once, each entry after what is in it.
    atRestart.list.clear();
    ASSERT_TRUE (platform::removeEntryAtRestart (bundle));
    const auto listed = platform::listRemovalsAtRestart();
    EXPECT_EQ (listed.size(), 3 + 3 + 1) << listed.joinIntoString ("\n"); // 3 files, 3 folders below, the bundle
    // The bundle comes last because it is empty only after the other six entries are gone.
    EXPECT_EQ (listed[listed.size() - 1], bundle.getFullPathName());
    // The file has to stand before its folder, or the folder would still hold it when its turn
    // came.
    EXPECT_LT (listed.indexOf (bundle.getChildFile ("Contents/x86_64-win/Varnix.vst3").getFullPathName()),
               listed.indexOf (bundle.getChildFile ("Contents/x86_64-win").getFullPathName()));
}
