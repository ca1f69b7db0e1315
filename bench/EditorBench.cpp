// Opening and closing the editor window of a started instance, as a host does when the
// user opens and closes the plug-in window: the editor is made, drawn once (offscreen,
// no display needed) and deleted, which stores the window rows. Target: open below 300 ms.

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
        processor->setEditorFactory (&varnix::createVarnixEditor);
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
BENCHMARK (BM_OpenDrawAndCloseEditor)
    ->Arg ((int)varnix::Edition::maxForLive)
    ->Arg ((int)varnix::Edition::standalone)
    ->Unit (benchmark::kMillisecond)
    ->Iterations (20);
} // namespace
