/*
 * Runs Environment against a data root that the fixture controls and checks the folder tree it
 * derives, creates and reports on. The steps have an order: the identity and the data root decide
 * the base folder, initialiseBaseFolder judges it, setupFolderPaths fills in the paths, and
 * checkFilesAndDirectories makes the folders; startUp stands for the whole sequence. Environment
 * keeps its paths and last error between calls, so several tests run a step twice or out of order
 * to see what survives. The last tests cover the small value file below the data folder, which
 * reads as "0" when it has no text.
 */
#include "StorageTestSupport.h"

#if !JUCE_WINDOWS
 #include <unistd.h>
#endif

#include <functional>
#include <vector>

using storagetest::StorageTest;

namespace
{
// The path is a getter and not a stored string, because the rows live in a static table while
// Environment's paths change with each reset and start-up. It must be called after the paths are
// set, or it yields an empty string.
struct FolderRow
{
    const char* name;
    std::function<juce::String()> path;
    const char* relativePath; // below the base folder
};

// The folders in the order checkFilesAndDirectories must create them.
const std::vector<FolderRow>& folderRows()
{
    static const std::vector<FolderRow> rows{
        {"log", &Environment::logFolder, "log"},
        {"asset", &Environment::assetFolder, "asset"},
        {"data", &Environment::dataFolder, "data"},
        {"theme", &Environment::themeFolder, "theme"},
        {"help", &Environment::helpFolder, "help"},
        {"backup", &Environment::backupFolder, "data/backup"},
        {"download", &Environment::downloadFolder, "download"},
    };
    return rows;
}

// Counts direct children only, so data/backup adds nothing to the count of the base folder. Hidden
// files are left out, which keeps files the system drops into a folder from upsetting the exact
// counts.
int countEntries (const juce::File& folder)
{
    return folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles, "*");
}

#if !JUCE_WINDOWS
// A symbolic link to nothing: it neither exists nor lets a folder be created
// at its place, whoever runs the test (root ignores permissions).
void makeDanglingLink (const juce::File& at)
{
    // A failed ASSERT leaves only this helper, not the calling test; the test is still marked as
    // failed.
    ASSERT_EQ (::symlink ("/nonexistent/varnix-test-target", at.getFullPathName().toRawUTF8()), 0);
}
#endif
} // namespace

TEST_F (StorageTest, StartUpCreatesTheFolderTreeBelowTheDataRoot)
{
    // The base folder must be empty here, or the comparison after start-up could pass on a value
    // left by an earlier test.
    EXPECT_EQ (Environment::baseFolder(), juce::String());

    ASSERT_TRUE (startUp());

    EXPECT_EQ (Environment::baseFolder(), baseFolder().getFullPathName());
    EXPECT_TRUE (Environment::baseFolderValid());
    EXPECT_EQ (Environment::getDatabaseFile(), baseFolder().getChildFile ("data/varnix.db").getFullPathName());

    for (const auto& row : folderRows())
    {
        SCOPED_TRACE (row.name);
        EXPECT_EQ (row.path(), baseFolder().getChildFile (row.relativePath).getFullPathName());
        EXPECT_TRUE (juce::File (row.path()).isDirectory());
    }

    // Seven rows give six entries, since backup lies inside data.
    EXPECT_EQ (countEntries (baseFolder()), 6); // log, asset, data, theme, help, download
    EXPECT_EQ (countEntries (baseFolder().getChildFile ("data")), 1);
    EXPECT_FALSE (baseFolder().getChildFile ("data/varnix.db").exists()); // paths only; no file is touched
    EXPECT_EQ (Environment::lastErrorText(), juce::String());
    EXPECT_EQ (Environment::lastErrorContext(), juce::String());

    // A second start-up (another plug-in instance) finds everything in place.
    ASSERT_TRUE (startUp());
    EXPECT_EQ (countEntries (baseFolder()), 6);
}

