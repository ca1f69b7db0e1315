#include "installer/InstallerTestSupport.h"

#include "installer/engine/InstallEngine.h"
#include "storage/DatabaseVarnix.h"
#include "storage/Environment.h"

using namespace varnix::installer;
using namespace varnix::installer::test;

namespace
{
class InstallJobTest : public InstallRootTest
{
protected:
    juce::File deviceFolder (const InstallInfo& info) const
    {
        return juce::File (info.userLibraryPath).getChildFile ("Presets/MIDI Effects/Max MIDI Effect");
    }
    juce::File deviceFile (const InstallInfo& info) const { return deviceFolder (info).getChildFile ("=(Varnix)=.amxd"); }
    juce::File bundle() const { return vst3Folder.getChildFile ("Varnix.vst3"); }
    juce::File bundleLibrary() const { return bundle().getChildFile ("Contents/x86_64-linux/Varnix.so"); }
    juce::File guide() const { return appData.getChildFile ("Morvelquintas/Varnix/help/Varnix4Live_Quickstart_Guide_en.pdf"); }

    juce::String storedSetting (const char* key) const
    {
        const juce::ScopedLock lock (databaseLock);
        DatabaseVarnix database (appData.getChildFile ("Morvelquintas/Varnix/data/varnix.db").getFullPathName());
        return database.isOpen() ? database.selectValue ("Value", "Settings", "Name = ?", {}, { key }) : "<closed>";
    }

    /** Nothing but the entries named is left in the folder (no staging or old copies). */
    static juce::StringArray namesIn (const juce::File& folder)
    {
        juce::StringArray names;
        for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFilesAndDirectories))
            names.add (entry.getFile().getFileName());
        names.sort (false);
        return names;
    }
};
} // namespace

TEST_F (InstallJobTest, DefaultsComeFromThePlatformFoldersAndTheStoredUserLibrary)
{
    InstallInfo info;
    initInstallDefaults (info);

    EXPECT_EQ (info.location, userLocation);
    EXPECT_EQ (versionToString (info.newVersion), "1.5.11");
    EXPECT_TRUE (info.userInstalledVersion.isEmpty());
    EXPECT_EQ (info.dataPath, appData.getChildFile ("Morvelquintas/Varnix").getFullPathName());
    EXPECT_EQ (info.vst3Path, vst3Folder.getFullPathName());
    EXPECT_TRUE (vst3Folder.isDirectory()); // made when missing
    EXPECT_TRUE (info.vst3PathValid);
    EXPECT_EQ (info.userLibraryPath, "");
    EXPECT_FALSE (info.userLibraryPathValid);
    EXPECT_TRUE (info.overwriteConfirmed);
    EXPECT_FALSE (info.installed);

    // After a successful run the next start presets the User Library from the database.
    auto installed = readyToInstall();
    storeInstallPaths (installed);

    InstallInfo next;
    initInstallDefaults (next);
    EXPECT_EQ (next.userLibraryPath, installed.userLibraryPath);
}

TEST_F (InstallJobTest, SuccessfulJobWritesEveryFileAtItsPlace)
{
    auto info = readyToInstall();
    ASSERT_TRUE (createMaxDeviceFolder (info.userLibraryPath));
    const auto older = deviceFolder (info).getChildFile ("-=(VARNIX)=-.amxd");
    ASSERT_TRUE (older.replaceWithText ("old device"));
    const auto caches = makeCacheFiles();
    const auto unrelatedCache = caches[0].getSiblingFile ("Other.vst3info");
    ASSERT_TRUE (unrelatedCache.create().wasOk());

    ASSERT_TRUE (runInstallation (info)) << info.errorText;

    EXPECT_EQ (readText (deviceFile (info)), "new device");
    EXPECT_FALSE (older.exists());
    EXPECT_EQ (readText (bundleLibrary()), "new plug-in");
    EXPECT_EQ (readText (bundle().getChildFile ("Contents/Resources/moduleinfo.json")), "{}");
    EXPECT_EQ (readText (guide()), "%PDF-1.4 guide");
    for (const auto& cache : caches)
        EXPECT_FALSE (cache.exists()) << cache.getFullPathName();
    EXPECT_TRUE (unrelatedCache.exists());
    EXPECT_EQ (namesIn (vst3Folder), juce::StringArray ({ "Varnix.vst3" }));
    EXPECT_EQ (namesIn (deviceFolder (info)), juce::StringArray ({ "=(Varnix)=.amxd" }));
    EXPECT_FALSE (isInstalling());
    EXPECT_EQ (info.errorText, "");
}

