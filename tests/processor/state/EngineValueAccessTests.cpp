/*
 * Pins down the mapping between stored pattern values, which are floats, and the fields of
 * SequencerConfig. Two ways in are compared: setValueFor and getValueFor take an identifier plus
 * indices, setCellValue and getCellValue take a cell number of the pattern block, and both must
 * meet at the same engine field. The table fieldRows drives the first tests with lambdas that read
 * the fields directly, while snapshot and changedCells show whether a write touched anything else.
 * Later tests cover refused identifiers and indices, flags, saturation, and what comes back after
 * a load.
 */
#include "state/EngineValueAccess.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

using namespace varnix;

namespace
{
using Field = std::function<int (const SequencerConfig&)>;

// Addresses one value the way setValueFor expects it. Steps count from 1, sections, tracks and
// chord slots from 0, and -1 stands for an index the value does not have. So 1b1 with index 5 is
// step 5, 1a1 with index 5 is the sixth entry, and 1r1_1 with 2 and 7 is step 7 of the third
// track.
struct FieldRow
{
    const char* id; // named value or first member
    int index;
    int subIndex;
    int value;  // a value the field can hold, different from its default
    Field read; // the engine field, written out independently of the code under test
};

int b (const ByteCell& cell)
{
    return cell.get();
}

// One row per engine field of the stored values, with indices away from the first entry.
const FieldRow fieldRows[] = {
    { "patternno", -1, -1, 7, [] (auto& c) { return c.patternNumber.get(); } },
    { "notelength", -1, -1, 17, [] (auto& c) { return c.noteLength.get(); } },
    { "notelengthnumerator", -1, -1, 3, [] (auto& c) { return c.noteLengthNumerator.get(); } },
    { "notelengthdenominator", -1, -1, 8, [] (auto& c) { return c.noteLengthDenominator.get(); } },
    { "rootnote", -1, -1, 60, [] (auto& c) { return c.rootNote.get(); } },
    { "barcount", -1, -1, 4, [] (auto& c) { return c.barCount.get(); } },
    { "steplength", -1, -1, 12, [] (auto& c) { return c.masterStepLength.get(); } },
    { "steplengthon", -1, -1, 3, [] (auto& c) { return c.sectionStepLength[0].get(); } },
    { "steplengthpitch", -1, -1, 4, [] (auto& c) { return c.sectionStepLength[1].get(); } },
    { "steplengthoctave", -1, -1, 5, [] (auto& c) { return c.sectionStepLength[2].get(); } },
    { "steplengthduration", -1, -1, 6, [] (auto& c) { return c.sectionStepLength[3].get(); } },
    { "steplengthvelocity", -1, -1, 7, [] (auto& c) { return c.sectionStepLength[4].get(); } },
    { "steplengthswing", -1, -1, 8, [] (auto& c) { return c.sectionStepLength[5].get(); } },
    { "steplengthdivider", -1, -1, 9, [] (auto& c) { return c.sectionStepLength[6].get(); } },
    { "steplengthnoterepeat", -1, -1, 10, [] (auto& c) { return c.sectionStepLength[7].get(); } },
    { "resetmodeon", -1, -1, 1, [] (auto& c) { return c.sectionResetMode[0].get(); } },
    { "resetmodepitch", -1, -1, 2, [] (auto& c) { return c.sectionResetMode[1].get(); } },
    { "resetmodeoctave", -1, -1, 1, [] (auto& c) { return c.sectionResetMode[2].get(); } },
    { "resetmodeduration", -1, -1, 2, [] (auto& c) { return c.sectionResetMode[3].get(); } },
    { "resetmodevelocity", -1, -1, 1, [] (auto& c) { return c.sectionResetMode[4].get(); } },
    { "resetmodeswing", -1, -1, 2, [] (auto& c) { return c.sectionResetMode[5].get(); } },
    { "resetmodedivider", -1, -1, 1, [] (auto& c) { return c.sectionResetMode[6].get(); } },
    { "resetmodenoterepeat", -1, -1, 2, [] (auto& c) { return c.sectionResetMode[7].get(); } },
    { "playmodeon", -1, -1, 3, [] (auto& c) { return c.sectionPlayMode[0].get(); } },
    { "playmodepitch", -1, -1, 4, [] (auto& c) { return c.sectionPlayMode[1].get(); } },
    { "playmodeoctave", -1, -1, 5, [] (auto& c) { return c.sectionPlayMode[2].get(); } },
    { "playmodeduration", -1, -1, 3, [] (auto& c) { return c.sectionPlayMode[3].get(); } },
    { "playmodevelocity", -1, -1, 4, [] (auto& c) { return c.sectionPlayMode[4].get(); } },
    { "playmodeswing", -1, -1, 5, [] (auto& c) { return c.sectionPlayMode[5].get(); } },
    { "playmodedivider", -1, -1, 3, [] (auto& c) { return c.sectionPlayMode[6].get(); } },
    { "playmodenoterepeat", -1, -1, 4, [] (auto& c) { return c.sectionPlayMode[7].get(); } },
    { "stepon_prob_mode", -1, -1, 3, [] (auto& c) { return c.stepOnProbabilityMode.get(); } },
    { "noterepeat_mode", -1, -1, 2, [] (auto& c) { return c.noteRepeatMode.get(); } },
    { "lock", -1, -1, 1, [] (auto& c) { return b (c.lock); } },
    { "scale", -1, -1, 9, [] (auto& c) { return c.scale.get(); } },
    { "scalenotes", -1, -1, 2741, [] (auto& c) { return c.scaleNotes.get(); } },
    { "swing", -1, -1, 33, [] (auto& c) { return c.swing.get(); } },
    { "swingon", -1, -1, 1, [] (auto& c) { return b (c.swingOn); } },
    { "transpose", -1, -1, -5, [] (auto& c) { return c.transpose.get(); } },
    { "nextpattern", -1, -1, 101, [] (auto& c) { return c.nextPattern.get(); } },
    { "pitchrange", -1, -1, 1365, [] (auto& c) { return c.pitchRange.get(); } },
    { "octaverangemin", -1, -1, -1, [] (auto& c) { return c.octaveRangeMin.get(); } },
    { "octaverangemax", -1, -1, 3, [] (auto& c) { return c.octaveRangeMax.get(); } },
    { "durationrangemin", -1, -1, 10, [] (auto& c) { return c.durationRangeMin.get(); } },
    { "durationrangemax", -1, -1, 90, [] (auto& c) { return c.durationRangeMax.get(); } },
    { "velocityrangemin", -1, -1, 20, [] (auto& c) { return c.velocityRangeMin.get(); } },
    { "velocityrangemax", -1, -1, 110, [] (auto& c) { return c.velocityRangeMax.get(); } },
    { "swingrangemin", -1, -1, 5, [] (auto& c) { return c.swingRangeMin.get(); } },
    { "swingrangemax", -1, -1, 50, [] (auto& c) { return c.swingRangeMax.get(); } },
    { "dividerrangemin", -1, -1, 2, [] (auto& c) { return c.dividerRangeMin.get(); } },
    { "dividerrangemax", -1, -1, 6, [] (auto& c) { return c.dividerRangeMax.get(); } },
    { "noterepeatrangemin", -1, -1, 1, [] (auto& c) { return c.noteRepeatRangeMin.get(); } },
    { "noterepeatrangemax", -1, -1, 5, [] (auto& c) { return c.noteRepeatRangeMax.get(); } },
    { "octave-offset", -1, -1, 2, [] (auto& c) { return c.octaveOffset.get(); } },
    { "swingresolution", -1, -1, 1, [] (auto& c) { return c.swingResolution.get(); } },
    { "1a1", 5, -1, 2, [] (auto& c) { return c.reservedSectionValues[5].get(); } },
    { "2i1", 9, -1, 95, [] (auto& c) { return c.onProbability[9].get(); } },
    { "1b1", 5, -1, 2, [] (auto& c) { return c.steps[5].onMode.get(); } },
    { "1c1", 6, -1, 1, [] (auto& c) { return b (c.steps[6].onRandom); } },
    { "2m1", 7, -1, 1, [] (auto& c) { return b (c.steps[7].onLock); } },
    { "1d1", 8, -1, 7, [] (auto& c) { return c.steps[8].pitch.get(); } },
    { "1e1", 9, -1, 1, [] (auto& c) { return b (c.steps[9].pitchRandom); } },
    { "2n1", 10, -1, 1, [] (auto& c) { return b (c.steps[10].pitchLock); } },
    { "1g1", 11, -1, -2, [] (auto& c) { return c.steps[11].octave.get(); } },
    { "1h1", 12, -1, 1, [] (auto& c) { return b (c.steps[12].octaveRandom); } },
    { "2o1", 13, -1, 1, [] (auto& c) { return b (c.steps[13].octaveLock); } },
    { "1i1", 14, -1, 80, [] (auto& c) { return c.steps[14].duration.get(); } },
    { "1j1", 15, -1, 1, [] (auto& c) { return b (c.steps[15].durationRandom); } },
    { "2p1", 16, -1, 1, [] (auto& c) { return b (c.steps[16].durationLock); } },
    { "1k1", 2, -1, 100, [] (auto& c) { return c.steps[2].velocity.get(); } },
    { "1l1", 3, -1, 1, [] (auto& c) { return b (c.steps[3].velocityRandom); } },
    { "2q1", 4, -1, 1, [] (auto& c) { return b (c.steps[4].velocityLock); } },
    { "1m1", 5, -1, 33, [] (auto& c) { return c.steps[5].swing.get(); } },
    { "1n1", 6, -1, 1, [] (auto& c) { return b (c.steps[6].swingRandom); } },
    { "2r1", 7, -1, 1, [] (auto& c) { return b (c.steps[7].swingLock); } },
    { "1o1", 8, -1, 4, [] (auto& c) { return c.steps[8].divider.get(); } },
    { "1p1", 9, -1, 1, [] (auto& c) { return b (c.steps[9].dividerRandom); } },
    { "2s1", 10, -1, 1, [] (auto& c) { return b (c.steps[10].dividerLock); } },
    { "1f1_1", 11, 0, 103, [] (auto& c) { return c.steps[11].chord[0].get(); } },
    { "1f1_1", 12, 11, 97, [] (auto& c) { return c.steps[12].chord[11].get(); } },
    { "2a1", 13, -1, 0, [] (auto& c) { return b (c.steps[13].scaleBound); } },
    { "2g1", 14, -1, 3, [] (auto& c) { return c.steps[14].noteRepeat.get(); } },
    { "2h1", 15, -1, 1, [] (auto& c) { return b (c.steps[15].noteRepeatRandom); } },
    { "2t1", 16, -1, 1, [] (auto& c) { return b (c.steps[16].noteRepeatLock); } },
    { "2k1", 1, -1, 2, [] (auto& c) { return c.steps[1].repeatTransposeDelay.get(); } },
    { "2l1", 2, -1, 3, [] (auto& c) { return c.steps[2].repeatTransposeStep.get(); } },
    { "2j1", 3, -1, 2, [] (auto& c) { return c.steps[3].repeatTransposeMode.get(); } },
    { "1q1", 1, -1, 1, [] (auto& c) { return b (c.automationTracks[1].enabled); } },
    { "1r1_1", 2, 7, 99, [] (auto& c) { return c.automationTracks[2].values[7].get(); } },
    { "1r1_1", 7, 16, 127, [] (auto& c) { return c.automationTracks[7].values[16].get(); } },
    { "1s1_1", 3, 8, 2, [] (auto& c) { return c.automationTracks[3].stepModes[8].get(); } },
    { "1t1", 4, -1, 10, [] (auto& c) { return c.automationTracks[4].minValue.get(); } },
    { "1u1", 5, -1, 100, [] (auto& c) { return c.automationTracks[5].maxValue.get(); } },
    { "1x1", 6, -1, 64, [] (auto& c) { return c.automationTracks[6].defaultValue.get(); } },
    { "1w1", 7, -1, 1234, [] (auto& c) { return c.automationTracks[7].option.get(); } },
    { "1v1", 0, -1, 12, [] (auto& c) { return c.automationTracks[0].stepCount.get(); } },
    { "1y1", 1, -1, 17, [] (auto& c) { return c.automationTracks[1].noteLength.get(); } },
    { "2d1", 2, -1, 3, [] (auto& c) { return c.automationTracks[2].noteLengthNumerator.get(); } },
    { "2e1", 3, -1, 16, [] (auto& c) { return c.automationTracks[3].noteLengthDenominator.get(); } },
    { "1z1", 4, -1, 2, [] (auto& c) { return c.automationTracks[4].resetMode.get(); } },
};

// Every cell of the stored values, read through the cell table, so that a write can be
// checked to have touched exactly one field.
std::vector<float> snapshot (const SequencerConfig& config)
{
    // The position in the vector is the cell number, so two snapshots can be compared entry by
    // entry. A cell without an engine field yields noStoredValue in both and does not count as a
    // change.
    std::vector<float> cells;
    for (int c = 0; c < PatternBlock::numCells; ++c)
        cells.push_back (getCellValue (config, c));
    return cells;
}

int changedCells (const std::vector<float>& before, const std::vector<float>& after)
{
    // The comparison is exact, and the loop is bounded by the first vector alone, so both must
    // have the same length.
    int changed = 0;
    for (size_t i = 0; i < before.size(); ++i)
        changed += before[i] != after[i] ? 1 : 0;
    return changed;
}
} // namespace

