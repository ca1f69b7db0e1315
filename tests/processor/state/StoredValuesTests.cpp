/*
 * Checks the conversion between pattern or setting values held in a juce::var and the floats they
 * are stored as, where the identifier's text picks the formula. toStoredValue() gives the float
 * and fromStoredValue() turns it back into a var, so both the number and the var's type are
 * compared. Literal tables pin the formulas, the reading of mixed input types and the rounding.
 * Two further tests then walk the families and the cells of PatternSlotTable, so that identifiers
 * absent from the tables are covered as well. The tests share no state and can run in any order.
 */
#include "state/PatternSlotTable.h"
#include "state/StoredValues.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace varnix;

namespace
{
// The type a restored var must carry. JUCE keeps int, bool and 64-bit int as separate var types,
// so a right number in the wrong type can be told apart.
enum class Type
{
    integer,
    boolean,
    int64
};

// Serves two tests. The conversion test starts at value and ends at restored; the rounding test
// leaves value empty and starts at stored.
struct ConversionRow
{
    const char* text;
    juce::var value;
    float stored;
    // 64 bits wide so that one column holds the results of all three types; a flag is written here
    // as 0 or 1.
    juce::int64 restored;
    Type type;
};

::testing::AssertionResult restoresTo (const juce::var& restored, juce::int64 expected, Type type)
{
    // Comparing numbers alone would let a chord cell pass that came back as a plain int 103, so
    // the var must be of the type the row names.
    const bool typeOk = (type == Type::integer && restored.isInt()) ||
                        (type == Type::boolean && restored.isBool()) ||
                        (type == Type::int64 && restored.isInt64());

    if (!typeOk)
        return ::testing::AssertionFailure() << "wrong type for " << restored.toString();

    // The cast brings the three types to one: a restored true counts as 1, a plain int -5 as -5.
    if ((juce::int64)restored != expected)
        return ::testing::AssertionFailure() << restored.toString() << " instead of " << expected;

    return ::testing::AssertionSuccess();
}
} // namespace

