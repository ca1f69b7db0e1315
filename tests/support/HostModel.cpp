#include "support/HostModel.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <deque>
#include <limits>
#include <map>
#include <sstream>
#include <utility>

namespace varnix::hostmodel
{
namespace
{
// What a musician hears: sixteenths, a pattern of sixteen of them. Where a move or a loop's end
// lies too near a sixteenth for a musician to tell which side it falls on: 1/512 beat.
constexpr double sixteenth = 0.25;
constexpr int patternSteps = 16;
constexpr double finestTiming = 1.0 / 512.0;
// A break a musician makes just after a step (a bypass, a stop, a deactivation): up to this many
// samples after it (1.3 ms at 48 kHz; the Ardour trials bypass 16-32 samples after a step).
constexpr double breakAfterAStep = 64.0;
// Ardour's ticks, and the error at which its LV2 side sends a position again.
constexpr double ardourTick = 1.0 / 1920.0;
constexpr double ardourResend = 1.0 / 1000.0;

/** splitmix64: the same numbers on every platform and standard library. */
struct Random
{
    std::uint64_t state;

    std::uint64_t next() noexcept
    {
        std::uint64_t z = (state += 0x9e3779b97f4a7c15ull);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
        return z ^ (z >> 31);
    }

    double unit() noexcept { return (double) (next() >> 11) * (1.0 / 9007199254740992.0); }
    double uniform (double a, double b) noexcept { return a + (b - a) * unit(); }
    int integer (int a, int b) noexcept { return a + (int) (next() % (std::uint64_t) (b - a + 1)); }
    bool chance (double p) noexcept { return unit() < p; }
    double sign() noexcept { return chance (0.5) ? 1.0 : -1.0; }
};

/** Where the pattern starts after a break at `position`: the first whole beat reached. */
double firstBeatFrom (double position) { return std::ceil (position); }

double usableTempo (const std::optional<double>& bpm)
{
    return bpm.has_value() && std::isfinite (*bpm) && *bpm >= 1.0 && *bpm <= 1000.0 ? *bpm : 0.0;
}

/** A stretch of the host's true timeline inside a block: from `from` samples into the block
    (fractional: a wrap falls between samples; below 0: it fell just before the block) for
    `count` samples, at `pos` moving `rate` beats a sample. */
struct Piece
{
    enum Kind
    {
        goesOn, // the timeline runs on from the piece before
        start,  // a break: the pattern starts anew
        nudge   // the host's position moved by less than a step: the grid moves, the pattern plays on
    };
    double from = 0.0;
    double count = 0.0;
    double pos = 0.0;
    double rate = 0.0;
    Kind kind = goesOn;
};

/** What a block tells about the host's error: the largest in it, and the stretch of each run's
    true timeline it holds. */
struct BlockError
{
    struct Reach
    {
        int run = -1;
        double low = 0.0, high = 0.0; // the true positions of its first and last sample in the run
        double startError = 0.0;      // the host's error at its first sample (where it gave a position: that one's)
    };
    double beats = 0.0;
    std::vector<Reach> reaches;
    double rounding = 0.0;     // the grid the host rounds its positions to here (0: exact)
    bool loopPoints = false;   // the block gives its loop points: no wrap is hidden from a plug-in
    bool breakCalled = false;  // a stopped or bypassed block the plug-in is called for (not deactivated)
    bool ramp = false;         // the host's rate ramps away from the tempo it gives (it gives the ramp's first)
    double slowest = 0.0;      // the slowest rate its truth moved at in the block (beats a sample; 0: none)

    const Reach* of (int run) const
    {
        for (const auto& r : reaches)
            if (r.run == run)
                return &r;
        return nullptr;
    }
};

struct PendingNote
{
    ExpectedNote note;
    std::size_t block = 0;
    double rate = 0.0;
    double tempoRate = 0.0; // the rate of the tempo the host gives there
};

class Generator
{
public:
    Generator (std::uint64_t seedToUse, const Options& optionsToUse)
        : random { seedToUse * 0x2545f4914f6cdd1dull + 1 }, movesWithoutPositions { seedToUse * 0x9e3779b97f4a7c15ull + 7 },
          breakRandom { seedToUse * 0x6a09e667f3bcc909ull + 11 },
          options (optionsToUse)
    {
        timeline.seed = seedToUse;
        const double rates[] = { 22050.0, 44100.0, 48000.0, 88200.0, 96000.0, 192000.0 };
        timeline.sampleRate = random.chance (0.8) ? rates[random.integer (0, 5)]
                                                  : std::round (random.uniform (options.minSampleRate, options.maxSampleRate));
        timeline.sampleRate = std::clamp (timeline.sampleRate, options.minSampleRate, options.maxSampleRate);
        timeline.maxBlockSize = options.maxBlockSize;
        bpm = random.chance (0.3) ? 120.0 : std::round (random.uniform (40.0, 240.0) * 10.0) / 10.0;
        reportedBpm = bpm;
        lastUsableBpm = bpm;
        if (options.eighths && random.chance (0.2))
        {
            timeline.beatUnit = 8;
            family ("eighths");
        }
        timeline.velocities = patternVelocities();
    }

    Timeline make()
    {
        const double budget = options.minutes * 60.0 * timeline.sampleRate;

        // The first start: from zero, from a pre-roll before zero, or from anywhere.
        position = 0.0;
        if (options.preRoll && random.chance (0.3))
        {
            family ("preRoll");
            position = random.chance (0.5) ? -(double) random.integer (1, 120) : -random.uniform (0.01, 8.0);
        }
        else if (random.chance (0.3))
            position = startPosition (0.0, 64.0);
        note ("start at " + number (position) + ", " + number (bpm) + " bpm, " + number (timeline.sampleRate) + " Hz"
              + (timeline.beatUnit == 8 ? ", counting eighths" : ""));
        stoppedBlocks (random.integer (0, 2));
        startHost();

        while ((double) sample < budget)
            episode();

        wobble = 0.0;
        rounding = 0.0;
        settle();
        stoppedBlocks (2);
        finish();
        return std::move (timeline);
    }

private:
    enum class Kind
    {
        plain, wobble, rounding, staleRamp, tempoStep, absurd, move, jump, loop, bypass, stop,
        stopStartSameSample, missingPositions, rateRatio, startOnLoopEnd, reactivate
    };

    Random random;
    // The moves inside stretches without positions draw from their own numbers: the timelines
    // without them stay as they were.
    Random movesWithoutPositions;
    Random breakRandom; // where a break falls after a step (its own numbers: the episodes stay the seed's)
    Options options;
    Timeline timeline;

    // The host's truth.
    std::int64_t sample = 0;
    double position = 0.0;    // the host's true position at `sample`
    double bpm = 120.0;       // its true tempo, in quarter notes
    // What it reports.
    double reportedBpm = 120.0;
    std::optional<double> damagedBpm; // given instead of reportedBpm for one block
    double wobble = 0.0;              // beats the positions may be off the truth
    double rounding = 0.0;            // positions rounded to this many beats (0: not)
    double shownRounding = 0.0;       // the rounding the host's last position off a sixteenth showed
    bool roundUp = false;             // ... up rather than to the nearest
    bool positionsMissing = false;    // only where the transport changes
    bool positionsOnDrift = false;    // only where the host's own prediction is off by Ardour's resend error
    bool forcePosition = false;       // this block gives a position whatever the rest says
    bool looping = false;
    bool loopPointsGiven = false;
    LoopPoints loop;
    // A ramp of the truth's tempo, by position.
    bool ramping = false;
    double rampFrom = 0.0, rampTo = 0.0, rampStart = 0.0, rampBeats = 1.0;
    std::optional<Piece::Kind> pendingBreak { Piece::start }; // the next playing block begins with it
    std::optional<double> pendingWrapOver; // the next block starts a loop's pass (the wrap fell this far before it)
    bool splitHere = false;                // this block ends on a loop's wrap
    bool passStart = false;                // this block starts a loop's pass (the last one ended on its wrap)
    bool pendingReactivation = false;
    // The host's own prediction (Ardour's LV2 side): where its last position given runs on to.
    double hostGivenPos = 0.0;
    std::int64_t hostGivenSample = 0;
    double hostGivenBpm = 120.0;
    double lastUsableBpm = 120.0;
    double runStartPosition = std::numeric_limits<double>::quiet_NaN(); // where the run's start block was
    int runBlocks = 0;

    // The best a plug-in can know: the positions the host gave in the run, the last usable tempo.
    struct Given
    {
        double sample = 0.0;
        double pos = 0.0;
        double bpm = 0.0; // the tempo the host gave with it
    };
    double truthStepSample = -1.0e18; // where the truth's tempo last stepped
    std::deque<Given> given; // from the oldest the host gave with the same tempo, a second back at most
    double tempoChangeSample = -1.0e18;  // where the tempo the host gives last changed
    std::optional<double> rateBeforeChange; // the rate its positions moved at over the second before
    double bpmBeforeChange = 120.0;         // and the tempo it gave then

