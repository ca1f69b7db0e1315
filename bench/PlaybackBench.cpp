// The cost of playing: host blocks of the stand-alone plug-in following a playing host's
// play head, and blocks of the step player on its own, ticked the way that plug-in's clock
// ticks it. One benchmark iteration is one block.
//
// Targets (instructions, counted with bench/callgrind.sh, which runs these under callgrind):
//   StandaloneDefaultPattern/64     at most  5,000 per block
//   PlayerBusyPattern/64            at most  8,000 per block
//   StandaloneDefaultPattern/1024   at most 30,000 per block
// StandaloneBusyPattern/64 is the busy pattern played through the plug-in's block, the
// player's work plus what the block adds around it.
//
// The MIDI thru floods, 512-sample blocks with thru on for every kind and channel while
// the default pattern plays (the host's input is made outside the measured call):
//   StandaloneControllerFlood/512  2,048 controllers per block, every controller on every
//                                  channel
//   StandaloneNoteFlood/512        every note of channels 2 to 16 on in one block, then a
//                                  block of 3,000 controllers followed by their note-offs
//
// VARNIX_BENCH_BLOCKS=n runs exactly n blocks per benchmark, so that an instruction count
// divides into a figure per block.

#include "BenchPatterns.h"
#include "BenchPlayHead.h"
#include "engine/BeatPhase.h"
#include "engine/KeyboardState.h"
#include "engine/Random.h"
#include "engine/SequencerPlayer.h"
#include "platform/CrashHandler.h"
#include "platform/SpecialFolders.h"
#include "processor/VarnixAudioProcessor.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr double bpm = 120.0;
constexpr double samplesPerBeat = 60.0 / bpm * sampleRate;

benchmark::internal::Benchmark* blockCount (benchmark::internal::Benchmark* b)
{
    if (const char* text = std::getenv ("VARNIX_BENCH_BLOCKS"))
        if (const int n = std::atoi (text); n > 0)
            b->Iterations (n);
    return b;
}

/** The busy pattern draws at random: the same numbers every run, so that the counts of
    two runs compare. */
void seedGenerators()
{
    varnix::engineRandom().setSeed (20261214);
    varnix::systemRandom().setSeed (1214);
}

/** Where callgrind starts and stops counting (bench/callgrind.sh toggles on this name). */
[[gnu::noinline]] void measuredBlock (juce::AudioProcessor& processor, juce::AudioBuffer<float>& audio,
                                      juce::MidiBuffer& midi)
{
    processor.processBlock (audio, midi);
}

[[gnu::noinline]] void measuredBlock (varnix::SequencerPlayer& player, double& phase, double beatsPerSample,
                                      int blockSize, juce::MidiBuffer& midi)
{
    // As the stand-alone plug-in's free-running clock does: the block offered whole when
    // it stays inside one beat, else one tick per sample at the beat fraction of each.
    const double from = phase;
    const double to = phase + (blockSize - 1) * beatsPerSample;
    const bool skipped = (long long) from == (long long) to
                         && player.skipTicks ((float) varnix::fractionOfBeat (from),
                                              (float) varnix::fractionOfBeat (to));
    if (! skipped)
        for (int s = 0; s < blockSize; ++s)
            player.tick ((float) varnix::fractionOfBeat (phase + s * beatsPerSample), midi, s);
    phase += blockSize * beatsPerSample;
}

/** A data root of its own in the temporary folder (never the user's), removed afterwards. */
class TemporaryDataRoot
{
public:
    TemporaryDataRoot()
        : root (juce::File::getSpecialLocation (juce::File::tempDirectory)
                    .getNonexistentChildFile ("varnix-playback-bench-" + juce::String (::getpid()), "", false))
    {
        root.createDirectory();
        ::setenv (platform::dataRootVariable, root.getFullPathName().toRawUTF8(), 1);
        platform::setCrashHandlerDisabled (true);
    }

    ~TemporaryDataRoot()
    {
        ::unsetenv (platform::dataRootVariable);
        root.deleteRecursively();
    }

private:
    juce::File root;
};

using varnix::bench::setBusyPattern;
using varnix::bench::setDefaultPattern;

/** What the host plays into the plug-in while the pattern runs. */
enum class HostInput
{
    nothing,
    controllerFlood,
    noteFlood
};

