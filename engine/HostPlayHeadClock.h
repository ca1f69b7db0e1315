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

    The host's position is the timeline. Per block (advance) the clock checks what the host
    gave (readHostPosition), tells what kind of block it is, in this order:

    1. a start: the transport starts, a bypass ends, the host was prepared again;
    2. a pending wrap: the last block ran up to the end of the loop it gave, and the host is
       back at the loop's start;
    3. a jump: the position is ahead of where the count ran on to by jumpDistance (a step)
       plus three times what the count ran in the last block (the host at four times its
       tempo), or behind it by jumpDistance plus three quarters of that (the host at a quarter
       of its tempo), or more (maxDrift at most of the count);
    4. playing on: anything else (a host off its own tempo is followed, never restarted);

    places a wrap inside the block only where the host gives loop points, ticks the block's
    parts (a start, or a wrap, plays the pattern from its beginning at the next whole beat,
    or on the position where that is one), and notes where the next block should start.

    Inside a block the host moves at its tempo or, where its positions have moved at another
    rate (a quarter to four times the tempo) for half a second or more without a break (a move
    is one: isMove; a block without a position is none), at that rate: where both halves of that span moved away
    from the tempo the same way, by more than the host's positions scatter (a wobble, a
    coarse rounding: strays from the count both ways) and more than twice its tick (each
    half by more than the tick it showed as it gave that half's positions: a rounding made finer
    is no rate), and the rate foretold its last positions better than the tempo. A rate that changes (a ramp)
    bends on as the parabola through three of those positions does, where that bend lies
    beyond the positions' wobble and tick, by an eighth of the rate at most.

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

    /** A move of the host's position by this much (a sixteenth), plus three times what the
        count ran in the last block (ahead) or three quarters of it (behind), maxDrift of it at
        most, or more is a jump. */
    static constexpr double jumpDistance = 0.25;
    static constexpr double maxDrift = 8.0; // beats
    /** The host's positions are followed at their own rate, rather than at its tempo, where
        they move away from the tempo by this many beats or more over rateSpan or longer. */
    static constexpr double rateDrift = 1.0 / 256.0;
    static constexpr double rateSpan = 0.5; // seconds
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

    /** From here on the clock takes none of its shortcuts: every block placed by the whole of
        the rules (not the short way of a block that plays on where the count expected it), and
        every sample it plays ticked (no run of them handed to the player whole; the samples a
        step waits in at a block's end are the same either way). What it plays must be what
        the shortcuts play: the tests compare the two. Not while a block runs. */
    void takeNoShortcuts() noexcept { shortcuts = false; }

    Mode getMode() const noexcept { return clockMode; }
    bool isHostPlaying() const noexcept { return hostPlaying; }
    bool isSequencerRunning() const noexcept { return sequencerRunning; }
    double getTempo() const noexcept { return tempoBpm; }
    /** The beats per sample the last block ran at. */
    double getBeatsPerSample() const noexcept { return beatsPerSample; }
    /** Where the host was at the first sample of the last block. */
    double getHostPosition() const noexcept { return blockPosition; }

