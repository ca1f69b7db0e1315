// Where the host is: from what the host reports (positions, tempo, loop points) to the beat at
// every sample of the block and where the next block starts, judged against the host's true
// timeline.

#include "engine/HostTimeline.h"

#include "support/HostClockSteps.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

using namespace varnix;

namespace
{
constexpr double timelineSampleRate = 48000.0;
constexpr double timelineTempo = 120.0; // what the hosts below give

/** A timeline at 48 kHz, the sample-rate clock. */
HostTimeline preparedTimeline()
{
    HostTimeline timeline;
    timeline.prepare (timelineSampleRate, HostClockMode::sampleRate);
    return timeline;
}
} // namespace

// A host whose positions move at three times (or a quarter of) the tempo it gives (a tempo per
// whole note, beats counted in sixteenths, a tempo step it never reports), in blocks of 256 or
// 2,048 samples with its exact position in each: from the first second on the timeline's beat
// at every sample of a block, and where it says the next block starts, are within 1/100 beat
// of the host's true position.
TEST (HostClockTimeline, PositionsAtThreeTimesOrAQuarterOfTheTempoGivenAreFollowedAfterASecond)
{
    for (const double ratio : { 3.0, 0.25 })
        for (const int block : { 256, 2048 })
        {
            const std::string context = "x" + std::to_string (ratio) + ", blocks of " + std::to_string (block);
            const double rate = timelineTempo / 60.0 / timelineSampleRate * ratio; // beats per sample
            auto timeline = preparedTimeline();
            double worst = 0.0;
            std::int64_t worstAt = -1;
            for (std::int64_t first = 0; first < (std::int64_t) (6.0 * timelineSampleRate); first += block)
            {
                const double given = (double) first * rate;
                test::placeHostBlock (timeline, test::hostReport (true, &given, timelineTempo), block);
                if (first >= (std::int64_t) timelineSampleRate)
                {
                    for (const int s : { 0, block / 2, block - 1 })
                    {
                        const double off = std::abs (timeline.positionAt (s) - (double) (first + s) * rate);
                        if (off > worst)
                            worst = off, worstAt = first + s;
                    }
                    const double nextOff = std::abs (timeline.getExpectedPosition() - (double) (first + block) * rate);
                    if (nextOff > worst)
                        worst = nextOff, worstAt = first + block;
                }
                timeline.endBlock (block);
            }
            EXPECT_LT (worst, 1.0 / 100.0) << context << ": " << worst << " beat off at sample " << worstAt;
        }
}

// A host that rounds its positions to a grid of ticks (Ardour to 1/1,920 beat, others to 1/960)
// shows its tick from its second position on the grid (off a sixteenth, off the count); a grid as
// coarse as 1/96 beat, which a position may fall on by chance, from its third; a host that gives
// exact positions shows none.
TEST (HostClockTimeline, AHostsGridOfTicksIsSeenFromTwoPositionsOnIt)
{
    struct Row
    {
        const char* host;
        double rounding; // 0: exact positions
        int seenFromBlock; // the first block (from 0, the start) after which the tick is known; -1: never
    };
    const Row rows[] {
        { "Ardour's 1/1,920 beat", 1.0 / 1920.0, 2 },
        { "1/960 beat", 1.0 / 960.0, 2 },
        { "1/96 beat", 1.0 / 96.0, 3 },
        { "exact positions", 0.0, -1 },
    };
    constexpr int block = 1013; // samples: the positions fall off the sixteenths
    const double rate = timelineTempo / 60.0 / timelineSampleRate;
    for (const auto& row : rows)
    {
        auto timeline = preparedTimeline();
        for (int index = 0; index < 8; ++index)
        {
            const double exact = (double) index * block * rate;
            const double given = row.rounding > 0.0 ? std::round (exact / row.rounding) * row.rounding : exact;
            test::placeHostBlock (timeline, test::hostReport (true, &given, timelineTempo), block);
            const bool seen = row.seenFromBlock >= 0 && index >= row.seenFromBlock;
            EXPECT_EQ (timeline.getHostTick(), seen ? row.rounding : 0.0) << row.host << ", block " << index;
            timeline.endBlock (block);
        }
    }
}

