#include "engine/HostTimeline.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace varnix
{
namespace
{
    constexpr double beatRounding = HostTimeline::beatRounding;

    // A stray of the host's position from the count up to this much may be a scatter of its
    // positions (a wobble, a coarse rounding); more is a move or a rate of its own.
    constexpr double scatterLimit = 1.0 / 32.0;

    // The finest grid of ticks hosts round their positions to (Ardour's, and every coarser one
    // whose ticks are whole numbers of these: 960, 480, 96 a beat).
    constexpr double ticksPerBeat = 1920.0;
    constexpr double coarsestTick = 20.0 / ticksPerBeat; // 1/96 beat

    bool isUsable (const juce::Optional<double>& value, double low, double high) noexcept
    {
        return value.hasValue() && std::isfinite (*value) && *value >= low && *value <= high;
    }
} // namespace

void HostTimeline::prepare (double newSampleRate, Mode mode) noexcept
{
    sampleRate = std::isfinite (newSampleRate) && newSampleRate >= minSampleRate && newSampleRate <= maxSampleRate
                     ? newSampleRate
                     : fallbackSampleRate;
    clockMode = mode;
    tempoPerSample = tempoBpm / 60.0 / sampleRate;
    rateStepSamples = (std::int64_t) std::ceil (0.5 * rateSpan * sampleRate);
    rateLookSamples = (std::int64_t) std::ceil (rateSpan * sampleRate / 16.0);

    // The host stopped processing: the first block after is a start wherever the host is, and
    // nothing measured before (at another sample rate, maybe) is taken on.
    wasHostPlaying = false;
    positionKnown = false;
    anchored = false;
    hostRate = 0.0;
    bandTick = 0.0;
    lastStraySample = -1;
    forgetStrays();
    lastReachedLoopEnd = false;
    heldAtLoopEnd = false;
}

void HostTimeline::read (const juce::Optional<juce::AudioPlayHead::PositionInfo>& position) noexcept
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

void HostTimeline::read (juce::AudioPlayHead* playHead)
{
    if (playHead != nullptr)
        read (playHead->getPosition());
}

[[gnu::noinline]] void HostTimeline::noteCountsPosition() noexcept
{
    noteTickGrid();
}

void HostTimeline::checkPosition() noexcept
{
    const double stray = givenPosition - expectedPosition;
    // A start (a transport start, the end of a bypass, a new preparation) tells the host's
    // grid anew. (Its scatter too: a start begins a new measure of the rate, and only the strays
    // of the positions a rate was measured over count.)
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
}

void HostTimeline::placeBlock (BlockKind kind, int numSamples) noexcept
{
    const double stray = givenPosition - expectedPosition;
    const bool start = kind == BlockKind::start;
    const bool wrappedAtStart = kind == BlockKind::pendingWrap;
    wrapLoopStart = lastLoopStart;

    double position = positionKnown ? expectedPosition : 0.0;
    if (wrappedAtStart)
        position -= lastLoopEnd - lastLoopStart;
    const bool asCounted = kind == BlockKind::playingOn && std::abs (stray) <= countTolerance;
    if (positionGiven && !(clockMode == Mode::sampleRate && asCounted))
        position = givenPosition; // the sample-rate clock keeps its own count where it agrees
    followBand (kind == BlockKind::playingOn, positionGiven && !asCounted, stray);

    const bool repeatedStart = facts().repeatsTheStart(); // told before the run's blocks are counted on
    if (kind != BlockKind::playingOn)
    {
        // Only a host that starts its transport (or ends a bypass) may give its first position
        // again in the next block; after a jump or a wrap the same position again is the host
        // there again (a loop pass one block long), which plays anew.
        blocksSinceStart = 0;
        startPositionGiven = positionGiven && start;
        startGivenPosition = givenPosition;
    }
    if (blocksSinceStart < 2) // only the run's second block is told apart
        ++blocksSinceStart;

    // How far the host's positions stray from the count as it plays on (noteStray: within
    // scatterLimit its scatter; more is a move or a rate). A position the count foretold to
    // countTolerance (its sums' own rounding) strays by none.
    if (kind == BlockKind::playingOn && positionGiven && std::abs (stray) > countTolerance && std::abs (stray) <= scatterLimit)
        noteStray (stray);

    blockPosition = position;
    positionKnown = true;
    // A break (a start, a wrap, a jump, a new tempo) begins a new measure of the host's rate; so
    // does a host that gives its start position again: it stood still until now.
    followHostRate (kind != BlockKind::playingOn || wrapSample >= 0 || tempoChanged || repeatedStart);
    beatsPerSample = hostRate > 0.0 ? hostRateAt (numSamples) : tempoPerSample;

    placeWrap (start, numSamples);
    // A rate measured from the host's positions is off the host's by a little: the count run at
    // it strays from the host, so its positions do not narrow the band (it starts anew).
    if (hostRate > 0.0)
        bandTick = 0.0;

    // Where the next block should start.
    expectedPosition = blockPosition + numSamples * beatsPerSample;
    if (wrapSample >= 0)
        expectedPosition -= loopEnd - loopStart;
    blockCount = numSamples * beatsPerSample;
    countSinceGiven = (positionGiven ? 0.0 : countSinceGiven) + blockCount;
    longestSinceGiven = std::max (positionGiven ? 0 : longestSinceGiven, numSamples);
}

void HostTimeline::followBand (bool playingOn, bool offTheCount, double stray) noexcept
{
    // Where the host rounds its positions and plays on: where inside its tick it is
    // (narrowBand), told by each position off the count (one the count foretold to its sums'
    // rounding, or none, leaves the band as it is: the short way of most blocks does no work
    // for it). Else the band starts anew at the host's position, a tick either way.
    if (!offTheCount)
    {
        if (!playingOn)
            bandTick = 0.0;
        return;
    }
    if (playingOn && hostTick > 0.0 && bandTick == hostTick)
    {
        narrowBand (stray);
        return;
    }
    bandTick = hostTick;
    startBand();
}

void HostTimeline::startBand() noexcept
{
    bandLow = -hostTick;
    bandHigh = hostTick;
    bandDrift = 0.0;
    bandFrom = bandLast = driftStretch = samplesPlayed;
    driftPoints.fill ({ 0.0, samplesPlayed });
    driftLow = -std::numeric_limits<double>::infinity();
    driftHigh = std::numeric_limits<double>::infinity();
}

void HostTimeline::boundDriftRate (double drift) noexcept
{
    // How fast the host may drift from the count, in beats a sample, where its positions have
    // drifted by `drift` since the band began. A host that moves at its tempo and d beats a
    // sample more drifts from the count by d (t_j - t_i) between two of its positions, as they
    // show it less the change of their rounding: d (t_j - t_i) lies within a tick of their
    // drifts' difference. Each earlier position bounds d with the newest, and each bound holds
    // for the band's life: d lies within all of them. The band's first position and those that
    // had drifted most and least in its last two stretches bound it closest (the further apart
    // and the further off, the closer). Bounds that do not meet are of a host that does not
    // move at one rate: then the newest position's bounds alone hold (where even those do not
    // meet, its bound with the band's first).
    const double tick = hostTick;
    const auto bound = [this, drift, tick] (const DriftPoint& p, double& low, double& high)
    {
        const double span = (double) (samplesPlayed - p.sample);
        if (span <= 0.0)
            return;
        low = std::max (low, (drift - p.drift - tick) / span);
        high = std::min (high, (drift - p.drift + tick) / span);
    };
    constexpr double none = std::numeric_limits<double>::infinity();
    double firstLow = -none, firstHigh = none;
    bound ({ 0.0, bandFrom }, firstLow, firstHigh);
    double low = firstLow, high = firstHigh;
    for (const auto& p : driftPoints)
        bound (p, low, high);
    if (low > high)
    {
        low = firstLow;
        high = firstHigh;
    }
    if (std::max (low, driftLow) <= std::min (high, driftHigh))
    {
        low = std::max (low, driftLow);
        high = std::min (high, driftHigh);
    }
    driftLow = low;
    driftHigh = high;
}

void HostTimeline::narrowBand (double stray) noexcept
{
    // A host that rounds its positions to its tick is within a tick of each, either way (down,
    // to the nearest or up). Where it plays on at the tempo it gives, the count runs at its
    // rate, so each position narrows the band the host may be in around the count to where
    // both hold; their roundings fall at every place inside a tick as the blocks go by, so the
    // band soon holds the host to a tick (where inside it is the rounding's direction, which
    // no position tells). The count goes on from the host's position, the band with it. A
    // position outside the band is a move, or a rate the count does not run at: the band
    // starts anew.
    // A host need not move at the tempo it gives: one off it by less than the count follows as a
    // rate drifts from the count unseen, and the band's older positions with it. The band
    // widens by as much as the host may have drifted from the tempo since it was last narrowed,
    // at the most its positions let it drift (boundDriftRate).
    const double drift = bandDrift + stray;
    boundDriftRate (drift);
    const double most = std::max (std::abs (driftLow), std::abs (driftHigh));
    const double widen = std::isfinite (most) ? most * (double) (samplesPlayed - bandLast) : 0.0;
    const double low = std::max (bandLow - widen, stray - hostTick), high = std::min (bandHigh + widen, stray + hostTick);
    if (!(low <= high))
    {
        startBand();
        return;
    }
    bandLow = low - stray;
    bandHigh = high - stray;
    bandDrift = drift;
    bandLast = samplesPlayed;
    // This position among those the drift is bounded from: a new stretch where this one is as
    // long as the band's life before it.
    if (samplesPlayed - driftStretch >= driftStretch - bandFrom)
    {
        driftPoints[0] = driftPoints[2];
        driftPoints[1] = driftPoints[3];
        driftPoints[2] = driftPoints[3] = { drift, samplesPlayed };
        driftStretch = samplesPlayed;
    }
    else if (drift > driftPoints[2].drift)
        driftPoints[2] = { drift, samplesPlayed };
    else if (drift < driftPoints[3].drift)
        driftPoints[3] = { drift, samplesPlayed };
}

void HostTimeline::noteStray (double stray) noexcept
{
    // The scatter a rate measured between the host's positions may hold: the strays of all the
    // positions it is measured over from the count, either way (a position the count foretells
    // to countTolerance, the sums' own rounding, strays by none). However many short blocks
    // come between, the scatter of the rate's oldest position is kept as long as it is in the
    // rate (a wobble there is in the rate).
    strays[2].low = std::min (strays[2].low, stray);
    strays[2].high = std::max (strays[2].high, stray);
    lastStray = stray;
    lastStraySample = samplesPlayed;
}

void HostTimeline::moveStrays() noexcept
{
    // The rate's positions moved on (rateFrom = rateMid, rateMid = rateNext, rateNext = the
    // newest): the strays before the oldest are out of it.
    strays[0] = strays[1];
    strays[1] = strays[2];
    strays[2] = {};
    if (lastStraySample == samplesPlayed)
        noteStray (lastStray);
}

[[gnu::always_inline]] inline void HostTimeline::noteTickGrid() noexcept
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

void HostTimeline::forgetStrays() noexcept
{
    // The rate's positions begin anew at the newest: only its stray is in the measure.
    strays.fill ({});
    if (lastStraySample == samplesPlayed)
        for (auto& s : strays)
            s = { std::min (0.0, lastStray), std::max (0.0, lastStray) };
}

void HostTimeline::followHostRate (bool newRun) noexcept
{
    // A host may give the right positions but another tempo than they move at (through a ramp
    // Ardour gives the ramp's first tempo; an LV2 host may count its beats in eighths). The
    // rate between two of its positions rateSpan apart or more, with no break between them,
    // is the rate it moves at; where that rate has taken it further from its tempo than the
    // scatter and the rounding its positions have shown can (below), and it foretold the host's
    // last two positions twice as well as the tempo did (a host that moved once foretells
    // neither), the block runs at it.
    const Anchor now { samplesPlayed, blockPosition, hostTick };
    if (!positionGiven && !newRun)
        return; // the host runs on as it said (an LV2 host sends its position where it strays)
    // A break: a start, a wrap, a jump, a new tempo, or a move (isMove: only where the host
    // plays on; a wrap or a locate is a break, however far it goes). After a move the count
    // runs on at the rate it had; after a break at the tempo.
    const double stray = givenPosition - expectedPosition;
    const bool moved = positionGiven && !newRun && isMove (stray);
    if (newRun || !anchored || moved)
    {
        rateFrom = rateMid = rateNext = lastGiven = now;
        forgetStrays();
        anchored = positionGiven;
        rateForetold = false;
        anchorTempo = moved ? 0.0 : tempoPerSample;
        curvePending = false;
        // After a move the count runs on as it did, at the rate it had and bending as it bent (a
        // ramp followed at once: at the rate the ramp had reached): a move tells nothing of the
        // host's rate. Only while the positions that rate was measured over are less than
        // rateSpan old: moves one after another (a wobble against short blocks' counts) measure
        // no rate anew, and a rate older than its span is no measure. And only where the rate
        // moved the host away from its tempo, over that span, by more than twice the move, as a
        // rate must stand beyond twice its positions' scatter (below): a host whose positions
        // move that far off the count scatters so (a wobble's first strays one way read as a
        // rate), and the rate was measured within it.
        const bool keepRate = moved && hostRate > 0.0 && now.sample - rateSince < (std::int64_t) (rateSpan * sampleRate)
                              && std::abs (hostRate - tempoPerSample) * rateSpan * sampleRate > 2.0 * std::abs (stray);
        if (keepRate && rateSlope != 0.0)
            hostRate = hostRateAt (0);
        else if (!keepRate)
        {
            hostRate = 0.0;
            rateBend = 0.0;
        }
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
        moveStrays();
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
    // A ramp the host gives the first tempo of (Ardour through a ramp): a host that gives its
    // position only where the beat changes (Ardour's LV2 side in cycles shorter than 256
    // samples; from 256 on it gives one every cycle) tells of it by a position a beat on (a
    // quarter of a second or more: a beat at 240 BPM), off what the tempo foretold from the last
    // one by more than a quarter of rateDrift (1/1,024 beat: Ardour's ticks of 1/1,920 stray by
    // half one). The count follows the ramp at once (followRamp): from the last position at the
    // tempo through this one; at the next, from where between those two the ramp began
    // (followRampStartingBetween); at each after, from the rate it had reached at the last one.
    // So too with the run's first position: a ramp may begin where the run does (at its start
    // the tempo given is the ramp's own), and the next position comes only after the next
    // beat, which is due before it. (A host that gives its position only where its transport
    // changes, after a dropout, does so in longer blocks.)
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
        // The first ramp through two positions takes it to start at the tempo's last one; a ramp
        // a DAW draws may start anywhere between that and the next: the third position tells where.
        const bool firstFit = rateSlope == 0.0;
        if (firstFit)
            followRamp (anchorTempo, last, now);
        else if (rampStartUnknown)
            followRampStartingBetween (anchorTempo, rampFrom, last, now);
        else
            followRamp (hostRateAt (last.position), last, now);
        rampStartUnknown = firstFit && rateSlope != 0.0;
        rampFrom = last;
        rateSince = now.sample;
        return;
    }
    if (last.sample == rateFrom.sample && anchorTempo > 0.0 && samples >= (double) rateStepSamples)
    {
        // The host's first position since its run began, a while on, off what its tempo
        // foretold, from a host not in short cycles (above): a ramp it gives the first tempo
        // of, or a move (a host that gives its position only where its transport changes,
        // after a dropout). A ramp moved on from its tempo at the run's start as the
        // parabola from there through this position bends; only the host's next position
        // tells which: the curve must foretell it (below).
        const double drift = now.position - rateFrom.position - anchorTempo * samples;
        curvePending = true;
        curveFrom = rateFrom;
        curveBend = 2.0 * drift / (samples * samples);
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
    // rate holds of that is no rate. (A rate of its own strays one way.) Only the strays of the
    // positions the rate was measured over, from rateFrom on, are in it: a wobble before them
    // is in none of them.
    double low = 0.0, high = 0.0;
    for (const auto& s : strays)
    {
        low = std::min (low, s.low);
        high = std::max (high, s.high);
    }
    const double noise = low < 0.0 && high > 0.0 ? std::max (-low, high) : 0.0;

    // It must have foretold the host's last two positions twice as well as the tempo, or as
    // well as their scatter or their rounding lets any rate (two positions on the host's ticks
    // are a tick apart from the truth's advance at most: over a short block the tempo foretells
    // it within that too, and neither tells anything against the rate).
    const double advance = now.position - last.position;
    const double rateMiss = std::abs (advance - sinceLast * rateNow);
    const bool foretold = 2.0 * rateMiss < std::abs (advance - sinceLast * tempoRate)
                          || rateMiss <= std::max ({ noise, last.tick, now.tick });
    // The rate is the host's where its positions moved away from the tempo by more than their
    // scatter and their rounding move two of them (twice either: each of the two ends off by as
    // much, the other way); no more is asked. Through a shallow ramp the host gives the first
    // tempo of (a few hundredths of the tempo over 16 beats) its positions drift from that tempo
    // by a few thousandths of a beat in half a second, off by Ardour's tick (1/1,920 beat),
    // and a count kept at the tempo strays that far between two of its positions.
    const bool follow = std::abs (rate - tempoRate) * samples >= 2.0 * std::max ({ noise, rateFrom.tick, now.tick }) && bothHalves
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
    const double wobble = low < 0.0 && high > 0.0 ? std::min (-low, high) : 0.0;
    const double bend = early > 0.0 && late > 0.0 ? 2.0 * (lateRate - earlyRate) / (early + late) : 0.0;
    const double bow = 0.5 * bend * early * late;
    const bool bends = std::abs (bow) >= std::max ({ 0.25 * rateDrift, 2.0 * wobble, 2.0 * std::max ({ rateFrom.tick, rateMid.tick, now.tick }) });
    rateBend = hostRate > 0.0 && bends ? bend : 0.0;
    rateSince = now.sample;
}

bool HostTimeline::isMove (double stray) const noexcept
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

    /** The ramp that runs `beats` (d) in `samples` (t) from a position at `rate` (r): its x = k t,
        where (e^x - 1) / x = d / (r t). The left side rises with x, so x is halved from +-ln 2
        (the rate ends at x0.5 to x2 of its start) down to a sample's worth of the span: 64
        halvings at most for any span the sample count holds (2^63). False where no ramp in that
        range runs so far. */
    bool rampExponent (double rate, double beats, double samples, double& x) noexcept
    {
        const double ratio = beats / (rate * samples);
        double low = -ln2, high = ln2;
        if (!(samples >= 1.0 && ratio > expGrowth (low) && ratio < expGrowth (high)))
            return false;
        for (int halvings = 0; halvings < 64 && high - low > 1.0 / samples; ++halvings)
            (expGrowth (0.5 * (low + high)) < ratio ? low : high) = 0.5 * (low + high);
        x = 0.5 * (low + high);
        return true;
    }
} // namespace

void HostTimeline::followRamp (double rate, Anchor from, Anchor to) noexcept
{
    // From a position at the tempo (the ramp's first, as the host gives it) through the next.
    const double span = (double) (to.sample - from.sample);
    double x = 0.0;
    if (rampExponent (rate, to.position - from.position, span, x))
        rideRamp (rate * std::exp (x), x / span, to.position);
    else
    {
        hostRate = 0.0;
        rateSlope = 0.0;
    }
}

void HostTimeline::followRampStartingBetween (double rate, Anchor first, Anchor from, Anchor to) noexcept
{
    // The host played at `rate` (its tempo) up to `first`; its ramp began at some sample between
    // `first` and `from` (a DAW draws a ramp from anywhere, not only from a beat where the host
    // gives its position). Each start has one ramp from there at `rate` that meets `from`
    // (rampExponent); the start is the one whose ramp meets `to` as well: sought on a grid of the
    // span, then halved down to a sample (64 halvings at most, as there). Where no start meets
    // both, the ramp runs on from the rate it had reached at `from`.
    const auto rampStartingAt = [&] (double start, double& k, double& missAtTo)
    {
        const double at = first.position + rate * (start - (double) first.sample);
        const double span = (double) from.sample - start;
        double x = 0.0;
        if (!rampExponent (rate, from.position - at, span, x))
            return false;
        k = x / span;
        const double t = (double) to.sample - start;
        missAtTo = at + rate * t * expGrowth (k * t) - to.position;
        return true;
    };
    constexpr int grid = 32;
    const double a = (double) first.sample, span = (double) (from.sample - first.sample);
    double lastStart = 0.0, lastK = 0.0, lastMiss = 0.0;
    bool haveLast = false;
    for (int i = 0; i < grid; ++i)
    {
        const double start = a + span * i / grid;
        double k = 0.0, miss = 0.0;
        if (!rampStartingAt (start, k, miss))
        {
            haveLast = false;
            continue;
        }
        if (haveLast && (miss == 0.0 || (miss > 0.0) != (lastMiss > 0.0)))
        {
            double low = lastStart, lowK = lastK, lowMiss = lastMiss, high = start;
            for (int halvings = 0; halvings < 64 && high - low > 1.0; ++halvings)
            {
                const double mid = 0.5 * (low + high);
                double midK = 0.0, midMiss = 0.0;
                if (!rampStartingAt (mid, midK, midMiss))
                    break;
                if ((midMiss > 0.0) == (lowMiss > 0.0))
                    low = mid, lowK = midK, lowMiss = midMiss;
                else
                    high = mid;
            }
            rideRamp (rate * std::exp (lowK * ((double) to.sample - low)), lowK, to.position);
            return;
        }
        lastStart = start, lastK = k, lastMiss = miss;
        haveLast = true;
    }
    followRamp (hostRateAt (from.position), from, to);
}

void HostTimeline::rideRamp (double rateAtTo, double slope, double position) noexcept
{
    hostRate = std::clamp (rateAtTo, minTempo / 60.0 / sampleRate, maxTempo / 60.0 / sampleRate);
    rateSlope = slope;
    rateBend = 0.0;
    slopeFrom = position;
}

double HostTimeline::hostRateAt (double position) const noexcept
{
    // On a ramp followed from the host's positions: its rate at that position.
    return std::clamp (hostRate + rateSlope * (position - slopeFrom), minTempo / 60.0 / sampleRate, maxTempo / 60.0 / sampleRate);
}

double HostTimeline::hostRateAt (int numSamples) const noexcept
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

void HostTimeline::placeWrap (bool start, int numSamples) noexcept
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

void HostTimeline::placeStopped() noexcept
{
    beatsPerSample = tempoPerSample;
    wrapSample = -1;
    lastReachedLoopEnd = false;
    heldAtLoopEnd = false;
}

void HostTimeline::followBypassedBlock (int numSamples) noexcept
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
    bandTick = 0.0;
    positionGiven = false;
    tempoChanged = false;
    samplesPlayed += numSamples;
}
} // namespace varnix
