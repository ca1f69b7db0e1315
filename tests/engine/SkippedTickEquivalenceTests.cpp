// The step player's skipped ticks against its reference tick, which does all of its work on
// every sample: random patterns and random playing, the same inputs to both, and the MIDI
// they write compared byte for byte and sample for sample, together with the player's state
// at random block ends. Any difference fails with the seed that reproduces it.
//
// VARNIX_EQUIVALENCE_SCENARIOS=n runs n scenarios per edition instead of the default;
// VARNIX_EQUIVALENCE_SEED=s runs the one scenario of seed s (both editions).

#include "PlayerRig.h"

#include "engine/BeatPhase.h"
#include "engine/Random.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <vector>

using namespace varnix;
using namespace varnix::test;

namespace
{
constexpr int defaultScenarios = 500;

/** What one run wrote and where it stood: one entry per block. */
struct Trace
{
    std::vector<std::string> blocks;
    long long ticks = 0;        // every tick the run was handed
    long long skippedTicks = 0; // those skipTicks took (the fast path)
};

class Dice
{
public:
    explicit Dice (std::uint64_t seed) : engine (seed) {}

    int between (int low, int high) { return std::uniform_int_distribution<int> (low, high) (engine); }
    bool chance (double p) { return std::uniform_real_distribution<double> (0.0, 1.0) (engine) < p; }
    double real (double low, double high) { return std::uniform_real_distribution<double> (low, high) (engine); }
    template <typename T>
    T pick (std::initializer_list<T> values)
    {
        return *(values.begin() + between (0, (int) values.size() - 1));
    }