// A host that gives its loop points wraps on the first sample at the loop's end: there the
// block's beats go back to the loop's start, and the next block starts a loop back; a block that
// ends on the loop's end wraps at the next block's first sample; a start on the loop's end plays
// on past it (the host started there).
TEST (HostClockTimeline, ALoopGivenWrapsOnTheSampleOfItsEnd)
{
    struct Row
    {
        const char* what;
        double start; // the run's first position (a start)
        int block;
        int wrapSample; // -1: none in the first block
        bool endsOnLoopEnd = false;
    };
    const Row rows[] {
        { "a tenth of a beat before the end, 4,096 samples", 3.9, 4096, 2400 },
        { "a hundredth of a beat before the end, 512 samples", 3.99, 512, 240 },
        { "a block ending on the loop's end", 3.9, 2400, -1, true },
        { "a start on the loop's end", 4.0, 512, -1 },
    };
    constexpr double loopStart = 0.0, loopEnd = 4.0;
    const double rate = timelineTempo / 60.0 / timelineSampleRate;
    for (const auto& row : rows)
    {
        auto timeline = preparedTimeline();
        const auto report = test::hostReport (true, &row.start, timelineTempo, loopStart, loopEnd);
        EXPECT_EQ (test::placeHostBlock (timeline, report, row.block), BlockKind::start) << row.what;
        EXPECT_EQ (timeline.getWrapSample(), row.wrapSample) << row.what;
        const double runOn = row.start + row.block * rate;
        if (row.wrapSample > 0)
        {
            EXPECT_NEAR (timeline.positionAt (row.wrapSample - 1), loopEnd - rate, 1.0e-9) << row.what;
            EXPECT_NEAR (timeline.positionAt (row.wrapSample), loopStart, 1.0e-9) << row.what;
            EXPECT_NEAR (timeline.getExpectedPosition(), runOn - (loopEnd - loopStart), 1.0e-9) << row.what;
        }
        else
        {
            EXPECT_NEAR (timeline.positionAt (row.block - 1), runOn - rate, 1.0e-9) << row.what;
            EXPECT_NEAR (timeline.getExpectedPosition(), runOn, 1.0e-9) << row.what;
        }
        timeline.endBlock (row.block);
        if (row.endsOnLoopEnd)
        {
            // The next block, the host back at the loop's start: a wrap at its first sample.
            const auto next = test::hostReport (true, &loopStart, timelineTempo, loopStart, loopEnd);
            EXPECT_EQ (test::placeHostBlock (timeline, next, 512), BlockKind::pendingWrap) << row.what;
            EXPECT_NEAR (timeline.positionAt (0), loopStart, 1.0e-9) << row.what;
        }
    }
}