private:
    enum class BlockKind
    {
        start,
        pendingWrap,
        jump,
        playingOn
    };

    /** Where the host is at the block's first sample, and how fast it moves. */
    void placeBlock (int numSamples) noexcept;
    void placeOtherBlock (int numSamples) noexcept;
    void noteCountsPosition() noexcept;
    BlockKind classifyBlock() const noexcept;
    bool repeatsTheStart() const noexcept;
    double jumpWindow (bool back) const noexcept;
    void followHostRate (bool newRun) noexcept;
    double hostRateAt (int numSamples) const noexcept;
    bool isMove (double stray) const noexcept;
    double hostRateAt (double position) const noexcept;
    void noteStray (double stray) noexcept;
    void forgetStrays() noexcept;
    void noteTickGrid() noexcept;
    void placeWrap (bool start, int numSamples) noexcept;
    void handleEdges (const BlockEvents& events) noexcept;
    void startAt (double position) noexcept;
    void endPatternAt (juce::MidiBuffer& output, int sampleOffset) noexcept;

    void playHostGrid (int numSamples, juce::MidiBuffer& output) noexcept;
    void tickPart (int from, int to, double base, bool blockEnd, juce::MidiBuffer& output) noexcept;
    void passBeats (double from, double to, juce::MidiBuffer& output, int sample) noexcept;
    int waitAtEnd (int from, int to, double base, juce::MidiBuffer& output) noexcept;
    bool waitsWhole (int from, double base, juce::MidiBuffer& output) noexcept;
    void playWaitEdge (int sample, double base, juce::MidiBuffer& output) noexcept;
    void playQuietTail (int from, int to, double base) noexcept;
    void playWaitingTail (juce::MidiBuffer& output) noexcept;
    void playOnHeldNotes (int numSamples, juce::MidiBuffer& output, const BlockEvents& events) noexcept;

    double positionAt (int sample) const noexcept;

    SequencerPlayer& player;
    KeyboardState& keyboard;

    Mode clockMode = Mode::sampleRate;
    double sampleRate = fallbackSampleRate;
    bool shortcuts = true; // cleared by takeNoShortcuts

    // What the host gave for this block (readHostPosition).
    bool hostPlaying = false;
    bool wasHostPlaying = false;
    bool positionGiven = false;
    double givenPosition = 0.0;
    double tempoBpm = 120.0;
    double tempoPerSample = 120.0 / 60.0 / fallbackSampleRate; // the tempo in beats per sample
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

    double countSinceGiven = 0.0;   // beats the count ran since the host's last position
    double blockCount = 0.0;        // ... in the last block
    int longestSinceGiven = 0;      // the host's longest block since its last position (samples)
    bool lastReachedLoopEnd = false; // the last block ran from before its loop's end up to it
    bool heldAtLoopEnd = false;      // the host gave its loop's end again after the count wrapped

    // The rate the host's positions move at: two of its positions since the last break, the
    // older one rateSpan or more before the newest where the host has played that long.
    struct Anchor
    {
        std::int64_t sample = 0;
        double position = 0.0;
        double tick = 0.0; // the host's tick (hostTick) as it gave the position
    };
    Anchor rateFrom, rateMid, rateNext, lastGiven;
    void followRamp (double rate, Anchor from, Anchor to) noexcept;
    void followRamp (Anchor first, Anchor from, Anchor to) noexcept;
    Anchor rampFrom; // on a ramp followed at once: the host's position before the last
    std::int64_t rateStepSamples = 0; // samples between the three (half rateSpan)
    std::int64_t rateLookSamples = 0; // samples before the rate is looked at anew
    bool anchored = false;
    double anchorTempo = 0.0; // the tempo given where the anchor was set; 0: a move set it
    bool rateForetold = false; // the rate foretold the host's last position better than its tempo
    bool curvePending = false; // the anchor's tempo and one position told a curve: from
    Anchor curveFrom;          // curveFrom on at anchorTempo, bending by curveBend a sample;
    double curveBend = 0.0;    // the host's next position tells whether it foretold that one
    double hostRate = 0.0; // beats per sample the host's positions move at; 0: its tempo's
    double rateBend = 0.0; // ... and how it changes, per sample, from rateSince on
    std::int64_t rateSince = 0;
    std::array<double, 16> scatter {}; // the last positions' strays from the count, either way
    int positionsOnTicks = 0; // the host's last positions in a row on a grid of ticks (3: or more)
    double finestTick = 0.0;  // ... the finest grid one of them lies on
    long long lastTicks = 0;  // ... the last of them, in ticks
    double rateSlope = 0.0; // or, on a ramp followed at once: how it changes per beat from slopeFrom on
    double slopeFrom = 0.0;
    double hostTick = 0.0; // the grid the host rounds its positions to; 0: none seen
    std::size_t strayIndex = 0;
    int zeroStrays = 16; // the last strays in a row that were none (all of them: nothing to note)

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