    std::mt19937_64 engine;
};

// ---- the state of a player, as bytes ------------------------------------------------------

/** FNV-1a over the bytes of every value put in: two states agree when their digests do. */
struct Digest
{
    std::uint64_t hash = 14695981039346656037ull;
};

template <typename T>
void put (Digest& out, const T& value)
{
    unsigned char bytes[sizeof (T)];
    std::memcpy (bytes, &value, sizeof (T));
    for (const auto byte : bytes)
        out.hash = (out.hash ^ byte) * 1099511628211ull;
}

void putFraction (Digest& out, Fraction f)
{
    put (out, f.numerator);
    put (out, f.denominator);
}

void putEvent (Digest& out, const NoteEvent& e)
{
    put (out, e.time);
    put (out, e.isNoteOn);
    put (out, e.pending);
    put (out, e.consumed);
    put (out, e.note);
    put (out, e.velocity);
    put (out, e.subNoteIndex);
    put (out, e.muted);
}

void putClock (Digest& out, const TrackClock& c)
{
    putFraction (out, c.stepStart);
    putFraction (out, c.current.noteLength);
    for (double f : { c.position, (double) c.lastPhase, c.stepStartTime, c.nextStepTime, c.beats, c.latencyOffset })
        put (out, f);
    put (out, c.queueRead);
    put (out, c.queueCount);
    put (out, c.due);
    put (out, c.noteOnReleased);
    put (out, c.noteOffReleased);
    put (out, c.lastReleasedSlot);
    for (const auto& e : c.queue)
        putEvent (out, e);
}

void putNote (Digest& out, const SoundingNote& n)
{
    put (out, n.active);
    put (out, n.note);
    put (out, n.repeatCount);
    for (int c : n.chordNotes)
        put (out, c);
}

std::string stateOf (SequencerPlayer& player)
{
    // Brings skipped clocks up to date: the state must be the reference's to the bit.
    player.catchUpClocks();

    Digest out;
    put (out, player.lastPhase);
    put (out, player.playing);
    put (out, player.wasPlaying);
    put (out, player.swingAlternate);
    put (out, player.barCounter.get());
    put (out, player.currentPattern);
    put (out, player.tickCount);
    put (out, player.automationOffset);
    put (out, player.repeatRemaining);
    put (out, player.repeatIndex);
    put (out, player.inRepeat);
    putFraction (out, player.stepPosition);
    putClock (out, player.noteClock);
    for (const auto& clock : player.automationClocks)
        putClock (out, clock);
    for (const auto& pos : player.positions)
    {
        for (int v : { pos.current.get(), pos.previous, pos.next, pos.first, pos.length, pos.passCount,
                       pos.passOverride, pos.heldStep.get(), (int) pos.wrapped })
            put (out, v);
        for (int v : pos.passCounters)
            put (out, v);
    }
    putEvent (out, player.pendingNoteOff);
    putEvent (out, player.pendingNoteOn);
    putNote (out, player.sounding);
    putNote (out, player.repeatBase);
    for (const auto& slot : player.outputSlots)
    {
        put (out, slot.mode);
        put (out, slot.number);
        put (out, slot.active);
    }
    for (const auto& sent : player.sentValues)
    {
        put (out, sent.number);
        put (out, sent.value);
    }
    return "state " + std::to_string (out.hash) + "\n";
}

// ---- random patterns ----------------------------------------------------------------------

void randomiseStep (Dice& dice, StepRecord& step)
{
    step.onMode = dice.pick ({ 0, 1, 1, 1, 2 });
    step.pitch = dice.between (0, 11);
    step.octave = dice.between (-2, 2);
    step.duration = dice.pick ({ 0, 25, 50, 75, 100, 100, dice.between (1, 100) });
    step.velocity = dice.between (0, 127);
    step.swing = dice.pick ({ 0, 0, 25, 50, dice.between (0, 75) });
    step.divider = dice.pick ({ 1, 1, 2, 3, 4, 8, dice.between (0, 12) });
    step.noteRepeat = dice.pick ({ 0, 0, 1, 2, 3 });
    step.repeatTransposeMode = dice.between (1, 3);
    step.repeatTransposeStep = dice.between (0, 3);
    step.repeatTransposeDelay = dice.between (0, 2);
    step.scaleBound = dice.chance (0.7) ? 1 : 0;
    const int chordNotes = dice.pick ({ 0, 0, 1, 2, 5 });
    for (int c = 0; c < chordCellCount; ++c)
        step.chord[c] = c < chordNotes ? 100 + dice.between (-7, 7) : 0;
    for (int s = 0; s < sectionCount; ++s)
        step.randomFlag (s) = dice.chance (0.15) ? 1 : 0;
}

int randomNoteLength (Dice& dice)
{
    return dice.pick ({ 3, 4, 5, 5, 5, 6, 9, 10, 11, 13, 14, 15, 16, 17 });
}

void randomisePattern (Dice& dice, SequencerConfig& c)
{
    setDefaultPattern (c);
    c.scaleNotes = dice.chance (0.5) ? 4095 : dice.between (1, 4095);
    c.rootNote = dice.between (0, 30);
    c.transpose = dice.between (-5, 5);
    c.noteLength = randomNoteLength (dice);
    c.noteLengthNumerator = dice.between (1, 7);
    c.noteLengthDenominator = dice.pick ({ 4, 8, 16, 32, 12, 24 });
    c.masterStepLength = dice.pick ({ 16, 16, dice.between (1, 16) });
    for (int s = 0; s < sectionCount; ++s)
    {
        c.sectionStepLength[s] = dice.pick ({ 16, dice.between (1, 16) });
        c.sectionPlayMode[s] = dice.pick ({ 2, 2, 3, 4, 5, dice.between (0, 6) });
        c.sectionResetMode[s] = dice.between (0, 2);
    }
    c.swingOn = dice.chance (0.3) ? 1 : 0;
    c.swing = dice.between (0, 75);
    c.swingResolution = dice.pick ({ 25, 1, 5 });
    c.barCount = dice.between (1, 3);
    c.nextPattern = dice.pick ({ 99, 99, 100, 101, dice.between (1, 16) });
    c.hold = dice.chance (0.2) ? 1 : 0;
    c.patternChangeMode = dice.between (1, 2);
    c.stepOnProbabilityMode = dice.between (1, 3);
    c.noteRepeatMode = dice.between (1, 2);
    c.dividerRangeMax = dice.between (1, 8);
    c.noteRepeatRangeMax = dice.between (0, 4);
    c.mute = dice.chance (0.05) ? 1 : 0;
    c.muteNotes = dice.chance (0.05) ? 1 : 0;
    c.muteAutomation = dice.chance (0.05) ? 1 : 0;
    c.arpTransport = dice.between (1, 2);

    for (int i = 1; i <= stepCount; ++i)
    {
        randomiseStep (dice, c.steps[i]);
        c.onProbability[i] = dice.between (0, 4);
        for (int s = 0; s < sectionCount - 1; ++s)
            c.sectionProbability[s][i] = dice.between (0, 100);
    }
    c.setConSteps();

    for (int t = 0; t < automationTrackCount; ++t)
    {
        auto& data = c.automationTracks[t];
        auto& target = c.automationTargets[t];
        const bool used = dice.chance (0.6);
        data.enabled = dice.chance (0.8) ? 1 : 0;
        target.mode = dice.pick ({ 0, 1, 1, 2 });
        target.controller = used ? dice.between (0, 4) : 0;
        target.parameterId = used ? dice.between (0, 4) : 0;
        data.stepCount = dice.between (1, 16);
        data.noteLength = dice.pick ({ 100, 100, randomNoteLength (dice) });
        data.noteLengthNumerator = dice.between (1, 3);
        data.noteLengthDenominator = dice.pick ({ 4, 8, 16 });
        data.resetMode = dice.between (0, 2);
        data.minValue = dice.between (0, 60);
        data.maxValue = dice.between (60, 127);
        data.defaultValue = dice.pick ({ -1, 0, 64, dice.between (0, 127) });
        for (int s = 1; s <= stepCount; ++s)
        {
            data.values[s] = dice.chance (0.3) ? 64 : dice.between (0, 127);
            data.stepModes[s] = dice.pick ({ 0, 0, 0, 1, 2 });
        }
    }
}

/** An edit the message thread might make between two blocks. */
void editPattern (Dice& dice, SequencerConfig& c)
{
    const int step = dice.between (1, stepCount);
    switch (dice.between (0, 11))
    {
        case 0: randomiseStep (dice, c.steps[step]); c.setConSteps(); break;
        case 1: c.noteLength = randomNoteLength (dice); break;
        case 2: c.sectionStepLength[dice.between (0, sectionCount - 1)] = dice.between (1, 16); break;
        case 3: c.masterStepLength = dice.between (1, 16); break;
        case 4: c.mute = dice.chance (0.5) ? 1 : 0; break;
        case 5: c.muteNotes = dice.chance (0.5) ? 1 : 0; break;
        case 6: c.muteAutomation = dice.chance (0.5) ? 1 : 0; break;
        case 7: c.patternNumber = dice.between (1, 16); break; // a pattern loaded from outside
        case 8: c.automationTracks[dice.between (0, 7)].values[step] = dice.between (0, 127); break;
        case 9: c.automationTracks[dice.between (0, 7)].noteLength = dice.pick ({ 100, randomNoteLength (dice) }); break;
        case 10: c.swing = dice.between (0, 75); break;
        default: c.sectionPlayMode[dice.between (0, sectionCount - 1)] = dice.between (2, 5); break;
    }
}

/** The pattern end: the next pattern is loaded into the configuration, as the processor does. */
struct PatternChain
{
    SequencerConfig* config = nullptr;
    Dice dice { 0 };

