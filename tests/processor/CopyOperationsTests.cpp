// The editor's copy operations on the pattern store, the empty-track test and the
// re-reading of MIDI target parameter names.

#include "ProcessorTestSupport.h"

#include "storage/DatabaseAccess.h"

#include <cmath>
#include <limits>

using namespace varnix;
using namespace varnix::test;

namespace
{
class CopyOperationsTest : public ProcessorTest
{
protected:
    /** Gives every cell of the block a value of its own (in stored form, copied raw). */
    void fillDistinct (int block, float offset)
    {
        // Cell c gets offset + c / 10000, so with offset 0.5 cell 10 holds 0.501. A copied cell
        // can then be told by its value.
        for (int c = 0; c < PatternBlock::numCells; ++c)
            processor->getPatternStore().set (block, c, offset + (float)c * 0.0001f);
    }

    float cell (int block, const char* id) const
    {
        // Reports an id that has no cell, such as a mistyped one. The check doesn't end the test,
        // so the read below still runs.
        const juce::Identifier identifier (id);
        EXPECT_GE (slotOffsetFor (identifier), 0) << id << " has no cell";
        return processor->getStoredValue (block, identifier);
    }

    // Ids count steps and tracks from 1, while the copy calls count them from 0: step index 9 is
    // member ("1b", 10), which gives "1b10".
    static juce::String member (const char* code, int number) { return code + juce::String (number); }
};

// The 21 codes that a step copy carries over; the twelve chord slots of the 1f family come on top.
const char* const stepCodes[] = { "1b", "1c", "2i", "1d", "1e", "2a", "1g", "1h", "1i", "1j", "1k",
                                  "1l", "1m", "1n", "1o", "1p", "2g", "2h", "2j", "2k", "2l" };
// The eight lock codes, which a step copy leaves alone but a section copy takes along.
const char* const lockCodes[] = { "2m", "2n", "2o", "2p", "2q", "2r", "2s", "2t" };
} // namespace

TEST_F (CopyOperationsTest, CopyingAStepOntoItselfChangesNothing)
{
    auto& p = makeProcessor();
    fillDistinct (4, 0.5f);
    const auto before = blockCells (4);

    // The block comes first, then the source step and the target step.
    p.copyStep (4, 3, 3);

    EXPECT_EQ (blockCells (4), before);
}

TEST_F (CopyOperationsTest, ACopiedStepTakesEveryValueButKeepsItsLocks)
{
    auto& p = makeProcessor();
    fillDistinct (5, 0.25f);
    const auto before = blockCells (5);

    p.copyStep (5, 2, 9); // step 3 onto step 10

    for (const char* code : stepCodes)
        EXPECT_EQ (cell (5, member (code, 10).toRawUTF8()), cell (5, member (code, 3).toRawUTF8())) << code;

    for (int slot = 1; slot <= 12; ++slot)
        EXPECT_EQ (cell (5, ("1f10_" + juce::String (slot)).toRawUTF8()),
                   cell (5, ("1f3_" + juce::String (slot)).toRawUTF8()))
            << "chord slot " << slot;

    // Everything else as it was: the locks of step 10, the other steps, "patternno".
    int changed = 0;
    // Each cell of the block started with a value of its own, so every copied cell shows as
    // changed. 21 codes and 12 chord slots make exactly 33; a higher count would mean a write
    // outside the copied values.
    const auto after = blockCells (5);
    for (int c = 0; c < PatternBlock::numCells; ++c)
        changed += after[(size_t)c] != before[(size_t)c] ? 1 : 0;

    EXPECT_EQ (changed, (int)std::size (stepCodes) + 12);

    for (const char* code : lockCodes)
        EXPECT_EQ (cell (5, member (code, 10).toRawUTF8()), before[(size_t)slotOffsetFor (member (code, 10))])
            << code;
}

TEST_F (CopyOperationsTest, AnAutomationTrackMovesBetweenPatternsAndFillsTheTarget)
{
    struct Row
    {
        int toPattern;
        float patternNo;
        bool filled;
    };

    // The same track is copied both times and only the target differs. Block 0 keeps patternno 0
    // and stays unfilled, while block 5 gets its own number in stored form, 5 as 0.05, and counts
    // as filled.
    const Row rows[] = { { 0, 0.0f, false }, { 5, 0.05f, true } };

    for (const auto& row : rows)
    {
        SCOPED_TRACE ("into block " + juce::String (row.toPattern));
        auto& p = makeProcessor();
        fillDistinct (3, 0.1f);
        // Only the source block was filled, so the target still holds what a new processor starts
        // with.
        const auto before = blockCells (row.toPattern);

        p.copyAutomationTrack (3, 1, row.toPattern, 6); // track 2 of pattern 3 onto track 7

        // Counts the cells that should have been copied: 10 track values and 2 times 16 step
        // values, 42 in all.
        int changed = 0;
        for (const char* code : { "1q", "1t", "1u", "1v", "1w", "1x", "1y", "1z", "2d", "2e" })
        {
            EXPECT_EQ (cell (row.toPattern, member (code, 7).toRawUTF8()),
                       cell (3, member (code, 2).toRawUTF8()))
                << code;
            ++changed;
        }

        for (int step = 1; step <= 16; ++step)
            for (const char* code : { "1r", "1s" })
            {
                const auto to = code + juce::String ("7_") + juce::String (step);
                const auto from = code + juce::String ("2_") + juce::String (step);
                EXPECT_EQ (cell (row.toPattern, to.toRawUTF8()), cell (3, from.toRawUTF8())) << to;
                ++changed;
            }

        EXPECT_EQ (cell (row.toPattern, "patternno"), row.patternNo);
        EXPECT_EQ (p.isPatternFilled (row.toPattern), row.filled);

        // Nothing else of the target block moved (the "patternno" cell aside).
        const auto after = blockCells (row.toPattern);
        int others = 0;
        // Starts at 1 because cell 0 is "patternno", which is checked above.
        for (int c = 1; c < PatternBlock::numCells; ++c)
            others += after[(size_t)c] != before[(size_t)c] ? 1 : 0;

        // Equal counts leave no room for a stray write. They also need each copied value to differ
        // from what the target held before, or the copy would go uncounted.
        EXPECT_EQ (others, changed);
    }
}

