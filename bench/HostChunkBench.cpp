// Saving and restoring the stand-alone edition's state the way a host does, with all 16
// patterns filled (the largest chunk an instance writes). Hosts call both on the message
// thread, often for every instance of a project at once. Target: below 50 ms each, in a
// new instance as well as in one that has been restored and saved before.

#include "platform/CrashHandler.h"
#include "platform/SpecialFolders.h"
#include "processor/VarnixAudioProcessor.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdlib>
#include <memory>

namespace
{
class BenchDataRoot
{
public:
    BenchDataRoot()
        : root (juce::File::getSpecialLocation (juce::File::tempDirectory)
                    .getNonexistentChildFile ("varnix-chunk-bench-" + juce::String (::getpid()), "", false))
    {
        root.createDirectory();
        ::setenv (platform::dataRootVariable, root.getFullPathName().toRawUTF8(), 1);
        platform::setCrashHandlerDisabled (true);
    }

    ~BenchDataRoot()
    {
        ::unsetenv (platform::dataRootVariable);
        root.deleteRecursively();
    }

private:
    juce::File root;
};

std::unique_ptr<VarnixAudioProcessor> newInstance()
{
    return std::make_unique<VarnixAudioProcessor> (varnix::Edition::standalone);
}

/** The state of an instance whose 16 patterns are all filled, each cell with a value of
    its own, as the plug-in itself writes it. */
juce::MemoryBlock sixteenFullPatterns()
{
    juce::XmlElement values ("plugin-values");
    values.setAttribute ("patternno", 5);
    values.setAttribute ("parametercount", 1059);
    juce::String list;
    for (int pattern = 1; pattern <= 16; ++pattern)
    {
        for (int k = 0; k < 1059; ++k)
            values.setAttribute ("ptr:" + juce::String (pattern) + ":" + juce::String (k),
                                 (double)(float)((k * 7919 + pattern * 104729) % 65536) / 65536.0);
        list << (pattern > 1 ? "," : "") << pattern;
    }
    values.setAttribute ("mapping-count", "2");
    values.setAttribute ("mpf:1", "3;20;-1");
    values.setAttribute ("mpf:2", "9;-1;60");
    values.setAttribute ("patterns", list);

    juce::MemoryBlock written;
    juce::AudioProcessor::copyXmlToBinary (values, written);

    // Through an instance, so that the bytes are exactly what the plug-in saves.
    auto instance = newInstance();
    instance->setStateInformation (written.getData(), (int)written.getSize());
    juce::MemoryBlock chunk;
    instance->getStateInformation (chunk);
    return chunk;
}

void HostChunkRestoreIntoNewInstance (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    BenchDataRoot dataRoot;
    const auto chunk = sixteenFullPatterns();

    for (auto _ : state)
    {
        state.PauseTiming();
        auto instance = newInstance();
        state.ResumeTiming();

        instance->setStateInformation (chunk.getData(), (int)chunk.getSize());

        state.PauseTiming();
        instance.reset();
        state.ResumeTiming();
    }
    state.counters["chunk_bytes"] = (double)chunk.getSize();
}

void HostChunkRestoreIntoUsedInstance (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    BenchDataRoot dataRoot;
    const auto chunk = sixteenFullPatterns();
    auto instance = newInstance();
    instance->setStateInformation (chunk.getData(), (int)chunk.getSize());
    juce::MemoryBlock saved;
    instance->getStateInformation (saved);

    for (auto _ : state)
        instance->setStateInformation (chunk.getData(), (int)chunk.getSize());
}

void HostChunkSaveFromNewInstance (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    BenchDataRoot dataRoot;
    const auto chunk = sixteenFullPatterns();

    for (auto _ : state)
    {
        state.PauseTiming();
        auto instance = newInstance();
        instance->setStateInformation (chunk.getData(), (int)chunk.getSize());
        juce::MemoryBlock saved;
        state.ResumeTiming();

        instance->getStateInformation (saved);
        benchmark::DoNotOptimize (saved.getData());

        state.PauseTiming();
        instance.reset();
        state.ResumeTiming();
    }
}

void HostChunkSaveFromUsedInstance (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    BenchDataRoot dataRoot;
    const auto chunk = sixteenFullPatterns();
    auto instance = newInstance();
    instance->setStateInformation (chunk.getData(), (int)chunk.getSize());
    juce::MemoryBlock saved;
    instance->getStateInformation (saved);

    for (auto _ : state)
    {
        instance->getStateInformation (saved);
        benchmark::DoNotOptimize (saved.getData());
    }
}
} // namespace

BENCHMARK (HostChunkRestoreIntoNewInstance)->Unit (benchmark::kMillisecond)->Iterations (20);
BENCHMARK (HostChunkRestoreIntoUsedInstance)->Unit (benchmark::kMillisecond)->Iterations (20);
BENCHMARK (HostChunkSaveFromNewInstance)->Unit (benchmark::kMillisecond)->Iterations (20);
BENCHMARK (HostChunkSaveFromUsedInstance)->Unit (benchmark::kMillisecond)->Iterations (20);
