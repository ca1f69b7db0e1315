/*
 * Checks the text form of mapping records and the two-way table that links note and controller
 * numbers to function ids. A table keeps lookups by number, where 1 means no function, and one
 * record per function, where -1 means no note or controller. Tests change a table through its
 * setters, then read both sides back, because some calls deliberately leave the two different. The
 * helper scans turn a lookup into a short list of pairs, so one comparison also catches stray
 * entries on other numbers.
 */
#include "engine/MidiMapping.h"

#include <gtest/gtest.h>

using namespace varnix;

namespace
{
// Takes the expected values in the struct's order: function, note, controller. The text form puts
// the controller before the note, so callers that start from text must swap the last two.
void expectRecord (const MappingRecord& actual, int functionId, int note, int controller)
{
    EXPECT_EQ (actual.functionId, functionId);
    EXPECT_EQ (actual.note, note);
    EXPECT_EQ (actual.controller, controller);
}

// Every note/controller mapping that differs from "none", as (number, function) pairs.
std::vector<std::pair<int, int>> mappedNotes (const MidiMappingTable& table)
{
    std::vector<std::pair<int, int>> result;
    // Only 1 counts as unmapped here. A number mapped to function 0 is therefore reported as a
    // pair, just like one mapped to function 5.
    for (int n = 0; n < 128; ++n)
        if (table.getNoteFunction (n) != 1)
            result.emplace_back (n, table.getNoteFunction (n));
    return result;
}

std::vector<std::pair<int, int>> mappedControllers (const MidiMappingTable& table)
{
    std::vector<std::pair<int, int>> result;
    for (int c = 0; c < 128; ++c)
        if (table.getControllerFunction (c) != 1)
            result.emplace_back (c, table.getControllerFunction (c));
    return result;
}

using Pairs = std::vector<std::pair<int, int>>;
} // namespace

TEST (MappingRecordText, ParsesFunctionControllerNoteInThatOrder)
{
    struct Row
    {
        const char* text;
        int functionId, controller, note;
    };
    // Fewer than three parts give the default record 1, -1, -1, while three parts that hold no
    // digits read as 0 each. So "7" yields function 1, but ";;" yields function 0. Parts after the
    // third are ignored, and numbers too large for an int stop at its limits.
    const Row rows[] = {
        { "5;-1;60", 5, -1, 60 },
        { "21;64;-1", 21, 64, -1 },
        { "5;60", 1, -1, -1 }, // two parts: default record
        { "", 1, -1, -1 },
        { "7", 1, -1, -1 },
        { "x;y;z", 0, 0, 0 },
        { ";;", 0, 0, 0 },
        { "7; 12;3;junk", 7, 12, 3 },
        { "  +9;\t-4;12abc", 9, -4, 12 },
        { "5;60;", 5, 60, 0 }, // the empty third part reads as 0
        { "3;--2;7", 3, 0, 7 },
        { "99999999999;-99999999999;1", 2147483647, -2147483647 - 1, 1 },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.text);
        const auto record = parseMappingRecord (row.text);
        expectRecord (record, row.functionId, row.note, row.controller);
    }
}

TEST (MappingRecordText, FormatsWithTheNoteLastAndReadsBack)
{
    // These initialisers are in the order function, note, controller, so { 5, 60, -1 } has note 60
    // and must come out as "5;-1;60".
    const MappingRecord rows[] = { { 5, 60, -1 }, { 21, -1, 64 }, { 17, 0, 127 } };
    const char* texts[] = { "5;-1;60", "21;64;-1", "17;127;0" };

    for (size_t i = 0; i < 3; ++i)
    {
        SCOPED_TRACE (texts[i]);
        EXPECT_EQ (formatMappingRecord (rows[i]), juce::String (texts[i]));
        EXPECT_EQ (parseMappingRecord (texts[i]), rows[i]);
    }
}

