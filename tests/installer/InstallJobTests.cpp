/*
 * Runs the install job inside the fixture's root and judges it by what it leaves on disk, by its
 * error text, and by the steps and renames it reports. Most tests take an InstallInfo from
 * readyToInstall, lay down an earlier installation where needed, call runInstallation and read the
 * device, the bundle and the guide back. Trouble comes from four places: a damaged payload, a
 * write budget, a path-move interceptor that returns an errno, and a step observer that can end
 * the process. Payload and observer are process-wide, so tables call startAfresh between rows, and
 * an observer is cleared with nullptr before later runs.
 */
#include "installer/InstallerTestSupport.h"

#include "installer/engine/InstallEngine.h"
#include "storage/DatabaseVarnix.h"
#include "platform/DurableFile.h"
#include "platform/FileAttributes.h"
#include "platform/PathRename.h"
#include "storage/Environment.h"

#include <cerrno>
#include <cstring>
#include <map>
#include <optional>

#if !JUCE_WINDOWS
 #include <sys/stat.h>
 #include <sys/wait.h>
 #include <unistd.h>
#endif

using namespace varnix::installer;
using namespace varnix::installer::test;

namespace
{
// The path helpers only compute names from the fixture's folders and the InstallInfo; they create
// nothing, so a test can ask for a path before the job has made it. The helpers that list folders
// return something empty for a folder that does not exist, which lets the same comparison serve an
// upgrade and a fresh install.
class InstallJobTest : public InstallRootTest
{
protected:
    juce::File deviceFolder (const InstallInfo& info) const
    {
        // The path is spelled out here, not asked of the installer, so a job that wrote the device
        // to another folder would fail the tests instead of moving the expectation along with it.
        return juce::File (info.userLibraryPath).getChildFile ("Presets/MIDI Effects/Max MIDI Effect");
    }
    juce::File deviceFile (const InstallInfo& info) const { return deviceFolder (info).getChildFile ("=(Varnix)=.amxd"); }
    juce::File bundle() const { return vst3Folder.getChildFile ("Varnix.vst3"); }
    // The Linux folder name holds on every system the tests run on: the job unpacks the entries
    // the test payload contains, and the library's entry has this path.
    juce::File bundleLibrary() const { return bundle().getChildFile ("Contents/x86_64-linux/Varnix.so"); }
    juce::File guide() const { return appData.getChildFile ("Morvelquintas/Varnix/help/Varnix4Live_Quickstart_Guide_en.pdf"); }

    juce::String storedSetting (const char* key) const
    {
        // The lock is held for as long as the database object lives. A database that does not open
        // gives "<closed>", so a failed open cannot be mistaken for a setting that is stored
        // empty.
        const juce::ScopedLock lock (databaseLock);
        DatabaseVarnix database (appData.getChildFile ("Morvelquintas/Varnix/data/varnix.db").getFullPathName());
        return database.isOpen() ? database.selectValue ("Value", "Settings", "Name = ?", {}, { key }) : "<closed>";
    }

    juce::File helpFolder() const { return guide().getParentDirectory(); }

    /** An earlier installation: device, bundle (with a file the new one lacks) and guide. */
    void installOldVersion (const InstallInfo& info)
    {
        // The device folder has to come first, because replaceWithText makes no missing parent
        // folders. The ASSERT macros return from the function they stand in, so a failure here
        // ends this helper, while the calling test runs on with the failure recorded.
        ASSERT_TRUE (createMaxDeviceFolder (info.userLibraryPath));
        ASSERT_TRUE (deviceFile (info).replaceWithText ("old device"));
        // create() makes the missing folders above the file, which the write in the next step
        // depends on. The same pair is used for the guide below.
        ASSERT_TRUE (bundleLibrary().create().wasOk());
        ASSERT_TRUE (bundleLibrary().replaceWithText ("installed plug-in"));
        // The marker for a whole replacement: the test payload has no such entry, so the file
        // survives if new content is merely unpacked over the old bundle and is gone if the bundle
        // was exchanged as a unit.
        ASSERT_TRUE (bundle().getChildFile ("Contents/stale.txt").replaceWithText ("stale"));
        ASSERT_TRUE (guide().create().wasOk());
        ASSERT_TRUE (guide().replaceWithText ("old guide"));
    }

    /** Every file below the folder by its relative path, with its content. */
    static std::map<juce::String, juce::String> contentOf (const juce::File& folder)
    {
        // A map, so that two snapshots compare equal whatever order the file system lists entries
        // in. Only files are recorded: an empty folder leaves no trace here, and a missing folder
        // gives an empty map.
        std::map<juce::String, juce::String> files;
        for (const auto& entry : juce::RangedDirectoryIterator (folder, true, "*", juce::File::findFiles))
            // Relative paths with "/" on every system, as the archive names them.
            files[entry.getFile().getRelativePathFrom (folder).replaceCharacter ('\\', '/')] = entry.getFile().loadFileAsString();
        return files;
    }

    /** The folders below the VST3 folder that a host takes for bundles, by their
        relative paths. */
    juce::StringArray bundlesBelowVst3Folder() const
    {
        // The search goes into subfolders and includes hidden ones, because a complete bundle
        // inside a staging folder counts too: ".Varnix.vst3.installing/Varnix.vst3" is found,
        // whereas ".Varnix.vst3.installing" by itself is not, since its name does not end in
        // ".vst3".
        juce::StringArray found;
        for (const auto& entry : juce::RangedDirectoryIterator (vst3Folder, true, "*", juce::File::findDirectories))
            if (entry.getFile().getFileName().endsWithIgnoreCase (".vst3"))
                found.add (entry.getFile().getRelativePathFrom (vst3Folder).replaceCharacter ('\\', '/'));
        return found;
    }

    /** Empties the root for the next row of a table. */
    void startAfresh()
    {
        // Write permission is given back first, over the whole tree: some rows leave folders or
        // files read-only, and entries inside a read-only folder cannot be deleted on POSIX
        // systems. Only then does the second loop delete the top-level entries with all they hold.
        for (const auto& entry : juce::RangedDirectoryIterator (root, true, "*", juce::File::findFilesAndDirectories))
            (void)entry.getFile().setReadOnly (false);
        for (const auto& entry : juce::RangedDirectoryIterator (root, false, "*", juce::File::findFilesAndDirectories))
            (void)entry.getFile().deleteRecursively();
        (void)appData.createDirectory();
        (void)commonData.createDirectory();
        Environment::resetForTesting();
        // A row may have set a damaged payload, and that setting outlasts the row. The intact one
        // goes back here, so a test that wants a damaged payload has to set it after calling
        // startAfresh, not before.
        setInstallPayload (testPayload());
    }

    /** Nothing but the entries named is left in the folder (no staging or old copies). */
    static juce::StringArray namesIn (const juce::File& folder)
    {
        // Hidden names are listed as well, which is what makes staging leftovers visible. Sorting
        // is case-sensitive by character code, so expected lists must be written in that order:
        // "-" before ".", then "=", then capital letters, as in "-=(VARNIX)=-.amxd" before
        // "=(Varnix)=.amxd".
        juce::StringArray names;
        for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFilesAndDirectories))
            names.add (entry.getFile().getFileName());
        names.sort (false);
        return names;
    }
};
} // namespace

// The defaults are read twice: once with nothing stored, where the User Library is empty and
// marked invalid, and once after storeInstallPaths, where the stored path comes back. The VST3
// folder is created by reading the defaults alone.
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
    // No job has been run at this point. Storing the paths is enough for the next start to preset
    // the User Library; the preset does not depend on any installed file.
    storeInstallPaths (installed);

    InstallInfo next;
    initInstallDefaults (next);
    EXPECT_EQ (next.userLibraryPath, installed.userLibraryPath);
}

