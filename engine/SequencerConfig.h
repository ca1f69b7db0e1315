#pragma once

#include <juce_core/juce_core.h>

#include "engine/Cell.h"
#include "engine/EnginePolicy.h"

#include <array>
#include <cstdint>

namespace varnix
{
/** The eight step sections, in the fixed order used everywhere in the engine. */
enum Section
{
    sectionOn = 0,
    sectionPitch,
    sectionOctave,
    sectionDuration,
    sectionVelocity,
    sectionSwing,
    sectionDivider,
    sectionNoteRepeat,
    sectionCount
};

constexpr int stepCount = 16;        // steps 1..16; record 0 is scratch space
constexpr int stepRecordCount = 17;
constexpr int automationTrackCount = 8;
constexpr int chordCellCount = 12;

/** The "none" value of a section's override cell. Any override below it (octave: below -8,
    others: negative) also reads as none. */
constexpr std::int32_t noOverride = -1;
constexpr std::int32_t noOctaveOverride = -9;

/** One step of the pattern. Every cell is written by the message thread with one atomic
    exchange and read by tick() with a plain load. */
struct StepRecord
{
    explicit StepRecord (std::int32_t stepIndex = 0) noexcept : index (stepIndex) {}

    IntCell index;
    IntCell onMode { 1 }; // 0 off, 1 on, 2 con (continues the previous note)
    ByteCell onRandom, onLock;
    IntCell pitch; // scale degree, counted over the set bits of the pattern's scale
    ByteCell pitchRandom, pitchLock;
    IntCell octave;
    ByteCell octaveRandom, octaveLock;
    IntCell duration; // percent of the step
    ByteCell durationRandom, durationLock;
    IntCell velocity;
    ByteCell velocityRandom, velocityLock;
    IntCell swing; // percent of the note length
    ByteCell swingRandom, swingLock;
    IntCell divider { 1 };
    ByteCell dividerRandom, dividerLock;
    IntCell chord[chordCellCount]; // 100 + offset from the step's note; the first value <= 0 ends the list
    ByteCell scaleBound { 1 };
    IntCell noteRepeat;
    ByteCell noteRepeatRandom, noteRepeatLock;
    IntCell repeatTransposeDelay;
    IntCell repeatTransposeStep { 1 };
    IntCell repeatTransposeMode { 1 }; // 1 none, 2 upward, 3 downward

    // Drawn values while the section's random flag is set (written by the player and by the
    // edit operations); the none value when nothing is drawn.
    IntCell onOverride { noOverride };
    IntCell pitchOverride { noOverride };
    IntCell octaveOverride { noOctaveOverride };
    IntCell durationOverride { noOverride };
    IntCell velocityOverride { noOverride };
    IntCell swingOverride { noOverride };
    IntCell dividerOverride { noOverride };
    IntCell noteRepeatOverride { noOverride };

    /** The section's base value (on: onMode). */
    IntCell& value (int section) noexcept;
    const IntCell& value (int section) const noexcept;
    ByteCell& randomFlag (int section) noexcept;
    const ByteCell& randomFlag (int section) const noexcept;
    ByteCell& lockFlag (int section) noexcept;
    IntCell& overrideCell (int section) noexcept;
    const IntCell& overrideCell (int section) const noexcept;

    /** The override when it is not none, else the base value. */
    std::int32_t effective (int section) const noexcept;

    std::array<std::int32_t, chordCellCount> chordValues() const noexcept;
};

/** The none value of a section's override cell. */
std::int32_t noneValueOf (int section) noexcept;

/** Whether an override value of the section reads as none. */
bool isNoneValue (int section, std::int32_t overrideValue) noexcept;

struct AutomationTrackData
{
    ByteCell enabled;                 // 0: the track sends defaultValue
    IntCell values[stepRecordCount];  // steps 1..16, 0..127; index 0 carries no step
    IntCell stepModes[stepRecordCount]; // 0 value, 1 random min..max, 2 no value
    IntCell minValue;
    IntCell maxValue { 127 };
    IntCell defaultValue;
    IntCell option; // kept with the pattern; the player does not read it
    IntCell lastSentValue { -1 }; // -1 forces the next send while stopped
    IntCell stepCount { 16 };
    IntCell noteLength { 100 }; // NoteLengthTable index; 100 = the pattern's note length
    IntCell noteLengthNumerator { 1 };
    IntCell noteLengthDenominator { 1 };
    IntCell resetMode; // 1 every bar end, 2 bar-count wrap or pattern change, other: never
};

/** Where an automation track sends. The texts are written and read on the message thread
    only; the player reads mode, parameterId and controller. */
struct AutomationTrackInfo
{
    explicit AutomationTrackInfo (bool targetsController = false) noexcept : mode (targetsController ? 1 : 0)
    {
    }

