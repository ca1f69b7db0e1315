// Opening and closing the editor window of a started instance, as a host does when the
// user opens and closes the plug-in window: the editor is made, drawn once (offscreen,
// no display needed) and deleted, which stores the window rows.
//
// Targets, in instructions of createEditor counted with callgrind (wall times vary 2x on a
// busy machine), stand-alone edition:
//   first opening of an instance (theme, skin images and look-and-feels made then) <= 300 M
//   later openings                                                                   <= 130 M
// valgrind --tool=callgrind with --toggle-collect and --dump-after on
// 'VarnixAudioProcessor::createEditor()', running build/bench/varnix_bench with
// --benchmark_filter='BM_OpenFirstEditorOfAnInstance/1/' (one dump per opening; the first
// dump is the first opening in the process), and with --benchmark_filter='BM_OpenEditor/1/'
// for later openings (the total over its 20 openings / 20).

#include "editor/window/EditorResources.h"
#include "editor/window/VarnixAudioProcessorEditor.h"
#include "platform/CrashHandler.h"
#include "platform/SpecialFolders.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdlib>
#include <memory>

namespace
{
/** A started instance in a data root of its own (never the user's). */
struct StartedInstance
{
    StartedInstance (varnix::Edition edition)
        : root (juce::File::getSpecialLocation (juce::File::tempDirectory)
                    .getNonexistentChildFile ("varnix-editor-bench-" + juce::String (::getpid()), "", false))
    {
        root.createDirectory();
        ::setenv (platform::dataRootVariable, root.getFullPathName().toRawUTF8(), 1);
        platform::setCrashHandlerDisabled (true);
        processor = std::make_unique<VarnixAudioProcessor> (edition);
        varnix::attachUserInterface (*processor);
        processor->prepareToPlay (44100.0, 512);
    }

    ~StartedInstance()
    {
        processor.reset();
        ::unsetenv (platform::dataRootVariable);
        root.deleteRecursively();
    }

    juce::File root;
    std::unique_ptr<VarnixAudioProcessor> processor;
};

void drawOnce (juce::Component& editor)
{
    juce::Image image (juce::Image::ARGB, editor.getWidth(), editor.getHeight(), true);
    juce::Graphics g (image);
    editor.paintEntireComponent (g, true);
}

void BM_OpenEditor (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    StartedInstance instance ((varnix::Edition)state.range (0));

    for (auto _ : state)
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (instance.processor->createEditor());
        benchmark::DoNotOptimize (editor.get());
        state.PauseTiming();
        drawOnce (*editor);
        editor.reset();
        state.ResumeTiming();
    }
}
BENCHMARK (BM_OpenEditor)
    ->Arg ((int)varnix::Edition::maxForLive)
    ->Arg ((int)varnix::Edition::standalone)
    ->Unit (benchmark::kMillisecond)
    ->Iterations (20);

void BM_OpenDrawAndCloseEditor (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    StartedInstance instance ((varnix::Edition)state.range (0));

    for (auto _ : state)
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (instance.processor->createEditor());
        drawOnce (*editor);
        editor.reset();
    }
}
/** The first editor of an instance: it makes the theme, the skin images and the
    look-and-feels first. Target: at most 300 M instructions (see the top). */
void BM_OpenFirstEditorOfAnInstance (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    StartedInstance instance ((varnix::Edition)state.range (0));

    for (auto _ : state)
    {
        state.PauseTiming();
        instance.processor.reset();
        instance.processor = std::make_unique<VarnixAudioProcessor> ((varnix::Edition)state.range (0));
        varnix::attachUserInterface (*instance.processor);
        state.ResumeTiming();

        std::unique_ptr<juce::AudioProcessorEditor> editor (instance.processor->createEditor());
        benchmark::DoNotOptimize (editor.get());

        state.PauseTiming();
        editor.reset();
        state.ResumeTiming();
    }
}
BENCHMARK (BM_OpenFirstEditorOfAnInstance)
    ->Arg ((int)varnix::Edition::maxForLive)
    ->Arg ((int)varnix::Edition::standalone)
    ->Unit (benchmark::kMillisecond)
    ->Iterations (10);

/** Constructing an instance as a host does for every instance of a set, most of which
    never show an editor; with the second argument 1 the instance also makes the editor's
    resources at once, as every instance's start-up did before they were left to the
    first editor. */
void BM_ConstructInstance (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    StartedInstance instance ((varnix::Edition)state.range (0));
    const bool withEditorResources = state.range (1) != 0;

    for (auto _ : state)
    {
        state.PauseTiming();
        instance.processor.reset();
        state.ResumeTiming();

        instance.processor = std::make_unique<VarnixAudioProcessor> ((varnix::Edition)state.range (0));
        if (withEditorResources)
        {
            varnix::attachUserInterface (*instance.processor);
            benchmark::DoNotOptimize (&instance.processor->getUserInterfaceResources());
        }
    }
}
BENCHMARK (BM_ConstructInstance)
    ->Args ({ (int)varnix::Edition::maxForLive, 0 })
    ->Args ({ (int)varnix::Edition::maxForLive, 1 })
    ->Args ({ (int)varnix::Edition::standalone, 0 })
    ->Args ({ (int)varnix::Edition::standalone, 1 })
    ->Unit (benchmark::kMillisecond)
    ->Iterations (20);

BENCHMARK (BM_OpenDrawAndCloseEditor)
    ->Arg ((int)varnix::Edition::maxForLive)
    ->Arg ((int)varnix::Edition::standalone)
    ->Unit (benchmark::kMillisecond)
    ->Iterations (20);
} // namespace