// Runs each row both ways: value to float, then that float back to a value.
TEST (StoredValues, ConversionOfEveryIdentifierKind)
{
    // The floats are spelled as the quotient or literal that the conversion has to hit exactly.
    // For transpose, -5 gives (-5 + 12) / 100 = 0.07, and restoring gives 7 - 12 = -5. For
    // identifiers without a stored form, both directions give -9999 as a plain int, whatever the
    // input was.
    const ConversionRow rows[] = {
        // v / 1000
        { "version", 1, 1.0f / 1000.0f, 1, Type::integer },
        // v / 100
        { "patternno", 3, 3.0f / 100.0f, 3, Type::integer },
        { "layout", 2, 0.02f, 2, Type::integer },
        { "notelength", 17, 17.0f / 100.0f, 17, Type::integer },
        { "barcount", 4, 0.04f, 4, Type::integer },
        { "swingresolution", 25, 0.25f, 25, Type::integer },
        { "playmodenoterepeat", 5, 0.05f, 5, Type::integer },
        { "durationrangemax", 100, 1.0f, 100, Type::integer },
        { "1a1", 2, 0.02f, 2, Type::integer },
        { "2i7", 95, 95.0f / 100.0f, 95, Type::integer },
        { "1i3", 80, 0.8f, 80, Type::integer },
        { "1m2", 33, 0.33f, 33, Type::integer },
        { "2l4", 3, 0.03f, 3, Type::integer },
        { "1y8", 17, 0.17f, 17, Type::integer },
        { "2d1", 3, 0.03f, 3, Type::integer },
        { "2e2", 16, 0.16f, 16, Type::integer },
        // v / 127
        { "rootnote", 60, 60.0f / 127.0f, 60, Type::integer },
        { "velocityrangemax", 127, 1.0f, 127, Type::integer },
        { "1k5", 100, 100.0f / 127.0f, 100, Type::integer },
        { "1r8_16", 127, 1.0f, 127, Type::integer },
        { "1t1", 10, 10.0f / 127.0f, 10, Type::integer },
        { "1t8", 0, 0.0f, 0, Type::integer },
        { "1u3", 126, 126.0f / 127.0f, 126, Type::integer },
        { "1x2", 64, 64.0f / 127.0f, 64, Type::integer },
        { "automation-midi-cc2", 74, 74.0f / 127.0f, 74, Type::integer },
        // v * 0.0625
        { "steplength", 16, 1.0f, 16, Type::integer },
        { "steplengthpitch", 8, 0.5f, 8, Type::integer },
        { "steplengthnoterepeat", 3, 0.1875f, 3, Type::integer },
        { "1v3", 12, 0.75f, 12, Type::integer },
        // v / 4095
        { "scalenotes", 2741, 2741.0f / 4095.0f, 2741, Type::integer },
        { "pitchrange", 4095, 1.0f, 4095, Type::integer },
        // (i + 12) / 100
        { "transpose", -5, 0.07f, -5, Type::integer },
        { "transpose", 12, 0.24f, 12, Type::integer },
        { "transpose", -12, 0.0f, -12, Type::integer },
        // (i + 2) / 10
        { "octaverangemin", -2, 0.0f, -2, Type::integer },
        { "octaverangemax", 2, 0.4f, 2, Type::integer },
        { "1g5", 1, 0.3f, 1, Type::integer },
        { "1g1", -2, 0.0f, -2, Type::integer },
        // v / 10
        { "resetmodeon", 2, 0.2f, 2, Type::integer },
        { "octave-offset", 3, 0.3f, 3, Type::integer },
        { "stepon_prob_mode", 3, 0.3f, 3, Type::integer },
        { "noterepeat_mode", 2, 0.2f, 2, Type::integer },
        { "dividerrangemin", 1, 0.1f, 1, Type::integer },
        { "noterepeatrangemax", 7, 0.7f, 7, Type::integer },
        { "1b9", 2, 0.2f, 2, Type::integer },
        { "1o4", 8, 0.8f, 8, Type::integer },
        { "2g3", 7, 0.7f, 7, Type::integer },
        { "2j2", 3, 0.3f, 3, Type::integer },
        { "2k1", 4, 0.4f, 4, Type::integer },
        { "1s4_4", 2, 0.2f, 2, Type::integer },
        { "1z1", 2, 0.2f, 2, Type::integer },
        { "automation-mode1", 1, 0.1f, 1, Type::integer },
        // v / 12
        { "1d1", 7, 7.0f / 12.0f, 7, Type::integer },
        // v / 200, restored as a 64-bit integer
        { "1f3_4", 103, 103.0f / 200.0f, 103, Type::int64 },
        { "1f16_12", 97, 97.0f / 200.0f, 97, Type::int64 },
        // v / 10000
        { "1w1", 1234, 1234.0f / 10000.0f, 1234, Type::integer },
        // flags
        { "lock", true, 1.0f, 1, Type::boolean },
        { "swingon", 0, 0.0f, 0, Type::boolean },
        { "1c2", 1, 1.0f, 1, Type::boolean },
        { "1e2", false, 0.0f, 0, Type::boolean },
        { "1h2", 1.0, 1.0f, 1, Type::boolean },
        { "1j2", 1, 1.0f, 1, Type::boolean },
        { "1l2", 1, 1.0f, 1, Type::boolean },
        { "1n2", 1, 1.0f, 1, Type::boolean },
        { "1p2", 1, 1.0f, 1, Type::boolean },
        { "2h2", 1, 1.0f, 1, Type::boolean },
        { "2m2", 1, 1.0f, 1, Type::boolean },
        { "2n2", 1, 1.0f, 1, Type::boolean },
        { "2o2", 1, 1.0f, 1, Type::boolean },
        { "2p2", 1, 1.0f, 1, Type::boolean },
        { "2q2", 1, 1.0f, 1, Type::boolean },
        { "2r2", 1, 1.0f, 1, Type::boolean },
        { "2s2", 1, 1.0f, 1, Type::boolean },
        { "2t16", 1, 1.0f, 1, Type::boolean },
        { "2a1", true, 1.0f, 1, Type::boolean },
        { "1q8", true, 1.0f, 1, Type::boolean },
        // values that are not stored values
        { "hold", 1, -9999.0f, -9999, Type::integer },
        { "mute", true, -9999.0f, -9999, Type::integer },
        { "2b3", 1, -9999.0f, -9999, Type::integer },
        { "2c3", 1, -9999.0f, -9999, Type::integer },
        { "2f1", 1, -9999.0f, -9999, Type::integer },
        { "automation-midi-info1", "x", -9999.0f, -9999, Type::integer },
        { "automation-device-id1", 3, -9999.0f, -9999, Type::integer },
        { "setscalenotes", -1, -9999.0f, -9999, Type::integer },
        { "quatisation-mode", 1, -9999.0f, -9999, Type::integer },
        { "nonsense", 1, -9999.0f, -9999, Type::integer },
    };

    for (const auto& row : rows)
    {
        // Rows such as the three for transpose share an identifier, so the trace needs the value
        // too to name the failing one.
        SCOPED_TRACE (juce::String (row.text) + " " + row.value.toString());
        const juce::Identifier id (row.text);
        const auto stored = toStoredValue (id, row.value);
        // An exact comparison, with no tolerance: a formula rearranged so that it rounds
        // differently in the last bit can fail here.
        EXPECT_EQ (stored, row.stored);
        // Restores the float just computed, not the one in the table, so this is a true round
        // trip.
        EXPECT_TRUE (restoresTo (fromStoredValue (id, stored), row.restored, row.type));
    }
}

