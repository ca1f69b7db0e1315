/*
 * Checks exact fraction arithmetic and the table that turns a note length index into a fraction of
 * beats. Results are expected in lowest terms, and a value-initialised Fraction stands for an
 * absent length, which both the arithmetic and the table return for input they cannot use.
 */
#include "engine/Fraction.h"

#include <gtest/gtest.h>

using namespace varnix;

TEST (Fraction, ReduceDividesByTheGreatestCommonDivisor)
{
    EXPECT_EQ (reduceFraction (6, 8), (Fraction { 3, 4 }));
    EXPECT_EQ (reduceFraction (4, 16), (Fraction { 1, 4 }));
    EXPECT_EQ (reduceFraction (7, 7), (Fraction { 1, 1 }));
}

// One part that is zero or negative is enough, so negative fractions do not exist here. The absent
// fraction converts to 0.
TEST (Fraction, NonPositivePartsGiveTheAbsentFraction)
{
    EXPECT_EQ (reduceFraction (0, 4), (Fraction {}));
    EXPECT_EQ (reduceFraction (3, 0), (Fraction {}));
    EXPECT_EQ (reduceFraction (-1, 4), (Fraction {}));
    EXPECT_EQ (reduceFraction (1, -4), (Fraction {}));
    EXPECT_EQ (Fraction {}.toFloat(), 0.0f);
}

// 1/12 + 1/8 is 2/24 + 3/24 = 5/24. With one operand absent the other is still reduced, so 2/4
// comes back as 1/2.
TEST (Fraction, AddTreatsAnAbsentOperandAsNothing)
{
    EXPECT_EQ (addFraction ({ 1, 4 }, { 1, 4 }), (Fraction { 1, 2 }));
    EXPECT_EQ (addFraction ({ 1, 12 }, { 1, 8 }), (Fraction { 5, 24 }));
    EXPECT_EQ (addFraction ({}, { 2, 4 }), (Fraction { 1, 2 }));
    EXPECT_EQ (addFraction ({ 3, 4 }, {}), (Fraction { 3, 4 }));
    EXPECT_EQ (addFraction ({}, {}), (Fraction {}));
}

TEST (Fraction, LongRunningStepPositionsDoNotOverflow)
{
    // A day of sixteenths at 200 bpm stays exact.
    Fraction position;
    // That is 1,152,000 additions of a quarter beat, 288,000 beats in total. Reducing after each
    // addition keeps the denominator at 4 or below.
    for (int i = 0; i < 200 * 60 * 24 * 4; ++i)
        position = addFraction (position, { 1, 4 });
    EXPECT_EQ (position, (Fraction { 200 * 60 * 24, 1 }));
}

TEST (NoteLengthTable, EveryIndexGivesItsLengthInBeats)
{
    struct Row
    {
        int index;
        Fraction expected;
    };
    // Indices 1 to 6 halve from 4 beats down to 1/8, 7 to 11 are one and a half times the lengths
    // at 2 to 6, and 12 to 16 are two thirds of them.
    const Row rows[] = {
        { 0, { 0, 0 } },  { 1, { 4, 1 } },  { 2, { 2, 1 } },   { 3, { 1, 1 } },  { 4, { 1, 2 } },
        { 5, { 1, 4 } },  { 6, { 1, 8 } },  { 7, { 3, 1 } },   { 8, { 3, 2 } },  { 9, { 3, 4 } },
        { 10, { 3, 8 } }, { 11, { 3, 16 } }, { 12, { 4, 3 } }, { 13, { 2, 3 } }, { 14, { 1, 3 } },
        { 15, { 1, 6 } }, { 16, { 1, 12 } },
    };

    NoteLengthTable table;
    for (const auto& row : rows)
        EXPECT_EQ (table.get (row.index, 1, 1), row.expected) << "index " << row.index;
}

// Index 17 takes its length from the two arguments and multiplies by 4 beats: 3/8 gives 12/8 =
// 3/2. A zero in either part gives the absent fraction.
TEST (NoteLengthTable, CustomLengthCountsWholeNotes)
{
    NoteLengthTable table;
    EXPECT_EQ (table.get (17, 1, 16), (Fraction { 1, 4 }));
    EXPECT_EQ (table.get (17, 1, 1), (Fraction { 4, 1 }));
    EXPECT_EQ (table.get (17, 3, 8), (Fraction { 3, 2 }));
    EXPECT_EQ (table.get (17, 2, 6), (Fraction { 4, 3 }));
    EXPECT_EQ (table.get (17, 0, 4), (Fraction {}));
    EXPECT_EQ (table.get (17, 1, 0), (Fraction {}));
}

// -1 and 18 lie directly outside the valid indices 0 to 17.
TEST (NoteLengthTable, UnknownIndexIsAbsent)
{
    NoteLengthTable table;
    EXPECT_EQ (table.get (-1, 1, 1), (Fraction {}));
    EXPECT_EQ (table.get (18, 1, 1), (Fraction {}));
    EXPECT_EQ (table.get (100, 1, 1), (Fraction {}));
}
