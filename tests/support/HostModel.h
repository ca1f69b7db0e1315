#pragma once

// A model of the hosts a plug-in plays under, for tests that drive any of our entry points
// (the engine's clock, the processor, the VST3 and LV2 bundles) with the same timelines.
//
// From a seed, makeTimeline makes what a host reports block by block (the block's size, the
// playing flag, the position or none, the tempo or none, the loop and its points or none, the
// bypass, a deactivation) together with the host's true timeline: where the host really is at
// every sample, which its reports may miss by a wobble, a rounding, a stale tempo or a damaged
// value. The hosts include Ardour's ways: positions rounded (to the nearest or up) to 1/1,920
// beat, a cycle split at a loop's end without loop points, a ramp given with its first tempo
// (positions every block, or only where the host's own prediction at that tempo is off by
// 1/1,000 beat), a short block after each cycle; and hosts whose positions move at a quarter
// to four times the tempo they give (a tempo given per whole note up to per sixteenth), that
// count in eighths, that report a tempo step blocks late, that move by about a step (also
// inside stretches without positions, giving one only there), that give 4,096- to 8,192-sample
// blocks through a stale tempo, that start on a loop's end, that deactivate and activate the
// plug-in while they roll.
//
// What the judge demands is what a musician hears, played with a pattern whose sixteen steps
// each have a velocity of their own (`Timeline::velocities`), so every note-on says which step
// it plays:
// - Where the host's true timeline runs on without a break, every sixteenth it reaches plays
//   once, in the pattern's step order, within the host's own error of its true sample (its
//   first whole sample, and one more); through a ramp the host gives the first tempo of, 1/512
//   beat at least, for now. A sixteenth counts as reached
//   when a sample of the host's timeline is at it or past it before the next break: also one
//   a few samples before a stop, a bypass or a deactivation (the model makes such breaks).
// - A break is a start of the transport, the end of a bypass, an activation, a locate, a
//   runaway block, and a loop's wrap. After it the pattern starts anew: its first note is
//   step 1, on the first whole beat the host's timeline reaches (its start position when that
//   is a whole beat), and then every sixteenth as above. Nothing of a step the timeline did not
//   reach plays (nothing of the step after a loop's end before the wrap), no note twice, no
//   burst: every note-on must be one of the sixteenths the host's timeline reached.
// - A move of the host's position by less than one of the pattern's steps (a sixteenth) is a
//   nudge of the grid, not a break: the pattern plays on on the new grid, a sixteenth the move
//   went over forward plays at once (late), one it went back over does not play again. A move
//   of a step or more is a locate.
// - While stopped, bypassed or deactivated no note plays; at the end no note is left on.
//
// The host's own error, per block (in beats): how far its true timeline strays from the best
// a plug-in can make of what the host said up to then: the last position it gave, run on at
// the better of the tempo it gives and the rate its given positions moved at over the second
// before (within the run). That error is the host's where no plug-in could know better:
// - a tempo the host reports late (a step it gives blocks after it happened), or a tempo that
//   changes inside a block, until the host's next position shows it;
// - through a ramp the host gives the first tempo of, what the rate of its last second of
//   positions misses of the ramp, or the ramp's rate a second before, whichever misses more
//   (a plug-in's measure of a rate is up to a second old; one that keeps the stale tempo errs
//   by far more);
// - the first second of a host whose positions move at another rate than its tempo;
// - a wobble or a rounding of its positions (what they are off the truth);
// - a host that stands still in its first block and gives its start position again.
// For a second after a step of the host's tempo, or after its rate starts to move away from
// the tempo it gives (a ramp's start), either guess is the best (a plug-in cannot yet
// tell a new rate from a wobble); for a second after the tempo it gives changes, so are the
// rate its positions moved at before and that rate's ratio to the tempo (a host whose positions
// moved at half its tempo may have changed its tempo, or its ratio).
//
// A note's window is the largest such error of the blocks of its run in which a plug-in off by
// that error could play it (the host's truth in the block within that error of the note, or in
// the block after: one behind plays it late there; 1/512 beat at least where such a block is in
// a ramp): late, of the blocks whose truth reaches the note or went past it (one behind plays
// it late); early, of those whose truth reaches it or has yet to (one ahead plays it early),
// and no earlier than such a block's first sample. A loop's pass runs on from the pass before: its first
// notes may come by the error of the blocks before the wrap that give the loop's points and
// reach the loop's end within it (a plug-in ahead there wraps early). The error is taken as
// time at the host's rate there or at the rate of the tempo it gives, whichever is the slower
// (a plug-in's count may run at either), or at the host's rate in the block where the error
// was made where that is slower still (a plug-in ahead there plays the note as long before the
// host reaches it as the host takes to go that far there), plus a sample for the note's own
// sample. Where the host rounds its positions and gives no loop points, a
// sixteenth within the rounding it has shown (the finest grid its rounded positions in a row
// lie on) and its window of its block's end may also come as late as the next block's first
// sample and that window on, also where that block stops or bypasses the plug-in: a plug-in
// that sees it there cannot place it before the host's next position, which plays it or tells
// of a wrap away from it (`ExpectedNote::waitSamples`).
//
// The model keeps clear of what no plug-in can tell apart: a break a hair after a whole beat,
// a wrap a hair after a sample, the end of a run right after a wobbling position, a move of
// about a step right after a block the count ran far in or while the tempo is stale. A move
// counts as a locate only beyond a step plus what the host may be off by there: its error at
// both positions (wobble, rounding), what its last block's count would have drifted had its
// rate quartered or quadrupled unannounced, and 1/512 beat; a nudge stays as far below a step.
// Locates (jumps) likewise go beyond that drift. A host that starts giving another tempo than
// its positions move at from a start does so from the start's first block.
//
// Not judged: the note-ons of a block in which the host really ran at a runaway tempo (the
// host is broken; the next block is a break).
//
// Engine-independent: no JUCE, no plug-in code, nothing of the clock's rules. Deterministic for
// a seed on every platform (its own random numbers, no standard distributions).