    void give (const Given& g)
    {
        if (!given.empty() && given.back().bpm != g.bpm)
        {
            tempoChangeSample = g.sample;
            bpmBeforeChange = given.back().bpm;
            rateBeforeChange.reset();
            if (given.back().sample - given.front().sample >= timeline.sampleRate)
                rateBeforeChange = (given.back().pos - given.front().pos) / (given.back().sample - given.front().sample);
            given.clear();
        }
        given.push_back (g);
        while (given.size() >= 2 && given[1].sample <= g.sample - timeline.sampleRate)
            given.pop_front();
    }

    // The oracle.
    int run = -1;
    bool runActive = false;
    double runBeat = 0.0;  // the whole beat the run's pattern started on
    double nextGrid = 0.0; // the next sixteenth to play
    std::vector<BlockError> errors;
    std::vector<PendingNote> pending;
    // The runs that are a loop's pass after the run before, with no break between: that run, and
    // how far a beat of the pass lies beyond its own in that run (the loop's length).
    struct PassAfter
    {
        int run = -1;
        double beats = 0.0;
    };
    std::map<int, PassAfter> passAfter;

    static std::string number (double value)
    {
        std::ostringstream out;
        out.precision (10);
        out << value;
        return out.str();
    }

    void note (const std::string& line) { timeline.story += "@" + std::to_string (sample) + " " + line + "\n"; }

    void family (const std::string& name)
    {
        if (std::find (timeline.families.begin(), timeline.families.end(), name) == timeline.families.end())
            timeline.families.push_back (name);
    }

    double rateOf (double quarterBpm) const { return quarterBpm / 60.0 / timeline.sampleRate; }
    double rate() const { return rateOf (bpm); }

    /** A start position in [a, b): a whole beat, off the beat anywhere, or just off one (a few
        hundredths of a beat after it, beyond the finest timing). */
    double startPosition (double a, double b)
    {
        const double whole = std::floor (random.uniform (a, b));
        const int kind = random.integer (0, 2);
        if (kind == 0)
            return whole;
        if (kind == 1)
            return whole + random.uniform (0.01, 0.99);
        return whole + random.sign() * random.uniform (0.003, 0.02);
    }

    int blockSize (int largest = 8192, int smallest = 1) { return blockSizeOf (random, largest, smallest); }

    int blockSizeOf (Random& from, int largest = 8192, int smallest = 1)
    {
        const int hi = std::max (options.minBlockSize, std::min (options.maxBlockSize, largest));
        const int lo = std::clamp (smallest, options.minBlockSize, hi);
        const double lg = from.uniform (std::log ((double) lo), std::log ((double) hi + 1.0));
        return std::clamp ((int) std::exp (lg), lo, hi);
    }

    /** The samples from `position` to a later position, a whole number where it is one but for
        the rounding of the arithmetic. */
    double samplesTo (double later) const
    {
        const double samples = (later - position) / rate();
        return std::abs (samples - std::round (samples)) < 1.0e-6 ? std::round (samples) : samples;
    }

    int largeBlock() { return std::min (options.maxBlockSize, random.integer (4096, 8192)); }

    double reported (double truePosition)
    {
        double p = truePosition;
        if (wobble > 0.0)
            p += random.uniform (-wobble, wobble);
        if (rounding > 0.0)
            p = (roundUp ? std::ceil (p / rounding - 1.0e-9) : std::round (p / rounding)) * rounding;
        return p;
    }

    // ---------------------------------------------------------------------------------------
    // Blocks and the truth in them.

    /** Adds a block the plug-in is not playing in (stopped, bypassed, deactivated). */
    void silentBlock (HostBlock block)
    {
        timeline.blocks.push_back (block);
        BlockError error;
        error.breakCalled = !block.deactivated;
        errors.push_back (error);
        sample += block.numSamples;
    }

    /** Adds a playing block with the truth's pieces in it: the host's error, the sixteenths. */
    void playedBlock (const HostBlock& block, const std::vector<Piece>& pieces)
    {
        const std::size_t index = timeline.blocks.size();
        timeline.blocks.push_back (block);
        BlockError error;
        const double s0 = (double) block.firstSample;

        // The host's error: the truth against the best guess from what it said.
        const double tempoRate = rateOf (lastUsableBpm);
        std::optional<Given> anchor = given.empty() ? std::nullopt : std::optional<Given> (given.back());
        double worstTempo = 0.0, worstMeasured = 0.0, worstKept = 0.0;
        bool measuredUsable = true;
        std::vector<double> startErrors;
        for (const auto& piece : pieces)
        {
            if (piece.kind == Piece::start)
            {
                given.clear();
                anchor.reset();
            }
            const double pieceStart = s0 + piece.from;
            if (piece.from <= 0.0 && block.ppq.has_value() && std::isfinite (*block.ppq))
            {
                give ({ s0, *block.ppq, lastUsableBpm });
                anchor = given.back();
            }
            else if (piece.kind == Piece::start)
            {
                // A wrap at its loop points: the plug-in knows where the loop starts.
                give ({ pieceStart, piece.pos, lastUsableBpm });
                anchor = given.back();
            }
            if (!anchor.has_value())
            {
                anchor = Given { pieceStart, piece.pos, lastUsableBpm };
                give (*anchor);
            }
            std::optional<double> measuredRate, secondOldRate;
            if (!given.empty() && given.front().bpm == lastUsableBpm && given.front().sample <= anchor->sample - timeline.sampleRate)
            {
                measuredRate = (anchor->pos - given.front().pos) / (anchor->sample - given.front().sample);
                // Through a ramp a plug-in's measure of the rate is up to a second old.
                if (ramping)
                    secondOldRate = rateOf (truthBpmAt (given.front().pos));
            }
            const double checkpoints[] = { std::max (pieceStart, s0), s0 + piece.from + piece.count };
            startErrors.push_back (0.0);
            for (const double at : checkpoints)
            {
                const double truth = piece.pos + (at - pieceStart) * piece.rate;
                worstTempo = std::max (worstTempo, std::abs (truth - (anchor->pos + (at - anchor->sample) * tempoRate)));
                if (measuredRate.has_value())
                    worstMeasured = std::max (worstMeasured, std::abs (truth - (anchor->pos + (at - anchor->sample) * *measuredRate)));
                else
                    measuredUsable = false;
                if (secondOldRate.has_value())
                    worstMeasured = std::max (worstMeasured, std::abs (truth - (anchor->pos + (at - anchor->sample) * *secondOldRate)));
                if (rateBeforeChange.has_value())
                {
                    // Kept, or kept in its ratio to the tempo given.
                    const double kept = *rateBeforeChange, ratio = kept / rateOf (bpmBeforeChange) * tempoRate;
                    worstKept = std::max ({ worstKept, std::abs (truth - (anchor->pos + (at - anchor->sample) * kept)),
                                            std::abs (truth - (anchor->pos + (at - anchor->sample) * ratio)) });
                }
                if (at == checkpoints[0])
                    startErrors.back() = std::max ({ worstTempo, worstMeasured, worstKept });
            }
        }
        // A second after a step of its tempo, or after its rate starts to move away from the
        // tempo it gives (a ramp's start), a plug-in may still take the host's new rate for a
        // wobble, or its old one for the new: either guess. Else the better one.
        // A second after the tempo it gives changed, the plug-in may take the new tempo, or keep
        // the rate the host's positions moved at, or that rate's ratio to the tempo: any.
        if (!measuredUsable)
            error.beats = worstTempo;
        else if (s0 - truthStepSample < timeline.sampleRate)
            error.beats = std::max (worstTempo, worstMeasured);
        else
            error.beats = std::min (worstTempo, worstMeasured);
        if (s0 - tempoChangeSample < timeline.sampleRate && rateBeforeChange.has_value())
            error.beats = std::max ({ error.beats, worstTempo, worstKept });

        // The sixteenths the truth reaches.
        for (std::size_t pieceIndex = 0; pieceIndex < pieces.size(); ++pieceIndex)
        {
            const auto& piece = pieces[pieceIndex];
            if (piece.kind == Piece::start || !runActive)
            {
                // A loop's pass: its start is where the pass before reached the loop's end.
                if (piece.kind == Piece::start && runActive && (passStart || (looping && piece.from > 0.0)))
                    passAfter[run + 1] = { run, loop.end - loop.start };
                ++run;
                runActive = true;
                runBeat = firstBeatFrom (piece.pos);
                nextGrid = runBeat;
            }
            const double pieceStart = s0 + piece.from;
            const double firstSample = std::ceil (pieceStart);
            const double lastSample = std::ceil (pieceStart + piece.count) - 1.0;
            if (lastSample < firstSample)
                continue;
            const double reach = piece.pos + (lastSample - pieceStart) * piece.rate + 1.0e-9;
            const double low = piece.pos + (firstSample - pieceStart) * piece.rate;
            const double high = piece.pos + (lastSample + 1.0 - pieceStart) * piece.rate;
            if (error.reaches.empty() || error.reaches.back().run != run)
                error.reaches.push_back ({ run, low, high, std::min (startErrors[pieceIndex], error.beats) });
            else
                error.reaches.back().high = high;
            const double noteRate = piece.rate > 0.0 ? piece.rate : rateOf (lastUsableBpm);
            for (int guard = 0; nextGrid <= reach && guard < 100000; ++guard)
            {
                double at;
                if (nextGrid < piece.pos && piece.kind == Piece::nudge)
                    at = firstSample; // gone over by the move: at once
                else if (piece.rate > 0.0)
                    at = pieceStart + (nextGrid - piece.pos) / piece.rate;
                else
                    at = firstSample;
                PendingNote p;
                p.note.beat = nextGrid;
                p.note.sample = at;
                p.note.step = (int) (std::llround ((nextGrid - runBeat) / sixteenth) % patternSteps);
                p.note.run = run;
                p.block = index;
                p.rate = noteRate;
                p.tempoRate = rateOf (lastUsableBpm);
                pending.push_back (p);
                nextGrid += sixteenth;
            }
        }
        for (const auto& piece : pieces)
            if (piece.rate > 0.0)
                error.slowest = error.slowest > 0.0 ? std::min (error.slowest, piece.rate) : piece.rate;
        error.rounding = shownRounding;
        error.ramp = ramping;
        error.loopPoints = block.isLooping && block.loopPoints.has_value();
        errors.push_back (error);
        sample += block.numSamples;
    }

