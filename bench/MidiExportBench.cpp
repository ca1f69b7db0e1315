// The MIDI file export runs on the message thread inside the drag source's mouse handler:
// these times are how long a drag blocks the user interface before the host gets the file.

#include "BenchPatterns.h"
#include "editor/steps/MidiExport.h"
#include "editor/steps/MidiExportDrag.h"
#include "platform/SpecialFolders.h"

#include <benchmark/benchmark.h>

using namespace varnix;
using namespace varnix::bench;

namespace
{
/** Exports into a folder of its own, removed afterwards. */
struct ExportFolder
{
    ExportFolder()
    {
        folder.createDirectory();
        platform::setTemporaryFolderOverride (folder.getFullPathName());
    }
    ~ExportFolder()
    {
        platform::clearTemporaryFolderOverride();
        folder.deleteRecursively();
    }
    juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                            .getChildFile ("varnix-export-bench-" + juce::Uuid().toString());
};

/** One drag's work per iteration: copy the pattern and the keyboard, render, write. */
void runExports (benchmark::State& state, const SequencerConfig& pattern, const MidiExportRequest& request)
{
    ExportFolder folder;
    KeyboardState keyboard;
    keyboard.setKeyboardMode (1);
    keyboard.applyPendingChanges();

    std::int64_t bytes = 0;
    for (auto _ : state)
    {
        auto snapshot = pattern;
        auto keys = keyboard;
        const auto path = writeMidiExportFile (snapshot, keys, snapshot.barCount, request.includeNotes,
                                               request.tracks, request.trackName, request.forceTrackValues);
        if (path.isEmpty())
        {
            state.SkipWithError ("the export wrote no file");
            break;
        }
        bytes = juce::File (path).getSize();
    }

    state.counters["file_bytes"] = (double)bytes;
}

SequencerConfig defaultPattern()
{
    SequencerConfig config;
    setDefaultPattern (config);
    return config;
}

SequencerConfig busyPattern()
{
    SequencerConfig config;
    setBusyPattern (config);
    return config;
}

/** The busy pattern at the longest step the note length selector allows (a custom 99/1:
    99 whole notes a step), its eight tracks following it: 6 082 560 ticks for one bar. */
SequencerConfig longestPattern()
{
    auto config = busyPattern();
    config.noteLength = NoteLengthTable::customIndex;
    config.noteLengthNumerator = 99;
    config.noteLengthDenominator = 1;
    return config;
}
} // namespace

static void ExportDefaultPatternNotes (benchmark::State& state)
{
    const auto pattern = defaultPattern();
    runExports (state, pattern, makeNotesExportRequest (pattern));
}
BENCHMARK (ExportDefaultPatternNotes)->Unit (benchmark::kMillisecond);

static void ExportBusyPatternNotesAndAutomation (benchmark::State& state)
{
    const auto pattern = busyPattern();
    runExports (state, pattern, makePatternExportRequest (pattern));
}
BENCHMARK (ExportBusyPatternNotesAndAutomation)->Unit (benchmark::kMillisecond);

static void ExportBusyPatternAllAutomation (benchmark::State& state)
{
    const auto pattern = busyPattern();
    runExports (state, pattern, makeAllAutomationExportRequest (pattern));
}
BENCHMARK (ExportBusyPatternAllAutomation)->Unit (benchmark::kMillisecond);

static void ExportLongestCustomLength (benchmark::State& state)
{
    const auto pattern = longestPattern();
    runExports (state, pattern, makePatternExportRequest (pattern));
}
BENCHMARK (ExportLongestCustomLength)->Unit (benchmark::kMillisecond)->Iterations (3);
