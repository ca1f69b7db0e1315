/*
 * Checks the table that gives pattern properties their numbered cells against a second numbering
 * written out here by hand. The expected layout maps text to cell number by arithmetic alone, and
 * the tests compare it with the table in both directions, from text to cell through slotOffsetFor
 * and from cell back to text through the table. Further tests pin chosen cells, the -1 answer for
 * texts with no cell, the key order, repeated builds, and the engine field, stored form and
 * indices attached to a cell.
 */
#include "state/PatternSlotTable.h"

#include <gtest/gtest.h>

#include <map>

using namespace varnix;

namespace
{
// The block numbering written out from its definition, one formula per row of
// the layout, independent of the code that builds the table.
std::map<juce::String, int> expectedLayout()
{
    std::map<juce::String, int> cells;
    // Assignment through the map index overwrites silently, so a text listed twice leaves the map
    // short; the size check in NumberingMatchesTheStoredFormat catches that.
    const auto put = [&cells] (const juce::String& text, int cell) { cells[text] = cell; };

    const char* const first26[] = { "patternno",
                                    "version",
                                    "layout",
                                    "notelength",
                                    "steplength",
                                    "nextpattern",
                                    "lock",
                                    "scale",
                                    "scalenotes",
                                    "swingon",
                                    "swing",
                                    "transpose",
                                    "pitchrange",
                                    "octaverangemin",
                                    "octaverangemax",
                                    "durationrangemin",
                                    "durationrangemax",
                                    "velocityrangemin",
                                    "velocityrangemax",
                                    "swingrangemin",
                                    "swingrangemax",
                                    "dividerrangemin",
                                    "dividerrangemax",
                                    "swingresolution",
                                    "setscalenotes",
                                    "setpitchrange" };
    for (int i = 0; i < 26; ++i)
        put (first26[i], i);

    // Section numbers count from 1, so the base is 25 rather than 26: 1a1 lands on 26 and 1a8 on
    // 33.
    for (int section = 1; section <= 8; ++section)
        put ("1a" + juce::String (section), 25 + section);

    // 1f is left out between 1e and 1g because its first slot closes each step's group instead, at
    // offset 14.
    const char* const stepCodes[] = { "1b", "1c", "1d", "1e", "1g", "1h", "1i",
                                      "1j", "1k", "1l", "1m", "1n", "1o", "1p" };
    // Each step owns 15 consecutive cells: step 2 starts at 34 + 15 = 49, and step 16 ends at 34 +
    // 225 + 14 = 273.
    for (int s = 1; s <= 16; ++s)
    {
        for (int k = 0; k < 14; ++k)
            put (stepCodes[k] + juce::String (s), 34 + 15 * (s - 1) + k);
        put ("1f" + juce::String (s) + "_1", 34 + 15 * (s - 1) + 14);
    }

    // Listed in cell order, not alphabetically; sorting these codes would move cells.
    const char* const trackCodes[] = { "1q", "1v", "1t", "1u", "1x", "1w", "1y", "1z" };
    // A track takes 40 cells, 8 single ones and then 16 pairs for its steps. Track 8 starts at 274
    // + 280 = 554 and ends at 593.
    for (int t = 1; t <= 8; ++t)
    {
        for (int k = 0; k < 8; ++k)
            put (trackCodes[k] + juce::String (t), 274 + 40 * (t - 1) + k);
        for (int s = 1; s <= 16; ++s)
        {
            const auto suffix = juce::String (t) + "_" + juce::String (s);
            // The two codes alternate step by step: 1r3_7 is 282 + 80 + 12 = 374 and 1s3_7 is 375.
            put ("1r" + suffix, 282 + 40 * (t - 1) + 2 * (s - 1));
            put ("1s" + suffix, 282 + 40 * (t - 1) + 2 * (s - 1) + 1);
        }
    }

    // Seven lanes repeat in the same order for step length, reset mode and play mode, between
    // rootnote at 594 and barcount at 616. The matching note repeat cells are not here; they start
    // at 923.
    const char* const sectionCells[] = {
        "rootnote",           "steplengthon",       "steplengthpitch",  "steplengthoctave",
        "steplengthduration", "steplengthvelocity", "steplengthswing",  "steplengthdivider",
        "resetmodeon",        "resetmodepitch",     "resetmodeoctave",  "resetmodeduration",
        "resetmodevelocity",  "resetmodeswing",     "resetmodedivider", "playmodeon",
        "playmodepitch",      "playmodeoctave",     "playmodeduration", "playmodevelocity",
        "playmodeswing",      "playmodedivider",    "barcount"
    };
    for (int i = 0; i < 23; ++i)
        put (sectionCells[i], 594 + i);

    // Slots 2 to 12 continue the 1f family far from slot 1, which sits in the step's group below
    // 274. They use offsets 0 to 10 and 2a takes offset 11, so 1f2_2 is 617 + 12 = 629.
    for (int s = 1; s <= 16; ++s)
    {
        for (int slot = 2; slot <= 12; ++slot)
            put ("1f" + juce::String (s) + "_" + juce::String (slot), 617 + 12 * (s - 1) + slot - 2);
        put ("2a" + juce::String (s), 617 + 12 * (s - 1) + 11);
    }

    put ("notelengthnumerator", 809);
    put ("notelengthdenominator", 810);

    for (int t = 1; t <= 8; ++t)
    {
        put ("2d" + juce::String (t), 811 + 2 * (t - 1));
        put ("2e" + juce::String (t), 812 + 2 * (t - 1));
    }

    // 2i sits last, out of alphabetical order: 2j1 is 829 and 2i1 is 827 + 5 = 832.
    const char* const repeatCodes[] = { "2g", "2h", "2j", "2k", "2l", "2i" };
    for (int s = 1; s <= 16; ++s)
        for (int k = 0; k < 6; ++k)
            put (repeatCodes[k] + juce::String (s), 827 + 6 * (s - 1) + k);

    // Play mode comes before reset mode here, the reverse of their order in the block at 594.
    const char* const noteRepeatCells[] = { "steplengthnoterepeat", "playmodenoterepeat",
                                            "resetmodenoterepeat",  "noterepeat_mode",
                                            "stepon_prob_mode",     "noterepeatrangemin",
                                            "noterepeatrangemax" };
    for (int i = 0; i < 7; ++i)
        put (noteRepeatCells[i], 923 + i);

    // Eight cells per step: 2t16 is 930 + 8 * 15 + 7 = 1057, which leaves 1058 for the final
    // single cell.
    const char* const lockCodes[] = { "2m", "2n", "2o", "2p", "2q", "2r", "2s", "2t" };
    for (int s = 1; s <= 16; ++s)
        for (int k = 0; k < 8; ++k)
            put (lockCodes[k] + juce::String (s), 930 + 8 * (s - 1) + k);

    put ("octave-offset", 1058);
    return cells;
}
} // namespace

