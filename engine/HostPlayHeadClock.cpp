#include "engine/HostPlayHeadClock.h"

#include <algorithm>
#include <cmath>

namespace varnix
{
namespace
{
    constexpr int noteOn = 2; // transport-mode: the sequencer runs while notes are held
    constexpr int latchOn = 2;
    constexpr int quantisationOn = 1;

    // Samples the clock offers the player to skip at once.
    constexpr int skipRunLength = 64;

    // The sample-rate clock keeps its own count where the host's position agrees with it to
    // this much (the rounding of the host's sums): its phases then run on without a seam.
    constexpr double countTolerance = 1.0e-6;

    // A waiting start is released where the position reaches the beat to within the rounding
    // of a host's position: a position computed as 6.999999999 at the sample of beat 7 is on it.
    constexpr double beatRounding = 1.0e-6;


    // A stray of the host's position from the count up to this much may be a scatter of its
    // positions (a wobble, a coarse rounding); more is a move or a rate of its own.
    constexpr double scatterLimit = 1.0 / 32.0;

    // The finest grid of ticks hosts round their positions to (Ardour's, and every coarser one
    // whose ticks are whole numbers of these: 960, 480, 96 a beat).
    constexpr double ticksPerBeat = 1920.0;
    constexpr double coarsestTick = 20.0 / ticksPerBeat; // 1/96 beat

    constexpr double exactLimit = 4503599627370496.0; // 2^52

    /** The whole beat at or below a position, for any position. */
    double wholeBeatOf (double position) noexcept
    {
        if (position >= 0.0 && position < exactLimit)
            return (double) (long long) position;
        return std::floor (position);
    }

    /** The position's place inside its beat, 0 <= phase < 1, for any position. */
    double phaseOf (double position) noexcept
    {
        const double phase = position - wholeBeatOf (position);
        return phase < 1.0 ? phase : 0.0;
    }

    /** Where a start at this position plays from: here on a whole beat, else the next one. */
    double startBeatOf (double position) noexcept
    {
        const double nearest = std::round (position);
        return std::abs (position - nearest) <= HostPlayHeadClock::positionTolerance ? nearest : std::ceil (position);
    }