TEST_F (InstallJobTest, SuccessfulJobWritesEveryFileAtItsPlace)
{
    auto info = readyToInstall();
    ASSERT_TRUE (createMaxDeviceFolder (info.userLibraryPath));
    // The device under its other file name, in the same folder. A successful job deletes it, which
    // the exact folder listing below confirms; otherwise two devices would stand side by side.
    const auto older = deviceFolder (info).getChildFile ("-=(VARNIX)=-.amxd");
    ASSERT_TRUE (older.replaceWithText ("old device"));
    const auto caches = makeCacheFiles();
    // Lies in the same folder as one of the product's cache files but carries another plug-in's
    // name. It has to survive, so the cache removal must go by file name and not clear the folder.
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
    // The listings are compared as a whole, not searched for one name, so a staging folder or an
    // old copy left beside the result fails the test too.
    EXPECT_EQ (namesIn (vst3Folder), juce::StringArray ({ "Varnix.vst3" }));
    EXPECT_EQ (namesIn (deviceFolder (info)), juce::StringArray ({ "=(Varnix)=.amxd" }));
    EXPECT_FALSE (isInstalling());
    EXPECT_EQ (info.errorText, "");
}

TEST_F (InstallJobTest, ProgressReportsEachOfTheFourSteps)
{
    auto info = readyToInstall();
    std::vector<int> progress;
    // installFiles is called directly because it takes the progress callback. It also differs in
    // how it fails: it throws string_exception, as the second half expects, where runInstallation
    // returns false and writes errorText.
    installFiles (info, [&progress] (int percent) { progress.push_back (percent); });
    EXPECT_EQ (progress, (std::vector<int> { 25, 50, 75, 100 }));

    // A job that fails in step 2 got only as far as step 1.
    progress.clear();
    auto failing = readyToInstall();
    // The path runs through "missing", which the next line makes a plain file, so no folder can be
    // created below it. Since 25 is still reported and 50 is not, a step's percentage is sent
    // after the step is finished, not when it begins.
    failing.userLibraryPath = root.getChildFile ("missing/User Library").getFullPathName();
    ASSERT_TRUE (root.getChildFile ("missing").replaceWithText ("a file in the way"));
    EXPECT_THROW (installFiles (failing, [&progress] (int percent) { progress.push_back (percent); }), string_exception);
    EXPECT_EQ (progress, (std::vector<int> { 25 }));
}

TEST_F (InstallJobTest, StoresBothPathsInTheProductDatabase)
{
    auto info = readyToInstall();
    ASSERT_TRUE (runInstallation (info));
    // Storing the paths is a call of its own that follows the job; runInstallation is given the
    // paths, but it is this call that the two settings below are checked after.
    storeInstallPaths (info);

    EXPECT_EQ (storedSetting ("install_path_plugin"), vst3Folder.getFullPathName());
    EXPECT_EQ (storedSetting ("install_path_max"), info.userLibraryPath);
    // The data folder tree and a backup came with it.
    EXPECT_TRUE (appData.getChildFile ("Morvelquintas/Varnix/log").isDirectory());
    EXPECT_TRUE (appData.getChildFile ("Morvelquintas/Varnix/data/backup").isDirectory());
}

TEST_F (InstallJobTest, InstallingAgainReplacesEverythingAndKeepsAnOldErrorText)
{
    // One InstallInfo serves a refused run and then a good one. Between them only the User Library
    // path is changed, so the object must stay usable after a failure, and the text of the first
    // failure must still be there at the end.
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
    // The folder is made explicitly, because the first run was refused and cannot be relied on to
    // have left it behind; the old device could not be written without it.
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
    // Each row changes a fresh InstallInfo or the disk in arrange, and expected builds the text
    // only after the run, from the same info, so paths set by arrange appear in it. Arrange
    // returns void because the ASSERT macros inside the lambdas need a void function.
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
              // Made in this order because the file needs its folder, and the read-only mark has
              // to come last: set earlier, it would keep the test itself from writing the content.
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
#if !JUCE_WINDOWS // a Windows folder's read-only mark keeps nothing from being written into it
        { "a read-only help folder",
          [this] (InstallInfo&)
          {
              // The folder must exist before it can be marked. The reason in the expected text
              // comes from the copy of the guide, so the job still gets past the device and the
              // bundle in this row.
              ASSERT_TRUE (guide().getParentDirectory().createDirectory().wasOk());
              ASSERT_TRUE (guide().getParentDirectory().setReadOnly (true));
          },
          [this] (const InstallInfo&)
          { return "Couldn't copy new file:\n" + guide().getFullPathName() + "\n\nReason:\nNo write-access"; } },
        { "a read-only VST3 folder",
          [this] (InstallInfo&) { ASSERT_TRUE (vst3Folder.setReadOnly (true)); },
          [this] (const InstallInfo&)
          { return "Couldn't copy new file:\n" + bundle().getFullPathName() + "\n\nReason:\nAccess denied."; } },
#endif
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        auto info = readyToInstall();
        // A text from before the run, to show that a failure replaces the old text and does not
        // append to it. The opposite case, a success that leaves the text alone, is checked where
        // an installation is repeated.
        info.errorText = "earlier text";
        row.arrange (info);
        EXPECT_FALSE (runInstallation (info));
        EXPECT_EQ (info.errorText, row.expected (info));
        EXPECT_FALSE (isInstalling());

        startAfresh(); // each row in a root of its own
    }
}

// Shows the order of the job by what exists after it stops: the product's data folder from step 1
// is there, the protected device keeps its content, and neither the bundle nor the guide has been
// started.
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
    // Only the head of the message is compared. What follows is the system's own wording, which
    // differs between platforms, so the test asks no more than that the text goes on after
    // "Reason:".
    const auto prefix = "Couldn't create data-path:\n" + info.dataPath + "\n\nReason:\n";
    EXPECT_TRUE (info.errorText.startsWith (prefix)) << info.errorText;
    EXPECT_GT (info.errorText.length(), prefix.length()); // the system's reason follows
}