// Shows that texts and cells pair off one to one. A matching size alone would miss two entries
// sharing a cell, so the test counts how often each cell is used and looks each entry up both
// ways.
TEST (PatternSlotTable, HoldsEveryCellExactlyOnce)
{
    const auto& table = PatternSlotTable::get();
    ASSERT_EQ (table.size(), PatternBlock::numCells);
    ASSERT_EQ (PatternBlock::numCells, 1059);

    std::vector<int> uses (PatternBlock::numCells, 0);

    for (const auto& [id, cell] : table.entriesInKeyOrder())
    {
        // These assertions are fatal because the number indexes uses right after; one out of range
        // would write outside the vector.
        ASSERT_GE (cell, 0);
        ASSERT_LT (cell, PatternBlock::numCells);
        ++uses[(size_t)cell];
        EXPECT_EQ (table.cell (cell).identifier, id) << id.toString();
        EXPECT_EQ (slotOffsetFor (id), cell) << id.toString();
    }

    for (int c = 0; c < PatternBlock::numCells; ++c)
        EXPECT_EQ (uses[(size_t)c], 1) << "cell " << c;
}

TEST (PatternSlotTable, NumberingMatchesTheStoredFormat)
{
    const auto expected = expectedLayout();
    ASSERT_EQ ((int)expected.size(), PatternBlock::numCells) << "the expectation itself must cover the block";

    for (const auto& [text, cell] : expected)
    {
        SCOPED_TRACE (text);
        EXPECT_EQ (slotOffsetFor (juce::Identifier (text)), cell);
        // The reverse lookup catches two texts expected on the same cell: a cell holds one
        // identifier, so at most one of them could match.
        EXPECT_EQ (PatternSlotTable::get().cell (cell).identifier.toString(), text);
    }
}

TEST (PatternSlotTable, ExampleCells)
{
    struct Row
    {
        const char* text;
        int cell;
    };

    // Mostly first and last cells of the groups, given as literals that do not pass through
    // expectedLayout. A slip made alike in a formula and in the table would still show for these
    // cells.
    const Row rows[] = {
        { "1b1", 34 },
        { "1f1_1", 48 },
        { "1b2", 49 },
        { "1f16_1", 273 },
        { "1q1", 274 },
        { "1r1_1", 282 },
        { "1s8_16", 593 },
        { "1f1_2", 617 },
        { "2a1", 628 },
        { "2a16", 808 },
        { "2i16", 922 },
        { "2m1", 930 },
        { "2t16", 1057 },
        { "steplengthnoterepeat", 923 },
        { "playmodenoterepeat", 924 },
        { "resetmodenoterepeat", 925 },
        { "patternno", 0 },
        { "octave-offset", 1058 },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.text);
        EXPECT_EQ (slotOffsetFor (juce::Identifier (row.text)), row.cell);
    }
}

