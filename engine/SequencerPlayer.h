#pragma once

#include "engine/Cell.h"
#include "engine/Fraction.h"
#include "engine/SectionOrder.h"
#include "engine/SequencerConfig.h"
#include "engine/TrackClock.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <cstdint>

namespace varnix
{
class KeyboardState;

/** Whether a note belongs to a record's scale: always when scaleBound is 0, else when its
    pitch class relative to the root is set in the 12-bit mask (a negative distance below
    the root counts as in the scale). */
bool isNoteInScale (int note, int root, bool scaleBound, int scaleNotes) noexcept;

/** The note offset scale notes (scaleBound) or semitones away: below for a negative offset
    (walking down to 0), above otherwise (walking up to 199); -1 when the walk leaves that
    range. An offset of 0 is the note itself. */
int offsetInScale (int offset, int note, int root, bool scaleBound, int scaleNotes) noexcept;

/** A note that is sounding (or being auditioned, or the first note of a note repeat). */
struct SoundingNote
{
    std::uint8_t active = 0;
    std::int32_t note = 0;
    std::int32_t velocity = 0;
    float duration = 0.0f; // percent
    std::int32_t scaleNotes = 0;
    std::uint8_t scaleBound = 0;
    std::int32_t root = 0;
    std::array<std::int32_t, 12> chordNotes { -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1 }; // -1 ends
    std::int32_t repeatCount = 0; // k of the transposition
    std::int32_t repeatTransposeStep = 0;
    std::int32_t repeatTransposeMode = 0; // 1 none, 2 up, 3 down

    void reset() noexcept
    {
        active = 0;
        chordNotes.fill (-1);
    }

    /** n moved repeatCount × repeatTransposeStep notes of this record's scale up (mode 3:
        down); n itself when there is nothing to move or the walk runs out of notes. */
    int transposeForRepeat (int n) const noexcept;
};

/** What the player calls on the audio thread when a pattern has played its bar count and
    another pattern should follow. A plain function and its context, so that calling it
    never allocates; the processor binds it once when it builds the player. */
struct PatternEndCallback
{
    void (*function) (void* context) = nullptr;
    void* context = nullptr;

    bool isSet() const noexcept { return function != nullptr; }
    void operator()() const
    {
        if (function != nullptr)
            function (context);
    }
};

/** The target an automation track sent to in the current run. */
struct AutomationOutputSlot
{
    std::int32_t mode = 0;
    std::int32_t number = 0;
    std::uint8_t active = 0;
};

/** The last value sent to one target; a free entry has number 0. */
struct SentAutomationValue
{
    std::int32_t mode = 0;
    std::int32_t number = 0;
    float value = -1.0f;
};

/** A 3-byte automation message. */
struct AutomationMessage
{
    std::uint8_t bytes[3] {};
};

/** Type 1 (MIDI controller): [0x80 | track channel, controller, value] with a value whose
    low byte exceeds 127 sent as 127; other types (device parameter): [0x80 | track
    channel, value, 0]. The channel nibble carries the track: min (track + 1, 15). */
AutomationMessage makeAutomationMessage (int type, int track, int number, int value) noexcept;

/** The audio-thread step player. It keeps the position of the master counter, of the eight
    step sections and of the eight automation tracks, a TrackClock for the notes and one per
    automation track, and turns the current SequencerConfig into note, chord and automation
    messages, one tick per sample.

    Only the audio thread calls it (the MIDI file export runs a private player offline). Its
    real-time rules: no allocation, no lock, no waiting, no logging; it writes only into the
    MIDI buffer it is given, whose owner reserves room for a block's worth of events. */
class SequencerPlayer
{
public:
    static constexpr int masterRecord = 0;
    static constexpr int firstSectionRecord = 1;    // 1..8: the sections in section order
    static constexpr int firstAutomationRecord = 9; // 9..16: the automation tracks
    static constexpr int positionCount = 17;

    /** keyboard may be null (no keyboard input: nothing transposes the notes). */
    explicit SequencerPlayer (SequencerConfig& configToPlay, KeyboardState* keyboardToUse = nullptr,
                              PatternEndCallback patternEndToCall = {}) noexcept;

    SequencerConfig& getConfig() noexcept { return config; }

    /** Binds the pattern-end callback; call before the audio thread runs the player. */
    void setPatternEndCallback (PatternEndCallback callback) noexcept { patternEnd = callback; }