TEST (FunctionIdToPattern, OnlyPatternSwitchesGiveAPattern)
{
    // Ids 2 to 17 give the pattern one below the id: 2 gives 1 and 17 gives 16. Ids on either side
    // of that span give 0, which is no pattern number.
    const std::pair<int, int> rows[] = { { 2, 1 }, { 9, 8 }, { 17, 16 }, { 1, 0 }, { 18, 0 },
                                         { 21, 0 }, { 0, 0 }, { -5, 0 }, { 100, 0 } };
    for (const auto& [id, pattern] : rows)
    {
        SCOPED_TRACE (id);
        EXPECT_EQ (functionIdToPattern (id), pattern);
    }
}

TEST (MidiMappingTable, FreshTableMapsNothing)
{
    MidiMappingTable table;

    EXPECT_TRUE (mappedNotes (table).empty());
    EXPECT_TRUE (mappedControllers (table).empty());
    for (int f = 2; f <= 21; ++f)
    {
        SCOPED_TRACE (f);
        expectRecord (table.getFunctionRecord (f), f, -1, -1);
    }
    EXPECT_EQ (table.countMappedFunctions(), 0);
    // Lookups outside 0 to 127 answer 1, the same as an unmapped number, so a caller needs no
    // range check of its own.
    EXPECT_EQ (table.getNoteFunction (-1), 1);
    EXPECT_EQ (table.getNoteFunction (128), 1);
    EXPECT_EQ (table.getControllerFunction (1000), 1);
}

TEST (MidiMappingTable, AddMappingStoresTheRecordAndMapsBothWays)
{
    MidiMappingTable table;
    table.addMapping ({ 5, 60, 64 });

    EXPECT_EQ (mappedNotes (table), (Pairs { { 60, 5 } }));
    EXPECT_EQ (mappedControllers (table), (Pairs { { 64, 5 } }));
    expectRecord (table.getFunctionRecord (5), 5, 60, 64);
    EXPECT_EQ (table.countMappedFunctions(), 1);

    // Values above 127 stay in the record and map nothing; -1 maps nothing.
    table.addMapping ({ 9, 200, -1 });
    expectRecord (table.getFunctionRecord (9), 9, 200, -1);
    EXPECT_EQ (mappedNotes (table), (Pairs { { 60, 5 } }));
    // The count goes by the records, not the lookups: function 9 counts because its record holds
    // note 200, although no playable note leads to it.
    EXPECT_EQ (table.countMappedFunctions(), 2);

    // Function 1 unmaps and stores no record.
    table.addMapping ({ 1, 60, 64 });
    // Both lookups for 60 and 64 are back to 1, yet function 5 keeps its record. A function's
    // record alone therefore doesn't prove that its note or controller still triggers it.
    EXPECT_TRUE (mappedNotes (table).empty());
    EXPECT_TRUE (mappedControllers (table).empty());
    expectRecord (table.getFunctionRecord (5), 5, 60, 64);
}

TEST (MidiMappingTable, SetNoteMappingMovesTheFunctionsNote)
{
    struct Step
    {
        int note, functionId;
    };
    struct Row
    {
        const char* name;
        std::vector<Step> steps;
        Pairs expectedNotes;
        int recordNoteOf5;
    };
    // A function has at most one note through this call: giving 5 the note 62 frees 60 first. The
    // old note is freed even when the new one is -1 or 128, and the record takes the new number as
    // it is.
    const Row rows[] = {
        { "60 then 62", { { 60, 5 }, { 62, 5 } }, { { 62, 5 } }, 62 },
        { "60 twice", { { 60, 5 }, { 60, 5 } }, { { 60, 5 } }, 60 },
        { "60 then -1", { { 60, 5 }, { -1, 5 } }, {}, -1 },
        { "60 then 128", { { 60, 5 }, { 128, 5 } }, {}, 128 },
        { "to none keeps the record", { { 60, 5 }, { 60, 1 } }, {}, 60 },
        { "two functions", { { 60, 5 }, { 61, 6 } }, { { 60, 5 }, { 61, 6 } }, 60 },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        MidiMappingTable table;
        for (const auto& step : row.steps)
            table.setNoteMapping (step.note, step.functionId);

        EXPECT_EQ (mappedNotes (table), row.expectedNotes);
        expectRecord (table.getFunctionRecord (5), 5, row.recordNoteOf5, -1);
        EXPECT_TRUE (mappedControllers (table).empty());
    }
}

