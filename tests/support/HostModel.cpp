#include "support/HostModel.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <sstream>
#include <utility>

namespace varnix::hostmodel
{
namespace
{
constexpr double step = 0.25;              // a sixteenth: the default pattern's step
constexpr double onTheBeat = 1.0e-4;       // a position this close to a whole beat is on it
constexpr double gridTolerance = 1.0 / 512.0;
constexpr double wrapRounding = 1.0e-6; // a position this close to a loop's end has reached it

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

double startBeat (double position)
{
    const double nearest = std::round (position);
    return std::abs (position - nearest) <= onTheBeat ? nearest : std::ceil (position);
}

double usableTempo (const std::optional<double>& bpm)
{
    return bpm.has_value() && std::isfinite (*bpm) && *bpm >= 1.0 && *bpm <= 1000.0 ? *bpm : 0.0;
}

/** Makes the blocks and, from the truth, the expected notes. */
class Generator
{
public:
    Generator (std::uint64_t seedToUse, const Options& optionsToUse) : random { seedToUse * 0x2545f4914f6cdd1dull + 1 }, options (optionsToUse)
    {
        timeline.seed = seedToUse;
        const double rates[] = { 22050.0, 44100.0, 48000.0, 88200.0, 96000.0, 192000.0 };
        timeline.sampleRate = random.chance (0.8) ? rates[random.integer (0, 5)]
                                                  : std::round (random.uniform (options.minSampleRate, options.maxSampleRate));
        timeline.sampleRate = std::clamp (timeline.sampleRate, options.minSampleRate, options.maxSampleRate);
        timeline.maxBlockSize = options.maxBlockSize;
        bpm = random.chance (0.3) ? 120.0 : std::round (random.uniform (40.0, 240.0) * 10.0) / 10.0;
        reportedBpm = bpm;
    }

    Timeline make()
    {
        const double budget = options.minutes * 60.0 * timeline.sampleRate;

        // The first start: from zero, from a pre-roll before zero, or from anywhere.
        position = 0.0;
        if (options.preRoll && random.chance (0.3))
            position = random.chance (0.5) ? -(double) random.integer (1, 120) : -random.uniform (0.01, 8.0);
        else if (random.chance (0.3))
            position = random.chance (0.5) ? (double) random.integer (0, 64) : random.uniform (0.0, 64.0);
        note ("start at " + number (position) + ", " + number (bpm) + " bpm, " + number (timeline.sampleRate) + " Hz");
        stoppedBlocks (random.integer (0, 2));
        startHost();

        while ((double) sample < budget)
            episode();

        wobble = 0.0;
        stoppedBlocks (2);
        finishNotes();
        return std::move (timeline);
    }

private:
    enum class Kind
    {
        plain, wobble, rounding, staleRamp, tempoStep, absurd, smallMove, jump, loop, bypass, stop,
        stopStartSameSample, missingPositions
    };

    Random random;
    Options options;
    Timeline timeline;

    std::int64_t sample = 0;
    double position = 0.0;    // the host's true position at `sample`
    double bpm = 120.0;       // its true tempo
    double reportedBpm = 120.0;
    std::optional<double> damagedBpm; // given instead of reportedBpm for one block
    double lastUsableBpm = 120.0;     // what a plug-in refusing damaged tempos runs at
    double wobble = 0.0;              // beats the positions may be off the truth
    double rounding = 0.0;            // positions rounded to this many beats (0: not)
    bool positionsMissing = false;
    bool looping = false;
    bool loopPointsGiven = false;
    bool splitAtWrap = false;
    bool wrapAtEnd = false; // this block ends where the loop wraps
    bool moved = false;     // the host's position moved other than by playing on
    double reportError = 0.0; // how far the last position given was off the truth
    double lastEnd = -std::numeric_limits<double>::infinity(); // where the last block ended
    double lastOwnSlack = 0.0;
    double playedBeforeMoveBack = -std::numeric_limits<double>::infinity();
    double firstGridOfRun = 0.0;
    double runStartPosition = 0.0;
    // The run as a plug-in counts its blocks: the position its first block gave, and how many
    // blocks it has had (none: no run, after a stop, a bypass or a runaway block).
    std::optional<double> runFirstPpq;
    int runBlocks = 0;
    bool transportStartPending = true; // the start to come is the transport's (or a bypass's end)
    bool runFromTransportStart = false;
    bool runStartsNextBlock = false; // a split wrap with loop points: the next block starts a run
    int lastBlockSize = 0;
    double lastAssumedRate = 0.0;
    LoopPoints loop;