    /** The truth's rate at a position (a ramp moves with the position). */
    double truthBpmAt (double pos) const
    {
        if (!ramping)
            return bpm;
        return rampFrom + (rampTo - rampFrom) * std::clamp ((pos - rampStart) / rampBeats, 0.0, 1.0);
    }

    /** What the host gives for a block of the running transport starting at the truth's
        position (the breaks give their exact position). */
    HostBlock reportBlock (int n, bool breakHere)
    {
        HostBlock block;
        block.firstSample = sample;
        block.numSamples = n;
        block.isPlaying = true;
        bool give = breakHere || forcePosition || !positionsMissing;
        if (positionsOnDrift && !breakHere && !forcePosition)
        {
            const double prediction = hostGivenPos + (double) (sample - hostGivenSample) * rateOf (hostGivenBpm);
            give = std::abs (prediction - position) > ardourResend;
        }
        if (give)
        {
            block.ppq = breakHere ? position : reported (position);
            hostGivenPos = position;
            hostGivenSample = sample;
            // A position on a sixteenth shows nothing of a rounding (the pattern's own grid
            // lies on every grid of ticks); another shows the host's rounding, or none.
            // Rounded positions in a row show the finest of the grids they all lie on (a few
            // may lie on a coarser one by chance).
            const double sixteenths = *block.ppq / sixteenth;
            if (std::abs (sixteenths - std::round (sixteenths)) > 1.0e-9)
            {
                if (breakHere || rounding == 0.0)
                    shownRounding = 0.0;
                else
                {
                    if (shownRounding == 0.0)
                        shownRounding = 1.0 / 96.0;
                    for (const double grid : { 1.0 / 96.0, 1.0 / 960.0, ardourTick })
                    {
                        const double on = *block.ppq / grid;
                        if (grid <= shownRounding && std::abs (on - std::round (on)) < 1.0e-6)
                        {
                            shownRounding = grid;
                            break;
                        }
                        shownRounding = std::min (shownRounding, grid);
                    }
                }
            }
        }
        forcePosition = false;
        block.bpm = damagedBpm.has_value() ? damagedBpm : std::optional<double> (reportedBpm);
        if (!damagedBpm.has_value())
            hostGivenBpm = reportedBpm;
        damagedBpm.reset();
        if (usableTempo (block.bpm) > 0.0)
            lastUsableBpm = *block.bpm;
        block.isLooping = looping && loopPointsGiven;
        if (block.isLooping)
            block.loopPoints = loop;
        return block;
    }

    /** One block of the host playing. A tempo step of the truth at `changeAt` samples to
        `newBpm` when changeAt > 0; a host standing still through it when `standStill`. */
    void playingBlock (int n, int changeAt = 0, double newBpm = 0.0, bool standStill = false)
    {
        if (pendingReactivation)
        {
            pendingReactivation = false;
            pendingBreak = Piece::start;
        }
        const std::optional<double> wrapOver = pendingWrapOver;
        pendingWrapOver.reset();
        if (wrapOver.has_value())
        {
            family ("splitLoops");
            pendingBreak = Piece::start;
        }
        const bool breakHere = pendingBreak.has_value();
        const Piece::Kind firstKind = pendingBreak.value_or (Piece::goesOn);
        if (firstKind == Piece::start && !wrapOver.has_value())
        {
            // A break a hair after a whole beat (a bypass ending there, a locate landing there)
            // could as well have the pattern start on that beat as on the next: the host moves on
            // a little more, beyond the finest timing.
            const double past = position - std::floor (position);
            if (past > 0.0 && past < 0.003)
                position += 0.003;
        }
        if (firstKind == Piece::start)
        {
            runStartPosition = position;
            runBlocks = 0;
        }
        ++runBlocks;
        pendingBreak.reset();
        if (looping && loopPointsGiven && !splitHere && !ramping && changeAt == 0 && !standStill && position < loop.end
            && position + n * rate() >= loop.end)
        {
            // A wrap inside the block: not a hair after a sample (that sample a hair before the
            // loop's end, which no plug-in can tell from on it); the host a tenth of a sample on.
            // Not the block's first sample: on it, the host would be past its loop's end and
            // play on; a wrap a hair after it is the wrap on it.
            const double wrapAt = samplesTo (loop.end);
            const double past = wrapAt - std::floor (wrapAt);
            if (past < 0.05 && wrapAt >= 1.0)
                position += (past + 0.05) * rate();
        }
        auto block = reportBlock (n, breakHere);

        std::vector<Piece> pieces;
        const auto add = [&] (double from, double count, double pos, double r, Piece::Kind kind)
        { pieces.push_back ({ from, count, pos, r, kind }); };

        // A wrap at the end of the last cycle: it fell a fraction of a sample before this block.
        const double from = wrapOver.has_value() ? -*wrapOver / rate() : 0.0;
        const double at = wrapOver.has_value() ? loop.start : position;

        if (standStill)
        {
            add (0.0, n, position, 0.0, firstKind);
            truthStepSample = (double) (sample + n);
        }
        else if (looping && loopPointsGiven && !splitHere && position < loop.end && position + n * rate() >= loop.end && !ramping && changeAt == 0)
        {
            // The wrap inside the block, at its loop points: the loop's start at the fractional
            // sample where the truth reaches the loop's end.
            const double wrapAt = samplesTo (loop.end);
            add (0.0, wrapAt, position, rate(), firstKind);
            add (wrapAt, n - wrapAt, loop.start, rate(), Piece::start);
            position = loop.start + (n - wrapAt) * rate();
        }
        else if (ramping)
        {
            // A ramp: the truth's tempo follows the position, in stretches of 64 samples.
            double at = 0.0;
            Piece::Kind kind = firstKind;
            while (at < n)
            {
                const double count = std::min (64.0, n - at);
                bpm = truthBpmAt (position);
                add (at, count, position, rate(), kind);
                kind = Piece::goesOn;
                position += count * rate();
                at += count;
            }
            bpm = truthBpmAt (position);
        }
        else if (changeAt > 0)
        {
            add (0.0, changeAt, position, rate(), firstKind);
            position += changeAt * rate();
            bpm = newBpm;
            truthStepSample = (double) (sample + changeAt);
            add (changeAt, n - changeAt, position, rate(), Piece::goesOn);
            position += (n - changeAt) * rate();
        }
        else
        {
            add (from, n - from, at, rate(), firstKind);
            position += n * rate();
        }
        passStart = wrapOver.has_value();
        playedBlock (block, pieces);
        passStart = false;
    }

    void stoppedBlocks (int count, bool bypassed = false, bool deactivated = false)
    {
        runActive = false;
        for (int i = 0; i < count; ++i)
        {
            HostBlock block;
            block.firstSample = sample;
            block.numSamples = deactivated ? blockSize (8192, 64) : blockSize();
            block.bypassed = bypassed;
            block.deactivated = deactivated;
            block.isPlaying = bypassed || deactivated;
            block.bpm = reportedBpm;
            block.ppq = bypassed ? reported (position) : position;
            const int n = block.numSamples;
            silentBlock (block);
            if (bypassed || deactivated)
                position += n * rate();
        }
        pendingBreak = Piece::start;
        given.clear();
    }