    static void next (void* context)
    {
        auto& chain = *static_cast<PatternChain*> (context);
        auto& c = *chain.config;
        const int nextNumber = c.nextPattern.get() >= 1 && c.nextPattern.get() <= 16
                                   ? c.nextPattern.get()
                                   : c.patternNumber.get() % 16 + 1;
        const int keepNumber = nextNumber;
        randomisePattern (chain.dice, c);
        c.patternNumber = keepNumber;
    }
};

// ---- the phase the player is given --------------------------------------------------------

/** The phase sources: the stand-alone clock's free run (the beat fraction of a count of
    samples), the Max device's ramp with jitter, and a host play head that jumps, loops and
    starts mid-beat. Stops give -1. */
struct PhaseSource
{
    explicit PhaseSource (Dice& d) : dice (d)
    {
        kind = dice.between (0, 2);
        newTempo();
        position = dice.chance (0.5) ? 0.0 : dice.real (0.0, 3.0);
    }

    void newTempo()
    {
        // Fast tempos keep a run short while still passing many steps; some runs play at
        // the usual 120 bpm at 48 kHz.
        samplesPerBeat = dice.chance (0.3) ? 24000.0 : dice.real (200.0, 6000.0);
        beatsPerSample = 1.0 / samplesPerBeat;
    }