TEST_F (InstallJobTest, AFailedExtractionLeavesTheInstalledBundleAsItWas)
{
    // The lambda takes the block by value and is called on the spot, so the shared test payload
    // keeps its full size. A zip archive is read from the directory at its end, and with half of
    // the bytes gone that directory cannot be found: this failure comes before any entry is
    // unpacked.
    const auto cutOff = [] (juce::MemoryBlock block)
    {
        block.setSize (block.getSize() / 2); // the archive's directory is gone
        return block;
    }(testPayloadBytes().bundle);
    // Fails half-way: the second entry needs a folder where the first put a file.
    const auto clashing = makeArchive ({ { "Varnix.vst3/Contents/x86_64-linux/Varnix.so", "new plug-in" },
                                         { "Varnix.vst3/Contents/x86_64-linux/Varnix.so/inner", "x" } });

    // Two kinds of failure through one check: an archive that cannot be opened at all, and one
    // that opens, writes its first entry and then fails on the second. The second kind would
    // damage the installed bundle if entries were unpacked straight into it.
    for (const auto* archive : { &cutOff, &clashing })
    {
        ASSERT_TRUE (bundleLibrary().create().wasOk());
        ASSERT_TRUE (bundleLibrary().replaceWithText ("installed plug-in"));

        auto payload = testPayload();
        // The payload takes an address and a length. The block behind them is declared outside the
        // loop and so outlives the run that reads it.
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
        // The entry is both the name put into the archive and the text the exception must contain.
        // Accepted names are the target's own name or paths below it, so "Varnix.vst3x/y" is
        // refused although it begins with the same letters, and so are empty, "." and ".." parts,
        // absolute paths, drive letters and backslashes.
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
        // A good entry always comes before the one under test. If names were checked one at a time
        // while unpacking, the good entry would already be on disk when the bad one is met; the
        // check that the target does not exist therefore demands that all names are looked at
        // first. In the first row both entries have the same name, and a repeated name is
        // accepted.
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

        // Acceptance is read from two sides: whether an exception came, and whether the target
        // exists afterwards. The lines between look in the places where the refused paths would
        // have ended up, one and two folders up.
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
    // Turns the exception into a value so that it can be compared in one line. The marker text for
    // a call that did not throw differs from each expected reason, so an unexpected success fails
    // the comparison and shows up by name.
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

#if !JUCE_WINDOWS // a Windows folder's read-only mark keeps nothing from being written into it
    ASSERT_TRUE (root.getChildFile ("locked").createDirectory().wasOk());
    ASSERT_TRUE (root.getChildFile ("locked").setReadOnly (true));
    // A missing target is judged by its nearest existing parent folder.
    EXPECT_EQ (deniedFor (root.getChildFile ("locked/sub/=(Varnix)=.amxd")), "Access denied.");
#endif
    // An empty juce::File has no path and no parent to judge by; it is refused with the same text
    // as a place without write access.
    EXPECT_EQ (deniedFor (juce::File()), "Access denied.");
    // The refusal has to come before the missing folders are created: "sub" would be the first
    // trace of an extraction that started too early.
    EXPECT_FALSE (root.getChildFile ("locked/sub").exists());
}

TEST_F (InstallJobTest, CacheRemovalCoversBothRootsAndNames)
{
    // The cache files exist before the first call and are gone after it; the second call then runs
    // with nothing to delete, so removal must accept missing files without throwing.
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
    // Neither folder needs to exist: the paths are stored exactly as given and read back
    // unchanged. Checking them is not part of storing them.
    info.vst3Path = "/some/vst3";
    info.userLibraryPath = "/some/User Library";
    storeInstallPaths (info);

    EXPECT_EQ (storedSetting ("install_path_plugin"), "/some/vst3");
    EXPECT_EQ (storedSetting ("install_path_max"), "/some/User Library");
}

namespace
{
/** The archive with one byte of the central directory entry of the named entry
    changed at the offset given (16: its CRC-32, 24: its length). */
juce::MemoryBlock withDirectoryByteChanged (juce::MemoryBlock archive, const juce::String& name, int offset)
{
    // Looks for the signature that opens a central directory entry, and compares the name, which
    // begins 46 bytes after it. Flipping the lowest bit changes the first, least significant byte
    // of the field: a length of 11 (binary 1011) becomes 10. The archive is passed by value, so
    // the shared payload stays intact. If nothing matches, the test is marked as failed and the
    // archive comes back unchanged.
    auto* bytes = static_cast<char*> (archive.getData());
    for (size_t at = 0; at + 46 < archive.getSize(); ++at)
        if (std::memcmp (bytes + at, "PK\x01\x02", 4) == 0 &&
            juce::String::fromUTF8 (bytes + at + 46, name.getNumBytesAsUTF8()) == name)
        {
            bytes[at + (size_t)offset] ^= 0x01;
            return archive;
        }
    ADD_FAILURE() << "no entry " << name;
    return archive;
}

/** A stored (not compressed) archive with one byte of the content changed. */
juce::MemoryBlock withContentByteChanged (juce::MemoryBlock archive, const char* content)
{
    // The content is searched for as plain bytes, which works only in an archive that stores it
    // uncompressed. Flipping 0x20 changes the case of a letter, so "new plug-in" becomes "New
    // plug-in": the length still agrees with the directory, and only the checksum can tell the
    // difference.
    auto* bytes = static_cast<char*> (archive.getData());
    const auto length = std::strlen (content);
    for (size_t at = 0; at + length <= archive.getSize(); ++at)
        if (std::memcmp (bytes + at, content, length) == 0)
        {
            bytes[at] ^= 0x20;
            return archive;
        }
    ADD_FAILURE() << "no content " << content;
    return archive;
}

#if !JUCE_WINDOWS
mode_t modeOf (const juce::File& file)
{
    // stat follows links, so this is the mode of the file itself. The value for a failed call lies
    // outside the 07777 mask and so can never equal a real mode: a missing file fails the
    // comparison instead of passing by chance.
    struct stat info {};
    return ::stat (file.getFullPathName().toRawUTF8(), &info) == 0 ? (info.st_mode & 07777) : 01000000;
}
#endif

/** The exchange's refusals a test plays (0: none); Windows has no exchange of two names
    in one step, and there only the way without it runs. */
std::vector<int> exchangeRefusals()
{
#if JUCE_WINDOWS
    return { EINVAL, ENOSYS };
#else
    // EINVAL is what Linux answers when the file system does not support the exchange, and ENOSYS
    // when the kernel has no such call. Both must lead the job to the way without it, and 0 lets
    // the exchange go through.
    return { 0, EINVAL, ENOSYS };
#endif
}

/** Windows has no exchange of two names in one step: there only the way without it runs. */
std::vector<bool> swapRefusals()
{
#if JUCE_WINDOWS
    return { true };
#else
    return { false, true };
#endif
}
} // namespace

// Works in two passes for each way of swapping: a complete upgrade records the list of steps, then
// the same upgrade is repeated once for each recorded step and ended there. After each stop a
// failing install and then a good one follow, so both the repair and the clearing up are seen.
TEST_F (InstallJobTest, AJobStoppedAtAnyStepLeavesOneBundleAndTheNextInstallRepairsAndClearsUp)
{
    // Where the file system swaps two folders in one step, and where it refuses
    // to (the job then moves the old bundle aside first).
    for (const bool swapRefused : swapRefusals())
    {
        SCOPED_TRACE (swapRefused ? "the swap refused" : "the swap offered");
        startAfresh();
        // The interceptor answers before each move: 0 lets it go ahead, an errno makes it fail
        // with that error. Only the exchange is refused here; plain renames always pass. It stays
        // in force for the whole round, including the later installs and, through fork, the child
        // process.
        const platform::ScopedPathMoveInterceptor refusal (
            [swapRefused] (platform::PathMove move, const juce::File&, const juce::File&)
            { return swapRefused && move == platform::PathMove::exchange ? EINVAL : 0; });

        // The steps of a job that replaces an installation, as the seam sees them.
        std::vector<std::pair<InstallStep, juce::String>> steps;
        {
            auto info = readyToInstall();
            installOldVersion (info);
            setInstallStepObserver ([&steps] (InstallStep step, const juce::File& target)
                                    { steps.push_back ({ step, target.getFileName() }); });
            ASSERT_TRUE (runInstallation (info)) << info.errorText;
            // Cleared at once, because the loop below runs up to steps.size() and more installs
            // follow in this process; an observer still in place would keep adding to the list it
            // is measured by.
            setInstallStepObserver (nullptr);
        }
        // Finds the first step of a kind for a target. If there is none, the test is marked as
        // failed and the list's size is returned, an index that no stop reaches.
        const auto indexOf = [&steps] (InstallStep step, const char* target)
        {
            for (size_t i = 0; i < steps.size(); ++i)
                if (steps[i].first == step && steps[i].second == target)
                    return i;
            ADD_FAILURE() << "no such step for " << target;
            return steps.size();
        };
        // Each of the three is complete beside its place before any takes it.
        const auto deviceInPlace = indexOf (InstallStep::newInPlace, "=(Varnix)=.amxd");
        const auto bundleInPlace = indexOf (InstallStep::newInPlace, "Varnix.vst3");
        const auto guideInPlace = indexOf (InstallStep::newInPlace, "Varnix4Live_Quickstart_Guide_en.pdf");
        // The last file's new copy must be ready before the first target is touched. Lack of space
        // or a damaged archive then shows while the old installation is still whole.
        EXPECT_LT (indexOf (InstallStep::staged, "Varnix4Live_Quickstart_Guide_en.pdf"), deviceInPlace);
        if (swapRefused)
        {
            // The two steps must be neighbours: between them no bundle stands at its place, and
            // any work done there would lengthen the time in which a host finds no plug-in.
            EXPECT_EQ (indexOf (InstallStep::oldSetAside, "Varnix.vst3") + 1, bundleInPlace);
            ASSERT_EQ (steps.size(), 4u + 3u + 1u + 3u); // four bundle entries, three staged, one set aside, three in place
        }
        else
        {
            // The old bundle is never moved aside on its own.
            ASSERT_EQ (steps.size(), 4u + 3u + 3u); // four bundle entries, three staged, three in place
        }

        // Offset 16 is the checksum of the library's entry. The archive still opens and lists its
        // entries, so the job gets as far as unpacking before it notices.
        const auto damagedBundle =
            withDirectoryByteChanged (testPayloadBytes().bundle, "Varnix.vst3/Contents/x86_64-linux/Varnix.so", 16);

        for (size_t stop = 0; stop < steps.size(); ++stop)
        {
            SCOPED_TRACE ("stopped at step " + std::to_string (stop) + " of " + steps[stop].second.toStdString());
            // Each stop starts from the same upgrade on an empty root; what an earlier stop left
            // behind would otherwise be cleared up, or reported, by the wrong round.
            startAfresh();
            auto info = readyToInstall();
            installOldVersion (info);

            // The job ends there as in a crash: in a child process that exits on the spot.
#if JUCE_WINDOWS
            ASSERT_EQ (runInstallJobStoppedAt (root, stop), 0) << "the job did not reach the step";
#else
            // The child works on the same folders but on its own copy of the memory, so its
            // observer does not disturb the parent. Its exit code tells what happened: 0 from the
            // observer means the step was reached, 1 means the job ended without reaching it.
            const auto child = ::fork();
            ASSERT_GE (child, 0);
            if (child == 0)
            {
                // Counts from zero with the old value compared, so stop 0 ends the child at the
                // first step. _exit runs no destructors and no handlers, so nothing the job would
                // tidy up on the way out is tidied: the disk stays as a crash leaves it.
                size_t seen = 0;
                setInstallStepObserver ([&seen, stop] (InstallStep, const juce::File&)
                                        {
                                            if (seen++ == stop)
                                                ::_exit (0);
                                        });
                // An exception must not leave this block: it would unwind into the test framework
                // inside the child, and two processes would go on running the tests.
                try
                {
                    installFiles (info, nullptr);
                }
                catch (...)
                {
                }
                ::_exit (1);
            }
            int status = 0;
            ASSERT_EQ (::waitpid (child, &status, 0), child);
            ASSERT_TRUE (WIFEXITED (status) && WEXITSTATUS (status) == 0) << "the job did not reach the step";
#endif

            // No second bundle for a host to find, then or later.
            const auto bundles = bundlesBelowVst3Folder();
            // An empty list is allowed here only for the moment examined next, when the old bundle
            // has been set aside and the new one is not yet in place. A bundle in a staging folder
            // would appear as a second entry.
            EXPECT_TRUE (bundles.isEmpty() || bundles == juce::StringArray ({ "Varnix.vst3" }))
                << bundles.joinIntoString (", ");
            if (swapRefused && stop == bundleInPlace - 1)
            {
                EXPECT_FALSE (bundle().exists()); // the upgrade stopped half-way
            }
            if (!swapRefused)
            {
                // With the swap, a plug-in is installed whenever the job stops.
                EXPECT_EQ (bundles, juce::StringArray ({ "Varnix.vst3" }));
                EXPECT_TRUE (bundleLibrary().existsAsFile());
            }

            // The next install fails on a damaged bundle: every installed file is whole,
            // the old one where the stopped job had not put the new one in its place.
            auto payload = testPayload();
            // The damaged bundle makes this run fail on purpose. It shows that putting right what
            // the stopped job left does not depend on the new installation succeeding.
            payload.Varnix_Win_zip = { damagedBundle.getData(), damagedBundle.getSize() };
            setInstallPayload (payload);
            EXPECT_FALSE (runInstallation (info));
            // A step is reported once it is done, so at stop == deviceInPlace the new device is
            // already there and only smaller stops expect the old one. The bundle and the guide
            // are judged the same way, each by its own index.
            EXPECT_EQ (readText (deviceFile (info)), stop < deviceInPlace ? "old device" : "new device");
            // In the round without the swap this includes the stop at which no bundle was in
            // place: the old one must have been brought back from where it was set aside, although
            // the install itself fails.
            EXPECT_EQ (readText (bundleLibrary()), stop < bundleInPlace ? "installed plug-in" : "new plug-in");
            EXPECT_EQ (bundle().getChildFile ("Contents/stale.txt").exists(), stop < bundleInPlace);
            EXPECT_EQ (readText (guide()), stop < guideInPlace ? "old guide" : "%PDF-1.4 guide");
            EXPECT_EQ (namesIn (vst3Folder), juce::StringArray ({ "Varnix.vst3" }));
            EXPECT_EQ (namesIn (deviceFolder (info)), juce::StringArray ({ "=(Varnix)=.amxd" }));

            // A good install leaves the new files and nothing beside them.
            setInstallPayload (testPayload());
            ASSERT_TRUE (runInstallation (info)) << info.errorText;
            // The complete content is compared, so neither the stale file nor a part of a stopped
            // unpacking may remain in the bundle.
            EXPECT_EQ (contentOf (bundle()), (std::map<juce::String, juce::String> {
                                                 { "Contents/Resources/moduleinfo.json", "{}" },
                                                 { "Contents/x86_64-linux/Varnix.so", "new plug-in" } }));
            EXPECT_EQ (readText (deviceFile (info)), "new device");
            EXPECT_EQ (readText (guide()), "%PDF-1.4 guide");
            EXPECT_EQ (namesIn (vst3Folder), juce::StringArray ({ "Varnix.vst3" }));
            EXPECT_EQ (namesIn (deviceFolder (info)), juce::StringArray ({ "=(Varnix)=.amxd" }));
            EXPECT_EQ (namesIn (helpFolder()), juce::StringArray ({ "Varnix4Live_Quickstart_Guide_en.pdf" }));
        }
    }
}

TEST_F (InstallJobTest, WhatAnEarlierInstallerLeftWhenStoppedIsRemoved)
{
    // Its staging folders held a complete bundle and device; an old bundle set aside.
    auto info = readyToInstall();
    // The leftovers are laid beside a working old installation, so their removal is tested
    // together with a normal upgrade and not on an otherwise empty folder.
    installOldVersion (info);
    const auto stagedBundle = vst3Folder.getChildFile (".Varnix.vst3.installing/Varnix.vst3");
    const auto stagedBundle2 = vst3Folder.getChildFile (".Varnix.vst3.installing2/Varnix.vst3");
    for (const auto& staged : { stagedBundle, stagedBundle2 })
    {
        ASSERT_TRUE (staged.getChildFile ("Contents/x86_64-linux/Varnix.so").create().wasOk());
        ASSERT_TRUE (staged.getChildFile ("Contents/x86_64-linux/Varnix.so").replaceWithText ("stale plug-in"));
    }
    // The names cover the forms to be removed: ".installing" with and without a number,
    // ".replaced", and ".staged-" followed by hexadecimal digits, in the folders of the bundle,
    // the device and the guide.
    ASSERT_TRUE (vst3Folder.getChildFile (".Varnix.vst3.replaced/Contents/x86_64-linux/Varnix.so").create().wasOk());
    const auto stagedDevice = deviceFolder (info).getChildFile (".=(Varnix)=.amxd.installing/=(Varnix)=.amxd");
    ASSERT_TRUE (stagedDevice.create().wasOk());
    ASSERT_TRUE (helpFolder().getChildFile (".Varnix4Live_Quickstart_Guide_en.pdf.staged-1f2e").create().wasOk());
    // Names alike that are not the installer's stay.
    const auto unrelated = vst3Folder.getChildFile (".Varnix.vst3.installing-notes");
    ASSERT_TRUE (unrelated.create().wasOk());
    // Proves the starting point: the installed bundle and the two in the staging folders. The one
    // set aside does not count, because its name ends in ".replaced".
    ASSERT_EQ (bundlesBelowVst3Folder().size(), 3);

    ASSERT_TRUE (runInstallation (info)) << info.errorText;
    EXPECT_EQ (bundlesBelowVst3Folder(), juce::StringArray ({ "Varnix.vst3" }));
    EXPECT_EQ (namesIn (vst3Folder), juce::StringArray ({ ".Varnix.vst3.installing-notes", "Varnix.vst3" }));
    EXPECT_EQ (namesIn (deviceFolder (info)), juce::StringArray ({ "=(Varnix)=.amxd" }));
    EXPECT_EQ (namesIn (helpFolder()), juce::StringArray ({ "Varnix4Live_Quickstart_Guide_en.pdf" }));
    EXPECT_EQ (readText (bundleLibrary()), "new plug-in");
}

#if !JUCE_WINDOWS // no modes or umask there
TEST_F (InstallJobTest, InstalledFilesAreDatedAtTheInstallAndHaveTheModesOfTheirKind)
{
    // Two masks show that the modes follow the user's setting and are not fixed: 022 leaves 0755
    // and 0644 as they are, 077 turns them into 0700 and 0600. The trace prints the mask in
    // decimal, so these rounds appear as 18 and 63.
    for (const mode_t mask : { mode_t (022), mode_t (077) })
    {
        SCOPED_TRACE ("umask " + std::to_string (mask));
        startAfresh();
        auto info = readyToInstall();
        // One second of slack on either side, because file times can be coarser than the clock and
        // a file written right after the reading could seem older than it.
        const auto before = juce::Time::getCurrentTime() - juce::RelativeTime::seconds (1);
        const auto previous = ::umask (mask);
        // The result is kept in a variable and asserted only after the old mask is back. The mask
        // belongs to the whole process, and an assertion that left the test in between would
        // change the modes of files made by later tests.
        const bool installed = runInstallation (info);
        ::umask (previous);
        ASSERT_TRUE (installed) << info.errorText;
        const auto after = juce::Time::getCurrentTime() + juce::RelativeTime::seconds (1);

        // The shared library stays executable; the archive's entries carry no modes to go by.
        EXPECT_EQ (modeOf (bundleLibrary()), 0755 & ~mask);
        for (const auto& file :
             { bundle().getChildFile ("Contents/Resources/moduleinfo.json"), deviceFile (info), guide() })
            EXPECT_EQ (modeOf (file), 0644 & ~mask) << file.getFullPathName();
        // The empty name stands for the bundle folder itself, so the top folder is checked along
        // with the ones below it.
        for (const auto* folder : { "", "Contents", "Contents/x86_64-linux", "Contents/Resources" })
            EXPECT_EQ (modeOf (bundle().getChildFile (folder)), 0755 & ~mask) << folder;

        // The archive's entries are dated 2020: the files get the time of the install.
        for (const auto& file : { bundleLibrary(), bundle().getChildFile ("Contents/Resources/moduleinfo.json"),
                                  deviceFile (info), guide() })
        {
            const auto time = file.getLastModificationTime();
            EXPECT_TRUE (time >= before && time <= after) << file.getFullPathName() << " " << time.toISO8601 (true);
        }
    }
}

#endif

TEST_F (InstallJobTest, AFullDiskOrADamagedPayloadFailsAndLeavesEveryInstalledFileAsItWas)
{
    const auto& bytes = testPayloadBytes();
    // Compression level 0 stores the content as it is, which the change of a content byte below
    // needs in order to find its text.
    const auto storedBundle = makeArchive ({ { "Varnix.vst3/Contents/x86_64-linux/Varnix.so", "new plug-in" },
                                             { "Varnix.vst3/Contents/Resources/moduleinfo.json", "{}" } },
                                           0);
    const auto so = "Varnix.vst3/Contents/x86_64-linux/Varnix.so";
    const auto wrongCrc = withDirectoryByteChanged (bytes.bundle, so, 16);
    // Offset 24 is the length of the unpacked content: the entry then claims 10 bytes where 11
    // come out.
    const auto wrongLength = withDirectoryByteChanged (bytes.bundle, so, 24);
    const auto wrongContent = withContentByteChanged (storedBundle, "new plug-in");
    const auto wrongDevice = withDirectoryByteChanged (bytes.device, "=(Varnix)=.amxd", 16);

    struct Row
    {
        const char* name;
        // The budget runs through the whole job, in the order the files are staged. With 10 + 5
        // the device fits and the library gets 5 of its 11 bytes; with 10 + 11 + 2 + 6 = 29 the
        // bundle is complete and the guide gets 6 of its 14. The file on which the budget runs out
        // is the one the error must name.
        std::int64_t bytesOnDisk; // -1: room enough
        const juce::MemoryBlock* device;
        const juce::MemoryBlock* bundle;
        const char* failedTarget;
        const char* reason;
    };
    // The staged files take 10 (device), 11 and 2 (bundle), 14 (guide) bytes in that order.
    const Row rows[] = {
        { "a full target", 0, &bytes.device, &bytes.bundle, "device", "No space left on device" },
        { "a short write in the shared library", 10 + 5, &bytes.device, &bytes.bundle, "bundle", "No space left" },
        { "a short write in the guide", 10 + 11 + 2 + 6, &bytes.device, &bytes.bundle, "guide", "No space left" },
        { "an entry with a wrong CRC", -1, &bytes.device, &wrongCrc, "bundle", "is damaged" },
        { "an entry with a wrong length", -1, &bytes.device, &wrongLength, "bundle", "is damaged" },
        { "a damaged stored entry", -1, &bytes.device, &wrongContent, "bundle", "is damaged" },
        { "a damaged device", -1, &wrongDevice, &bytes.bundle, "device", "is damaged" },
    };
    ASSERT_TRUE (storedBundle.getSize() > 0);

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        startAfresh();
        auto info = readyToInstall();
        installOldVersion (info);
        // Taken before the run, so that the bundle can be compared file by file afterwards, the
        // stale file included, and not by its library alone.
        const auto installedBundle = contentOf (bundle());

        auto payload = testPayload();
        payload.Varnix_Max_zip = { row.device->getData(), row.device->getSize() };
        payload.Varnix_Win_zip = { row.bundle->getData(), row.bundle->getSize() };
        setInstallPayload (payload);

        bool installed = false;
        {
            // The object limits writes for as long as it lives, so it exists only around the job:
            // the old installation is written before it, and the next row's after it has ended.
            // The optional lets rows with -1 run without any limit.
            std::optional<platform::ScopedWriteFailure> fullDisk;
            if (row.bytesOnDisk >= 0)
                fullDisk.emplace (row.bytesOnDisk);
            installed = runInstallation (info);
        }

        EXPECT_FALSE (installed);
        const auto target = juce::String (row.failedTarget) == "device"   ? deviceFile (info)
                            : juce::String (row.failedTarget) == "bundle" ? bundle()
                                                                          : guide();
        const auto prefix = "Couldn't copy new file:\n" + target.getFullPathName() + "\n\nReason:\n";
        EXPECT_TRUE (info.errorText.startsWith (prefix) && info.errorText.contains (row.reason)) << info.errorText;

        // The device and the guide must keep their old content even when the bundle is what
        // failed, and the reverse: the job either replaces all three or none. The listings after
        // it show that the partly written copies are removed too.
        EXPECT_EQ (contentOf (bundle()), installedBundle);
        EXPECT_EQ (readText (deviceFile (info)), "old device");
        EXPECT_EQ (readText (guide()), "old guide");
        EXPECT_EQ (namesIn (vst3Folder), juce::StringArray ({ "Varnix.vst3" }));
        EXPECT_EQ (namesIn (deviceFolder (info)), juce::StringArray ({ "=(Varnix)=.amxd" }));
        EXPECT_EQ (namesIn (helpFolder()), juce::StringArray ({ "Varnix4Live_Quickstart_Guide_en.pdf" }));
    }

    // The stored archive itself installs.
    startAfresh();
    // The counterpart to the row with the changed content byte: the same stored archive without
    // the change installs, so that row fails because of the byte and not because the archive is
    // uncompressed.
    auto payload = testPayload();
    payload.Varnix_Win_zip = { storedBundle.getData(), storedBundle.getSize() };
    setInstallPayload (payload);
    auto info = readyToInstall();
    ASSERT_TRUE (runInstallation (info)) << info.errorText;
    EXPECT_EQ (readText (bundleLibrary()), "new plug-in");
}

