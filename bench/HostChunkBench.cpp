// Saving and restoring the stand-alone edition's state the way a host does, with all 16
// patterns filled (the largest chunk an instance writes). Hosts call both on the message
// thread, often for every instance of a project at once. Target: below 50 ms each, in a
// new instance as well as in one that has been restored and saved before.
//
// Instructions per save or restore, counted by callgrind inside the calls only (each
// benchmark makes exactly 20), e.g. for a save of the used instance:
//   valgrind --tool=callgrind --toggle-collect='*measuredSave*' build/bench/varnix_bench
//       --benchmark_filter='^HostChunkSaveFromUsedInstance'
// then the total of the output's "summary:" line divided by 20. Target: at most 120 M.

#include "processor/HostChunk.h"
#include "platform/CrashHandler.h"
#include "platform/SpecialFolders.h"
#include "processor/VarnixAudioProcessor.h"

#include <benchmark/benchmark.h>

#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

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

/** Page faults of this process so far: a restore into a new instance touches memory the
    process has not used yet, which costs time that no instruction count shows. */
long pageFaults()
{
    rusage usage {};
    ::getrusage (RUSAGE_SELF, &usage);
    return usage.ru_minflt + usage.ru_majflt;
}

/** Where callgrind starts and stops counting (see above). */
[[gnu::noinline]] void measuredSave (VarnixAudioProcessor& instance, juce::MemoryBlock& destination)
{
    instance.getStateInformation (destination);
}

[[gnu::noinline]] void measuredRestore (VarnixAudioProcessor& instance, const juce::MemoryBlock& chunk)
{
    instance.setStateInformation (chunk.getData(), (int)chunk.getSize());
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

/** Restores the chunk into a new instance per iteration. With freshMemory, each restore meets
    memory fresh from the system, much as the first restore in a host's process does (a project
    being loaded): what the process freed before is handed back to the system first. Such a
    restore also pays a page fault for every page it touches, which no instruction count shows
    and which on a virtual machine can cost as much time as the instructions. */
void restoreIntoNewInstances (benchmark::State& state, bool freshMemory)
{
    juce::ScopedJuceInitialiser_GUI juce;
    BenchDataRoot dataRoot;
    const auto chunk = sixteenFullPatterns();
    long faults = 0;

    for (auto _ : state)
    {
        state.PauseTiming();
        auto instance = newInstance();
        if (freshMemory)
            ::malloc_trim (0);
        state.ResumeTiming();

        const auto before = pageFaults();
        measuredRestore (*instance, chunk);
        faults += pageFaults() - before;

        state.PauseTiming();
        instance.reset();
        state.ResumeTiming();
    }
    state.counters["chunk_bytes"] = (double)chunk.getSize();
    state.counters["faults/restore"] = (double)faults / (double)state.iterations();
}

void HostChunkRestoreIntoNewInstance (benchmark::State& state)
{
    restoreIntoNewInstances (state, false);
}

void HostChunkRestoreIntoNewInstanceOnFreshMemory (benchmark::State& state)
{
    restoreIntoNewInstances (state, true);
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

    long faults = 0;

    for (auto _ : state)
    {
        const auto before = pageFaults();
        measuredRestore (*instance, chunk);
        faults += pageFaults() - before;
    }
    state.counters["faults/restore"] = (double)faults / (double)state.iterations();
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

        measuredSave (*instance, saved);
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
        measuredSave (*instance, saved);
        benchmark::DoNotOptimize (saved.getData());
    }
}

/** Sixteen patterns as a user stores them: each the engine's pattern after an edit or
    two, so that most cells hold whole numbers (many of them 0). */
void HostChunkSaveSixteenStoredPatterns (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    BenchDataRoot dataRoot;
    auto instance = newInstance();
    for (int pattern = 1; pattern <= 16; ++pattern)
    {
        instance->getStateTree().setProperty ("rootnote", 40 + pattern, nullptr);
        instance->getStateTree().setProperty ("swing", pattern * 3, nullptr);
        instance->storePattern (pattern, true);
    }
    instance->countFilledPatterns();
    juce::MemoryBlock saved;

    for (auto _ : state)
    {
        measuredSave (*instance, saved);
        benchmark::DoNotOptimize (saved.getData());
    }
    state.counters["chunk_bytes"] = (double)saved.getSize();
}