    // The oracle.
    bool running = false;   // the plug-in's sequencer plays
    bool startPending = true;
    double nextGrid = 0.0;  // the next grid point to play
    double lastSlack = 0.0; // beats the last block's tempo misplaced its positions by
    double endCap = std::numeric_limits<double>::infinity(); // the host wraps here (a split block's end)
    /** What a recent block's reports or tempo may misplace notes by, up to which position. */
    struct Slack
    {
        double until = 0.0;   // the host's position up to which it holds
        double beats = 0.0;   // how far ahead of or behind the host a plug-in may be
        double minRate = 0.0; // the slowest rate (beats per sample) of the host since
    };
    std::vector<Slack> slacks;

    static std::string number (double value)
    {
        std::ostringstream out;
        out.precision (10);
        out << value;
        return out.str();
    }

    void note (const std::string& line)
    {
        timeline.story += "@" + std::to_string (sample) + " " + line + "\n";
    }

    double rate() const { return bpm / 60.0 / timeline.sampleRate; }

    int blockSize (int largest = 8192)
    {
        const int hi = std::max (options.minBlockSize, std::min (options.maxBlockSize, largest));
        const double lg = random.uniform (std::log ((double) options.minBlockSize), std::log ((double) hi + 1.0));
        return std::clamp ((int) std::exp (lg), options.minBlockSize, hi);
    }

    /** The largest block whose samples a tempo off by `offBy` (beats per sample) misplaces by
        no more than a tenth of a beat: a mistake of the host's tempo stays a small move. */
    int blockSizeForSlack (double offBy)
    {
        const double limit = offBy > 0.0 ? 0.08 / offBy : 8192.0;
        return blockSize ((int) std::clamp (limit, 1.0, 8192.0));
    }

    double reported (double truePosition)
    {
        double p = truePosition;
        if (wobble > 0.0)
            p += random.uniform (-wobble, wobble);
        if (rounding > 0.0)
            p = std::round (p / rounding) * rounding;
        return p;
    }

    void expect (double beat, double atSample, double toleranceBeats, double beatsPerSample, bool optional = false)
    {
        ExpectedNote e;
        e.beat = beat;
        e.sample = atSample;
        e.toleranceSamples = toleranceBeats / beatsPerSample + 1.5;
        e.optional = optional;
        timeline.expected.push_back (e);
    }

    void unjudged (std::int64_t from, std::int64_t to)
    {
        if (to > from)
            timeline.unjudged.push_back ({ from, to });
    }

    /** Grid points of a stretch of the truth: from `from` (samples into the block) for `count`
        samples at `pos` and `r`. */
    void playStretch (std::int64_t blockStart, double from, double count, double pos, double r, double tolerance)
    {
        // Up to the stretch's last whole sample: a grid point after it comes at the next one.
        const double lastSample = std::ceil (from + count) - 1.0;
        const double end = std::min (pos + (lastSample - from) * r + 1.0e-9, endCap);
        for (int guard = 0; nextGrid <= end && nextGrid < endCap && guard < 100000; ++guard)
        {
            const double at = nextGrid <= pos ? blockStart + std::ceil (from) // skipped over: late, at once
                                              : blockStart + from + (nextGrid - pos) / r;
            // Played early already, before the host went back a little, perhaps.
            expect (nextGrid, at, tolerance, r, nextGrid < playedBeforeMoveBack);
            nextGrid += step;
        }
        // A grid point a hair beyond a split block's end, where the host wraps: a plug-in
        // may take the last sample's position as on it (the rounding of a phase).
        if (endCap < std::numeric_limits<double>::infinity() && nextGrid == endCap
            && pos + (std::ceil (count) - 1.0) * r >= endCap - 1.0e-5)
            expect (nextGrid, blockStart + from + std::ceil (count) - 1.0, tolerance, r, true);
    }

