#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>

/*  The tables of the state vocabulary: for every named identifier and every
    family, its scope, how its value is stored in the pattern block and where
    it lives in the engine while a pattern is loaded. The identifiers themselves
    are in StateIdentifiers.h, which includes this file.
*/
namespace varnix
{
enum class NamedId : std::uint8_t;
enum class Family : std::uint8_t;
struct IdentifierInfo;


/** What a family's numbers count. */
enum class FamilyShape : std::uint8_t
{
    section,   // 1..8
    step,      // 1..16
    track,     // 1..8
    trackStep, // track 1..8 "_" step 1..16
    stepSlot   // step 1..16 "_" chord slot 1..12
};

/** P: pattern value with a block cell, I: instance setting, E: editor state. */
enum class Scope : std::uint8_t
{
    pattern,
    instance,
    editor
};

/** How a value is normalised into its pattern block cell. */
enum class StoredForm : std::uint8_t
{
    none,           // not a stored value: -9999 both ways
    thousandths,    // v / 1000
    hundredths,     // v / 100
    per127,         // v / 127
    sixteenths,     // v * 0.0625
    per4095,        // v / 4095
    transpose,      // (i + 12) / 100
    octave,         // (i + 2) / 10
    tenths,         // v / 10
    twelfths,       // v / 12
    chord,          // v / 200, restored as a 64-bit integer, halves away from zero
    tenThousandths, // v / 10000
    flag            // 1.0 or 0.0, restored as a boolean
};

/** The SequencerConfig field a pattern value lives in while loaded. The index
    conventions are those of getValueFor: section 0..7, step 1..16, track 0..7,
    chord slot 0..11, step of a track 1..16. */
enum class EngineField : std::uint8_t
{
    none,
    // pattern settings (no index unless said)
    patternNumber,
    noteLength,
    noteLengthNumerator,
    noteLengthDenominator,
    rootNote,
    barCount,
    masterStepLength,
    sectionStepLength,
    sectionResetMode,
    sectionPlayMode, // index: section
    stepOnProbabilityMode,
    noteRepeatMode,
    lock, // byte
    scale,
    scaleNotes,
    swing,
    swingOn, // byte
    transpose,
    nextPattern,
    pitchRange,
    octaveRangeMin,
    octaveRangeMax,
    durationRangeMin,
    durationRangeMax,
    velocityRangeMin,
    velocityRangeMax,
    swingRangeMin,
    swingRangeMax,
    dividerRangeMin,
    dividerRangeMax,
    noteRepeatRangeMin,
    noteRepeatRangeMax,
    octaveOffset,
    swingResolution,
    reservedSectionValue, // index: section
    onProbability,        // index: step
    // step fields (index: step)
    onMode,
    onRandom,
    onLock,
    pitch,
    pitchRandom,
    pitchLock,
    octave,
    octaveRandom,
    octaveLock,
    duration,
    durationRandom,
    durationLock,
    velocity,
    velocityRandom,
    velocityLock,
    stepSwing,
    swingRandom,
    swingLock,
    divider,
    dividerRandom,
    dividerLock,
    chord, // subIndex: chord slot
    scaleBound,
    noteRepeat,
    noteRepeatRandom,
    noteRepeatLock,
    repeatTransposeDelay,
    repeatTransposeStep,
    repeatTransposeMode,
    // automation track fields (index: track)
    trackEnabled,
    trackValue,    // subIndex: step
    trackStepMode, // subIndex: step
    trackMinValue,
    trackMaxValue,
    trackDefaultValue,
    trackOption,
    trackStepCount,
    trackNoteLength,
    trackNoteLengthNumerator,
    trackNoteLengthDenominator,
    trackResetMode,

    count
};

/** True for the fields that are single bytes (the flags). */
bool isByteField (EngineField) noexcept;

struct NamedInfo
{
    const juce::Identifier* identifier; // one of StateIds; for midiThruChannel the first channel
    Scope scope;
    StoredForm storedForm;
    EngineField field;
    int section; // 0..7 for the section groups and their engine entry, else -1
};

struct FamilyInfo
{
    const char* code;
    FamilyShape shape;
    Scope scope;
    bool hasCell;
    StoredForm storedForm;
    EngineField field;
};

const NamedInfo& namedInfo (NamedId) noexcept;
const FamilyInfo& familyInfo (Family) noexcept;

/** How many numbers each level of a family runs over: (8 or 16, 1) for the
    one-level families, (8, 16) or (16, 12) for the two-level ones. */
int familyFirstCount (Family) noexcept;
int familySecondCount (Family) noexcept; // 1 for one-level families
int familySize (Family) noexcept;        // first count * second count

/** Where a recognised identifier's value lives in the engine, in the index
    conventions of getValueFor (section 0..7, step 1..16, track 0..7, chord
    slot 0..11, step of a track 1..16). EngineField::none for identifiers that
    are not engine values of a pattern (instance settings, editor state,
    "version", "layout", "setscalenotes", "setpitchrange", unknown texts). */
struct EngineAddress
{
    EngineField field = EngineField::none;
    int index = -1;
    int subIndex = -1;
};

EngineAddress engineAddressOf (const IdentifierInfo&) noexcept;
} // namespace varnix
