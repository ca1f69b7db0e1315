#include "engine/HostPlayHeadClock.h"

#include "engine/BeatPhase.h"

#include <algorithm>
#include <cmath>

namespace varnix
{
namespace
{
    constexpr int syncToHost = 1; // transport-mode: the sequencer runs with the host
    constexpr int noteOn = 2;     // transport-mode: the sequencer runs while notes are held
    constexpr int latchOn = 2;
    constexpr int quantisationOn = 1;
    constexpr double fallbackSampleRate = 44100.0;
    // A host position further than this (in beats, a millisecond at 120 beats per minute)
    // from where the last block left it is a new place on the host's timeline, not the
    // rounding of a host's position.
    constexpr double relocationTolerance = 1.0 / 512.0;

    // A waiting start is released where the host's position reaches the beat to within the
    // rounding of a host's position (a float's, as an LV2 host's bar beat is): a position
    // computed as 6.999999999 at the sample that is beat 7 is on it.
    constexpr double beatRounding = 1.0e-6;

    double fraction (double position) noexcept
    {
        return std::abs (std::fmod (position, 1.0));
    }

    // Samples the free-running clock offers the player to skip at once.
    constexpr int skipRunLength = 64;

    /** Both positions in the same whole beat, where fractionOfBeat rises with the position. */
    bool isWithinOneBeat (double from, double to) noexcept
    {
        constexpr double exactLimit = 4503599627370496.0; // 2^52
        return from >= 0.0 && to < exactLimit && from <= to && (long long)from == (long long)to;
    }