TEST_F (StorageTest, StandaloneEditionKeepsItsOwnTree)
{
    // The identity has to be set before start-up, because the base folder's name is taken from it.
    setApplicationIdentity (AppIdentity::forEdition (varnix::Edition::standalone));

    ASSERT_TRUE (startUp());

    const auto standaloneBase = root.get().getChildFile ("Morvelquintas").getChildFile ("VarnixVST");
    EXPECT_EQ (Environment::baseFolder(), standaloneBase.getFullPathName());
    EXPECT_TRUE (standaloneBase.getChildFile ("data/backup").isDirectory());
    // The fixture's baseFolder() still names the other edition's folder, which this start-up must
    // leave uncreated.
    EXPECT_FALSE (baseFolder().exists());
}

#if !JUCE_WINDOWS // a dangling symbolic link stands for the folder that cannot be made
TEST_F (StorageTest, CheckStopsAtTheFirstFolderThatCannotBeCreated)
{
    const auto& rows = folderRows();

    // Each folder takes its turn as the one that fails, so the stop is checked at every position
    // in the order.
    for (size_t failing = 0; failing < rows.size(); ++failing)
    {
        SCOPED_TRACE (rows[failing].name);
        // Clears the folders and the link of the previous round. With false, symbolic links are
        // removed themselves and not followed.
        baseFolder().deleteRecursively (false);
        Environment::resetForTesting();

        Environment::initialiseBaseFolder();
        // Only sets the paths. The folders are still missing afterwards, which leaves room to put
        // the link in place before the check runs.
        Environment::setupFolderPaths ("varnix.db");
        ASSERT_TRUE (Environment::baseFolderValid());

        const juce::File failingFolder (rows[failing].path());
        // The link needs an existing parent. For data/backup that is data, which comes earlier in
        // the order and would be present by then anyway.
        failingFolder.getParentDirectory().createDirectory();
        makeDanglingLink (failingFolder);

        EXPECT_FALSE (Environment::checkFilesAndDirectories());
        EXPECT_EQ (Environment::lastErrorText(),
                   "path '" + failingFolder.getFullPathName() + "' not available and couldn't be created.");
        EXPECT_EQ (Environment::lastErrorContext(), "Environment::checkFilesAndDirectories");

        // With failing at 2 (data), log and asset must be folders, while theme, help, data/backup
        // and download must be absent. The failing row itself is left out of both branches.
        for (size_t i = 0; i < rows.size(); ++i)
        {
            SCOPED_TRACE (rows[i].name);
            if (i < failing)
            {
                EXPECT_TRUE (juce::File (rows[i].path()).isDirectory());
            }
            else if (i > failing)
            {
                EXPECT_FALSE (juce::File (rows[i].path()).exists()) << "attempted after the failure";
            }
        }
    }
}
#endif

TEST_F (StorageTest, AFileInPlaceOfAFolderCountsAsPresent)
{
    baseFolder().createDirectory();
    ASSERT_TRUE (baseFolder().getChildFile ("log").replaceWithText ("not a folder"));

    // Start-up succeeds because the check asks whether something exists at the path, not whether
    // it is a folder.
    ASSERT_TRUE (startUp());

    EXPECT_TRUE (baseFolder().getChildFile ("log").existsAsFile());
    // download is last in the order, so its presence shows that the run did not stop at log.
    EXPECT_TRUE (baseFolder().getChildFile ("download").isDirectory());
}

TEST_F (StorageTest, WithoutAnApplicationDataFolderThereIsNoTree)
{
    platform::setUserApplicationDataOverride ({});

    Environment::initialiseBaseFolder();

    EXPECT_EQ (Environment::baseFolder(), juce::String());
    EXPECT_FALSE (Environment::baseFolderValid());
    // With no valid base the call must leave the paths empty, not build them from an empty prefix.
    Environment::setupFolderPaths ("varnix.db");
    EXPECT_EQ (Environment::logFolder(), juce::String());
    EXPECT_EQ (Environment::getDatabaseFile(), juce::String());
    EXPECT_FALSE (Environment::checkFilesAndDirectories());
    EXPECT_EQ (Environment::lastErrorText(), juce::String()); // no error recorded
    // A relative path made from an empty data root would end up in the working directory.
    EXPECT_FALSE (juce::File::getCurrentWorkingDirectory().getChildFile ("Morvelquintas").exists());
}