#include <array>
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

/** What the host reports for one block, in the order the blocks are processed. Positions and
    tempos are in quarter notes; a host counting in eighths (Timeline::beatUnit 8) sends them
    in eighths, which the test hosts do. */
struct HostBlock
{
    std::int64_t firstSample = 0; // the block's first sample on the host's own counter, from 0
    int numSamples = 0;           // 0 .. 8192 (0: a host's empty call, as some hosts make)
    bool bypassed = false;        // the host bypasses the plug-in for this block
    bool deactivated = false;     // the host does not call the plug-in for this block: it deactivated
                                  // it, and activates (prepares) it again before the next block that is not
    bool isPlaying = false;
    std::optional<double> ppq;    // the position of the block's first sample; none: the host gives none
    std::optional<double> bpm;    // the tempo given; may be damaged (NaN, infinite, 0, negative, 1e9)
    bool isLooping = false;
    std::optional<LoopPoints> loopPoints; // given only with isLooping
};

/** A sixteenth the plug-in must play. */
struct ExpectedNote
{
    double beat = 0.0;             // the grid point on the host's timeline
    double sample = 0.0;           // where it falls on the host's sample counter (fractional)
    double toleranceSamples = 0.0; // how far off a note-on may be (how late; how early too, but for earlySamples)
    double waitSamples = 0.0;      // how much later still it may come: it may wait for the next block
    int step = 0;                  // the pattern's step it plays, 0 .. 15
    int run = 0;                   // the stretch of the timeline without a break it belongs to
    std::optional<double> earlySamples = std::nullopt; // how early a note-on may be, where not as far as it may be late
};

/** Samples [from, to) in which a plug-in's note-ons are not judged (a runaway block); note-offs
    are still counted for the notes left on. */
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
    int beatUnit = 4;            // the note value the host counts beats in (8: eighths, as in 6/8 or 7/8)
    std::vector<HostBlock> blocks;

    // The pattern played: sixteen sixteenths, every step on, each step with its own velocity
    // (patternVelocities(), the same for every timeline).
    std::array<int, 16> velocities {};

    // The truth and the oracle's verdict on it.
    std::vector<ExpectedNote> expected; // in time order
    std::vector<Unjudged> unjudged;
    std::string story;                  // what the host did, one line per episode (for a failure message)
    std::vector<std::string> families;  // the kinds of host behaviour the timeline holds (Options' names)

    std::int64_t totalSamples() const noexcept
    {
        return blocks.empty() ? 0 : blocks.back().firstSample + blocks.back().numSamples;
    }
};

