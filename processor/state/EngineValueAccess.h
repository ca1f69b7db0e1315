#pragma once

#include "processor/state/PatternSlotTable.h"
#include "processor/state/StoredValues.h"

#include "engine/SequencerConfig.h"

namespace varnix
{
/** The engine cell of a field: one of the two pointers is set, or neither when
    the field has no engine cell or an index is out of range. */
struct EngineCellRef
{
    IntCell* intCell = nullptr;
    ByteCell* byteCell = nullptr;

    bool exists() const noexcept { return intCell != nullptr || byteCell != nullptr; }
};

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
} // namespace varnix
