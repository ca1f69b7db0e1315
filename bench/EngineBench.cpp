/*
 * Times the step player ticked directly, with no plug-in processor around it. Each benchmark fills
 * a config with its pattern and hands it to runTicks, which sets up keyboard and player before the
 * timed loop. The results are the time per sample and the MIDI events per bar.
 */
#include "BenchPatterns.h"
#include "engine/KeyboardState.h"
#include "engine/SequencerPlayer.h"

#include <benchmark/benchmark.h>

using namespace varnix;

using namespace varnix::bench;

namespace
{
constexpr int samplesPerBeat = 24000; // 120 bpm at 48 kHz
constexpr int samplesPerBar = 4 * samplesPerBeat;
constexpr int blockSize = 512;

/** Runs the player one bar per iteration, one tick per sample, the MIDI buffer emptied every
    block as the processor does. */
void runTicks (benchmark::State& state, SequencerConfig& config)
{
    KeyboardState keyboard;
    keyboard.setKeyboardMode (1);
    keyboard.applyPendingChanges();
    SequencerPlayer player (config, &keyboard);
    player.running = 1;

    juce::MidiBuffer midi;
    // Reserves 64 KiB before timing starts, to keep buffer growth out of the measured loop.
    midi.ensureSize (1 << 16);
    // Runs on across iterations: a bar is 96000 / 512 = 187.5 blocks, so every other bar starts
    // mid-block.
    int sample = 0;
    double events = 0;

    for (auto _ : state)
    {
        for (int i = 0; i < samplesPerBar; ++i, ++sample)
        {
            if (sample % blockSize == 0)
            {
                // Counts the finished block's events before they are cleared.
                events += midi.getNumEvents();
                midi.clear();
            }
            // Sample 36000, for example, gives beat fraction 0.5 and block offset 160.
            player.tick ((float) (sample % samplesPerBeat) / (float) samplesPerBeat, midi, sample % blockSize);
        }
        benchmark::DoNotOptimize (midi.data.getRawDataPointer());
    }

    const auto samples = (double) samplesPerBar * (double) state.iterations();
    state.SetItemsProcessed ((int64_t) samples);
    // Seconds per sample, printed with its unit prefix (n = nanoseconds).
    state.counters["per_sample"] = benchmark::Counter (samples, benchmark::Counter::kIsRate
                                                                    | benchmark::Counter::kInvert);
    state.counters["events/bar"] = events / (double) state.iterations();
}
} // namespace

static void TickDefaultPattern (benchmark::State& state)
{
    SequencerConfig config;
    setDefaultPattern (config);
    runTicks (state, config);
}
BENCHMARK (TickDefaultPattern)->Unit (benchmark::kMillisecond);

static void TickBusyPattern (benchmark::State& state)
{
    SequencerConfig config;
    setBusyPattern (config);
    runTicks (state, config);
}
BENCHMARK (TickBusyPattern)->Unit (benchmark::kMillisecond);