// A host whose positions wobbled a while ago (by a hundredth of a beat either way, in every block),
// then ramps its tempo by a few beats per minute over 13 beats and gives the ramp's first tempo
// all through, with a position only where its own count at that tempo is off by 1/1,000 beat
// (rounded to 1/1,920 beat, as Ardour does): from the ramp's second second on, the timeline's
// beat at every sample of a block is as close to the host's true position as a count run on from
// the host's last position at the rate the ramp had a second before (a rate measured over the
// last second of positions is that old at most), to within the host's tick and a sample. The
// wobble is long past: its scatter is no reason to keep the stale tempo.
TEST (HostClockTimeline, AShallowRampAfterAWobbleIsFollowedOnceTheWobbleIsPast)
{
    struct Row
    {
        const char* what;
        double toBpm;   // the ramp's last tempo (from timelineTempo)
        int block;      // samples
    };
    const Row rows[] {
        { "up by 3 BPM, blocks of 4,096", 123.0, 4096 },
        { "down by 3 BPM, blocks of 4,096", 117.0, 4096 },
        { "up by 3 BPM, blocks of 1,024", 123.0, 1024 },
        { "down by 3 BPM, blocks of 1,024", 117.0, 1024 },
    };
    constexpr double tick = 1.0 / 1920.0;    // Ardour's grid
    constexpr double drift = 1.0 / 1000.0;   // Ardour's LV2 side gives its position where its count is this far off
    constexpr double wobble = 1.0 / 100.0;   // beats, either way
    constexpr double wobbleSeconds = 1.0, rampStartBeat = 2.0, rampBeats = 13.0;
    for (const auto& row : rows)
    {
        const auto bpmAt = [&] (double beat)
        { return timelineTempo + (row.toBpm - timelineTempo) * std::clamp ((beat - rampStartBeat) / rampBeats, 0.0, 1.0); };
        // The truth, sample by sample, and the host's rate at each.
        const auto runSamples = (std::int64_t) (8.0 * timelineSampleRate);
        std::vector<double> truth ((std::size_t) runSamples + 1), rate ((std::size_t) runSamples + 1);
        std::int64_t rampStart = -1;
        for (std::int64_t s = 0; s <= runSamples; ++s)
        {
            const double at = s == 0 ? 0.0 : truth[(std::size_t) s - 1] + rate[(std::size_t) s - 1];
            truth[(std::size_t) s] = at;
            rate[(std::size_t) s] = bpmAt (at) / 60.0 / timelineSampleRate;
            if (rampStart < 0 && at >= rampStartBeat)
                rampStart = s;
        }
        auto timeline = preparedTimeline();
        std::uint32_t noise = 12345u;
        std::int64_t lastGivenSample = 0;
        double lastGiven = 0.0, worstOver = 0.0;
        std::int64_t worstAt = -1;
        const double tempoRate = timelineTempo / 60.0 / timelineSampleRate;
        for (std::int64_t first = 0; first + row.block <= runSamples; first += row.block)
        {
            const double exact = truth[(std::size_t) first];
            double given = exact;
            bool gives = first == 0;
            if (first < (std::int64_t) (wobbleSeconds * timelineSampleRate))
            {
                noise = noise * 1664525u + 1013904223u;
                given = exact + wobble * ((double) (noise >> 8) / 8388608.0 - 1.0);
                gives = true;
            }
            else if (std::abs (exact - (lastGiven + (double) (first - lastGivenSample) * tempoRate)) >= drift
                     || first < rampStart)
            {
                given = std::round (exact / tick) * tick;
                gives = true;
            }
            if (gives)
                lastGiven = given, lastGivenSample = first;
            test::placeHostBlock (timeline, test::hostReport (true, gives ? &given : nullptr, timelineTempo), row.block);
            if (rampStart >= 0 && first >= rampStart + (std::int64_t) timelineSampleRate)
                for (const int s : { 0, row.block / 2, row.block - 1 })
                {
                    const std::int64_t at = first + s;
                    const double before = rate[(std::size_t) std::max<std::int64_t> (0, at - (std::int64_t) timelineSampleRate)];
                    const double oracle = lastGiven + before * (double) (at - lastGivenSample);
                    const double allowed = std::abs (oracle - truth[(std::size_t) at]) + tick + rate[(std::size_t) at];
                    const double over = std::abs (timeline.positionAt (s) - truth[(std::size_t) at]) - allowed;
                    if (over > worstOver)
                        worstOver = over, worstAt = at;
                }
            timeline.endBlock (row.block);
        }
        EXPECT_EQ (worstAt, -1) << row.what << ": " << worstOver << " beat beyond what the host allows at sample " << worstAt;
    }
}

