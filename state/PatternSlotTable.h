#pragma once

#include "state/StateIdentifiers.h"

#include <array>
#include <utility>
#include <vector>

namespace varnix
{
/** The layout of one stored pattern: 1059 float cells in stored form. The
    numbering is a storage and wire format (the Max device keeps blocks as the
    1059 floats of its "params" payload), so it never changes. */
struct PatternBlock
{
    static constexpr int numCells = 1059;
    static constexpr int numBlocks = 19; // 0 edit, 1..16 user patterns, 17 snapshot, 18 default
    static constexpr int numStoreCells = numCells * numBlocks;

    static constexpr int firstNamedCells = 0;       // 0..25
    static constexpr int firstSectionReserved = 26; // "1a1".."1a8"
    static constexpr int firstStepCells = 34;       // 15 per step
    static constexpr int stepCellCount = 15;
    static constexpr int firstTrackCells = 274; // 40 per track
    static constexpr int trackCellCount = 40;
    static constexpr int firstSectionCells = 594; // "rootnote" .. "barcount"
    static constexpr int firstChordCells = 617;   // 12 per step
    static constexpr int chordCellCount = 12;
    static constexpr int firstTrackNoteLength = 811;
    static constexpr int firstRepeatCells = 827; // 6 per step
    static constexpr int repeatCellCount = 6;
    static constexpr int firstNoteRepeatSection = 923;
    static constexpr int firstLockCells = 930; // 8 per step
    static constexpr int lockCellCount = 8;
    static constexpr int octaveOffsetCell = 1058;
};

/** One cell of the block: which identifier owns it and where its value lives
    in the engine, precomputed so that loading and storing a pattern (also on
    the audio thread) needs no text lookups. */
struct CellInfo
{
    juce::Identifier identifier;
    StoredForm storedForm = StoredForm::none;
    EngineField field = EngineField::none;
    int index = -1;    // getValueFor convention: section 0..7, step 1..16, track 0..7
    int subIndex = -1; // chord slot 0..11, step of a track 1..16
};

/** The process-wide map from identifier to cell. Built once per process on
    first use; afterwards only read, so any thread may use it without a lock. */
class PatternSlotTable
{
public:
    static const PatternSlotTable& get();

    /** The cell of an identifier, or -1 when it has no cell. */
    int slotOffsetFor (const juce::Identifier&) const noexcept;

    /** Cell c's owner and engine field; c must be 0..numCells-1. */
    const CellInfo& cell (int c) const noexcept { return cells[(size_t)c]; }
    const std::array<CellInfo, PatternBlock::numCells>& allCells() const noexcept { return cells; }

    /** The 1059 pairs ordered by the identifiers' texts (code-point order), the
        order in which start-up seeds the state tree. */
    const std::vector<std::pair<juce::Identifier, int>>& entriesInKeyOrder() const noexcept
    {
        return keyOrder;
    }

    int size() const noexcept { return (int)keyOrder.size(); }

private:
    friend struct Vocabulary;
    PatternSlotTable() = default;

    std::array<CellInfo, PatternBlock::numCells> cells;
    std::vector<std::pair<juce::Identifier, int>> keyOrder;
};

/** Shorthand for PatternSlotTable::get().slotOffsetFor(id). */
int slotOffsetFor (const juce::Identifier&) noexcept;

/** Assigns the 1059 cells in ascending cell order, exactly as the stored
    format numbers them. Exposed so that a test can build the numbering twice
    and compare; the process-wide table is built from it once. */
std::array<juce::Identifier, PatternBlock::numCells> buildCellNumbering();
} // namespace varnix
