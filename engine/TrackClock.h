#pragma once

#include "engine/Fraction.h"

#include <array>
#include <cstdint>

namespace varnix
{
using ChordCells = std::array<std::int32_t, 12>;

/** The parameters of one step of a track, as the clock schedules it. */
struct StepBlock
{
    std::int32_t duration = 0; // sounding part, percent
    std::int32_t divider = 0;  // equal sub-notes; 0 = not chosen yet
    std::int32_t swing = 0;    // percent of the note length
    std::uint8_t con = 0;      // continues the previous note
    std::uint8_t lastMasterStep = 0;
    std::uint8_t barEndsAfter = 0; // the bar ends after this step
    Fraction noteLength;
    std::uint8_t on = 0;
    std::int32_t note = 0; // before keyboard transposition
    std::int32_t velocity = 0;
    std::int32_t scaleNotes = 0;
    std::uint8_t scaleBound = 0;
    std::int32_t root = 0;
    ChordCells chord {}; // 100 + offset; <= 0 ends
};

struct NoteEvent
{
    double time = 0.0; // beats since start
    std::uint8_t isNoteOn = 0;
    std::uint8_t isNoteOff = 0;
    std::uint8_t pending = 0;
    std::uint8_t consumed = 0;
    std::int32_t note = 0;
    ChordCells chord {};
    std::int32_t velocity = 0;
    std::int32_t duration = 0;
    std::int32_t scaleNotes = 0;
    std::uint8_t scaleBound = 0;
    std::int32_t root = 0;
    std::int32_t subNoteIndex = 0;
    std::uint8_t muted = 0;
};

/** Timing of one track (the notes, or one automation track): the current and the next step,
    exact step times as fractions of a beat, and a fixed queue of timed note events released
    as the beat phase advances. Audio thread only; no allocation. */
/** A time in beats as the clocks compare it with the position: the whole beats exact, the part
    inside the beat rounded as a float phase is. */
double beatTime (Fraction time) noexcept;

class TrackClock
{
public:
    static constexpr int queueSize = 16;

    /** The queue holds eight sub-notes with their note-offs: larger dividers are played as 8
        (the product overwrote unreleased events there and left notes hanging). */
    static constexpr int maxDivider = queueSize / 2;

    /** A phase a little below the previous one is a host play head stepping back, not a
        new beat (EnginePolicy::ignoresSmallBackwardSteps). */
    bool ignoresSmallBackwardSteps = false;

    StepBlock current;
    StepBlock next;

    Fraction stepStart; // beats since start
    Fraction swingOffset, noteDuration, subLength, subDuration, stepEnd;

    // Beat times since the start: whole beats in double precision, so that a day of play keeps
    // them on the sample (a float is a sample off after minutes); the part inside the beat as
    // the float the phase comes as (beatTime), so that an event is due at the phase its time
    // rounds to.
    double position = 0.0;
    float lastPhase = 0.0f;
    double stepStartTime = 0.0;
    double nextStepTime = 0.0;
    double beats = 0.0; // whole beats counted
    double latencyOffset = 0.0;

    // advance() runs for nine clocks on every sample: its fields sit together, ahead of the
    // queue, so that a tick touches few cache lines.
    int queueRead = 0;
    int queueCount = 0;

    std::uint8_t due = 0;
    std::uint8_t noteOnReleased = 0;
    std::uint8_t noteOffReleased = 0;
    int lastReleasedSlot = -1;

    std::array<NoteEvent, queueSize> queue {};
    NoteEvent releasedNoteOn;
    NoteEvent releasedNoteOff;

    /** Fills the current block; barEndsAfter becomes 0. */
    void setStepParameters (Fraction noteLength, int duration, int divider, int swing, bool con, bool on, int note,
                            int velocity, const ChordCells& chord, int scaleNotes, bool scaleBound, int root,
                            bool lastMasterStep) noexcept;

    void addStepOffset (Fraction offset) noexcept;
    void updateStepTimes() noexcept;
    void computeStepDurations() noexcept;

    /** Times of sub-note i (counted from 1). */
    Fraction getRepeatOnTime (int i) const noexcept;
    Fraction getRepeatOffTime (int i) const noexcept;

    /** Queues the note events of the current step (nothing until the next step is chosen). */
    void scheduleStepEvents (bool muted) noexcept;

    /** Moves to the beat phase (0 <= phase < 1, wrapping once per beat) and releases due
        events; returns whether the next step is due. */
    bool advance (float phase, bool keepBeats) noexcept;

    /** Empties the queue (all 16 events cleared). */
    void clearQueue() noexcept;

private:
    int currentDivider() const noexcept;
    void addEvent (Fraction time, bool noteOn, int subNoteIndex, bool muted) noexcept;
};
} // namespace varnix