TEST (EngineValueAccess, SetValueForWritesTheNamedFieldOnly)
{
    for (const auto& row : fieldRows)
    {
        SCOPED_TRACE (juce::String (row.id) + " " + juce::String (row.index) + " " +
                      juce::String (row.subIndex));
        SequencerConfig config;
        const juce::Identifier id (row.id);
        const auto before = snapshot (config);
        // Stops the test if the field already holds the value, since a setter that does nothing
        // would otherwise pass the check of the field after the write.
        ASSERT_NE (row.read (config), row.value) << "the row must change the field";

        // Rows hold plain engine integers but the setter takes the stored float, so the value is
        // converted for this identifier first. This test therefore shows that the two conversions
        // undo each other; the saturation rows further down check the stored scale against literal
        // numbers.
        const auto stored = toStoredValue (id, row.value);
        EXPECT_NE (setValueFor (config, id, stored, row.index, row.subIndex), EngineField::none);
        EXPECT_EQ (row.read (config), row.value);
        // Exact equality of floats is intended: a stored value that is written and read back must
        // be the identical number, or it could drift with repeated saves and loads.
        EXPECT_EQ (getValueFor (config, id, row.index, row.subIndex), stored);
        // Exactly one, so a write that also reached a neighbouring step or a second field fails
        // here.
        EXPECT_EQ (changedCells (before, snapshot (config)), 1);
    }
}

