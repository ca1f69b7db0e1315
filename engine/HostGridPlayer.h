#pragma once

#include "engine/HostBlockKind.h"
#include "engine/HostTimeline.h"
#include "engine/KeyboardState.h"
#include "engine/SequencerPlayer.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace varnix
{
/** What the processor's MIDI input routing found in this block. */
struct HostBlockEvents
{
    /** Sample of the block's first note-on fed to the keyboard; 0 when none. */
    int firstNoteOffset = 0;
    /** A controller 120 or 123 arrived. */
    bool stopRequestSeen = false;
    /** The processor's copy of "quatisation-mode": 1 on (beat sync), 2 off. */
    int quantisationMode = 2;
};

/** What plays: the pattern's steps on the host's timeline (HostTimeline), one
    SequencerPlayer::tick per sample on which the sequencer runs. While the sequencer follows
    the host, the steps whose beats the block crosses play, each once, on the sample where it
    crosses; a start, a jump or a wrap (the block's kind, BlockKind) plays the pattern from its
    beginning at the next whole beat, or on the position where that is one.

    Where the host gives no loop points and rounds its positions to a grid of ticks (its last
    positions fall on one), a step of the pattern within a tick of the block's end waits for
    the next block: there the host's position plays it, or has wrapped away from it (a block
    shorter than a tick waits whole: what its first sample reaches plays in the next block).
    A stop or a bypass next plays it on its first sample, before the stop's note-offs; a jump
    (an untold wrap is one) does not. A host that gives exact positions, or its loop points,
    has every step played on its sample.

    Both clocks (the setting sequencer_transport_mode) follow these rules while the sequencer
    follows the host. They differ only where it runs on held notes ("note on"): the
    sample-rate clock counts the pattern's beats from the first held note, the time-code
    clock takes them from the host's position while it plays.

    On the audio thread: never allocates, locks, logs or waits; MIDI goes into the buffer the
    caller reserved. */
class HostGridPlayer
{
public:
    using Mode = HostClockMode;

    /** A start this close to a whole beat is on it. */
    static constexpr double positionTolerance = 1.0e-4;
    /** transport-mode: the sequencer runs while notes are held. */
    static constexpr int transportNoteOn = 2;

    HostGridPlayer (SequencerPlayer& playerToDrive, KeyboardState& keyboardToUse, HostTimeline& timeline) noexcept
        : player (playerToDrive), keyboard (keyboardToUse), host (timeline)
    {
    }

    /** From prepareToPlay: the sequencer stopped with the host's processing. */
    void prepare (Mode mode) noexcept;
    /** Every sample ticked (no run of them handed to the player whole). */
    void takeNoShortcuts() noexcept { shortcuts = false; }

    /** The host started or stopped playing in this block (or a stop was asked for): what
        changes with it. True where the host's run ends (the timeline forgets it). */
    bool followEdges (const HostBlockEvents& events) noexcept;

    /** Plays the block, placed by the timeline, of this kind. */
    void play (BlockKind kind, int numSamples, juce::MidiBuffer& output, const HostBlockEvents& events) noexcept
    {
        const bool followsTheHost = keyboard.getTransportMode() != transportNoteOn;
        sequencerRunning = followsTheHost ? host.isHostPlaying() : keyboard.getHeldCount() > 0;
        if (!sequencerRunning && wasSequencerRunning)
        {
            playWaitingTail (output);
            stopPlayback (output, true, 0);
        }
        tailWaiting = false;

        if (followsTheHost)
        {
            if (sequencerRunning)
                playHostGrid (kind, numSamples, output);
        }
        else
            playOnHeldNotes (kind, numSamples, output, events);

        wasSequencerRunning = sequencerRunning;
    }

    /** Stops the player (its note-offs at sampleOffset) and forgets any waiting start; with
        allNotesOff also controller 123 on channel 1 there. */
    void stopPlayback (juce::MidiBuffer& output, bool allNotesOff, int sampleOffset) noexcept;

    /** The plug-in is bypassed: a running sequencer stops as at a transport stop (its
        note-offs and controller 123 at sample 0). */
    void bypass (juce::MidiBuffer& output) noexcept;

    bool isSequencerRunning() const noexcept { return sequencerRunning; }

    /** What the last block's tail left waiting, where the host stops or bypasses the plug-in
        instead of giving its next position. */
    void playWaitingTail (juce::MidiBuffer& output) noexcept;

private:
    void startAt (double position) noexcept;
    void endPatternAt (juce::MidiBuffer& output, int sampleOffset) noexcept;

    /** While the sequencer runs and follows the host. */
    void playHostGrid (BlockKind kind, int numSamples, juce::MidiBuffer& output) noexcept;
    void tickPart (int from, int to, double base, bool blockEnd, juce::MidiBuffer& output) noexcept;
    void passBeats (double from, double to, juce::MidiBuffer& output, int sample) noexcept;
    int waitAtEnd (int from, int to, double base, juce::MidiBuffer& output) noexcept;
    bool waitsWhole (int from, double base, juce::MidiBuffer& output) noexcept;
    void playWaitEdge (int sample, double base, juce::MidiBuffer& output) noexcept;
    void playQuietTail (int from, int to, double base) noexcept;
    void playOnHeldNotes (BlockKind kind, int numSamples, juce::MidiBuffer& output, const HostBlockEvents& events) noexcept;

    SequencerPlayer& player;
    KeyboardState& keyboard;
    HostTimeline& host;

    Mode clockMode = Mode::sampleRate;
    bool shortcuts = true; // cleared by takeNoShortcuts

    // The pattern on the host's grid.
    bool sequencerRunning = false;
    bool wasSequencerRunning = false;
    bool waitingForStart = false; // a start waits for releasePosition
    double releasePosition = 0.0;
    bool hasPlayed = false;       // playedTo holds the host position of the last tick
    double playedTo = 0.0;
    double waitFrom = 0.0;        // where a block's tail waits from (waitAtEnd)
    bool tailWaiting = false;     // the last block's tail waited for the host's next position
    double tailEnd = 0.0;         // ... up to this position
    double tailLead = 0.0;        // ... where the host may be this much behind the count

    // Held notes ("note on").
    double phaseAccumulator = 0.0; // beats counted since the run started
    double phaseOffset = 0.0;      // subtracted from the host position by the time-code clock
    double lastPhase = -1.0;       // last phase the time-code clock gave the player; -1 after a stop
    bool waitForBeat = false;      // a quantised run waits for the host's next whole beat
    bool restartOnBeat = false;    // the running sequencer restarts at the next whole beat
    double beatOfWait = 0.0;       // the whole beat the wait or the restart started in
};
} // namespace varnix
