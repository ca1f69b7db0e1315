/*
 * Moves pattern values between their stored float form and the engine's integer and flag cells. An
 * identifier or a pattern cell number is first resolved to a field, its indices and a stored form;
 * engineCell then finds the cell and tags it with the field. Reads convert the cell's content to
 * the stored form, while writes restore an integer, limit it to the field's range and set the
 * cell. Both directions share the one lookup, so a value is read back from where it was written.
 * Each cell is exchanged by itself, so a reader can meet a pattern that is only partly written.
 */
#include "state/EngineValueAccess.h"

#include "engine/TrackClock.h"
#include "engine/Fraction.h"

#include <limits>

namespace varnix
{
namespace
{
    // Steps count from 1 and index their arrays directly, without subtracting 1; the tracks and
    // sections below count from 0. Mixing the two shifts a value to its neighbour without any
    // error.
    bool isStep (int step) noexcept
    {
        return step >= 1 && step <= stepCount;
    }
    bool isTrack (int track) noexcept
    {
        return track >= 0 && track < automationTrackCount;
    }
    bool isSection (int section) noexcept
    {
        return section >= 0 && section < sectionCount;
    }

    // Leaves the field tag unset; engineCell fills it in for every reference it hands out.
    EngineCellRef intRef (IntCell& cell) noexcept
    {
        return { &cell, nullptr };
    }
    EngineCellRef byteRef (ByteCell& cell) noexcept
    {
        return { nullptr, &cell };
    }

    // The step is checked before the record is touched, so an index from outside never forms a
    // reference beyond the array. The choice between intRef and byteRef also settles how a write
    // behaves: integers are limited to their range, flags become 0 or 1.
    EngineCellRef stepCell (SequencerConfig& c, EngineField field, int step, int slot) noexcept
    {
        if (!isStep (step))
            return {};

        auto& s = c.steps[step];

        switch (field)
        {
        case EngineField::onMode:
            return intRef (s.onMode);
        case EngineField::onRandom:
            return byteRef (s.onRandom);
        case EngineField::onLock:
            return byteRef (s.onLock);
        case EngineField::pitch:
            return intRef (s.pitch);
        case EngineField::pitchRandom:
            return byteRef (s.pitchRandom);
        case EngineField::pitchLock:
            return byteRef (s.pitchLock);
        case EngineField::octave:
            return intRef (s.octave);
        case EngineField::octaveRandom:
            return byteRef (s.octaveRandom);
        case EngineField::octaveLock:
            return byteRef (s.octaveLock);
        case EngineField::duration:
            return intRef (s.duration);
        case EngineField::durationRandom:
            return byteRef (s.durationRandom);
        case EngineField::durationLock:
            return byteRef (s.durationLock);
        case EngineField::velocity:
            return intRef (s.velocity);
        case EngineField::velocityRandom:
            return byteRef (s.velocityRandom);
        case EngineField::velocityLock:
            return byteRef (s.velocityLock);
        case EngineField::stepSwing:
            return intRef (s.swing);
        case EngineField::swingRandom:
            return byteRef (s.swingRandom);
        case EngineField::swingLock:
            return byteRef (s.swingLock);
        case EngineField::divider:
            return intRef (s.divider);
        case EngineField::dividerRandom:
            return byteRef (s.dividerRandom);
        case EngineField::dividerLock:
            return byteRef (s.dividerLock);
        case EngineField::scaleBound:
            return byteRef (s.scaleBound);
        case EngineField::noteRepeat:
            return intRef (s.noteRepeat);
        case EngineField::noteRepeatRandom:
            return byteRef (s.noteRepeatRandom);
        case EngineField::noteRepeatLock:
            return byteRef (s.noteRepeatLock);
        case EngineField::repeatTransposeDelay:
            return intRef (s.repeatTransposeDelay);
        case EngineField::repeatTransposeStep:
            return intRef (s.repeatTransposeStep);
        case EngineField::repeatTransposeMode:
            return intRef (s.repeatTransposeMode);
        case EngineField::chord:
            // The slot counts for chords alone. The other step fields ignore it, so their callers
            // may pass anything.
            if (slot < 0 || slot >= chordCellCount)
                return {};
            return intRef (s.chord[slot]);
        default:
            return {};
        }
    }

