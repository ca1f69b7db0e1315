#include "engine/HostGridPlayer.h"

#include <algorithm>
#include <cmath>

namespace varnix
{
namespace
{
    constexpr int noteOn = HostGridPlayer::transportNoteOn;
    constexpr int latchOn = 2;
    constexpr int quantisationOn = 1;

    // Samples the clock offers the player to skip at once.
    constexpr int skipRunLength = 64;

    // A waiting start is released where the position reaches the beat to within the rounding
    // of a host's position: a position computed as 6.999999999 at the sample of beat 7 is on it.
    constexpr double beatRounding = HostTimeline::beatRounding;

    double wholeBeatOf (double position) noexcept
    {
        return HostTimeline::wholeBeatOf (position);
    }

    double phaseOf (double position) noexcept
    {
        return HostTimeline::phaseOf (position);
    }

    /** Where a start at this position plays from: here on a whole beat, else the next one. */
    double startBeatOf (double position) noexcept
    {
        const double nearest = std::round (position);
        return std::abs (position - nearest) <= HostGridPlayer::positionTolerance ? nearest : std::ceil (position);
    }
} // namespace

void HostGridPlayer::prepare (Mode mode) noexcept
{
    clockMode = mode;
    wasSequencerRunning = false;
    tailWaiting = false;
    sequencerRunning = false;
}

bool HostGridPlayer::followEdges (const HostBlockEvents& events) noexcept
{
    if (host.isHostPlaying())
    {
        if (!host.wasPlaying())
        {
            const bool heldNotes = keyboard.getHeldCount() > 0;
            beatOfWait = wholeBeatOf (host.getBlockPosition());
            if (keyboard.getTransportMode() == noteOn && events.quantisationMode == quantisationOn && heldNotes)
                restartOnBeat = true;

            // Held notes run on as the host starts: the host-driven phase continues the free one.
            if (clockMode == Mode::timeCode && keyboard.getTransportMode() == noteOn
                && events.quantisationMode != quantisationOn && wasSequencerRunning)
                phaseOffset = phaseOf (host.getBlockPosition()) - phaseOf (phaseAccumulator);
        }
        return false;
    }

    const bool stopEdge = host.wasPlaying();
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
            phaseAccumulator = host.getExpectedPosition() - phaseOffset;
        }
    }

    if (stopEdge || events.stopRequestSeen)
    {
        waitingForStart = false;
        return true;
    }
    return false;
}

// The sequencer follows the host: the pattern on the host's grid

void HostGridPlayer::playHostGrid (BlockKind kind, int numSamples, juce::MidiBuffer& output) noexcept
{
    if (!wasSequencerRunning || kind == BlockKind::jump)
    {
        // A start, or a jump, which is played as a start: the pattern from its beginning.
        stopPlayback (output, false, 0);
        startAt (host.getBlockPosition());
    }
    else if (kind == BlockKind::pendingWrap)
    {
        endPatternAt (output, 0);
        startAt (host.getWrapLoopStart());
    }

    const int wrapSample = host.getWrapSample();
    if (wrapSample < 0)
        tickPart (0, numSamples, host.getBlockPosition(), true, output);
    else
    {
        // The host's loop wraps at wrapSample: there the pattern starts again at the loop's start.
        tickPart (0, wrapSample, host.getBlockPosition(), false, output);
        endPatternAt (output, wrapSample);
        startAt (host.getLoopStart());
        tickPart (wrapSample, numSamples, host.getBlockPosition() - (host.getLoopEnd() - host.getLoopStart()), true, output);
    }
}

[[gnu::always_inline]] inline void HostGridPlayer::tickPart (int from, int to, double base, bool blockEnd,
                                                            juce::MidiBuffer& output) noexcept
{
    if (from >= to)
        return;

    const double beatsPerSample = host.getBeatsPerSample();
    // Where the host gives no loop points and rounds its positions to a grid of ticks, the
    // block's last samples, within a tick of where the next block starts: a step there waits
    // for the next block, whose position plays it or has wrapped away from it (a host may end
    // a block on a loop's end it does not tell of, which the count, off by the rounding, may
    // have passed). A host that gives exact positions, or its loop points, has every step
    // played on its sample. The first sample of a part always plays what it reaches.
    int tail = to;
    if (blockEnd && host.getHostTick() > 0.0 && !host.isLoopGiven())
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
                host.moveNextBlockStart (releasePosition - position);
            }
            // A host already past the beat (a stale tempo caught up) has the pattern start on
            // the beat all the same, and then play on to its position: through each whole beat
            // it passed over too, so the steps stay on its beats.
            const bool pastTheBeat = position > releasePosition + beatRounding;
            player.tick ((float) phaseOf (pastTheBeat ? releasePosition : std::max (position, releasePosition)), output, s);
            hasPlayed = true;
            playedTo = pastTheBeat ? releasePosition : std::max (position, releasePosition);
            if (pastTheBeat)
                passBeats (releasePosition, position, output, s);
            else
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