/** The blocks of the host's input, played in turn (empty for nothing). */
std::vector<juce::MidiBuffer> hostInputBlocks (HostInput input, int blockSize)
{
    std::vector<juce::MidiBuffer> blocks (2);

    if (input == HostInput::controllerFlood)
    {
        for (int b = 0; b < 2; ++b)
            for (int i = 0; i < 2048; ++i)
                blocks[(size_t) b].addEvent (
                    juce::MidiMessage::controllerEvent (1 + i / 128, i % 128, (i + 64 * b) % 128), i * blockSize / 2048);
    }
    else if (input == HostInput::noteFlood)
    {
        for (int channel = 2; channel <= 16; ++channel)
            for (int note = 0; note < 128; ++note)
                blocks[0].addEvent (juce::MidiMessage::noteOn (channel, note, (juce::uint8) 100), 0);

        for (int i = 0; i < 3000; ++i)
            blocks[1].addEvent (juce::MidiMessage::controllerEvent (1 + i % 16, 2 + i % 100, i % 128),
                                i * (blockSize / 2) / 3000);
        for (int channel = 2; channel <= 16; ++channel)
            for (int note = 0; note < 128; ++note)
                blocks[1].addEvent (juce::MidiMessage::noteOff (channel, note), blockSize / 2);
    }

    return blocks;
}

void runStandalone (benchmark::State& state, bool busy, HostInput input = HostInput::nothing)
{
    juce::ScopedJuceInitialiser_GUI juce;
    TemporaryDataRoot dataRoot;
    const int blockSize = (int) state.range (0);

    VarnixAudioProcessor processor (varnix::Edition::standalone);
    if (busy)
        setBusyPattern (processor.getSequencerConfig());
    seedGenerators();
    varnix::bench::PlayingHost host { bpm, sampleRate };
    processor.setPlayHead (&host);
    processor.prepareToPlay (sampleRate, blockSize);

    if (input != HostInput::nothing)
    {
        for (const char* kind : { "midi-thru-notes", "midi-thru-aftertouch", "midi-thru-pitchbend", "midi-thru-modhweel",
                                  "midi-thru-cc", "midi-thru-programchange", "midi-thru-consumed" })
            processor.getStateTree().setProperty (kind, 1, nullptr);
        for (int channel = 1; channel <= 16; ++channel)
            processor.getStateTree().setProperty ("midi-thru-channel" + juce::String (channel), 1, nullptr);
    }

    juce::AudioBuffer<float> audio (2, blockSize);
    audio.clear();
    juce::MidiBuffer midi;
    midi.ensureSize (1 << 17);
    double events = 0;
    long long block = 0;
    const auto inputs = hostInputBlocks (input, blockSize);

    for (auto _ : state)
    {
        // The host's buffer keeps the storage the plug-in handed it; the input is copied in.
        midi.clear();
        midi.data.addArray (inputs[(size_t) (block++ % 2)].data);
        measuredBlock (processor, audio, midi);
        events += midi.getNumEvents();
        host.sample += blockSize;
    }

    processor.setPlayHead (nullptr);
    state.counters["events/block"] = events / (double) state.iterations();
    if (events == 0)
        state.SkipWithError ("the pattern played nothing");
}

void StandaloneDefaultPattern (benchmark::State& state)
{
    runStandalone (state, false);
}

void StandaloneBusyPattern (benchmark::State& state)
{
    runStandalone (state, true);
}

void StandaloneControllerFlood (benchmark::State& state)
{
    runStandalone (state, false, HostInput::controllerFlood);
}

void StandaloneNoteFlood (benchmark::State& state)
{
    runStandalone (state, false, HostInput::noteFlood);
}

void runPlayer (benchmark::State& state, bool busy)
{
    const int blockSize = (int) state.range (0);
    varnix::SequencerConfig config (varnix::Edition::standalone);
    busy ? setBusyPattern (config) : setDefaultPattern (config);

    varnix::KeyboardState keyboard;
    keyboard.setKeyboardMode (1);
    keyboard.applyPendingChanges();
    varnix::SequencerPlayer player (config, &keyboard);
    player.running = 1;
    seedGenerators();

    juce::MidiBuffer midi;
    midi.ensureSize (1 << 16);
    double phase = 0.0;
    double events = 0;

    for (auto _ : state)
    {
        midi.clear();
        measuredBlock (player, phase, 1.0 / samplesPerBeat, blockSize, midi);
        events += midi.getNumEvents();
    }

    state.counters["events/block"] = events / (double) state.iterations();
}

void PlayerDefaultPattern (benchmark::State& state)
{
    runPlayer (state, false);
}

void PlayerBusyPattern (benchmark::State& state)
{
    runPlayer (state, true);
}
} // namespace

BENCHMARK (StandaloneDefaultPattern)->Apply ([] (auto* b) { blockCount (b)->Arg (64)->Arg (1024); });
BENCHMARK (StandaloneBusyPattern)->Apply ([] (auto* b) { blockCount (b)->Arg (64)->Arg (1024); });
BENCHMARK (StandaloneControllerFlood)->Apply ([] (auto* b) { blockCount (b)->Arg (512); });
BENCHMARK (StandaloneNoteFlood)->Apply ([] (auto* b) { blockCount (b)->Arg (512); });
BENCHMARK (PlayerDefaultPattern)->Apply ([] (auto* b) { blockCount (b)->Arg (64)->Arg (1024); });
BENCHMARK (PlayerBusyPattern)->Apply ([] (auto* b) { blockCount (b)->Arg (64)->Arg (1024); });