TEST (MidiMappingTable, SetControllerMappingMovesTheFunctionsController)
{
    MidiMappingTable table;
    table.setControllerMapping (20, 3);
    table.setControllerMapping (21, 3);

    EXPECT_EQ (mappedControllers (table), (Pairs { { 21, 3 } }));
    expectRecord (table.getFunctionRecord (3), 3, -1, 21);
    EXPECT_TRUE (mappedNotes (table).empty());
}

TEST (MidiMappingTable, ClearControllerMappingTouchesOnlyItsFunction)
{
    MidiMappingTable table;
    table.setControllerMapping (64, 9);
    table.setControllerMapping (65, 10);
    table.setNoteMapping (64, 9);

    table.clearControllerMapping (64);

    EXPECT_EQ (mappedControllers (table), (Pairs { { 65, 10 } }));
    // Function 9 was found through controller 64 and lost only its controller. Its note has the
    // same number, 64, and stays, since notes and controllers are separate lookups.
    expectRecord (table.getFunctionRecord (9), 9, 64, -1);
    expectRecord (table.getFunctionRecord (10), 10, -1, 65);
    EXPECT_EQ (mappedNotes (table), (Pairs { { 64, 9 } }));

    // Out-of-range numbers and unmapped numbers change nothing.
    table.clearControllerMapping (-1);
    table.clearControllerMapping (128);
    table.clearControllerMapping (64);
    EXPECT_EQ (mappedControllers (table), (Pairs { { 65, 10 } }));
    EXPECT_EQ (table.countMappedFunctions(), 2);
}

TEST (MidiMappingTable, ClearNoteMappingTouchesOnlyItsFunction)
{
    MidiMappingTable table;
    table.setNoteMapping (36, 2);
    table.setNoteMapping (37, 3);

    table.clearNoteMapping (36);

    EXPECT_EQ (mappedNotes (table), (Pairs { { 37, 3 } }));
    expectRecord (table.getFunctionRecord (2), 2, -1, -1);
    expectRecord (table.getFunctionRecord (3), 3, 37, -1);
    // Function 2 has a record with -1 in both places and so no longer counts; function 3 still
    // does.
    EXPECT_EQ (table.countMappedFunctions(), 1);
}

TEST (MidiMappingTable, ClearUnmapsEverythingAndKeepsFunctionIds)
{
    MidiMappingTable table;
    table.addMapping ({ 5, 60, 64 });
    table.addMapping ({ 21, -1, 1 });

    table.clear();

    EXPECT_TRUE (mappedNotes (table).empty());
    EXPECT_TRUE (mappedControllers (table).empty());
    expectRecord (table.getFunctionRecord (5), 5, -1, -1);
    expectRecord (table.getFunctionRecord (21), 21, -1, -1);
    EXPECT_EQ (table.countMappedFunctions(), 0);
}

TEST (MidiMappingTable, CountsOnlyFunctionsTwoToTwentyOne)
{
    MidiMappingTable table;
    table.addMapping (parseMappingRecord ("x;y;z")); // function 0 on note 0 and controller 0
    table.setNoteMapping (70, 25);

    // Functions 0 and 25 have live lookups, but both lie outside 2 to 21 and add nothing to the
    // count.
    EXPECT_EQ (table.countMappedFunctions(), 0);
    EXPECT_EQ (table.getNoteFunction (0), 0);
    EXPECT_EQ (table.getControllerFunction (0), 0);
    EXPECT_EQ (table.getNoteFunction (70), 25);
    expectRecord (table.getFunctionRecord (25), 1, 70, -1); // created as the default record, then given the note

    table.addMapping ({ 2, -1, 7 });
    table.addMapping ({ 18, 40, -1 });
    EXPECT_EQ (table.countMappedFunctions(), 2);
}