// Two kinds of text share the answer -1: names that recogniseIdentifier knows but that own no
// cell, such as hold or 2b1, and texts it does not know, such as 1b17.
TEST (PatternSlotTable, IdentifiersWithoutACellHaveNoEntry)
{
    const char* const texts[] = {
        "hold",
        "mute",
        "mute_note",
        "mute_automation",
        "changemode",
        "quatisation-mode",
        "midi-thru-modhweel",
        "midi-thru-channel3",
        "previewStep",
        "chordstep",
        "tabmain",
        "loadingpattern",
        "2b1",
        "2c16",
        "2f8",
        "automation-mode1",
        "automation-midi-cc8",
        "automation-midi-info2",
        "automation-device-id4",
        "automation-device-info5",
        "1b0",
        "1b17",
        "1r9_1",
        "1f1_13",
        "nonsense",
    };

    for (auto* text : texts)
    {
        SCOPED_TRACE (text);
        EXPECT_EQ (slotOffsetFor (juce::Identifier (text)), -1);
    }
}

TEST (PatternSlotTable, KeyOrderIsCodePointOrderOfTheTexts)
{
    const auto& entries = PatternSlotTable::get().entriesInKeyOrder();

    // The strict comparison also rules out duplicates, since equal neighbours would compare as 0.
    // Starting at 1 keeps i - 1 valid.
    for (size_t i = 1; i < entries.size(); ++i)
        EXPECT_LT (entries[i - 1].first.toString().compare (entries[i].first.toString()), 0)
            << entries[i - 1].first.toString() << " before " << entries[i].first.toString();

    // Digits sort before letters, and "1f10_1" before "1f1_1" ('0' < '_').
    EXPECT_EQ (entries.front().first.toString(), "1a1");
    EXPECT_EQ (entries.back().first.toString(), "version");
}

TEST (PatternSlotTable, ASecondBuildYieldsTheSameNumbering)
{
    const auto first = buildCellNumbering();
    const auto second = buildCellNumbering();

    for (int c = 0; c < PatternBlock::numCells; ++c)
    {
        // juce::Identifier compares the address of its pooled text, so equality here means that
        // both builds got the very same pooled string.
        EXPECT_EQ (first[(size_t)c], second[(size_t)c]) << c;
        EXPECT_EQ (first[(size_t)c], PatternSlotTable::get().cell (c).identifier) << c;
    }

    EXPECT_EQ (&PatternSlotTable::get(), &PatternSlotTable::get());
}

// Pins the index conventions, which differ by field. Sections, tracks and chord slots count from 0
// but steps from 1, so 1r3_7 has track 2 and step 7, while 1f5_2 has step 5 and slot 1. An index
// of -1 means the cell has no such dimension. version and layout have a stored form without an
// engine field.
TEST (PatternSlotTable, CellsKnowTheirEngineFieldAndIndices)
{
    struct Row
    {
        const char* text;
        EngineField field;
        StoredForm form;
        int index;
        int subIndex;
    };

    const Row rows[] = {
        { "patternno", EngineField::patternNumber, StoredForm::hundredths, -1, -1 },
        { "version", EngineField::none, StoredForm::thousandths, -1, -1 },
        { "layout", EngineField::none, StoredForm::hundredths, -1, -1 },
        { "setscalenotes", EngineField::none, StoredForm::none, -1, -1 },
        { "steplengthon", EngineField::sectionStepLength, StoredForm::sixteenths, 0, -1 },
        { "steplengthnoterepeat", EngineField::sectionStepLength, StoredForm::sixteenths, 7, -1 },
        { "resetmodenoterepeat", EngineField::sectionResetMode, StoredForm::tenths, 7, -1 },
        { "playmodedivider", EngineField::sectionPlayMode, StoredForm::hundredths, 6, -1 },
        { "1a3", EngineField::reservedSectionValue, StoredForm::hundredths, 2, -1 },
        { "2i4", EngineField::onProbability, StoredForm::hundredths, 4, -1 },
        { "1b16", EngineField::onMode, StoredForm::tenths, 16, -1 },
        { "1m7", EngineField::stepSwing, StoredForm::hundredths, 7, -1 },
        { "1f5_2", EngineField::chord, StoredForm::chord, 5, 1 },
        { "1f16_12", EngineField::chord, StoredForm::chord, 16, 11 },
        { "2a2", EngineField::scaleBound, StoredForm::flag, 2, -1 },
        { "1q1", EngineField::trackEnabled, StoredForm::flag, 0, -1 },
        { "1x8", EngineField::trackDefaultValue, StoredForm::per127, 7, -1 },
        { "1r3_7", EngineField::trackValue, StoredForm::per127, 2, 7 },
        { "1s8_16", EngineField::trackStepMode, StoredForm::tenths, 7, 16 },
        { "2e5", EngineField::trackNoteLengthDenominator, StoredForm::hundredths, 4, -1 },
        { "octave-offset", EngineField::octaveOffset, StoredForm::tenths, -1, -1 },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.text);
        const auto cell = slotOffsetFor (juce::Identifier (row.text));
        ASSERT_GE (cell, 0);
        const auto& info = PatternSlotTable::get().cell (cell);
        EXPECT_EQ (info.field, row.field);
        EXPECT_EQ (info.storedForm, row.form);
        EXPECT_EQ (info.index, row.index);
        EXPECT_EQ (info.subIndex, row.subIndex);
    }
}
