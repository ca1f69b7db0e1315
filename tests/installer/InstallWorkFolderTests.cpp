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
#include "platform/RestartRemovalModel.h"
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

    /** No bundle, no work folder, and someone else's files out of the installer's reach:
        "elsewhere/Contents/x86_64-win/Varnix.vst3". */
    bool startAfresh()
    {
        const auto theirs = root.getChildFile ("elsewhere/Contents/x86_64-win/Varnix.vst3");
        return platformtest::removeWithLinks (bundle()) && platformtest::removeWithLinks (workFolder()) &&
               platformtest::removeWithLinks (root.getChildFile ("elsewhere")) &&
               theirs.getParentDirectory().createDirectory().wasOk() && theirs.replaceWithText ("someone else's");
    }

    /** The old bundles set aside in the work folder, each under a name of its job's own. */
    juce::Array<juce::File> setAsideBundles() const
    {
        juce::Array<juce::File> found;
        for (const auto& name : platform::listEntryNames (workFolder()))
            if (name.startsWith (".Varnix.vst3.replaced-"))
                found.add (workFolder().getChildFile (name));
        return found;
    }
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
    const auto setAside = workFolder().getChildFile (".Varnix.vst3.replaced-0123456789abcdef");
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

    // An old bundle a host held at an earlier version's install is still there: it goes now.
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
        const auto elsewhere = root.getChildFile ("elsewhere");
        const auto theirs = elsewhere.getChildFile ("Contents/x86_64-win/Varnix.vst3");
        ASSERT_TRUE (startAfresh());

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


TEST_F (InstallWorkFolderTest, ALinkInTheOldBundleIsNamedAndIsNoHeldPlugInUnlessAHostHoldsItToo)
{
    // Under Wine the link is a Unix link, which Wine's calls reach only as its target; on
    // Linux the system would remove it as itself, so its removal is refused as Wine refuses it.
    // A host that runs holds the old library, wherever it is moved.
    bool hostRuns = false;
    const platform::ScopedRemovalRefusal asUnderWine (
        [&hostRuns] (const juce::File& entry)
        {
            if (entry.getFileName().startsWith ("linked"))
                return ELOOP;
            return hostRuns && entry.getFileName() == "Varnix.vst3" && entry.existsAsFile() &&
                           entry.loadFileAsString() == "old plug-in"
                       ? EACCES
                       : 0;
        });
    // Windows does not swap two folders: the old bundle is set aside by name on both systems.
    const platform::ScopedPathMoveInterceptor noSwap ([] (platform::PathMove move, const juce::File&, const juce::File&)
                                                      { return move == platform::PathMove::exchange ? EINVAL : 0; });

    struct Row
    {
        const char* name;
        bool toFolder;
        bool held;
    };
    const Row rows[] = {
        { "a link to a folder", true, false },
        { "a link to a file", false, false },
        { "a link to a folder, the old library held by a host", true, true },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        hostRuns = false;
        const auto elsewhere = root.getChildFile ("elsewhere");
        const auto theirs = elsewhere.getChildFile ("Contents/x86_64-win/Varnix.vst3");
        ASSERT_TRUE (startAfresh());

        platform::ScopedRemovalsAtRestart atRestart;
        auto info = readyToInstall();
        useWindowsShapedBundle ("old plug-in");
        ASSERT_TRUE (runInstallation (info)) << info.errorText;
        const auto link = bundle().getChildFile ("Contents/Resources/linked");
        ASSERT_TRUE (link.getParentDirectory().createDirectory().wasOk());
        ASSERT_TRUE (platformtest::makeUnixLink (row.toFolder ? elsewhere : theirs, link));

        // The upgrade puts the new bundle in place, and the old one stays because of its link
        // (and, where a host runs, of the library it holds).
        hostRuns = row.held;
        useWindowsShapedBundle ("new plug-in");
        ASSERT_TRUE (runInstallation (info)) << info.errorText;
        EXPECT_EQ (library().loadFileAsString(), "new plug-in");
        EXPECT_EQ (info.oldPluginHeld, row.held);

        // The finish page says what is left, where, and names the link the user is to
        // remove; that nothing needs restarting only where no host holds anything.
        const auto setAside = setAsideBundles();
        ASSERT_EQ (setAside.size(), 1);
        ASSERT_EQ (info.notices.size(), 1) << info.notices.joinIntoString ("\n");
        const auto notice = info.notices[0];
        EXPECT_TRUE (notice.contains (setAside[0].getFullPathName())) << notice;
        EXPECT_TRUE (notice.contains (setAside[0].getChildFile ("Contents/Resources/linked").getFullPathName() +
                                      " is a link"))
            << notice;
        EXPECT_EQ (notice.contains ("nothing needs to be restarted"), !row.held) << notice;

        // Without a host, a restart would not help: nothing is left to it.
        if (!row.held)
        {
            EXPECT_TRUE (atRestart.list.isEmpty()) << atRestart.list.joinIntoString ("\n");
        }
        else
        {
            EXPECT_TRUE (atRestart.list.contains (
                setAside[0].getChildFile ("Contents/x86_64-win/Varnix.vst3").getFullPathName()))
                << atRestart.list.joinIntoString ("\n");
        }
        EXPECT_EQ (theirs.loadFileAsString(), "someone else's");
        EXPECT_EQ (vst3EntriesBelowVst3Folder(),
                   juce::StringArray ({ "Varnix.vst3", "Varnix.vst3/Contents/x86_64-win/Varnix.vst3" }));
    }
    hostRuns = false;
    EXPECT_TRUE (platformtest::removeWithLinks (bundle()));
    EXPECT_TRUE (platformtest::removeWithLinks (workFolder()));
}