    void startHost()
    {
        pendingBreak = Piece::start;
        if (options.repeatedStart && random.chance (0.25))
        {
            family ("repeatedStart");
            // The host stands still through its first block and gives its position again.
            const int n = std::max (1, std::min (blockSize(), (int) (0.2 / rate())));
            playingBlock (n, 0, 0.0, true);
            forcePosition = true;
            playingBlock (blockSize());
        }
    }

    void playBeats (double beats, int largest = 8192)
    {
        const double until = position + beats;
        for (int guard = 0; position < until && guard < 20000; ++guard)
            playingBlock (blockSize (largest));
    }

    /** A block that gives a position at the given tempo, exactly: what a move is measured from,
        and where a run ends (a plug-in a wobble behind or ahead of the host in the run's last
        block could not know whether the sixteenth at the end is reached). */
    void settle()
    {
        if (pendingBreak.has_value())
            playingBlock (blockSize());
        // Beyond what the last positions may have been off by, or what a plug-in counting at the
        // tempo given may have run ahead in one of the last blocks (a host moving at another rate): a
        // plug-in ahead by that has played what the host reaches in these blocks. The last one exact.
        double ranAhead = 0.0;
        for (std::size_t i = timeline.blocks.size(), n = 0; i-- > 0 && n < 8; ++n)
        {
            const auto& b = timeline.blocks[i];
            const double given = usableTempo (b.bpm);
            ranAhead = std::max (ranAhead, b.numSamples * rateOf (given > 0.0 ? given : lastUsableBpm));
        }
        // And beyond what such a count reached in any block of the run in the last second: a
        // plug-in does not play again what it played ahead of the host.
        double reached = -1.0e300;
        for (std::size_t i = timeline.blocks.size(), n = 0; i-- > 0 && n < (std::size_t) runBlocks; ++n)
        {
            const auto& b = timeline.blocks[i];
            if ((double) (sample - b.firstSample) > timeline.sampleRate)
                break;
            const double given = usableTempo (b.bpm);
            if (b.isPlaying && !b.bypassed && b.ppq.has_value() && std::isfinite (*b.ppq))
                reached = std::max (reached, *b.ppq + b.numSamples * rateOf (given > 0.0 ? given : lastUsableBpm));
        }
        const double until = std::max (position + std::max (0.05, ranAhead), reached + 0.01);
        do
        {
            forcePosition = true;
            playingBlock (blockSize());
        } while (position < until);
        clearOfASixteenth();
    }

    /** Before a break a musician makes (a bypass, a stop, a deactivation): half of the time the
        run ends a few samples after a sixteenth (1 to breakAfterAStep samples; more than twice
        the host's rounding after it where it rounds, twice that before a deactivation, which
        gives a plug-in no later block to play a step it could not yet place), and half of those
        times the host rounds its positions to Ardour's ticks up to the break. That step is due.
        Twice the rounding: a plug-in waits for a step within the host's tick of a block's end
        as it counts, and its count from a position rounded to the nearest tick (Ardour's) is up
        to half a tick behind, so a step a tick and a half before the end may wait; and a host
        rounding to 1/1,920 beat whose positions so far fell on even ticks by chance (at 120 BPM
        in cycles of 1,024 samples its first six do) shows 1/960, the grid a plug-in knows it by. */
    void endJustAfterAStep (bool deactivation)
    {
        settle();
        if (!breakRandom.chance (0.5))
            return;
        if (options.rounding && breakRandom.chance (0.5))
        {
            rounding = ardourTick;
            roundUp = breakRandom.chance (0.5);
        }
        const double shownRounding = 2.0 * rounding;
        const double clear = (deactivation ? 2.0 : 1.0) * shownRounding / rate() + 1.0;
        const double gap = breakRandom.uniform (clear, clear + breakAfterAStep - 1.0);
        const double next = (std::floor (position / sixteenth) + 1.0) * sixteenth;
        note ("a break " + number (gap) + " samples after the sixteenth at " + number (next)
              + (rounding > 0.0 ? (roundUp ? ", ticks up" : ", ticks") : ""));
        for (int remaining = (int) std::ceil ((next - position) / rate() + gap), guard = 0; remaining > 0 && guard < 20000; ++guard)
        {
            const int n = std::min (remaining, blockSizeOf (breakRandom));
            forcePosition = true;
            playingBlock (n);
            remaining -= n;
        }
    }

    /** A run does not end, nor move, within twice the host's rounding and a sample after a
        sixteenth: a plug-in that sees the sixteenth within the host's rounding of the block's
        end (off by that rounding itself) cannot place it before the host's next position, and
        after a jump or a deactivation there is none to tell whether the host reached it (nor,
        without loop points, whether it went back to a loop's start just before it). */
    void clearOfASixteenth()
    {
        for (int guard = 0; guard < 100 && position - std::floor (position / sixteenth) * sixteenth < 2.0 * rounding + rate(); ++guard)
        {
            forcePosition = true;
            playingBlock (std::max (1, std::min (blockSize(), (int) (0.01 / rate()))));
        }
    }

    // ---------------------------------------------------------------------------------------

    void episode()
    {
        std::vector<Kind> kinds { Kind::plain };
        const auto offer = [&kinds] (bool on, std::initializer_list<Kind> these)
        {
            if (on)
                kinds.insert (kinds.end(), these);
        };
        offer (options.wobble, { Kind::wobble });
        offer (options.rounding, { Kind::rounding });
        offer (options.staleRamps || options.largeBlocks || options.positionsOnDrift || options.shortBlocks, { Kind::staleRamp, Kind::staleRamp });
        offer (options.tempoSteps || options.lateTempo, { Kind::tempoStep });
        offer (options.absurdValues, { Kind::absurd });
        offer (options.moves, { Kind::move, Kind::move });
        offer (options.jumps, { Kind::jump });
        offer (options.loops, { Kind::loop, Kind::loop });
        offer (options.bypass, { Kind::bypass });
        offer (options.stops, { Kind::stop, Kind::stopStartSameSample });
        offer (options.missingPositions, { Kind::missingPositions });
        offer (options.rateRatios, { Kind::rateRatio });
        offer (options.startOnLoopEnd, { Kind::startOnLoopEnd });
        offer (options.reactivate, { Kind::reactivate });

        const Kind kind = kinds[(size_t) random.integer (0, (int) kinds.size() - 1)];
        switch (kind)
        {
            case Kind::plain:
                playBeats (random.uniform (0.5, 4.0));
                break;

            case Kind::wobble:
                // A host slaved to a clock: positions off by up to ±wobble.
                family ("wobble");
                wobble = random.uniform (0.001, 0.0156);
                note ("wobble " + number (wobble));
                playBeats (random.uniform (1.0, 4.0));
                wobble = 0.0;
                break;

            case Kind::rounding:
            {
                family ("rounding");
                const double roundings[] = { 1.0 / 96.0, 1.0 / 960.0, ardourTick, ardourTick };
                rounding = roundings[random.integer (0, 3)];
                roundUp = random.chance (0.5);
                note ("rounding " + number (rounding) + (roundUp ? " up" : ""));
                playBeats (random.uniform (1.0, 4.0));
                rounding = 0.0;
                break;
            }

            case Kind::staleRamp:
                staleRamp();
                break;

            case Kind::tempoStep:
                tempoStep();
                break;

            case Kind::absurd:
                absurd();
                break;

            case Kind::move:
                move();
                break;

            case Kind::jump:
            {
                family ("jumps");
                settle();
                double by;
                const int size = random.integer (0, 3);
                if (size == 0)
                    by = random.uniform (0.5, 1.0);
                else if (size == 1)
                    by = random.uniform (1.0, 16.0);
                else if (size == 2)
                    by = (double) random.integer (1, 8);
                else
                    by = random.uniform (16.0, 1000.0);
                by *= random.sign();
                if (random.chance (0.3))
                {
                    by = std::round (position + by) - position; // onto a whole beat
                    if (std::abs (by) < 0.5)
                        by += by < 0.0 ? -1.0 : 1.0;
                }
                // Beyond a step and what the last block's count could have drifted by, had the
                // host's rate just quartered or quadrupled unannounced (and its error at both
                // positions): a move within that no plug-in can tell from a stale tempo.
                const double least = sixteenth + 3.0 * timeline.blocks.back().numSamples * rate() + 2.0 * (wobble + rounding) + finestTiming;
                while (std::abs (by) < least)
                    by += by < 0.0 ? -1.0 : 1.0;
                // Not back onto where the run's start block was in its second block: a host that
                // stood still there gives the same.
                if (runBlocks <= 2 && std::abs (position + by - runStartPosition) < 1.0e-6)
                    by += by < 0.0 ? -1.0 : 1.0;
                by = clearOfAWholeBeat (by);
                note ("jump " + number (by));
                position += by;
                pendingBreak = Piece::start;
                playBeats (random.uniform (1.0, 3.0));
                break;
            }

            case Kind::loop:
                loopEpisode();
                break;

            case Kind::bypass:
                family ("bypass");
                endJustAfterAStep (false);
                note ("bypass");
                stoppedBlocks (random.integer (1, 4), true);
                rounding = 0.0;
                playBeats (random.uniform (1.0, 3.0));
                break;

            case Kind::stop:
            {
                family ("stops");
                endJustAfterAStep (false);
                note ("stop");
                stoppedBlocks (random.integer (1, 3));
                rounding = 0.0;
                if (random.chance (0.5))
                    position = startPosition (-8.0, 64.0);
                startHost();
                playBeats (random.uniform (1.0, 3.0));
                break;
            }

            case Kind::stopStartSameSample:
            {
                family ("stops");
                endJustAfterAStep (false);
                note ("stop and start on the same sample");
                HostBlock block;
                block.firstSample = sample;
                block.numSamples = 0;
                block.bpm = reportedBpm;
                runActive = false;
                silentBlock (block);
                given.clear();
                pendingBreak = Piece::start;
                rounding = 0.0;
                playBeats (random.uniform (1.0, 3.0));
                break;
            }

            case Kind::missingPositions:
                family ("missingPositions");
                note ("no positions");
                positionsMissing = true;
                forcePosition = true; // the position once, then none
                playBeats (random.uniform (1.0, 4.0));
                if (options.moves && movesWithoutPositions.chance (0.5))
                {
                    // It moves a little once or twice, a fraction of a second apart, and gives
                    // its position only there (an LV2 host gives it only where it changes).
                    for (int i = movesWithoutPositions.integer (1, 2); i > 0; --i)
                    {
                        moveWithoutPositions();
                        playBeats (movesWithoutPositions.uniform (0.3, 1.5));
                    }
                }
                positionsMissing = false;
                break;

            case Kind::rateRatio:
            {
                // Positions moving at a quarter to four times the tempo the host gives (a tempo
                // given per whole note down to per sixteenth while the positions count quarter
                // notes), slower or faster alike, any ratio between; but at least 4/3 off the
                // tempo, the nearest another note value lies to a quarter (a half-note triplet;
                // the dotted eighth at 3/4).
                family ("rateRatios");
                const double off = std::exp (random.uniform (std::log (4.0 / 3.0), std::log (4.0)));
                const double factor = random.chance (0.5) ? off : 1.0 / off;
                note ("positions at " + number (1.0 / factor) + "x the tempo given");
                // From a start, or from the middle of a run (the run before it ends at the tempo given).
                const bool fromStart = random.chance (0.5);
                if (fromStart)
                {
                    settle();
                    stoppedBlocks (random.integer (1, 2));
                }
                reportedBpm = bpm * factor;
                if (fromStart)
                    startHost();
                playBeats (random.uniform (3.0, 8.0));
                reportedBpm = bpm;
                playingBlock (blockSize());
                break;
            }

            case Kind::startOnLoopEnd:
                startOnLoopEnd();
                break;

            case Kind::reactivate:
            {
                family ("reactivate");
                endJustAfterAStep (true);
                note ("deactivated while rolling");
                // For a beat or more, as a musician switches a plug-in off and on: long enough to be a
                // locate also to a plug-in that is not told of its activation.
                const double until = position + random.uniform (1.0, 3.0);
                while (position < until)
                    stoppedBlocks (1, false, true);
                rounding = 0.0;
                pendingReactivation = true;
                playBeats (random.uniform (1.0, 3.0));
                break;
            }
        }
    }

