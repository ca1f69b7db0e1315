// Where the install job stages a bundle and sets the old one aside: outside the VST3
// folder that hosts search, so that no host ever finds a second, a partial or an old
// plug-in there. The payload has the Windows shape, whose library is itself a "*.vst3"
// file that a Windows host takes wherever it lies below the VST3 folder.
#include "installer/InstallerTestSupport.h"

#include "installer/engine/InstallEngine.h"
#include "platform/DurableFile.h"
#include "platform/FileAttributes.h"
#include "platform/FileEntry.h"
#include "platform/PathRename.h"
#include "platform/UnixLinkSupport.h"

#include <cerrno>
#include <cstring>

#if !JUCE_WINDOWS
 #include <sys/stat.h>
#endif

using namespace varnix::installer;
using namespace varnix::installer::test;

namespace
{
class InstallWorkFolderTest : public WindowsShapedBundleTest
{
protected:
    juce::StringArray vst3EntriesBelowVst3Folder() const { return vst3EntriesBelow (vst3Folder, true); }
};
} // namespace

TEST_F (InstallWorkFolderTest, AHostScanningTheVst3FolderFindsOnlyTheWholeBundleAtEveryStep)
{
    const juce::StringArray whole { "Varnix.vst3", "Varnix.vst3/Contents/x86_64-win/Varnix.vst3" };

    for (const bool installedBefore : { false, true })
        for (const bool swapRefused : { false, true })
        {
            SCOPED_TRACE (juce::String (installedBefore ? "an upgrade" : "a fresh install") +
                          (swapRefused ? ", the swap refused" : ", the swap offered"));
            const platform::ScopedPathMoveInterceptor refusal (
                [swapRefused] (platform::PathMove move, const juce::File&, const juce::File&)
                { return swapRefused && move == platform::PathMove::exchange ? EINVAL : 0; });

            auto info = readyToInstall();
            if (installedBefore)
            {
                useWindowsShapedBundle ("old plug-in");
                ASSERT_TRUE (runInstallation (info)) << info.errorText;
            }
            useWindowsShapedBundle ("new plug-in");

            int steps = 0;
            bool stagedInTheWorkFolder = false;
            setInstallStepObserver (
                [&] (InstallStep step, const juce::File& target)
                {
                    ++steps;
                    const auto found = vst3EntriesBelowVst3Folder();
                    EXPECT_TRUE (found.isEmpty() || found == whole) << found.joinIntoString (", ");
                    if (step == InstallStep::staged && target == bundle())
                        stagedInTheWorkFolder = workFolder().getChildFile (".Varnix.vst3.installing").isDirectory();
                });
            const bool installed = runInstallation (info);
            setInstallStepObserver (nullptr);
            ASSERT_TRUE (installed) << info.errorText;
            EXPECT_GT (steps, 5);
            EXPECT_TRUE (stagedInTheWorkFolder);

            EXPECT_EQ (vst3EntriesBelowVst3Folder(), whole);
            EXPECT_EQ (library().loadFileAsString(), "new plug-in");
            EXPECT_FALSE (info.oldPluginHeld);
            EXPECT_EQ (workFolder().getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 0);
            (void)bundle().deleteRecursively();
        }
}

TEST_F (InstallWorkFolderTest, AnOldBundleSetAsideInTheWorkFolderByAStoppedJobGoesBackOrGoes)
{
    useWindowsShapedBundle ("new plug-in");
    auto info = readyToInstall();

    // A job stopped right after it moved the old bundle aside: no bundle in the VST3 folder.
    // The job had made its work folder, for administrators only.
    ASSERT_EQ (platform::makeAdministratorsOnlyFolder (workFolder(), commonData), platform::AdministratorsOnlyFolder::made);
    const auto setAside = workFolder().getChildFile (".Varnix.vst3.replaced");
    ASSERT_TRUE (setAside.getChildFile ("Contents/x86_64-win/Varnix.vst3").create().wasOk());
    ASSERT_TRUE (setAside.getChildFile ("Contents/x86_64-win/Varnix.vst3").replaceWithText ("old plug-in"));
    const auto staged = workFolder().getChildFile (".Varnix.vst3.installing");
    ASSERT_TRUE (staged.getChildFile ("Contents/x86_64-win/Varnix.vst3").create().wasOk());
    ASSERT_TRUE (vst3Folder.createDirectory().wasOk());

    // The next job fails half-way through the new bundle (its second entry needs a folder
    // where the first put a file): the old one is back in place, nothing is left.
    auto failing = testPayload();
    const auto clashing = makeArchive ({ { "Varnix.vst3/Contents/x86_64-win/Varnix.vst3", "new plug-in" },
                                         { "Varnix.vst3/Contents/x86_64-win/Varnix.vst3/inner", "x" } });
    failing.Varnix_Win_zip = { clashing.getData(), clashing.getSize() };
    setInstallPayload (failing);
    EXPECT_FALSE (runInstallation (info));
    EXPECT_EQ (library().loadFileAsString(), "old plug-in");
    EXPECT_EQ (workFolder().getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 0);

    // An old bundle a host held at the last install is still there: it goes now.
    ASSERT_TRUE (workFolder().getChildFile (".Varnix.vst3.replaced2/Contents/x86_64-win/Varnix.vst3").create().wasOk());
    useWindowsShapedBundle ("new plug-in");
    ASSERT_TRUE (runInstallation (info)) << info.errorText;
    EXPECT_EQ (library().loadFileAsString(), "new plug-in");
    EXPECT_EQ (workFolder().getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 0);
}

