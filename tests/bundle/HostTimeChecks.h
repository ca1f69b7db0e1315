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
} // namespace hosttimetest
