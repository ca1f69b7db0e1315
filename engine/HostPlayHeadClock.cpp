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

    // The rate the host's positions move at is measured over this many samples at least (and
    // two blocks), from minFitAnchors to maxFitAnchors positions at least anchorSpacing apart
    // that lie on a smooth curve to within fitTolerance beats.
    constexpr int rateWindow = 2048;
    constexpr int anchorSpacing = 256;
    constexpr int minFitAnchors = 5;
    constexpr int maxFitAnchors = 16;
    constexpr double fitTolerance = 1.0 / 16384.0;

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

    // The host stopped processing: the first block after is a start wherever the host is, and
    // nothing measured before (at another sample rate, maybe) is taken on.
    wasSequencerRunning = false;
    wasHostPlaying = false;
    positionKnown = false;
    anchorsHeld = 0;
    hostOffTheCount = false;
    rateWasMeasured = false;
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
    if (isUsable (bpm, minTempo, maxTempo))
    {
        // A change in the last bits of a host's sums is no change of tempo.
        tempoChanged = tempoChanged || std::abs (*bpm - tempoBpm) > 1.0e-9 * tempoBpm;
        tempoBpm = *bpm;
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

void HostPlayHeadClock::placeBlock (int numSamples) noexcept
{
    // Most blocks: the host plays on where the count expected it, at its tempo, no loop.
    if (positionGiven && wasHostPlaying && positionKnown && !tempoChanged && !loopGiven && !lastLoopGiven
        && wrapSample < 0 && !hostOffTheCount && std::abs (givenPosition - expectedPosition) <= countTolerance)
    {
        const double samplesPerBeat = 60.0 / tempoBpm * sampleRate;
        jumped = false;
        wrappedAtStart = false;
        blockPosition = clockMode == Mode::sampleRate ? expectedPosition : givenPosition;
        blocksSinceStart = std::min (blocksSinceStart + 1, 2);
        noteAnchor();
        beatsPerSample = 1.0 / samplesPerBeat;
        expectedPosition = blockPosition + numSamples / samplesPerBeat;
        return;
    }

    placeMovedBlock (numSamples);
}

void HostPlayHeadClock::placeMovedBlock (int numSamples) noexcept
{
    const double samplesPerBeat = 60.0 / tempoBpm * sampleRate;
    const bool start = !wasHostPlaying;
    const bool wrappedBefore = wrapSample >= 0;

    jumped = false;
    wrappedAtStart = false;
    double position = positionKnown ? expectedPosition : 0.0;

    if (positionGiven)
    {
        const double offBy = givenPosition - expectedPosition;
        const bool repeatedStart = blocksSinceStart == 1 && startPositionGiven && givenPosition == startGivenPosition;
        position = givenPosition;

        if (!start && positionKnown)
        {
            // The last block ran up to the end of the loop it gave (or, where it gave none, this
            // one gives): the host wraps at this block's first sample.
            const double wrapStart = lastLoopGiven ? lastLoopStart : loopStart;
            const double wrapEnd = lastLoopGiven ? lastLoopEnd : loopEnd;
            if ((loopGiven || lastLoopGiven) && expectedPosition >= wrapEnd - beatRounding
                && expectedPosition - wrapEnd < jumpDistance && givenPosition < wrapEnd
                && std::abs (givenPosition - (expectedPosition - (wrapEnd - wrapStart))) < jumpDistance)
            {
                wrappedAtStart = true;
                wrapLoopStart = wrapStart;
            }
            else if (std::abs (offBy) >= jumpDistance && !repeatedStart)
                jumped = true;
            else if (clockMode == Mode::sampleRate && std::abs (offBy) <= countTolerance)
                position = expectedPosition;
        }
    }

    // The host's positions have left the count (in this block or the last): its rate may not
    // be its tempo's.
    const bool offNow = positionGiven && !start && !jumped && !wrappedAtStart
                        && std::abs (givenPosition - expectedPosition) > countTolerance;
    hostOffTheCount = offNow || (hostOffTheCount && !start && !jumped && !wrappedAtStart && !tempoChanged && rateWasMeasured);

    blockPosition = position;
    positionKnown = true;
    lastLoopGiven = loopGiven;
    lastLoopStart = loopStart;
    lastLoopEnd = loopEnd;

    if (start || jumped || wrappedAtStart || wrappedBefore || tempoChanged)
        anchorsHeld = 0;
    noteAnchor();

    if (start || jumped || wrappedAtStart)
    {
        blocksSinceStart = 0;
        // Only a host that starts its transport (or ends a bypass) may give its first position
        // again in the next block; after a jump or a wrap the same position again is the host
        // there again (a loop pass one block long), which plays anew.
        startPositionGiven = positionGiven && start;
        startGivenPosition = givenPosition;
    }
    blocksSinceStart = std::min (blocksSinceStart + 1, 2); // only the second block is told apart

    const double measured = measuredRate (numSamples);
    rateWasMeasured = measured > 0.0;
    beatsPerSample = measured > 0.0 ? measured : 1.0 / samplesPerBeat;

    // A wrap inside the block, where the host gives its loop points (one per block: a loop
    // shorter than the block's advance comes back as a jump in the next one).
    wrapSample = -1;
    if (loopGiven && blockPosition < loopEnd + beatRounding)
    {
        // The first sample at the loop's end, to within the rounding of the sums (the first
        // of the block where the host gives the loop's end itself).
        double toEnd = std::max (0.0, std::ceil ((loopEnd - blockPosition) / beatsPerSample));
        if (toEnd > 0.0 && (toEnd - 1.0) * beatsPerSample + blockPosition >= loopEnd - beatRounding)
            toEnd -= 1.0;
        if (toEnd < (double) numSamples)
            wrapSample = (int) toEnd;
    }

    expectedPosition = blockPosition + (measured > 0.0 ? numSamples * measured : numSamples / samplesPerBeat);
    if (wrapSample >= 0)
        expectedPosition -= loopEnd - loopStart;
}

double HostPlayHeadClock::positionAt (int sample) const noexcept
{
    const double position = sample * beatsPerSample + blockPosition;
    return wrapSample >= 0 && sample >= wrapSample ? position - (loopEnd - loopStart) : position;
}

void HostPlayHeadClock::noteAnchor() noexcept
{
    if (!positionGiven)
        return;
    if (anchorsHeld > 0 && samplesPlayed - anchors[(size_t) newestAnchor].sample < anchorSpacing)
        return;
    newestAnchor = (newestAnchor + 1) % anchorCount;
    anchors[(size_t) newestAnchor] = { samplesPlayed, givenPosition };
    anchorsHeld = std::min (anchorCount, anchorsHeld + 1);
}

double HostPlayHeadClock::measuredRate (int numSamples) const noexcept
{
    // A host may give the right positions but another tempo than they move at (through a ramp
    // Ardour gives the ramp's first tempo). Where its last positions lie on a smooth curve
    // (a parabola: a steady tempo or an even ramp) to within a rounding, and that curve moves
    // at another rate than the tempo, the block runs at the curve's rate at its start. A
    // wobble or a coarse rounding of the positions lies off any such curve and leaves the
    // tempo. Looked at only where the positions have left the count.
    if (!hostOffTheCount || anchorsHeld <= minFitAnchors || anchors[(size_t) newestAnchor].sample != samplesPlayed)
        return 0.0;

    const Anchor& newest = anchors[(size_t) newestAnchor];
    const std::int64_t span = std::max<std::int64_t> (rateWindow, 2 * (std::int64_t) numSamples);
    int used = 1;
    while (used < anchorsHeld && used < maxFitAnchors
           && (used <= minFitAnchors || newest.sample - anchors[(size_t) ((newestAnchor - used + 1 + anchorCount) % anchorCount)].sample < span))
        ++used;
    const Anchor& oldest = anchors[(size_t) ((newestAnchor - used + 1 + anchorCount) % anchorCount)];
    if (used <= minFitAnchors || newest.sample - oldest.sample < span)
        return 0.0;

    // Least squares y = a + b t + c t^2, t in units of the span from the newest anchor.
    const double scale = 1.0 / (double) (newest.sample - oldest.sample);
    // Fitted without the newest position, which must then lie on the curve as well: a smooth
    // curve predicts it, a wobble does not (one position off alone would bend a curve fitted
    // through it).
    double s[5] {}, r[3] {};
    for (int k = 1; k < used; ++k)
    {
        const Anchor& point = anchors[(size_t) ((newestAnchor - k + anchorCount) % anchorCount)];
        const double t = (double) (point.sample - newest.sample) * scale;
        const double y = point.position - newest.position;
        double power = 1.0;
        for (int p = 0; p < 5; ++p)
        {
            s[p] += power;
            if (p < 3)
                r[p] += power * y;
            power *= t;
        }
    }
    const auto det3 = [] (double a, double b, double c, double d, double e, double f, double g, double h, double i) {
        return a * (e * i - f * h) - b * (d * i - f * g) + c * (d * h - e * g);
    };
    const double d = det3 (s[0], s[1], s[2], s[1], s[2], s[3], s[2], s[3], s[4]);
    if (!(std::abs (d) > 1.0e-12))
        return 0.0;
    const double a = det3 (r[0], s[1], s[2], r[1], s[2], s[3], r[2], s[3], s[4]) / d;
    const double b = det3 (s[0], r[0], s[2], s[1], r[1], s[3], s[2], r[2], s[4]) / d;
    const double c = det3 (s[0], s[1], r[0], s[1], s[2], r[1], s[2], s[3], r[2]) / d;

    for (int k = 0; k < used; ++k)
    {
        const Anchor& point = anchors[(size_t) ((newestAnchor - k + anchorCount) % anchorCount)];
        const double t = (double) (point.sample - newest.sample) * scale;
        if (std::abs (point.position - newest.position - (a + t * (b + t * c))) > fitTolerance)
            return 0.0;
    }

    const double tempoRate = tempoBpm / 60.0 / sampleRate;
    // The curve's rate at the block's first sample: not carried further, where a ramp may end.
    const double rate = b * scale;
    if (!(rate > 0.5 * tempoRate && rate < 2.0 * tempoRate) || std::abs (rate - tempoRate) < 0.001 * tempoRate)
        return 0.0;
    return rate;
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
        stopPlayback (output, true, 0);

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
        expectedPosition = blockPosition + numSamples / (60.0 / tempoBpm * sampleRate);
    }

    wrapSample = -1;
    anchorsHeld = 0;
    positionGiven = false;
    tempoChanged = false;
    samplesPlayed += numSamples;
}