TEST (EngineValueAccess, CellTableReachesTheSameFieldsAsTheIdentifiers)
{
    for (const auto& row : fieldRows)
    {
        SCOPED_TRACE (juce::String (row.id) + " " + juce::String (row.index) + " " +
                      juce::String (row.subIndex));

        // The member that names this element: first member + indices in the getValueFor convention.
        const auto family = familyByPrefix (juce::Identifier (row.id));
        juce::Identifier member (row.id);

        // Named values such as swing keep their own identifier; the family looked up above is only
        // used inside this branch.
        if (recogniseIdentifier (member).kind == IdentifierInfo::Kind::familyMember)
        {
            // Turns the indices into the numbers that member names carry, which start at 1.
            // Sections and tracks get one added, so 1a1 with 5 becomes 1a6. Steps are used as they
            // are, so 1b1 with 5 becomes 1b5. A track step adds one to the track only, so 1r1_1
            // with 2 and 7 becomes 1r3_7. The remaining shape adds one to the chord slot only, so
            // 1f1_1 with 12 and 11 becomes 1f12_12.
            const auto shape = familyInfo (family).shape;
            if (shape == FamilyShape::section || shape == FamilyShape::track)
                member = familyMember (family, row.index + 1);
            else if (shape == FamilyShape::step)
                member = familyMember (family, row.index);
            else if (shape == FamilyShape::trackStep)
                member = familyMember (family, row.index + 1, row.subIndex);
            else
                member = familyMember (family, row.index, row.subIndex + 1);
        }

        const auto cell = slotOffsetFor (member);
        // A negative offset means that the identifier has no cell. The offset serves as the cell
        // number next, so the test stops instead of going on with it.
        ASSERT_GE (cell, 0) << member.toString();

        SequencerConfig config;
        const auto stored = toStoredValue (member, row.value);
        EXPECT_NE (setCellValue (config, cell, stored), EngineField::none);
        EXPECT_EQ (row.read (config), row.value);
        EXPECT_EQ (getCellValue (config, cell), stored);
    }
}