[[gnu::noinline, gnu::cold]] void HostGridPlayer::playWaitEdge (int sample, double base, juce::MidiBuffer& output) noexcept
{
    // The tail's first sample crosses where the wait begins (waitFrom: a tick and half a sample
    // before the block's end): what lies before that there is no step the host can wrap away
    // from, and plays on its sample; the rest of the sample waits with the tail. (Up to the
    // rounding of a host's sums below it, so the player's phase does not round onto a step that
    // waits.)
    const double edge = waitFrom - beatRounding;
    if (!(edge < sample * host.getBeatsPerSample() + base))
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

[[gnu::noinline, gnu::cold]] void HostGridPlayer::playQuietTail (int from, int to, double base) noexcept
{
    // The tail plays only where nothing happens in it: the player moves its clocks on over it
    // where its ticks would do nothing else (the same with or without shortcuts); else it waits
    // (playWaitingTail).
    const double beatsPerSample = host.getBeatsPerSample();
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

[[gnu::noinline, gnu::cold]] void HostGridPlayer::playWaitingTail (juce::MidiBuffer& output) noexcept
{
    // The last block's tail waited for the host's next position, and the host stops or
    // bypasses the plug-in instead. A stop or a bypass takes the host nowhere (no wrap away
    // from the tail): what the tail reached more than half a tick before its end (or more than
    // the count may be ahead of the host, where that is less) the host reached where it rounds
    // to the nearest tick (as Ardour does), and plays on this block's first sample, before the
    // stop's note-offs, late by the host's rounding at most (a tick: 0.26 ms at Ardour's 1/1,920
    // beat and 120 BPM). Nearer the end it is the host's to have reached or not. A
    // deactivation calls the plug-in no more: a tail waiting then is lost.
    if (!tailWaiting)
        return;
    tailWaiting = false;
    const double tick = host.getHostTick();
    const double reached = tailEnd - std::min (0.5 * tick, tailLead);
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

[[gnu::noinline]] int HostGridPlayer::waitAtEnd (int from, int to, double base, juce::MidiBuffer& output) noexcept
{
    // The first sample that may hold a step the host has not reached by the block's end, where
    // it may wrap: the count is ahead of it by its tick at most, or by less where its positions
    // have told where inside its tick it is (HostTimeline::getCountLead); and a host counting
    // samples ends a block on the sample nearest its loop's end (that end up to half a sample
    // before the block's). A step on an earlier sample is in this block.
    const double wait = host.getCountLead();
    tailLead = wait;
    const double beatsPerSample = host.getBeatsPerSample();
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

[[gnu::noinline, gnu::cold]] bool HostGridPlayer::waitsWhole (int from, double base, juce::MidiBuffer& output) noexcept
{
    // What falls between what has been played and the part's first sample plays on that
    // sample (the player is brought to the sample before it), and the part waits; not where
    // the host ran on into another beat. Where the host's rounding put it a hair behind what
    // has been played, nothing falls between: the part waits all the same.
    const double before = (from - 1) * host.getBeatsPerSample() + base;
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

[[gnu::noinline, gnu::cold]] void HostGridPlayer::passBeats (double from, double to, juce::MidiBuffer& output,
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

// The sequencer runs on held notes

void HostGridPlayer::playOnHeldNotes (BlockKind kind, int numSamples, juce::MidiBuffer& output, const HostBlockEvents& events) noexcept
{
    if (!sequencerRunning)
        return;

    const bool quantised = events.quantisationMode == quantisationOn;
    const bool freeStart = !quantised;
    // The time-code clock takes the phase from the host's position while the host plays.
    const bool phaseFromHost = clockMode == Mode::timeCode && host.isHostPlaying();
    const double blockPosition = host.getBlockPosition();
    const double beatsPerSample = host.getBeatsPerSample();

    int first = 0;
    if (!wasSequencerRunning)
    {
        stopPlayback (output, false, 0);
        beatOfWait = wholeBeatOf (blockPosition);
        if (quantised)
            waitForBeat = host.isHostPlaying() && std::abs (blockPosition - std::round (blockPosition)) > positionTolerance;
        else
            first = std::clamp (events.firstNoteOffset, 0, numSamples);

        if (phaseFromHost && freeStart)
            phaseOffset = phaseOf (blockPosition);
    }
    else if (phaseFromHost && freeStart && kind == BlockKind::jump)
    {
        // A jump of the host: the phase carries on across it.
        phaseOffset = phaseOf (phaseOffset + (blockPosition - wholeBeatOf (blockPosition)));
    }

    int ticks = 0;
    for (int s = first; s < numSamples; ++s)
    {
        const double position = host.positionAt (s);

        if (waitForBeat)
        {
            if (wholeBeatOf (position) == beatOfWait)
                continue;
            waitForBeat = false;
        }
        else if (restartOnBeat && host.isHostPlaying() && wholeBeatOf (position) != beatOfWait)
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

void HostGridPlayer::startAt (double position) noexcept
{
    waitingForStart = true;
    releasePosition = startBeatOf (position);
    hasPlayed = false;
}

void HostGridPlayer::endPatternAt (juce::MidiBuffer& output, int sampleOffset) noexcept
{
    player.tick (-1.0f, output, sampleOffset);
    player.running = 0;
    hasPlayed = false;
}

void HostGridPlayer::stopPlayback (juce::MidiBuffer& output, bool allNotesOff, int sampleOffset) noexcept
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

void HostGridPlayer::bypass (juce::MidiBuffer& output) noexcept
{
    if (wasSequencerRunning)
    {
        playWaitingTail (output);
        stopPlayback (output, true, 0);
    }
    tailWaiting = false;

    sequencerRunning = false;
    wasSequencerRunning = false;
    waitingForStart = false;
    waitForBeat = false;
    restartOnBeat = false;
}
} // namespace varnix
