#pragma once

#include "engine/Cell.h"
#include "engine/Fraction.h"
#include "engine/SectionOrder.h"
#include "engine/SequencerConfig.h"
#include "engine/TrackClock.h"

#include <array>
#include <cstdint>

namespace varnix
{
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
    std::int32_t repeatCount = 0;
    std::int32_t repeatTransposeStep = 0;
    std::int32_t repeatTransposeMode = 0; // 1 none, 2 up, 3 down

    void reset() noexcept
    {
        active = 0;
        chordNotes.fill (-1);
    }
};

/** The audio-thread step player. It keeps the position of the master counter, of the eight
    step sections and of the eight automation tracks, a TrackClock for the notes and one per
    automation track, and turns the current SequencerConfig into step timings.

    This part holds the section order (start, choice of the next steps, moves, restarts at
    bar ends and pattern changes, note-repeat hold) and the loading of the note clock; the
    per-sample tick builds on it. Only the audio thread calls it (the MIDI file export runs
    a private player offline); no allocation, no lock. */
class SequencerPlayer
{
public:
    static constexpr int masterRecord = 0;
    static constexpr int firstSectionRecord = 1;    // 1..8: the sections in section order
    static constexpr int firstAutomationRecord = 9; // 9..16: the automation tracks
    static constexpr int positionCount = 17;

    explicit SequencerPlayer (SequencerConfig& configToPlay) noexcept;

    SequencerConfig& getConfig() noexcept { return config; }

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
        note clock's next block is then refilled). The argument is not used. */
    bool advanceSections (int ignored) noexcept;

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

    // ---- state (audio thread, except where a cell says otherwise) ----------------------
    ByteCell running; // set by the clock while the transport runs; read by the user interface
    std::uint8_t swingAlternate = 0;
    std::int32_t currentPattern = -1;
    IntCell barCounter { 1 }; // read by the user interface
    std::int32_t repeatRemaining = 0;
    std::int32_t repeatIndex = 0;
    std::int32_t repeatTransposeMode = 0;
    std::int32_t repeatTransposeStep = 0;
    std::int32_t repeatTransposeDelay = 0;
    std::uint8_t inRepeat = 0;
    Fraction stepPosition; // start of the current note step, beats since start

    TrackClock noteClock;
    std::array<TrackClock, automationTrackCount> automationClocks;
    std::array<SectionPosition, positionCount> positions;
    SoundingNote sounding;
    NoteLengthTable noteLengths;

private:
    int configuredLength (int record) const noexcept;
    const IntCell* exclusionsFor (int section) const noexcept;
    void chooseNext (int record, bool restart) noexcept;
    void prepareNextNoteStep() noexcept;
    void moveRecord (int record) noexcept;
    void loadRepeatState() noexcept;

    SequencerConfig& config;
};
} // namespace varnix