    void start (double at)
    {
        playedBeforeMoveBack = -std::numeric_limits<double>::infinity();
        nextGrid = startBeat (at);
        firstGridOfRun = nextGrid;
        runStartPosition = at;
        running = true;
        startPending = false;
    }

    /** One block of the host playing at the true tempo (with a tempo change at `changeAt`
        samples to `newBpm` when changeAt > 0). */
    void playingBlock (int n, int changeAt = 0, double newBpm = 0.0, bool repeatStart = false)
    {
        HostBlock block;
        block.firstSample = sample;
        block.numSamples = n;
        block.isPlaying = true;
        bool startsHere = startPending;
        // A host that gives no position in every block gives one where its transport changes.
        if (!positionsMissing || startsHere || moved)
        {
            block.ppq = startsHere ? position : reported (position);
            reportError = std::abs (*block.ppq - position);
        }
        moved = false;
        block.bpm = damagedBpm.has_value() ? damagedBpm : std::optional<double> (reportedBpm);

        // A host that gives the position its transport started at again, in the run's second
        // block, has not moved (the rules: a host repeating its start position): no start. What a
        // plug-in counted into the last block is not played again; it plays on from the first
        // grid point beyond it. After a jump or a wrap the same position again is the host there
        // again (a wrap without loop points one block long): a start, played anew.
        if (startsHere && runBlocks == 1 && runFromTransportStart && runFirstPpq.has_value() && block.ppq.has_value()
            && *block.ppq == *runFirstPpq)
        {
            note ("the run's start position again in its second block: no start");
            startsHere = false;
            startPending = false;
            running = true;
            const double counted = *runFirstPpq + (lastBlockSize - 1) * lastAssumedRate;
            nextGrid = std::max (nextGrid, std::floor (counted / step) * step + step);
        }
        if (startsHere || runStartsNextBlock)
        {
            runFirstPpq = block.ppq;
            runBlocks = 0;
            runFromTransportStart = startsHere && transportStartPending;
            runStartsNextBlock = false;
        }
        if (startsHere)
            transportStartPending = false;
        ++runBlocks;
        lastBlockSize = n;

        if (usableTempo (block.bpm) > 0.0)
            lastUsableBpm = *block.bpm;
        block.isLooping = looping && loopPointsGiven;
        if (block.isLooping)
            block.loopPoints = loop;
        damagedBpm.reset();

        const double r0 = rate();
        const double assumed = lastUsableBpm / 60.0 / timeline.sampleRate;
        lastAssumedRate = assumed;
        const double r1 = changeAt > 0 ? newBpm / 60.0 / timeline.sampleRate : r0;
        const double trueAdvance = changeAt > 0 ? changeAt * r0 + (n - changeAt) * r1 : n * r0;
        const double slack = std::abs (trueAdvance - n * assumed);
        // A tempo that misplaces the block's positions moves its notes by up to that much, also
        // the notes the plug-in plays early, in an earlier block, of a grid point beyond it.
        if (startsHere)
            slacks.clear();
        // So does a wobble: a plug-in a wobble ahead plays a grid point beyond the block in it.
        // (Carried in samples at the slowest rate the host has moved at since: the host takes
        // that long to reach the note.) Without a position the count carries the last one's
        // error on.
        const double ownSlack = wobble + rounding / 2.0 + slack + (block.ppq ? 0.0 : reportError);
        const double slowest = std::min ({ r0, r1, assumed });
        double carriedSamples = lastSlack / slowest;
        for (auto& entry : slacks)
        {
            entry.minRate = std::min ({ entry.minRate, r0, r1 });
            if (entry.until >= position)
                carriedSamples = std::max (carriedSamples, entry.beats / entry.minRate + 2.0);
        }
        const double tolerance = gridTolerance + std::max (ownSlack, carriedSamples * std::max (r0, r1));
        slacks.push_back ({ position + trueAdvance + ownSlack, ownSlack, slowest });
        if (slacks.size() > 64)
            slacks.erase (slacks.begin());

        if (startsHere)
        {
            endOfRun();
            start (position);
            if (repeatStart)
            {
                // The host gives this position again in the next block: what a plug-in counts
                // into this block belongs to either block, once.
                for (; nextGrid < position + n * r0; nextGrid += step)
                {
                    expect (nextGrid, (double) (sample + n) + (nextGrid - position) / r0, tolerance, r0, false);
                    timeline.expected.back().toleranceSamples += n;
                }
            }
        }

        if (repeatStart)
        {
            // The host stands still through this block, and gives its position again in the next:
            // a plug-in's count runs ahead of it by the block.
            moved = true;
            slacks.push_back ({ position + n * r0, n * r0, r0 });
            lastSlack = 0.0;
            timeline.blocks.push_back (block);
            sample += n;
            startPending = false;
            return;
        }

        // The wrap of a loop inside this block.
        double wrapAt = -1.0;
        if (looping && !wrapAtEnd && position < loop.end && position + trueAdvance >= loop.end - wrapRounding && changeAt == 0)
            wrapAt = (loop.end - wrapRounding - position) / r0; // a position this close to the end is on it

        if (wrapAt >= 0.0)
        {
            playStretch (sample, 0.0, wrapAt, position, r0, tolerance);
            // A grid point in the wrap's own sample: the plug-in may take the wrap first.
            for (auto e = timeline.expected.rbegin(); e != timeline.expected.rend() && e->sample > sample + wrapAt - 1.0; ++e)
                e->optional = true;
            const double after = position + n * r0 - (loop.end - loop.start);
            if (loopPointsGiven)
            {
                start (loop.start);
                playStretch (sample, wrapAt, n - wrapAt, loop.start, r0, tolerance);
            }
            else
            {
                // A grid point a rounding beyond the last whole sample before the wrap (the loop's
                // end on the grid, say): a plug-in may take that sample's position as on it (a start
                // released a rounding below its beat), before it can know of the wrap.
                const double lastSample = std::ceil (wrapAt) - 1.0;
                if (running && lastSample >= 0.0 && nextGrid <= position + lastSample * r0 + 1.0e-5)
                    expect (nextGrid, (double) sample + lastSample, tolerance, r0, true);
                // Nothing tells the plug-in of the wrap before the next block.
                unjudged (sample + (std::int64_t) std::ceil (wrapAt), sample + n);
                running = false;
                startPending = true;
            }
            position = after;
            moved = true;
        }
        else
        {
            if (changeAt > 0)
            {
                playStretch (sample, 0.0, changeAt, position, r0, tolerance);
                playStretch (sample, changeAt, n - changeAt, position + changeAt * r0, r1, tolerance);
                bpm = newBpm;
            }
            else
            {
                playStretch (sample, 0.0, n, position, r0, tolerance);
            }
            position += trueAdvance;
        }

        // A tempo that runs ahead may play a grid point the host then never reaches (it stops or
        // jumps first): such a note may come, in this block.
        if (running && ownSlack > 0.0 && wrapAt < 0.0)
            for (double g = nextGrid; g <= position + ownSlack; g += step)
                expect (g, (double) (block.firstSample + n) - 1.0, tolerance + ownSlack, std::min (r0, r1), true);

        lastSlack = slack;
        lastEnd = wrapAt < 0.0 ? position : -std::numeric_limits<double>::infinity();
        lastOwnSlack = ownSlack + std::max (r0, r1); // and a grid point after the block's last sample
        timeline.blocks.push_back (block);
        sample += n;
    }

