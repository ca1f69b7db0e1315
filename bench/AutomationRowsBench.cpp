// The automation tab's eight rows: building them when an editor opens, and one state
// refresh after a pattern load with the sixteen step columns and the eight rows listening
// (every attachment and row hears every property the refresh writes). Target: the refresh
// in under 10 ms.

#include "BenchEditorParts.h"
#include "editor/automation/UIAutomationRow.h"
#include "state/StateIdentifiers.h"
#include "widgets/UITab.h"

#include <benchmark/benchmark.h>


namespace
{
using varnix::bench::SixteenColumns;
using varnix::bench::BenchProcessor;

struct EightRows
{
    explicit EightRows (VarnixAudioProcessor& p) : tab ("uiTabAutomation", 1)
    {
        for (int n = 1; n <= 8; ++n)
        {
            rows.push_back (std::make_unique<varnix::UIAutomationRow> (
                "uiAutomationRow" + juce::String (n), n, p, p.getTheme(), p.getSkinDrawables(),
                p.getLookAndFeelPoti(), p.getLookAndFeelFader(), p.getLookAndFeelEditLabel(), nullptr, nullptr,
                nullptr));
            tab.addAndMakeVisible (*rows.back());
            rows.back()->setBounds (0, 30 + (n - 1) * 79, 1092, 79);
        }
        tab.setSize (1092, 671);
    }

    varnix::UITab tab;
    std::vector<std::unique_ptr<varnix::UIAutomationRow>> rows;
};

void BM_BuildEightAutomationRows (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    BenchProcessor bench (VarnixAudioProcessor::Edition::maxForLive);

    for (auto _ : state)
    {
        EightRows rows (*bench.processor);
        benchmark::DoNotOptimize (rows.rows.data());
        state.PauseTiming();
        rows.rows.clear(); // tearing down is not the editor's opening
        state.ResumeTiming();
    }
}
BENCHMARK (BM_BuildEightAutomationRows)->Unit (benchmark::kMillisecond)->Iterations (20);

/** Pattern 1 the default, pattern 2 with every step and every automation value changed: a
    refresh after each load changes the values behind most attachments of both pages. */
void prepareTwoPatterns (VarnixAudioProcessor& p)
{
    using namespace varnix;
    p.storePattern (1, false);
    auto& tree = p.getStateTree();
    for (int n = 1; n <= 16; ++n)
    {
        const juce::String step (n);
        tree.setProperty ("1b" + step, n % 3, nullptr);
        tree.setProperty ("1d" + step, n % 7, nullptr);
        tree.setProperty ("1k" + step, 20 + n * 6, nullptr);
    }
    for (int t = 1; t <= 8; ++t)
    {
        tree.setProperty (familyMember (Family::trackOn, t), t % 2 == 0, nullptr);
        tree.setProperty (familyMember (Family::trackStepLength, t), 16 - t, nullptr);
        tree.setProperty (familyMember (Family::trackMinimum, t), t, nullptr);
        tree.setProperty (familyMember (Family::automationMidiCc, t), 20 + t, nullptr);
        for (int s = 1; s <= 16; ++s)
        {
            tree.setProperty (familyMember (Family::trackStepValue, t, s), (s * 7 + t) % 128, nullptr);
            tree.setProperty (familyMember (Family::trackStepMode, t, s), (s + t) % 3, nullptr);
        }
    }
    p.storePattern (2, false);
}

void refreshBenchmark (benchmark::State& state, bool withRows)
{
    juce::ScopedJuceInitialiser_GUI juce;
    // The stand-alone edition stores user patterns without a device, so two can be kept.
    BenchProcessor bench (VarnixAudioProcessor::Edition::standalone);
    auto& p = *bench.processor;
    SixteenColumns steps (p);
    std::unique_ptr<EightRows> rows;
    if (withRows)
        rows = std::make_unique<EightRows> (p);
    prepareTwoPatterns (p);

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

void BM_RefreshStateTreeWithSixteenColumnsOnly (benchmark::State& state)
{
    refreshBenchmark (state, false);
}
BENCHMARK (BM_RefreshStateTreeWithSixteenColumnsOnly)->Unit (benchmark::kMillisecond)->Iterations (50);

void BM_RefreshStateTreeWithSixteenColumnsAndEightRows (benchmark::State& state)
{
    refreshBenchmark (state, true);
}
BENCHMARK (BM_RefreshStateTreeWithSixteenColumnsAndEightRows)->Unit (benchmark::kMillisecond)->Iterations (50);
} // namespace
