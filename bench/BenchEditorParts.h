#pragma once

// What the editor benchmarks share: a processor of their own in a temporary data root (never
// the user's), with its editor resources, and the sequencer tab's sixteen step columns.

#include "editor/steps/UIStep.h"
#include "editor/window/EditorResources.h"
#include "processor/VarnixAudioProcessor.h"
#include "widgets/UITab.h"

#include <cstdlib>
#include <memory>
#include <vector>

namespace varnix::bench
{
/** A processor of its own in a temporary data root, for the benchmark's lifetime. */
struct BenchProcessor
{
    explicit BenchProcessor (VarnixAudioProcessor::Edition edition = VarnixAudioProcessor::Edition::maxForLive)
    {
        dataRoot = juce::File::getSpecialLocation (juce::File::tempDirectory)
                       .getChildFile ("varnix-bench-" + juce::Uuid().toString());
        dataRoot.createDirectory();
        setenv ("VARNIX_DATA_ROOT", dataRoot.getFullPathName().toRawUTF8(), 1);
        processor = std::make_unique<VarnixAudioProcessor> (edition);
        attachUserInterface (*processor);
        processor->refreshStateTree();
    }

    ~BenchProcessor()
    {
        processor.reset();
        unsetenv ("VARNIX_DATA_ROOT");
        dataRoot.deleteRecursively();
    }

    juce::File dataRoot;
    std::unique_ptr<VarnixAudioProcessor> processor;
};

/** The sixteen step columns on a tab of their own, as the sequencer tab holds them. */
struct SixteenColumns
{
    explicit SixteenColumns (VarnixAudioProcessor& p) : tab ("uiTabSequencer", 0)
    {
        for (int n = 1; n <= 16; ++n)
        {
            columns.push_back (std::make_unique<UIStep> ("uiStep" + juce::String (n), n, p, p.getTheme(),
                                                         p.getSkinDrawables(), p.getLookAndFeelFader(),
                                                         p.getLookAndFeelPoti(), nullptr));
            tab.addAndMakeVisible (*columns.back());
            columns.back()->setTopLeftPosition ((n - 1) * 55, 0);
        }
        tab.setSize (16 * 55, 674);
    }

    UITab tab;
    std::vector<std::unique_ptr<UIStep>> columns;
};
} // namespace varnix::bench
