// Where the install job stages a bundle and sets the old one aside: outside the VST3
// folder that hosts search, so that no host ever finds a second, a partial or an old
// plug-in there. The payload has the Windows shape, whose library is itself a "*.vst3"
// file that a Windows host takes wherever it lies below the VST3 folder.
#include "installer/InstallerTestSupport.h"

#include "installer/engine/InstallEngine.h"
#include "platform/PathRename.h"

#include <cerrno>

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
