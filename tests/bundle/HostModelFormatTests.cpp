// The model of the hosts played through both formats' real entry points: VarnixVST.vst3 in the
// project's VST3 host (JUCE's VST3 hosting, the process context with the loop's points) and
// VarnixVST.lv2's run() in the lilv host. Every seed's timeline must play every sixteenth of
// the host's grid once, on its sample within the host's own wobble. VARNIX_HOST_MODEL_SEEDS
// ("first:count" or a seed) picks the seeds, as for the engine's suite.
#include "HostModelThroughHosts.h"

using namespace bundletest;

namespace
{
class HostModelThroughBundle : public ::testing::Test
{
protected:
    // A home of its own: an installed bundle never stands in for the built one.
    ScopedHomeInDataRoot dataRoot;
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
    hostmodeltest::playSeeds ([] (const juce::File& script)
               { return runHost (VARNIX_BUNDLE_VARNIXVST, { "--timeline", script.getFullPathName() }); },
               dataRoot.getFolder(), varnix::hostmodel::seedsToRun (firstSeed, seedCount), {}, true, timelinesPerProcess);
}

TEST_F (HostModelLv2, EverySeedPlaysEverySixteenthOnce)
{
    // LV2's transport carries no loop range: the model's loops come as wraps without points.
    varnix::hostmodel::Options options;
    options.loops = false;
    hostmodeltest::playSeeds ([] (const juce::File& script)
               {
                   return runHostCommand ({ VARNIX_LV2_HOST_PATH }, VARNIX_BUNDLE_VARNIXVST_LV2,
                                          { "--timeline", script.getFullPathName() });
               },
               dataRoot.getFolder(), varnix::hostmodel::seedsToRun (firstSeed, seedCount), options, false, timelinesPerProcess);
}