TEST_F (InstallJobTest, TheOldGuideStaysUntilTheNewOneIsWrittenWhole)
{
    // The three files need 10 + 13 + 14 = 37 bytes and the budget below allows 36, so the guide's
    // new copy is one byte short, the latest point at which a write can fail. The budget ends with
    // its block, and the second run with the same info succeeds.
    auto info = readyToInstall();
    installOldVersion (info);
    {
        // Room for the device and the bundle, and for the guide but its last byte.
        const platform::ScopedWriteFailure fullDisk (10 + 11 + 2 + 13);
        EXPECT_FALSE (runInstallation (info));
    }
    EXPECT_EQ (info.errorText,
               "Couldn't copy new file:\n" + guide().getFullPathName() + "\n\nReason:\nNo space left on device");
    EXPECT_EQ (readText (guide()), "old guide");
    EXPECT_EQ (namesIn (helpFolder()), juce::StringArray ({ "Varnix4Live_Quickstart_Guide_en.pdf" }));

    ASSERT_TRUE (runInstallation (info)) << info.errorText;
    EXPECT_EQ (readText (guide()), "%PDF-1.4 guide");
}

namespace
{
#if !JUCE_WINDOWS
bool isLink (const juce::File& file)
{
    // lstat looks at the link and not at what it points to, so a link to nothing is recognised as
    // well; stat would fail on it and report no link.
    struct stat info {};
    return ::lstat (file.getFullPathName().toRawUTF8(), &info) == 0 && S_ISLNK (info.st_mode);
}

juce::String linkTarget (const juce::File& link)
{
    // readlink writes no closing zero, so the text is built from the length it returns. A failure
    // (-1) or an empty result gives an empty string, which matches no target the tests use.
    char buffer[4096] = {};
    const auto length = ::readlink (link.getFullPathName().toRawUTF8(), buffer, sizeof (buffer) - 1);
    return length > 0 ? juce::String::fromUTF8 (buffer, (int)length) : juce::String();
}
#else
bool isLink (const juce::File& file)
{
    return platform::getPathKind (file) == platform::PathKind::other;
}
#endif

/** One call of the rename seam, as a test sees it. */
struct PathMoveCall
{
    // Names are kept without their folders, so a recorded list can be compared with a written one
    // whatever root the test runs in.
    platform::PathMove move;
    juce::String from, to; // file names