// A host whose positions moved at 1.05 times the tempo it gives for two seconds (the count
// follows that rate), then move at the tempo again, in blocks of 8,192 samples, each after a
// block of 4 samples, its position off by 1/200 beat either way (a move, against so short a
// count):
// from a second after its positions went back to the tempo, the timeline's beat at every
// sample of a block is within the wobble and the host's tick of the host's true position. A
// rate kept over a move is the rate the count had; it is no older than the positions it was
// measured over.
TEST (HostClockTimeline, ARateKeptOverMovesIsForgottenOnceItsPositionsAreHalfASecondOld)
{
    constexpr double wobble = 1.0 / 200.0;
    constexpr int longBlock = 8192, shortBlock = 4;
    const double tempoRate = timelineTempo / 60.0 / timelineSampleRate;
    const auto rateChange = (std::int64_t) (2.0 * timelineSampleRate);
    const auto judgedFrom = rateChange + (std::int64_t) timelineSampleRate;
    const auto truthAt = [&] (std::int64_t s)
    {
        return s < rateChange ? 1.05 * tempoRate * (double) s
                              : 1.05 * tempoRate * (double) rateChange + tempoRate * (double) (s - rateChange);
    };
    auto timeline = preparedTimeline();
    double worst = 0.0;
    std::int64_t worstAt = -1;
    int wobbleSign = 1;
    bool shortNext = false;
    for (std::int64_t first = 0; first < (std::int64_t) (6.0 * timelineSampleRate);)
    {
        const int block = shortNext ? shortBlock : longBlock;
        double given = truthAt (first);
        if (first >= rateChange && !shortNext)
            given += wobbleSign * wobble, wobbleSign = -wobbleSign;
        test::placeHostBlock (timeline, test::hostReport (true, &given, timelineTempo), block);
        if (first >= judgedFrom)
            for (const int s : { 0, block / 2, block - 1 })
            {
                const double off = std::abs (timeline.positionAt (s) - truthAt (first + s));
                if (off > worst)
                    worst = off, worstAt = first + s;
            }
        timeline.endBlock (block);
        first += block;
        shortNext = first >= rateChange && !shortNext;
    }
    EXPECT_LE (worst, wobble + 1.0 / 1920.0) << worst << " beat off at sample " << worstAt;
}

// A host at the tempo it gives whose positions wobble (by up to 1/100 beat either way) in blocks
// of 2,000 to 6,000 samples for about a second, then come rounded up to Ardour's 1/1,920 beat in a
// burst of short blocks (40 to 200 samples: automation splits its cycles), then exact in blocks
// of 8,192 samples. The positions a rate is measured over (half a second and more) hold the
// wobble of the oldest of them, however many positions came after: the count keeps the tempo,
// and from the first exact position on the timeline's beat at every sample of a block, and where
// it says the next block starts, are the host's to within a sample. (Each of 400 such hosts,
// their wobble, blocks and burst drawn from a seed of their own.)
TEST (HostClockTimeline, AWobblesScatterIsInEveryRateMeasuredOverItsPositions)
{
    constexpr double wobble = 1.0 / 100.0, tick = 1.0 / 1920.0;
    const double tempoRate = timelineTempo / 60.0 / timelineSampleRate;
    const double sampleBeats = tempoRate; // a sample, in beats
    int failures = 0;
    std::string first;
    for (std::uint32_t seed = 1; seed <= 400; ++seed)
    {
        juce::Random random ((juce::int64) seed);
        const auto next = [&random] (double low, double high) { return low + (high - low) * random.nextDouble(); };
        auto timeline = preparedTimeline();
        const auto wobbleEnd = (std::int64_t) (next (0.8, 1.2) * timelineSampleRate);
        const auto burstEnd = wobbleEnd + (std::int64_t) (next (0.05, 0.3) * timelineSampleRate);
        const auto runEnd = burstEnd + (std::int64_t) (1.5 * timelineSampleRate);
        double worst = 0.0;
        std::int64_t worstAt = -1;
        for (std::int64_t at = 0; at < runEnd;)
        {
            const double exact = (double) at * tempoRate;
            double given = exact;
            int block = 8192;
            if (at > 0 && at < wobbleEnd)
            {
                given += wobble * next (-1.0, 1.0);
                block = (int) next (2000.0, 6000.0);
            }
            else if (at > 0 && at < burstEnd)
            {
                given = std::ceil (exact / tick - 1.0e-9) * tick;
                block = (int) next (40.0, 200.0);
            }
            test::placeHostBlock (timeline, test::hostReport (true, &given, timelineTempo), block);
            if (at >= burstEnd)
                for (const int s : { 0, block / 2, block - 1, block })
                {
                    const double beat = s < block ? timeline.positionAt (s) : timeline.getExpectedPosition();
                    const double off = std::abs (beat - (double) (at + s) * tempoRate);
                    if (off > worst)
                        worst = off, worstAt = at + s;
                }
            timeline.endBlock (block);
            at += block;
        }
        if (worst > sampleBeats)
        {
            if (++failures == 1)
                first = "host " + std::to_string (seed) + ": " + std::to_string (worst / sampleBeats) + " samples off at sample "
                        + std::to_string (worstAt);
        }
    }
    EXPECT_EQ (failures, 0) << failures << " of 400 hosts run off the tempo; the first, " << first;
}