TEST (EngineValueAccess, LaterFamilyMembersDoNotNameTheFamily)
{
    SequencerConfig config;
    const auto before = snapshot (config);

    // An index of 5 does not help 1b5, because only the first member stands for the family in this
    // call. The number in the name is no fallback either, as the second call with -1 shows. The
    // same holds for names with two numbers: 1r2_1 and 1f1_2 are refused although the indices 1
    // and 1 are in range.
    EXPECT_EQ (setValueFor (config, juce::Identifier ("1b5"), 0.2f, 5, -1), EngineField::none);
    EXPECT_EQ (setValueFor (config, juce::Identifier ("1b5"), 0.2f, -1, -1), EngineField::none);
    EXPECT_EQ (setValueFor (config, juce::Identifier ("1r2_1"), 0.5f, 1, 1), EngineField::none);
    EXPECT_EQ (setValueFor (config, juce::Identifier ("1f1_2"), 0.5f, 1, 1), EngineField::none);
    EXPECT_EQ (changedCells (before, snapshot (config)), 0);

    // Step 5 is addressed by the first member and the index.
    EXPECT_EQ (setValueFor (config, juce::Identifier ("1b1"), 0.2f, 5, -1), EngineField::onMode);
    EXPECT_EQ (config.steps[5].onMode.get(), 2);
    // Step 1 keeps its 1, so the digit in 1b1 was not taken as the step to write.
    EXPECT_EQ (config.steps[1].onMode.get(), 1);
}

