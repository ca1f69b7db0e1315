#pragma once

#include "engine/HostBlockKind.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

namespace varnix
{
/** The clock the global setting sequencer_transport_mode selects: 2 is the time code,
    anything else the sample rate. */
enum class HostClockMode
{
    timeCode = 1,
    sampleRate = 2
};

/** Where the host is: from what its play head reported (its position, tempo and loop points,
    checked) to the beat at every sample of the block, and where the next block should start.

    Per block: read (the play head), then, while the host plays, either placesAsCounted (the
    host plays on where the count expected it) or checkPosition, the block's kind from facts,
    and placeBlock with it; placeStopped while it does not; endBlock after the block played.

    Inside a block the host moves at its tempo or, where its positions have moved at another
    rate (a quarter to four times the tempo) for half a second or more without a break (a move
    is one: isMove; a block without a position is none), at that rate: where both halves of that span moved away
    from the tempo the same way, by more than the host's positions scatter (a wobble, a
    coarse rounding: strays from the count both ways) and more than twice its tick (each
    half by more than the tick it showed as it gave that half's positions: a rounding made finer
    is no rate), and the rate foretold its last positions better than the tempo. A rate that changes (a ramp)
    bends on as the parabola through three of those positions does, where that bend lies
    beyond the positions' wobble and tick, by an eighth of the rate at most.

    A host whose positions fall on a grid of ticks rounds them to it: its tick (getHostTick)
    is the finest grid its last positions show; 0 for a host that gives exact positions. Where
    inside its tick it is its positions narrow while the count runs at its tempo (a band, a
    tick wide at least, widened as they drift from the tempo: how far it may be behind the
    count, getCountLead).

    On the audio thread: never allocates, locks, logs or waits. */
class HostTimeline
{
public:
    using Mode = HostClockMode;

    // The values a host can really give; what lies outside is not used.
    static constexpr double minTempo = 1.0;           // beats per minute
    static constexpr double maxTempo = 1000.0;
    static constexpr double minSampleRate = 8000.0;   // Hz; outside: fallbackSampleRate
    static constexpr double maxSampleRate = 768000.0;
    static constexpr double fallbackSampleRate = 44100.0;
    static constexpr double positionLimit = 1.0e9;    // beats either side of zero
    static constexpr double minLoopLength = 1.0 / 16.0;

    /** The host's positions are followed at their own rate, rather than at its tempo, where
        they move away from the tempo over rateSpan or longer, each half of that span by a
        quarter of this many beats or more (and by more than their scatter and rounding). */
    static constexpr double rateDrift = 1.0 / 256.0;
    static constexpr double rateSpan = 0.5; // seconds

    // A position reaches a beat to within the rounding of a host's position (and of the sums):
    // a position computed as 6.999999999 at the sample of beat 7 is on it.
    static constexpr double beatRounding = 1.0e-6;

    static constexpr double exactLimit = 4503599627370496.0; // 2^52

    /** The whole beat at or below a position, for any position. */
    static double wholeBeatOf (double position) noexcept
    {
        if (position >= 0.0 && position < exactLimit)
            return (double) (long long) position;
        return std::floor (position);
    }

    /** The position's place inside its beat, 0 <= phase < 1, for any position. */
    static double phaseOf (double position) noexcept
    {
        const double phase = position - wholeBeatOf (position);
        return phase < 1.0 ? phase : 0.0;
    }

    /** From prepareToPlay: the host stopped processing; nothing measured before is taken on. */
    void prepare (double sampleRate, Mode mode) noexcept;
    /** Every block placed by the whole of the rules (placesAsCounted places none). */
    void takeNoShortcuts() noexcept { shortcuts = false; }

    /** What the host's play head gave for this block; without a position information nothing
        changes. */
    void read (const juce::Optional<juce::AudioPlayHead::PositionInfo>& position) noexcept;
    /** The same from the host's play head; none: nothing changes. */
    void read (juce::AudioPlayHead* playHead);