    void staleRamp()
    {
        // A ramp the host gives its first tempo for, block after block (Ardour 7.3), its positions
        // every block or only where its own prediction at that tempo is off (its LV2 side);
        // positions in its ticks; blocks of any size or large ones; a short block after each.
        family ("staleRamps");
        const double from = bpm;
        double to = std::clamp (bpm * random.uniform (0.5, 2.0), 20.0, 400.0);
        if (random.chance (0.2))
            to = std::clamp (bpm * 2.0, 20.0, 400.0);
        const double beats = random.uniform (2.0, 16.0);
        const bool large = options.largeBlocks && random.chance (0.4);
        const bool shortAfter = options.shortBlocks && random.chance (0.3);
        positionsOnDrift = options.positionsOnDrift && random.chance (0.4);
        if (options.rounding && random.chance (0.5))
        {
            rounding = ardourTick;
            roundUp = random.chance (0.5);
        }
        if (large)
            family ("largeBlocks");
        if (shortAfter)
            family ("shortBlocks");
        if (positionsOnDrift)
            family ("positionsOnDrift");
        note ("stale ramp " + number (from) + " -> " + number (to) + " over " + number (beats) + (large ? ", large blocks" : "")
              + (shortAfter ? ", short blocks" : "") + (positionsOnDrift ? ", positions on drift" : "")
              + (rounding > 0.0 ? ", ticks" : ""));
        reportedBpm = from;
        ramping = true;
        rampFrom = from;
        rampTo = to;
        rampStart = position;
        rampBeats = beats;
        truthStepSample = (double) sample; // the host's rate starts to move away from its tempo
        for (int guard = 0; position < rampStart + beats + 0.5 && guard < 20000; ++guard)
        {
            playingBlock (large ? largeBlock() : blockSize());
            if (shortAfter)
                playingBlock (random.integer (1, 255));
        }
        ramping = false;
        bpm = to;
        reportedBpm = to;
        positionsOnDrift = false;
        forcePosition = true;
        playingBlock (blockSize());
        rounding = 0.0;
        playBeats (random.uniform (0.5, 1.5));
    }

    void tempoStep()
    {
        const double to = std::clamp (bpm * random.uniform (0.5, 2.0), 20.0, 400.0);
        const bool late = options.lateTempo && (!options.tempoSteps || random.chance (0.5));
        const bool large = options.largeBlocks && random.chance (0.4);
        family (late ? "lateTempo" : "tempoSteps");
        if (large)
            family ("largeBlocks");
        const int n = std::max (2, large ? largeBlock() : blockSize());
        const int at = random.integer (1, n - 1);
        const int lateBlocks = late ? random.integer (1, 3) : 0;
        note ("tempo step to " + number (to) + " at " + std::to_string (at) + " of " + std::to_string (n)
              + (late ? ", reported " + std::to_string (lateBlocks) + " blocks late" : ""));
        playingBlock (n, at, to);
        for (int i = 0; i < lateBlocks; ++i)
            playingBlock (large ? largeBlock() : blockSize());
        reportedBpm = to;
        playBeats (random.uniform (0.5, 2.0));
    }

    void absurd()
    {
        family ("absurdValues");
        const double damaged[] = { std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                                   -std::numeric_limits<double>::infinity(), 0.0, -120.0, 1.0e9, 1.0e300 };
        if (random.chance (0.5) && !timeline.blocks.empty())
        {
            // The host's report is damaged; the host plays on at its tempo (after a usable one).
            damagedBpm = damaged[random.integer (0, 6)];
            note ("damaged tempo " + number (*damagedBpm));
            playingBlock (blockSize());
            return;
        }
        // The host really runs away for one block, then comes back: a break.
        settle();
        const double runaway[] = { 1.0e4, 1.0e5, 1.0e6, 1.0e9 };
        const double fast = runaway[random.integer (0, 3)];
        const int n = std::max (blockSize (4096), (int) std::ceil (0.5 / rateOf (fast - lastUsableBpm)));
        note ("runaway tempo " + number (fast) + " for " + std::to_string (n));
        HostBlock block;
        block.firstSample = sample;
        block.numSamples = std::min (n, options.maxBlockSize);
        block.isPlaying = true;
        block.ppq = position;
        block.bpm = fast;
        // Its first sample is still where the host says: what a plug-in reached before it
        // (a sixteenth waiting at the last block's end) plays there, and is judged.
        timeline.unjudged.push_back ({ sample + 1, sample + block.numSamples });
        BlockError error;
        if (runActive)
            error.reaches.push_back ({ run, position, position });
        position += block.numSamples * rateOf (fast);
        runActive = false;
        timeline.blocks.push_back (block);
        errors.push_back (error);
        sample += block.numSamples;
        given.clear();
        pendingBreak = Piece::start;
        playBeats (random.uniform (1.0, 3.0));
    }

    /** A move landing a hair after a whole beat goes on a little in its own direction (it stays
        as large as it was meant, beyond what it was measured against): the start after it is
        then on no knife-edge (see playingBlock). */
    double clearOfAWholeBeat (double by) const
    {
        const double to = position + by;
        const double past = to - std::floor (to);
        if (past > 0.0 && past < 0.003)
            return by < 0.0 ? by - past - 0.003 : by + 0.003;
        return by;
    }

