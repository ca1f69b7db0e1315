#pragma once

#include "engine/KeyboardState.h"
#include "engine/SequencerPlayer.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace varnix
{
/** The stand-alone edition's transport: turns the host's play head into beat phases for the
    step player, one SequencerPlayer::tick per sample on which the sequencer runs.

    Two clocks, chosen when the host prepares: the sample-rate clock counts samples at the
    host's tempo and uses the host position only to place a start on the beat grid; the
    time-code clock takes the phase from the host position itself, so tempo changes, jumps and
    loops of the host carry straight into the pattern, and counts samples only while held notes
    run the sequencer with the host stopped.

    Per block, on the audio thread: readHostPosition, then (after the MIDI input has fed the
    keyboard) advance. Both never allocate, lock, log or wait; MIDI goes into the buffer the
    caller reserved. prepare runs while the host keeps processing stopped. */
class HostPlayHeadClock
{
public:
    /** The clock the global setting sequencer_transport_mode selects: 2 is the time code,
        anything else the sample rate. */
    enum class Mode
    {
        timeCode = 1,
        sampleRate = 2
    };

    static constexpr double noPosition = -99.0; // the mark of an absent position in every position field
    static constexpr double positionTolerance = 1.0e-4; // closer than this to a whole beat is on the beat

    /** What the processor's MIDI input routing found in this block. */
    struct BlockEvents
    {
        /** Sample of the block's first note-on fed to the keyboard; 0 when none. */
        int firstNoteOffset = 0;
        /** A controller 120 or 123 arrived. */
        bool stopRequestSeen = false;
        /** The processor's copy of "quatisation-mode": 1 on (beat sync), 2 off. */
        int quantisationMode = 2;
    };

    HostPlayHeadClock (SequencerPlayer& playerToDrive, KeyboardState& keyboardToUse) noexcept;

    /** From prepareToPlay. A changed sequencer_transport_mode takes effect here only. */
    void prepare (double sampleRate, int blockSize, int sequencerTransportMode) noexcept;

    /** Reads the play head into the transport fields. Without a play head, or when it gives
        no position, every field keeps its value; the next advance then runs the host's
        position on from where the last one left it. */
    void readHostPosition (juce::AudioPlayHead* playHead);
    void readHostPosition (const juce::Optional<juce::AudioPlayHead::PositionInfo>& position) noexcept;

    /** The host started playing in this block: the MIDI input drops the block's note-offs. */
    bool hostStartedInThisBlock() const noexcept { return hostPlaying && !wasHostPlaying; }

    /** Runs the block's samples: start and stop edges, then the clock chosen in prepare.

        The host's position is the host's: where the block gives none while the host plays
        (an LV2 host sends it only when its transport changes), the position runs on from the
        last one at the tempo. Where the sample-rate clock finds the position elsewhere than
        the last block left it (a locate, a jump, a dropout of the host), it starts again
        there as at a transport start: the sequencer's notes end and the pattern starts from
        its beginning on the host's beat grid. */
    void advance (int numSamples, juce::MidiBuffer& output, const BlockEvents& events) noexcept;

    /** Resets the clock and stops the player (its note-offs at sampleOffset); with
        allNotesOff also controller 123 on channel 1 there. */
    void stopPlayback (juce::MidiBuffer& output, bool allNotesOff, int sampleOffset) noexcept;

    /** The plug-in is bypassed: a running sequencer stops as at a transport stop (its
        note-offs and controller 123 at sample 0), and the first block played after the
        bypass starts as at a transport start, on the host's beat grid. The held notes are
        released: their note-offs pass the plug-in by. */
    void bypass (juce::MidiBuffer& output) noexcept;

    /** A bypassed block (after readHostPosition): the host's position runs on over it, so
        that the first block played after the bypass knows where the host is, also from a
        host that gives no position then. */
    void followBypassedBlock (int numSamples) noexcept;

    Mode getMode() const noexcept { return clockMode; }
    bool isHostPlaying() const noexcept { return hostPlaying; }
    bool isSequencerRunning() const noexcept { return sequencerRunning; }
    double getTempo() const noexcept { return tempoBpm; }
    double getHostPosition() const noexcept { return hostPpq; }

private:
    /** Where the next block starts, for a host that gives no position then. */
    void expectNextBlock (int numSamples, double beatsPerSample) noexcept;
    /** This block's position, off the last block's count, is where a host playing on leaves
        it: a tempo change inside that block, or a host whose tempo is not the one it gives. */
    bool isRunningOn() const noexcept;
    /** The count's tempo and its shift (countShift) from this block's position. */
    void followTheHostsAdvance (double offBy) noexcept;
    /** After a jump or a stop: what the count followed of the host is forgotten. */
    void forgetTheHostsAdvance() noexcept;
    /** Takes up the countShift; returns the samples of this block in which the
        count waits for the host. */
    int takeUpHostAdvance (int numSamples, double samplesPerBeat) noexcept;
    void handleEdges (const BlockEvents& events) noexcept;
    void advanceUnsynced (int numSamples, juce::MidiBuffer& output, const BlockEvents& events) noexcept;
    void advanceSynced (int numSamples, juce::MidiBuffer& output, const BlockEvents& events) noexcept;
    void tickPlayer (double phase, juce::MidiBuffer& output, int sampleOffset) noexcept;
    bool isOffBeat (double position) const noexcept;

    SequencerPlayer& player;
    KeyboardState& keyboard;

    // Audio thread only (and prepare, which the host calls while processing is stopped).
    bool sequencerRunning = false;
    bool wasSequencerRunning = false;
    double phaseAccumulator = noPosition;         // free-running beat phase counted in samples
    double previousPhaseAccumulator = noPosition; // its value before the last advance
    bool hostPlaying = false;
    bool wasHostPlaying = false;
    double hostPpq = noPosition;     // host position (quarter notes) while playing
    double previousPpq = noPosition; // of the previous block, or the start position
    double nextBeat = noPosition;    // a waiting start is released here
    double loopRestartBeat = noPosition;
    double expectedPpq = noPosition; // where the next block should start
    int expectedSamples = 0;         // the samples of the block that ran on to it
    double countShift = 0.0;         // beats the host ran on beyond the count, < 0 behind it
    double countDrift = 0.0;         // what the host ran on beyond the count, not yet taken up
    double lastOffBy = 0.0;          // the last block's position off where the count expected it
    double lastBlockTempoBpm = 120.0; // the tempo the host gave for the last block
    bool previousBlockHadPosition = false;
    bool measuringTempo = false;     // the count runs at the host's measured rate (measuredTempoBpm)
    double measuredTempoBpm = 120.0;
    bool positionGiven = false;      // the play head gave this block's position
    double loopStart = 0.0;
    double loopEnd = 0.0;
    bool hostLooping = false;
    Mode clockMode = Mode::sampleRate;
    double effectiveSampleRate = 0.0;
    double sampleRate = 0.0;
    int blockSize = 0;
    bool waitForBeat = false;
    double tempoBpm = 120.0;
    double phaseOffset = 0.0;   // subtracted from the host position by the time-code clock
    double lastPhase = 0.0;     // last phase the time-code clock gave the player; -1 after a stop
    bool restartOnBeat = false; // the running sequencer restarts at the next whole beat
};
} // namespace varnix