    /** One sample: phase is the beat phase (0 <= phase < 1) while playing, -1 to stop.
        Messages go into midi at sampleOffset.

        Most samples only move the clocks on: a few comparisons against the earliest time at
        which any of the nine clocks has something to do (a step, a note event, an automation
        step) find those, and they leave the clocks behind, to be brought up to date exactly
        before the next tick that does work (or by catchUpClocks). */
    void tick (float phase, juce::MidiBuffer& midi, int sampleOffset) noexcept
    {
        if (canSkipTick (phase))
        {
            lastPhase = phase;
            clockPhase = phase;
            clocksBehind = 1;
            return;
        }
        tickWithWork (phase, midi, sampleOffset);
    }

    /** A run of ticks whose phases rise from fromPhase to toPhase (never falling, never
        wrapping): when none of them would do more than move the clocks on, they all happen
        at once and the result is true; otherwise nothing happens and the caller ticks them
        one by one. The phases in between need no look: what lets a tick pass at one phase
        lets it pass at any lower phase that is not below the previous tick's. */
    bool skipTicks (float fromPhase, float toPhase) noexcept
    {
        if (! (fromPhase <= toPhase) || ! canSkipTick (fromPhase) || ! canSkipTick (toPhase))
            return false;

        lastPhase = toPhase;
        clockPhase = toPhase;
        clocksBehind = 1;
        return true;
    }

    /** The same tick doing all of its work on every sample: what tick must be equal to,
        message for message (the tests compare the two). */
    void referenceTick (float phase, juce::MidiBuffer& midi, int sampleOffset) noexcept;

    // ---- offline render (the MIDI file export; message thread, never the audio thread) --
    /** One tick of an offline render into sequence at tick: the same playing tick as tick()
        runs, step for step and in the same order, with the export's rules in place of the
        live ones: no latency offset, no pattern chaining or pattern changes (the bar count
        never wraps, so reset mode 2 never restarts a section or a track), notes held back by
        the mute-notes switch alone, notes on channel 1, only the listed automation tracks in
        the order listed (a disabled one giving its step values when forceTrackValues is
        set), controller values as plain controller changes, and no target reserved for one
        track per tick. A player whose running mark (wasPlaying) is clear starts here.
        Writing into the sequence allocates. */
    void renderTick (float phase, juce::MidiMessageSequence& sequence, double tick, const juce::Array<int>& tracks,
                     bool forceTrackValues);

    /** One automation track of an offline render at one tick; wrappedNow: the master length
        was completed in this tick. */
    void renderAutomationTrack (int track, float phase, juce::MidiMessageSequence& sequence, double tick,
                                bool wrappedNow, bool forceTrackValues);

    /** The note output of an offline render: the live tick's releaseNoteEvent, releaseNote
        and playNote writing into a sequence. Each does nothing while the pattern's
        mute-notes switch is set. */
    void writePendingNoteOff (NoteEvent& event, juce::MidiMessageSequence& sequence, int midiChannel, double tick);
    void writeNoteRelease (juce::MidiMessageSequence& sequence, int midiChannel, double tick);
    void writePendingNoteOn (NoteEvent& event, juce::MidiMessageSequence& sequence, int midiChannel, double tick);

    /** Brings the clocks' positions, phases and flags to where the skipped ticks would have
        left them; for whoever reads the clocks between ticks. */
    void catchUpClocks() noexcept;

    /** Call before changing the player's positions or clocks from outside a tick (the
        player's own operations do it): catches the clocks up, and the next tick does its
        whole work. */
    void forgetSkipHorizon() noexcept;

    // ---- audition (called by the processor once per block, at sample offset 0) ---------
    /** Plays a step (1..16) as a note with its chord; a step number outside 1..16 is
        ignored. */
    void startStepPreview (int step, juce::MidiBuffer& midi) noexcept;
    void stopPreview (juce::MidiBuffer& midi) noexcept;

    SectionPosition& master() noexcept { return positions[masterRecord]; }
    SectionPosition& section (int s) noexcept { return positions[(size_t) (firstSectionRecord + s)]; }
    SectionPosition& automationPosition (int track) noexcept
    {
        return positions[(size_t) (firstAutomationRecord + track)];
    }

    // ---- timing -----------------------------------------------------------------------
    Fraction getNoteLength (int index, int numerator, int denominator) const noexcept;
    Fraction getPatternNoteLength() const noexcept;
    Fraction getAutomationNoteLength (int track) const noexcept;

    // ---- section order ----------------------------------------------------------------
    void resetPositions() noexcept;
    void startPlayback() noexcept;

    /** Chooses every next step that is unset or out of range; true when one was chosen (the
        note clock's next block is then refilled). */
    bool advanceSections() noexcept;

    /** After a pattern change: takes changed lengths, restarting where the pattern change
        mode or the reset modes say. */
    bool applySectionLengthChanges() noexcept;