// A host at the tempo it gives, its exact position in blocks of 6,000 samples for two seconds,
// whose positions then wobble by up to 1/100 beat: its first strays go one way, from the truth
// to 1/100 beat ahead (or behind), evenly over three quarters of a second, which no plug-in
// tells from a rate 0.7 % off the tempo; then its positions go back and forth
// (1/100 beat either way) in blocks of 8,192 samples, each after a block of 4 (moves, against so
// short a count). A move as large as the drift of the rate from the tempo shows the positions
// scatter that far, and the rate was measured within that scatter: from the first move on,
// the timeline's beat at every sample of a block is within the wobble (and a sample) of the
// host's true position.
TEST (HostClockTimeline, ARateReadFromAWobblesFirstStraysIsForgottenAtItsFirstMoveBack)
{
    constexpr double wobble = 1.0 / 100.0;
    constexpr int steadyBlock = 6000, longBlock = 8192, shortBlock = 4;
    const double tempoRate = timelineTempo / 60.0 / timelineSampleRate;
    const auto wobbleFrom = (std::int64_t) (2.0 * timelineSampleRate) / steadyBlock * steadyBlock;
    const auto oneWayEnd = wobbleFrom + (std::int64_t) (0.75 * timelineSampleRate);
    for (const double direction : { 1.0, -1.0 })
    {
        // Off the truth by this much a sample while the strays go one way.
        const double oneWay = direction * wobble / (double) (oneWayEnd - wobbleFrom);
        auto timeline = preparedTimeline();
        double worst = 0.0, lastOff = 0.0;
        std::int64_t worstAt = -1;
        bool moved = false, shortNext = false, lastOneWay = false;
        int sign = -1;
        for (std::int64_t first = 0; first < wobbleFrom + (std::int64_t) (3.0 * timelineSampleRate);)
        {
            const int block = shortNext ? shortBlock : first < oneWayEnd ? steadyBlock : longBlock;
            // A short block's position is the long one's before it, run on (the host's own count).
            double off = shortNext ? (lastOneWay ? oneWay * (double) (first - wobbleFrom) : lastOff) : 0.0;
            if (!shortNext && first >= wobbleFrom)
            {
                lastOneWay = first < oneWayEnd;
                off = lastOneWay ? oneWay * (double) (first - wobbleFrom) : sign * direction * wobble;
                sign = lastOneWay ? sign : -sign;
                moved = moved || !lastOneWay;
            }
            lastOff = off;
            const double given = (double) first * tempoRate + off;
            test::placeHostBlock (timeline, test::hostReport (true, &given, timelineTempo), block);
            if (moved)
                for (const int s : { 0, block / 2, block - 1 })
                {
                    const double error = std::abs (timeline.positionAt (s) - (double) (first + s) * tempoRate);
                    if (error > worst)
                        worst = error, worstAt = first + s;
                }
            timeline.endBlock (block);
            first += block;
            shortNext = first > wobbleFrom && !shortNext;
        }
        EXPECT_LE (worst, wobble + tempoRate) << (direction > 0.0 ? "ahead" : "behind") << ": " << worst << " beat off at sample "
                                              << worstAt;
    }
}