    IntCell parameterId; // device parameter number (mode 0)
    IntCell controller;  // MIDI controller number (mode 1)
    juce::String parameterTexts[3]; // description of the device parameter from the Max device
    juce::String midiInfo;
    FloatCell parameterMin { 0.0f };
    FloatCell parameterMax { 1.0f };
    FloatCell parameterValue { -1.0f };
    IntCell mode; // 0 device parameter, 1 MIDI controller, other values send nothing
};

/** Kinds of automation step value. */
enum AutomationValueKind
{
    automationNothing = 0, // no such track or step: nothing to send
    automationStepValue = 1,
    automationRandomValue = 2,
    automationDefaultValue = 3 // the default value of a disabled track
};

/** Value of an automation step and its kind (AutomationValueKind). */
struct AutomationStepValue
{
    int kind = automationStepValue;
    float value = 0.0f;
};

/** The current pattern in structured form. The message thread writes it one cell at a time
    (state-tree listener, pattern load, edit operations, Max for Live link); the audio
    thread's SequencerPlayer reads it without a lock. */
class SequencerConfig
{
public:
    explicit SequencerConfig (Edition edition = Edition::maxForLive) noexcept;
    explicit SequencerConfig (const EnginePolicy& policyToFollow) noexcept;
    SequencerConfig (const SequencerConfig&) = default;
    SequencerConfig& operator= (const SequencerConfig&) = default;

    /** How the players of this configuration behave where the two plug-ins differ. */
    const EnginePolicy& getPolicy() const noexcept { return policy; }
    /** The plug-in this configuration was made for; names what is written for it (the
        MIDI export file), never changes how it plays. */
    Edition getEdition() const noexcept { return edition; }

    // ---- pattern settings --------------------------------------------------------------
    ByteCell hold;           // 1 = never chain to another pattern at the end
    ByteCell mute;           // notes released and not started, automation silent
    ByteCell muteNotes;
    ByteCell muteAutomation;
    ByteCell lock; // kept with the pattern; the player does not read it
    IntCell scale { 1 };
    IntCell scaleNotes { 4095 }; // 12-bit pitch-class mask, bit 0 = root
    IntCell noteLength { 5 };    // NoteLengthTable index; 17 = custom
    IntCell noteLengthNumerator { 1 };
    IntCell noteLengthDenominator { 1 };
    IntCell masterStepLength { 16 };
    IntCell sectionStepLength[sectionCount] { 16, 16, 16, 16, 16, 16, 16, 16 };
    IntCell sectionResetMode[sectionCount]; // 0 never, 1 every bar end, 2 bar-count wrap
    IntCell sectionPlayMode[sectionCount] { 2, 2, 2, 2, 2, 2, 2, 2 }; // 2 fwd, 3 back, 4 random, 5 random non-repeating
    ByteCell swingOn;
    IntCell swing;
    IntCell transpose;
    IntCell rootNote;
    IntCell barCount { 1 };
    IntCell nextPattern { 99 }; // 99 stay, 100 next filled, 101 random filled, 1..16 that pattern
    IntCell reservedSectionValues[sectionCount] { 1, 0, 0, 0, 0, 0, 0, 0 };
    IntCell pitchRange { 4095 };
    IntCell octaveRangeMin { -2 }, octaveRangeMax { 2 };
    IntCell durationRangeMin { 0 }, durationRangeMax { 100 };
    IntCell velocityRangeMin { 0 }, velocityRangeMax { 127 };
    IntCell swingRangeMin { 0 }, swingRangeMax { 75 };
    IntCell dividerRangeMin { 1 }, dividerRangeMax { 4 };
    IntCell noteRepeatRangeMin { 0 }, noteRepeatRangeMax { 7 };
    IntCell octaveOffset;
    IntCell patternNumber { 1 };
    IntCell automationCompensation; // global setting, not part of the pattern
    IntCell patternChangeMode { 1 }; // 2 = every section restarts at a pattern change
    IntCell swingResolution { 25 };
    IntCell stepOnProbabilityMode { 1 }; // 1 random flag, 2 percentage, 3 fixed count
    IntCell noteRepeatMode { 1 }; // 1 = pitch, octave and note repeat advance during a repeat

