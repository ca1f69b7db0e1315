// An upgrade while a host holds the installed plug-in's library open, as Windows keeps
// a loaded library: the new bundle takes its place, the old library waits outside the
// VST3 folder until the host lets go, and the next install clears it away.
#include "installer/InstallerTestSupport.h"

#include "installer/engine/InstallEngine.h"
#include "platform/FileEntry.h"

#include <windows.h>

using namespace varnix::installer;
using namespace varnix::installer::test;

namespace
{
/** The file open as a host has a library it loaded: reading and sharing reading only,
    so that it can be neither written nor deleted while held. */
struct HeldFile
{
    explicit HeldFile (const juce::File& file)
        : handle (CreateFileW (file.getFullPathName().toWideCharPointer(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                               OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr))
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
/** The system's removals at its next start (PendingFileRenameOperations) below the folder. */
juce::StringArray removalsAtRestartBelow (const juce::File& folder)
{
    juce::StringArray below;
    for (const auto& path : platform::listRemovalsAtRestart())
        if (juce::File::isAbsolutePath (path) && juce::File (path).isAChildOf (folder))
            below.add (path);
    return below;
}
} // namespace

TEST_F (InstallHeldPluginTest, RemovalAtRestartOnlyForWhatIsLeftOnceInTheSystemsList)
{
    ASSERT_TRUE (platform::cancelRemovalAtRestart (root));
    auto info = readyToInstall();
    useWindowsShapedBundle ("plug-in 1");
    ASSERT_TRUE (runInstallation (info)) << info.errorText;
    EXPECT_TRUE (removalsAtRestartBelow (root).isEmpty());

    // Two upgrades while a host holds the first library.
    HeldFile host (library());
    ASSERT_NE (host.handle, INVALID_HANDLE_VALUE);
    juce::StringArray first;
    for (const auto* version : { "plug-in 2", "plug-in 3" })
    {
        SCOPED_TRACE (version);
        useWindowsShapedBundle (version);
        ASSERT_TRUE (runInstallation (info)) << info.errorText;
        EXPECT_EQ (library().loadFileAsString(), version);

        const auto listed = removalsAtRestartBelow (root);
        auto once = listed;
        once.removeDuplicates (true);
        EXPECT_EQ (once, listed) << listed.joinIntoString ("\n");
        EXPECT_FALSE (listed.isEmpty());
        for (const auto& path : listed)
        {
            EXPECT_TRUE (juce::File (path).exists()) << path << " is listed but gone";
            EXPECT_TRUE (juce::File (path).isAChildOf (workFolder())) << path;
        }
        if (first.isEmpty())
            first = listed;
        else
            EXPECT_EQ (listed, first) << "only the held library's bundle is left to the system";
    }

    // The host closed: two installs in a row leave nothing in the system's list.
    host.release();
    for (const auto* version : { "plug-in 4", "plug-in 5" })
    {
        useWindowsShapedBundle (version);
        ASSERT_TRUE (runInstallation (info)) << info.errorText;
        EXPECT_FALSE (info.oldPluginHeld);
        EXPECT_EQ (removalsAtRestartBelow (root), juce::StringArray()) << version;
    }
    EXPECT_EQ (workFolder().getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 0);
}