TEST (EngineValueAccess, OutOfRangeIndicesWriteNothing)
{
    struct Row
    {
        const char* id;
        int index;
        int subIndex;
    };

    // The rows probe the edges of the index ranges. Steps run from 1 to 16, so 0 and 17 fail;
    // sections and tracks run from 0 to 7, so 8 fails; chord slots run from 0 to 11, so 12 fails.
    // A -1 fails where an index is required, although it is the normal argument for named values.
    const Row rows[] = {
        { "1b1", 0, -1 },   { "1b1", 17, -1 }, { "1b1", -1, -1 },  { "2i1", 0, -1 },   { "2i1", 17, -1 },
        { "1a1", 8, -1 },   { "1a1", -1, -1 }, { "1f1_1", 1, 12 }, { "1f1_1", 1, -1 }, { "1f1_1", 0, 0 },
        { "1q1", 8, -1 },   { "1q1", -1, -1 }, { "1r1_1", 0, 0 },  { "1r1_1", 0, 17 }, { "1r1_1", 8, 1 },
        { "1s1_1", -1, 1 }, { "1x1", 8, -1 },  { "2t1", 99, -1 },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (juce::String (row.id) + " " + juce::String (row.index) + " " +
                      juce::String (row.subIndex));
        SequencerConfig config;
        const auto before = snapshot (config);
        // The steps array has an entry 0 that no step number refers to. The snapshot goes by
        // cells, so this entry is remembered separately to show that index 0 does not write there.
        const auto scratchOnMode = config.steps[0].onMode.get();

        EXPECT_EQ (setValueFor (config, juce::Identifier (row.id), 0.5f, row.index, row.subIndex),
                   EngineField::none);
        EXPECT_EQ (getValueFor (config, juce::Identifier (row.id), row.index, row.subIndex), noStoredValue);
        EXPECT_EQ (changedCells (before, snapshot (config)), 0);
        EXPECT_EQ (config.steps[0].onMode.get(), scratchOnMode);
    }
}

TEST (EngineValueAccess, ValuesWithoutAnEngineField)
{
    const char* const texts[] = { "version", "layout",     "setscalenotes",    "setpitchrange", "hold",
                                  "mute",    "changemode", "automation-mode1", "2b1",           "nonsense" };

    for (auto* text : texts)
    {
        SCOPED_TRACE (text);
        SequencerConfig config;
        const auto before = snapshot (config);
        // Indices 1 and 1 are in range for steps, sections, tracks and chord slots alike, so a
        // refusal here is due to the identifier and not to an index.
        EXPECT_EQ (setValueFor (config, juce::Identifier (text), 0.5f, 1, 1), EngineField::none);
        EXPECT_EQ (getValueFor (config, juce::Identifier (text), 1, 1), noStoredValue);
        EXPECT_EQ (changedCells (before, snapshot (config)), 0);
        // SequencerConfig does have hold and mute fields, but they are not cells of a pattern. The
        // snapshot cannot see them, so they are read directly.
        EXPECT_EQ (config.hold.get(), 0);
        EXPECT_EQ (config.mute.get(), 0);
    }
}

TEST (EngineValueAccess, FlagsReadAsZeroOrOneAndRestoreAsBooleans)
{
    SequencerConfig config;
    config.lock = 1;
    EXPECT_EQ (getValueFor (config, juce::Identifier ("lock"), -1, -1), 1.0f);

    config.steps[4].velocityLock = 2; // any set byte is a set flag
    EXPECT_EQ (getValueFor (config, juce::Identifier ("2q1"), 4, -1), 1.0f);

    struct Row
    {
        float stored;
        int expected;
    };

    // A flag is set by a value that differs from zero, without rounding: 0.5 would become 0 if it
    // were cut to an integer first. NaN compares unequal to zero and so sets the flag too.
    const Row rows[] = {
        { 0.5f, 1 }, { std::numeric_limits<float>::quiet_NaN(), 1 }, { 0.0f, 0 }, { 1.0f, 1 }
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.stored);
        // The rows write to the same flag of the same configuration, so their order matters: 0.0
        // follows two rows that set the flag and has to clear it, and 1.0 then has to set it
        // again.
        setValueFor (config, juce::Identifier ("1e1"), row.stored, 3, -1);
        EXPECT_EQ ((int)config.steps[3].pitchRandom.get(), row.expected);
    }
}

TEST (EngineValueAccess, KeyboardFollowUpFieldsAreReported)
{
    SequencerConfig config;
    // Root notes are stored as a fraction of 127. The quotient 60 / 127 has no exact float, so the
    // setter must land on the whole number 60 and not on the 59 that cutting off a slightly low
    // product would give.
    EXPECT_EQ (setValueFor (config, juce::Identifier ("rootnote"), 60.0f / 127.0f, -1, -1),
               EngineField::rootNote);
    // The return value names the field that was addressed. A stored 1.0 stands for 4095 here, the
    // number with its twelve lowest bits set.
    EXPECT_EQ (setValueFor (config, juce::Identifier ("scalenotes"), 1.0f, -1, -1), EngineField::scaleNotes);
    // unchanged value: still reported, the keyboard decides whether anything changes
    EXPECT_EQ (setValueFor (config, juce::Identifier ("scalenotes"), 1.0f, -1, -1), EngineField::scaleNotes);
    EXPECT_EQ (config.rootNote.get(), 60);
    EXPECT_EQ (config.scaleNotes.get(), 4095);
}