TEST_F (InstallJobTest, ProgressReportsEachOfTheFourSteps)
{
    auto info = readyToInstall();
    std::vector<int> progress;
    installFiles (info, [&progress] (int percent) { progress.push_back (percent); });
    EXPECT_EQ (progress, (std::vector<int> { 25, 50, 75, 100 }));

    // A job that fails in step 2 got only as far as step 1.
    progress.clear();
    auto failing = readyToInstall();
    failing.userLibraryPath = root.getChildFile ("missing/User Library").getFullPathName();
    ASSERT_TRUE (root.getChildFile ("missing").replaceWithText ("a file in the way"));
    EXPECT_THROW (installFiles (failing, [&progress] (int percent) { progress.push_back (percent); }), string_exception);
    EXPECT_EQ (progress, (std::vector<int> { 25 }));
}

TEST_F (InstallJobTest, StoresBothPathsInTheProductDatabase)
{
    auto info = readyToInstall();
    ASSERT_TRUE (runInstallation (info));
    storeInstallPaths (info);

    EXPECT_EQ (storedSetting ("install_path_plugin"), vst3Folder.getFullPathName());
    EXPECT_EQ (storedSetting ("install_path_max"), info.userLibraryPath);
    // The data folder tree and a backup came with it.
    EXPECT_TRUE (appData.getChildFile ("Morvelquintas/Varnix/log").isDirectory());
    EXPECT_TRUE (appData.getChildFile ("Morvelquintas/Varnix/data/backup").isDirectory());
}

TEST_F (InstallJobTest, InstallingAgainReplacesEverythingAndKeepsAnOldErrorText)
{
    auto info = readyToInstall();
    const auto libraryPath = info.userLibraryPath;

    // A failed run first.
    info.userLibraryPath = root.getChildFile ("nowhere").getFullPathName();
    ASSERT_FALSE (runInstallation (info));
    const auto firstError = info.errorText;
    ASSERT_TRUE (firstError.startsWith ("No valid Ableton User Library path:\n\n"));

    // An older installation with a file the new bundle no longer has.
    ASSERT_TRUE (bundle().getChildFile ("Contents/x86_64-linux/Varnix.so").create().wasOk());
    ASSERT_TRUE (bundle().getChildFile ("Contents/x86_64-linux/Varnix.so").replaceWithText ("old plug-in"));
    ASSERT_TRUE (bundle().getChildFile ("Contents/stale.txt").replaceWithText ("stale"));
    ASSERT_TRUE (guide().create().wasOk());
    ASSERT_TRUE (guide().replaceWithText ("old guide"));

    info.userLibraryPath = libraryPath;
    ASSERT_TRUE (createMaxDeviceFolder (libraryPath));
    ASSERT_TRUE (deviceFile (info).replaceWithText ("old device"));

    ASSERT_TRUE (runInstallation (info));
    EXPECT_EQ (readText (deviceFile (info)), "new device");
    EXPECT_EQ (readText (bundleLibrary()), "new plug-in");
    EXPECT_FALSE (bundle().getChildFile ("Contents/stale.txt").exists());
    EXPECT_EQ (readText (guide()), "%PDF-1.4 guide");
    EXPECT_EQ (info.errorText, firstError); // only a failure writes it
}

