#include "tests/engine/StepDriver.h"

#include <benchmark/benchmark.h>

using namespace varnix;

// One bar of sixteenth notes at 120 bpm and 48 kHz (96,000 samples): the section order
// chooses and moves every step, the note clock schedules and releases its events.
static void OneBarOfSectionAdvancingAndStepScheduling (benchmark::State& state)
{
    SequencerConfig config;
    for (int i = 1; i <= 16; ++i)
    {
        config.steps[i].duration = 100;
        config.steps[i].velocity = 100;
    }
    config.steps[3].divider = 4;
    config.sectionPlayMode[sectionVelocity] = playRandomNoRepeat;
    config.steps[7].pitchRandom = 1;

    constexpr int samplesPerBeat = 24000;
    constexpr int samplesPerBar = 4 * samplesPerBeat;

    for (auto _ : state)
    {
        test::StepDriver driver (config);
        for (int i = 0; i < samplesPerBar; ++i)
            driver.tick ((float) (i % samplesPerBeat) / (float) samplesPerBeat, i);
        benchmark::DoNotOptimize (driver.noteOns);
    }

    state.counters["samples/s"] = benchmark::Counter ((double) samplesPerBar * (double) state.iterations(),
                                                      benchmark::Counter::kIsRate);
}
BENCHMARK (OneBarOfSectionAdvancingAndStepScheduling)->Unit (benchmark::kMicrosecond);