TEST_F (InstallWorkFolderTest, AWorkFolderOthersCouldChangeIsReplacedAndWhatTheyPutThereNeverInstalled)
{
    // Made beforehand as any program makes a folder, with an "old bundle" set aside in it by
    // a job that seems to have stopped half-way: no bundle is installed.
    ASSERT_TRUE (workFolder().createDirectory().wasOk());
#if !JUCE_WINDOWS
    ASSERT_EQ (::chmod (workFolder().getFullPathName().toRawUTF8(), 0777), 0);
#endif
    const auto planted = workFolder().getChildFile (".Varnix.vst3.replaced/Contents/x86_64-win/Varnix.vst3");
    ASSERT_TRUE (planted.getParentDirectory().createDirectory().wasOk());
    ASSERT_TRUE (planted.replaceWithText ("planted"));
    ASSERT_FALSE (platform::isAdministratorsOnlyFolder (workFolder()));

    useWindowsShapedBundle ("new plug-in");
    auto info = readyToInstall();
    bool stagedInsideIt = false;
    setInstallStepObserver (
        [&] (InstallStep step, const juce::File& target)
        {
            if (step == InstallStep::staged && target == bundle())
                stagedInsideIt = platform::isAdministratorsOnlyFolder (workFolder()) &&
                                 workFolder().getChildFile (".Varnix.vst3.installing").isDirectory() &&
                                 library().existsAsFile() == false;
            // What was set aside there never reaches the VST3 folder.
            EXPECT_NE (library().loadFileAsString(), "planted");
        });
    const bool installed = runInstallation (info);
    setInstallStepObserver (nullptr);
    ASSERT_TRUE (installed) << info.errorText;
    EXPECT_TRUE (stagedInsideIt);
    EXPECT_EQ (library().loadFileAsString(), "new plug-in");
    EXPECT_FALSE (planted.exists());
    EXPECT_TRUE (platform::isAdministratorsOnlyFolder (workFolder()));
    EXPECT_TRUE (info.notices.joinIntoString ("\n").contains ("removed and made again")) << info.notices.joinIntoString ("\n");

    // Taken as it is from now on: the next install says nothing of it.
    ASSERT_TRUE (runInstallation (info)) << info.errorText;
    EXPECT_TRUE (info.notices.isEmpty()) << info.notices.joinIntoString ("\n");
}