    bool operator== (const PathMoveCall& other) const
    {
        return move == other.move && from == other.from && to == other.to;
    }
};

/** A name the job made its own (".<target>.replaced-" and 16 hexadecimal digits) with
    "<job>" for the digits. */
juce::String withJobNamesAsOne (const juce::String& name)
{
    // The marker is 10 characters long, so the digits start at at + 10.
    // ".Varnix.vst3.replaced-0123456789abcdef" becomes ".Varnix.vst3.replaced-<job>"; a name with
    // another number of digits, or without the hyphen, is returned as it is and then fails the
    // comparison with the expected list.
    const auto at = name.indexOf (".replaced-");
    if (at < 0)
        return name;
    const auto job = name.substring (at + 10);
    return job.length() == 16 && job.containsOnly ("0123456789abcdef") ? name.substring (0, at + 10) + "<job>" : name;
}

// Lets a failed comparison print the calls in readable form, such as "rename
// .Varnix.vst3.installing -> Varnix.vst3", in place of raw bytes.
std::ostream& operator<< (std::ostream& out, const PathMoveCall& call)
{
    return out << (call.move == platform::PathMove::exchange ? "exchange " : "rename ") << call.from << " -> "
               << call.to;
}
} // namespace

#if !JUCE_WINDOWS // Wine makes no links: the platform's tests make them through its override
TEST_F (InstallJobTest, ALinkUnderALeftoverNameIsRemovedAsALinkAndNeverTakesThePlaceOfAnInstalledFile)
{
    // Something else's files, out of the installer's reach.
    const auto elsewhere = root.getChildFile ("elsewhere");
    const auto plantedBundle = elsewhere.getChildFile ("Planted.vst3");
    ASSERT_TRUE (plantedBundle.getChildFile ("Contents/x86_64-linux/Varnix.so").create().wasOk());
    ASSERT_TRUE (plantedBundle.getChildFile ("Contents/x86_64-linux/Varnix.so").replaceWithText ("planted plug-in"));
    const auto plantedFile = elsewhere.getChildFile ("planted.txt");
    ASSERT_TRUE (plantedFile.replaceWithText ("planted file"));
    // Never created: a link to it dangles. If the job wrote through such a link, this path would
    // come into being, which the last check of each round looks for.
    const auto nothing = elsewhere.getChildFile ("nothing");
    // Taken once and compared in every round. That works because the planted files are made again
    // with the same content each time.
    const auto outsideBefore = contentOf (elsewhere);

    enum Place
    {
        vst3,
        device,
        help
    };
    struct Name
    {
        Place place;
        const char* name;
    };
    const Name names[] = {
        { vst3, ".Varnix.vst3.replaced" },
        { vst3, ".Varnix.vst3.replaced2" },
        { vst3, ".Varnix.vst3.installing" },
        { vst3, ".Varnix.vst3.installing3" },
        { vst3, ".Varnix.vst3.staged-1f2e" },
        { device, ".=(Varnix)=.amxd.replaced" },
        { device, ".=(Varnix)=.amxd.installing" },
        { help, ".Varnix4Live_Quickstart_Guide_en.pdf.replaced" },
        { help, ".Varnix4Live_Quickstart_Guide_en.pdf.staged-0a" },
    };
    const std::pair<const char*, juce::File> pointsTo[] = {
        { "a folder", plantedBundle }, { "a file", plantedFile }, { "nothing", nothing } };
    const auto damagedBundle =
        withDirectoryByteChanged (testPayloadBytes().bundle, "Varnix.vst3/Contents/x86_64-linux/Varnix.so", 16);

    // A link under every name at once, each pointing to the same kind of thing.
    for (const auto& [kind, linkedTo] : pointsTo)
        for (const bool installedBefore : { false, true })
            for (const bool succeeds : { true, false })
            {
                SCOPED_TRACE (juce::String ("links to ") + kind +
                              (installedBefore ? ", installed before" : ", nothing installed") +
                              (succeeds ? ", the install succeeds" : ", the install fails"));
                startAfresh();
                // startAfresh empties the whole root, and "elsewhere" lies inside it, so the link
                // targets have to be built again before the links are made.
                ASSERT_TRUE (plantedBundle.getChildFile ("Contents/x86_64-linux/Varnix.so").create().wasOk());
                ASSERT_TRUE (
                    plantedBundle.getChildFile ("Contents/x86_64-linux/Varnix.so").replaceWithText ("planted plug-in"));
                ASSERT_TRUE (plantedFile.replaceWithText ("planted file"));

                auto info = readyToInstall();
                if (installedBefore)
                    installOldVersion (info);
                const auto installedBundle = contentOf (bundle());
                // symlink makes no folders, and on a fresh install the device and help folders may
                // not exist yet, so all three are made sure of before the links are placed.
                ASSERT_TRUE (createMaxDeviceFolder (info.userLibraryPath));
                ASSERT_TRUE (helpFolder().createDirectory().wasOk());
                ASSERT_TRUE (vst3Folder.createDirectory().wasOk());

                const auto linkOf = [&] (const Name& name)
                {
                    const auto folder = name.place == vst3     ? vst3Folder
                                        : name.place == device ? deviceFolder (info)
                                                               : helpFolder();
                    return folder.getChildFile (name.name);
                };
                for (const auto& name : names)
                    ASSERT_EQ (::symlink (linkedTo.getFullPathName().toRawUTF8(),
                                          linkOf (name).getFullPathName().toRawUTF8()),
                               0);

                if (!succeeds)
                {
                    auto payload = testPayload();
                    payload.Varnix_Win_zip = { damagedBundle.getData(), damagedBundle.getSize() };
                    setInstallPayload (payload);
                }
                // One expectation for both outcomes: with the intact payload the links must not
                // hinder the install, and with the damaged one they must not turn the failure into
                // a success.
                EXPECT_EQ (runInstallation (info), succeeds) << info.errorText;

                // The installed files: the new ones, or as they were; never a link.
                for (const auto& target : { bundle(), deviceFile (info), guide() })
                    EXPECT_FALSE (isLink (target)) << target.getFullPathName();
                if (succeeds)
                {
                    EXPECT_EQ (readText (bundleLibrary()), "new plug-in");
                    EXPECT_EQ (readText (deviceFile (info)), "new device");
                    EXPECT_EQ (readText (guide()), "%PDF-1.4 guide");
                }
                else if (installedBefore)
                {
                    // Had a link under a ".replaced" name been taken for the old bundle and put
                    // back, the planted library would stand here. The comparison with the snapshot
                    // rules that out.
                    EXPECT_EQ (contentOf (bundle()), installedBundle);
                    EXPECT_EQ (readText (deviceFile (info)), "old device");
                    EXPECT_EQ (readText (guide()), "old guide");
                }
                else
                {
                    EXPECT_FALSE (bundle().exists());
                    EXPECT_FALSE (deviceFile (info).exists());
                    EXPECT_FALSE (guide().exists());
                }
                EXPECT_EQ (bundlesBelowVst3Folder(),
                           succeeds || installedBefore ? juce::StringArray ({ "Varnix.vst3" }) : juce::StringArray());

                // Each link went as a link, unless the failed job never reached its
                // folder (the guide comes after the bundle); what they pointed to is untouched.
                for (const auto& name : names)
                {
                    // Links beside the bundle and the device must be gone even after a failure,
                    // since the job comes to those folders before it finds the damage. For the
                    // help folder the link must then still be there and point to the same path,
                    // not merely exist.
                    const bool reached = succeeds || name.place != help;
                    EXPECT_EQ (isLink (linkOf (name)), !reached) << name.name;
                    if (!reached)
                    {
                        EXPECT_EQ (linkTarget (linkOf (name)), linkedTo.getFullPathName()) << name.name;
                    }
                }
                EXPECT_EQ (contentOf (elsewhere), outsideBefore);
                EXPECT_FALSE (nothing.exists() || isLink (nothing));
            }
}