    /** Most blocks: the host plays on where the count expected it, at its tempo, no loop.
        Places such a block, as checkPosition and placeBlock would, and returns true; else
        changes nothing and returns false. */
    bool placesAsCounted (int numSamples) noexcept;
    /** What the host's position tells before the block's kind: its grid of ticks, a position
        still on the loop's end (no new position). */
    void checkPosition() noexcept;
    /** What this block's kind is told from (after checkPosition). */
    BlockFacts facts() const noexcept
    {
        return { wasHostPlaying,    positionKnown,      positionGiven, givenPosition,    expectedPosition,   blockCount,
                 lastReachedLoopEnd, lastLoopStart,     lastLoopEnd,   blocksSinceStart, startPositionGiven, startGivenPosition };
    }
    /** Where the host is at the block's first sample, how fast it moves, where its loop wraps. */
    void placeBlock (BlockKind kind, int numSamples) noexcept;
    /** A block in which the host does not play. */
    void placeStopped() noexcept;
    /** After the block played. */
    void endBlock (int numSamples) noexcept
    {
        wasHostPlaying = hostPlaying;
        positionGiven = false;
        tempoChanged = false;
        samplesPlayed += numSamples;
    }

    /** The host stopped (or was told to): the next block it plays in is a start. */
    void forgetRun() noexcept
    {
        wasHostPlaying = false;
        anchored = false;
    }
    /** The plug-in is bypassed: the first block played after it is a start. */
    void bypass() noexcept { wasHostPlaying = false; }
    /** A bypassed block (after read): the host runs on over it. */
    void followBypassedBlock (int numSamples) noexcept;

    /** A start was released a rounding before its beat: the count goes on from the beat. */
    void moveNextBlockStart (double by) noexcept { expectedPosition += by; }

    bool isHostPlaying() const noexcept { return hostPlaying; }
    bool wasPlaying() const noexcept { return wasHostPlaying; }
    bool hostStartedInThisBlock() const noexcept { return hostPlaying && !wasHostPlaying; }
    double getTempo() const noexcept { return tempoBpm; }
    /** Where the host is at the block's first sample. */
    double getBlockPosition() const noexcept { return blockPosition; }
    /** The beats per sample the block runs at. */
    double getBeatsPerSample() const noexcept { return beatsPerSample; }
    /** Where the block ran on to: the next block's first sample. */
    double getExpectedPosition() const noexcept { return expectedPosition; }
    /** The sample of the block at which the host's loop wraps; -1: none. */
    int getWrapSample() const noexcept { return wrapSample; }
    bool isLoopGiven() const noexcept { return loopGiven; }
    double getLoopStart() const noexcept { return loopStart; }
    double getLoopEnd() const noexcept { return loopEnd; }
    /** The start of the loop whose end the last block reached (a pending wrap goes back to it). */
    double getWrapLoopStart() const noexcept { return wrapLoopStart; }
    /** The grid of ticks the host rounds its positions to; 0: none seen (exact positions). */
    double getHostTick() const noexcept { return hostTick; }
    /** How far the host may be behind the count, where it rounds its positions: its tick, or
        less where its positions have shown where it is inside one (narrowBand). */
    double getCountLead() const noexcept { return hostTick > 0.0 && bandTick == hostTick ? std::max (0.0, -bandLow) : hostTick; }

    /** The host's position at a sample of the block. */
    double positionAt (int sample) const noexcept
    {
        const double position = sample * beatsPerSample + blockPosition;
        return wrapSample >= 0 && sample >= wrapSample ? position - (loopEnd - loopStart) : position;
    }

private:
    // The sample-rate clock keeps its own count where the host's position agrees with it to
    // this much (the rounding of the host's sums): its phases then run on without a seam.
    static constexpr double countTolerance = 1.0e-6;