TEST_F (InstallWorkFolderTest, AUnixLinkInTheOldBundleAtTheBundleOrAtAWorkNameKeepsItsTargetsFiles)
{
    struct Row
    {
        const char* name;
        bool toFolder;
        bool inVst3Folder; // else in the work folder
        const char* link;
    };
    const Row rows[] = {
        { "a link to a folder inside the old bundle", true, true, "Varnix.vst3/Contents/Resources/linked" },
        { "a link to a file inside the old bundle", false, true, "Varnix.vst3/Contents/Resources/linked.txt" },
        { "the bundle a link to a folder", true, true, "Varnix.vst3" },
        { "the bundle a link to a file", false, true, "Varnix.vst3" },
        { "a link to a folder as the staging folder", true, false, ".Varnix.vst3.installing" },
        { "a link to a file as the staging folder", false, false, ".Varnix.vst3.installing" },
        { "a link to a folder as the old bundle set aside", true, false, ".Varnix.vst3.replaced" },
        { "a link to a file as the old bundle set aside", false, false, ".Varnix.vst3.replaced" },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        ASSERT_TRUE (platformtest::removeWithLinks (bundle()));
        ASSERT_TRUE (platformtest::removeWithLinks (workFolder()));

        const auto elsewhere = root.getChildFile ("elsewhere");
        ASSERT_TRUE (platformtest::removeWithLinks (elsewhere));
        const auto theirs = elsewhere.getChildFile ("Contents/x86_64-win/Varnix.vst3");
        ASSERT_TRUE (theirs.getParentDirectory().createDirectory().wasOk());
        ASSERT_TRUE (theirs.replaceWithText ("someone else's"));

        auto info = readyToInstall();
        useWindowsShapedBundle ("old plug-in");
        ASSERT_TRUE (runInstallation (info)) << info.errorText;

        const auto link = (row.inVst3Folder ? vst3Folder : workFolder()).getChildFile (row.link);
        if (juce::String (row.link) == "Varnix.vst3")
        {
            ASSERT_TRUE (platform::removeEntry (bundle()));
        }
        ASSERT_TRUE (link.getParentDirectory().isDirectory());
        ASSERT_TRUE (platformtest::makeUnixLink (row.toFolder ? elsewhere : theirs, link));

        useWindowsShapedBundle ("new plug-in");
        const bool installed = runInstallation (info);
        EXPECT_EQ (theirs.loadFileAsString(), "someone else's");
        EXPECT_EQ (elsewhere.getChildFile ("Contents").getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 1);
        if (installed)
        {
            EXPECT_EQ (library().loadFileAsString(), "new plug-in");
        }
        else
        {
            // Refused, saying why.
            EXPECT_TRUE (info.errorText.contains ("is a link")) << info.errorText;
        }
#if !JUCE_WINDOWS
        EXPECT_TRUE (installed) << info.errorText; // the link removed, or moved aside, as itself
#endif
    }
    EXPECT_TRUE (platformtest::removeWithLinks (bundle()));
    EXPECT_TRUE (platformtest::removeWithLinks (workFolder()));
}

namespace
{
/** Every listed removal at the next start that no longer names an entry. */
juce::StringArray listedButGone (const juce::StringArray& listed)
{
    juce::StringArray gone;
    for (const auto& path : listed)
        if (juce::File::isAbsolutePath (path) && platform::getPathKind (juce::File (path)) == platform::PathKind::missing)
            gone.add (path);
    return gone;
}

/** The list without entries named twice. */
juce::StringArray withoutRepeats (juce::StringArray listed)
{
#if JUCE_WINDOWS
    listed.removeDuplicates (true);
#else
    listed.removeDuplicates (false);
#endif
    return listed;
}
} // namespace

