#include "engine/HostPlayHeadClock.h"

#include <algorithm>

namespace varnix
{
HostPlayHeadClock::HostPlayHeadClock (SequencerPlayer& playerToDrive, KeyboardState& keyboardToUse) noexcept
    : keyboard (keyboardToUse), grid (playerToDrive, keyboardToUse, timeline)
{
}

void HostPlayHeadClock::prepare (double newSampleRate, int, int sequencerTransportMode) noexcept
{
    clockMode = sequencerTransportMode == 2 ? Mode::timeCode : Mode::sampleRate;
    timeline.prepare (newSampleRate, clockMode);
    grid.prepare (clockMode);

    // A key held as the host stopped processing may have been released meanwhile: held notes
    // are released, and keep no sequencer running.
    keyboard.releaseHeldNotes();
}

void HostPlayHeadClock::advance (int numSamples, juce::MidiBuffer& output, const BlockEvents& events) noexcept
{
    numSamples = std::max (0, numSamples);

    // Where the host is, and what kind of block this is: most blocks play on where the count
    // expected them. (A block in which the host does not play is none; what plays does not ask.)
    const bool hostPlaying = timeline.isHostPlaying();
    BlockKind kind = BlockKind::playingOn;
    if (!hostPlaying)
        timeline.placeStopped();
    else if (!timeline.placesAsCounted (numSamples))
        kind = placeOtherBlock (numSamples);

    // A start, a stop, or the host stopped: what changes with it (most blocks play on).
    keyboard.setTransportActive (hostPlaying);
    if (!(hostPlaying && timeline.wasPlaying()))
    {
        // At a stop, what the last block's tail left waiting plays first: the stop's edges
        // forget a start that waited in it.
        if (!hostPlaying)
            grid.playWaitingTail (output);
        if (grid.followEdges (events))
            timeline.forgetRun();
    }

    // What plays.
    grid.play (kind, numSamples, output, events);
    timeline.endBlock (numSamples);
}

[[gnu::noinline]] BlockKind HostPlayHeadClock::placeOtherBlock (int numSamples) noexcept
{
    // What the host's position tells first (its tick, a position still on its loop's end),
    // then the kind of block from the facts, then where the host is by that kind.
    timeline.checkPosition();
    const BlockKind kind = timeline.facts().classifyBlock();
    timeline.placeBlock (kind, numSamples);
    return kind;
}

void HostPlayHeadClock::stopPlayback (juce::MidiBuffer& output, bool allNotesOff, int sampleOffset) noexcept
{
    grid.stopPlayback (output, allNotesOff, sampleOffset);
}

void HostPlayHeadClock::bypass (juce::MidiBuffer& output) noexcept
{
    grid.bypass (output);

    keyboard.releaseHeldNotes();
    keyboard.setTransportActive (false);

    // The host's transport goes on behind the bypass (followBypassedBlock): the first block
    // played after it is a start, wherever the host is then.
    timeline.bypass();
}

void HostPlayHeadClock::followBypassedBlock (int numSamples) noexcept
{
    timeline.followBypassedBlock (numSamples);
}
} // namespace varnix