// A host whose positions moved at 1.5 times the tempo it gives for three seconds (the end of a
// ramp it gives the first tempo of: the count follows their rate), then breaks: a locate back (a
// loop's wrap it gives no points for), a locate ahead, or the wrap of a loop whose points it
// gives on a block's first sample; after the break it plays at the tempo it gives (a loop that
// starts before the ramp), its exact position in every block of 1,024 samples. A break begins a
// new measure of the rate: from the break on, the timeline's beat at every sample of a block,
// and where it says the next block starts, are the host's to within a sample.
TEST (HostClockTimeline, ARateIsNotKeptOverABreak)
{
    struct Row
    {
        const char* what;
        double to;      // the host's position after the break (beats on from the loop's start, 0)
        bool loopGiven; // the host gives its loop's points: it wraps from the loop's end to 0
    };
    const Row rows[] {
        { "a locate back, a loop's wrap without points", 0.0, false },
        { "a locate ahead", 40.0, false },
        { "a wrap on a block's first sample, loop points given", 0.0, true },
    };
    constexpr int block = 1024;
    const double tempoRate = timelineTempo / 60.0 / timelineSampleRate, fastRate = 1.5 * tempoRate;
    const auto breakAt = (std::int64_t) (3.0 * timelineSampleRate) / block * block;
    for (const auto& row : rows)
    {
        auto timeline = preparedTimeline();
        for (std::int64_t first = 0; first < breakAt; first += block)
        {
            const double given = (double) first * fastRate;
            double loopEnd = 0.0;
            if (row.loopGiven && first + block == breakAt)
            {
                // The loop's end where the count reaches it on the block's last sample (the host's
                // loop turned on here): the next block wraps on its first.
                auto probe = timeline;
                test::placeHostBlock (probe, test::hostReport (true, &given, timelineTempo), block);
                loopEnd = probe.getExpectedPosition();
            }
            test::placeHostBlock (timeline, test::hostReport (true, &given, timelineTempo, 0.0, loopEnd), block);
            timeline.endBlock (block);
        }
        ASSERT_GT (timeline.getBeatsPerSample(), 1.4 * tempoRate) << row.what << ": the rate before the break not followed";
        const double loopEnd = row.loopGiven ? timeline.getExpectedPosition() : 0.0;
        double worst = 0.0;
        std::int64_t worstAt = -1;
        for (std::int64_t first = breakAt; first < breakAt + (std::int64_t) (1.5 * timelineSampleRate); first += block)
        {
            const double given = row.to + (double) (first - breakAt) * tempoRate;
            const auto kind = test::placeHostBlock (timeline, test::hostReport (true, &given, timelineTempo, 0.0, loopEnd), block);
            if (first == breakAt)
            {
                EXPECT_EQ (kind, row.loopGiven ? BlockKind::pendingWrap : BlockKind::jump) << row.what;
            }
            for (const int s : { 0, block / 2, block - 1, block })
            {
                const double at = s < block ? timeline.positionAt (s) : timeline.getExpectedPosition();
                const double off = std::abs (at - (row.to + (double) (first + s - breakAt) * tempoRate));
                if (off > worst)
                    worst = off, worstAt = first + s;
            }
            timeline.endBlock (block);
        }
        EXPECT_LE (worst, tempoRate) << row.what << ": " << worst << " beat off at sample " << worstAt;
    }
}

