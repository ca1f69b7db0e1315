#pragma once

#include "engine/HostBlockKind.h"
#include "engine/HostGridPlayer.h"
#include "engine/HostTimeline.h"
#include "engine/KeyboardState.h"
#include "engine/SequencerPlayer.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace varnix
{
/** The stand-alone edition's transport: turns the host's play head into beat phases for the
    step player, one SequencerPlayer::tick per sample on which the sequencer runs.

    The host's position is the timeline. Per block (advance) the clock asks its three parts in
    order: where the host is (HostTimeline: the checked values readHostPosition took, to the
    beat at every sample of the block and where the next one should start), what kind of
    block it is (BlockFacts::classifyBlock: a start, a pending wrap, a jump or playing on), and
    what plays (HostGridPlayer: the steps whose beats the block crosses, on their samples).

    Per block, on the audio thread: readHostPosition, then (after the MIDI input has fed the
    keyboard) advance. Both never allocate, lock, log or wait; MIDI goes into the buffer the
    caller reserved; a block's work is bounded by its samples, whatever the host gives.
    prepare runs while the host keeps processing stopped. */
class HostPlayHeadClock
{
public:
    /** The clock the global setting sequencer_transport_mode selects: 2 is the time code,
        anything else the sample rate. */
    using Mode = HostClockMode;

    // The values a host can really give; what lies outside is not used (HostTimeline).
    static constexpr double minTempo = HostTimeline::minTempo; // beats per minute
    static constexpr double maxTempo = HostTimeline::maxTempo;
    static constexpr double minSampleRate = HostTimeline::minSampleRate; // Hz; outside: fallbackSampleRate
    static constexpr double maxSampleRate = HostTimeline::maxSampleRate;
    static constexpr double fallbackSampleRate = HostTimeline::fallbackSampleRate;
    static constexpr double positionLimit = HostTimeline::positionLimit; // beats either side of zero
    static constexpr double minLoopLength = HostTimeline::minLoopLength;

    /** A jump: BlockFacts::jumpWindow. */
    static constexpr double jumpDistance = BlockFacts::jumpDistance;
    static constexpr double maxDrift = BlockFacts::maxDrift; // beats
    /** The host's own rate: HostTimeline. */
    static constexpr double rateDrift = HostTimeline::rateDrift;
    static constexpr double rateSpan = HostTimeline::rateSpan; // seconds
    /** A start this close to a whole beat is on it. */
    static constexpr double positionTolerance = HostGridPlayer::positionTolerance;

    /** What the processor's MIDI input routing found in this block. */
    using BlockEvents = HostBlockEvents;

    HostPlayHeadClock (SequencerPlayer& playerToDrive, KeyboardState& keyboardToUse) noexcept;

    /** From prepareToPlay. A changed sequencer_transport_mode takes effect here only. */
    void prepare (double sampleRate, int blockSize, int sequencerTransportMode) noexcept;

    /** Reads the play head. Without a play head, or when it gives no position information,
        nothing changes: the block runs on from where the last one left the host. */
    void readHostPosition (juce::AudioPlayHead* playHead) { timeline.read (playHead); }
    void readHostPosition (const juce::Optional<juce::AudioPlayHead::PositionInfo>& position) noexcept
    {
        timeline.read (position);
    }

    /** The host started playing in this block: the MIDI input drops the block's note-offs. */
    bool hostStartedInThisBlock() const noexcept { return timeline.hostStartedInThisBlock(); }

    /** Runs the block's samples. */
    void advance (int numSamples, juce::MidiBuffer& output, const BlockEvents& events) noexcept;

    /** Stops the player (its note-offs at sampleOffset) and forgets any waiting start; with
        allNotesOff also controller 123 on channel 1 there. */
    void stopPlayback (juce::MidiBuffer& output, bool allNotesOff, int sampleOffset) noexcept;

    /** The plug-in is bypassed: a running sequencer stops as at a transport stop (its
        note-offs and controller 123 at sample 0), and the first block played after the
        bypass is a start, wherever the host is then. The held notes are released: their
        note-offs pass the plug-in by. */
    void bypass (juce::MidiBuffer& output) noexcept;

    /** A bypassed block (after readHostPosition): the host runs on over it. */
    void followBypassedBlock (int numSamples) noexcept;

    /** From here on the clock takes none of its shortcuts: every block placed by the whole of
        the rules (not the short way of a block that plays on where the count expected it), and
        every sample it plays ticked (no run of them handed to the player whole; the samples a
        step waits in at a block's end are the same either way). What it plays must be what
        the shortcuts play: the tests compare the two. Not while a block runs. */
    void takeNoShortcuts() noexcept
    {
        timeline.takeNoShortcuts();
        grid.takeNoShortcuts();
    }

    Mode getMode() const noexcept { return clockMode; }
    bool isHostPlaying() const noexcept { return timeline.isHostPlaying(); }
    bool isSequencerRunning() const noexcept { return grid.isSequencerRunning(); }
    double getTempo() const noexcept { return timeline.getTempo(); }
    /** The beats per sample the last block ran at. */
    double getBeatsPerSample() const noexcept { return timeline.getBeatsPerSample(); }
    /** Where the host was at the first sample of the last block. */
    double getHostPosition() const noexcept { return timeline.getBlockPosition(); }

private:
    BlockKind placeOtherBlock (int numSamples) noexcept;

    KeyboardState& keyboard;
    HostTimeline timeline;
    HostGridPlayer grid;
    Mode clockMode = Mode::sampleRate;
};
} // namespace varnix