    void moveToNextSteps() noexcept;
    void restartSections (int avoidOn, bool wrapped) noexcept;
    void updateFixedProbabilityCounter() noexcept;
    void holdRepeatSteps() noexcept;
    void resetAutomationTrack (int track) noexcept;

    // ---- notes ------------------------------------------------------------------------
    /** Loads the note clock's current block from the current positions. */
    void prepareNoteStep() noexcept;
    int computeStepNote (int pitchStep, int octaveStep) const noexcept;

    /** Semitones by which the keyboard input moves a step's note: from the held note that
        transposes (mode 2), the arpeggio note (mode 3) or entry index of the chord-play
        table (mode 4), relative to the pattern's root + 36; 0 when the keyboard is off or
        nothing is held. */
    int getKeyboardOffset (int index) noexcept;
    int transposeByKeyboard (int note, int index) noexcept;

    /** Ends the sounding note (and its chord) now. */
    void releaseNote (juce::MidiBuffer& midi, int midiChannel, int sampleOffset) noexcept;
    void playNote (NoteEvent& event, juce::MidiBuffer& midi, int midiChannel, int sampleOffset) noexcept;
    void releaseNoteEvent (NoteEvent& event, juce::MidiBuffer& midi, int midiChannel, int sampleOffset) noexcept;

    // ---- automation output -------------------------------------------------------------
    void processAutomationTracks (float phase, juce::MidiBuffer& midi, int sampleOffset, bool barEnded,
                                  bool wrappedOrChanged, bool patternChanged) noexcept;
    void sendStoppedAutomationValues (juce::MidiBuffer& midi, int sampleOffset) noexcept;
    void sendAutomationValue (juce::MidiBuffer& midi, int sampleOffset, int track, int mode, int number,
                              float value) noexcept;
    void storeSentAutomationValue (int mode, int number, float value) noexcept;
    /** The last value sent to a target; -1 when none is recorded. */
    float getSentAutomationValue (int mode, int number) const noexcept;
    bool isTargetUsedByOtherTrack (int mode, int number, int track) const noexcept;
    bool isTargetActive (int track, int mode, int number) const noexcept;
    /** The target of a track (mode 0 device parameter, 1 MIDI controller); false when the
        track has no target with a number above 0. */
    bool getAutomationTarget (int track, int& mode, int& number) const noexcept;

    // ---- state (audio thread, except where a cell says otherwise) ----------------------
    float lastPhase = 0.0f;
    ByteCell running; // set by the clock while the transport runs; read by the user interface
    std::uint8_t swingAlternate = 0;
    std::uint8_t playing = 0;
    std::uint8_t wasPlaying = 0;
    std::int32_t channel = 1; // MIDI channel of the notes, 1..16
    ByteCell linkReady;       // written by the message thread once the Max device is answered
    std::int32_t stoppedPattern = -1;
    std::int32_t currentPattern = -1;
    std::int32_t tickCount = 0;
    float startPhase = 0.0f;
    float automationOffset = 0.0f;
    std::uint8_t offsetMeasured = 0;
    IntCell barCounter { 1 }; // read by the user interface
    std::int32_t repeatRemaining = 0;
    std::int32_t repeatIndex = 0;
    std::int32_t repeatTransposeMode = 0;
    std::int32_t repeatTransposeStep = 0;
    std::int32_t repeatTransposeDelay = 0;
    std::uint8_t inRepeat = 0;
    std::uint8_t automationLearnActive = 0; // set by the processor's learn sweep (audio thread)
    std::int32_t previewStep = 0;           // step being auditioned (0 none)
    std::int32_t previewNote = -1;          // pitch auditioned by the processor (-1 none)
    Fraction stepPosition; // start of the current note step, beats since start

    TrackClock noteClock;
    std::array<TrackClock, automationTrackCount> automationClocks;
    std::array<SectionPosition, positionCount> positions;
    NoteEvent pendingNoteOff; // last note-off the note clock released (consumed = nothing to do)
    NoteEvent pendingNoteOn;
    SoundingNote sounding;
    /** The audition note. The processor's pitch audition fills it too: it must hold the
        note number that was sent, which stopPreview sends back as the note-off. */
    SoundingNote previewNoteRecord;
    SoundingNote repeatBase;
    std::array<AutomationOutputSlot, automationTrackCount> outputSlots {};
    std::array<SentAutomationValue, automationTrackCount> sentValues {};
    NoteLengthTable noteLengths;

private:
    bool canSkipTick (float phase) const noexcept
    {
        // A wrap of the beat, a phase of 1 or more, -1 (stop) and NaN all take the long way.
        if (skipReady == 0 || ! (phase >= clockPhase && phase < 1.0f))
            return false;
        if (policy.followsRunningFlag && running.get() == 0)
            return false;
        // Muted: every tick ends the sounding note, if there is one.
        if ((config.mute.get() | config.muteNotes.get()) != 0
            && (pendingNoteOff.consumed == 0 || sounding.active != 0 || repeatBase.active != 0))
            return false;

        // Below the horizons (prepareSkipHorizon), the clocks' own sums stay below their times.
        return phase <= noteHorizonPhase && phase <= automationHorizonPhase;
    }