    // The track counts from 0 and the step from 1: the value of "1r3_7" is found with track 2 and
    // step 7.
    EngineCellRef trackCell (SequencerConfig& c, EngineField field, int track, int step) noexcept
    {
        if (!isTrack (track))
            return {};

        auto& t = c.automationTracks[track];

        switch (field)
        {
        case EngineField::trackEnabled:
            return byteRef (t.enabled);
        case EngineField::trackMinValue:
            return intRef (t.minValue);
        case EngineField::trackMaxValue:
            return intRef (t.maxValue);
        case EngineField::trackDefaultValue:
            return intRef (t.defaultValue);
        case EngineField::trackOption:
            return intRef (t.option);
        case EngineField::trackStepCount:
            return intRef (t.stepCount);
        case EngineField::trackNoteLength:
            return intRef (t.noteLength);
        case EngineField::trackNoteLengthNumerator:
            return intRef (t.noteLengthNumerator);
        case EngineField::trackNoteLengthDenominator:
            return intRef (t.noteLengthDenominator);
        case EngineField::trackResetMode:
            return intRef (t.resetMode);
        case EngineField::trackValue:
            // Only the two per-step fields look at the step; the fields above are found even when
            // it is out of range. The empty reference is spelled out because a conditional
            // expression cannot take a bare {}.
            return isStep (step) ? intRef (t.values[step]) : EngineCellRef {};
        case EngineField::trackStepMode:
            return isStep (step) ? intRef (t.stepModes[step]) : EngineCellRef {};
        default:
            return {};
        }
    }

    // The field, its conversion and the fixed index of a named value, for the
    // identifiers getValueFor/setValueFor accept.
    struct Target
    {
        // A Target left at these values means the identifier is not accepted; callers test the
        // field for none.
        EngineField field = EngineField::none;
        StoredForm form = StoredForm::none;
        int fixedIndex = -1; // the section of a named section value, else -1
    };

    // Turns an identifier into what to access, leaving the element to the caller's index unless
    // the name itself fixes a section.
    Target targetOf (const juce::Identifier& id) noexcept
    {
        const auto info = recogniseIdentifier (id);

        if (info.kind == IdentifierInfo::Kind::named)
        {
            const auto& named = namedInfo (info.named);
            return { named.field, named.storedForm, named.section };
        }

        // Only the first member names its family here; "1b5" is not step 5.
        if (info.kind == IdentifierInfo::Kind::familyMember && info.index == 1 && info.subIndex <= 1)
        {
            // The second number may be 0 or 1 in the test above, so a first member such as "1r1_1"
            // passes. The index stays at -1 because the caller picks the element: "1b1" with index
            // 5 means step 5.
            const auto& family = familyInfo (info.family);
            return { family.field, family.storedForm, -1 };
        }

        return {};
    }

    // A flag byte counts as 1 whatever non-zero value it holds, so the stored form never depends
    // on the raw byte. A reference without a cell gives noStoredValue.
    float readStored (const EngineCellRef& ref, StoredForm form) noexcept
    {
        if (ref.intCell != nullptr)
            return toStoredForm (form, ref.intCell->get());

        if (ref.byteCell != nullptr)
            return toStoredForm (form, ref.byteCell->get() != 0 ? 1 : 0);

        return noStoredValue;
    }