// Repeats a few conversions with decimal results worked out by hand, independent of the float
// arithmetic used in the table above: 60 / 127 = 0.472441 and 2741 / 4095 = 0.669353.
TEST (StoredValues, WorkedExamples)
{
    struct Row
    {
        const char* text;
        juce::var value;
        float stored;
    };

    const Row rows[] = {
        { "rootnote", 60, 0.472441f }, { "transpose", -5, 0.07f },
        { "1g1", -2, 0.0f },           { "scalenotes", 2741, 0.669353f },
        { "steplength", 16, 1.0f },    { "version", 1, 0.001f },
        { "lock", true, 1.0f },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.text);
        // The tolerance is half a unit of the sixth decimal, which is as far as the expected
        // numbers are written out.
        EXPECT_NEAR (toStoredValue (juce::Identifier (row.text), row.value), row.stored, 5.0e-7f);
    }
}

// Pins how a var is read before the formula is applied, since the same setting may arrive as a
// bool, an int, a double or nothing at all.
TEST (StoredValues, ValuesOfEveryTypeConvertAlike)
{
    struct Row
    {
        const char* text;
        juce::var value;
        float stored;
    };

    // Most formulas keep the fraction: 60.7 becomes 0.607. The ones with an offset cut it off
    // first: -5.9 is read as -5 and gives 7 / 100, and 1.9 is read as 1 and gives 3 / 10. An empty
    // var counts as 0, and a flag turns 7 into 1.
    const Row rows[] = {
        { "1q1", true, 1.0f },
        { "1q1", 1, 1.0f },
        { "1q1", 1.0, 1.0f },
        { "1q1", 0.0, 0.0f },
        { "1q1", 7, 1.0f },
        { "notelength", 60.0, 0.6f },
        { "notelength", true, 0.01f },
        { "notelength", 60.7, 60.7f / 100.0f }, // v is the value read as a double
        { "transpose", -5.9, 0.07f },           // i is the value read as an integer
        { "1g2", 1.9, 0.3f },
        { "rootnote", juce::var(), 0.0f },
        { "1f1_1", (juce::int64)103, 103.0f / 200.0f },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (juce::String (row.text) + " " + row.value.toString());
        EXPECT_EQ (toStoredValue (juce::Identifier (row.text), row.value), row.stored);
    }
}