    void move()
    {
        // A move of about a step: nudges below it, locates beyond it, and exactly a step. The
        // host's tempo has been right for a while and its last block was short (its count ran a
        // hundredth of a beat at most): no plug-in can take the move for a stale tempo's drift.
        family ("moves");
        settle();
        double by;
        const int kind = random.integer (0, 4);
        if (kind == 0)
            by = random.uniform (0.02, 0.1);
        else if (kind == 1)
            by = random.uniform (0.1, 0.2499);
        else if (kind == 2 || kind == 3)
            by = random.uniform (0.3, 0.45);
        else
            by = sixteenth;
        const int shortest = std::max (1, std::min (kind == 4 ? 8 : 64, (int) (0.01 / rate())));
        forcePosition = true;
        playingBlock (blockSize (shortest));
        for (int guard = 0; guard < 100 && position - std::floor (position / sixteenth) * sixteenth < finestTiming + rounding + rate(); ++guard)
        {
            forcePosition = true;
            playingBlock (blockSize (shortest));
        }
        // The edge of a step is told only beyond what the host may be off by here: its error
        // (wobble, rounding) at both positions, the drift the short block's count could hold (had
        // its rate quartered or quadrupled unannounced) and the finest timing a musician tells apart.
        // A move closer to a step than that is the host's to mean either way, and is not made.
        const double margin = 3.0 * timeline.blocks.back().numSamples * rate() + 2.0 * (wobble + rounding) + finestTiming;
        if (kind == 1)
            by = std::min (by, sixteenth - margin);
        else if (kind == 4)
            by = sixteenth + margin;
        by *= random.sign();
        if (runBlocks <= 2 && std::abs (position + by - runStartPosition) < 1.0e-6)
            by = -by;
        const bool locate = std::abs (by) >= sixteenth;
        if (locate)
            by = clearOfAWholeBeat (by);
        note (std::string (locate ? "locate " : "nudge ") + number (by));
        position += by;
        pendingBreak = locate ? Piece::start : Piece::nudge;
        playBeats (random.uniform (0.5, 2.0));
    }

    /** A nudge of the grid inside a stretch without positions: the host gives its position
        where it moved, and none before or after. The blocks before it are at the tempo given
        (the host's tempo is right); the last one short, as for any move (see move). */
    void moveWithoutPositions()
    {
        family ("moves");
        const int shortest = std::max (1, std::min (64, (int) (0.01 / rate())));
        playingBlock (blockSize (shortest));
        for (int guard = 0; guard < 100 && position - std::floor (position / sixteenth) * sixteenth < finestTiming + rounding + rate(); ++guard)
            playingBlock (blockSize (shortest));
        const double margin = 3.0 * timeline.blocks.back().numSamples * rate() + 2.0 * (wobble + rounding) + finestTiming;
        double by = std::min (movesWithoutPositions.uniform (0.02, 0.2), sixteenth - margin);
        by *= movesWithoutPositions.sign();
        note ("nudge " + number (by) + " without positions around it");
        position += by;
        pendingBreak = Piece::nudge;
    }

    /** A loop's end off the grid lies at least two samples past the sixteenth before it: a
        sixteenth inside the last sample before a wrap is no sound a host can mean. */
    void keepLoopEndClear (bool untold = false)
    {
        // A loop's end the host does not tell of lies beyond the finest timing and the host's
        // rounding past that sixteenth: whether a sixteenth closer to an end no plug-in is told
        // of sounds before the wrap is below what a musician tells apart.
        const double below = std::floor (loop.end / sixteenth) * sixteenth;
        const double clear = untold ? std::max (2.0 * rate(), finestTiming + 2.0 * rounding) : 2.0 * rate();
        if (loop.end != below && loop.end - below < clear)
            loop.end = below + clear + 0.01;
    }

    void loopEpisode()
    {
        family ("loops");
        settle();
        const double lengths[] = { 1.0, 2.0, 4.0, 1.5, 3.0, 8.0, 1.0 };
        const double length = lengths[random.integer (0, 6)];
        loop.start = std::floor (position) - (double) random.integer (0, 2);
        if (random.chance (0.3))
            loop.start += random.uniform (0.05, 0.95) - 1.0;
        loop.end = loop.start + length;
        while (loop.end <= position + 0.01)
            loop.end += 1.0;
        loopPointsGiven = options.loopPoints && random.chance (0.6);
        const bool split = !loopPointsGiven || random.chance (0.4);
        const bool ardour = split && options.rounding && random.chance (0.5);
        if (ardour)
        {
            rounding = ardourTick;
            roundUp = random.chance (0.5);
            // As Ardour does all along: its rounded positions come before the loop too, one
            // block of them at least (a plug-in told of its rounding by one position only
            // cannot know it rounds).
            forcePosition = true;
            playingBlock (blockSizeOf (breakRandom, 512, 64));
            while (loop.end <= position + 0.01)
                loop.end += 1.0;
        }
        keepLoopEndClear (!loopPointsGiven);
        looping = true;
        note ("loop " + number (loop.start) + ":" + number (loop.end) + (loopPointsGiven ? " points" : " no points")
              + (split ? " split" : " unsplit") + (ardour ? (roundUp ? ", ticks up" : ", ticks") : ""));
        const int wraps = random.integer (1, 4);
        const int size = random.chance (0.5) ? blockSize (8192, 64) : 0; // one size, as a real host's, or any
        for (int w = 0, guard = 0; w < wraps && guard < 20000; ++guard)
        {
            int n = size > 0 ? size : blockSize();
            if (split)
            {
                const double toEnd = samplesTo (loop.end);
                if (std::lround (toEnd) <= n)
                {
                    // The host ends its cycle on the wrap's sample and starts the next at the loop's start.
                    // On the sample nearest the loop's end: the last one before it at least half a
                    // sample short of it.
                    n = (int) std::lround (toEnd);
                    if (n > 0)
                    {
                        splitHere = true;
                        playingBlock (n);
                        splitHere = false;
                    }
                    // As a host counting samples does, it wraps on a sample: the next block's first
                    // sample is the loop's start (the pass a fraction of a sample longer than the loop).
                    position = loop.start;
                    pendingWrapOver = 0.0;
                    ++w;
                    continue;
                }
            }
            const double before = position;
            playingBlock (n);
            if (position < before)
                ++w;
        }
        looping = false;
        rounding = 0.0;
        playBeats (random.uniform (0.5, 1.5));
    }

    void startOnLoopEnd()
    {
        // The transport starts exactly on the loop's end; the host plays on past it.
        family ("startOnLoopEnd");
        settle();
        stoppedBlocks (random.integer (1, 2));
        loop.end = random.chance (0.7) ? std::round (position) + 1.0 : startPosition (position, position + 4.0);
        loop.start = loop.end - (double) random.integer (1, 4);
        loopPointsGiven = options.loopPoints;
        looping = true;
        position = loop.end;
        note ("start on the loop's end " + number (loop.end));
        pendingBreak = Piece::start;
        playBeats (random.uniform (1.0, 3.0));
        looping = false;
    }

