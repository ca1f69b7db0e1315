#pragma once

#include "engine/KeyboardState.h"
#include "engine/SequencerPlayer.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <cstdint>

namespace varnix
{
/** The stand-alone edition's transport: turns the host's play head into beat phases for the
    step player, one SequencerPlayer::tick per sample on which the sequencer runs.

    The host's position is the timeline. Per block the clock knows where the host is at the
    block's first sample (its position, or, where the host gives none, where the last block
    ran on to) and how fast it moves (its tempo, or the rate its positions move at where they
    move steadily at another one), and so where it is at every sample of the block. The rules:

    - A start (the transport starts, a bypass ends, a jump) at position p plays the pattern
      from its beginning at p when p is on a whole beat, else at the next whole beat.
    - A position less than a step (jumpDistance) from where the last block ran on to is the
      host playing on: what it skipped over is played at the block's first sample, what it
      went back over is not played again. A step or more either way is a jump.
    - Loop points the host gives put the wrap at its sample inside the block: there the
      pattern starts at the loop's start, as from a host that started there. Without loop
      points a wrap is a jump.
    - Every value the host gives is checked (see the ranges below); what is out of range is
      not used.

    Both clocks (the setting sequencer_transport_mode) follow these rules while the sequencer
    follows the host. They differ only where it runs on held notes ("note on"): the
    sample-rate clock counts the pattern's beats from the first held note, the time-code
    clock takes them from the host's position while it plays.

    Per block, on the audio thread: readHostPosition, then (after the MIDI input has fed the
    keyboard) advance. Both never allocate, lock, log or wait; MIDI goes into the buffer the
    caller reserved; a block's work is bounded by its samples, whatever the host gives.
    prepare runs while the host keeps processing stopped. */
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

    // The values a host can really give; what lies outside is not used.
    static constexpr double minTempo = 1.0;           // beats per minute
    static constexpr double maxTempo = 1000.0;
    static constexpr double minSampleRate = 8000.0;   // Hz; outside: fallbackSampleRate
    static constexpr double maxSampleRate = 768000.0;
    static constexpr double fallbackSampleRate = 44100.0;
    static constexpr double positionLimit = 1.0e9;    // beats either side of zero
    static constexpr double minLoopLength = 1.0 / 16.0;

    /** A move of the host's position by this much (a sixteenth) or more is a jump. */
    static constexpr double jumpDistance = 0.25;
    /** A start this close to a whole beat is on it. */
    static constexpr double positionTolerance = 1.0e-4;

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

    /** Reads the play head. Without a play head, or when it gives no position information,
        nothing changes: the block runs on from where the last one left the host. */
    void readHostPosition (juce::AudioPlayHead* playHead);
    void readHostPosition (const juce::Optional<juce::AudioPlayHead::PositionInfo>& position) noexcept;

    /** The host started playing in this block: the MIDI input drops the block's note-offs. */
    bool hostStartedInThisBlock() const noexcept { return hostPlaying && !wasHostPlaying; }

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

    Mode getMode() const noexcept { return clockMode; }
    bool isHostPlaying() const noexcept { return hostPlaying; }
    bool isSequencerRunning() const noexcept { return sequencerRunning; }
    double getTempo() const noexcept { return tempoBpm; }
    /** The beats per sample the last block ran at. */
    double getBeatsPerSample() const noexcept { return beatsPerSample; }
    /** Where the host was at the first sample of the last block. */
    double getHostPosition() const noexcept { return blockPosition; }

private:
    /** Where the host is at the block's first sample, and how fast it moves. */
    void placeBlock (int numSamples) noexcept;
    [[gnu::noinline]] void placeMovedBlock (int numSamples) noexcept;
    double measuredRate (int numSamples) const noexcept;
    void noteAnchor() noexcept;
    void handleEdges (const BlockEvents& events) noexcept;
    void startAt (double position) noexcept;
    void endPatternAt (juce::MidiBuffer& output, int sampleOffset) noexcept;

    void playHostGrid (int numSamples, juce::MidiBuffer& output) noexcept;
    void playOnHeldNotes (int numSamples, juce::MidiBuffer& output, const BlockEvents& events) noexcept;

    double positionAt (int sample) const noexcept;

    SequencerPlayer& player;
    KeyboardState& keyboard;

    Mode clockMode = Mode::sampleRate;
    double sampleRate = fallbackSampleRate;

    // What the host gave for this block (readHostPosition).
    bool hostPlaying = false;
    bool wasHostPlaying = false;
    bool positionGiven = false;
    double givenPosition = 0.0;
    double tempoBpm = 120.0;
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
    bool jumped = false;            // this block starts somewhere else than the last ran on to
    bool wrappedAtStart = false;    // ... at the loop's start, where the last block reached its end
    double wrapLoopStart = 0.0;     // that loop's start
    std::int64_t samplesPlayed = 0; // the host's samples since prepare

    // The rate the host's positions move at: a few of its positions since the last start.
    struct Anchor
    {
        std::int64_t sample = 0;
        double position = 0.0;
    };
    static constexpr int anchorCount = 16;
    std::array<Anchor, anchorCount> anchors {};
    int anchorsHeld = 0;
    int newestAnchor = -1;
    bool hostOffTheCount = false; // the host's positions left the count lately
    bool rateWasMeasured = false; // the last block ran at the rate its positions moved at

    // The pattern on the host's grid.
    bool sequencerRunning = false;
    bool wasSequencerRunning = false;
    bool waitingForStart = false; // a start waits for releasePosition
    double releasePosition = 0.0;
    bool hasPlayed = false;       // playedTo holds the host position of the last tick
    double playedTo = 0.0;
    int blocksSinceStart = 0;
    double startGivenPosition = 0.0; // the position the host gave as its transport started
    bool startPositionGiven = false;

    // Held notes ("note on").
    double phaseAccumulator = 0.0; // beats counted since the run started
    double phaseOffset = 0.0;      // subtracted from the host position by the time-code clock
    double lastPhase = -1.0;       // last phase the time-code clock gave the player; -1 after a stop
    bool waitForBeat = false;      // a quantised run waits for the host's next whole beat
    bool restartOnBeat = false;    // the running sequencer restarts at the next whole beat
    double beatOfWait = 0.0;       // the whole beat the wait or the restart started in
};
} // namespace varnix