    void noteCountsPosition() noexcept;
    void followHostRate (bool newRun) noexcept;
    double hostRateAt (int numSamples) const noexcept;
    bool isMove (double stray) const noexcept;
    double hostRateAt (double position) const noexcept;
    void noteStray (double stray) noexcept;
    void moveStrays() noexcept;
    void forgetStrays() noexcept;
    void noteTickGrid() noexcept;
    void placeWrap (bool start, int numSamples) noexcept;
    void followBand (bool playingOn, bool offTheCount, double stray) noexcept;
    void narrowBand (double stray) noexcept;
    void startBand() noexcept;
    void boundDriftRate (double drift) noexcept;

    Mode clockMode = Mode::sampleRate;
    double sampleRate = fallbackSampleRate;
    bool shortcuts = true; // cleared by takeNoShortcuts

    // What the host gave for this block (read).
    bool hostPlaying = false;
    bool wasHostPlaying = false;
    bool positionGiven = false;
    double givenPosition = 0.0;
    double tempoBpm = 120.0;
    double tempoPerSample = 120.0 / 60.0 / fallbackSampleRate; // the tempo in beats per sample
    bool tempoChanged = false;
    bool loopGiven = false;
    double loopStart = 0.0;
    double loopEnd = 0.0;
    bool lastLoopGiven = false; // the loop the last block gave
    double lastLoopStart = 0.0;
    double lastLoopEnd = 0.0;

    // The host's timeline as the clock follows it.
    bool positionKnown = false;     // blockPosition and expectedPosition hold a position
    double blockPosition = 0.0;     // at the block's first sample
    double expectedPosition = 0.0;  // where the block ran on to: the next block's first sample
    double beatsPerSample = 0.0;    // this block's
    int wrapSample = -1;            // the loop wraps at this sample of the block; -1: not
    double wrapLoopStart = 0.0;     // the start of the loop the last block reached the end of
    std::int64_t samplesPlayed = 0; // the host's samples since prepare

    double countSinceGiven = 0.0;   // beats the count ran since the host's last position
    double blockCount = 0.0;        // ... in the last block
    int longestSinceGiven = 0;      // the host's longest block since its last position (samples)
    bool lastReachedLoopEnd = false; // the last block ran from before its loop's end up to it
    bool heldAtLoopEnd = false;      // the host gave its loop's end again after the count wrapped

