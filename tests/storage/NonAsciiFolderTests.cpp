// A user whose folders have names outside ASCII (C:\Users\Zoë, a Japanese name): the data
// folder tree, the product database with its backup and the log live there as anywhere.
#include "StorageTestSupport.h"

#include "storage/DatabaseVarnix.h"


namespace
{
// Each test runs once per name, which arrives as UTF-8 bytes and becomes a folder directly under
// the root of StorageTest. The constructor points the data root variable at AppData/Roaming inside
// that folder, so the redirection is in place before the test body calls startUp().
class NonAsciiUserFolder : public storagetest::StorageTest, public ::testing::WithParamInterface<const char*>
{
protected:
    NonAsciiUserFolder()
        : userFolder (root.get().getChildFile (juce::String (juce::CharPointer_UTF8 (GetParam())))),
          rootInUserFolder (platform::dataRootVariable,
                            userFolder.getChildFile ("AppData").getChildFile ("Roaming").getFullPathName())
    {
    }

    // Must stay declared above rootInUserFolder: members are initialised in declaration order, and
    // the path given to the variable is built from this one.
    juce::File userFolder;
    storagetest::ScopedEnvironmentVariable rootInUserFolder;
};
} // namespace

TEST_P (NonAsciiUserFolder, TheDataTreeDatabaseBackupAndLogLiveThere)
{
    const auto appData = userFolder.getChildFile ("AppData").getChildFile ("Roaming");
    ASSERT_TRUE (startUp());

    const auto base = appData.getChildFile ("Morvelquintas").getChildFile ("Varnix");
    EXPECT_EQ (Environment::baseFolder(), base.getFullPathName());
    EXPECT_TRUE (base.isDirectory());
    for (const auto* name : { "log", "asset", "theme", "help", "data", "download" })
        EXPECT_TRUE (base.getChildFile (name).isDirectory()) << name;
    EXPECT_TRUE (base.getChildFile ("data").getChildFile ("backup").isDirectory());

    // The product database: made, written, backed up and read again under that name.
    const auto databaseFile = base.getChildFile ("data").getChildFile ("varnix.db");
    EXPECT_EQ (Environment::getDatabaseFile(), databaseFile.getFullPathName());
    const auto libraryPath = userFolder.getChildFile ("Documents").getChildFile ("User Library").getFullPathName();
    {
        // The inner block closes this connection before the file is inspected. The next block
        // opens the file anew, so the value read there does not come from the object that wrote
        // it.
        DatabaseVarnix database (Environment::getDatabaseFile(), DatabaseVarnix::FirstSetUp::whole);
        ASSERT_TRUE (database.isOpen());
        ASSERT_TRUE (database.initialize());
        ASSERT_TRUE (DatabaseVarnix::writeSetting ("install_path_max", libraryPath, database));
    }
    EXPECT_TRUE (databaseFile.existsAsFile());
    EXPECT_GT (databaseFile.getSize(), 0);
    {
        DatabaseVarnix database (Environment::getDatabaseFile());
        ASSERT_TRUE (database.isOpen());
        EXPECT_TRUE (database.createBackup (Environment::backupFolder()));
        EXPECT_EQ (DatabaseVarnix::readSetting ("install_path_max", database), libraryPath);
    }
    // The first backup in a new tree carries number 1, and the value file then holds the same
    // number.
    EXPECT_TRUE (juce::File (Environment::backupFolder()).getChildFile ("Varnix_1.bak").existsAsFile());
    EXPECT_EQ (readValueFile(), "1");

    // Nothing went to a folder of a mangled name beside it.
    EXPECT_EQ (root.get().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);

    // The log.
    writeLog ("a line", "NonAsciiUserFolder.test", { "a detail" });
    ASSERT_TRUE (logFile().existsAsFile());
    EXPECT_EQ (logFile().getParentDirectory(), base.getChildFile ("log"));
    const auto lines = logLines();
    // The detail is the last line and the message the one before it, hence size() - 2 below; with
    // fewer than two lines that index would be negative.
    ASSERT_GE (lines.size(), 2);
    EXPECT_TRUE (lines[lines.size() - 2].endsWith ("a line (NonAsciiUserFolder.test)")) << lines.joinIntoString ("\n");
}

// GoogleTest allows only ASCII letters, digits and underscores in a test name, so the suffix is
// the index (name0, name1, name2) and not the folder name. The third name also holds a space.
INSTANTIATE_TEST_SUITE_P (Names, NonAsciiUserFolder,
                          ::testing::Values ("Zo\xc3\xab", "\xe5\xb1\xb1\xe7\x94\xb0\xe5\xa4\xaa\xe9\x83\x8e",
                                             "Zo\xc3\xab \xe3\x83\x86\xe3\x82\xb9\xe3\x83\x88"),
                          [] (const auto& info) { return "name" + std::to_string (info.index); });
