#pragma once

#include "state/PatternSlotTable.h"
#include "state/StoredValues.h"

#include "engine/SequencerConfig.h"

namespace varnix
{
/** The engine cell of a field: one of the two pointers is set, or neither when
    the field has no engine cell or an index is out of range. */
struct EngineCellRef
{
    IntCell* intCell = nullptr;
    ByteCell* byteCell = nullptr;
    EngineField field = EngineField::none;

    bool exists() const noexcept { return intCell != nullptr || byteCell != nullptr; }

    /** One atomic write of a value from outside the engine: a flag byte takes 0 or 1,
        an integer cell the value saturated to its field's range. */
    void write (std::int64_t value) const noexcept;
};

/** The values a field's engine cell may hold when they come from outside the engine
    (pattern blocks, the state tree, the Max device). The fields the player computes
    with (lengths, dividers, notes, octaves, percentages, velocities, random ranges,
    automation values) have a range wide enough for everything the editor and the
    device write and narrow enough that no sum or product of the player overflows and
    no clock stands still; codes and masks, whose every value has a meaning, keep the
    whole int range. */
struct EngineValueRange
{
    std::int32_t lowest;
    std::int32_t highest;
};
EngineValueRange engineValueRange (EngineField) noexcept;
std::int32_t saturateToRange (EngineField, std::int64_t value) noexcept;

/** Finds a field's cell. Index conventions: section 0..7, step 1..16 (the
    scratch record 0 is never addressed), track 0..7, chord slot 0..11, step of
    a track 1..16. Anything outside gives no cell. */
EngineCellRef engineCell (SequencerConfig&, EngineField, int index, int subIndex) noexcept;

/** The engine cell a recognised identifier stands for, each family member its
    own element ("1r3_7": track 2, step 7). For the state listener, which
    writes the tree's integer or boolean straight into the cell. */
EngineCellRef engineCellFor (SequencerConfig&, const IdentifierInfo&) noexcept;

/** The stored form of the engine's current value. `id` is a named pattern value
    or the first member of a family ("1b1", "1r1_1"), the indices pick the
    element; named values ignore them. Anything else, an out-of-range index
    included, gives -9999. */
float getValueFor (const SequencerConfig&, const juce::Identifier& id, int index, int subIndex) noexcept;

/** Restores `stored` and writes it into the engine with one atomic exchange
    (an integer field gets the integer, a flag byte the boolean). Returns the
    field written, EngineField::none when nothing was written (later family
    members, unknown identifiers, out-of-range indices). The caller follows a
    write of rootNote or scaleNotes with the keyboard update. */
EngineField setValueFor (SequencerConfig&, const juce::Identifier& id, float stored, int index,
                         int subIndex) noexcept;

/** The same per pattern block cell, through the precomputed cell table: no
    text lookups, no allocation, no lock, so the audio thread can load and store
    patterns with them. Cells without an engine field give -9999 / write nothing. */
float getCellValue (const SequencerConfig&, int cell) noexcept;
EngineField setCellValue (SequencerConfig&, int cell, float stored) noexcept;

/** What getCellValue gives after setCellValue (cell, stored), without writing the engine:
    the stored form of the value a load makes of `stored`, saturated to its field's range, a
    flag 0 or 1, rounded to its form's steps (a NaN gives what a load of it gives). The config
    only says which kind of cell the field has; nothing of it is read or written. Cells
    without an engine field give -9999. Any thread: no allocation, no lock. */
float loadedCellValue (const SequencerConfig&, int cell, float stored) noexcept;
} // namespace varnix