TEST (EngineValueAccess, WholeBlockRoundTripThroughTheEngine)
{
    // Fill every cell with a value its field can hold, apply the block, read it back.
    SequencerConfig config;
    std::vector<float> block ((size_t)PatternBlock::numCells, 0.0f);

    for (int c = 0; c < PatternBlock::numCells; ++c)
    {
        const auto& cell = PatternSlotTable::get().cell (c);
        // Flags alternate between 0 and 1 and numbers run from 1 to 7, so a number in cell 13 is
        // 13 % 7 + 1 = 7 and one in cell 14 is 1. Neighbouring number cells differ, which exposes
        // a mapping that is shifted by one cell. The numbers have to stay inside the range of
        // their field, because a saturated value would not come back as written.
        const int value = cell.storedForm == StoredForm::flag ? (c % 2) : (c % 7) + 1;
        block[(size_t)c] = toStoredForm (cell.storedForm, value);
        setCellValue (config, c, block[(size_t)c]);
    }

    // Reading starts only after the last cell has been written, so a cell that overwrites another
    // one is caught here; a read straight after each write would miss it.
    for (int c = 0; c < PatternBlock::numCells; ++c)
    {
        const auto& cell = PatternSlotTable::get().cell (c);
        SCOPED_TRACE (cell.identifier.toString());

        // Such a cell has a value in the block but nothing in the engine. Code that rebuilds a
        // block from the engine alone cannot recover it.
        if (cell.field == EngineField::none)
            EXPECT_EQ (getCellValue (config, c), noStoredValue);
        else
            EXPECT_EQ (getCellValue (config, c), block[(size_t)c]);
    }

    // A copy of the engine record holds the same pattern.
    const SequencerConfig copy (config);
    EXPECT_EQ (snapshot (copy), snapshot (config));
}

TEST (EngineValueAccess, EveryMemberReachesItsOwnEngineCell)
{
    // The lambda gives the address of the expected cell. Addresses prove more than values, since
    // two separate fields can hold the same number but do not share an address. The type const
    // void* lets number cells and flag cells stand in one table, with nullptr for an identifier
    // that has no engine cell.
    struct Row
    {
        const char* text;
        std::function<const void*(const SequencerConfig&)> cell;
    };

    // Here the full member name is the address, whereas setValueFor takes the first member plus
    // indices. 1b17 lies one past the last step and must find nothing.
    const Row rows[] = {
        { "1r3_7", [] (auto& c) -> const void* { return &c.automationTracks[2].values[7]; } },
        { "1s8_16", [] (auto& c) -> const void* { return &c.automationTracks[7].stepModes[16]; } },
        { "1f3_12", [] (auto& c) -> const void* { return &c.steps[3].chord[11]; } },
        { "1f16_1", [] (auto& c) -> const void* { return &c.steps[16].chord[0]; } },
        { "1a8", [] (auto& c) -> const void* { return &c.reservedSectionValues[7]; } },
        { "2i16", [] (auto& c) -> const void* { return &c.onProbability[16]; } },
        { "1b1", [] (auto& c) -> const void* { return &c.steps[1].onMode; } },
        { "2t16", [] (auto& c) -> const void* { return &c.steps[16].noteRepeatLock; } },
        { "1q8", [] (auto& c) -> const void* { return &c.automationTracks[7].enabled; } },
        { "1x1", [] (auto& c) -> const void* { return &c.automationTracks[0].defaultValue; } },
        { "steplengthnoterepeat", [] (auto& c) -> const void* { return &c.sectionStepLength[7]; } },
        { "resetmodeon", [] (auto& c) -> const void* { return &c.sectionResetMode[0]; } },
        { "swingon", [] (auto& c) -> const void* { return &c.swingOn; } },
        { "patternno", [] (auto& c) -> const void* { return &c.patternNumber; } },
        // no engine value of a pattern
        { "hold", [] (auto&) -> const void* { return nullptr; } },
        { "quatisation-mode", [] (auto&) -> const void* { return nullptr; } },
        { "midi-thru-channel2", [] (auto&) -> const void* { return nullptr; } },
        { "version", [] (auto&) -> const void* { return nullptr; } },
        { "setpitchrange", [] (auto&) -> const void* { return nullptr; } },
        { "2b1", [] (auto&) -> const void* { return nullptr; } },
        { "automation-mode1", [] (auto&) -> const void* { return nullptr; } },
        { "1b17", [] (auto&) -> const void* { return nullptr; } },
    };

    // One configuration serves both loops, as nothing is written. Lookup and lambda must get the
    // same object, since two configurations have different addresses.
    SequencerConfig config;

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.text);
        const auto ref = engineCellFor (config, recogniseIdentifier (juce::Identifier (row.text)));
        // A number is found through intCell and a flag through byteCell. If neither is set, the
        // result is the nullptr that the last rows expect.
        const void* found = ref.intCell != nullptr ? (const void*)ref.intCell : (const void*)ref.byteCell;
        EXPECT_EQ (found, row.cell (config));
    }

    // The cell table and the listener's path agree on every cell.
    for (int c = 0; c < PatternBlock::numCells; ++c)
    {
        const auto& cell = PatternSlotTable::get().cell (c);
        SCOPED_TRACE (cell.identifier.toString());
        const auto viaTable = engineCell (config, cell.field, cell.index, cell.subIndex);
        const auto viaIdentifier = engineCellFor (config, recogniseIdentifier (cell.identifier));
        // Both pointers are compared, so a cell that one route takes for a number and the other
        // for a flag fails as well.
        EXPECT_EQ (viaTable.intCell, viaIdentifier.intCell);
        EXPECT_EQ (viaTable.byteCell, viaIdentifier.byteCell);
        EXPECT_EQ (viaTable.exists(), cell.field != EngineField::none);
    }
}

