// The model of the hosts played through both formats' real entry points: VarnixVST.vst3 in the
// project's VST3 host (JUCE's VST3 hosting, the process context with the loop's points) and
// VarnixVST.lv2's run() in the lilv host, the model's pattern restored into each instance as a
// project. Every seed's timeline must sound as the model's judge demands (support/HostModel.h).
// VARNIX_HOST_MODEL_SEEDS and VARNIX_HOST_MODEL_FAMILIES pick the seeds and the hosts, as for
// the engine's suite.
#include "HostModelThroughHosts.h"

using namespace bundletest;

namespace
{
class HostModelThroughBundle : public ::testing::Test
{
protected:
    // A home of its own: an installed bundle never stands in for the built one.
    ScopedHomeInDataRoot dataRoot;

    juce::File file (const juce::String& name) const { return dataRoot.getFolder().getChildFile (name); }
};

using HostModelVst3 = HostModelThroughBundle;
using HostModelLv2 = HostModelThroughBundle;

// Seeds of their own, after the engine suite's first ones.
constexpr std::uint64_t firstSeed = 500001;
constexpr int seedCount = 200;
constexpr size_t timelinesPerProcess = 25;
} // namespace

TEST_F (HostModelVst3, EverySeedPlaysEverySixteenthOnce)
{
    const auto state = file ("pattern.vst3state");
    ASSERT_TRUE (writeHostState (state, hostmodeltest::modelPatternChunk()));
    hostmodeltest::playSeeds ([] (const juce::File& script, const juce::File& stateFile)
               {
                   return runHost (VARNIX_BUNDLE_VARNIXVST,
                                   { "--timeline", script.getFullPathName(), "--state-in", stateFile.getFullPathName() });
               },
               dataRoot.getFolder(), state, varnix::hostmodel::seedsToRun (firstSeed, seedCount), hostmodeltest::vst3Hosts(),
               true, timelinesPerProcess);
}

TEST_F (HostModelLv2, EverySeedPlaysEverySixteenthOnce)
{
    // An LV2 host's state is Turtle text around the chunk: the text of a state the host saved
    // for a fresh instance, with the chunk put in.
    const auto saved = file ("lv2-model.ttl");
    const auto savedRun = runHostCommand ({ VARNIX_LV2_HOST_PATH }, VARNIX_BUNDLE_VARNIXVST_LV2,
                                          { "--state-out", saved.getFullPathName() });
    ASSERT_EQ (savedRun.exitCode, 0) << savedRun.output;
    const auto state = file ("pattern.lv2state");
    ASSERT_TRUE (writeLv2State (state, saved, hostmodeltest::modelPatternChunk()));

    // LV2's transport carries no loop range: every loop is a cycle split at the loop's end, with
    // no points, as Ardour plays one.
    varnix::hostmodel::Options options;
    options.loopPoints = false;
    hostmodeltest::playSeeds ([] (const juce::File& script, const juce::File& stateFile)
               {
                   return runHostCommand ({ VARNIX_LV2_HOST_PATH }, VARNIX_BUNDLE_VARNIXVST_LV2,
                                          { "--timeline", script.getFullPathName(), "--state-in", stateFile.getFullPathName() });
               },
               dataRoot.getFolder(), state, varnix::hostmodel::seedsToRun (firstSeed, seedCount), options, false,
               timelinesPerProcess);
}