TEST_F (InstallJobTest, FailuresGiveTheirTexts)
{
    struct Row
    {
        const char* name;
        std::function<void (InstallInfo&)> arrange;
        std::function<juce::String (const InstallInfo&)> expected;
    };

    const std::vector<Row> rows = {
        { "data location of another location",
          [] (InstallInfo& info) { info.location = commonLocation; },
          [] (const InstallInfo& info) { return "No valid data location:\n\n" + info.dataPath; } },
        { "VST3 folder without vst3 in its name",
          [this] (InstallInfo& info) { info.vst3Path = root.getChildFile ("Plugins").getFullPathName(); },
          [this] (const InstallInfo&)
          { return "No valid VST3 plugin path:\n\n" + root.getChildFile ("Plugins").getFullPathName(); } },
        { "a User Library path that is not one",
          [this] (InstallInfo& info) { info.userLibraryPath = makeUserLibrary ("Backup").getFullPathName(); },
          [] (const InstallInfo& info) { return "No valid Ableton User Library path:\n\n" + info.userLibraryPath; } },
        { "read-only device file",
          [this] (InstallInfo& info)
          {
              ASSERT_TRUE (createMaxDeviceFolder (info.userLibraryPath));
              ASSERT_TRUE (deviceFile (info).replaceWithText ("protected"));
              ASSERT_TRUE (deviceFile (info).setReadOnly (true));
          },
          [this] (const InstallInfo& info)
          { return "Couldn't delete existing file:\n" + deviceFile (info).getFullPathName(); } },
        { "device folder that cannot be made",
          [] (InstallInfo& info)
          { ASSERT_TRUE (juce::File (info.userLibraryPath).getChildFile ("Presets").replaceWithText ("in the way")); },
          [] (const InstallInfo& info)
          { return "Couldn't create the path for Varnix's Max for Live device:\n" + info.userLibraryPath; } },
        { "a folder in the way of the guide",
          [this] (InstallInfo&) { ASSERT_TRUE (guide().getChildFile ("inside").create().wasOk()); },
          [this] (const InstallInfo&)
          { return "Couldn't copy new file:\n" + guide().getFullPathName() + "\n\nReason:\nFailed to open"; } },
        { "a read-only help folder",
          [this] (InstallInfo&)
          {
              ASSERT_TRUE (guide().getParentDirectory().createDirectory().wasOk());
              ASSERT_TRUE (guide().getParentDirectory().setReadOnly (true));
          },
          [this] (const InstallInfo&)
          { return "Couldn't copy new file:\n" + guide().getFullPathName() + "\n\nReason:\nNo write-access"; } },
        { "a read-only VST3 folder",
          [this] (InstallInfo&) { ASSERT_TRUE (vst3Folder.setReadOnly (true)); },
          [this] (const InstallInfo&)
          { return "Couldn't copy new file:\n" + bundle().getFullPathName() + "\n\nReason:\nAccess denied."; } },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        auto info = readyToInstall();
        info.errorText = "earlier text";
        row.arrange (info);
        EXPECT_FALSE (runInstallation (info));
        EXPECT_EQ (info.errorText, row.expected (info));
        EXPECT_FALSE (isInstalling());

        // Each row in a root of its own.
        for (const auto& entry : juce::RangedDirectoryIterator (root, true, "*", juce::File::findFilesAndDirectories))
            (void)entry.getFile().setReadOnly (false);
        for (const auto& entry : juce::RangedDirectoryIterator (root, false, "*", juce::File::findFilesAndDirectories))
            (void)entry.getFile().deleteRecursively();
        (void)appData.createDirectory();
        (void)commonData.createDirectory();
        Environment::resetForTesting();
    }
}

TEST_F (InstallJobTest, ReadOnlyDeviceFileStopsTheJobBeforeAnythingElse)
{
    auto info = readyToInstall();
    ASSERT_TRUE (createMaxDeviceFolder (info.userLibraryPath));
    ASSERT_TRUE (deviceFile (info).replaceWithText ("protected"));
    ASSERT_TRUE (deviceFile (info).setReadOnly (true));

    EXPECT_FALSE (runInstallation (info));
    EXPECT_EQ (readText (deviceFile (info)), "protected");
    EXPECT_FALSE (bundle().exists());
    EXPECT_FALSE (guide().exists());
    EXPECT_TRUE (appData.getChildFile ("Morvelquintas/Varnix").isDirectory()); // step 1 stays done
}

TEST_F (InstallJobTest, DataFolderThatCannotBeMadeNamesTheReason)
{
    // A file where the company folder belongs.
    ASSERT_TRUE (appData.getChildFile ("Morvelquintas").replaceWithText ("in the way"));
    auto info = readyToInstall();

    EXPECT_FALSE (runInstallation (info));
    const auto prefix = "Couldn't create data-path:\n" + info.dataPath + "\n\nReason:\n";
    EXPECT_TRUE (info.errorText.startsWith (prefix)) << info.errorText;
    EXPECT_GT (info.errorText.length(), prefix.length()); // the system's reason follows
}