    /** Called between blocks. */
    void betweenBlocks()
    {
        if (dice.chance (0.03))
            newTempo();
        if (stoppedFor > 0)
            --stoppedFor;
        else if (dice.chance (0.02))
            stoppedFor = dice.between (1, 3);
        if (kind == 2 && dice.chance (0.03))
            position = dice.chance (0.5) ? std::floor (position) + dice.real (0.0, 1.0) : dice.real (0.0, 8.0);
        jitter = dice.chance (0.2) ? dice.real (0.0, 0.01) : 0.0;
        if (stoppedFor > 0 && dice.chance (0.5))
            position = dice.real (0.0, 4.0); // the transport starts again elsewhere
    }

    float next()
    {
        if (stoppedFor > 0)
            return -1.0f;

        const double at = position;
        position += beatsPerSample;

        if (dice.chance (0.00002))
            return std::numeric_limits<float>::quiet_NaN();
        if (dice.chance (0.0001))
            return dice.pick ({ 1.0f, 1.25f, 2.5f });

        switch (kind)
        {
            case 0: return (float) fractionOfBeat (at);
            case 1:
            {
                // The ramp read from audio: a little noise, now and then a step back.
                double phase = fractionOfBeat (at);
                if (jitter > 0.0 && dice.chance (0.002))
                    phase += dice.real (-jitter, jitter);
                if (phase < 0.0)
                    phase += 1.0;
                return (float) (phase >= 1.0 ? 0.0 : phase);
            }
            default:
            {
                if (dice.chance (0.0005))
                    position -= dice.real (0.0, 0.05); // the host steps back
                return (float) fractionOfBeat (at);
            }
        }
    }