//==============================================================================
// Values from outside (a block, the state tree, the Max device) are saturated to the
// range of their field on the way into the engine: a divider of 0 would stop the note
// clock, an octave of 2^31 - 1 would overflow the note sum on the audio thread.

TEST (EngineValueAccess, CellsFromOutsideAreSaturatedToTheirFieldsRange)
{
    // Converting a float this far beyond the int range to int is undefined behaviour in C++, so
    // the limit has to be applied while the value is still a floating-point number.
    constexpr float huge = 1e30f;
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    // The largest int, 2147483647, has no exact float and rounds up to 2147483648. That is already
    // one past the int range, so this value probes the conversion as well as the field's limit.
    const float intMax = (float)std::numeric_limits<std::int32_t>::max();

    struct Row
    {
        const char* id;
        int index;
        int subIndex;
        float stored; // as a block or the device holds it
        int expected;
        Field read;
    };

    auto octave = [] (auto& c) { return c.steps[3].octave.get(); };
    auto divider = [] (auto& c) { return c.steps[3].divider.get(); };
    auto velocity = [] (auto& c) { return c.steps[3].velocity.get(); };

    // An out-of-range value is not refused; the nearest end of the range is stored. The divider
    // ends at 1 and 8, the octave at -10 and 10, the velocity at 0 and 127. NaN has no nearest
    // end, since ordering comparisons with it are false, and it must still give a divider of 1.
    const Row rows[] = {
        { "1g1", 3, -1, huge, 10, octave },
        { "1g1", 3, -1, -huge, -10, octave },
        { "1g1", 3, -1, intMax, 10, octave },
        { "1g1", 3, -1, 0.3f, 1, octave }, // (0.3 * 10) - 2: a value in range is kept
        { "1o1", 3, -1, 0.0f, 1, divider },
        { "1o1", 3, -1, nan, 1, divider },
        { "1o1", 3, -1, -huge, 1, divider },
        { "1o1", 3, -1, huge, 8, divider },
        { "1k1", 3, -1, huge, 127, velocity },
        { "1k1", 3, -1, -1.0f, 0, velocity },
        { "octave-offset", -1, -1, huge, 10, [] (auto& c) { return c.octaveOffset.get(); } },
        { "transpose", -1, -1, -huge, -127, [] (auto& c) { return c.transpose.get(); } },
        { "rootnote", -1, -1, intMax, 127, [] (auto& c) { return c.rootNote.get(); } },
        { "1d1", 5, -1, huge, 127, [] (auto& c) { return c.steps[5].pitch.get(); } },
        { "1f1_1", 2, 4, huge, 299, [] (auto& c) { return c.steps[2].chord[4].get(); } },
        { "steplength", -1, -1, 0.0f, 1, [] (auto& c) { return c.masterStepLength.get(); } },
        { "steplengthdivider", -1, -1, huge, 16, [] (auto& c) { return c.sectionStepLength[6].get(); } },
        { "notelengthdenominator", -1, -1, huge, 9999, [] (auto& c) { return c.noteLengthDenominator.get(); } },
        { "octaverangemax", -1, -1, huge, 10, [] (auto& c) { return c.octaveRangeMax.get(); } },
        { "dividerrangemin", -1, -1, 0.0f, 1, [] (auto& c) { return c.dividerRangeMin.get(); } },
        { "velocityrangemax", -1, -1, huge, 127, [] (auto& c) { return c.velocityRangeMax.get(); } },
        { "swingresolution", -1, -1, 0.0f, 1, [] (auto& c) { return c.swingResolution.get(); } },
        { "2l1", 4, -1, huge, 127, [] (auto& c) { return c.steps[4].repeatTransposeStep.get(); } },
        { "2g1", 4, -1, huge, 64, [] (auto& c) { return c.steps[4].noteRepeat.get(); } },
        { "1r1_1", 2, 9, huge, 127, [] (auto& c) { return c.automationTracks[2].values[9].get(); } },
        { "1t1", 2, -1, -huge, 0, [] (auto& c) { return c.automationTracks[2].minValue.get(); } },
        // Codes keep every value: each one has a meaning ("other", "none").
        { "nextpattern", -1, -1, huge, std::numeric_limits<std::int32_t>::max(),
          [] (auto& c) { return c.nextPattern.get(); } },
        { "scalenotes", -1, -1, -huge, std::numeric_limits<std::int32_t>::min(),
          [] (auto& c) { return c.scaleNotes.get(); } },
    };

    for (const auto& row : rows)
    {
        // Several rows write to the same octave, divider or velocity, so a shared configuration
        // could let the result of one row pass for the result of the next.
        SequencerConfig config;
        setValueFor (config, row.id, row.stored, row.index, row.subIndex);
        EXPECT_EQ (row.read (config), row.expected) << row.id << " " << row.stored;
    }
}