TEST_F (InstallWorkFolderTest, RemovalAtRestartOnlyAppendsToTheSystemsListAndEveryEntryGoesAtTheNextStart)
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

    // The system's list holds another program's removal, and one the installer asked for long
    // ago whose entry is gone; other programs add theirs while the jobs run.
    platform::ScopedRemovalsAtRestart atRestart;
    atRestart.list.add (root.getChildFile ("elsewhere/old.tmp").getFullPathName());
    atRestart.list.add (workFolder().getChildFile (".Varnix.vst3.replaced4/Contents").getFullPathName());
    int added = 0;
    setInstallStepObserver (
        [&] (InstallStep step, const juce::File& target)
        {
            if (step == InstallStep::staged && target == bundle())
                atRestart.list.add (root.getChildFile ("elsewhere/theirs-" + juce::String (++added) + ".tmp")
                                        .getFullPathName());
        });
    const auto install = [&] (const char* version)
    {
        const auto before = atRestart.list;
        auto info = readyToInstall();
        useWindowsShapedBundle (version);
        const bool installed = runInstallation (info);
        EXPECT_TRUE (installed) << info.errorText;
        // Nothing of what was listed is ever taken out or changed, the entry another program
        // added during the job included.
        EXPECT_TRUE (platformtest::onlyAppended (before, atRestart.list)) << atRestart.list.joinIntoString ("\n");
        EXPECT_TRUE (atRestart.list.contains (root.getChildFile ("elsewhere/theirs-" + juce::String (added) + ".tmp")
                                                  .getFullPathName()));
        return info;
    };

    EXPECT_FALSE (install ("plug-in 1").oldPluginHeld);

    // Two upgrades while the host holds what was installed before each.
    hostRuns = true;
    juce::StringArray listedOfOurs;
    juce::Array<juce::File> setAsideByEarlierJobs;
    for (const auto* version : { "plug-in 2", "plug-in 3" })
    {
        SCOPED_TRACE (version);
        heldContent = library().loadFileAsString();
        EXPECT_TRUE (install (version).oldPluginHeld);
        EXPECT_EQ (library().loadFileAsString(), version);

        // What the host holds goes at the next start, every entry of it, whatever the list
        // held before; each set aside under a name no other job used.
        const auto setAside = setAsideBundles();
        ASSERT_FALSE (setAside.isEmpty());
        for (const auto& bundleSetAside : setAside)
        {
            EXPECT_EQ (platformtest::leftAfterTheNextStart (atRestart.list, bundleSetAside), juce::StringArray())
                << atRestart.list.joinIntoString ("\n");
            setAsideByEarlierJobs.addIfNotAlreadyThere (bundleSetAside);
        }
        for (const auto& path : atRestart.list)
            if (juce::File (path).isAChildOf (workFolder()))
                listedOfOurs.addIfNotAlreadyThere (path);
    }
    EXPECT_EQ (setAsideByEarlierJobs.size(), 2) << "two jobs, one name";

    // The host is closed: the next installs remove what it held. Later jobs set aside under
    // names of their own: no entry an earlier job listed names any of their entries.
    hostRuns = false;
    EXPECT_FALSE (install ("plug-in 4").oldPluginHeld);
    EXPECT_EQ (workFolder().getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 0);
    hostRuns = true;
    heldContent = library().loadFileAsString();
    for (const auto* version : { "plug-in 5", "plug-in 6" })
    {
        SCOPED_TRACE (version);
        // A host that keeps running one old version through two upgrades: the second
        // replaces a version nobody holds, and still asks for the host's restart.
        EXPECT_TRUE (install (version).oldPluginHeld);
        for (const auto& path : listedOfOurs)
            EXPECT_EQ (platform::getPathKind (juce::File (path)), platform::PathKind::missing) << path;
    }
    hostRuns = false;
    setInstallStepObserver (nullptr);
}