// Tests restoring alone, with floats that lie between two whole values or outside what an int can
// hold.
TEST (StoredValues, RestoringRoundsPerFamily)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();

    // Most inputs are binary fractions, so the product lands exactly on a half: 0.15625 * 16 = 2.5
    // goes to 2 and 0.21875 * 16 = 3.5 goes to 4. Chord cells differ: 0.0125 * 200 = 2.5 goes to
    // 3. At the int floor, transpose must not take its 12 off an int, as that would overflow.
    const ConversionRow rows[] = {
        // halves to even
        { "steplength", {}, 0.15625f, 2, Type::integer },
        { "steplength", {}, 0.21875f, 4, Type::integer },
        { "notelength", {}, 0.125f, 12, Type::integer },
        { "notelength", {}, 0.375f, 38, Type::integer },
        { "resetmodeon", {}, 0.25f, 2, Type::integer },
        { "resetmodeon", {}, 0.75f, 8, Type::integer },
        { "rootnote", {}, 0.5f, 64, Type::integer },
        { "scalenotes", {}, 0.5f, 2048, Type::integer },
        { "transpose", {}, 0.125f, 0, Type::integer },
        { "transpose", {}, 0.375f, 26, Type::integer },
        { "1g3", {}, 0.25f, 0, Type::integer },
        { "1g3", {}, 0.75f, 6, Type::integer },
        { "1d2", {}, 0.125f, 2, Type::integer },
        { "1d2", {}, 0.375f, 4, Type::integer },
        { "version", {}, 0.0625f, 62, Type::integer },
        { "1w4", {}, 0.00390625f, 39, Type::integer },
        // chord cells: halves away from zero, 64-bit
        { "1f1_1", {}, 0.0125f, 3, Type::int64 },
        { "1f7_3", {}, 0.0025f, 1, Type::int64 },
        { "1f7_3", {}, -0.0025f, -1, Type::int64 },
        { "1f7_3", {}, 0.0f, 0, Type::int64 },
        // flags: only zero is false
        { "lock", {}, 0.5f, 1, Type::boolean },
        { "2t3", {}, nan, 1, Type::boolean },
        { "2t3", {}, 0.0f, 0, Type::boolean },
        { "2t3", {}, -0.0f, 0, Type::boolean },
        { "1q2", {}, -1.0f, 1, Type::boolean },
        // outside the int range: saturate instead of undefined behaviour
        { "notelength", {}, nan, 0, Type::integer },
        { "notelength", {}, 1.0e20f, 2147483647, Type::integer },
        { "notelength", {}, -1.0e20f, -2147483647 - 1, Type::integer },
        { "transpose", {}, -1.0e20f, -2147483647 - 1, Type::integer },
        { "1f1_1", {}, nan, 0, Type::int64 },
        // no conversion
        { "hold", {}, 0.5f, -9999, Type::integer },
    };

    for (const auto& row : rows)
    {
        // Eight decimals show 0.00390625 in full; a shorter text would make close inputs look
        // alike.
        SCOPED_TRACE (juce::String (row.text) + " " + juce::String (row.stored, 8));
        EXPECT_TRUE (
            restoresTo (fromStoredValue (juce::Identifier (row.text), row.stored), row.restored, row.type));
    }
}