//==============================================================================
// Damaged or hostile chunks: the reader's work grows with the text's length only, and a
// text longer than any chunk of ours is refused before it is read.

class FlatCells final : public varnix::PatternCellAccess
{
public:
    float getCell (int, int) const noexcept override { return 0.0f; }
    void setCell (int block, int cell, float value) noexcept override
    {
        if (block >= 0 && block < 19 && cell >= 0 && cell < 1059)
            cells[(size_t)(block * 1059 + cell)] = value;
    }

private:
    std::vector<float> cells = std::vector<float> (19 * 1059);
};

juce::MemoryBlock framed (const std::string& text)
{
    juce::MemoryBlock chunk;
    juce::MemoryOutputStream out (chunk, false);
    out.writeInt (0x21324356);
    out.writeInt ((int)text.size());
    out.write (text.data(), text.size());
    out.writeByte (0);
    out.flush();
    return chunk;
}

std::string hostileText (int kind)
{
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <plugin-values patternno=\"3\"";
    const size_t target = varnix::HostChunk::maxTextBytes - 64;
    switch (kind)
    {
    case 0: // one attribute as long as a chunk may be
        text += " automation-midi-info1=\"" + std::string (target - text.size(), 'x') + "\"";
        break;
    case 1: // 100000 attributes no writer writes
        for (int i = 0; i < 100000; ++i)
            text += " extra" + std::to_string (i) + "=\"" + std::to_string (i) + "\"";
        break;
    case 2: // a pattern list of many tokens, each naming a pattern in another way
    {
        text += " patterns=\"";
        for (int i = 0; text.size() < target; ++i)
            text += std::to_string (i % 16 + 1) + "_" + std::to_string (i) + ",";
        text += "\"";
        break;
    }
    default: // past the limit
        text += " automation-midi-info1=\"" + std::string (target + 128, 'x') + "\"";
        break;
    }
    return text + "/>";
}

void HostChunkReadHostile (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    const auto chunk = framed (hostileText ((int)state.range (0)));
    juce::ValueTree tree ("vt");
    FlatCells cells;
    varnix::MidiMappingTable mappings;

    for (auto _ : state)
    {
        const auto result = varnix::HostChunk::read (chunk.getData(), (int)chunk.getSize(),
                                                     { tree, nullptr, cells, mappings, nullptr });
        benchmark::DoNotOptimize (result.patternToLoad);
    }
    state.counters["chunk_bytes"] = (double)chunk.getSize();
}
} // namespace

BENCHMARK (HostChunkRestoreIntoNewInstance)->Unit (benchmark::kMillisecond)->Iterations (20);
BENCHMARK (HostChunkRestoreIntoUsedInstance)->Unit (benchmark::kMillisecond)->Iterations (20);
BENCHMARK (HostChunkSaveFromNewInstance)->Unit (benchmark::kMillisecond)->Iterations (20);
BENCHMARK (HostChunkSaveFromUsedInstance)->Unit (benchmark::kMillisecond)->Iterations (20);
BENCHMARK (HostChunkSaveSixteenStoredPatterns)->Unit (benchmark::kMillisecond)->Iterations (20);
// Last of the restores and saves: the memory it hands back changes what the others would meet.
BENCHMARK (HostChunkRestoreIntoNewInstanceOnFreshMemory)->Unit (benchmark::kMillisecond)->Iterations (20);
// 0: one 8 MB attribute, 1: 100000 extra attributes, 2: an 8 MB pattern list, 3: past the limit.
BENCHMARK (HostChunkReadHostile)->Unit (benchmark::kMillisecond)->DenseRange (0, 3)->Iterations (5);