TEST_F (InstallJobTest, AFailedExtractionLeavesTheInstalledBundleAsItWas)
{
    const auto cutOff = [] (juce::MemoryBlock block)
    {
        block.setSize (block.getSize() / 2); // the archive's directory is gone
        return block;
    }(testPayloadBytes().bundle);
    // Fails half-way: the second entry needs a folder where the first put a file.
    const auto clashing = makeArchive ({ { "Varnix.vst3/Contents/x86_64-linux/Varnix.so", "new plug-in" },
                                         { "Varnix.vst3/Contents/x86_64-linux/Varnix.so/inner", "x" } });

    for (const auto* archive : { &cutOff, &clashing })
    {
        ASSERT_TRUE (bundleLibrary().create().wasOk());
        ASSERT_TRUE (bundleLibrary().replaceWithText ("installed plug-in"));

        auto payload = testPayload();
        payload.Varnix_Win_zip = { archive->getData(), archive->getSize() };
        setInstallPayload (payload);

        auto info = readyToInstall();
        EXPECT_FALSE (runInstallation (info));
        EXPECT_TRUE (info.errorText.startsWith ("Couldn't copy new file:\n" + bundle().getFullPathName() + "\n\nReason:\n"))
            << info.errorText;
        EXPECT_EQ (readText (bundleLibrary()), "installed plug-in");
        EXPECT_EQ (namesIn (vst3Folder), juce::StringArray ({ "Varnix.vst3" }));
        (void)root.getChildFile ("Music").deleteRecursively();
    }
}

TEST_F (InstallJobTest, ArchiveEntriesMustBeTheTargetsOwn)
{
    struct Row
    {
        const char* entry;
        bool accepted;
    };
    const Row rows[] = {
        { "Varnix.vst3/Contents/x86_64-linux/Varnix.so", true },
        { "Varnix.vst3/", true },
        { "../Varnix.vst3/evil", false },
        { "Varnix.vst3/../../evil", false },
        { "Varnix.vst3/./x", false },
        { "/tmp/evil", false },
        { "C:/evil", false },
        { "Varnix.vst3\\..\\..\\evil", false },
        { "other.txt", false },
        { "Varnix.vst3x/y", false },
        { "Varnix.vst3//x", false },
    };

    const auto target = vst3Folder.getChildFile ("Varnix.vst3");
    ASSERT_TRUE (vst3Folder.createDirectory().wasOk());

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.entry);
        const auto archive = makeArchive ({ { "Varnix.vst3/Contents/x86_64-linux/Varnix.so", "fine" },
                                            { row.entry, "content" } });
        bool threw = false;
        try
        {
            unzipToFolder (target, archive.getData(), archive.getSize());
        }
        catch (const string_exception& failure)
        {
            threw = true;
            EXPECT_TRUE (failure.getMessage().contains (row.entry)) << failure.what();
        }

        EXPECT_EQ (threw, !row.accepted);
        EXPECT_FALSE (root.getChildFile ("evil").exists());
        EXPECT_FALSE (vst3Folder.getChildFile ("evil").exists());
        EXPECT_FALSE (vst3Folder.getChildFile ("other.txt").exists());
        EXPECT_EQ (target.exists(), row.accepted); // refused archives write nothing
        (void)target.deleteRecursively();
    }
}

TEST_F (InstallJobTest, ExtractionOntoAnUnwritablePlaceIsDenied)
{
    const auto& archive = testPayloadBytes().device;
    const auto deniedFor = [&archive] (const juce::File& target)
    {
        try
        {
            unzipToFolder (target, archive.getData(), archive.getSize());
        }
        catch (const string_exception& failure)
        {
            return failure.getMessage();
        }
        return juce::String ("<no exception>");
    };

    ASSERT_TRUE (root.getChildFile ("locked").createDirectory().wasOk());
    ASSERT_TRUE (root.getChildFile ("locked").setReadOnly (true));
    // A missing target is judged by its nearest existing parent folder.
    EXPECT_EQ (deniedFor (root.getChildFile ("locked/sub/=(Varnix)=.amxd")), "Access denied.");
    EXPECT_EQ (deniedFor (juce::File()), "Access denied.");
    EXPECT_FALSE (root.getChildFile ("locked/sub").exists());
}

TEST_F (InstallJobTest, CacheRemovalCoversBothRootsAndNames)
{
    const auto caches = makeCacheFiles();
    removeMaxPluginCache ("Varnix.vst3", "Varnix_Fx.vst3");
    for (const auto& cache : caches)
        EXPECT_FALSE (cache.exists()) << cache.getFullPathName();

    removeMaxPluginCache ("Varnix.vst3", "Varnix_Fx.vst3"); // nothing there: nothing happens
}

TEST_F (InstallJobTest, StoringPathsWithoutADatabaseCreatesIt)
{
    InstallInfo info;
    initInstallDefaults (info);
    info.vst3Path = "/some/vst3";
    info.userLibraryPath = "/some/User Library";
    storeInstallPaths (info);

    EXPECT_EQ (storedSetting ("install_path_plugin"), "/some/vst3");
    EXPECT_EQ (storedSetting ("install_path_max"), "/some/User Library");
}