#endif

TEST_F (InstallJobTest, AnUpgradeSwapsTheBundlesInOneStepAndMovesTheOldAsideOnlyWhereTheSwapIsRefused)
{
    using platform::PathMove;
    for (const bool installedBefore : { true, false })
        for (const int refusal : exchangeRefusals())
        {
            SCOPED_TRACE ((installedBefore ? "an upgrade, the swap " : "a fresh install, the swap ") +
                          std::string (refusal == 0 ? "offered" : std::strerror (refusal)));
            startAfresh();
            auto info = readyToInstall();
            if (installedBefore)
                installOldVersion (info);

            // Every call that moves the bundle's name, with a look at the bundle
            // right before it and after each step of the job.
            std::vector<PathMoveCall> calls;
            // The check for a link matters because isDirectory and existsAsFile follow links: a
            // link to a complete bundle would pass without it.
            const auto bundleIsWhole = [this]
            { return bundle().isDirectory() && !isLink (bundle()) && bundleLibrary().existsAsFile(); };
            int checks = 0;
            // Runs before the move is carried out, so what it sees on disk is the state left by
            // the previous call. Moves of the device and the guide pass through unrecorded.
            const platform::ScopedPathMoveInterceptor trace (
                [&] (PathMove move, const juce::File& from, const juce::File& to)
                {
                    if (from != bundle() && to != bundle())
                        return 0;
                    calls.push_back ({ move, withJobNamesAsOne (from.getFileName()), withJobNamesAsOne (to.getFileName()) });
                    // Without the swap, the new bundle's move follows the old one's.
                    const bool afterTheOldMovedAside = refusal != 0 && calls.size() == 3;
                    EXPECT_EQ (bundleIsWhole(), installedBefore && !afterTheOldMovedAside) << calls.back();
                    ++checks;
                    return move == PathMove::exchange ? refusal : 0;
                });
            setInstallStepObserver (
                [&] (InstallStep step, const juce::File& target)
                {
                    // The step after the old bundle was set aside is left out, as it falls into
                    // the same gap. On a fresh install there is no bundle to look for, and only
                    // the counter goes up.
                    if (installedBefore && !(refusal != 0 && step == InstallStep::oldSetAside))
                    {
                        EXPECT_TRUE (bundleIsWhole()) << "at a step of " << target.getFileName();
                    }
                    ++checks;
                });
            // The result is stored first so that the observer is removed before an assertion can
            // leave the test; it refers to local variables that would then no longer exist.
            const bool installed = runInstallation (info);
            setInstallStepObserver (nullptr);
            ASSERT_TRUE (installed) << info.errorText;
            // Guards against hooks that are never called, with which the checks inside them would
            // pass unseen. An upgrade with the swap makes 10 steps and one recorded call, 11
            // checks in all.
            EXPECT_GT (checks, 10);

            std::vector<PathMoveCall> expected;
            // Without an installed bundle there is nothing to exchange, so the job goes straight
            // to a plain rename, and the refusal makes no difference to the expected calls.
            if (!installedBefore)
                expected = { { PathMove::rename, ".Varnix.vst3.installing", "Varnix.vst3" } };
            else if (refusal == 0)
                expected = { { PathMove::exchange, ".Varnix.vst3.installing", "Varnix.vst3" } };
            else
                expected = { { PathMove::exchange, ".Varnix.vst3.installing", "Varnix.vst3" },
                             { PathMove::rename, "Varnix.vst3", ".Varnix.vst3.replaced-<job>" },
                             { PathMove::rename, ".Varnix.vst3.installing", "Varnix.vst3" } };
            EXPECT_EQ (calls, expected);

            EXPECT_EQ (contentOf (bundle()), (std::map<juce::String, juce::String> {
                                                 { "Contents/Resources/moduleinfo.json", "{}" },
                                                 { "Contents/x86_64-linux/Varnix.so", "new plug-in" } }));
            EXPECT_EQ (namesIn (vst3Folder), juce::StringArray ({ "Varnix.vst3" }));
        }
}