    // True means the cell was set, even if the value had to be limited first or equals the old
    // one. It does not say that `stored` went in unchanged.
    bool writeStored (const EngineCellRef& ref, StoredForm form, float stored) noexcept
    {
        if (form == StoredForm::none || !ref.exists())
            return false;

        // The restored integer goes on in 64 bits and is narrowed only inside write, once the
        // field's range has been applied.
        ref.write (restoreInteger (form, stored));
        return true;
    }
} // namespace

// The lowest and highest value a field's integer cell may be given, both included. The engine-side
// write and loadedCellValue both get their limits from here through saturateToRange, so a changed
// range takes effect in both at once. It works on writes only: a value already in a cell is not
// touched.
EngineValueRange engineValueRange (EngineField field) noexcept
{
    constexpr EngineValueRange whole { std::numeric_limits<std::int32_t>::min(),
                                       std::numeric_limits<std::int32_t>::max() };
    // A divided step plays its sub-notes from the note clock's 16-event queue.
    constexpr EngineValueRange divider { 1, TrackClock::maxDivider };
    constexpr EngineValueRange percent { 0, 100 };
    constexpr EngineValueRange midiValue { 0, 127 };
    constexpr EngineValueRange octave { -10, 10 };
    constexpr EngineValueRange noteRepeats { 0, 64 };
    // The custom note length's fraction; 0 reads as no length, which plays the default.
    constexpr EngineValueRange fractionPart { 0, 9999 };

    switch (field)
    {
    case EngineField::patternNumber:
        // Pattern numbers count from 0, so the last one is one less than the number of blocks.
        return { 0, PatternBlock::numBlocks - 1 };
    case EngineField::noteLength:
        return { 0, NoteLengthTable::customIndex };
    case EngineField::trackNoteLength:
        return { 0, 100 }; // 100: the pattern's note length
    case EngineField::noteLengthNumerator:
    case EngineField::noteLengthDenominator:
    case EngineField::trackNoteLengthNumerator:
    case EngineField::trackNoteLengthDenominator:
        return fractionPart;
    case EngineField::rootNote:
    case EngineField::velocity:
    case EngineField::velocityRangeMin:
    case EngineField::velocityRangeMax:
    case EngineField::trackValue:
    case EngineField::trackMinValue:
    case EngineField::trackMaxValue:
        return midiValue;
    case EngineField::barCount:
        return { 1, 9999 };
    case EngineField::masterStepLength:
    case EngineField::sectionStepLength:
    case EngineField::trackStepCount:
        // The lowest is 1, so a stored 0 becomes a length of one step, and the highest is the last
        // step number isStep accepts.
        return { 1, stepCount };
    case EngineField::swing:
    case EngineField::stepSwing:
    case EngineField::swingRangeMin:
    case EngineField::swingRangeMax:
    case EngineField::duration:
    case EngineField::durationRangeMin:
    case EngineField::durationRangeMax:
    case EngineField::onProbability:
        return percent;
    case EngineField::swingResolution:
        // Starts at 1, unlike the percent range of the swing fields above, so a 0 is raised to 1.
        return { 1, 100 };
    case EngineField::transpose:
        return { -127, 127 };
    case EngineField::octave:
    case EngineField::octaveOffset:
    case EngineField::octaveRangeMin:
    case EngineField::octaveRangeMax:
        return octave;
    case EngineField::pitch:
        return { 0, 127 }; // a scale degree beyond the scale's notes plays its highest
    case EngineField::chord:
        return { -1, 299 }; // 100 + offset; the note searches end at 0 and 199
    case EngineField::divider:
    case EngineField::dividerRangeMin:
    case EngineField::dividerRangeMax:
        return divider;
    case EngineField::noteRepeat:
    case EngineField::noteRepeatRangeMin:
    case EngineField::noteRepeatRangeMax:
    case EngineField::repeatTransposeDelay:
        return noteRepeats;
    case EngineField::repeatTransposeStep:
        return { 0, 127 };
    default:
        // Fields not listed, scaleNotes and the section play and reset modes among them, are only
        // kept within 32 bits. A new field with narrower limits needs its own case, or
        // out-of-range values reach its cell unchanged.
        return whole;
    }
}

// Compares in 64 bits and narrows last. For velocity, 200 gives 127 and -5 gives 0; narrowing
// first would turn 4294967297 into 1, which would then pass as valid.
std::int32_t saturateToRange (EngineField field, std::int64_t value) noexcept
{
    const auto range = engineValueRange (field);
    return (std::int32_t) (value < range.lowest ? range.lowest : (value > range.highest ? range.highest : value));
}

// Takes the plain integer, not the stored form. Const because it changes the cell pointed to and
// not the reference; without a cell it does nothing.
void EngineCellRef::write (std::int64_t value) const noexcept
{
    // Flags skip the ranges: any non-zero value, -3 as well, becomes 1. Integer cells depend on
    // the field tag for their limits, so a reference has to come from engineCell before it is
    // written through.
    if (byteCell != nullptr)
        byteCell->set (value != 0 ? 1 : 0);
    else if (intCell != nullptr)
        intCell->set (saturateToRange (field, value));
}

namespace
{
// The plain lookup behind engineCell, returning references without their field tag. What the
// indices mean depends on the field: nothing for pattern-wide values, a section, a step with a
// chord slot, or a track with a step.
EngineCellRef cellOf (SequencerConfig& c, EngineField field, int index, int subIndex) noexcept
{
    switch (field)
    {
    case EngineField::none:
    case EngineField::count:
        return {};
    // The pattern-wide fields ignore both indices, so even an out-of-range index finds their cell.
    case EngineField::patternNumber:
        return intRef (c.patternNumber);
    case EngineField::noteLength:
        return intRef (c.noteLength);
    case EngineField::noteLengthNumerator:
        return intRef (c.noteLengthNumerator);
    case EngineField::noteLengthDenominator:
        return intRef (c.noteLengthDenominator);
    case EngineField::rootNote:
        return intRef (c.rootNote);
    case EngineField::barCount:
        return intRef (c.barCount);
    case EngineField::masterStepLength:
        return intRef (c.masterStepLength);
    case EngineField::sectionStepLength:
        return isSection (index) ? intRef (c.sectionStepLength[index]) : EngineCellRef {};
    case EngineField::sectionResetMode:
        return isSection (index) ? intRef (c.sectionResetMode[index]) : EngineCellRef {};
    case EngineField::sectionPlayMode:
        return isSection (index) ? intRef (c.sectionPlayMode[index]) : EngineCellRef {};
    case EngineField::stepOnProbabilityMode:
        return intRef (c.stepOnProbabilityMode);
    case EngineField::noteRepeatMode:
        return intRef (c.noteRepeatMode);
    case EngineField::lock:
        return byteRef (c.lock);
    case EngineField::scale:
        return intRef (c.scale);
    case EngineField::scaleNotes:
        return intRef (c.scaleNotes);
    case EngineField::swing:
        return intRef (c.swing);
    case EngineField::swingOn:
        return byteRef (c.swingOn);
    case EngineField::transpose:
        return intRef (c.transpose);
    case EngineField::nextPattern:
        return intRef (c.nextPattern);
    case EngineField::pitchRange:
        return intRef (c.pitchRange);
    case EngineField::octaveRangeMin:
        return intRef (c.octaveRangeMin);
    case EngineField::octaveRangeMax:
        return intRef (c.octaveRangeMax);
    case EngineField::durationRangeMin:
        return intRef (c.durationRangeMin);
    case EngineField::durationRangeMax:
        return intRef (c.durationRangeMax);
    case EngineField::velocityRangeMin:
        return intRef (c.velocityRangeMin);
    case EngineField::velocityRangeMax:
        return intRef (c.velocityRangeMax);
    case EngineField::swingRangeMin:
        return intRef (c.swingRangeMin);
    case EngineField::swingRangeMax:
        return intRef (c.swingRangeMax);
    case EngineField::dividerRangeMin:
        return intRef (c.dividerRangeMin);
    case EngineField::dividerRangeMax:
        return intRef (c.dividerRangeMax);
    case EngineField::noteRepeatRangeMin:
        return intRef (c.noteRepeatRangeMin);
    case EngineField::noteRepeatRangeMax:
        return intRef (c.noteRepeatRangeMax);
    case EngineField::octaveOffset:
        return intRef (c.octaveOffset);
    case EngineField::swingResolution:
        return intRef (c.swingResolution);
    case EngineField::reservedSectionValue:
        return isSection (index) ? intRef (c.reservedSectionValues[index]) : EngineCellRef {};
    case EngineField::onProbability:
        // Indexed by step from 1 to 16 like the step records, but held in an array of the
        // configuration itself, so it is handled here and not in stepCell.
        return isStep (index) ? intRef (c.onProbability[index]) : EngineCellRef {};

    case EngineField::trackEnabled:
    case EngineField::trackValue:
    case EngineField::trackStepMode:
    case EngineField::trackMinValue:
    case EngineField::trackMaxValue:
    case EngineField::trackDefaultValue:
    case EngineField::trackOption:
    case EngineField::trackStepCount:
    case EngineField::trackNoteLength:
    case EngineField::trackNoteLengthNumerator:
    case EngineField::trackNoteLengthDenominator:
    case EngineField::trackResetMode:
        // For these fields the index is the track and the sub-index the step.
        return trackCell (c, field, index, subIndex);

    default:
        // Everything not named above is taken for a step field, the index being the step and the
        // sub-index the chord slot. A new field that belongs elsewhere needs its case above;
        // otherwise stepCell does not know it and it silently gets no cell.
        return stepCell (c, field, index, subIndex);
    }
}
} // namespace

EngineCellRef engineCell (SequencerConfig& c, EngineField field, int index, int subIndex) noexcept
{
    auto ref = cellOf (c, field, index, subIndex);
    // The tag lets write find the range of the field. It is set even when no cell was found, so
    // callers must ask exists() and not look at the field.
    ref.field = field;
    return ref;
}

EngineCellRef engineCellFor (SequencerConfig& config, const IdentifierInfo& info) noexcept
{
    // The address is already in engine counting, so it passes straight through. Writing through
    // the result takes an integer or boolean as it is, with no stored form to restore.
    const auto address = engineAddressOf (info);
    return engineCell (config, address.field, address.index, address.subIndex);
}

// The identifier supplies the field and its conversion, the indices the element. Refused
// identifiers and missing cells end in the same noStoredValue, so a caller cannot tell the two
// apart.
float getValueFor (const SequencerConfig& config, const juce::Identifier& id, int index,
                   int subIndex) noexcept
{
    const auto target = targetOf (id);

    if (target.field == EngineField::none)
        return noStoredValue;

    // Reading only: the cell lookup is shared with the writer.
    auto& c = const_cast<SequencerConfig&> (config);
    // A section fixed by the name wins over the caller's index. Section 0 is a valid one, which is
    // why -1 marks "none fixed" and the test is >= 0.
    const auto ref =
        engineCell (c, target.field, target.fixedIndex >= 0 ? target.fixedIndex : index, subIndex);
    return readStored (ref, target.form);
}

EngineField setValueFor (SequencerConfig& config, const juce::Identifier& id, float stored, int index,
                         int subIndex) noexcept
{
    const auto target = targetOf (id);

    if (target.field == EngineField::none)
        return EngineField::none;

    // The same choice of index as in getValueFor; the two must stay alike, or a value would be
    // read from another section than the one it was written to.
    const auto ref =
        engineCell (config, target.field, target.fixedIndex >= 0 ? target.fixedIndex : index, subIndex);
    // Names the field only after a real write, so a caller can act on the result without checking
    // the indices itself.
    return writeStored (ref, target.form, stored) ? target.field : EngineField::none;
}

// Cells count from 0 to numCells - 1. The table already holds field, indices and stored form for
// each, so no identifier is looked at and no fixed section has to be chosen.
float getCellValue (const SequencerConfig& config, int cell) noexcept
{
    if (cell < 0 || cell >= PatternBlock::numCells)
        return noStoredValue;

    const auto& info = PatternSlotTable::get().cell (cell);
    auto& c = const_cast<SequencerConfig&> (config);
    // A table entry without an engine field leads to an empty reference, which readStored answers
    // with noStoredValue.
    return readStored (engineCell (c, info.field, info.index, info.subIndex), info.storedForm);
}

EngineField setCellValue (SequencerConfig& config, int cell, float stored) noexcept
{
    if (cell < 0 || cell >= PatternBlock::numCells)
        return EngineField::none;

    const auto& info = PatternSlotTable::get().cell (cell);
    // writeStored refuses entries without a stored form or a cell, so a loop over a whole block
    // can pass every cell number and simply skip the results that are none.
    return writeStored (engineCell (config, info.field, info.index, info.subIndex), info.storedForm, stored)
               ? info.field
               : EngineField::none;
}

// Tells what getCellValue would return after setCellValue had written `stored`, without writing
// anything. The configuration serves only to find which kind of cell it is; its current value
// plays no part. If `stored` restores to a velocity of 200, the answer is the stored form of 127.
float loadedCellValue (const SequencerConfig& config, int cell, float stored) noexcept
{
    if (cell < 0 || cell >= PatternBlock::numCells)
        return noStoredValue;

    const auto& info = PatternSlotTable::get().cell (cell);
    const auto ref = engineCell (const_cast<SequencerConfig&> (config), info.field, info.index, info.subIndex);

    // The same two refusals as in writeStored: where nothing would be written, there is no loaded
    // value to report.
    if (info.storedForm == StoredForm::none || !ref.exists())
        return noStoredValue;

    // As writeStored, EngineCellRef::write and readStored take it, step by step.
    const auto restored = restoreInteger (info.storedForm, stored);

    // A flag is reduced to 0 or 1 once here, which covers both the write and the read: a restored
    // 3 comes back as the stored form of 1.
    if (ref.byteCell != nullptr)
        return toStoredForm (info.storedForm, restored != 0 ? 1 : 0);

    // Has to use the same limits as EngineCellRef::write. If that function gains another step,
    // this one needs it too, or the predicted value no longer matches the cell.
    return toStoredForm (info.storedForm, saturateToRange (ref.field, restored));
}
} // namespace varnix