    Dice& dice;
    int kind = 0;
    double samplesPerBeat = 24000.0;
    double beatsPerSample = 1.0 / 24000.0;
    double position = 0.0;
    double jitter = 0.0;
    int stoppedFor = 0;
};

// ---- one run --------------------------------------------------------------------------------

struct Scenario
{
    Edition edition = Edition::maxForLive;
    std::uint64_t seed = 0;
    long long samples = 0;
};

void appendMidi (std::string& out, const juce::MidiBuffer& midi)
{
    for (const auto metadata : midi)
    {
        out += std::to_string (metadata.samplePosition) + ":";
        for (int i = 0; i < metadata.numBytes; ++i)
            out += " " + std::to_string ((int) metadata.data[i]);
        out += "\n";
    }
}

/** The ticks of one block the way a clock hands them over: one at a time, or as runs of
    rising phases offered to skipTicks first. Returns how many ticks skipTicks took. */
int driveFast (SequencerPlayer& player, Dice& dice, const std::vector<float>& phases, juce::MidiBuffer& midi)
{
    int skipped = 0;
    const int count = (int) phases.size();
    const int run = dice.pick ({ 0, 1, 4, 64, 256, 4096, dice.between (2, 300) });
    for (int s = 0; s < count;)
    {
        if (run > 0)
        {
            const int end = std::min (count, s + run);
            bool rising = true;
            for (int i = s + 1; i < end && rising; ++i)
                rising = phases[(size_t) i - 1] <= phases[(size_t) i];
            if (rising && player.skipTicks (phases[(size_t) s], phases[(size_t) end - 1]))
            {
                skipped += end - s;
                s = end;
                continue;
            }
            for (; s < end; ++s)
                player.tick (phases[(size_t) s], midi, s);
            continue;
        }
        player.tick (phases[(size_t) s], midi, s);
        ++s;
    }
    return skipped;
}

/** The framework refuses to reseed its system generator; combining a seed that cancels
    out the generator's next state reaches the same end. */
void setSystemRandomSeed (juce::int64 target)
{
    auto& generator = systemRandom();
    juce::Random probe;
    probe.setSeed (generator.getSeed());
    const auto drawn = probe.nextInt64();
    generator.combineSeed (target ^ probe.getSeed() ^ drawn);
}

Trace play (const Scenario& scenario, bool reference)
{
    // The engine's generators serve both runs from the same seeds.
    engineRandom().setSeed ((std::int64_t) scenario.seed * 7919 + 1);
    setSystemRandomSeed ((juce::int64) scenario.seed * 104729 + 3);
    if (systemRandom().getSeed() != (juce::int64) scenario.seed * 104729 + 3)
        return { { "the system generator was not seeded" } };

    Dice dice (scenario.seed);
    Dice driving (scenario.seed ^ 0x5eedull); // only the skipping run draws from it

    PlayerRig rig (scenario.edition);
    auto& config = rig.config;
    auto& player = rig.player;
    randomisePattern (dice, config);
    config.automationCompensation = scenario.edition == Edition::maxForLive ? dice.pick ({ 0, 0, 1, 100, 3000 }) : 0;

    PatternChain chain;
    chain.config = &config;
    chain.dice.engine.seed (scenario.seed + 17);
    player.setPatternEndCallback ({ &PatternChain::next, &chain });

    rig.keyboard.setKeyboardMode (dice.between (1, 4));
    rig.keyboard.setArpMode (dice.between (1, 6));
    rig.keyboard.setKeyboardScaleMode (dice.between (1, 2));
    rig.keyboard.applyPendingChanges();
    player.linkReady = dice.chance (0.5) ? 1 : 0;

    PhaseSource source (dice);
    const int blockSize = dice.pick ({ 1, 7, 64, 64, 256, 512, 1024, 4096, dice.between (1, 4096) });
    Trace trace;
    std::vector<float> phases;
    juce::MidiBuffer midi;
    midi.ensureSize (1 << 20);

    for (long long done = 0; done < scenario.samples; done += blockSize)
    {
        midi.clear();

        // What happens between blocks: edits, keys, audition, the transport flag.
        if (dice.chance (0.05))
            editPattern (dice, config);
        if (dice.chance (0.04))
        {
            const int note = dice.between (48, 72);
            const auto message = dice.chance (0.6) ? juce::MidiMessage::noteOn (1, note, (juce::uint8) 90)
                                                   : juce::MidiMessage::noteOff (1, note);
            rig.keyboard.handleMidiMessage (message, 0);
        }
        if (dice.chance (0.01))
        {
            rig.keyboard.setKeyboardMode (dice.between (1, 4));
            rig.keyboard.applyPendingChanges();
        }
        if (dice.chance (0.01))
            player.startStepPreview (dice.between (0, 17), midi);
        if (dice.chance (0.01))
            player.stopPreview (midi);
        if (dice.chance (0.005))
            player.releaseNote (midi, player.channel, 0);
        if (dice.chance (0.01))
            player.automationLearnActive = dice.chance (0.5) ? 1 : 0;
        if (scenario.edition == Edition::maxForLive && dice.chance (0.01))
            player.running = player.running.get() != 0 ? 0 : 1;
        source.betweenBlocks();

        phases.clear();
        const int count = (int) std::min<long long> (blockSize, scenario.samples - done);
        for (int s = 0; s < count; ++s)
            phases.push_back (source.next());

        if (reference)
            for (int s = 0; s < count; ++s)
                player.referenceTick (phases[(size_t) s], midi, s);
        else
            trace.skippedTicks += driveFast (player, driving, phases, midi);
        trace.ticks += count;

        std::string block;
        appendMidi (block, midi);
        // The state at some block ends (and the last): the skipped clocks are brought up to
        // date there, and left behind everywhere else.
        if (dice.chance (std::min (0.3, count / 1000.0)) || done + blockSize >= scenario.samples)
            block += stateOf (player);
        trace.blocks.push_back (std::move (block));
    }

    // The generators must have served the same draws.
    trace.blocks.push_back (std::to_string (randomInt (engineRandom(), 1 << 30)) + " "
                            + std::to_string (systemRandom().nextInt()));
    return trace;
}

/** What comparing the two runs of one scenario found. */
struct Comparison
{
    std::string difference; // empty when the runs agree; else where they first differ
    long long ticks = 0;
    long long skippedTicks = 0; // of the skipping run
};

Comparison compare (const Scenario& scenario)
{
    const auto expected = play (scenario, true);
    const auto actual = play (scenario, false);
    Comparison result { {}, actual.ticks, actual.skippedTicks };

    for (size_t b = 0; b < std::max (expected.blocks.size(), actual.blocks.size()); ++b)
    {
        const auto* e = b < expected.blocks.size() ? &expected.blocks[b] : nullptr;
        const auto* a = b < actual.blocks.size() ? &actual.blocks[b] : nullptr;
        if (e == nullptr || a == nullptr || *e != *a)
        {
            std::ostringstream text;
            text << (scenario.edition == Edition::standalone ? "stand-alone" : "Max for Live")
                 << " scenario, seed " << scenario.seed << ": block " << b << " differs";
            result.difference = text.str();
            break;
        }
    }
    return result;
}

int scenarioCount()
{
    if (const char* text = std::getenv ("VARNIX_EQUIVALENCE_SCENARIOS"))
        if (const int n = std::atoi (text); n > 0)
            return n;
    return defaultScenarios;
}

void checkScenarios (Edition edition)
{
    std::vector<std::uint64_t> seeds;
    if (const char* text = std::getenv ("VARNIX_EQUIVALENCE_SEED"))
        seeds.push_back (std::strtoull (text, nullptr, 10));
    else
        for (int i = 0; i < scenarioCount(); ++i)
            seeds.push_back ((std::uint64_t) i + 1);

    int failures = 0;
    int mostlySkipped = 0; // scenarios whose skipping run skipped more than half of its ticks
    long long ticks = 0, skippedTicks = 0;
    for (const auto seed : seeds)
    {
        Dice lengths (seed * 31 + 5);
        const Scenario scenario { edition, seed, (long long) lengths.between (1000, 8000) };
        const auto result = compare (scenario);
        if (! result.difference.empty())
        {
            ADD_FAILURE() << result.difference;
            if (++failures >= 5)
                return;
        }
        ticks += result.ticks;
        skippedTicks += result.skippedTicks;
        if (2 * result.skippedTicks > result.ticks)
            ++mostlySkipped;
    }

    // Equal output proves nothing if the fast path never engaged. Runs offered to skipTicks
    // cover most of the ticks, and most ticks of a pattern lie between its steps; the default
    // scenarios skip 58 % of their ticks stand-alone and 36 % in the Max for Live edition
    // (which stops, compensates latency and measures its offset more often), and 69 % and
    // 29 % of them skip most of their ticks. A few scenarios alone may have drawn no runs.
    if (seeds.size() >= 20)
    {
        EXPECT_GT (4 * skippedTicks, ticks) << "only " << skippedTicks << " of " << ticks << " ticks skipped";
        EXPECT_GT (5 * mostlySkipped, (int) seeds.size())
            << "only " << mostlySkipped << " of " << seeds.size() << " scenarios skipped most of their ticks";
    }
    std::cout << "skipped " << skippedTicks << " of " << ticks << " ticks; " << mostlySkipped << " of "
              << seeds.size() << " scenarios skipped most of theirs\n";
}
} // namespace