TEST_F (InstallJobTest, AFailureAtAnyFinalRenameLeavesAllThreeFilesAsTheyWere)
{
    enum Target
    {
        deviceTarget,
        bundleTarget,
        guideTarget
    };
    // What failed heads each text: a file's new copy that could not take its place is a copy
    // that failed; the installed bundle that could not be moved away, and the new bundle that
    // could not be moved into its place, are named as such. The reason follows, in words.
    const juce::String replaceBundle = "Couldn't replace the installed Varnix.vst3:\n",
                       moveBundle = "Couldn't move the new Varnix.vst3 into its place:\n";
    // The two headings differ where the same call means different things: the first move of the
    // bundle's name takes the old bundle away in an upgrade, but puts the new one in place on a
    // fresh install.
    struct Row
    {
        const char* name;
        Target target;
        int failedCall; // the n-th rename or exchange of the target's name fails
        bool swapRefused;
        juce::String upgradeHeading, freshHeading; // "": "Couldn't copy new file:"
    };
    const Row rows[] = {
        { "the device's rename", deviceTarget, 1, false, {}, {} },
        { "the bundle's swap (or its rename where none was)", bundleTarget, 1, false, replaceBundle, moveBundle },
        { "the guide's rename", guideTarget, 1, false, {}, {} },
        { "the bundle's first rename without the swap", bundleTarget, 1, true, replaceBundle, moveBundle },
        { "the bundle's second rename without the swap", bundleTarget, 2, true, moveBundle, moveBundle },
        { "the guide's rename without the swap", guideTarget, 1, true, {}, {} },
    };

    for (const bool installedBefore : { true, false })
        for (const auto& row : rows)
        {
            SCOPED_TRACE (juce::String (row.name) + (installedBefore ? ", an upgrade" : ", a fresh install"));
            if (!installedBefore && row.failedCall == 2)
                continue; // a fresh bundle takes its place in one rename
            startAfresh();
            auto info = readyToInstall();
            // The device under its other name, which a successful install deletes. Here it has to
            // survive an upgrade that fails, so the deletion may not come before the last step
            // that can still go wrong.
            const auto olderDevice = deviceFolder (info).getChildFile ("-=(VARNIX)=-.amxd");
            if (installedBefore)
            {
                installOldVersion (info);
                ASSERT_TRUE (olderDevice.replaceWithText ("older device"));
            }
            const auto installedBundle = contentOf (bundle());
            const auto target = row.target == deviceTarget ? deviceFile (info)
                                : row.target == bundleTarget ? bundle()
                                                             : guide();

            // Counts the moves of the failing target's name, as source or as destination, while
            // inject is on. Only the n-th fails: later ones must pass, or the job could not put
            // the old files back.
            int calls = 0;
            bool inject = true;
            const platform::ScopedPathMoveInterceptor failure (
                [&] (platform::PathMove move, const juce::File& from, const juce::File& to)
                {
                    // A refused exchange returns before the counter, so it does not count. In the
                    // rows without the swap, call 1 is therefore the old bundle's move aside and
                    // call 2 the new bundle's move into place.
                    if (row.swapRefused && move == platform::PathMove::exchange)
                        return EINVAL;
                    if (inject && (from == target || to == target) && ++calls == row.failedCall)
                        return EIO;
                    return 0;
                });

            EXPECT_FALSE (runInstallation (info));
            // For the bundle's second rename the count goes on: 1 moves the old bundle aside, 2
            // fails, and a further one brings the old bundle back.
            EXPECT_GE (calls, row.failedCall); // putting the old bundle back may come after
            const auto heading = installedBefore ? row.upgradeHeading : row.freshHeading;
            EXPECT_EQ (info.errorText, (heading.isEmpty() ? juce::String ("Couldn't copy new file:\n") : heading) +
                                           target.getFullPathName() + "\n\nReason:\n" + std::strerror (EIO));

            if (installedBefore)
            {
                // Whatever had already taken its place before the failure has to be undone. The
                // listings also show that neither the new copies nor the old ones set aside remain
                // next to the restored files.
                EXPECT_EQ (contentOf (bundle()), installedBundle);
                EXPECT_EQ (readText (deviceFile (info)), "old device");
                EXPECT_EQ (readText (olderDevice), "older device");
                EXPECT_EQ (readText (guide()), "old guide");
                EXPECT_EQ (namesIn (vst3Folder), juce::StringArray ({ "Varnix.vst3" }));
                EXPECT_EQ (namesIn (deviceFolder (info)), juce::StringArray ({ "-=(VARNIX)=-.amxd", "=(Varnix)=.amxd" }));
                EXPECT_EQ (namesIn (helpFolder()), juce::StringArray ({ "Varnix4Live_Quickstart_Guide_en.pdf" }));
            }
            else
            {
                // On a fresh install there is nothing to go back to, so undoing means removing: a
                // device or bundle already in place must not stay behind alone when a later rename
                // fails.
                EXPECT_EQ (namesIn (vst3Folder), juce::StringArray());
                EXPECT_EQ (namesIn (deviceFolder (info)), juce::StringArray());
                EXPECT_EQ (namesIn (helpFolder()), juce::StringArray());
            }

            // The next install, with nothing failing, puts all three in place.
            inject = false;
            // The interceptor is still in force and goes on refusing the exchange in the rows that
            // ask for it, so the recovery is tried on the same way as the failure; only the
            // injected error is off.
            ASSERT_TRUE (runInstallation (info)) << info.errorText;
            EXPECT_EQ (readText (bundleLibrary()), "new plug-in");
            EXPECT_FALSE (bundle().getChildFile ("Contents/stale.txt").exists());
            EXPECT_EQ (readText (deviceFile (info)), "new device");
            EXPECT_FALSE (olderDevice.exists());
            EXPECT_EQ (readText (guide()), "%PDF-1.4 guide");
            EXPECT_EQ (namesIn (vst3Folder), juce::StringArray ({ "Varnix.vst3" }));
            EXPECT_EQ (namesIn (deviceFolder (info)), juce::StringArray ({ "=(Varnix)=.amxd" }));
        }
}