TEST_F (CopyOperationsTest, ASectionCopyMovesThatSectionOnly)
{
    struct Row
    {
        int section;
        std::vector<const char*> copied;
        std::vector<const char*> kept;
    };

    // Checked with every row, also with section 0, which takes sections 1 to 8 together.
    const std::vector<const char*> neverCopied = { "notelength", "rootnote", "scale", "swing",
                                                   "1a1",        "1q1",      "1r1_1", "octaverangemin",
                                                   "barcount" };

    // Sections 1 to 8 each have their own settings, step values and lock code, such as 2m for
    // section 1 and 2t for section 8. The row for 0 lists samples from all eight, and 9 is past
    // the last section and copies none of the listed ids. The kept ids belong to other sections
    // and catch a copy that reaches too far.
    const Row rows[] = {
        { 1,
          { "steplengthon", "playmodeon", "resetmodeon", "stepon_prob_mode", "1b1", "1c16", "2m5", "2i7" },
          { "steplengthpitch", "1d1", "2n1" } },
        { 2,
          { "steplengthpitch", "playmodepitch", "resetmodepitch", "1d3", "1e4", "2n16", "1f1_1", "1f16_12" },
          { "1b1", "1g1", "steplengthon" } },
        { 3,
          { "steplengthoctave", "playmodeoctave", "resetmodeoctave", "1g2", "1h3", "2o4" },
          { "1i1", "1d1" } },
        { 4,
          { "steplengthduration", "playmodeduration", "resetmodeduration", "1i1", "1j16", "2p2" },
          { "1k1" } },
        { 5,
          { "steplengthvelocity", "playmodevelocity", "resetmodevelocity", "1k1", "1l2", "2q3" },
          { "1m1" } },
        { 6, { "steplengthswing", "playmodeswing", "resetmodeswing", "1m1", "1n2", "2r3" }, { "1o1" } },
        { 7, { "steplengthdivider", "playmodedivider", "resetmodedivider", "1o1", "1p2", "2s3" }, { "2g1" } },
        { 8,
          { "steplengthnoterepeat", "playmodenoterepeat", "resetmodenoterepeat", "noterepeat_mode", "2g1",
            "2h2", "2t3", "2j4", "2l5", "2k6" },
          { "1o1", "2s1" } },
        { 0,
          { "steplengthon", "1b1", "1f8_3", "1h16", "2p1", "1l5", "2r9", "1p16", "noterepeat_mode", "2k16" },
          {} },
        { 9, {}, { "steplengthon", "1b1", "1d1", "2g1" } },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE ("section " + juce::String (row.section));
        auto& p = makeProcessor();
        // The same cell differs by about 0.4 between the two blocks, so equal values after the
        // call can only come from the copy.
        fillDistinct (2, 0.2f);
        fillDistinct (7, 0.6f);

        p.copyPatternSection (row.section, 2, 7);

        for (const char* id : row.copied)
            EXPECT_EQ (cell (7, id), cell (2, id)) << id << " not copied";

        for (const auto& list : { row.kept, neverCopied })
            for (const char* id : list)
                EXPECT_NE (cell (7, id), cell (2, id)) << id << " copied";

        // The target gets its own number, neither the filler value nor the number cell of block 2.
        // This holds for section 9 too, where none of the listed cells is copied and the target
        // still counts as filled.
        EXPECT_EQ (cell (7, "patternno"), VarnixAudioProcessor::toStoredValue (StateIds::patternNo, 7));
        EXPECT_TRUE (p.isPatternFilled (7));
    }
}