TEST (EngineValueAccess, TheWholeBlockPathSaturatesLikeTheNamedPath)
{
    // Every cell of a block holding the same hostile value lands inside its field's range.
    for (const float stored : { 0.0f, std::numeric_limits<float>::quiet_NaN(), 1e30f, -1e30f, 2147483647.0f })
    {
        // One configuration takes the whole block, so the divider check after the loop sees the
        // steps as a block load would leave them.
        SequencerConfig config;

        for (int c = 0; c < PatternBlock::numCells; ++c)
        {
            const auto field = setCellValue (config, c, stored);

            if (field == EngineField::none)
                continue;

            const auto& info = PatternSlotTable::get().cell (c);
            const auto ref = engineCell (config, info.field, info.index, info.subIndex);
            ASSERT_TRUE (ref.exists());

            // Flag cells are bytes and read as 0 or 1, so only int cells are held against a range.
            if (ref.intCell == nullptr)
                continue;

            const auto range = engineValueRange (field);
            EXPECT_GE (ref.intCell->get(), range.lowest) << info.identifier.toString() << " " << stored;
            EXPECT_LE (ref.intCell->get(), range.highest) << info.identifier.toString() << " " << stored;
        }

        // The divider is checked once more against the literal 1. The loop above takes its limits
        // from engineValueRange, so it would not notice a wrong limit there.
        for (int step = 1; step <= stepCount; ++step)
            EXPECT_GE (config.steps[step].divider.get(), 1) << "step " << step << ", " << stored;
    }
}

TEST (EngineValueAccess, WhatALoadMakesOfAStoredValueIsWhatTheEngineGivesBackAfterIt)
{
    // Whatever a stored file holds in a cell (a value outside the field's range, between two
    // of its form's steps, a NaN, an infinity, the -1 the Max device keeps), the value read
    // back from the engine after writing it is what loadedCellValue says, in every cell with
    // an engine field; the other cells have no value.
    const float specials[] = { -1.0f, 0.0f, 1.0f, 2.5f, -3.0f, 0.123457f, 1e30f, -1e30f, 0.5f / 127.0f,
                               std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                               -std::numeric_limits<float>::infinity() };
    // The fixed seed makes each run draw the same numbers, so a failure can be repeated.
    juce::Random random (97);

    for (int c = 0; c < PatternBlock::numCells; ++c)
    {
        std::vector<float> values (std::begin (specials), std::end (specials));
        // nextFloat gives 0 up to but not including 1, so these values run from -1 to just under
        // 3: 0.25 becomes 0 and 0.5 becomes 1. That covers the stretch from 0 to 1 with room on
        // both sides.
        for (int i = 0; i < 20; ++i)
            values.push_back ((random.nextFloat() - 0.25f) * 4.0f);

        for (const auto stored : values)
        {
            SequencerConfig config;
            const auto written = setCellValue (config, c, stored) != EngineField::none;
            const auto predicted = loadedCellValue (config, c, stored);

            if (!written)
            {
                // Setter and prediction must agree on which cells have no engine field, the one by
                // returning none, the other by returning noStoredValue.
                EXPECT_EQ (predicted, noStoredValue) << "cell " << c;
                continue;
            }

            const auto readBack = getCellValue (config, c);
            // NaN never equals itself, so this comparison also demands that a NaN in a file comes
            // back as a number.
            EXPECT_EQ (predicted, readBack) << "cell " << c << " stored " << stored;
            // A second load of what the engine gave back gives it again.
            EXPECT_EQ (loadedCellValue (config, c, readBack), readBack) << "cell " << c << " stored " << stored;
        }
    }
}