TEST_F (InstallWorkFolderTest, ALinkInTheOldBundleIsNoHeldPlugIn)
{
    // Under Wine the link is a Unix link, which Wine's calls reach only as its target; on
    // Linux the system would remove it as itself, so its removal is refused as Wine refuses it.
    const platform::ScopedRemovalRefusal asUnderWine (
        [] (const juce::File& entry) { return entry.getFileName().startsWith ("linked") ? ELOOP : 0; });
    // Windows does not swap two folders: the old bundle is set aside by name on both systems.
    const platform::ScopedPathMoveInterceptor noSwap ([] (platform::PathMove move, const juce::File&, const juce::File&)
                                                      { return move == platform::PathMove::exchange ? EINVAL : 0; });

    for (const bool toFolder : { true, false })
    {
        SCOPED_TRACE (toFolder ? "a link to a folder" : "a link to a file");
        ASSERT_TRUE (platformtest::removeWithLinks (bundle()));
        ASSERT_TRUE (platformtest::removeWithLinks (workFolder()));
        const auto elsewhere = root.getChildFile ("elsewhere");
        ASSERT_TRUE (platformtest::removeWithLinks (elsewhere));
        const auto theirs = elsewhere.getChildFile ("Contents/x86_64-win/Varnix.vst3");
        ASSERT_TRUE (theirs.getParentDirectory().createDirectory().wasOk());
        ASSERT_TRUE (theirs.replaceWithText ("someone else's"));

        platform::ScopedRemovalsAtRestart atRestart;
        auto info = readyToInstall();
        useWindowsShapedBundle ("old plug-in");
        ASSERT_TRUE (runInstallation (info)) << info.errorText;
        const auto link = bundle().getChildFile ("Contents/Resources/linked");
        ASSERT_TRUE (link.getParentDirectory().createDirectory().wasOk());
        ASSERT_TRUE (platformtest::makeUnixLink (toFolder ? elsewhere : theirs, link));

        // No host runs: the upgrade puts the new bundle in place, and the old one stays
        // only because of its link.
        useWindowsShapedBundle ("new plug-in");
        ASSERT_TRUE (runInstallation (info)) << info.errorText;
        EXPECT_EQ (library().loadFileAsString(), "new plug-in");
        EXPECT_FALSE (info.oldPluginHeld) << "the job says a host holds the old plug-in";

        // The finish page says what is left, where, and that nothing needs restarting.
        const auto setAside = workFolder().getChildFile (".Varnix.vst3.replaced");
        EXPECT_TRUE (setAside.isDirectory());
        ASSERT_EQ (info.notices.size(), 1) << info.notices.joinIntoString ("\n");
        EXPECT_TRUE (info.notices[0].contains (setAside.getFullPathName())) << info.notices[0];
        EXPECT_TRUE (info.notices[0].contains ("holds a link")) << info.notices[0];
        EXPECT_TRUE (info.notices[0].contains ("nothing needs to be restarted")) << info.notices[0];
        EXPECT_FALSE (info.notices[0].contains ("still has the previous version loaded")) << info.notices[0];

        // A restart would not help: nothing is left to it.
        EXPECT_TRUE (atRestart.list.isEmpty()) << atRestart.list.joinIntoString ("\n");
        EXPECT_EQ (theirs.loadFileAsString(), "someone else's");
        EXPECT_EQ (vst3EntriesBelowVst3Folder(),
                   juce::StringArray ({ "Varnix.vst3", "Varnix.vst3/Contents/x86_64-win/Varnix.vst3" }));
    }
    EXPECT_TRUE (platformtest::removeWithLinks (bundle()));
    EXPECT_TRUE (platformtest::removeWithLinks (workFolder()));
}

TEST_F (InstallWorkFolderTest, RemovalAtRestartOnlyForWhatIsLeftOnce)
{
    // A host holds the installed library (by its file, wherever it is moved) until released.
    bool hostRuns = false;
    juce::String heldContent;
    const platform::ScopedRemovalRefusal host (
        [&] (const juce::File& entry)
        {
            return hostRuns && entry.getFileName() == "Varnix.vst3" && !entry.isAChildOf (vst3Folder) &&
                           entry.existsAsFile() && entry.loadFileAsString() == heldContent
                       ? EACCES
                       : 0;
        });
    const platform::ScopedPathMoveInterceptor noSwap ([] (platform::PathMove move, const juce::File&, const juce::File&)
                                                      { return move == platform::PathMove::exchange ? EINVAL : 0; });

    // Somebody else's removal stays as it is; one the installer asked for long ago, whose
    // entry is gone, is taken out with the first install.
    platform::ScopedRemovalsAtRestart atRestart;
    const auto someoneElses = root.getChildFile ("elsewhere/old.tmp").getFullPathName();
    atRestart.list.add (someoneElses);
    atRestart.list.add (workFolder().getChildFile (".Varnix.vst3.replaced4/Contents").getFullPathName());

    auto info = readyToInstall();
    useWindowsShapedBundle ("plug-in 1");
    ASSERT_TRUE (runInstallation (info)) << info.errorText;
    EXPECT_EQ (atRestart.list, juce::StringArray ({ someoneElses }));

    // Two upgrades while the host holds what was installed before each.
    hostRuns = true;
    for (const auto* version : { "plug-in 2", "plug-in 3" })
    {
        SCOPED_TRACE (version);
        heldContent = library().loadFileAsString();
        useWindowsShapedBundle (version);
        ASSERT_TRUE (runInstallation (info)) << info.errorText;
        EXPECT_TRUE (info.oldPluginHeld);
        EXPECT_EQ (library().loadFileAsString(), version);

        // Every entry of what stays is listed, each once, and nothing that is gone.
        auto listed = atRestart.list;
        listed.removeString (someoneElses);
        EXPECT_FALSE (listed.isEmpty());
        EXPECT_EQ (withoutRepeats (listed), listed) << listed.joinIntoString ("\n");
        EXPECT_EQ (listedButGone (listed), juce::StringArray()) << listed.joinIntoString ("\n");
        for (const auto& path : listed)
            EXPECT_TRUE (juce::File (path).isAChildOf (workFolder())) << path;
        int libraries = 0;
        for (const auto& path : listed)
            libraries += juce::File (path).getFileName() == "Varnix.vst3" && juce::File (path).existsAsFile() ? 1 : 0;
        EXPECT_GE (libraries, 1);
    }

    // The host is closed: the next install removes what it held, and takes its removals back.
    hostRuns = false;
    useWindowsShapedBundle ("plug-in 4");
    ASSERT_TRUE (runInstallation (info)) << info.errorText;
    EXPECT_FALSE (info.oldPluginHeld);
    EXPECT_EQ (workFolder().getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 0);
    EXPECT_EQ (atRestart.list, juce::StringArray ({ someoneElses }));

    // A host that keeps running one old version through two upgrades: the second replaces a
    // version nobody holds, and still asks for the host's restart.
    hostRuns = true;
    heldContent = library().loadFileAsString();
    for (const auto* version : { "plug-in 5", "plug-in 6" })
    {
        SCOPED_TRACE (version);
        useWindowsShapedBundle (version);
        ASSERT_TRUE (runInstallation (info)) << info.errorText;
        EXPECT_TRUE (info.oldPluginHeld);
    }
    hostRuns = false;
}