TEST_F (StorageTest, SetupWhileTheBaseFolderIsInvalidKeepsEveryPath)
{
    ASSERT_TRUE (startUp());
    const auto dataBefore = Environment::dataFolder();
    const auto databaseBefore = Environment::getDatabaseFile();

    // The data root becomes a plain file: the base folder cannot exist below it.
    const auto blocked = root.get().getChildFile ("blocked");
    ASSERT_TRUE (blocked.replaceWithText ("x"));
    platform::setUserApplicationDataOverride (blocked.getFullPathName());

    Environment::initialiseBaseFolder();
    ASSERT_FALSE (Environment::baseFolderValid());
    // The name differs from the first one, so a path that was rebuilt despite the invalid base
    // would show up below.
    Environment::setupFolderPaths ("other.db");

    EXPECT_EQ (Environment::dataFolder(), dataBefore);
    EXPECT_EQ (Environment::getDatabaseFile(), databaseBefore);
    // The folders of the first start-up still exist, so this false comes from the invalid base and
    // not from a missing folder.
    EXPECT_FALSE (Environment::checkFilesAndDirectories());
}

TEST_F (StorageTest, NoTreeBeforeTheIdentityIsKnown)
{
    setApplicationIdentity ({});

    Environment::initialiseBaseFolder();

    EXPECT_FALSE (Environment::baseFolderValid());
    // Nothing at all may appear below the data root, not even a folder with an empty or partial
    // name.
    EXPECT_EQ (countEntries (root.get()), 0);
}

TEST_F (StorageTest, EnsureFolderRefusesPathsItCannotPlace)
{
    EXPECT_FALSE (Environment::ensureFolder ({}));
    // A relative path would depend on the process's working directory, so it is refused like the
    // empty one.
    EXPECT_FALSE (Environment::ensureFolder ("relative/folder"));
    // None of a, b and c exists yet; the missing parents are made along with the last folder.
    EXPECT_TRUE (Environment::ensureFolder (root.get().getChildFile ("a/b/c").getFullPathName()));
    EXPECT_TRUE (root.get().getChildFile ("a/b/c").isDirectory());
}

TEST_F (StorageTest, ValueFileReadsZeroWhenThereIsNoNumber)
{
    struct Row
    {
        const char* name;
        std::function<void (const juce::File&)> prepare;
        const char* expected;
    };

    // The text is handed back as it stands: "abc" stays "abc" although it is no number. Zero
    // replaces only a missing file, an empty one, or a folder in its place.
    const std::vector<Row> rows{
        {"missing", [] (const juce::File&) {}, "0"},
        {"empty", [] (const juce::File& f) { f.create(); }, "0"},
        {"number", [] (const juce::File& f) { f.replaceWithText ("3"); }, "3"},
        {"two digits", [] (const juce::File& f) { f.replaceWithText ("10"); }, "10"},
        {"not a number", [] (const juce::File& f) { f.replaceWithText ("abc"); }, "abc"},
        {"folder", [] (const juce::File& f) { f.createDirectory(); }, "0"},
    };

    // The value file's path is known only after start-up, which also makes the data folder the
    // rows write into.
    ASSERT_TRUE (startUp());
    const juce::File valueFile (getValueFilePath());
    EXPECT_EQ (valueFile, baseFolder().getChildFile ("data/last_backup_no.val"));

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        // Each row starts from nothing; the recursive form also removes a folder standing at the
        // path.
        valueFile.deleteRecursively (false);
        row.prepare (valueFile);
        EXPECT_EQ (readValueFile(), row.expected);
    }
}

TEST_F (StorageTest, ValueFileBeforeStartUpReadsZero)
{
    EXPECT_EQ (getValueFilePath(), juce::String());
    EXPECT_EQ (readValueFile(), "0");
}

TEST (ValueOrZero, EmptyBecomesZero)
{
    EXPECT_EQ (valueOrZero ({}), "0");
    EXPECT_EQ (valueOrZero ("7"), "7");
    // Only the empty string is replaced. A single space is kept, so there is no trimming.
    EXPECT_EQ (valueOrZero (" "), " ");
}