    // The rate the host's positions move at: two of its positions since the last break, the
    // older one rateSpan or more before the newest where the host has played that long.
    struct Anchor
    {
        std::int64_t sample = 0;
        double position = 0.0;
        double tick = 0.0; // the host's tick (hostTick) as it gave the position
    };
    Anchor rateFrom, rateMid, rateNext, lastGiven;
    void followRamp (double rate, Anchor from, Anchor to) noexcept;
    void followRampStartingBetween (double rate, Anchor first, Anchor from, Anchor to) noexcept;
    void rideRamp (double rateAtTo, double slope, double position) noexcept; // from `position` on
    bool rampStartUnknown = false; // the ramp followed from the tempo's last position may have begun after it
    Anchor rampFrom; // on a ramp followed at once: the host's position before the last (the tempo's last, at the second)
    std::int64_t rateStepSamples = 0; // samples between the three (half rateSpan)
    std::int64_t rateLookSamples = 0; // samples before the rate is looked at anew
    bool anchored = false;
    double anchorTempo = 0.0; // the tempo given where the anchor was set; 0: a move set it
    bool rateForetold = false; // the rate foretold the host's last position better than its tempo
    bool curvePending = false; // the anchor's tempo and one position told a curve: from
    Anchor curveFrom;          // curveFrom on at anchorTempo, bending by curveBend a sample;
    double curveBend = 0.0;    // the host's next position tells whether it foretold that one
    double hostRate = 0.0; // beats per sample the host's positions move at; 0: its tempo's
    double rateBend = 0.0; // ... and how it changes, per sample, from rateSince on
    std::int64_t rateSince = 0; // the newest position the rate was measured at
    // How far the host's positions strayed from the count, either way: those from rateFrom,
    // from rateMid and from rateNext on (each with the stray of the position it begins at).
    struct Strays
    {
        double low = 0.0;
        double high = 0.0;
    };
    std::array<Strays, 3> strays {};
    double lastStray = 0.0;              // the last position's stray ...
    std::int64_t lastStraySample = -1;   // ... given at this sample
    int positionsOnTicks = 0; // the host's last positions in a row on a grid of ticks (3: or more)
    double finestTick = 0.0;  // ... the finest grid one of them lies on
    long long lastTicks = 0;  // ... the last of them, in ticks
    double rateSlope = 0.0; // or, on a ramp followed at once: how it changes per beat from slopeFrom on
    double slopeFrom = 0.0;
    double hostTick = 0.0; // the grid the host rounds its positions to; 0: none seen
    // Where such a host is: from bandLow to bandHigh on from the count at the block's first
    // sample, told by its positions since the band began at the tick bandTick (0: none;
    // hostTick changed: anew).
    double bandTick = 0.0;
    double bandLow = 0.0;
    double bandHigh = 0.0;
    double bandDrift = 0.0;         // the host's positions' drift from the tempo since the band began
    std::int64_t bandFrom = 0;      // the band began at this sample ...
    std::int64_t bandLast = 0;      // ... and was last narrowed at this one
    // Positions of the band's life the host's drift from its tempo is bounded from (boundDriftRate):
    // those that had drifted most and least in each of its last two stretches, each stretch
    // as long as the band's life before it.
    struct DriftPoint
    {
        double drift = 0.0;
        std::int64_t sample = 0;
    };
    std::array<DriftPoint, 4> driftPoints {}; // the stretch before: most, least; this one: most, least
    std::int64_t driftStretch = 0;            // this stretch began at this sample
    double driftLow = 0.0, driftHigh = 0.0;   // the host drifts from the count by so many beats a sample

    // The host's start: only the run's second block is told apart (BlockFacts::repeatsTheStart).
    int blocksSinceStart = 0;
    double startGivenPosition = 0.0; // the position the host gave as its transport started
    bool startPositionGiven = false;
};

// On the audio path of most blocks: here, for the caller to inline.
inline bool HostTimeline::placesAsCounted (int numSamples) noexcept
{
    // Most blocks: the host plays on where the count expected it, at its tempo, no loop. Placed
    // as below would place them, with less work.
    const double stray = givenPosition - expectedPosition;
    if (shortcuts && positionGiven && wasHostPlaying && positionKnown && !tempoChanged && !loopGiven && !lastLoopGiven
        && wrapSample < 0 && hostRate == 0.0 && anchored && std::abs (stray) <= countTolerance)
    {
        // A grid of ticks shows first where the host's position is not the count's (a start, a
        // stray): only a run of positions on it is followed here.
        if (positionsOnTicks > 0)
            noteCountsPosition();
        if (blocksSinceStart < 2)
            ++blocksSinceStart;
        blockPosition = clockMode == Mode::sampleRate ? expectedPosition : givenPosition;
        // The rate's positions move on; the tempo foretells this one.
        if (samplesPlayed - rateNext.sample >= rateStepSamples)
        {
            rateFrom = rateMid;
            rateMid = rateNext;
            rateNext = { samplesPlayed, blockPosition, hostTick };
            moveStrays();
        }
        if (samplesPlayed - lastGiven.sample >= rateLookSamples)
        {
            lastGiven = { samplesPlayed, blockPosition, hostTick };
            rateForetold = false;
            curvePending = false;
        }
        beatsPerSample = tempoPerSample;
        countSinceGiven = numSamples * beatsPerSample;
        blockCount = countSinceGiven;
        longestSinceGiven = numSamples;
        expectedPosition = blockPosition + countSinceGiven;
        return true;
    }
    return false;
}
} // namespace varnix