    bool isUsable (const juce::Optional<double>& value, double low, double high) noexcept
    {
        return value.hasValue() && std::isfinite (*value) && *value >= low && *value <= high;
    }
} // namespace

HostPlayHeadClock::HostPlayHeadClock (SequencerPlayer& playerToDrive, KeyboardState& keyboardToUse) noexcept
    : player (playerToDrive), keyboard (keyboardToUse)
{
}

void HostPlayHeadClock::prepare (double newSampleRate, int, int sequencerTransportMode) noexcept
{
    sampleRate = std::isfinite (newSampleRate) && newSampleRate >= minSampleRate && newSampleRate <= maxSampleRate
                     ? newSampleRate
                     : fallbackSampleRate;
    clockMode = sequencerTransportMode == 2 ? Mode::timeCode : Mode::sampleRate;
    tempoPerSample = tempoBpm / 60.0 / sampleRate;
    rateStepSamples = (std::int64_t) std::ceil (0.5 * rateSpan * sampleRate);
    rateLookSamples = (std::int64_t) std::ceil (rateSpan * sampleRate / 16.0);

    // The host stopped processing: the first block after is a start wherever the host is, and
    // nothing measured before (at another sample rate, maybe) is taken on.
    wasSequencerRunning = false;
    wasHostPlaying = false;
    positionKnown = false;
    anchored = false;
    hostRate = 0.0;
    forgetStrays();
    lastReachedLoopEnd = false;
    heldAtLoopEnd = false;
    tailWaiting = false;

    // A key held as the host stopped processing may have been released meanwhile: held notes
    // are released, and keep no sequencer running.
    keyboard.releaseHeldNotes();
    sequencerRunning = false;
}

void HostPlayHeadClock::readHostPosition (juce::AudioPlayHead* playHead)
{
    if (playHead != nullptr)
        readHostPosition (playHead->getPosition());
}

void HostPlayHeadClock::readHostPosition (
    const juce::Optional<juce::AudioPlayHead::PositionInfo>& position) noexcept
{
    if (!position.hasValue())
        return;

    // A tempo out of range (none, NaN, infinite, zero, negative, a runaway) is not used: the
    // last usable one stays.
    const auto bpm = position->getBpm();
    if (isUsable (bpm, minTempo, maxTempo) && *bpm != tempoBpm)
    {
        // A change in the last bits of a host's sums is no change of tempo.
        tempoChanged = tempoChanged || std::abs (*bpm - tempoBpm) > 1.0e-9 * tempoBpm;
        tempoBpm = *bpm;
        tempoPerSample = tempoBpm / 60.0 / sampleRate;
    }

    hostPlaying = position->getIsPlaying();

    const auto ppq = position->getPpqPosition();
    positionGiven = isUsable (ppq, -positionLimit, positionLimit);
    if (positionGiven)
        givenPosition = *ppq;

    if (!position->getIsLooping())
    {
        loopGiven = false;
        return;
    }
    const auto loop = position->getLoopPoints();
    loopGiven = loop.hasValue() && std::isfinite (loop->ppqStart)
                && std::isfinite (loop->ppqEnd) && std::abs (loop->ppqStart) <= positionLimit
                && std::abs (loop->ppqEnd) <= positionLimit && loop->ppqEnd - loop->ppqStart >= minLoopLength;
    if (loopGiven)
    {
        loopStart = loop->ppqStart;
        loopEnd = loop->ppqEnd;
    }
}

//==============================================================================
// The host's timeline

double HostPlayHeadClock::jumpWindow (bool back) const noexcept
{
    // A host may move at another rate than the tempo it gives (a quarter to four times it: a
    // tempo step it reports blocks late, a ramp it gives the first tempo of, beats counted in
    // eighths, a tempo per whole note up to per sixteenth): the count may have run three times
    // what it ran in the last block short of the host (at four times the tempo), or three
    // quarters of it past the host (at a quarter of the tempo); two bars at most. A stale tempo
    // is played late, never restarted. A host back by more has gone back (a loop's wrap it does
    // not tell of). (Blocks without a position before it do not count: a host that gives none
    // says it runs on at its tempo.) A host back by the whole count stood still, which no rate
    // does: behind, the window ends halfway between a quarter of the tempo and standing still
    // (a one-beat loop split at its end in blocks one loop long wraps), a step at least.
    const double drift = std::min (std::abs (blockCount), maxDrift);
    if (back)
        return std::max (jumpDistance, std::min (jumpDistance + 0.75 * drift, 0.875 * drift));
    return jumpDistance + 3.0 * drift;
}

bool HostPlayHeadClock::repeatsTheStart() const noexcept
{
    // A host that starts its transport may give its start position again in its second block.
    return blocksSinceStart == 1 && startPositionGiven && positionGiven && givenPosition == startGivenPosition;
}

HostPlayHeadClock::BlockKind HostPlayHeadClock::classifyBlock() const noexcept
{
    if (!wasHostPlaying || !positionKnown)
        return BlockKind::start;

    // The last block ran from before the end of the loop it gave up to it: the host is back at
    // the loop's start at this block's first sample.
    const double window = jumpWindow (false);
    if (lastReachedLoopEnd && expectedPosition - lastLoopEnd < window
        && (!positionGiven || std::abs (givenPosition - (expectedPosition - (lastLoopEnd - lastLoopStart))) < window))
        return BlockKind::pendingWrap;

    const double stray = givenPosition - expectedPosition;
    if (positionGiven && std::abs (stray) >= jumpWindow (stray < 0.0) && !repeatsTheStart())
        return BlockKind::jump;

    return BlockKind::playingOn;
}

void HostPlayHeadClock::placeBlock (int numSamples) noexcept
{
    // Most blocks: the host plays on where the count expected it, at its tempo, no loop. Placed
    // as below would place them, with less work.
    const double stray = givenPosition - expectedPosition;
    if (shortcuts && positionGiven && wasHostPlaying && positionKnown && !tempoChanged && !loopGiven && !lastLoopGiven
        && wrapSample < 0 && hostRate == 0.0 && anchored && std::abs (stray) <= countTolerance)
    {
        // A grid of ticks shows first where the host's position is not the count's (a start, a
        // stray): only a run of positions on it is followed here.
        if (positionsOnTicks > 0 || zeroStrays < (int) scatter.size())
            noteCountsPosition();
        jumped = false;
        wrappedAtStart = false;
        blocksSinceStart = std::min (blocksSinceStart + 1, 2);
        blockPosition = clockMode == Mode::sampleRate ? expectedPosition : givenPosition;
        // The rate's positions move on; the tempo foretells this one.
        if (samplesPlayed - rateNext.sample >= rateStepSamples)
        {
            rateFrom = rateMid;
            rateMid = rateNext;
            rateNext = { samplesPlayed, blockPosition, hostTick };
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
        return;
    }

    placeOtherBlock (numSamples);
}

[[gnu::noinline]] void HostPlayHeadClock::noteCountsPosition() noexcept
{
    if (positionsOnTicks > 0)
        noteTickGrid();
    if (zeroStrays < (int) scatter.size())
        noteStray (0.0); // this position is the count's: it tells of no scatter
}

[[gnu::noinline]] void HostPlayHeadClock::placeOtherBlock (int numSamples) noexcept
{
    const double stray = givenPosition - expectedPosition;
    // A start (a transport start, the end of a bypass, a new preparation) tells the host's
    // grid anew.
    if (!wasHostPlaying || !positionKnown)
    {
        positionsOnTicks = 0;
        hostTick = 0.0;
    }
    if (positionGiven)
    {
        // A grid of ticks shows first where the host's position is not the count's (a start, a
        // stray): a position the count foretold (an exact host's, on a tick by chance) starts no
        // run of positions on it, and goes on one.
        const bool countsPosition = wasHostPlaying && positionKnown && std::abs (stray) <= countTolerance;
        if (positionsOnTicks > 0 || !countsPosition)
            noteTickGrid();
    }

    // The last block wrapped where the count reached the end of the loop the host gives; a
    // host whose positions are rounded reaches it a little later, and may stay there through a
    // few short blocks (automation splits its cycles). Its position still at the loop's end
    // and a loop ahead of the count, by no more than its rounding (its grid of ticks; the
    // rounding of its sums where it shows none), is where the count wrapped to: one wrap a
    // pass. (One that plays on past the end is not.)
    const double rounding = std::max (hostTick, countTolerance);
    const bool justWrapped = wrapSample >= 0 || (heldAtLoopEnd && lastLoopGiven);
    const bool stillAtLoopEnd = positionGiven && justWrapped && wasHostPlaying && positionKnown
                                && std::abs (givenPosition - lastLoopEnd) <= rounding
                                && std::abs (givenPosition - (expectedPosition + (lastLoopEnd - lastLoopStart))) <= rounding;
    heldAtLoopEnd = stillAtLoopEnd;
    if (stillAtLoopEnd)
        positionGiven = false;

    const BlockKind kind = classifyBlock();
    const bool start = kind == BlockKind::start;
    jumped = kind == BlockKind::jump;
    wrappedAtStart = kind == BlockKind::pendingWrap;
    wrapLoopStart = lastLoopStart;

    double position = positionKnown ? expectedPosition : 0.0;
    if (wrappedAtStart)
        position -= lastLoopEnd - lastLoopStart;
    if (positionGiven && !(clockMode == Mode::sampleRate && kind == BlockKind::playingOn
                           && std::abs (givenPosition - expectedPosition) <= countTolerance))
        position = givenPosition; // the sample-rate clock keeps its own count where it agrees

    const bool repeatedStart = repeatsTheStart(); // told before the run's blocks are counted on
    if (kind != BlockKind::playingOn)
    {
        // Only a host that starts its transport (or ends a bypass) may give its first position
        // again in the next block; after a jump or a wrap the same position again is the host
        // there again (a loop pass one block long), which plays anew.
        blocksSinceStart = 0;
        startPositionGiven = positionGiven && start;
        startGivenPosition = givenPosition;
    }
    blocksSinceStart = std::min (blocksSinceStart + 1, 2); // only the run's second block is told apart

    // How far the host's positions stray from the count as it plays on (noteStray: within
    // scatterLimit its scatter; more is a move or a rate). A position the count foretold to
    // countTolerance (its sums' own rounding) strays by none. A host that gives its start
    // position again stood still: that is no scatter of its positions.
    if (kind == BlockKind::playingOn && positionGiven && std::abs (stray) <= countTolerance)
        noteStray (0.0);
    else if (kind == BlockKind::playingOn && positionGiven && !repeatedStart && std::abs (stray) <= scatterLimit)
        noteStray (stray);

    blockPosition = position;
    positionKnown = true;
    // A break (a start, a wrap, a jump, a new tempo) begins a new measure of the host's rate.
    followHostRate (kind != BlockKind::playingOn || wrapSample >= 0 || tempoChanged);
    beatsPerSample = hostRate > 0.0 ? hostRateAt (numSamples) : tempoPerSample;

    placeWrap (start, numSamples);

    // Where the next block should start.
    expectedPosition = blockPosition + numSamples * beatsPerSample;
    if (wrapSample >= 0)
        expectedPosition -= loopEnd - loopStart;
    blockCount = numSamples * beatsPerSample;
    countSinceGiven = (positionGiven ? 0.0 : countSinceGiven) + blockCount;
    longestSinceGiven = std::max (positionGiven ? 0 : longestSinceGiven, numSamples);
}

[[gnu::always_inline]] inline void HostPlayHeadClock::noteStray (double stray) noexcept
{
    // The scatter a rate measured between the host's positions may hold: the strays of its
    // last few positions from the count, either way (a position the count foretells to
    // countTolerance, the sums' own rounding, strays by none).
    zeroStrays = stray == 0.0 ? std::min (zeroStrays + 1, (int) scatter.size()) : 0;
    scatter[strayIndex] = stray;
    strayIndex = (strayIndex + 1) % scatter.size();
}

[[gnu::always_inline]] inline void HostPlayHeadClock::noteTickGrid() noexcept
{
    // A host whose positions fall on a grid of ticks, one after another, rounds them to it
    // (Ardour to 1/1,920 beat, others to 1/960 or 1/96): by as much as a tick, whether or not
    // its strays show it (a host whose blocks are whole ticks long strays by none). Its tick is
    // the finest grid its positions on ticks in a row show (one on a coarser grid by chance
    // tells nothing), from the third; two in a row on a grid finer than 1/96 beat tell it
    // already (a loop a few blocks long must not wait for more). (A host whose blocks are whole
    // 1/96 beats long, 500 samples at 120 BPM and 48 kHz, falls on it exactly, but its positions
    // are the count's: they start no run.) A position on a sixteenth tells nothing: starts,
    // locates and a host whose blocks are a beat's divisions land there, rounded or not.
    // A tick is met to within tickNoise: Ardour's LV2 side sends the beat in its bar as a
    // 32-bit float (a bar of up to 16 beats: 16 * 2^-24 beat off its tick at most).
    // (The nearest whole number of ticks by adding and taking away 1.5 * 2^52: exact below
    // 2^51 ticks, without a call; a position is within positionLimit, 1.92e12 ticks at most,
    // and far out, where a host's count has run for days, it rounds the same.)
    constexpr double roundingShift = 6755399441055744.0;
    constexpr double tickNoise = 1.0e-6; // beats
    const double ticks = givenPosition * ticksPerBeat;
    const double whole = (ticks + roundingShift) - roundingShift;
    if (!(std::abs (ticks - whole) < tickNoise * ticksPerBeat))
    {
        positionsOnTicks = 0;
        hostTick = 0.0;
        return;
    }
    const auto k = (long long) whole;
    if (k % (long long) (ticksPerBeat / 4.0) == 0 || (positionsOnTicks > 0 && k == lastTicks))
        return; // the same position again (short blocks the host rounded onto it) tells nothing new
    lastTicks = k;
    const double tick = k % 20 == 0 ? coarsestTick : k % 2 == 0 ? 2.0 / ticksPerBeat : 1.0 / ticksPerBeat;
    finestTick = positionsOnTicks == 0 ? tick : std::min (finestTick, tick);
    positionsOnTicks = std::min (positionsOnTicks + 1, 3);
    if (positionsOnTicks >= 3)
        hostTick = finestTick;
    else if (positionsOnTicks == 2 && finestTick < coarsestTick)
        hostTick = finestTick;
}

void HostPlayHeadClock::forgetStrays() noexcept
{
    scatter.fill (0.0);
    strayIndex = 0;
    zeroStrays = (int) scatter.size();
}

void HostPlayHeadClock::followHostRate (bool newRun) noexcept
{
    // A host may give the right positions but another tempo than they move at (through a ramp
    // Ardour gives the ramp's first tempo; an LV2 host may count its beats in eighths). The
    // rate between two of its positions rateSpan apart or more, with no break between them,
    // is the rate it moves at; where that rate has taken it rateDrift or more away from its
    // tempo, and it foretold the host's last two positions twice as well as the tempo did (a
    // host that moved once foretells neither), the block runs at it. A wobble or a rounding
    // of the positions stays below.
    const Anchor now { samplesPlayed, blockPosition, hostTick };
    if (!positionGiven && !newRun)
        return; // the host runs on as it said (an LV2 host sends its position where it strays)
    // A break: a start, a wrap, a jump, a new tempo, or a move (isMove). After a move the
    // count runs on at the rate it had.
    const double stray = givenPosition - expectedPosition;
    const bool moved = positionGiven && isMove (stray);
    if (newRun || !anchored || moved)
    {
        rateFrom = rateMid = rateNext = lastGiven = now;
        anchored = positionGiven;
        rateForetold = false;
        anchorTempo = moved ? 0.0 : tempoPerSample;
        curvePending = false;
        // After a move the count runs on at the rate it had, no longer bending: how the rate
        // changed was told by positions the move left behind.
        if (moved && hostRate > 0.0)
            hostRate = hostRateAt (0);
        else
            hostRate = 0.0;
        rateBend = 0.0;
        rateSlope = 0.0;
        return;
    }

    // Three of its positions half rateSpan apart at least: the oldest rateSpan or more before
    // the newest, once the host has played that long. The rate is looked at anew where the
    // host has played a sixteenth of rateSpan since it was last (a short block foretells nothing).
    const double span = rateSpan * sampleRate;
    if (now.sample - rateNext.sample >= rateStepSamples)
    {
        rateFrom = rateMid;
        rateMid = rateNext;
        rateNext = now;
    }
    const Anchor last = lastGiven;
    const double samples = (double) (now.sample - rateFrom.sample);
    if (now.sample - last.sample < rateLookSamples)
        return;
    lastGiven = now;
    if (hostRate == 0.0 && std::abs (stray) <= countTolerance)
    {
        // The count ran at the tempo and the host is where it foretold (to its sums' own
        // rounding): no rate, and no curve, foretold this position better.
        rateForetold = false;
        curvePending = false;
        return;
    }
    if (last.sample == rateFrom.sample && anchorTempo > 0.0 && samples >= (double) rateStepSamples)
    {
        // The host's first position since its run began, a while on (Ardour's LV2 side gives
        // one only where the beat changes), off what its tempo foretold: a ramp it gives the
        // first tempo of, or a move (a host that gives its position only where its transport
        // changes, after a dropout). A ramp moved on from its tempo at the run's start as the
        // parabola from there through this position bends; only the host's next position
        // tells which: the curve must foretell it (below).
        const double drift = now.position - rateFrom.position - anchorTempo * samples;
        curvePending = true;
        curveFrom = rateFrom;
        curveBend = 2.0 * drift / (samples * samples);
        return;
    }

    // Later in the run a ramp shows the same way: a host that gives its position only where
    // the beat changes (Ardour's LV2 side in cycles shorter than 256 samples; from 256 on it
    // gives one every cycle) tells of it by a position a beat on (a quarter of a second or
    // more: a beat at 240 BPM), off what the tempo foretold from the last one by more than a
    // quarter of rateDrift (1/1,024 beat: Ardour's ticks of 1/1,920 stray by half one). The count
    // follows the ramp at once (followRamp): from the last position at the tempo through this
    // one, and at each such position after through the last three. (A host that gives its
    // position only where its transport changes, after a dropout, does so in longer blocks.)
    // Every cycle since the host's last position must have been short: a host runs its cycles
    // at its period or splits them (at a loop's end, a change), never longer, so one long
    // cycle among them tells a host not in short cycles, whose position off the tempo after a
    // stretch without any (a nudge) is not read as a ramp here.
    const double sinceLast = (double) (now.sample - last.sample);
    const double offBy = now.position - last.position - anchorTempo * sinceLast;
    const bool offTempo = std::abs (offBy) > 0.25 * rateDrift;
    constexpr int shortCycle = 256; // samples
    const bool onBeatChange = longestSinceGiven < shortCycle && sinceLast >= (double) rateStepSamples;
    if (onBeatChange && anchorTempo > 0.0 && !curvePending && (rateSlope != 0.0 || (hostRate == 0.0 && offTempo)))
    {
        if (rateSlope != 0.0)
            followRamp (rampFrom, last, now);
        else
            followRamp (anchorTempo, last, now);
        rampFrom = last;
        return;
    }
    if (curvePending)
    {
        // The curve told by the run's start and its first position foretold this one twice as
        // well as the tempo from there did: the rate may be followed now (it foretold once).
        const double since = (double) (now.sample - curveFrom.sample);
        const double curveMiss = std::abs (now.position - (curveFrom.position + (anchorTempo + 0.5 * curveBend * since) * since));
        const double tempoMiss = std::abs (now.position - (last.position + tempoPerSample * (double) (now.sample - last.sample)));
        rateForetold = 2.0 * curveMiss < tempoMiss;
        curvePending = false;
    }
    if (samples < span)
        return;

    const double rate = (now.position - rateFrom.position) / samples;
    const double tempoRate = tempoPerSample;

    // The rate now, where the host's rate changes (a ramp): the slope at the newest position of
    // the parabola through the oldest, the middle and the newest one. Both halves of the span
    // must have moved away from the tempo the same way: one position off (a wobble's first)
    // moves only the half it ends.
    // A half moved away only by more than its two positions' rounding (the tick the host showed
    // as it gave each: a host that rounds coarsely, then finely, seems to have moved by it).
    double rateNow = rate, earlyRate = rate, lateRate = rate;
    bool bothHalves = false;
    const double early = (double) (rateMid.sample - rateFrom.sample), late = (double) (now.sample - rateMid.sample);
    if (early > 0.0 && late > 0.0)
    {
        earlyRate = (rateMid.position - rateFrom.position) / early;
        lateRate = (now.position - rateMid.position) / late;
        rateNow = lateRate + (lateRate - earlyRate) * late / (early + late);
        const double earlyDrift = (earlyRate - tempoRate) * early, lateDrift = (lateRate - tempoRate) * late;
        bothHalves = earlyDrift * lateDrift > 0.0 && std::abs (earlyDrift) >= std::max ({ 0.25 * rateDrift, rateFrom.tick, rateMid.tick })
                     && std::abs (lateDrift) >= std::max ({ 0.25 * rateDrift, rateMid.tick, now.tick });
    }

    // A host whose positions scatter about its timeline (a wobble, a coarse rounding: its
    // strays from the count go both ways) moves them by up to twice that between two: what the
    // rate holds of that is no rate. (A rate of its own strays one way.)
    const auto [low, high] = std::minmax_element (scatter.begin(), scatter.end());
    const double noise = *low < 0.0 && *high > 0.0 ? std::max (-*low, *high) : 0.0;

    // It must have foretold the host's last two positions twice as well as the tempo, or as
    // well as its scatter lets any rate.
    const double advance = now.position - last.position;
    const double rateMiss = std::abs (advance - sinceLast * rateNow);
    const bool foretold = 2.0 * rateMiss < std::abs (advance - sinceLast * tempoRate) || rateMiss <= noise;
    const bool follow = std::abs (rate - tempoRate) * samples >= std::max ({ rateDrift, 2.0 * noise, 2.0 * std::max (rateFrom.tick, now.tick) }) && bothHalves
                        && foretold && rateForetold;
    rateForetold = foretold;
    const bool usable = rateNow >= minTempo / 60.0 / sampleRate && rateNow <= maxTempo / 60.0 / sampleRate;
    hostRate = follow && usable ? rateNow : 0.0;
    rateSlope = 0.0;
    // A rate that changes (a ramp the host gives the first tempo of) changes on as the
    // parabola bends: a host that gives its position once a beat is met there. Only a bend
    // beyond the positions' wobble (as far as they strayed both ways: a count that lagged a
    // ramp strayed one way) and tick: the middle position off the line through the other two
    // by more.
    const double wobble = *low < 0.0 && *high > 0.0 ? std::min (-*low, *high) : 0.0;
    const double bend = early > 0.0 && late > 0.0 ? 2.0 * (lateRate - earlyRate) / (early + late) : 0.0;
    const double bow = 0.5 * bend * early * late;
    const bool bends = std::abs (bow) >= std::max ({ 0.25 * rateDrift, 2.0 * wobble, 2.0 * std::max ({ rateFrom.tick, rateMid.tick, now.tick }) });
    rateBend = hostRate > 0.0 && bends ? bend : 0.0;
    rateSince = now.sample;
}

bool HostPlayHeadClock::isMove (double stray) const noexcept
{
    // A host's positions move at a quarter to four times the tempo it gives (the tempo per
    // whole note up to per sixteenth, the positions in quarter notes): since its last position
    // a rate of its own takes it up to three times what the count ran ahead of the count, or
    // three quarters of it behind; and the rounding of the two positions (half rateDrift: more
    // than twice Ardour's tick). Further off it moved.
    const double ran = std::abs (countSinceGiven);
    if (stray > 3.0 * ran + 0.5 * rateDrift || -stray > 0.75 * ran + 0.5 * rateDrift)
        return true;
    // A host that gave no position in the last block said it ran on as the count did: an LV2
    // host sends its position where its own count at its tempo fails (Ardour's by 1/1,000 beat),
    // so at the last block's first sample it was within that (rateDrift, and its tick), and a
    // ramp (a DAW's run from half to twice the tempo it gives) took it as far again as the count
    // ran in that block at most. Further off it moved, and that is no rate. Not where its beat
    // changed in the last block, at four times what the count ran there at most: at short
    // cycles Ardour's LV2 side gives its position only there, through a ramp too.
    // (The count ran more since the host's last position than in the last block: it gave none there.)
    const bool gaveNoneBefore = countSinceGiven != blockCount;
    if (!gaveNoneBefore || std::abs (stray) <= std::max (rateDrift, 2.0 * hostTick) + std::abs (blockCount))
        return false;
    const double past = givenPosition - wholeBeatOf (givenPosition);
    return past > 4.0 * std::abs (blockCount) && 1.0 - past > 1.0 / ticksPerBeat;
}

// A ramp a DAW draws changes its tempo evenly with the beat (Ardour's: from a position at rate
// r the rate d beats on is r + k d, and in time the position bends as an exponential: d beats
// in t samples where d = r (e^(k t) - 1) / k). A DAW's ramp moves its tempo by x0.5 to x2, no
// more: a bend beyond between the host's positions is no ramp (it moved), and the tempo is
// followed.
namespace
{
    constexpr double ln2 = 0.69314718055994531;

    /** (e^x - 1) / x, from its series near 0. */
    double expGrowth (double x) noexcept
    {
        return std::abs (x) < 1.0e-6 ? 1.0 + 0.5 * x : std::expm1 (x) / x;
    }
} // namespace

void HostPlayHeadClock::followRamp (double rate, Anchor from, Anchor to) noexcept
{
    // From a position at the tempo (the ramp's first, as the host gives it) through the next:
    // x = k t where (e^x - 1) / x = d / (r t), halved down to a sample's worth of the span.
    const double span = (double) (to.sample - from.sample);
    const double ratio = (to.position - from.position) / (rate * span);
    double low = -ln2, high = ln2;
    if (!(ratio > expGrowth (low) && ratio < expGrowth (high)))
    {
        hostRate = 0.0;
        rateSlope = 0.0;
        return;
    }
    while (high - low > 1.0 / span)
        (expGrowth (0.5 * (low + high)) < ratio ? low : high) = 0.5 * (low + high);
    const double x = 0.5 * (low + high);
    hostRate = std::clamp (rate * std::exp (x), minTempo / 60.0 / sampleRate, maxTempo / 60.0 / sampleRate);
    rateSlope = x / span;
    rateBend = 0.0;
    slopeFrom = to.position;
}

void HostPlayHeadClock::followRamp (Anchor first, Anchor from, Anchor to) noexcept
{
    // Through three positions: the rate at the first and its change, from the two spans. With
    // x = k t1 and s = (t1 + t2) / t1, (e^(s x) - 1) / (e^x - 1) = (d1 + d2) / d1.
    const double t1 = (double) (from.sample - first.sample), t = (double) (to.sample - first.sample);
    const double d1 = from.position - first.position, d = to.position - first.position;
    const double s = t / t1;
    const auto grows = [s] (double x) { return s * expGrowth (s * x) / expGrowth (x); };
    const double ratio = d / d1;
    double low = -ln2 / s, high = ln2 / s;
    if (!(d1 > 0.0 && ratio > grows (low) && ratio < grows (high)))
    {
        hostRate = 0.0;
        rateSlope = 0.0;
        return;
    }
    while (high - low > 1.0 / t)
        (grows (0.5 * (low + high)) < ratio ? low : high) = 0.5 * (low + high);
    const double x = 0.5 * (low + high);
    const double rate = d1 / (t1 * expGrowth (x));
    hostRate = std::clamp (rate * std::exp (x * s), minTempo / 60.0 / sampleRate, maxTempo / 60.0 / sampleRate);
    rateSlope = x / t1;
    rateBend = 0.0;
    slopeFrom = to.position;
}

double HostPlayHeadClock::hostRateAt (double position) const noexcept
{
    // On a ramp followed from the host's positions: its rate at that position.
    return std::clamp (hostRate + rateSlope * (position - slopeFrom), minTempo / 60.0 / sampleRate, maxTempo / 60.0 / sampleRate);
}

double HostPlayHeadClock::hostRateAt (int numSamples) const noexcept
{
    if (rateSlope != 0.0)
        return hostRateAt (blockPosition + 0.5 * numSamples * hostRate);

    // The host's rate at the block's middle, as the parabola bends on from its newest position:
    // by an eighth of the rate at most (a ramp moves its rate by a few hundredths between two
    // positions; a bend beyond is a step of the tempo the host has not told yet).
    const double since = (double) (samplesPlayed - rateSince + numSamples / 2);
    const double bend = std::clamp (rateBend * since, -0.125 * hostRate, 0.125 * hostRate);
    return std::clamp (hostRate + bend, minTempo / 60.0 / sampleRate, maxTempo / 60.0 / sampleRate);
}

void HostPlayHeadClock::placeWrap (bool start, int numSamples) noexcept
{
    // A wrap inside the block, where the host gives its loop points (one per block: a loop
    // shorter than the block's advance comes back as a jump in the next one). A block that
    // starts on the loop's end wraps at its first sample (the host gives the loop's end
    // itself), unless it is a start: a host that starts there plays on past it.
    wrapSample = -1;
    lastReachedLoopEnd = false;
    lastLoopGiven = loopGiven;
    lastLoopStart = loopStart;
    lastLoopEnd = loopEnd;
    if (!loopGiven || blockPosition >= loopEnd + beatRounding || (start && blockPosition >= loopEnd - beatRounding))
        return;

    // The first sample at the loop's end, to within the rounding of the sums.
    double toEnd = std::max (0.0, std::ceil ((loopEnd - blockPosition) / beatsPerSample));
    if (toEnd > 0.0 && (toEnd - 1.0) * beatsPerSample + blockPosition >= loopEnd - beatRounding)
        toEnd -= 1.0;
    if (toEnd < (double) numSamples)
        wrapSample = (int) toEnd;
    else
        lastReachedLoopEnd = toEnd == (double) numSamples;
}

double HostPlayHeadClock::positionAt (int sample) const noexcept
{
    const double position = sample * beatsPerSample + blockPosition;
    return wrapSample >= 0 && sample >= wrapSample ? position - (loopEnd - loopStart) : position;
}

//==============================================================================

void HostPlayHeadClock::startAt (double position) noexcept
{
    waitingForStart = true;
    releasePosition = startBeatOf (position);
    hasPlayed = false;
}

void HostPlayHeadClock::endPatternAt (juce::MidiBuffer& output, int sampleOffset) noexcept
{
    player.tick (-1.0f, output, sampleOffset);
    player.running = 0;
    hasPlayed = false;
}

void HostPlayHeadClock::stopPlayback (juce::MidiBuffer& output, bool allNotesOff, int sampleOffset) noexcept
{
    waitForBeat = false;
    restartOnBeat = false;
    waitingForStart = false;
    phaseOffset = 0.0;
    lastPhase = -1.0;
    phaseAccumulator = 0.0;
    wasSequencerRunning = false;

    endPatternAt (output, sampleOffset);

    if (allNotesOff)
    {
        const juce::uint8 allNotesOffMessage[] { 0xb0, 0x7b, 0x00 };
        output.addEvent (allNotesOffMessage, 3, sampleOffset);
    }
}

void HostPlayHeadClock::bypass (juce::MidiBuffer& output) noexcept
{
    if (wasSequencerRunning)
    {
        playWaitingTail (output);
        stopPlayback (output, true, 0);
    }
    tailWaiting = false;

    keyboard.releaseHeldNotes();
    keyboard.setTransportActive (false);

    sequencerRunning = false;
    wasSequencerRunning = false;
    // The host's transport goes on behind the bypass (followBypassedBlock): the first block
    // played after it is a start, wherever the host is then.
    wasHostPlaying = false;
    waitingForStart = false;
    waitForBeat = false;
    restartOnBeat = false;
}

void HostPlayHeadClock::followBypassedBlock (int numSamples) noexcept
{
    if (hostPlaying)
    {
        blockPosition = positionGiven ? givenPosition : positionKnown ? expectedPosition : 0.0;
        positionKnown = true;
        expectedPosition = blockPosition + numSamples * tempoPerSample;
    }

    wrapSample = -1;
    lastReachedLoopEnd = false;
    heldAtLoopEnd = false;
    anchored = false;
    positionGiven = false;
    tempoChanged = false;
    samplesPlayed += numSamples;
}

void HostPlayHeadClock::handleEdges (const BlockEvents& events) noexcept
{
    if (hostPlaying)
    {
        if (!wasHostPlaying)
        {
            const bool heldNotes = keyboard.getHeldCount() > 0;
            beatOfWait = wholeBeatOf (blockPosition);
            if (keyboard.getTransportMode() == noteOn && events.quantisationMode == quantisationOn && heldNotes)
                restartOnBeat = true;

            // Held notes run on as the host starts: the host-driven phase continues the free one.
            if (clockMode == Mode::timeCode && keyboard.getTransportMode() == noteOn
                && events.quantisationMode != quantisationOn && wasSequencerRunning)
                phaseOffset = phaseOf (blockPosition) - phaseOf (phaseAccumulator);
        }
        return;
    }

    const bool stopEdge = wasHostPlaying;
    if (stopEdge)
    {
        if (keyboard.getLatchMode() == latchOn)
        {
            keyboard.releaseHeldNotes();
        }
        else if (clockMode == Mode::timeCode && keyboard.getTransportMode() == noteOn && keyboard.getHeldCount() > 0)
        {
            // The held notes keep the sequencer running: the free-running phase carries on
            // from where the host left it.
            phaseAccumulator = expectedPosition - phaseOffset;
        }
    }

    if (stopEdge || events.stopRequestSeen)
    {
        wasHostPlaying = false;
        waitingForStart = false;
        anchored = false;
    }
}

void HostPlayHeadClock::advance (int numSamples, juce::MidiBuffer& output, const BlockEvents& events) noexcept
{
    numSamples = std::max (0, numSamples);

    if (hostPlaying)
    {
        placeBlock (numSamples);
    }
    else
    {
        beatsPerSample = tempoPerSample;
        wrapSample = -1;
        jumped = false;
        wrappedAtStart = false;
        lastReachedLoopEnd = false;
        heldAtLoopEnd = false;
    }

    // A start, a stop, or the host stopped: what changes with it (most blocks play on).
    keyboard.setTransportActive (hostPlaying);
    if (!(hostPlaying && wasHostPlaying))
    {
        // At a stop, what the last block's tail left waiting plays first: the stop's edges
        // forget a start that waited in it.
        if (!hostPlaying)
            playWaitingTail (output);
        handleEdges (events);
    }

    const bool followsTheHost = keyboard.getTransportMode() != noteOn;
    sequencerRunning = followsTheHost ? hostPlaying : keyboard.getHeldCount() > 0;
    if (!sequencerRunning && wasSequencerRunning)
    {
        playWaitingTail (output);
        stopPlayback (output, true, 0);
    }
    tailWaiting = false;

    if (followsTheHost)
        playHostGrid (numSamples, output);
    else
        playOnHeldNotes (numSamples, output, events);

    wasSequencerRunning = sequencerRunning;
    wasHostPlaying = hostPlaying;
    positionGiven = false;
    tempoChanged = false;
    samplesPlayed += numSamples;
}

//==============================================================================
// The sequencer follows the host: the pattern on the host's grid

void HostPlayHeadClock::playHostGrid (int numSamples, juce::MidiBuffer& output) noexcept
{
    if (!sequencerRunning)
        return;

    if (!wasSequencerRunning || jumped)
    {
        // A start, or a jump, which is played as a start: the pattern from its beginning.
        stopPlayback (output, false, 0);
        startAt (blockPosition);
    }
    else if (wrappedAtStart)
    {
        endPatternAt (output, 0);
        startAt (wrapLoopStart);
    }

    if (wrapSample < 0)
        tickPart (0, numSamples, blockPosition, true, output);
    else
    {
        // The host's loop wraps at wrapSample: there the pattern starts again at the loop's start.
        tickPart (0, wrapSample, blockPosition, false, output);
        endPatternAt (output, wrapSample);
        startAt (loopStart);
        tickPart (wrapSample, numSamples, blockPosition - (loopEnd - loopStart), true, output);
    }
}

[[gnu::always_inline]] inline void HostPlayHeadClock::tickPart (int from, int to, double base, bool blockEnd,
                                                            juce::MidiBuffer& output) noexcept
{
    if (from >= to)
        return;

    // Where the host gives no loop points and rounds its positions to a grid of ticks, the
    // block's last samples, within a tick of where the next block starts: a step there waits
    // for the next block, whose position plays it or has wrapped away from it (a host may end
    // a block on a loop's end it does not tell of, which the count, off by the rounding, may
    // have passed). A host that gives exact positions, or its loop points, has every step
    // played on its sample. The first sample of a part always plays what it reaches.
    int tail = to;
    if (blockEnd && hostTick > 0.0 && !loopGiven)
    {
        tail = waitAtEnd (from, to, base, output);
        if (tail < 0)
            return;
    }

    // The samples before the pattern's start, or behind what has been played (the host
    // went back a little), tick nothing.
    int s = from;
    for (; s < tail; ++s)
    {
        const double position = s * beatsPerSample + base;
        if (waitingForStart)
        {
            if (position < releasePosition - beatRounding)
                continue;
            waitingForStart = false;
            // A position a rounding below the beat is on it: the count goes on from the beat
            // (a host's grid of whole samples stays on its samples).
            if (position < releasePosition)
            {
                base += releasePosition - position;
                expectedPosition += releasePosition - position;
            }
            // A host already past the beat (a stale tempo caught up) has the pattern start on
            // the beat all the same, and then play on to its position.
            const bool pastTheBeat = position > releasePosition + beatRounding;
            player.tick ((float) phaseOf (pastTheBeat ? releasePosition : std::max (position, releasePosition)), output, s);
            hasPlayed = true;
            playedTo = pastTheBeat ? releasePosition : std::max (position, releasePosition);
            if (!pastTheBeat)
                ++s;
            break;
        }
        if (!hasPlayed)
            break;
        if (position > playedTo)
        {
            // The host ran on past whole beats the count had not reached (a stale tempo
            // caught up): the player goes through each of them, so the pattern's steps stay on
            // the host's beats and the sixteenths passed over play at once.
            if (position - playedTo > 0.97)
                passBeats (playedTo, position, output, s);
            break;
        }
    }

    // From here on every sample ticks, at the host's position. Runs of samples in which the
    // player only moves its clocks on are handed over whole, as their first and last
    // phase, where the beat does not wrap.
    const int first = s;
    for (; s < tail; ++s)
    {
        const double position = s * beatsPerSample + base;
        if (((s - first) & (skipRunLength - 1)) == 0 && shortcuts)
        {
            const int runEnd = std::min (s + skipRunLength, tail);
            const double last = (runEnd - 1) * beatsPerSample + base;
            const double beat = wholeBeatOf (position);
            if (beat == wholeBeatOf (last) && player.skipTicks ((float) (position - beat), (float) (last - beat)))
            {
                s = runEnd - 1;
                continue;
            }
        }
        player.tick ((float) phaseOf (position), output, s);
    }
    if (first < tail)
    {
        hasPlayed = true;
        playedTo = (tail - 1) * beatsPerSample + base;
    }

    if (tail < to)
    {
        playWaitEdge (tail, base, output);
        playQuietTail (tail, to, base);
    }
}

[[gnu::noinline, gnu::cold]] void HostPlayHeadClock::playWaitEdge (int sample, double base, juce::MidiBuffer& output) noexcept
{
    // The tail's first sample crosses where the wait begins (waitFrom: a tick and half a sample
    // before the block's end): what lies before that there is no step the host can wrap away
    // from, and plays on its sample; the rest of the sample waits with the tail. (Up to the
    // rounding of a host's sums below it, so the player's phase does not round onto a step that
    // waits.)
    const double edge = waitFrom - beatRounding;
    if (!(edge < sample * beatsPerSample + base))
        return;
    if (waitingForStart)
    {
        if (releasePosition - beatRounding > edge)
            return;
        // The pattern starts on its beat, as where a sample reaches it (less than a sample of
        // the edge lies past it: no other step).
        waitingForStart = false;
        player.tick ((float) phaseOf (releasePosition), output, sample);
        hasPlayed = true;
        playedTo = releasePosition;
        return;
    }
    if (hasPlayed && edge > playedTo)
    {
        player.tick ((float) phaseOf (edge), output, sample);
        playedTo = edge;
    }
}

[[gnu::noinline, gnu::cold]] void HostPlayHeadClock::playQuietTail (int from, int to, double base) noexcept
{
    // The tail plays only where nothing happens in it: the player moves its clocks on over it
    // where its ticks would do nothing else (the same with or without shortcuts); else it waits
    // (playWaitingTail).
    const double last = (to - 1) * beatsPerSample + base;
    tailWaiting = waitingForStart || hasPlayed;
    tailEnd = last;
    if (waitingForStart || !hasPlayed)
        return;
    const double position = std::max (from * beatsPerSample + base, playedTo);
    const double beat = wholeBeatOf (position);
    if (beat == wholeBeatOf (last) && player.skipTicks ((float) (position - beat), (float) (last - beat)))
    {
        playedTo = last;
        tailWaiting = false;
    }
}

[[gnu::noinline, gnu::cold]] void HostPlayHeadClock::playWaitingTail (juce::MidiBuffer& output) noexcept
{
    // The last block's tail waited for the host's next position, and the host stops or
    // bypasses the plug-in instead. A stop or a bypass takes the host nowhere (no wrap away
    // from the tail): what the tail reached more than half a tick before its end the host
    // reached where it rounds to the nearest tick (as Ardour does), and plays on this block's
    // first sample, before the stop's note-offs, late by the host's rounding at most (a tick:
    // 0.26 ms at Ardour's 1/1,920 beat and 120 BPM). Nearer the end it is the host's to have
    // reached or not. A deactivation calls the plug-in no more: a tail waiting then is lost.
    if (!tailWaiting)
        return;
    tailWaiting = false;
    double reached = tailEnd - 0.5 * hostTick;
    // A host that stops says where: its position in the stopped block, a sample on from the
    // tail's end and rounded as its others, tells what it reached where the count could not
    // (a host that showed a coarser tick than it rounds to). Only there: a stop elsewhere is a
    // locate, which tells nothing of the tail.
    if (!hostPlaying && positionGiven && std::abs (givenPosition - (tailEnd + beatsPerSample)) <= hostTick)
        reached = std::max (reached, std::min (tailEnd, givenPosition - 0.5 * hostTick - beatsPerSample));
    if (waitingForStart)
    {
        if (releasePosition - beatRounding > reached)
            return;
        waitingForStart = false;
        player.tick ((float) phaseOf (releasePosition), output, 0);
        hasPlayed = true;
        playedTo = releasePosition;
    }
    // The tail is shorter than a beat: where it crosses one, the phase drops and the player
    // counts it.
    if (hasPlayed && reached > playedTo)
    {
        player.tick ((float) phaseOf (reached), output, 0);
        playedTo = reached;
    }
}

[[gnu::noinline]] int HostPlayHeadClock::waitAtEnd (int from, int to, double base, juce::MidiBuffer& output) noexcept
{
    // The first sample that may hold a step within a tick of where the host wraps: its
    // position is off by its tick at most, and a host counting samples ends a block on the
    // sample nearest its loop's end (that end up to half a sample before the block's). A step
    // on an earlier sample is in this block.
    const double wait = hostTick;
    const double tailStart = std::ceil (to - wait / beatsPerSample - 0.5);
    waitFrom = base + (to - 0.5) * beatsPerSample - wait;

    // A part shorter than the wait (a short block) waits whole where nothing happens before
    // its first sample: a step on that sample, a host's rounding away from its true place,
    // plays a short block later at most (in the next block), or not at all where the host
    // wraps away from it. A step reached before that sample plays on it; so does a waiting
    // start whose beat was. (-1: it waits whole.)
    if (tailStart <= (double) from)
    {
        if (waitingForStart ? releasePosition - beatRounding > (from - 1) * beatsPerSample + base
                            : hasPlayed && waitsWhole (from, base, output))
        {
            playQuietTail (from, to, base);
            return -1;
        }
    }
    return std::clamp ((int) tailStart, from + 1, to);
}

[[gnu::noinline, gnu::cold]] bool HostPlayHeadClock::waitsWhole (int from, double base, juce::MidiBuffer& output) noexcept
{
    // What falls between what has been played and the part's first sample plays on that
    // sample (the player is brought to the sample before it), and the part waits; not where
    // the host ran on into another beat. Where the host's rounding put it a hair behind what
    // has been played, nothing falls between: the part waits all the same.
    const double before = (from - 1) * beatsPerSample + base;
    const double beat = wholeBeatOf (before);
    if (!std::isfinite (before) || beat != wholeBeatOf (playedTo))
        return false;
    if (before > playedTo)
    {
        if (!shortcuts || !player.skipTicks ((float) (playedTo - beat), (float) (before - beat)))
            player.tick ((float) (before - beat), output, from);
        playedTo = before;
    }
    return true;
}

[[gnu::noinline, gnu::cold]] void HostPlayHeadClock::passBeats (double from, double to, juce::MidiBuffer& output,
                                                              int sample) noexcept
{
    // The player counts a beat where the phase it is given drops (by more than 0.025: a move
    // of less than 0.97 beat shows it every beat it crosses); one it sees drop anyway is not
    // given twice. A few beats at most: a larger move is a jump.
    const double crossed = std::min (wholeBeatOf (to) - wholeBeatOf (from), 8.0);
    if (!(crossed >= 1.0) || (crossed == 1.0 && phaseOf (to) < phaseOf (from) - 0.025))
        return;
    double last = phaseOf (from);
    for (int i = 0; i < (int) crossed; ++i)
    {
        if (last < 0.5)
            player.tick (0.5f, output, sample);
        player.tick (0.0f, output, sample);
        last = 0.0;
    }
}

//==============================================================================
// The sequencer runs on held notes

void HostPlayHeadClock::playOnHeldNotes (int numSamples, juce::MidiBuffer& output, const BlockEvents& events) noexcept
{
    if (!sequencerRunning)
        return;

    const bool quantised = events.quantisationMode == quantisationOn;
    const bool freeStart = !quantised;
    // The time-code clock takes the phase from the host's position while the host plays.
    const bool phaseFromHost = clockMode == Mode::timeCode && hostPlaying;

    int first = 0;
    if (!wasSequencerRunning)
    {
        stopPlayback (output, false, 0);
        beatOfWait = wholeBeatOf (blockPosition);
        if (quantised)
            waitForBeat = hostPlaying && std::abs (blockPosition - std::round (blockPosition)) > positionTolerance;
        else
            first = std::clamp (events.firstNoteOffset, 0, numSamples);

        if (phaseFromHost && freeStart)
            phaseOffset = phaseOf (blockPosition);
    }
    else if (phaseFromHost && freeStart && jumped)
    {
        // A jump of the host: the phase carries on across it.
        phaseOffset = phaseOf (phaseOffset + (blockPosition - wholeBeatOf (blockPosition)));
    }

    int ticks = 0;
    for (int s = first; s < numSamples; ++s)
    {
        const double position = positionAt (s);

        if (waitForBeat)
        {
            if (wholeBeatOf (position) == beatOfWait)
                continue;
            waitForBeat = false;
        }
        else if (restartOnBeat && hostPlaying && wholeBeatOf (position) != beatOfWait)
        {
            ticks = 0;
            stopPlayback (output, false, s);
        }

        double phase;
        if (phaseFromHost)
        {
            phase = phaseOf (position - phaseOffset);

            // Small backward steps of the host position produce no tick.
            if (lastPhase > -1.0 && phase < lastPhase && lastPhase - phase < 0.25)
                continue;
            lastPhase = phase;
        }
        else
        {
            phase = phaseOf (ticks * beatsPerSample + phaseAccumulator);
            ++ticks;
        }

        player.tick ((float) (phase), output, s);
    }

    if (ticks > 0)
        phaseAccumulator += ticks * beatsPerSample;
}
} // namespace varnix
