/*
 * Checks the built-in scale and chord tables against literal values, then the two functions that
 * read a scale mask. In a mask, bit n stands for the semitone n above the root. The tables are
 * shared by the whole process, so a test that changes one has to restore it before it ends.
 */
#include "engine/ScaleTable.h"

#include <gtest/gtest.h>

TEST (BuiltInScaleMasks, EveryMaskIsTheOrOfItsIntervals)
{
    struct Row
    {
        int id;
        const char* name;
        int mask;
    };
    const Row rows[] = {
        { 1, "chromatic", 4095 },
        { 2, "major", 2741 },
        { 3, "natural minor", 1453 },
        { 4, "harmonic minor", 2477 },
        { 5, "melodic minor", 2733 },
        { 6, "locrian", 1387 },
        { 7, "dorian", 1709 },
        { 8, "phrygian", 1451 },
        { 9, "lydian", 2773 },
        { 10, "mixolydian", 1717 },
        { 11, "whole tone", 1365 },
        { 12, "pentatonic major", 661 },
        { 13, "pentatonic minor", 1193 },
        { 14, "pentatonic major blues", 669 },
        { 15, "pentatonic minor blues", 1257 },
        { 16, "diminished whole-half", 2925 },
        { 17, "diminished half-whole", 1755 },
        { 18, "hungarian minor", 2509 },
        { 19, "phrygian dominant", 1459 },
        { 20, "lydian dominant", 1749 },
        { 21, "yo", 677 },
        { 22, "insen", 1187 },
        { 23, "bebop dominant", 3765 },
        { 24, "bebop major", 2997 },
    };

    // Relies on the insertion test below removing its extra entry, whichever order the tests run
    // in.
    ASSERT_EQ (ScaleTable.size(), 24u);
    for (const auto& row : rows)
    {
        // Uses at() because operator[] would insert a missing id and alter the table. For major,
        // the intervals 0, 2, 4, 5, 7, 9, 11 give 1 + 4 + 16 + 32 + 128 + 512 + 2048 = 2741.
        const auto& entry = ScaleTable.at (row.id);
        int orOfIntervals = 0;
        for (auto interval : entry.intervals)
            orOfIntervals |= 1 << interval;

        EXPECT_EQ (entry.id, row.id);
        EXPECT_EQ (entry.name, juce::String (row.name)) << "id " << row.id;
        EXPECT_EQ (orOfIntervals, row.mask) << row.name;
        EXPECT_EQ (entry.getMask(), row.mask) << row.name;
        EXPECT_EQ (entry.intervals.front(), 0) << row.name;
    }
}

TEST (BuiltInScaleMasks, ChordsIterateInIdOrder)
{
    ASSERT_EQ (ChordTable.size(), 33u);
    int expectedId = 1;
    for (const auto& [id, entry] : ChordTable)
    {
        EXPECT_EQ (id, expectedId);
        EXPECT_EQ (entry.id, expectedId);
        ++expectedId;
    }
    EXPECT_EQ (ChordTable.at (21).name, "power");
    EXPECT_EQ (ChordTable.at (21).intervals, (std::vector<int> { 0, 7 }));
    EXPECT_EQ (ChordTable.at (23).intervals, (std::vector<int> { 0, 3, 7, 8 }));
    EXPECT_EQ (ChordTable.at (18).intervals, (std::vector<int> { 0, 1, 3, 6, 10 }));
}

TEST (BuiltInScaleMasks, LookingUpAnAbsentIdInsertsAnEmptyEntry)
{
    // The reference points into the table, so it must not be used after the erase below. A default
    // entry has id 1, not the key it was looked up with.
    const auto& entry = ScaleTable[25];
    EXPECT_TRUE (entry.name.isEmpty());
    EXPECT_TRUE (entry.intervals.empty());
    EXPECT_EQ (entry.id, 1);
    EXPECT_EQ (entry.getMask(), 0);
    EXPECT_EQ (ScaleTable.size(), 25u);

    ScaleTable.erase (25); // the table is process-wide: leave it as the other tests expect it
}

TEST (BuiltInScaleMasks, CountScaleNotes)
{
    // 4097 is bits 0 and 12; only the twelve low bits count, so the result is 1.
    const std::pair<int, int> rows[] = { { 4095, 12 }, { 0, 0 }, { 4097, 1 }, { 2741, 7 }, { 661, 5 } };
    for (const auto& [mask, count] : rows)
        EXPECT_EQ (countScaleNotes (mask), count) << "mask " << mask;
}

TEST (BuiltInScaleMasks, ScaleDegreeToSemitone)
{
    struct Row
    {
        int mask, degree, semitone;
    };
    // Degrees count from 0 through the set bits. Degree 9 is past the seven notes of 2741 and
    // yields its highest, 11; a negative degree or an empty mask yields 0.
    const Row rows[] = {
        { 2741, 0, 0 },  { 2741, 2, 4 }, { 2741, 6, 11 }, { 2741, 9, 11 }, { 2741, -1, 0 },
        { 0, 0, 0 },     { 0, 5, 0 },    { 4095, 7, 7 },  { 1193, 1, 3 },  { 0b100, 0, 2 },
    };
    for (const auto& row : rows)
        EXPECT_EQ (scaleDegreeToSemitone (row.mask, row.degree), row.semitone)
            << "mask " << row.mask << " degree " << row.degree;
}