TEST (SkippedTicks, MaxForLivePlaysExactlyWhatTheReferenceTickPlays)
{
    checkScenarios (Edition::maxForLive);
}

TEST (SkippedTicks, StandalonePlaysExactlyWhatTheReferenceTickPlays)
{
    checkScenarios (Edition::standalone);
}

TEST (SkippedTicks, ARunWithSomethingDueIsNotSkipped)
{
    // The default pattern's second step is due at a quarter of the beat: a run that reaches
    // it is refused, one that stops just before it is taken whole.
    PlayerRig rig (Edition::standalone);
    rig.run (0, 1);
    ASSERT_EQ (rig.noteOnNotes(), std::vector<int> { 60 });

    const float beforeStep = std::nextafter (0.25f, 0.0f);
    EXPECT_FALSE (rig.player.skipTicks (0.001f, 0.25f));
    EXPECT_TRUE (rig.player.skipTicks (0.001f, beforeStep));
    EXPECT_FALSE (rig.player.skipTicks (0.1f, 0.2f)) << "a phase below the last one is a new beat";

    rig.player.tick (0.25f, rig.midi, 6000);
    EXPECT_EQ (rig.noteEvents(), (std::vector<MidiEvent> { noteOn (0, 60), noteOff (6000, 60), noteOn (6000, 60) }));
}