    void tickWithWork (float phase, juce::MidiBuffer& midi, int sampleOffset) noexcept;
    void playTick (float phase, juce::MidiBuffer& midi, int sampleOffset) noexcept;
    void prepareSkipHorizon() noexcept;

    // Where a playing tick's messages go, and which of the two rule sets it follows: the
    // live tick's (the block's MIDI buffer at a sample offset) or the offline render's (a
    // sequence at a tick). The playing tick and everything it calls are written once, as
    // templates over these two; Output::offline picks the export's rules where they differ.
    struct LiveOutput;
    struct ExportOutput;

    /** What a note step did at the bar: the automation tracks restart by it. */
    struct StepOutcome
    {
        bool barEnded = false;
        bool wrapped = false;
        bool patternChanged = false;
    };

    template <typename Output>
    void playRunningTick (float phase, Output& out) noexcept (! Output::offline);

    bool isStopped (float phase) const noexcept;
    bool notesMuted (bool offline) const noexcept;
    void advanceArpeggiatorWithSteps() noexcept;
    void handleNoteStep (float phase, bool offline, StepOutcome& outcome) noexcept;
    void restartForNewPattern (int avoidOn) noexcept;
    const SoundingNote& outputRecord() const noexcept;
    template <typename Output>
    void sendNoteOffs (const SoundingNote& record, Output& out, int midiChannel) noexcept (! Output::offline);
    template <typename Output>
    void endSoundingNote (Output& out, int midiChannel) noexcept (! Output::offline);
    template <typename Output>
    void endNoteEvent (NoteEvent& event, Output& out, int midiChannel) noexcept (! Output::offline);
    template <typename Output>
    void startNote (NoteEvent& event, Output& out, int midiChannel) noexcept (! Output::offline);
    void clearSoundingNote() noexcept;
    void clearOutputSlots() noexcept;
    void resetSentValues() noexcept;
    void restartAutomationTrack (int track) noexcept;
    template <typename Output>
    void playAutomationTracks (float phase, Output& out, bool barEnded, bool wrappedOrChanged,
                               bool patternChanged) noexcept (! Output::offline);
    template <typename Output>
    void playAutomationTrack (int track, float phase, Output& out, bool barEnded, bool wrappedOrChanged,
                              bool patternChanged) noexcept (! Output::offline);
    bool automationTrackSends (int track, bool restarted, bool patternChanged) noexcept;
    template <typename Output>
    void sendAutomationStep (int track, Output& out) noexcept (! Output::offline);
    int effectiveStepValue (int section, int step) const noexcept;
    int configuredLength (int record) const noexcept;
    const IntCell* exclusionsFor (int section) const noexcept;
    void chooseNext (int record, bool restart) noexcept;
    void prepareNextNoteStep() noexcept;
    void moveRecord (int record) noexcept;
    void loadRepeatState() noexcept;

    SequencerConfig& config;
    const EnginePolicy policy;

    // Skipping ticks: valid while skipReady is set; computed at the end of a tick that did
    // its work, from state only ticks change.
    std::uint8_t skipReady = 0;
    std::uint8_t clocksBehind = 0; // ticks were skipped since the clocks last advanced
    float clockPhase = 0.0f;        // the phase the nine clocks last advanced to
    double clockBeats = 0.0;        // their whole beats (the same for all nine)
    double noteHorizon = 0.0;       // the note clock's earliest step or event time
    double automationLatency = 0.0; // the automation clocks' head start (the same for all eight)
    double automationHorizon = 0.0; // their earliest step or event time
    // The phases up to which a tick reaches neither horizon: floats a hair under the horizons'
    // distance from the clocks' whole beats, so that the clocks' own sums (beats + phase, plus
    // the automation's head start) stay below the times they are compared with.
    float noteHorizonPhase = 0.0f;
    float automationHorizonPhase = 0.0f;
    KeyboardState* keyboard = nullptr;
    PatternEndCallback patternEnd;
};
} // namespace varnix