TEST_F (InstallWorkFolderTest, AHardLinkIsTreatedAsALinkWhateverTheSystemDoesWithItsReadOnlyName)
{
    // Someone else's read-only file, with a second name planted inside the installed bundle
    // and another inside the new one before it moves in.
    const auto elsewhere = root.getChildFile ("elsewhere");
    const auto theirs = elsewhere.getChildFile ("theirs.txt");
    const auto readOnly = [&]
    {
#if JUCE_WINDOWS
        return platform::isMarkedReadOnly (theirs);
#else
        struct stat status {};
        return ::stat (theirs.getFullPathName().toRawUTF8(), &status) == 0 && (status.st_mode & 0222) == 0;
#endif
    };

    // What this system does with a read-only name of a file that has others, asked of it: it
    // removes the name and keeps the mark (Linux; Windows 10 1809 and later on NTFS, with
    // FILE_DISPOSITION_FLAG_IGNORE_READONLY_ATTRIBUTE), or it cannot without clearing the mark
    // (Wine, older Windows), and the name stays. The second row stands for the other system
    // whichever this one is: the name's removal refused as such a system refuses it.
    const bool systemRemovesTheName = [&]
    {
        const auto probe = root.getChildFile ("probe/file.txt");
        const auto secondName = root.getChildFile ("probe/second-name.txt");
        EXPECT_TRUE (probe.getParentDirectory().createDirectory().wasOk());
        EXPECT_TRUE (probe.replaceWithText ("probe"));
        EXPECT_TRUE (probe.setReadOnly (true));
        EXPECT_TRUE (platform::linkPath (probe, secondName)) << std::strerror (errno);
        const bool removed = platform::removeEntry (secondName);
        (void)probe.setReadOnly (false);
        (void)platform::removeEntry (probe.getParentDirectory());
        return removed;
    }();
    RecordProperty ("systemRemovesAReadOnlyHardLinksName", systemRemovesTheName ? "yes" : "no");

    struct Row
    {
        const char* name;
        bool refusedAsByASystemThatCannot;
    };
    const Row rows[] = { { "as this system does", false }, { "as a system that cannot remove the name", true } };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        const bool nameGoes = systemRemovesTheName && !row.refusedAsByASystemThatCannot;
        const platform::ScopedRemovalRefusal refusal (
            [&row] (const juce::File& entry)
            { return row.refusedAsByASystemThatCannot && entry.getFileName() == "theirs-in-old.txt" ? ELOOP : 0; });

        ASSERT_TRUE (platformtest::removeWithLinks (bundle()));
        ASSERT_TRUE (platformtest::removeWithLinks (workFolder()));
        if (theirs.exists())
            (void)theirs.setReadOnly (false);
        ASSERT_TRUE (platformtest::removeWithLinks (elsewhere));
        ASSERT_TRUE (elsewhere.createDirectory().wasOk());
        ASSERT_TRUE (theirs.replaceWithText ("someone else's"));
        ASSERT_TRUE (theirs.setReadOnly (true));
        ASSERT_TRUE (readOnly());

        const platform::ScopedPathMoveInterceptor noSwap (
            [] (platform::PathMove move, const juce::File&, const juce::File&)
            { return move == platform::PathMove::exchange ? EINVAL : 0; });
        auto info = readyToInstall();
        useWindowsShapedBundle ("old plug-in");
        ASSERT_TRUE (runInstallation (info)) << info.errorText;
        ASSERT_TRUE (platform::linkPath (theirs, bundle().getChildFile ("Contents/theirs-in-old.txt")))
            << std::strerror (errno);

        setInstallStepObserver (
            [&] (InstallStep step, const juce::File& target)
            {
                if (step == InstallStep::staged && target == bundle())
                {
                    EXPECT_TRUE (platform::linkPath (
                        theirs, workFolder().getChildFile (".Varnix.vst3.installing/Contents/theirs-in-new.txt")))
                        << std::strerror (errno);
                }
            });
        useWindowsShapedBundle ("new plug-in");
        const bool installed = runInstallation (info);
        setInstallStepObserver (nullptr);
        ASSERT_TRUE (installed) << info.errorText;
        EXPECT_EQ (library().loadFileAsString(), "new plug-in");

        // The file the names stand for is as it was: its read-only mark, which the removal of
        // the old bundle's name would have cleared, and its content.
        EXPECT_TRUE (readOnly()) << "the elevated installer changed a file it did not make";
        EXPECT_EQ (theirs.loadFileAsString(), "someone else's");
        EXPECT_FALSE (info.oldPluginHeld);

        const auto setAside = setAsideBundles();
        if (nameGoes)
        {
            // The old name went with the old bundle; nothing to say.
            EXPECT_TRUE (setAside.isEmpty());
            EXPECT_TRUE (info.notices.isEmpty()) << info.notices.joinIntoString ("\n");
        }
        else
        {
            // The name stays, and the finish page names it (not only the folder it lies in),
            // as for a link.
            ASSERT_EQ (setAside.size(), 1);
            const auto oldName = setAside[0].getChildFile ("Contents/theirs-in-old.txt");
            EXPECT_TRUE (oldName.exists());
            ASSERT_EQ (info.notices.size(), 1) << info.notices.joinIntoString ("\n");
            EXPECT_TRUE (info.notices[0].contains (oldName.getFullPathName() + " is a link")) << info.notices[0];
            EXPECT_TRUE (info.notices[0].contains ("nothing needs to be restarted")) << info.notices[0];
        }
    }
    (void)theirs.setReadOnly (false);
}

