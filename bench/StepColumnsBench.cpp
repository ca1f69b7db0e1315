// The note sequencer tab's sixteen step columns: building them (each with its chord editor
// of 72 chord keys, so 16 x 72 keys) when an editor opens, and one state refresh of the
// processor with every attachment of the sixteen columns listening, as after a pattern load.
// Targets: sixteen columns in under 150 ms, a refresh in under 20 ms.

#include "BenchEditorParts.h"

#include <benchmark/benchmark.h>


namespace
{
using varnix::bench::BenchProcessor;
using varnix::bench::SixteenColumns;

void BM_BuildSixteenStepColumns (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    BenchProcessor bench;

    for (auto _ : state)
    {
        SixteenColumns grid (*bench.processor);
        benchmark::DoNotOptimize (grid.columns.data());
        state.PauseTiming();
        grid.columns.clear(); // tearing down is not the editor's opening
        state.ResumeTiming();
    }
}
BENCHMARK (BM_BuildSixteenStepColumns)->Unit (benchmark::kMillisecond)->Iterations (20);

void BM_RefreshStateTreeWithSixteenColumns (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    // The stand-alone edition stores user patterns without a device, so two can be kept.
    BenchProcessor bench (VarnixAudioProcessor::Edition::standalone);
    auto& p = *bench.processor;
    SixteenColumns grid (p);

    // Pattern 1 the default, pattern 2 with every step's values changed: each refresh after
    // a load then changes the values behind most of the sixteen columns' attachments.
    p.storePattern (1, false);
    auto& tree = p.getStateTree();
    tree.setProperty ("scalenotes", 0b010110101101, nullptr);
    for (int n = 1; n <= 16; ++n)
    {
        const juce::String step (n);
        tree.setProperty ("1b" + step, n % 3, nullptr);
        tree.setProperty ("1d" + step, n % 7, nullptr);
        tree.setProperty ("1g" + step, n % 5 - 2, nullptr);
        tree.setProperty ("1i" + step, 10 + n * 5, nullptr);
        tree.setProperty ("1k" + step, 20 + n * 6, nullptr);
        tree.setProperty ("1e" + step, n % 2 == 0, nullptr);
        tree.setProperty ("2n" + step, n % 3 == 0, nullptr);
        tree.setProperty ("2g" + step, n % 8, nullptr);
    }
    p.storePattern (2, false);

    int pattern = 1;
    for (auto _ : state)
    {
        state.PauseTiming();
        p.loadPattern (pattern);
        pattern = 3 - pattern;
        state.ResumeTiming();
        p.refreshStateTree();
    }
}
BENCHMARK (BM_RefreshStateTreeWithSixteenColumns)->Unit (benchmark::kMillisecond)->Iterations (50);
} // namespace