    /** A wobble that begins now may misplace the grid points the host just passed as well: the
        plug-in, behind by the last block's wobble, may reach them only in the next blocks. */
    void widenRecentNotes (double beats)
    {
        const double r = rate();
        for (auto e = timeline.expected.rbegin(); e != timeline.expected.rend() && e->sample >= (double) sample - 2.0 * beats / r - e->toleranceSamples; ++e)
            e->toleranceSamples = std::max (e->toleranceSamples, (beats + lastOwnSlack + gridTolerance) / r + 1.5);
    }

    /** The run ends (a stop, a bypass, a jump): a grid point the host passed just before, within
        what its reports or its tempo may misplace, may not have been reached by the plug-in. */
    void endOfRun()
    {
        for (auto& e : timeline.expected)
            if ((e.beat >= lastEnd - lastOwnSlack && e.beat < lastEnd && e.sample >= (double) sample - 2.0 * e.toleranceSamples)
                || e.sample > (double) sample - 1.0)
                e.optional = true;
        lastEnd = -std::numeric_limits<double>::infinity();
    }

    void stoppedBlocks (int count, bool bypassed = false)
    {
        endOfRun();
        runFirstPpq.reset();
        transportStartPending = true;
        for (int i = 0; i < count; ++i)
        {
            HostBlock block;
            block.firstSample = sample;
            block.numSamples = blockSize();
            block.bypassed = bypassed;
            block.isPlaying = bypassed;
            block.bpm = reportedBpm;
            block.ppq = bypassed ? reported (position) : position;
            timeline.blocks.push_back (block);
            sample += block.numSamples;
            if (bypassed)
                position += block.numSamples * rate();
        }
        running = false;
        startPending = true;
        lastSlack = 0.0;
    }