    void finish()
    {
        // Each note's window: the host's error in the blocks of its run in which a plug-in off by
        // that error can reach it (and in the block after each, where one behind plays it late).
        bool inRamp = false;
        // Where a block holds a note's beat on the host's timeline: in the note's run, or, for a
        // loop's pass, in the pass before as it ran on to the loop's end, where that block gives
        // the loop's points (a plug-in told of the loop's end wraps where its count reaches it,
        // off by the host's error there, and plays the pass's first note with it).
        const auto reachOf = [this] (std::size_t b, const PendingNote& p, double& beat) -> const BlockError::Reach*
        {
            beat = p.note.beat;
            if (const auto* own = errors[b].of (p.note.run))
                return own;
            const auto before = passAfter.find (p.note.run);
            if (before == passAfter.end() || !errors[b].loopPoints)
                return nullptr;
            beat += before->second.beats;
            return errors[b].of (before->second.run);
        };
        // A block's error lets a plug-in reach a note where the note's beat lies within it of
        // the block's truth: the beats it may be off there (0: it cannot reach it), and on which
        // side of the block's truth the note lies (a count ahead plays a note beyond the block's
        // truth early, in the block; one behind plays a note the block's truth went past late).
        struct Reached
        {
            double beats = 0.0;
            bool ahead = false, behind = false;
        };
        const auto reachable = [this, &inRamp, &reachOf] (std::size_t b, const PendingNote& p)
        {
            Reached r;
            double beat = 0.0;
            const auto* reach = reachOf (b, p, beat);
            if (reach == nullptr)
                return r;
            // And the block before's (one behind plays it late; one ahead there, of another run
            // too, places a wrap at its loop points early, and the run's first note with it).
            // A count starts a block where the host's position puts it, off by the host's error
            // there only: whatever it strays by through the block takes it on from there, so a
            // beat before the block's first reaches it by that or by the block before's error.
            double e = beat < reach->low ? reach->startError : errors[b].beats;
            if (b > 0 && !errors[b - 1].reaches.empty())
                e = std::max (e, errors[b - 1].beats);
            const double distance = beat < reach->low ? reach->low - beat : beat > reach->high ? beat - reach->high : 0.0;
            if (distance > e)
                return r;
            inRamp = inRamp || errors[b].ramp || (b > 0 && !errors[b - 1].reaches.empty() && errors[b - 1].ramp);
            r.beats = e;
            r.ahead = beat >= reach->low;
            r.behind = beat <= reach->high;
            return r;
        };
        // The walk from a note's block stops where the block's truth lies further from the note
        // than the largest error of the blocks from there on can reach: the run's truth moves
        // back only by a nudge (less than a step) between stretches in which it moves on by more.
        std::vector<double> largestFrom (errors.size() + 1, 0.0), largestTo (errors.size() + 1, 0.0);
        const auto ownError = [this] (std::size_t b)
        { return std::max (errors[b].beats, b > 0 && !errors[b - 1].reaches.empty() ? errors[b - 1].beats : 0.0); };
        for (std::size_t b = errors.size(); b-- > 0;)
            largestFrom[b] = std::max (largestFrom[b + 1], ownError (b));
        for (std::size_t b = 0; b < errors.size(); ++b)
            largestTo[b + 1] = std::max (largestTo[b], ownError (b));
        const auto far = [&] (std::size_t b, const PendingNote& p, bool forward)
        {
            double beat = 0.0;
            const auto* reach = reachOf (b, p, beat);
            return reach == nullptr || (forward ? reach->low - beat > largestFrom[b] + sixteenth
                                                : beat - reach->high > largestTo[b + 1] + sixteenth);
        };
        for (auto& p : pending)
        {
            // An error in beats is so much time at the host's rate, or at its tempo's, which a
            // plug-in's count may run at: the longer of the two; and at the host's rate where
            // the error was made, where that was slower (a plug-in ahead there by a stale tempo
            // plays the note as long before the host reaches it as the host takes to go that
            // far there, before a step of its tempo up or on a ramp). A count ahead plays it
            // early, no earlier than the first sample of the block whose error lets it; one
            // behind plays it late, by the end of that block (and the sixteenths it was behind
            // by, each a sample after the one before where it catches up over them at once).
            const double noteRate = std::min (p.rate, std::max (p.tempoRate, 1.0e-12));
            double beats = 0.0, early = 0.0, late = 0.0;
            inRamp = false;
            const auto take = [&] (std::size_t b)
            {
                const auto r = reachable (b, p);
                if (r.beats <= 0.0)
                    return;
                double rate = noteRate;
                for (std::size_t k = b > 0 ? b - 1 : b; k <= b; ++k)
                    if (errors[k].slowest > 0.0)
                        rate = std::min (rate, errors[k].slowest);
                beats = std::max (beats, r.beats);
                const auto& block = timeline.blocks[b];
                const double samples = r.beats / rate;
                if (r.ahead)
                    early = std::max (early, std::min (samples, std::max (0.0, p.note.sample - (double) block.firstSample)));
                if (r.behind)
                    late = std::max (late, std::min (samples, (double) (block.firstSample + block.numSamples) - p.note.sample
                                                                  + std::ceil (r.beats / sixteenth)));
            };
            for (std::size_t b = p.block; b < errors.size() && !far (b, p, true); ++b)
                take (b);
            for (std::size_t b = p.block; b-- > 0 && !far (b, p, false);)
                take (b);
            // The host's error is all a note is allowed, but through a ramp the host gives the
            // first tempo of: there 1/512 beat at least, for now. (Where a ramp is shallow, its
            // positions moving off that tempo in half a second by less than twice their scatter
            // or their rounding, the count keeps the tempo, and strays by up to about 1/1,000 beat
            // where the rate of the host's last second of positions strays less.)
            if (inRamp)
            {
                beats = std::max (beats, finestTiming);
                early = std::max (early, finestTiming / noteRate);
                late = std::max (late, finestTiming / noteRate);
            }
            p.note.toleranceSamples = late + 1.0;
            p.note.earlySamples = early + 1.0;
            // Where the host rounds its positions and gives no loop points, a sixteenth a
            // plug-in may see within that rounding of a block's end (the block's end as it sees
            // it off by the host's error) it cannot place until the host's next position: that
            // position plays it, or tells of a wrap the host did not tell of, away from it. It
            // may come as late as the next block's first sample, and its window on; where the
            // host stops or bypasses the plug-in there (no wrap), on that block's first sample.
            for (std::size_t b = p.block; b + 1 < errors.size(); ++b)
            {
                const auto* own = errors[b].of (p.note.run);
                if (own == nullptr || own->low > p.note.beat + beats)
                    break;
                const bool next = errors[b + 1].of (p.note.run) != nullptr || errors[b + 1].breakCalled;
                if (next && errors[b].rounding > 0.0 && !errors[b].loopPoints
                    && own->high - p.note.beat < errors[b].rounding + beats + p.rate
                    && p.note.beat - own->high < beats)
                {
                    const double nextFirst = (double) timeline.blocks[b + 1].firstSample;
                    p.note.waitSamples = std::max (p.note.waitSamples, nextFirst - p.note.sample);
                }
            }
            timeline.expected.push_back (p.note);
        }
        std::stable_sort (timeline.expected.begin(), timeline.expected.end(),
                          [] (const ExpectedNote& a, const ExpectedNote& b) { return a.sample < b.sample; });
        if (std::any_of (timeline.blocks.begin(), timeline.blocks.end(), [] (const HostBlock& b) { return b.isLooping; }))
            family ("loopPoints");
    }
};
} // namespace

std::array<int, 16> patternVelocities()
{
    // Every step says which it is: velocities 40, 45, ... 115, in an order that is neither rising
    // nor falling, so a step played in another's place, or the pattern run backwards, is heard.
    std::array<int, 16> velocities {};
    for (int i = 0; i < patternSteps; ++i)
        velocities[(size_t) i] = 40 + 5 * ((i * 7) % patternSteps);
    return velocities;
}

std::vector<std::string> familyNames()
{
    return { "jumps", "moves", "loops", "loopPoints", "wobble", "rounding", "staleRamps", "positionsOnDrift",
             "tempoSteps", "lateTempo", "largeBlocks", "shortBlocks", "rateRatios", "eighths", "absurdValues",
             "preRoll", "bypass", "stops", "startOnLoopEnd", "reactivate", "missingPositions", "repeatedStart" };
}

namespace
{
bool* familySwitch (Options& o, const std::string& name)
{
    const std::map<std::string, bool Options::*> switches {
        { "jumps", &Options::jumps }, { "moves", &Options::moves }, { "loops", &Options::loops },
        { "loopPoints", &Options::loopPoints }, { "wobble", &Options::wobble }, { "rounding", &Options::rounding },
        { "staleRamps", &Options::staleRamps }, { "positionsOnDrift", &Options::positionsOnDrift },
        { "tempoSteps", &Options::tempoSteps }, { "lateTempo", &Options::lateTempo },
        { "largeBlocks", &Options::largeBlocks }, { "shortBlocks", &Options::shortBlocks },
        { "rateRatios", &Options::rateRatios }, { "eighths", &Options::eighths },
        { "absurdValues", &Options::absurdValues }, { "preRoll", &Options::preRoll }, { "bypass", &Options::bypass },
        { "stops", &Options::stops }, { "startOnLoopEnd", &Options::startOnLoopEnd },
        { "reactivate", &Options::reactivate }, { "missingPositions", &Options::missingPositions },
        { "repeatedStart", &Options::repeatedStart },
    };
    const auto found = switches.find (name);
    return found == switches.end() ? nullptr : &(o.*(found->second));
}
} // namespace

bool onlyFamilies (Options& options, const std::string& names)
{
    if (names.empty())
        return true;
    Options chosen = options;
    for (const auto& name : familyNames())
        if (name != "loopPoints") // what the format carries, not a family of the host's behaviour
            *familySwitch (chosen, name) = false;
    std::istringstream list (names);
    for (std::string name; std::getline (list, name, ',');)
    {
        bool* on = familySwitch (chosen, name);
        if (on == nullptr)
            return false;
        *on = *familySwitch (options, name);
    }
    options = chosen;
    return true;
}

Options withFamiliesFromEnvironment (Options options)
{
    if (const char* text = std::getenv ("VARNIX_HOST_MODEL_FAMILIES"); text != nullptr)
        onlyFamilies (options, text);
    return options;
}

Timeline makeTimeline (std::uint64_t seed, const Options& options)
{
    return Generator (seed, options).make();
}

namespace
{
double widestTolerance (const Timeline& timeline)
{
    double widest = 0.0;
    for (const auto& e : timeline.expected)
        widest = std::max ({ widest, e.toleranceSamples, e.earlySamples.value_or (0.0) });
    return widest;
}

int maxEventsPerBlock (const Timeline& timeline, std::size_t blockIndex, double widest)
{
    const auto& block = timeline.blocks[blockIndex];
    const double from = (double) block.firstSample - widest, to = (double) (block.firstSample + block.numSamples) + widest;
    auto bySample = [] (const ExpectedNote& e, double s) { return e.sample < s; };
    const auto begin = std::lower_bound (timeline.expected.begin(), timeline.expected.end(), from, bySample);
    const auto end = std::lower_bound (begin, timeline.expected.end(), to, bySample);
    return 64 + 4 * (int) (end - begin);
}
} // namespace

int maxEventsPerBlock (const Timeline& timeline, std::size_t blockIndex)
{
    return maxEventsPerBlock (timeline, blockIndex, widestTolerance (timeline));
}

Verdict judge (const Timeline& timeline, const std::vector<PlayedEvent>& events)
{
    Verdict verdict;
    std::ostringstream failure;
    auto fail = [&] (const std::string& kind, const std::string& what)
    {
        if (std::find (verdict.faultKinds.begin(), verdict.faultKinds.end(), kind) == verdict.faultKinds.end())
            verdict.faultKinds.push_back (kind);
        if (failure.tellp() < 4000)
            failure << kind << ": " << what << "\n";
    };
    auto isJudged = [&] (std::int64_t s)
    {
        for (const auto& u : timeline.unjudged)
            if (s >= u.from && s < u.to)
                return false;
        return true;
    };
    auto stepOf = [&] (int velocity)
    {
        for (int i = 0; i < patternSteps; ++i)
            if (timeline.velocities[(size_t) i] == velocity)
                return i;
        return -1;
    };

    struct NoteOn
    {
        std::int64_t sample;
        int step;
    };
    std::vector<NoteOn> noteOns;
    std::vector<int> held (128, 0);
    for (const auto& e : events)
    {
        const int kind = e.status & 0xf0;
        const bool on = kind == 0x90 && e.data2 > 0;
        const bool off = kind == 0x80 || (kind == 0x90 && e.data2 == 0);
        if ((e.status & 0x0f) != 0)
            continue; // automation on other channels
        if (on)
        {
            ++held[(size_t) (e.data1 & 0x7f)];
            if (isJudged (e.sample))
                noteOns.push_back ({ e.sample, stepOf (e.data2) });
        }
        else if (off && held[(size_t) (e.data1 & 0x7f)] > 0)
        {
            --held[(size_t) (e.data1 & 0x7f)];
        }
    }
    std::stable_sort (noteOns.begin(), noteOns.end(), [] (const NoteOn& a, const NoteOn& b) { return a.sample < b.sample; });
    verdict.playedNotes = (int) noteOns.size();
    verdict.expectedNotes = (int) timeline.expected.size();

    for (int n = 0; n < 128; ++n)
        if (held[(size_t) n] > 0)
            fail ("left on", "note " + std::to_string (n));

    // Each sixteenth takes the earliest free note-on of its step in its window.
    std::vector<bool> used (noteOns.size(), false);
    std::vector<std::int64_t> matched (timeline.expected.size(), -1);
    for (std::size_t x = 0; x < timeline.expected.size(); ++x)
    {
        const auto& e = timeline.expected[x];
        const auto from = (std::int64_t) std::ceil (e.sample - e.earlySamples.value_or (e.toleranceSamples));
        // A note plays on a whole sample: the first at or after its place, within its window.
        const auto to = (std::int64_t) std::floor (std::ceil (e.sample) + e.waitSamples + e.toleranceSamples);
        const auto first = (std::size_t) (std::lower_bound (noteOns.begin(), noteOns.end(), from,
                                                            [] (const NoteOn& n, std::int64_t s) { return n.sample < s; })
                                          - noteOns.begin());
        std::optional<std::size_t> other;
        for (std::size_t i = first; i < noteOns.size() && noteOns[i].sample <= to; ++i)
        {
            if (used[i])
                continue;
            if (noteOns[i].step == e.step)
            {
                used[i] = true;
                matched[x] = noteOns[i].sample;
                break;
            }
            if (!other)
                other = i;
        }
        if (matched[x] < 0)
        {
            std::ostringstream line;
            line.precision (12);
            line << "step " << e.step + 1 << " (beat " << e.beat << ") at sample " << e.sample << " (±" << e.toleranceSamples << ")";
            if (other)
                line << "; step " << noteOns[*other].step + 1 << " played at " << noteOns[*other].sample;
            fail (other ? "wrong step" : "missing", line.str());
        }
    }
    // In the pattern's order within a run.
    for (std::size_t x = 1; x < timeline.expected.size(); ++x)
    {
        const auto& a = timeline.expected[x - 1];
        const auto& b = timeline.expected[x];
        if (a.run == b.run && matched[x - 1] >= 0 && matched[x] >= 0 && matched[x] < matched[x - 1])
            fail ("out of order", "step " + std::to_string (b.step + 1) + " at " + std::to_string (matched[x])
                                      + " before step " + std::to_string (a.step + 1) + " at " + std::to_string (matched[x - 1]));
    }
    // What a plug-in's count reached at the end of a runaway block (at the tempo before it) may
    // wait for the host's next position and play on the next block's first sample.
    const auto afterRunaway = [&] (std::int64_t s)
    { return std::any_of (timeline.unjudged.begin(), timeline.unjudged.end(), [s] (const auto& u) { return s == u.to; }); };
    for (std::size_t i = 0; i < noteOns.size(); ++i)
        if (!used[i] && !afterRunaway (noteOns[i].sample))
        {
            // Doubled: a sixteenth of its step lies within a twentieth of a second.
            const double near = timeline.sampleRate / 20.0;
            const auto from = std::lower_bound (timeline.expected.begin(), timeline.expected.end(), (double) noteOns[i].sample - near,
                                                [] (const ExpectedNote& e, double s) { return e.sample < s; });
            bool doubled = false;
            for (auto e = from; e != timeline.expected.end() && e->sample <= (double) noteOns[i].sample + near; ++e)
                doubled = doubled || e->step == noteOns[i].step;
            fail (doubled ? "doubled" : "extra", "step " + std::to_string (noteOns[i].step + 1) + " at sample "
                                                     + std::to_string (noteOns[i].sample));
        }

    // No burst: a block holds its notes' events and a handful more.
    std::size_t next = 0;
    const double widest = widestTolerance (timeline);
    for (std::size_t b = 0; b < timeline.blocks.size(); ++b)
    {
        const auto& block = timeline.blocks[b];
        int count = 0;
        while (next < events.size() && events[next].sample < block.firstSample + block.numSamples)
        {
            if (events[next].sample >= block.firstSample)
                ++count;
            ++next;
        }
        verdict.maxEventsInABlock = std::max (verdict.maxEventsInABlock, count);
        if (count > maxEventsPerBlock (timeline, b, widest))
            fail ("burst", "block " + std::to_string (b) + " at sample " + std::to_string (block.firstSample) + " wrote "
                               + std::to_string (count) + " events");
    }

    const std::string found = failure.str();
    verdict.passed = found.empty();
    if (!verdict.passed)
        verdict.failure = "seed " + std::to_string (timeline.seed) + " (replay: VARNIX_HOST_MODEL_SEEDS="
                          + std::to_string (timeline.seed) + "): " + std::to_string (verdict.playedNotes) + " notes played, "
                          + std::to_string (verdict.expectedNotes) + " expected\n" + found + "what the host did:\n"
                          + timeline.story;
    return verdict;
}

std::vector<std::uint64_t> seedsToRun (std::uint64_t defaultFirst, int defaultCount)
{
    std::vector<std::uint64_t> seeds;
    const char* text = std::getenv ("VARNIX_HOST_MODEL_SEEDS");
    if (text == nullptr || *text == 0)
    {
        for (int i = 0; i < defaultCount; ++i)
            seeds.push_back (defaultFirst + (std::uint64_t) i);
        return seeds;
    }
    const std::string value (text);
    if (value.find (',') != std::string::npos)
    {
        std::istringstream list (value);
        for (std::string one; std::getline (list, one, ',');)
            if (!one.empty())
                seeds.push_back (std::strtoull (one.c_str(), nullptr, 10));
        return seeds;
    }
    const auto colon = value.find (':');
    const std::uint64_t first = std::strtoull (value.substr (0, colon).c_str(), nullptr, 10);
    const std::uint64_t count = colon == std::string::npos ? 1 : std::strtoull (value.substr (colon + 1).c_str(), nullptr, 10);
    for (std::uint64_t i = 0; i < count; ++i)
        seeds.push_back (first + i);
    return seeds;
}

bool failFast()
{
    const char* text = std::getenv ("VARNIX_HOST_MODEL_FAIL_FAST");
    return text != nullptr && *text != 0 && *text != '0';
}
} // namespace varnix::hostmodel