    bool isFinite (const juce::Optional<double>& value) noexcept
    {
        return value.hasValue() && std::isfinite (*value);
    }
} // namespace

HostPlayHeadClock::HostPlayHeadClock (SequencerPlayer& playerToDrive, KeyboardState& keyboardToUse) noexcept
    : player (playerToDrive), keyboard (keyboardToUse)
{
}

void HostPlayHeadClock::prepare (double newSampleRate, int newBlockSize, int sequencerTransportMode) noexcept
{
    sampleRate = newSampleRate;
    blockSize = newBlockSize;
    wasSequencerRunning = false;
    clockMode = sequencerTransportMode == 2 ? Mode::timeCode : Mode::sampleRate;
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

    // A tempo of 0 or less, or none that is finite, would make a beat infinitely long: the
    // last usable tempo stays, as it does when the host gives none.
    const auto bpm = position->getBpm();
    if (isFinite (bpm) && *bpm > 0.0)
        tempoBpm = *bpm;

    hostPlaying = position->getIsPlaying();

    if (hostPlaying)
    {
        previousPpq = hostPpq;
        const auto ppq = position->getPpqPosition();
        if (isFinite (ppq))
        {
            hostPpq = *ppq;
            positionGiven = true;
        }
    }

    hostLooping = position->getIsLooping();
    const auto loop = position->getLoopPoints();
    if (hostLooping && loop.hasValue() && std::isfinite (loop->ppqStart) && std::isfinite (loop->ppqEnd))
    {
        loopStart = loop->ppqStart;
        loopEnd = loop->ppqEnd;
    }
    else
    {
        loopStart = noPosition;
        loopEnd = noPosition;
    }
}

bool HostPlayHeadClock::isOffBeat (double position) const noexcept
{
    return fraction (position) > positionTolerance;
}

void HostPlayHeadClock::stopPlayback (juce::MidiBuffer& output, bool allNotesOff, int sampleOffset) noexcept
{
    waitForBeat = false;
    restartOnBeat = false;
    phaseOffset = 0.0;
    lastPhase = -1.0;
    phaseAccumulator = 0.0;
    wasSequencerRunning = false;
    previousPhaseAccumulator = noPosition;
    forgetTheHostsAdvance();

    player.tick (-1.0f, output, sampleOffset);
    player.running = 0;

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
    // played after it starts as at a transport start, wherever the host is then.
    wasHostPlaying = false;
    nextBeat = noPosition;
    loopRestartBeat = noPosition;
    waitForBeat = false;
    restartOnBeat = false;
}

void HostPlayHeadClock::followBypassedBlock (int numSamples) noexcept
{
    effectiveSampleRate = (sampleRate > 0.0 && std::isfinite (sampleRate)) ? sampleRate : fallbackSampleRate;

    if (!positionGiven && hostPlaying && expectedPpq > noPosition)
    {
        previousPpq = hostPpq;
        hostPpq = expectedPpq;
    }

    positionGiven = false;
    expectNextBlock (numSamples, tempoBpm / 60.0 / effectiveSampleRate);
}

void HostPlayHeadClock::expectNextBlock (int numSamples, double beatsPerSample) noexcept
{
    expectedPpq = hostPlaying && hostPpq > noPosition ? hostPpq + numSamples * beatsPerSample : noPosition;
    expectedSamples = numSamples;
}

bool HostPlayHeadClock::isRunningOn() const noexcept
{
    if (expectedPpq <= noPosition || previousPpq <= noPosition)
        return false;

    // A host with a tempo map plays a change at its own sample: the last block then ran on
    // from its position (previousPpq) partly at the tempo this block is given, and this
    // block's position lies between the two.
    const double atThisTempo = previousPpq + expectedSamples * (tempoBpm / 60.0 / effectiveSampleRate);

    if (hostPpq >= std::min (expectedPpq, atThisTempo) - relocationTolerance
        && hostPpq <= std::max (expectedPpq, atThisTempo) + relocationTolerance)
        return true;

    // A host whose tempo is not the one it gives (through a tempo ramp Ardour gives the ramp's
    // first tempo with every position) moves on by more or less than the count expected, with
    // the tempo unchanged, but gradually: up to half the count's advance (a ramp to half or
    // one and a half times the tempo given). More than that is a jump.
    return tempoBpm == lastBlockTempoBpm
           && std::abs (hostPpq - expectedPpq) <= 0.5 * (expectedPpq - previousPpq) + relocationTolerance;
}

void HostPlayHeadClock::followTheHostsAdvance (double offBy) noexcept
{
    // The count runs at the tempo the host gives, or where the host moved on at another one
    // with the tempo it gives unchanged, at the rate its positions moved at in the last block.
    // Two blocks in a row off the same way: one alone may be a small jump, taken up below.
    if (tempoBpm != lastBlockTempoBpm)
        measuringTempo = false;
    else if (std::abs (offBy) > relocationTolerance && std::abs (lastOffBy) > relocationTolerance
             && (offBy > 0.0) == (lastOffBy > 0.0) && previousBlockHadPosition)
        measuringTempo = true;

    lastOffBy = offBy;

    if (measuringTempo && previousBlockHadPosition && hostPpq > previousPpq && expectedSamples > 0)
        measuredTempoBpm = (hostPpq - previousPpq) / expectedSamples * 60.0 * effectiveSampleRate;

    // What the host ran on beyond the count (each block's difference adds up, however small):
    // beyond the tolerance the count takes it up (countShift).
    countDrift += offBy;

    if (std::abs (countDrift) > relocationTolerance)
    {
        countShift += countDrift;
        countDrift = 0.0;
    }
}

void HostPlayHeadClock::forgetTheHostsAdvance() noexcept
{
    countShift = 0.0;
    countDrift = 0.0;
    lastOffBy = 0.0;
    measuringTempo = false;
}

int HostPlayHeadClock::takeUpHostAdvance (int numSamples, double samplesPerBeat) noexcept
{
    // The host ran on further than the count: the count takes the difference at once. The
    // count ran on further: it waits while the host catches up, over blocks if need be (a
    // phase that went back would read as a new beat).
    if (countShift > 0.0)
    {
        phaseAccumulator += countShift;
        countShift = 0.0;
        return 0;
    }

    const auto waiting = (int)std::lround (-countShift * samplesPerBeat);
    const int held = std::min (waiting, numSamples);
    countShift = held < waiting ? countShift + held / samplesPerBeat : 0.0;
    return held;
}

void HostPlayHeadClock::tickPlayer (double phase, juce::MidiBuffer& output, int sampleOffset) noexcept
{
    player.tick ((float)phase, output, sampleOffset);
}

void HostPlayHeadClock::handleEdges (const BlockEvents& events) noexcept
{
    effectiveSampleRate = (sampleRate > 0.0 && std::isfinite (sampleRate)) ? sampleRate : fallbackSampleRate;

    // The block's position: the host's, or where the last one ran on to at the tempo (an LV2
    // host sends its position only where its transport changes).
    bool relocated = false;
    if (positionGiven)
    {
        positionGiven = false;

        if (clockMode == Mode::sampleRate)
        {
            const double offBy = hostPpq - expectedPpq;
            relocated = std::abs (offBy) > relocationTolerance && !isRunningOn();

            // The count follows the host's own advance, so that the notes stay on its grid; a
            // jump starts it again, at the tempo the host gives.
            if (relocated)
                forgetTheHostsAdvance();
            else
                followTheHostsAdvance (offBy);
        }

        previousBlockHadPosition = true;
    }
    else
    {
        if (hostPlaying)
        {
            previousPpq = hostPpq;
            hostPpq = expectedPpq;
        }

        previousBlockHadPosition = false;
    }

    keyboard.setTransportActive (hostPlaying);

    const int transportMode = keyboard.getTransportMode();

    // The host is elsewhere on its timeline than the last block left it (a locate, a jump, a
    // dropout): the sample-rate clock starts again there as at a transport start, and a
    // sequencer that follows the host starts its pattern anew on the host's beat grid. (The
    // time-code clock follows the position itself.)
    if (relocated && hostPlaying && wasHostPlaying)
    {
        wasHostPlaying = false;
        nextBeat = noPosition;
        waitForBeat = false;
        restartOnBeat = false;

        if (transportMode == syncToHost)
            wasSequencerRunning = false;
    }

    if (!hostPlaying)
    {
        const bool stopEdge = wasHostPlaying;
        if (stopEdge)
        {
            if (keyboard.getLatchMode() == latchOn)
            {
                keyboard.releaseHeldNotes();
            }
            else if (clockMode == Mode::timeCode && transportMode == noteOn && keyboard.getHeldCount() > 0)
            {
                // The held notes keep the sequencer running: the free-running phase carries
                // on from where the host left it.
                phaseAccumulator = hostPpq - phaseOffset;
                previousPhaseAccumulator = previousPpq - phaseOffset;
            }
        }

        if (stopEdge || events.stopRequestSeen)
        {
            wasHostPlaying = false;
            hostPpq = noPosition;
            previousPpq = noPosition;
            nextBeat = noPosition;
            expectedPpq = noPosition;
            forgetTheHostsAdvance();
        }
    }
    else if (!wasHostPlaying)
    {
        if (isOffBeat (hostPpq) && nextBeat == noPosition)
        {
            nextBeat = std::max (std::floor (hostPpq + 1.0), 0.0);
            previousPpq = hostPpq;
        }

        const bool heldNotes = keyboard.getHeldCount() > 0;
        if (transportMode == noteOn && events.quantisationMode == quantisationOn && heldNotes)
            restartOnBeat = true;

        if (clockMode == Mode::timeCode && transportMode == noteOn &&
            events.quantisationMode != quantisationOn && wasSequencerRunning)
            phaseOffset = fraction (hostPpq) - fraction (phaseAccumulator);
    }
}

void HostPlayHeadClock::advance (int numSamples, juce::MidiBuffer& output, const BlockEvents& events) noexcept
{
    handleEdges (events);

    sequencerRunning = keyboard.getTransportMode() == noteOn ? keyboard.getHeldCount() > 0 : hostPlaying;
    if (!sequencerRunning && wasSequencerRunning)
        stopPlayback (output, true, 0);

    if (clockMode == Mode::timeCode)
        advanceSynced (numSamples, output, events);
    else
        advanceUnsynced (numSamples, output, events);

    wasSequencerRunning = sequencerRunning;
    wasHostPlaying = hostPlaying;
}

void HostPlayHeadClock::advanceUnsynced (int numSamples, juce::MidiBuffer& output,
                                         const BlockEvents& events) noexcept
{
    const double samplesPerBeat = 60.0 / (measuringTempo ? measuredTempoBpm : tempoBpm) * effectiveSampleRate;
    const double beatsPerSample = 1.0 / samplesPerBeat;
    expectNextBlock (numSamples, beatsPerSample);
    lastBlockTempoBpm = tempoBpm;

    if (!sequencerRunning)
    {
        countShift = 0.0;
        return;
    }

    const int transportMode = keyboard.getTransportMode();

    int firstSample = 0;
    if (!wasSequencerRunning)
    {
        stopPlayback (output, false, 0);

        if (transportMode == noteOn)
        {
            if (events.quantisationMode == quantisationOn)
                waitForBeat = hostPlaying && isOffBeat (hostPpq);
            else
                firstSample = std::max (0, events.firstNoteOffset);
        }
    }
    else if (countShift != 0.0)
    {
        firstSample = takeUpHostAdvance (numSamples, samplesPerBeat);
    }

    int ticks = 0;
    for (int s = firstSample; s < numSamples; ++s)
    {
        const double x = s * beatsPerSample;

        // Runs of samples in which the player only moves its clocks on are handed over whole,
        // as their first and last phase, when nothing here waits and the beat does not wrap.
        if ((s - firstSample) % skipRunLength == 0 && !waitForBeat && !restartOnBeat &&
            !(transportMode == syncToHost && nextBeat > noPosition))
        {
            const int runEnd = std::min (s + skipRunLength, numSamples);
            const double from = ticks * beatsPerSample + phaseAccumulator;
            const double to = (ticks + runEnd - 1 - s) * beatsPerSample + phaseAccumulator;

            if (isWithinOneBeat (from, to) &&
                player.skipTicks ((float)fractionOfBeat (from), (float)fractionOfBeat (to)))
            {
                ticks += runEnd - s;
                s = runEnd - 1;
                continue;
            }
        }

        if (transportMode == syncToHost && nextBeat > noPosition)
        {
            if (!(hostPlaying && hostPpq + x >= nextBeat - beatRounding))
                continue;
            nextBeat = noPosition;
        }
        else if (waitForBeat)
        {
            if (std::floor (hostPpq + x) == std::floor (previousPpq))
                continue;
            waitForBeat = false;
        }
        else if (restartOnBeat && std::floor (hostPpq + x) != std::floor (previousPpq))
        {
            ticks = 0;
            stopPlayback (output, false, s);
        }

        const double phase = fractionOfBeat (ticks * beatsPerSample + phaseAccumulator);
        ++ticks;
        tickPlayer (phase, output, s);
    }

    if (ticks > 0)
    {
        previousPhaseAccumulator = phaseAccumulator;
        phaseAccumulator += ticks / samplesPerBeat;
    }
}

void HostPlayHeadClock::advanceSynced (int numSamples, juce::MidiBuffer& output,
                                       const BlockEvents& events) noexcept
{
    const double samplesPerBeat = 60.0 / tempoBpm * effectiveSampleRate;
    const double beatsPerSample = tempoBpm / 60.0 / effectiveSampleRate;
    const int transportMode = keyboard.getTransportMode();
    const bool followFree = transportMode == noteOn && events.quantisationMode != quantisationOn;
    const bool quantisedNoteOn = transportMode == noteOn && events.quantisationMode == quantisationOn;

    // A host jump: the phase carries on across it (notes run the sequencer), or a start waits
    // until the host reaches the beat fraction it was expected at.
    if (expectedPpq > noPosition && std::abs (hostPpq - expectedPpq) > 0.125)
    {
        if (followFree)
        {
            const double shift = fraction (hostPpq) - fraction (expectedPpq);
            const double m = std::abs (shift);
            if (std::abs (m - std::round (m)) > 1.0e-5)
                phaseOffset = std::fmod (shift + phaseOffset, 1.0);
        }
        else
        {
            const double f = fraction (expectedPpq);
            if (isOffBeat (hostPpq) && f > 0.1 && f < 0.9)
                nextBeat = std::floor (hostPpq) + f + (fraction (hostPpq) > f ? 1.0 : 0.0);
        }
    }

    // A start waiting beyond the loop end is released where the loop starts again.
    if (hostLooping && loopStart > noPosition && loopEnd > noPosition)
    {
        if (nextBeat > noPosition && nextBeat >= loopEnd)
            loopRestartBeat = std::floor (loopStart);

        if (loopRestartBeat > noPosition && loopRestartBeat >= hostPpq)
        {
            nextBeat = loopRestartBeat;
            loopRestartBeat = noPosition;
        }
    }

    if (sequencerRunning)
    {
        int firstSample = 0;
        if (!wasSequencerRunning)
        {
            stopPlayback (output, false, 0);

            if (quantisedNoteOn && hostPlaying && isOffBeat (hostPpq))
                waitForBeat = true;

            if (followFree)
            {
                firstSample = std::max (0, events.firstNoteOffset);
                if (hostPlaying)
                    phaseOffset = fraction (hostPpq);
            }
        }

        int ticks = 0;
        for (int s = firstSample; s < numSamples; ++s)
        {
            const double x = s * beatsPerSample;

            if (nextBeat > noPosition && !followFree)
            {
                if (!(hostPlaying && hostPpq + x >= nextBeat - beatRounding))
                    continue;
                nextBeat = noPosition;
            }

            if (waitForBeat)
            {
                if (std::floor (hostPpq + x) == std::floor (previousPpq))
                    continue;
                waitForBeat = false;
            }
            else if (restartOnBeat && std::floor (hostPpq + x) != std::floor (previousPpq))
            {
                ticks = 0;
                stopPlayback (output, false, s);
            }

            double phase;
            if (hostPlaying)
            {
                phase = fractionOfBeat (hostPpq - phaseOffset + x);
            }
            else
            {
                phase = fractionOfBeat (ticks * beatsPerSample + phaseAccumulator);
                ++ticks;
            }

            // fmod keeps the sign: a position before the phase offset (or before the
            // timeline's start) would give the player a negative phase.
            if (phase < 0.0)
                phase += 1.0;
            if (phase >= 1.0)
                phase = 0.0;

            // Small backward steps of the host position produce no tick.
            if (lastPhase > -1.0 && phase < lastPhase && lastPhase - phase < 0.25)
                continue;

            tickPlayer (phase, output, s);
            lastPhase = phase;
        }

        if (ticks > 0 && !hostPlaying)
        {
            previousPhaseAccumulator = phaseAccumulator;
            phaseAccumulator += ticks / samplesPerBeat;
        }
    }

    expectNextBlock (numSamples, beatsPerSample);
}
} // namespace varnix
