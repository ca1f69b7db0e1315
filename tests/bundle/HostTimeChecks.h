// What the stand-alone edition plays against the host's timeline, checked on the MIDI a test
// host prints: loops that wrap inside a block, positions that wobble, a start far before zero,
// one block at a runaway tempo. Shared by the Linux bundle tests (VST3 and LV2) and the
// Windows bundle's tests under Wine, which run the same checks through another host command.
#pragma once

#include "HostRunner.h"

#include "tools/HostTimeline.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace hosttimetest
{
using bundletest::HostResult;

/** Runs a host on the stand-alone bundle with these options (after the bundle). */
using HostCommand = std::function<HostResult (const juce::StringArray& options)>;

constexpr double sampleRate = 48000.0;
constexpr long long samplesPerBeat = 24000;     // 120 bpm at 48 kHz
constexpr long long samplesPerSixteenth = 6000; // the default pattern's steps
constexpr long long gridTolerance = 47;         // 1/512 beat at 120 bpm and 48 kHz

/** The options every check starts from: 48 kHz, 120 bpm, the block size and the run's length. */
inline juce::StringArray commonOptions (int blockSize, long long samples)
{
    return { "--sample-rate", "48000", "--tempo", "120", "--block-size", juce::String (blockSize), "--samples",
             juce::String (samples) };
}

/** The samples of the default pattern's note-ons (note 60, channel 1), in output order. */
inline std::vector<long long> noteOns (const HostResult& result)
{
    std::vector<long long> samples;
    for (const auto& record : result.all ("MIDI_OUT"))
        if (record["bytes"].rfind ("90 3C ", 0) == 0 && record["bytes"] != "90 3C 00")
            samples.push_back (std::stoll (record["sample"]));
    return samples;
}

/** The most MIDI events one block wrote (blocks of blockSize from sample 0, none split). */
inline int mostEventsInABlock (const HostResult& result, long long blockSize)
{
    std::map<long long, int> perBlock;
    int most = 0;
    for (const auto& record : result.all ("MIDI_OUT"))
        most = std::max (most, ++perBlock[std::stoll (record["sample"]) / blockSize]);
    return most;
}

inline std::string listed (const std::vector<long long>& samples)
{
    std::string text;
    for (const auto s : samples)
        text += std::to_string (s) + " ";
    return text;
}

/** VST3 (loop points in the process context), 512-sample blocks, loops of one, two and four
    beats from the start: every sixteenth of 300,000 samples on its sample, 50 of them. */
inline void checkLoopsPlayEverySixteenthOnTheGrid (const HostCommand& host)
{
    for (const char* loop : { "0:1", "0:2", "0:4" })
    {
        SCOPED_TRACE (std::string ("--loop ") + loop);
        auto options = commonOptions (512, 300000);
        options.addArray ({ "--loop", loop });
        const auto result = host (options);
        ASSERT_EQ (result.exitCode, 0) << result.output;

        std::vector<long long> expected;
        for (long long s = 0; s < 300000; s += samplesPerSixteenth)
            expected.push_back (s);
        EXPECT_EQ (noteOns (result), expected) << listed (noteOns (result));
    }
}

/** A loop of four beats from the start at 512-sample blocks, its points not given (LV2 has
    none; a VST3 host may leave them out): each wrap is a jump back to the loop's start plus
    what the block ran past the end. Where the wrap falls on a block's start, the pattern goes
    on from the loop's start at once; else from the loop's next whole beat (a start off the
    beat), the sixteenth at the wrap's own sample left to the plug-in, which cannot know of the
    wrap before the next block. Every note on the host's grid. */
inline void checkALoopWithoutPointsWrapsAsAJump (const HostCommand& host, const juce::StringArray& loopOptions)
{
    constexpr long long samples = 300000, loopLength = 4 * samplesPerBeat, block = 512;
    auto options = commonOptions ((int) block, samples);
    options.addArray (loopOptions);
    const auto result = host (options);
    ASSERT_EQ (result.exitCode, 0) << result.output;

    std::vector<long long> required, optional;
    for (long long s = 0; s < samples; s += samplesPerSixteenth)
    {
        const auto wrap = s - s % loopLength; // the wrap before s (0: none)
        if (wrap == 0 || wrap % block == 0 || s >= wrap + samplesPerBeat)
            required.push_back (s);
        else if (s == wrap)
            optional.push_back (s);
    }

    std::vector<long long> played;
    for (const auto s : noteOns (result))
        if (std::find (optional.begin(), optional.end(), s) == optional.end())
            played.push_back (s);
    EXPECT_EQ (played, required) << listed (noteOns (result));
}

/** 256-sample blocks whose positions are off the timeline by up to the wobble either way: 40
    of 40 sixteenths, each within the wobble and 1/512 beat of its sample on the grid. */
inline void checkAWobblingPositionPlaysEverySixteenthWithinTheWobble (const HostCommand& host, long long wobble,
                                                                      int seed)
{
    SCOPED_TRACE ("a wobble of " + std::to_string (wobble) + " samples, seed " + std::to_string (seed));
    auto options = commonOptions (256, 40 * samplesPerSixteenth);
    options.addArray ({ "--wobble", juce::String (wobble) + ":" + juce::String (seed) });
    const auto result = host (options);
    ASSERT_EQ (result.exitCode, 0) << result.output;

    // The 41st sixteenth, at the run's end, may come up to the wobble early, inside the run.
    auto notes = noteOns (result);
    if (!notes.empty() && notes.back() >= 40 * samplesPerSixteenth - wobble - gridTolerance)
        notes.pop_back();
    ASSERT_EQ (notes.size(), 40u) << listed (noteOns (result));
    for (size_t k = 0; k < notes.size(); ++k)
        EXPECT_LE (std::llabs (notes[k] - (long long) k * samplesPerSixteenth), wobble + gridTolerance)
            << "sixteenth " << k << " at " << notes[k];
}

/** The transport starts at beat -120 (the options say so in the host's own terms): the
    notes from the first beat on, 26 in 153,600 samples, each on its sixteenth. */
inline void checkAStartFarBeforeZeroPlaysFromTheFirstBeat (const HostCommand& host,
                                                           const juce::StringArray& startOptions)
{
    auto options = commonOptions (512, 153600);
    options.addArray (startOptions);
    const auto result = host (options);
    ASSERT_EQ (result.exitCode, 0) << result.output;

    std::vector<long long> expected;
    for (long long s = 0; s < 153600; s += samplesPerSixteenth)
        expected.push_back (s);
    EXPECT_EQ (expected.size(), 26u);
    EXPECT_EQ (noteOns (result), expected) << listed (noteOns (result));
}

/** One block at 1e9 bpm between blocks at 120 (or, with 2,048-sample blocks, another tempo
    after it): no block writes more than 64 events, the run ends, and from one beat after the
    runaway block on every sixteenth of the host's timeline is played, on its sample. */
inline void checkOneBlockAtARunawayTempo (const HostCommand& host, int blockSize, double tempoAfter,
                                          const juce::String& tempoAfterText)
{
    SCOPED_TRACE ("blocks of " + std::to_string (blockSize) + ", " + tempoAfterText.toStdString() + " bpm after");
    constexpr long long runaway = 51200;
    const long long back = runaway + blockSize;
    constexpr long long samples = 240000;
    auto options = commonOptions (blockSize, samples);
    options.addArray ({ "--tempo-at", juce::String (runaway) + ":1e9", "--tempo-at",
                        juce::String (back) + ":" + tempoAfterText });
    const auto result = host (options);
    ASSERT_EQ (result.exitCode, 0) << result.output.substr (0, 4000);
    EXPECT_LE (mostEventsInABlock (result, blockSize), 64);

    // The host's timeline after the runaway block: its beats there, then tempoAfter.
    hosttime::Transport transport;
    transport.tempoChanges = { { runaway, 1.0e9 }, { back, tempoAfter } };
    const auto beatsBack = hosttime::positionAt (transport, back).beats;
    const auto samplesPerBeatAfter = 60.0 * sampleRate / tempoAfter;
    const auto from = (double) back + samplesPerBeatAfter;

    std::vector<double> grid;
    for (auto k = std::ceil (beatsBack * 4.0); ; k += 1.0)
    {
        const auto s = (double) back + (k / 4.0 - beatsBack) * samplesPerBeatAfter;
        if (s >= (double) samples)
            break;
        if (s >= from)
            grid.push_back (s);
    }

    std::vector<long long> after, before;
    for (const auto s : noteOns (result))
    {
        if ((double) s >= from)
            after.push_back (s);
        if (s < runaway)
            before.push_back (s);
    }

    ASSERT_EQ (after.size(), grid.size()) << listed (after);
    for (size_t k = 0; k < grid.size(); ++k)
        EXPECT_LE (std::abs ((double) after[k] - grid[k]), 1.0) << "note " << k << " at " << after[k] << ", the grid at "
                                                                << grid[k];
    std::vector<long long> expectedBefore;
    for (long long s = 0; s < runaway; s += samplesPerSixteenth)
        expectedBefore.push_back (s);
    EXPECT_EQ (before, expectedBefore);
}
//==============================================================================
// Hosts whose reports stray from their true timeline as real hosts' do, scripted block by
// block (--timeline, tools/HostTimeline.h's format).

/** One block of a scripted host: its length, the position and tempo it gives. */
struct ScriptBlock
{
    long long samples = 0;
    double ppq = 0.0;
    double bpm = 120.0;
};

/** How a host names a file: its full path (under Wine, its Windows path). */
using HostPath = std::function<juce::String (const juce::File&)>;

/** Writes the blocks as a timeline script (48 kHz, every block playing, no loop points) and
    runs the host on it. */
inline HostResult playScript (const HostCommand& host, const std::vector<ScriptBlock>& blocks, const juce::String& name,
                              const HostPath& pathOf)
{
    const auto file = juce::File::getSpecialLocation (juce::File::tempDirectory)
                          .getNonexistentChildFile ("varnix-" + name, ".timeline");
    juce::String script = "timeline 1 48000 8192\n";
    for (const auto& b : blocks)
        script << juce::String (b.samples) << " 0 1 " << juce::String (b.ppq, 12) << " " << juce::String (b.bpm, 9) << " 0 - -\n";
    file.replaceWithText (script);
    auto result = host ({ "--timeline", pathOf (file) });
    file.deleteFile();
    return result;
}

inline juce::String fullPathOf (const juce::File& file)
{
    return file.getFullPathName();
}

/** A position rounded to a host's ticks of 1/1,920 beat: to the nearest, or up. */
inline double tickRounded (double beats, bool up)
{
    constexpr double tick = 1.0 / 1920.0;
    return up ? std::ceil (beats / tick - 1.0e-9) * tick : std::round (beats / tick) * tick;
}

/** Every note-on once, in order, within `tolerance` beats of the samples of the true
    timeline's sixteenths (`beatsPerSample` at each). */
inline void expectSixteenths (const HostResult& result, const std::vector<double>& expected,
                              const std::function<double (double)>& beatsPerSample, double tolerance)
{
    const auto notes = noteOns (result);
    ASSERT_EQ (notes.size(), expected.size()) << listed (notes);
    int within = 0;
    for (size_t k = 0; k < notes.size(); ++k)
    {
        const double off = std::abs ((double) notes[k] - expected[k]) * beatsPerSample (expected[k]);
        within += off <= tolerance ? 1 : 0;
        EXPECT_LE (off, tolerance) << "sixteenth " << k << " at " << notes[k] << ", its sample " << expected[k];
    }
    EXPECT_EQ (within, (int) expected.size()) << "sixteenths within " << tolerance << " beat";
}

/** A ramp 120 -> 240 bpm over 8 s that the host gives with its first tempo (120) and with
    positions rounded to 1/1,920 beat, every block: 96 of 96 sixteenths, in order, within
    1/32 beat at 8,192-sample blocks and 1/100 beat at 1,024. */
inline void checkARampGivenWithItsFirstTempo (const HostCommand& host, long long blockSize, double tolerance,
                                              const HostPath& pathOf = fullPathOf)
{
    SCOPED_TRACE ("blocks of " + std::to_string (blockSize));
    // 120 + 15 t bpm: the position at t seconds is 2 t + t^2 / 8 beats.
    const auto position = [] (double sample) { const double t = sample / sampleRate; return 2.0 * t + t * t / 8.0; };
    const auto rate = [] (double sample) { return (120.0 + 15.0 * sample / sampleRate) / 60.0 / sampleRate; };
    constexpr long long end = 8 * 48000;
    std::vector<ScriptBlock> blocks;
    for (long long s = 0; s < end; s += blockSize)
        blocks.push_back ({ std::min (blockSize, end - s), tickRounded (position ((double) s), false), 120.0 });
    std::vector<double> expected;
    for (int k = 0; k < 96; ++k) // beat b is reached at t = sqrt (64 + 8 b) - 8
        expected.push_back (std::ceil ((std::sqrt (64.0 + 8.0 * (k / 4.0)) - 8.0) * sampleRate - 1.0e-6));
    expectSixteenths (playScript (host, blocks, "ramp", pathOf), expected, rate, tolerance);
}

/** A tempo step 120 -> 240 bpm that the host reports one or three 8,192-sample blocks late,
    its positions right: every sixteenth once, in order (played late, never restarted). */
inline void checkATempoStepReportedLate (const HostCommand& host, int blocksLate, const HostPath& pathOf = fullPathOf)
{
    SCOPED_TRACE (std::to_string (blocksLate) + " blocks late");
    constexpr long long block = 8192, step = 10 * block, end = 30 * block;
    const auto position = [] (double s) { return s < step ? s / 24000.0 : step / 24000.0 + (s - step) / 12000.0; };
    std::vector<ScriptBlock> blocks;
    for (long long s = 0; s < end; s += block)
        blocks.push_back ({ block, position ((double) s), s < step + blocksLate * block ? 120.0 : 240.0 });
    std::vector<double> expected;
    for (double beat = 0.0; position ((double) end) > beat; beat += 0.25)
        expected.push_back (beat * 24000.0 <= step ? beat * 24000.0 : step + (beat - step / 24000.0) * 12000.0);
    expectSixteenths (playScript (host, blocks, "late-tempo", pathOf), expected,
                      [] (double s) { return s < step ? 1.0 / 24000.0 : 1.0 / 12000.0; }, 0.5);
}

/** An LV2 host's loop of one beat (beats 5 to 6): the host ends a block on the loop's end and
    gives the next one the loop's start, its positions rounded up or to the nearest 1/1,920
    beat, 256-sample blocks; no loop points (LV2 has none). Every pass plays its four
    sixteenths, and none comes in the last 1/100 beat before a wrap. */
inline void checkALoopSplitAtItsEnd (const HostCommand& host, bool roundUp)
{
    SCOPED_TRACE (roundUp ? "positions rounded up" : "positions rounded to the nearest tick");
    constexpr long long block = 256, loop = samplesPerBeat;
    constexpr int passes = 8;
    std::vector<ScriptBlock> blocks;
    std::vector<long long> wraps;
    long long elapsed = 0;
    for (int pass = 0; pass < passes; ++pass)
    {
        for (long long into = 0; into < loop; into += block)
        {
            const auto n = std::min (block, loop - into);
            blocks.push_back ({ n, tickRounded (5.0 + (double) into / samplesPerBeat, roundUp), 120.0 });
            elapsed += n;
        }
        wraps.push_back (elapsed);
    }
    const auto result = playScript (host, blocks, "split-loop", fullPathOf);
    ASSERT_EQ (result.exitCode, 0) << result.output.substr (0, 4000);
    const auto notes = noteOns (result);
    long long from = 0;
    for (int pass = 0; pass < passes; ++pass)
    {
        const auto to = wraps[(size_t) pass];
        int inPass = 0;
        for (const auto s : notes)
        {
            inPass += s >= from && s < to ? 1 : 0;
            EXPECT_FALSE (s < to && s >= to - samplesPerBeat / 100) << "a note " << to - s << " samples before wrap " << pass;
        }
        EXPECT_EQ (inPass, 4) << "pass " << pass << ": " << listed (notes);
        from = to;
    }
}
} // namespace hosttimetest
