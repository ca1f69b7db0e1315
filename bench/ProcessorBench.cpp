// Instantiating a plug-in instance the way a host does when it opens a set: with the
// data folder and the database of a previous run present. Target: below 150 ms.

#include "platform/CrashHandler.h"
#include "platform/SpecialFolders.h"
#include "processor/VarnixAudioProcessor.h"
#include "storage/DatabaseAccess.h"
#include "storage/Environment.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdlib>
#include <memory>

namespace
{
/** A data root of its own in the temporary folder (never the user's), with the tree
    and database a previous instance left; removed afterwards. */
class PreviousRunDataRoot
{
public:
    PreviousRunDataRoot()
        : root (
              juce::File::getSpecialLocation (juce::File::tempDirectory)
                  .getNonexistentChildFile ("varnix-processor-bench-" + juce::String (::getpid()), "", false))
    {
        root.createDirectory();
        ::setenv (platform::dataRootVariable, root.getFullPathName().toRawUTF8(), 1);
        platform::setCrashHandlerDisabled (true);

        VarnixAudioProcessor previous (varnix::Edition::maxForLive);
        ready = juce::File (Environment::getDatabaseFile()).existsAsFile() &&
                setSetting ("duration_default", "80") && setSetting ("keyboard_mode", "3");
    }

    ~PreviousRunDataRoot()
    {
        ::unsetenv (platform::dataRootVariable);
        root.deleteRecursively();
    }

    bool ready = false;

private:
    juce::File root;
};

void BM_InstantiateWithPreviousRunDatabase (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    PreviousRunDataRoot dataRoot;

    if (!dataRoot.ready)
    {
        state.SkipWithError ("no database of a previous run");
        return;
    }

    for (auto _ : state)
    {
        auto processor = std::make_unique<VarnixAudioProcessor> (varnix::Edition::maxForLive);
        benchmark::DoNotOptimize (processor.get());

        state.PauseTiming();
        processor.reset();
        state.ResumeTiming();
    }
}

void BM_DestroyInstanceWithoutEditor (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    PreviousRunDataRoot dataRoot;

    for (auto _ : state)
    {
        state.PauseTiming();
        auto processor = std::make_unique<VarnixAudioProcessor> (varnix::Edition::maxForLive);
        state.ResumeTiming();

        processor.reset();
    }
}
} // namespace

BENCHMARK (BM_InstantiateWithPreviousRunDatabase)->Unit (benchmark::kMillisecond)->Iterations (30);
BENCHMARK (BM_DestroyInstanceWithoutEditor)->Unit (benchmark::kMillisecond)->Iterations (30);
