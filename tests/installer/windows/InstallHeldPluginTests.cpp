// An upgrade while a host holds the installed plug-in's library open, as Windows keeps
// a loaded library: the new bundle takes its place, the old library waits outside the
// VST3 folder until the host lets go, and the next install clears it away.
#include "installer/InstallerTestSupport.h"

#include "installer/engine/InstallEngine.h"
#include "platform/FileEntry.h"
#include "platform/RestartRemovalModel.h"

#include <windows.h>

using namespace varnix::installer;
using namespace varnix::installer::test;

namespace
{
/** The file open as a host has a library it loaded: reading and sharing reading only,
    so that it can be neither written nor deleted while held; or a folder (or file) open as
    another program can have it, sharing nothing. */
struct HeldFile
{
    explicit HeldFile (const juce::File& file, DWORD share = FILE_SHARE_READ)
        : handle (CreateFileW (file.getFullPathName().toWideCharPointer(), GENERIC_READ, share, nullptr,
                               OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_BACKUP_SEMANTICS, nullptr))
    {
    }
    ~HeldFile() { release(); }
    void release()
    {
        if (handle != INVALID_HANDLE_VALUE)
            CloseHandle (handle);
        handle = INVALID_HANDLE_VALUE;
    }
    HANDLE handle;
};

class InstallHeldPluginTest : public WindowsShapedBundleTest
{
protected:
    static juce::StringArray vst3FilesBelow (const juce::File& folder) { return vst3EntriesBelow (folder, false); }
};
} // namespace

TEST_F (InstallHeldPluginTest, AnUpgradeWhileAHostHoldsTheLibraryLeavesOnlyTheNewOneWhereHostsLook)
{
    auto info = readyToInstall();
    useWindowsShapedBundle ("old plug-in");
    ASSERT_TRUE (runInstallation (info)) << info.errorText;

    HeldFile host (library());
    ASSERT_NE (host.handle, INVALID_HANDLE_VALUE);
    ASSERT_FALSE (DeleteFileW (library().getFullPathName().toWideCharPointer())) << "the file is not held";

    useWindowsShapedBundle ("new plug-in");
    ASSERT_TRUE (runInstallation (info)) << info.errorText;
    EXPECT_TRUE (info.oldPluginHeld);
    EXPECT_EQ (vst3FilesBelow (vst3Folder), juce::StringArray ({ "Varnix.vst3/Contents/x86_64-win/Varnix.vst3" }));
    EXPECT_EQ (library().loadFileAsString(), "new plug-in");
    // The old one waits outside the VST3 folder.
    EXPECT_EQ (vst3FilesBelow (workFolder()).size(), 1);

    // The host closed: the next install clears it away.
    host.release();
    ASSERT_TRUE (runInstallation (info)) << info.errorText;
    EXPECT_FALSE (info.oldPluginHeld);
    EXPECT_EQ (vst3FilesBelow (vst3Folder), juce::StringArray ({ "Varnix.vst3/Contents/x86_64-win/Varnix.vst3" }));
    EXPECT_EQ (workFolder().getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 0);
}

namespace
{
/** The old bundles set aside in the folder, each under a name of its job's own. */
juce::Array<juce::File> setAsideBundlesIn (const juce::File& folder)
{
    juce::Array<juce::File> found;
    for (const auto& name : platform::listEntryNames (folder))
        if (name.startsWith (".Varnix.vst3.replaced-"))
            found.add (folder.getChildFile (name));
    return found;
}
} // namespace