TEST_F (InstallWorkFolderTest, AFailurePageSaysOnceWhatFailedUnderAHeadingThatNamesIt)
{
    // Links the system reaches only as what they lead to (as Wine reaches a Unix link): one
    // planted at the staging folder's name, and an installed bundle that is one.
    struct Row
    {
        const char* name;
        const char* link;        // below the work folder, else the bundle itself
        const char* heading;
    };
    const Row rows[] = {
        { "a link at the staging folder", ".Varnix.vst3.installing",
          "Couldn't prepare the new Varnix.vst3: the folder it is prepared in is a link to another place:\n" },
        { "the installed bundle a link", nullptr, "Couldn't set the installed Varnix.vst3 aside: it is a link to another place:\n" },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        const auto elsewhere = root.getChildFile ("elsewhere");
        ASSERT_TRUE (startAfresh());

        auto info = readyToInstall();
        useWindowsShapedBundle ("old plug-in");
        ASSERT_TRUE (runInstallation (info)) << info.errorText;
        const auto link = row.link != nullptr ? workFolder().getChildFile (row.link) : bundle();
        if (row.link == nullptr)
        {
            ASSERT_TRUE (platform::removeEntry (bundle()));
        }
        ASSERT_TRUE (platformtest::makeUnixLink (elsewhere, link));

        const platform::ScopedRemovalRefusal asUnderWine ([&] (const juce::File& entry)
                                                          { return entry == link ? ELOOP : 0; });
        const platform::ScopedPathMoveInterceptor asUnderWineToo (
            [&] (platform::PathMove move, const juce::File& from, const juce::File&)
            { return move == platform::PathMove::exchange ? EINVAL : from == link ? ELOOP : 0; });
        useWindowsShapedBundle ("new plug-in");
        EXPECT_FALSE (runInstallation (info));

        // The heading says what failed, the link's path follows, the reason once; the
        // finish page says nothing of it besides.
        const auto path = link.getFullPathName();
        EXPECT_TRUE (info.errorText.startsWith (juce::String (row.heading) + path + "\n\nReason:\n")) << info.errorText;
        EXPECT_EQ (info.errorText.indexOf (path), info.errorText.lastIndexOf (path)) << info.errorText;
        EXPECT_EQ (info.errorText.indexOf ("neither follows"), info.errorText.lastIndexOf ("neither follows"));
        for (const auto& notice : info.notices)
            EXPECT_FALSE (notice.contains (path)) << notice;
        EXPECT_TRUE (elsewhere.getChildFile ("Contents").isDirectory());
    }
    EXPECT_TRUE (platformtest::removeWithLinks (bundle()));
    EXPECT_TRUE (platformtest::removeWithLinks (workFolder()));
}