void HostPlayHeadClock::handleEdges (const BlockEvents& events) noexcept
{
    keyboard.setTransportActive (hostPlaying);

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
        anchorsHeld = 0;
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
        beatsPerSample = tempoBpm / 60.0 / sampleRate;
        wrapSample = -1;
        jumped = false;
        wrappedAtStart = false;
    }

    handleEdges (events);

    const bool followsTheHost = keyboard.getTransportMode() != noteOn;
    sequencerRunning = followsTheHost ? hostPlaying : keyboard.getHeldCount() > 0;
    if (!sequencerRunning && wasSequencerRunning)
        stopPlayback (output, true, 0);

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

    const int wrapAt = wrapSample >= 0 ? wrapSample : numSamples;
    for (int part = 0; part < 2; ++part)
    {
        const int from = part == 0 ? 0 : wrapAt;
        const int to = part == 0 ? wrapAt : numSamples;
        if (from >= to)
            continue;

        double base = blockPosition;
        if (part == 1)
        {
            // The host's loop wraps here: the pattern starts again at the loop's start.
            endPatternAt (output, from);
            startAt (loopStart);
            base -= loopEnd - loopStart;
        }

        // The samples before the pattern's start, or behind what has been played (the host
        // went back a little), tick nothing.
        int s = from;
        for (; s < to; ++s)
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
                player.tick ((float) phaseOf (std::max (position, releasePosition)), output, s);
                hasPlayed = true;
                playedTo = std::max (position, releasePosition);
                ++s;
                break;
            }
            if (!hasPlayed || position > playedTo)
                break;
        }

        // From here on every sample ticks, at the host's position. Runs of samples in which the
        // player only moves its clocks on are handed over whole, as their first and last
        // phase, where the beat does not wrap.
        const int first = s;
        for (; s < to; ++s)
        {
            const double position = s * beatsPerSample + base;
            if (((s - first) & (skipRunLength - 1)) == 0)
            {
                const int runEnd = std::min (s + skipRunLength, to);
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
        if (first < to)
        {
            hasPlayed = true;
            playedTo = (to - 1) * beatsPerSample + base;
        }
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