/** What to put in a timeline: one switch per family of host behaviour. The defaults give
    everything; a test can narrow it, and VARNIX_HOST_MODEL_FAMILIES narrows a suite (see
    withFamiliesFromEnvironment). */
struct Options
{
    double minutes = 0.25;           // roughly how long the host plays (true time)
    bool jumps = true;               // locates of every size, both ways
    bool moves = true;               // moves about a step: nudges 0.02-0.25 beat, locates 0.3-0.45, exactly a step
    bool loops = true;               // loops with and without loop points, split at the loop's end and not
    bool loopPoints = true;          // the format carries loop points (LV2 does not: every wrap is split, none given)
    bool wobble = true;              // positions off the truth by a random amount
    bool rounding = true;            // positions rounded to 1/96, 1/960 or 1/1,920 beat (nearest, or up)
    bool staleRamps = true;          // tempo ramps the host gives the ramp's first tempo for
    bool positionsOnDrift = true;    // in a ramp, positions only where the host's prediction is 1/1,000 beat off
    bool tempoSteps = true;          // tempo changes at a sample inside a block
    bool lateTempo = true;           // tempo steps the host reports 1-3 blocks late
    bool largeBlocks = true;         // 4,096- to 8,192-sample blocks through a stale tempo
    bool shortBlocks = true;         // a block of 1-255 samples after each cycle (automation splits)
    bool rateRatios = true;          // positions moving at a quarter to four times the tempo given
    bool eighths = true;             // hosts counting in eighths (beat unit 8)
    bool absurdValues = true;        // NaN, infinite, zero, negative and runaway tempos
    bool preRoll = true;             // starts before zero (down to beat -120)
    bool bypass = true;              // bypassed blocks and back
    bool stops = true;               // stops, starts, a stop and a start on the same sample
    bool startOnLoopEnd = true;      // a start exactly on a loop's end, the host playing on past it
    bool reactivate = true;          // the plug-in deactivated and activated again while the host rolls
    bool missingPositions = true;    // stretches without a position (an LV2 host between its messages), a nudge or two inside (with moves)
    bool repeatedStart = true;       // the host stands still in a start's first block, gives its position again
    int minBlockSize = 1;
    int maxBlockSize = 8192;
    double minSampleRate = 22050.0;
    double maxSampleRate = 192000.0;
};

/** The velocities of the pattern every timeline plays, step 1 first: each step's its own. */
std::array<int, 16> patternVelocities();

/** The names of the families (the Options' switches), for VARNIX_HOST_MODEL_FAMILIES. */
std::vector<std::string> familyNames();

/** The options with only the named families on ("loops,staleRamps"); every family for an empty
    list. False when a name is none of familyNames(). */
bool onlyFamilies (Options& options, const std::string& commaSeparatedNames);

/** The options narrowed by VARNIX_HOST_MODEL_FAMILIES when it is set (families switched off in
    `options` stay off). */
Options withFamiliesFromEnvironment (Options options);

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
    int expectedNotes = 0;  // the sixteenths the host's timeline reached
    int playedNotes = 0;    // note-ons outside the unjudged samples
    int maxEventsInABlock = 0;
    std::string failure;    // empty when passed: what went wrong, with the seed and the samples
    std::vector<std::string> faultKinds; // "missing", "extra", "wrong step", "left on", "burst"

    explicit operator bool() const noexcept { return passed; }
};

/** The judge: every expected sixteenth once, of its step, within its window; no other note-on
    outside the unjudged samples; no note left on at the end; no block with more events than
    maxEventsPerBlock. */
Verdict judge (const Timeline& timeline, const std::vector<PlayedEvent>& events);

/** The events a block may hold: 64 plus four per sixteenth of the host's grid in it. */
int maxEventsPerBlock (const Timeline& timeline, std::size_t blockIndex);

/** The seeds a suite runs: VARNIX_HOST_MODEL_SEEDS ("first:count", one seed, or a list
    "a,b,c") when set, else defaultCount seeds from defaultFirst. A failure message names its
    seed, and running the suite with VARNIX_HOST_MODEL_SEEDS=<seed> replays it. */
std::vector<std::uint64_t> seedsToRun (std::uint64_t defaultFirst, int defaultCount);

/** VARNIX_HOST_MODEL_FAIL_FAST set: a suite stops at its first failing seed (a mutation check
    needs only to know that one fails). */
bool failFast();
} // namespace varnix::hostmodel