    // ---- steps and tracks --------------------------------------------------------------
    StepRecord steps[stepRecordCount];
    IntCell onProbability[stepRecordCount];
    IntCell sectionProbability[sectionCount - 1][stepRecordCount]; // pitch .. note repeat
    IntCell conSteps[stepCount]; // ascending con steps of the on section, 0-terminated
    AutomationTrackData automationTracks[automationTrackCount];
    AutomationTrackInfo automationTargets[automationTrackCount];

    // ---- requests ----------------------------------------------------------------------
    IntCell previewStep;           // step the editor asks to audition (0 none)
    IntCell previewPitch { -1 };   // pitch the editor asks to audition (-1 none)
    IntCell quantisationMode { 2 }; // 1 = the transport waits for the start of a beat
    IntCell arpTransport { 1 };

    // ---- operations --------------------------------------------------------------------
    /** The section's 17-cell probability table (on: onProbability). */
    IntCell* probabilityTable (int section) noexcept;

    /** Rebuilds conSteps from the effective on values of steps 1..on step length. */
    void setConSteps() noexcept;

    /** Tracks 0..7 that send MIDI controllers (MIDI file export). */
    juce::Array<int> getMidiAutomationTracks() const;

    /** First step 1..stepCount whose step mode is not 2; -1 when there is none. */
    int firstValueStep (int track) const noexcept;

    /** Uses the system generator for random steps. Callers skip steps of mode 2. A track
        outside 0..7, or a step outside 1..16 of an enabled track, gives automationNothing. */
    AutomationStepValue getAutomationStepValue (int track, int step, bool force) const noexcept;

    static bool randomChance (int chance, int range) noexcept;
    static int randomCoin() noexcept;

    int randomPitch() const noexcept;
    int randomOctave() const noexcept;
    int randomDuration() const noexcept;
    int randomVelocity() const noexcept;
    int randomSwing() const noexcept;
    int randomDivider() const noexcept;
    int randomNoteRepeat() const noexcept;
    /** A fresh draw for the section (on: 0..2 without restriction). */
    int randomValue (int section) const noexcept;

    int getStepSwing (int step, bool alternate) const noexcept;
    bool isConStep (int step) const noexcept;

    /** Whether the step starts a note (never for a step outside 1..16). passCounts: the on
        section's 17 pass counters. */
    bool isStepOn (int step, const int* passCounts) const noexcept;

    /** For every step argument >= 0, sets that step's override of the section to a fresh draw
        when the section's random flag is set there, else to none. The on draw avoids
        avoidOn (-1: no restriction). Note the argument order. */
    void drawRandomStepValues (int pitchStep, int octaveStep, int durationStep, int velocityStep, int swingStep,
                               int dividerStep, int onStep, int noteRepeatStep, int avoidOn) noexcept;

    /** The same for one section on one step; a step outside 1..16 is ignored. */
    void drawRandomStepValue (int section, int step, int avoidOn) noexcept;

    /** Step record of a step number from outside; nullptr unless the number is 1..16, so that
        a bad number reads and writes nothing rather than another step. */
    StepRecord* findStep (int step) noexcept;
    const StepRecord* findStep (int step) const noexcept;

    /** A section's step length from the configuration, clamped to 1..16. */
    int sectionLength (int section) const noexcept;
    int masterLength() const noexcept;
    int automationStepCount (int track) const noexcept;

private:
    int drawOnValue (int avoidOn) const noexcept;

    EnginePolicy policy;
    Edition edition = Edition::maxForLive;
};

/** Whether a step number names one of the steps 1..16. */
constexpr bool isValidStep (int step) noexcept
{
    return step >= 1 && step <= stepCount;
}

/** A step length (section, master or track length) from the configuration limited to 1..16:
    a length is a range, not an index, and every value of it plays some steps. */
int clampStep (int step) noexcept;
} // namespace varnix