TEST_F (InstallHeldPluginTest, RemovalAtRestartOnlyAppendsToTheSystemsListAndEveryEntryGoesAtTheNextStart)
{
    // Another program asks the system for removals at its next start while the jobs run, as
    // Windows Update or another installer does, between two of the job's steps.
    int added = 0;
    juce::String theirs;
    setInstallStepObserver (
        [&] (InstallStep step, const juce::File& target)
        {
            if (step != InstallStep::staged || target != bundle())
                return;
            const auto file = root.getChildFile ("elsewhere/theirs-" + juce::String (++added) + ".tmp");
            EXPECT_TRUE (file.create().wasOk());
            theirs = file.getFullPathName();
            EXPECT_TRUE (MoveFileExW (theirs.toWideCharPointer(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT))
                << GetLastError();
        });
    const auto install = [&] (const char* version)
    {
        const auto before = platform::listRemovalsAtRestart();
        auto info = readyToInstall();
        useWindowsShapedBundle (version);
        const bool installed = runInstallation (info);
        EXPECT_TRUE (installed) << info.errorText;
        EXPECT_EQ (library().loadFileAsString(), version);
        // The system's list only grew: the other program's removal is there still.
        const auto after = platform::listRemovalsAtRestart();
        EXPECT_TRUE (platformtest::onlyAppended (before, after)) << after.joinIntoString ("\n");
        EXPECT_TRUE (after.contains (theirs, true)) << theirs;
        return info;
    };

    EXPECT_FALSE (install ("plug-in 1").oldPluginHeld);

    // Two upgrades while a host holds the first library: every entry of what it holds goes
    // at the next start, each folder after what is in it.
    HeldFile host (library());
    ASSERT_NE (host.handle, INVALID_HANDLE_VALUE);
    juce::StringArray listedOfOurs;
    for (const auto* version : { "plug-in 2", "plug-in 3" })
    {
        SCOPED_TRACE (version);
        EXPECT_TRUE (install (version).oldPluginHeld);
        const auto setAside = setAsideBundlesIn (workFolder());
        EXPECT_EQ (setAside.size(), 1);
        const auto listed = platform::listRemovalsAtRestart();
        for (const auto& bundleSetAside : setAside)
            EXPECT_EQ (platformtest::leftAfterTheNextStart (listed, bundleSetAside), juce::StringArray())
                << listed.joinIntoString ("\n");
        for (const auto& path : listed)
            if (juce::File::isAbsolutePath (path) && juce::File (path).isAChildOf (workFolder()))
                listedOfOurs.addIfNotAlreadyThere (path);
    }
    EXPECT_FALSE (listedOfOurs.isEmpty());

    // The host closed: the next installs clear it away, and set aside under names of their
    // own: what the earlier jobs listed names none of their entries.
    host.release();
    for (const auto* version : { "plug-in 4", "plug-in 5" })
    {
        SCOPED_TRACE (version);
        EXPECT_FALSE (install (version).oldPluginHeld);
        for (const auto& path : listedOfOurs)
            EXPECT_FALSE (juce::File (path).exists()) << path;
    }
    EXPECT_EQ (workFolder().getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 0);
    setInstallStepObserver (nullptr);
}

TEST_F (InstallHeldPluginTest, TheInstalledBundlesFolderHeldOpenIsNamedInUseByAnotherProgramWithItsPathOnce)
{
    auto info = readyToInstall();
    useWindowsShapedBundle ("old plug-in");
    ASSERT_TRUE (runInstallation (info)) << info.errorText;

    // Another program has the bundle's folder open and shares nothing: the system refuses its
    // move with a sharing violation, however long the job tries again.
    HeldFile folder (bundle(), 0);
    ASSERT_NE (folder.handle, INVALID_HANDLE_VALUE) << GetLastError();
    useWindowsShapedBundle ("new plug-in");
    EXPECT_FALSE (runInstallation (info));

    const auto path = bundle().getFullPathName();
    const auto& text = info.errorText;
    EXPECT_TRUE (text.startsWith ("Couldn't replace the installed Varnix.vst3: the folder is in use by another program:\n" +
                                  path + "\n\nReason:\n"))
        << text;
    EXPECT_EQ (text.indexOf (path), text.lastIndexOf (path)) << text;
    EXPECT_FALSE (text.contains ("Couldn't copy new file")) << text;
    EXPECT_FALSE (text.contains ("Permission denied")) << text;
    EXPECT_EQ (library().loadFileAsString(), "old plug-in");

    // Once the program lets go, the install goes through.
    folder.release();
    ASSERT_TRUE (runInstallation (info)) << info.errorText;
    EXPECT_EQ (library().loadFileAsString(), "new plug-in");
}

TEST_F (InstallHeldPluginTest, AFileOfAnEarlierInstallsLeftoverHeldOpenIsNamedByItsOwnPath)
{
    auto info = readyToInstall();
    useWindowsShapedBundle ("old plug-in");
    ASSERT_TRUE (runInstallation (info)) << info.errorText;

    // What an interrupted install left staged in the work folder, its library held by a host
    // that loaded it from there.
    const auto leftover = workFolder().getChildFile (".Varnix.vst3.installing/Contents/x86_64-win/Varnix.vst3");
    ASSERT_TRUE (leftover.getParentDirectory().createDirectory().wasOk());
    ASSERT_TRUE (leftover.replaceWithText ("an interrupted install's"));
    HeldFile host (leftover);
    ASSERT_NE (host.handle, INVALID_HANDLE_VALUE) << GetLastError();

    useWindowsShapedBundle ("new plug-in");
    EXPECT_FALSE (runInstallation (info));
    const auto path = leftover.getFullPathName();
    const auto& text = info.errorText;
    EXPECT_TRUE (text.startsWith ("Couldn't remove what an earlier installation left: a file of it is in use by "
                                  "another program:\n" +
                                  path + "\n\nReason:\n"))
        << text;
    EXPECT_EQ (text.indexOf (path), text.lastIndexOf (path)) << text;
    EXPECT_FALSE (text.contains ("Permission denied")) << text;
    EXPECT_EQ (library().loadFileAsString(), "old plug-in");

    host.release();
    ASSERT_TRUE (runInstallation (info)) << info.errorText;
    EXPECT_EQ (library().loadFileAsString(), "new plug-in");
}
