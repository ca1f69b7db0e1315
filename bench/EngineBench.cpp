#include "engine/KeyboardState.h"
#include "engine/SequencerPlayer.h"

#include <benchmark/benchmark.h>

using namespace varnix;

namespace
{
constexpr int samplesPerBeat = 24000; // 120 bpm at 48 kHz
constexpr int samplesPerBar = 4 * samplesPerBeat;
constexpr int blockSize = 512;

void setDefaultPattern (SequencerConfig& config)
{
    config.rootNote = 24;
    config.octaveOffset = 3;
    for (int i = 1; i <= stepCount; ++i)
    {
        config.steps[i].duration = 100;
        config.steps[i].velocity = 100;
    }
}

/** Everything at once: 6-note chords, four sub-notes, note repeats with transposition, a
    random draw on every section of every step, eight automation tracks whose value changes
    at every step. */
void setBusyPattern (SequencerConfig& config)
{
    setDefaultPattern (config);
    config.scaleNotes = 2741;
    config.dividerRangeMin = 4;
    config.dividerRangeMax = 4;
    config.durationRangeMin = 50;
    config.durationRangeMax = 100;
    config.velocityRangeMin = 60;
    config.velocityRangeMax = 120;
    config.noteRepeatRangeMin = 0;
    config.noteRepeatRangeMax = 3;
    config.octaveRangeMin = -1;
    config.octaveRangeMax = 1;

    for (int i = 1; i <= stepCount; ++i)
    {
        auto& step = config.steps[i];
        step.divider = 4;
        step.noteRepeat = 2;
        step.repeatTransposeMode = 2;
        for (int c = 0; c < 5; ++c)
            step.chord[c] = 102 + 2 * c;
        for (int s = 0; s < sectionCount; ++s)
            step.randomFlag (s) = 1;
    }

    for (int t = 0; t < automationTrackCount; ++t)
    {
        auto& data = config.automationTracks[t];
        data.enabled = 1;
        config.automationTargets[t].mode = 1;
        config.automationTargets[t].controller = t + 1;
        for (int s = 1; s <= stepCount; ++s)
            data.values[s] = (s * 8 + t) & 0x7f;
    }
}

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
    midi.ensureSize (1 << 16);
    int sample = 0;
    double events = 0;

    for (auto _ : state)
    {
        for (int i = 0; i < samplesPerBar; ++i, ++sample)
        {
            if (sample % blockSize == 0)
            {
                events += midi.getNumEvents();
                midi.clear();
            }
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