// Compares members with each other instead of with fixed numbers, so it catches an identifier that
// was matched to the wrong formula.
TEST (StoredValues, EveryMemberConvertsLikeItsFirstMember)
{
    // Includes -3, which lies below the octave floor of -2, and values above 1 that a flag must
    // fold to 1.
    const int values[] = { -3, 0, 1, 2, 7, 16, 100, 127 };
    // 0.0125 and 0.5 fall on halves in some families, so a member that rounds differently from its
    // first member shows up.
    const float storedValues[] = { 0.0f, 0.1f, 0.2f, 0.3f, 0.5f, 0.0125f, 1.0f };

    // Runs up to Family::count, so a family added to the enum before it is tested without a change
    // here.
    for (int f = 0; f < (int)Family::count; ++f)
    {
        const auto family = (Family)f;
        const auto& first = familyFirstMember (family);

        for (int e = 0; e < familySize (family); ++e)
        {
            const auto& member = familyElement (family, e);
            SCOPED_TRACE (member.toString());

            for (auto v : values)
                EXPECT_EQ (toStoredValue (member, v), toStoredValue (first, v)) << v;

            for (auto x : storedValues)
            {
                const auto a = fromStoredValue (member, x);
                const auto b = fromStoredValue (first, x);
                // Checked apart from the number, because the casts in the next comparison would
                // hide an int standing in for a 64-bit int.
                EXPECT_TRUE (a.hasSameTypeAs (b));
                EXPECT_EQ ((juce::int64)a, (juce::int64)b) << x;
            }
        }
    }

    // The edge cases named for this rule.
    EXPECT_EQ (toStoredValue (juce::Identifier ("1g5"), 1), 0.3f);
    // 0.3 * 10 = 3, less the offset of 2, gives 1.
    EXPECT_EQ ((int)fromStoredValue (juce::Identifier ("1g5"), 0.3f), 1);
    EXPECT_EQ (toStoredValue (juce::Identifier ("1s5_9"), 2), 0.2f);
    EXPECT_EQ ((int)fromStoredValue (juce::Identifier ("1s5_9"), 0.2f), 2);
    EXPECT_EQ (toStoredValue (juce::Identifier ("1b9"), 2), 0.2f);

    // A text that only begins with a family code converts like that family.
    EXPECT_EQ (toStoredValue (juce::Identifier ("1b17"), 2), 0.2f);
    EXPECT_EQ (toStoredValue (juce::Identifier ("automation-mode12"), 2), 0.2f);
}

// Walks the table's cells themselves, so a cell whose identifier resolves to another formula than
// its storedForm is likely to show here.
TEST (StoredValues, RoundTripOfEveryCellOverItsValueRange)
{
    // Ranges the engine's values take, per conversion (the octave forms include their -2 floor,
    // transposition its -12 floor).
    const auto rangeOf = [] (StoredForm form) -> std::pair<int, int>
    {
        switch (form)
        {
        // Stops at 1, because a flag restores 2 as 1 and could not make the round trip.
        case StoredForm::flag:
            return { 0, 1 };
        case StoredForm::transpose:
            return { -12, 48 };
        case StoredForm::octave:
            return { -2, 8 };
        case StoredForm::per4095:
            return { 0, 4095 };
        case StoredForm::tenThousandths:
            return { 0, 10000 };
        case StoredForm::chord:
            return { -100, 300 };
        // Goes below 0 and well past the usual limits on purpose: with a divisor of 100, 1000 is
        // stored as 10.0. The conversions therefore must not clamp the float to 0..1.
        default:
            return { -20, 1000 };
        }
    };

    for (int c = 0; c < PatternBlock::numCells; ++c)
    {
        const auto& cell = PatternSlotTable::get().cell (c);
        SCOPED_TRACE (cell.identifier.toString());

        // A cell without a stored form has no value to bring back, so it is checked for the marker
        // and left out of the round trip.
        if (cell.storedForm == StoredForm::none)
        {
            EXPECT_EQ (toStoredValue (cell.identifier, 5), noStoredValue);
            continue;
        }

        const auto [lo, hi] = rangeOf (cell.storedForm);

        for (int v = lo; v <= hi; ++v)
        {
            const auto restored = fromStoredValue (cell.identifier, toStoredValue (cell.identifier, v));
            // An assert, so the first wrong value ends the test instead of reporting up to
            // thousands more from the same cell.
            ASSERT_EQ ((juce::int64)restored, (juce::int64)v) << v;
        }
    }
}

// This conversion takes no identifier: zero and an empty var give 0, anything else in the table
// gives 1.
TEST (StoredValues, BoolToStoredValue)
{
    struct Row
    {
        juce::var value;
        float expected;
    };

    // 0.5 is the telling row: read as an integer it would be cut to 0 and stored as false, but it
    // must count as true.
    const Row rows[] = { { true, 1.0f }, { false, 0.0f }, { 1, 1.0f },   { 0, 0.0f },
                         { 2, 1.0f },    { 0.0, 0.0f },   { 0.5, 1.0f }, { juce::var(), 0.0f } };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.value.toString());
        EXPECT_EQ (boolToStoredValue (row.value), row.expected);
    }
}