TEST_F (InstallWorkFolderTest, AFolderOrFileInUseIsNamedAsInUseByAnotherProgramWithItsPathOnce)
{
    // Another program has an entry the job works on open and does not share it (on Windows
    // the system's sharing or lock violation), or the permissions deny: the finish page says
    // which, under a heading that names what failed, the entry's path once.
    const auto leftoverFile =
        workFolder().getChildFile (".Varnix.vst3.installing/Contents/x86_64-win/Varnix.vst3");
    struct Row
    {
        const char* name;
        int renameRefusal;     // the installed bundle's move aside
        int leftoverRefusal;   // the removal of a file an earlier install left staged
        juce::String heading;  // then the path
        juce::File path;
        bool inUse;
    };
    const Row rows[] = {
        { "the installed bundle in use", EBUSY, 0,
          "Couldn't replace the installed Varnix.vst3: the folder is in use by another program:\n", bundle(), true },
        { "a file of an earlier install's leftover in use", 0, EBUSY,
          "Couldn't remove what an earlier installation left: a file of it is in use by another program:\n",
          leftoverFile, true },
        { "a file of an earlier install's leftover denied by its permissions", 0, EACCES,
          "Couldn't remove what an earlier installation left:\n", leftoverFile.getParentDirectory().getParentDirectory()
                                                                     .getParentDirectory(), false },
        { "the installed bundle denied by its permissions", EACCES, 0,
          "Couldn't replace the installed Varnix.vst3:\n", bundle(), false },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        ASSERT_TRUE (startAfresh());
        auto info = readyToInstall();
        useWindowsShapedBundle ("old plug-in");
        ASSERT_TRUE (runInstallation (info)) << info.errorText;
        if (row.leftoverRefusal != 0)
        {
            ASSERT_TRUE (leftoverFile.getParentDirectory().createDirectory().wasOk());
            ASSERT_TRUE (leftoverFile.replaceWithText ("an earlier install's"));
        }

        const platform::ScopedRemovalRefusal held ([&] (const juce::File& entry)
                                                   { return entry == leftoverFile ? row.leftoverRefusal : 0; });
        const platform::ScopedPathMoveInterceptor moves (
            [&] (platform::PathMove move, const juce::File& from, const juce::File&)
            { return move == platform::PathMove::exchange ? EINVAL : from == bundle() ? row.renameRefusal : 0; });
        useWindowsShapedBundle ("new plug-in");
        EXPECT_FALSE (runInstallation (info));

        const auto path = row.path.getFullPathName();
        const auto& text = info.errorText;
        EXPECT_TRUE (text.startsWith (row.heading + path + "\n\nReason:\n")) << text;
        EXPECT_EQ (text.indexOf (path), text.lastIndexOf (path)) << text;
        EXPECT_FALSE (text.contains ("Couldn't copy new file")) << text;
        EXPECT_EQ (text.contains ("Permission denied"), !row.inUse) << text;
        EXPECT_EQ (text.contains ("in use by another program"), row.inUse) << text;
        // The installed bundle stays as it was.
        EXPECT_EQ (library().loadFileAsString(), "old plug-in");
    }
    EXPECT_TRUE (platformtest::removeWithLinks (bundle()));
    EXPECT_TRUE (platformtest::removeWithLinks (workFolder()));
}
