#pragma once

// A model of the hosts a plug-in plays under, for tests that drive any of our entry points
// (the engine's clock, the processor, the VST3 and LV2 bundles) with the same timelines.
//
// From a seed, makeTimeline makes what a host reports block by block (the block's size, the
// playing flag, the position or none, the tempo or none, the loop and its points or none,
// the bypass) together with the host's true timeline: where the host really is at every
// sample, which its reports may miss by a wobble, a rounding, a stale tempo or a damaged
// value. From that truth the oracle lists the sixteenths a sequencer playing the default
// pattern (16 steps of a sixteenth, every step on) must play: every grid point of the host's
// timeline once, a start off the beat waiting for the next whole beat. judge compares the
// note events a plug-in wrote against that list.
//
// The rules the oracle follows (and the clock under test must follow):
// - A start (the transport starts, a bypass ends, a jump, a loop's wrap) at position p plays
//   from p when p is a whole beat, else from the next whole beat; the pattern starts anew.
// - A move of the host's position by less than a step (a quarter beat) either way is no start:
//   what it skips over forward is played late, at the block's first sample; what it goes back
//   over is not played again.
// - A host that gives the position its transport started at (or a bypass ended at) again, in
//   the run's second block, has not moved: no start; what a plug-in counted into the run's
//   first block is not played again. After a jump or a wrap the same position again is the
//   host there again: a start.
// - A wrap the host gives the loop points of, or splits its block at, is a start at the loop's
//   start on the wrap's sample. A wrap inside a block without loop points cannot be known
//   until the next block: what the plug-in plays from the wrap to the block's end is not
//   judged, and the next block is a start where the host then is. A grid point a rounding
//   beyond the last sample before such a wrap may come on that sample.
// - A block in which the host really ran at a runaway tempo is not judged; the next block is a
//   start where the host then is.
//
// Engine-independent: no JUCE, no plug-in code. Deterministic for a seed on every platform
// (its own random numbers, no standard distributions).

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace varnix::hostmodel
{
/** The loop range the host gives, in beats (quarter notes). */
struct LoopPoints
{
    double start = 0.0;
    double end = 0.0;
};

/** What the host reports for one block, in the order the blocks are processed. */
struct HostBlock
{
    std::int64_t firstSample = 0; // the block's first sample on the host's own counter, from 0
    int numSamples = 0;           // 0 .. 8192 (0: a host's empty call, as some hosts make)
    bool bypassed = false;        // the host bypasses the plug-in for this block
    bool isPlaying = false;
    std::optional<double> ppq;    // the position of the block's first sample; none: the host gives none
    std::optional<double> bpm;    // the tempo given; may be damaged (NaN, infinite, 0, negative, 1e9)
    bool isLooping = false;
    std::optional<LoopPoints> loopPoints; // given only with isLooping
};

/** A sixteenth the plug-in must (or, where the host's reports cannot tell, may) play. */
struct ExpectedNote
{
    double beat = 0.0;             // the grid point on the host's timeline
    double sample = 0.0;           // where it falls on the host's sample counter (fractional)
    double toleranceSamples = 0.0; // how far off a note-on may be
    bool optional = false;         // the reports cannot decide it (a start within the wobble of a beat)
};

/** Samples [from, to) in which a plug-in's note-ons are not judged (it cannot know the truth
    there); note-offs are still counted for the notes left on. */
struct Unjudged
{
    std::int64_t from = 0;
    std::int64_t to = 0;
};

struct Timeline
{
    std::uint64_t seed = 0;
    double sampleRate = 48000.0; // the host's sample rate (the plug-in is prepared with it)
    int maxBlockSize = 8192;     // the largest block (the plug-in is prepared with it)
    std::vector<HostBlock> blocks;

    // The truth and the oracle's verdict on it.
    std::vector<ExpectedNote> expected; // in time order
    std::vector<Unjudged> unjudged;
    std::string story;                  // what the host did, one line per episode (for a failure message)

    std::int64_t totalSamples() const noexcept
    {
        return blocks.empty() ? 0 : blocks.back().firstSample + blocks.back().numSamples;
    }
};

/** What to put in a timeline. The defaults give everything; a test can narrow it. */
struct Options
{
    double minutes = 0.25;           // roughly how long the host plays (true time)
    bool jumps = true;               // jumps of every size, both ways (small moves included)
    bool loops = true;               // loops with and without loop points, split and unsplit
    bool wobble = true;              // positions off the truth by a random amount, or rounded
    bool staleRamps = true;          // tempo ramps the host gives the ramp's first tempo for
    bool tempoSteps = true;          // tempo changes at a sample inside a block
    bool absurdValues = true;        // NaN, infinite, zero, negative and runaway tempos
    bool preRoll = true;             // starts before zero (down to beat -120)
    bool bypass = true;              // bypassed blocks and back
    bool stops = true;               // stops, starts, a stop and a start on the same sample
    bool missingPositions = true;    // stretches without a position (an LV2 host between its messages)
    bool repeatedStart = true;       // the first two blocks of a start give the same position
    int minBlockSize = 1;
    int maxBlockSize = 8192;
    double minSampleRate = 22050.0;
    double maxSampleRate = 192000.0;
};

Timeline makeTimeline (std::uint64_t seed, const Options& options = {});

/** One MIDI event the plug-in wrote, on the host's sample counter. */
struct PlayedEvent
{
    std::int64_t sample = 0;
    int status = 0; // the whole status byte (0x90 note-on, 0x80 note-off, 0xb0 controller ...)
    int data1 = 0;
    int data2 = 0;
};

struct Verdict
{
    bool passed = false;
    int expectedNotes = 0;  // required ones
    int playedNotes = 0;    // note-ons outside the unjudged samples
    int maxEventsInABlock = 0;
    std::string failure;    // empty when passed: what went wrong, with the seed and the samples

    explicit operator bool() const noexcept { return passed; }
};

/** The judge: every required sixteenth once within its tolerance, no other note-on outside
    the unjudged samples, no note left on at the end, no block with more than
    maxEventsPerBlock (64 plus four per sixteenth the block holds) events. */
Verdict judge (const Timeline& timeline, const std::vector<PlayedEvent>& events);

/** The events a block may hold: 64 plus four per sixteenth of the host's grid in it. */
int maxEventsPerBlock (const Timeline& timeline, std::size_t blockIndex);

/** The seeds a suite runs: VARNIX_HOST_MODEL_SEEDS ("first:count", or one seed) when set,
    else defaultCount seeds from defaultFirst. A failure message names its seed, and running
    the suite with VARNIX_HOST_MODEL_SEEDS=<seed> replays it. */
std::vector<std::uint64_t> seedsToRun (std::uint64_t defaultFirst, int defaultCount);
} // namespace varnix::hostmodel