TEST_F (InstallWorkFolderTest, AHardLinkIsTreatedAsALink)
{
    // Someone else's read-only file, with a second name planted inside the installed bundle
    // and another inside the new one before it moves in.
    const auto elsewhere = root.getChildFile ("elsewhere");
    const auto theirs = elsewhere.getChildFile ("theirs.txt");
    ASSERT_TRUE (elsewhere.createDirectory().wasOk());
    ASSERT_TRUE (theirs.replaceWithText ("someone else's"));
    ASSERT_TRUE (theirs.setReadOnly (true));
    const auto readOnly = [&]
    {
#if JUCE_WINDOWS
        return platform::isMarkedReadOnly (theirs);
#else
        struct stat status {};
        return ::stat (theirs.getFullPathName().toRawUTF8(), &status) == 0 && (status.st_mode & 0222) == 0;
#endif
    };
    ASSERT_TRUE (readOnly());

    const platform::ScopedPathMoveInterceptor noSwap ([] (platform::PathMove move, const juce::File&, const juce::File&)
                                                      { return move == platform::PathMove::exchange ? EINVAL : 0; });
    auto info = readyToInstall();
    useWindowsShapedBundle ("old plug-in");
    ASSERT_TRUE (runInstallation (info)) << info.errorText;
    ASSERT_TRUE (platform::linkPath (theirs, bundle().getChildFile ("Contents/theirs-in-old.txt"))) << std::strerror (errno);

    setInstallStepObserver (
        [&] (InstallStep step, const juce::File& target)
        {
            if (step == InstallStep::staged && target == bundle())
                EXPECT_TRUE (platform::linkPath (theirs, workFolder().getChildFile (".Varnix.vst3.installing/Contents/theirs-in-new.txt")))
                    << std::strerror (errno);
        });
    useWindowsShapedBundle ("new plug-in");
    const bool installed = runInstallation (info);
    setInstallStepObserver (nullptr);
    ASSERT_TRUE (installed) << info.errorText;
    EXPECT_EQ (library().loadFileAsString(), "new plug-in");

    // The file the names stand for is as it was: its read-only mark, which the removal of the
    // old bundle's name would have cleared, and its content; the old name went.
    EXPECT_TRUE (readOnly()) << "the elevated installer changed a file it did not make";
    EXPECT_EQ (theirs.loadFileAsString(), "someone else's");
    EXPECT_FALSE (info.oldPluginHeld);
    const auto oldName = workFolder().getChildFile (".Varnix.vst3.replaced/Contents/theirs-in-old.txt");
#if JUCE_WINDOWS
    // Windows removes no read-only name without clearing the mark, which is the file's: the
    // name stays, and the finish page says so as for a link.
    EXPECT_TRUE (oldName.exists());
    EXPECT_TRUE (info.notices.joinIntoString ("\n").contains ("holds a link")) << info.notices.joinIntoString ("\n");
#else
    EXPECT_FALSE (oldName.exists()); // a name is removed without touching the file's mode
#endif
    (void)theirs.setReadOnly (false);
}