TEST_F (CopyOperationsTest, NumbersOutsideTheStoreAreIgnored)
{
    auto& p = makeProcessor();
    fillDistinct (3, 0.3f);
    // All blocks are kept for comparison, as a bad index that slipped through could write into a
    // block the call doesn't name.
    std::vector<std::vector<float>> before;
    for (int block = 0; block < PatternBlock::numBlocks; ++block)
        before.push_back (blockCells (block));

    // Each call has just one number out of range, be it a block, a step or a track, so that a
    // missing check can't hide behind another one.
    p.copyStep (19, 0, 1);
    p.copyStep (3, -1, 1);
    p.copyStep (3, 0, 16);
    p.copyAutomationTrack (3, 0, -1, 1);
    p.copyAutomationTrack (3, 8, 4, 1);
    p.copyAutomationTrack (3, 0, 4, -1);
    p.copyPatternSection (0, 3, 19);
    p.copyPatternSection (0, -1, 4);

    for (int block = 0; block < PatternBlock::numBlocks; ++block)
        EXPECT_EQ (blockCells (block), before[(size_t)block]) << "block " << block;

    // The track comes first and the pattern second, unlike in the copy calls. A place that doesn't
    // exist answers false, so false alone doesn't prove that a track has content.
    EXPECT_FALSE (p.isAutomationTrackEmpty (8, 3));
    EXPECT_FALSE (p.isAutomationTrackEmpty (0, 19));
}

TEST_F (CopyOperationsTest, ATrackIsEmptyWhileItEqualsTheDefaultPattern)
{
    struct Row
    {
        const char* change; // nullptr: nothing changed
        float value;
        bool empty;
    };

    // Each row changes at most one cell of block 6, and the track asked about is index 2, so the
    // ids of track 3 belong to it. The last row counts as a change because NaN compares unequal to
    // every value.
    const Row rows[] = {
        { nullptr, 0.0f, true },
        { "1v3", 0.5f, false }, // only its step count
        { "1r3_16", 0.9f, false },
        { "1s3_1", 0.1f, false },
        { "1q3", 1.0f, false },
        { "1x3", 0.7f, false },
        { "2e3", 0.07f, false },
        { "1w3", 0.123f, true }, // not compared
        { "1r4_1", 0.9f, true }, // another track
        { "1r3_5", std::numeric_limits<float>::quiet_NaN(), false },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.change != nullptr ? row.change : "nothing");
        // A new processor per row, so that the changes don't add up.
        auto& p = makeProcessor();

        if (row.change != nullptr)
            p.setStoredValue (6, juce::Identifier (row.change), row.value);

        EXPECT_EQ (p.isAutomationTrackEmpty (2, 6), row.empty);
        // The same track of another pattern stays empty, whatever the row changed in pattern 6.
        EXPECT_TRUE (p.isAutomationTrackEmpty (2, 5));
    }
}

TEST_F (CopyOperationsTest, MidiTracksGetTheParameterNamesOfTheTargetDevice)
{
    auto& p = makeProcessor();
    ASSERT_EQ (setParameterName (3, 20, "Cutoff"), juce::String());
    // Controller 21 gets a name on device 4 only, so a track that uses it must not pick up
    // "Elsewhere" when device 3 is asked.
    ASSERT_EQ (setParameterName (4, 21, "Elsewhere"), juce::String());

    struct Track
    {
        int mode, controller;
        const char* before;
    };

    // Only mode 1 with a controller other than 0 is looked up; the other rows must come through
    // with the text they had.
    const Track tracks[8] = {
        { 1, 20, "old" },
        { 1, 21, "old" },
        { 0, 20, "mode 0 keeps" },
        { 1, 0, "no controller keeps" },
        { 2, 20, "mode 2 keeps" },
        { 1, 20, "" },
        { 0, 0, "" },
        { 1, 21, "x" },
    };

    // Runs before each refresh, since the one before has already overwritten the texts.
    auto setUp = [&]
    {
        for (int t = 1; t <= 8; ++t)
        {
            set (familyMember (Family::automationMode, t), tracks[t - 1].mode);
            set (familyMember (Family::automationMidiCc, t), tracks[t - 1].controller);
            set (familyMember (Family::automationMidiInfo, t), juce::String (tracks[t - 1].before));
        }
    };

    auto info = [&] (int t)
    { return p.getStateTree().getProperty (familyMember (Family::automationMidiInfo, t)).toString(); };

    setUp();
    p.refreshAutomationParameterNames (3);
    // Tracks 1 and 6 find "Cutoff" under controller 20. Tracks 2 and 8 ask for 21, which has no
    // name on device 3, so their old text is cleared rather than left standing.
    const juce::StringArray withDevice {
        "Cutoff", "", "mode 0 keeps", "no controller keeps", "mode 2 keeps", "Cutoff", "", ""
    };
    for (int t = 1; t <= 8; ++t)
        EXPECT_EQ (info (t), withDevice[t - 1]) << "track " << t;

    setUp();
    // With 0 in place of a device no name is found, so tracks 1, 2, 6 and 8 end up empty, while
    // tracks 3, 4 and 5 keep their text as before.
    p.refreshAutomationParameterNames (0);
    const juce::StringArray withoutDevice { "", "", "mode 0 keeps", "no controller keeps", "mode 2 keeps", "",
                                            "", "" };
    for (int t = 1; t <= 8; ++t)
        EXPECT_EQ (info (t), withoutDevice[t - 1]) << "track " << t;
}
