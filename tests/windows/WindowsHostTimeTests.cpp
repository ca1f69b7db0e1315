// The Windows bundle VarnixVST.vst3 against hosts that do what hosts do with their timeline,
// in the Windows build of the headless host under Wine: the same checks as the Linux bundle
// tests (bundle/HostTimeChecks.h) and the model of the hosts played through it
// (bundle/HostModelThroughHosts.h). Every conversion to samples there is Windows' own: its
// long has 32 bits.
#include "bundle/HostModelThroughHosts.h"
#include "bundle/HostTimeChecks.h"
#include "windows/WineSupport.h"

using winetest::windowsPath;

namespace
{
class WindowsHostTime : public ::testing::Test
{
protected:
    WindowsHostTime() { (void) folder.createDirectory(); }
    ~WindowsHostTime() override { (void) folder.deleteRecursively(); }

    /** The Windows host on the Windows bundle under Wine, with a data root of its own, given
        two minutes (a run takes seconds; a plug-in that never returns from a block is ended). */
    bundletest::HostResult runWindows (const juce::StringArray& options) const
    {
        juce::StringArray command { "timeout", "120" };
        command.addArray (winetest::wineCommand (VARNIX_WINDOWS_HOST, { "VARNIX_DATA_ROOT=" + windowsPath (folder) }));
        return bundletest::runHostCommand (command, windowsPath (juce::File (VARNIX_WINDOWS_BUNDLE_VARNIXVST)), options);
    }

    hosttimetest::HostCommand host() const
    {
        return [this] (const juce::StringArray& options) { return runWindows (options); };
    }

    juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                            .getChildFile ("varnix-windows-host-time-" + juce::Uuid().toString());
};

using HostModelVst3Windows = WindowsHostTime;
} // namespace

TEST_F (WindowsHostTime, ALoopThatWrapsInsideABlockPlaysEverySixteenthOnTheGrid)
{
    hosttimetest::checkLoopsPlayEverySixteenthOnTheGrid (host());
}

TEST_F (WindowsHostTime, ALoopWithoutLoopPointsWrapsAsAJump)
{
    hosttimetest::checkALoopWithoutPointsWrapsAsAJump (host(), { "--loop", "0:4", "--loop-without-points" });
}

TEST_F (WindowsHostTime, APositionThatWobblesEveryBlockPlaysEverySixteenthWithinTheWobble)
{
    for (const auto wobble : { 64LL, 375LL })
        hosttimetest::checkAWobblingPositionPlaysEverySixteenthWithinTheWobble (host(), wobble, 1);
}

TEST_F (WindowsHostTime, AStartAtBeatMinus120PlaysFromTheFirstBeatOn)
{
    hosttimetest::checkAStartFarBeforeZeroPlaysFromTheFirstBeat (host(), { "--position", "-120" });
}

TEST_F (WindowsHostTime, OneBlockAtARunawayTempoWritesFewEventsEndsAtOnceAndTheNotesComeBackOnTheGrid)
{
    hosttimetest::checkOneBlockAtARunawayTempo (host(), 512, 120.0, "120");
    hosttimetest::checkOneBlockAtARunawayTempo (host(), 2048, 97.3, "97.3");
}

TEST_F (WindowsHostTime, ARampGivenWithItsFirstTempoPlaysEverySixteenthInOrderOnItsGrid)
{
    const auto path = [] (const juce::File& file) { return windowsPath (file); };
    hosttimetest::checkARampGivenWithItsFirstTempo (host(), 8192, 1.0 / 32.0, path);
    hosttimetest::checkARampGivenWithItsFirstTempo (host(), 1024, 1.0 / 100.0, path);
}

TEST_F (WindowsHostTime, ATempoStepReportedLateLosesNoSixteenth)
{
    const auto path = [] (const juce::File& file) { return windowsPath (file); };
    for (const int blocksLate : { 1, 3 })
        hosttimetest::checkATempoStepReportedLate (host(), blocksLate, path);
}

TEST_F (HostModelVst3Windows, EverySeedPlaysEverySixteenthOnce)
{
    const auto state = folder.getChildFile ("pattern.vst3state");
    ASSERT_TRUE (bundletest::writeHostState (state, hostmodeltest::modelPatternChunk()));
    hostmodeltest::playSeeds ([this] (const juce::File& script, const juce::File& stateFile)
                              { return runWindows ({ "--timeline", windowsPath (script), "--state-in", windowsPath (stateFile) }); },
                              folder, state, varnix::hostmodel::seedsToRun (600001, 100), hostmodeltest::vst3Hosts(),
                              true, 50);
}