    void startHost()
    {
        startPending = true;
        const bool repeat = options.repeatedStart && random.chance (0.25);
        if (repeat)
        {
            // A first block short enough that its count stays below a step.
            const int n = std::max (1, std::min (blockSize(), (int) (0.2 / rate())));
            playingBlock (n, 0, 0.0, true);
            playingBlock (blockSize()); // gives the same position again
        }
    }

    void playBeats (double beats, int largest = 8192)
    {
        const double until = position + beats;
        for (int guard = 0; position < until && guard < 20000; ++guard)
            playingBlock (blockSize (largest));
    }

    void episode()
    {
        std::vector<Kind> kinds { Kind::plain };
        if (options.wobble)
            kinds.insert (kinds.end(), { Kind::wobble, Kind::rounding });
        if (options.staleRamps)
            kinds.push_back (Kind::staleRamp);
        if (options.tempoSteps)
            kinds.push_back (Kind::tempoStep);
        if (options.absurdValues)
            kinds.push_back (Kind::absurd);
        if (options.jumps)
            kinds.insert (kinds.end(), { Kind::smallMove, Kind::jump, Kind::jump });
        if (options.loops)
            kinds.insert (kinds.end(), { Kind::loop, Kind::loop });
        if (options.bypass)
            kinds.push_back (Kind::bypass);
        if (options.stops)
            kinds.insert (kinds.end(), { Kind::stop, Kind::stopStartSameSample });
        if (options.missingPositions)
            kinds.push_back (Kind::missingPositions);

        const Kind kind = kinds[(size_t) random.integer (0, (int) kinds.size() - 1)];

        // A move of the host's position right where a start is due (after a wrap the plug-in
        // learns of only in the next block) could undo what makes it one: a block first.
        // So could one right after a wrap (a jump by the loop's length undoes it).
        if ((startPending || moved) && (kind == Kind::smallMove || kind == Kind::jump || kind == Kind::loop))
            playingBlock (blockSize());

        switch (kind)
        {
            case Kind::plain:
                playBeats (random.uniform (0.5, 4.0));
                break;

            case Kind::wobble:
            {
                // A host slaved to a clock: positions off by up to ±wobble; kept below a tenth of a
                // beat and below the step, as a real host's.
                wobble = random.uniform (0.001, 0.0156);
                note ("wobble " + number (wobble));
                widenRecentNotes (wobble);
                playBeats (random.uniform (1.0, 4.0));
                wobble = 0.0;
                break;
            }

            case Kind::rounding:
            {
                const double roundings[] = { 1.0 / 96.0, 1.0 / 960.0, 1.0 / 1920.0 };
                rounding = roundings[random.integer (0, 2)];
                note ("rounding " + number (rounding));
                widenRecentNotes (rounding / 2.0);
                playBeats (random.uniform (1.0, 4.0));
                rounding = 0.0;
                break;
            }

            case Kind::staleRamp:
            {
                // A ramp the host gives its first tempo for, block after block.
                const double from = bpm, to = std::clamp (bpm * random.uniform (0.7, 1.4), 20.0, 400.0);
                const double beats = random.uniform (2.0, 6.0);
                note ("stale ramp " + number (from) + " -> " + number (to));
                reportedBpm = from;
                const double startPosition = position;
                for (int guard = 0; position < startPosition + beats && guard < 20000; ++guard)
                {
                    bpm = from + (to - from) * std::clamp ((position - startPosition) / beats, 0.0, 1.0);
                    playingBlock (blockSizeForSlack (std::abs (bpm - from) / 60.0 / timeline.sampleRate));
                }
                bpm = to;
                reportedBpm = to;
                playingBlock (blockSize());
                break;
            }

            case Kind::tempoStep:
            {
                const double to = std::clamp (bpm * random.uniform (0.6, 1.6), 20.0, 400.0);
                const double offBy = std::abs (to - bpm) / 60.0 / timeline.sampleRate;
                const int n = std::max (2, blockSizeForSlack (offBy));
                const int at = random.integer (1, n - 1);
                note ("tempo step to " + number (to) + " at " + std::to_string (at) + " of " + std::to_string (n));
                playingBlock (n, at, to);
                reportedBpm = to;
                playBeats (random.uniform (0.5, 2.0));
                break;
            }

            case Kind::absurd:
            {
                const double damaged[] = { std::numeric_limits<double>::quiet_NaN(),
                                           std::numeric_limits<double>::infinity(),
                                           -std::numeric_limits<double>::infinity(), 0.0, -120.0, 1.0e9, 1.0e300 };
                if (random.chance (0.5))
                {
                    // The host's report is damaged; the host plays on at its tempo.
                    damagedBpm = damaged[random.integer (0, 6)];
                    note ("damaged tempo " + number (*damagedBpm));
                    // (Before any usable tempo a plug-in runs at its own: the block short
                    // enough that this stays a small move.)
                    playingBlock (blockSizeForSlack (std::abs (bpm - lastUsableBpm) / 60.0 / timeline.sampleRate));
                }
                else
                {
                    // The host really runs away for one block, then comes back.
                    const double runaway[] = { 1.0e4, 1.0e5, 1.0e6, 1.0e9 };
                    const double fast = runaway[random.integer (0, 3)];
                    // Long enough for the host to run off by more than a step: a jump.
                    const double offPerSample = (fast - lastUsableBpm) / 60.0 / timeline.sampleRate;
                    const int n = std::max (blockSize (4096), (int) std::ceil (0.5 / offPerSample));
                    note ("runaway tempo " + number (fast) + " for " + std::to_string (n));
                    endOfRun();
                    HostBlock block;
                    block.firstSample = sample;
                    block.numSamples = n;
                    block.isPlaying = true;
                    block.ppq = position;
                    block.bpm = fast;
                    timeline.blocks.push_back (block);
                    unjudged (sample, sample + n);
                    runFirstPpq.reset();
                    position += n * fast / 60.0 / timeline.sampleRate;
                    sample += n;
                    running = false;
                    startPending = true;
                    lastSlack = 0.0;
                    playBeats (random.uniform (1.0, 3.0));
                }
                break;
            }

            case Kind::smallMove:
            {
                // Less than a step either way: no start.
                const double by = random.sign() * random.uniform (0.02, 0.1);
                note ("small move " + number (by));
                position += by;
                moved = true;
                // What the blocks before may have misplaced still holds for what is played now;
                // going back, what they may have played early is not played again.
                double ahead = 0.0;
                for (auto& entry : slacks)
                {
                    entry.until += std::max (0.0, by);
                    ahead = std::max (ahead, entry.beats);
                }
                if (by < 0.0)
                {
                    // Grid points just before where the host was may not have been reached by
                    // the plug-in, those just after may have been reached early: each comes once,
                    // before the move or when the host reaches it again.
                    const double was = position - by;
                    playedBeforeMoveBack = was + std::max (ahead, lastOwnSlack);
                    for (auto& e : timeline.expected)
                        if (e.beat >= was - lastOwnSlack && e.sample >= (double) sample - 2.0 * e.toleranceSamples)
                            e.optional = true;
                    nextGrid = std::min (nextGrid, std::max (firstGridOfRun, std::ceil ((was - lastOwnSlack) / step) * step));
                }
                playBeats (random.uniform (0.5, 2.0));
                break;
            }

            case Kind::jump:
            {
                double by;
                const int size = random.integer (0, 3);
                if (size == 0)
                    by = random.uniform (0.45, 1.0);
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
                    if (std::abs (by) < 0.45)
                        by += by < 0.0 ? -1.0 : 1.0;
                }
                // Not back onto the position the run started at: a host that gives it again in
                // the next block is taken as one that repeats its start.
                if (std::abs (position + by - runStartPosition) < 1.0e-6)
                    by += by < 0.0 ? -1.0 : 1.0;
                note ("jump " + number (by));
                position += by;
                startPending = true;
                playBeats (random.uniform (1.0, 3.0));
                break;
            }

            case Kind::loop:
            {

                const double lengths[] = { 1.0, 2.0, 4.0, 1.5, 3.0, 8.0 };
                const double length = lengths[random.integer (0, 5)];
                loop.start = std::floor (position) - (double) random.integer (0, 2);
                if (random.chance (0.3))
                    loop.start += random.uniform (0.05, 0.95) - 1.0;
                loop.end = loop.start + length;
                while (loop.end <= position + 0.01)
                    loop.end += 1.0;
                loopPointsGiven = random.chance (0.6);
                splitAtWrap = random.chance (0.4);
                looping = true;
                note ("loop " + number (loop.start) + ":" + number (loop.end) + (loopPointsGiven ? " points" : " no points")
                      + (splitAtWrap ? " split" : " unsplit"));
                const int wraps = random.integer (1, 3);
                for (int w = 0, guard = 0; w < wraps && guard < 20000; ++guard)
                {
                    int n = blockSize();
                    if (splitAtWrap && position < loop.end)
                    {
                        const double toEnd = (loop.end - wrapRounding - position) / rate();
                        if (toEnd <= n)
                        {
                            // The host ends its block on the wrap and starts the next at the loop's start.
                            n = (int) std::ceil (toEnd);
                            if (n > 0)
                            {
                                wrapAtEnd = true; // the wrap is not inside this block
                                endCap = loop.end;
                                playingBlock (n);
                                endCap = std::numeric_limits<double>::infinity();
                                wrapAtEnd = false;
                                // The block's last sample a rounding from the loop's end: a plug-in
                                // may take the wrap there, and the loop's start a sample early.
                                const double lastPosition = position - rate();
                                if (loopPointsGiven && lastPosition >= loop.end - 1.0e-5 && startBeat (loop.start) == loop.start)
                                    expect (loop.start, (double) sample - 1.0, gridTolerance, rate(), true);
                            }
                            // The wrap's sample lies inside the last sample when toEnd is not whole.
                            const double over = position - loop.end;
                            position = loop.start + std::max (0.0, over);
                            moved = true;
                            if (loopPointsGiven)
                            {
                                startPending = false;
                                running = true;
                                runStartsNextBlock = true; // the wrap starts the run anew
                                nextGrid = startBeat (loop.start);
                                firstGridOfRun = nextGrid;
                                playedBeforeMoveBack = -std::numeric_limits<double>::infinity();
                                // grid points between the loop start and `position` were passed
                                // inside the last sample: late, at once
                            }
                            else
                            {
                                startPending = true;
                            }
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
                break;
            }

            case Kind::bypass:
                note ("bypass");
                stoppedBlocks (random.integer (1, 4), true);
                playBeats (random.uniform (1.0, 3.0));
                break;

            case Kind::stop:
            {
                note ("stop");
                stoppedBlocks (random.integer (1, 3));
                if (random.chance (0.5))
                    position = random.chance (0.5) ? std::round (random.uniform (-8.0, 64.0))
                                                   : random.uniform (-8.0, 64.0);
                startHost();
                playBeats (random.uniform (1.0, 3.0));
                break;
            }

            case Kind::stopStartSameSample:
            {
                note ("stop and start on the same sample");
                HostBlock block;
                block.firstSample = sample;
                block.numSamples = 0;
                block.bpm = reportedBpm;
                timeline.blocks.push_back (block);
                runFirstPpq.reset();
                transportStartPending = true;
                running = false;
                startPending = true;
                lastSlack = 0.0;
                playBeats (random.uniform (1.0, 3.0));
                break;
            }

            case Kind::missingPositions:
                note ("no positions");
                positionsMissing = true;
                moved = true; // the position once, then none
                playBeats (random.uniform (1.0, 4.0));
                positionsMissing = false;
                break;
        }
    }

    void finishNotes()
    {
        std::sort (timeline.expected.begin(), timeline.expected.end(),
                   [] (const ExpectedNote& a, const ExpectedNote& b) { return a.sample < b.sample; });
    }
};
} // namespace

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
        widest = std::max (widest, e.toleranceSamples);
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
    auto fail = [&] (const std::string& what) {
        if (failure.tellp() < 4000)
            failure << what << "\n";
    };