namespace
{
/** A ramp as a DAW draws it (Ardour's): the tempo changes evenly with the beat, from `from` BPM
    at beat `start` to `to` BPM at beat start + length, and stays there; before it the host
    plays at `from`. Where the host is at a sample (at 48 kHz, from beat 0 at sample 0). */
struct DrawnRamp
{
    double from, to, start, length;

    double rateOf (double bpm) const { return bpm / 60.0 / timelineSampleRate; } // beats per sample
    double slope() const { return (rateOf (to) - rateOf (from)) / length; }      // per beat
    double startSample() const { return start / rateOf (from); }
    double endSample() const { return startSample() + std::log (rateOf (to) / rateOf (from)) / slope(); }

    double positionAt (double sample) const
    {
        if (sample <= startSample())
            return sample * rateOf (from);
        // The rate grows with the beat: d' = r + k d, so d = r (e^(k t) - 1) / k.
        const double t = std::min (sample, endSample()) - startSample();
        const double inRamp = rateOf (from) * std::expm1 (slope() * t) / slope();
        return start + inRamp + std::max (0.0, sample - endSample()) * rateOf (to);
    }
};
} // namespace

// Any ramp a DAW draws: x0.5 to x2 over 4 to 16 beats, up and down, starting on or between
// beats, given with its first tempo (Ardour gives the ramp's first tempo through it), with the
// host's position in every block (1,024 samples) or only where the beat changes (Ardour's LV2
// side in cycles of 64): from the ramp's third beat to its end, the timeline's beat at every
// sample of a block (its first, middle and last) is within 1/100 beat of the host's.
TEST (HostClockTimeline, AnyRampADawDrawsIsFollowedWithin1_100BeatFromItsThirdBeat)
{
    struct Row
    {
        double to, start, length;
    };
    const Row ramps[] {
        { 240.0, 8.0, 4.0 }, { 60.0, 8.0, 8.0 }, { 240.0, 8.5, 16.0 }, { 60.0, 8.5, 4.0 },
        { 180.0, 8.0, 8.0 }, { 80.0, 8.25, 16.0 },
    };
    struct Feed
    {
        const char* what;
        int block;
        bool onlyWhereTheBeatChanges;
    };
    const Feed feeds[] { { "positions in every block of 1,024", 1024, false },
                         { "positions only where the beat changes, blocks of 64", 64, true } };
    for (const auto& row : ramps)
        for (const auto& feed : feeds)
        {
            const DrawnRamp ramp { timelineTempo, row.to, row.start, row.length };
            const std::string context = "120 -> " + std::to_string (row.to) + " BPM over beats " + std::to_string (row.start) + " + "
                                        + std::to_string (row.length) + ", " + feed.what;
            auto timeline = preparedTimeline();
            double worst = 0.0;
            std::int64_t worstAt = -1;
            double lastBeat = -1.0;
            for (std::int64_t first = 0; (double) first < ramp.endSample(); first += feed.block)
            {
                const double given = ramp.positionAt ((double) first);
                const bool gives = !feed.onlyWhereTheBeatChanges || first == 0 || std::floor (given) != lastBeat;
                lastBeat = std::floor (given);
                test::placeHostBlock (timeline, test::hostReport (true, gives ? &given : nullptr, timelineTempo), feed.block);
                for (const int s : { 0, feed.block / 2, feed.block - 1 })
                {
                    const double truth = ramp.positionAt ((double) (first + s));
                    if (truth < row.start + 2.0 || (double) (first + s) > ramp.endSample())
                        continue;
                    const double off = std::abs (timeline.positionAt (s) - truth);
                    if (off > worst)
                        worst = off, worstAt = first + s;
                }
                timeline.endBlock (feed.block);
            }
            EXPECT_LT (worst, 1.0 / 100.0) << context << ": " << worst << " beat off at sample " << worstAt;
        }
}