    auto isJudged = [&] (std::int64_t s) {
        for (const auto& u : timeline.unjudged)
            if (s >= u.from && s < u.to)
                return false;
        return true;
    };

    std::vector<std::int64_t> noteOns;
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
                noteOns.push_back (e.sample);
        }
        else if (off && held[(size_t) (e.data1 & 0x7f)] > 0)
        {
            --held[(size_t) (e.data1 & 0x7f)];
        }
    }
    std::sort (noteOns.begin(), noteOns.end());
    verdict.playedNotes = (int) noteOns.size();

    for (int n = 0; n < 128; ++n)
        if (held[(size_t) n] > 0)
            fail ("note " + std::to_string (n) + " left on");

    // Match in time order: each expected note takes the earliest free note-on in its window.
    // The required notes first, then the optional ones take what is left.
    std::vector<bool> used (noteOns.size(), false);
    for (const bool optionalPass : { false, true })
    for (const auto& e : timeline.expected)
    {
        if (e.optional != optionalPass)
            continue;
        if (!e.optional)
            ++verdict.expectedNotes;
        const size_t first = (size_t) (std::lower_bound (noteOns.begin(), noteOns.end(),
                                                          (std::int64_t) std::floor (e.sample - e.toleranceSamples))
                                       - noteOns.begin());
        bool found = false;
        for (size_t i = first; i < noteOns.size() && (double) noteOns[i] <= e.sample + e.toleranceSamples; ++i)
        {
            if (!used[i] && (double) noteOns[i] >= e.sample - e.toleranceSamples)
            {
                used[i] = true;
                found = true;
                break;
            }
        }
        if (!found && !e.optional)
        {
            std::ostringstream line;
            line.precision (12);
            line << "missing: beat " << e.beat << " at sample " << e.sample << " (±" << e.toleranceSamples << ")";
            fail (line.str());
        }
    }
    for (size_t i = 0; i < noteOns.size(); ++i)
        if (!used[i])
            fail ("extra or doubled note-on at sample " + std::to_string (noteOns[i]));

    // Events per block.
    size_t next = 0;
    const double widest = widestTolerance (timeline);
    for (size_t b = 0; b < timeline.blocks.size(); ++b)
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
            fail ("block " + std::to_string (b) + " at sample " + std::to_string (block.firstSample) + " wrote "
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
    std::uint64_t first = defaultFirst;
    std::uint64_t count = (std::uint64_t) std::max (0, defaultCount);
    if (const char* text = std::getenv ("VARNIX_HOST_MODEL_SEEDS"); text != nullptr && *text != 0)
    {
        const std::string value (text);
        const auto colon = value.find (':');
        first = std::strtoull (value.substr (0, colon).c_str(), nullptr, 10);
        count = colon == std::string::npos ? 1 : std::strtoull (value.substr (colon + 1).c_str(), nullptr, 10);
    }
    std::vector<std::uint64_t> seeds;
    for (std::uint64_t i = 0; i < count; ++i)
        seeds.push_back (first + i);
    return seeds;
}
} // namespace varnix::hostmodel
