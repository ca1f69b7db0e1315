// Comparing patterns and clearing the unused ones after the global defaults changed.

#include "ProcessorLinkTestSupport.h"

namespace varnix::test
{
using PatternComparison = ProcessorLinkTest;

// The steps build on one another: a fresh processor holds the same content in blocks 2 and 18, and
// the header cells are changed before a content cell is.
TEST_F (PatternComparison, OnlyTheContentCellsCount)
{
    auto& p = *processor;
    EXPECT_TRUE (p.isPatternEqual (2, 18));

    // "patternno", "version" and "layout" name the block, they are not its content.
    for (int c = 0; c < 3; ++c)
        p.getPatternStore().set (2, c, 0.75f);

    EXPECT_TRUE (p.isPatternEqual (2, 18));
    EXPECT_TRUE (p.isPatternEmpty (2));

    // Cell 3 is the first one after the three header cells. Adding 0.5 to block 18's own value
    // makes the two differ whatever that default is.
    p.getPatternStore().set (2, 3, p.getPatternStore().get (18, 3) + 0.5f);
    EXPECT_FALSE (p.isPatternEqual (2, 18));

    // The NaN sits in the last cell, so the comparison has to run to the end of the block, and
    // comparing a pattern with itself may not be cut short to "equal".
    p.getPatternStore().set (4, PatternStore::numCells - 1, std::numeric_limits<float>::quiet_NaN());
    EXPECT_FALSE (p.isPatternEqual (4, 4)) << "a NaN is never equal, not even to itself";
    EXPECT_FALSE (p.isPatternEqual (4, 99));
}

TEST_F (PatternComparison, ClearingUnusedPatternsAlsoRefreshesTheDefaultPattern)
{
    auto& p = *processor;
    auto& settings = getAppSettings();
    // The settings are shared by the whole process, so the value is kept here and put back at the
    // end; a later test in the same process would otherwise start from the changed default.
    const int previousVelocity = settings.velocityDefault.get();
    // The offset is used as a cell index below, so a negative one stops the test here.
    const int velocityCell = slotOffsetFor (familyMember (Family::stepVelocity, 1));
    ASSERT_GE (velocityCell, 0);

    // Pattern 3 is filled but still holds the defaults; pattern 5 was edited.
    p.getPatternStore().set (3, 0, p.toStoredValue (StateIds::patternNo, 3));
    // Cell 10 lies beyond the header cells, so this counts as an edit of the content although the
    // pattern number is left alone.
    p.getPatternStore().set (5, 10, p.getPatternStore().get (5, 10) + 0.25f);
    const float oldVelocity = p.getPatternStore().get (18, velocityCell);

    // The new default always differs from the old one: 100 becomes 50, and 50 becomes 60. It has
    // to be set before the clearing, which takes its values from the settings.
    settings.velocityDefault.set (previousVelocity == 50 ? 60 : 50);
    p.clearUnusedPatterns();

    const float newVelocity = p.getPatternStore().get (18, velocityCell);
    EXPECT_NE (newVelocity, oldVelocity) << "the default pattern follows the new defaults";
    EXPECT_EQ (p.getPatternStore().get (2, velocityCell), newVelocity);
    EXPECT_TRUE (p.isPatternEmpty (2));
    EXPECT_EQ (p.getPatternStore().get (3, velocityCell), oldVelocity) << "a filled pattern is kept";
    EXPECT_EQ (p.getPatternStore().get (5, velocityCell), oldVelocity) << "an edited pattern is kept";
    EXPECT_EQ ((int)p.getStateTree().getProperty (StateIds::velocityDefault), settings.velocityDefault.get());

    settings.velocityDefault.set (previousVelocity);
}
} // namespace varnix::test

namespace varnix::test
{
TEST_F (PatternComparison, TheStandaloneEditionIgnoresDeviceMessagesAndNeverConnects)
{
    VarnixAudioProcessor standalone (VarnixAudioProcessor::Edition::standalone);
    // Even handed a working link, it has no device to talk to.
    standalone.getDeviceSession().setDeviceLink (std::make_unique<OscDeviceLink>());
    EXPECT_FALSE (standalone.getDeviceSession().connectOscLink());

    // The values sent differ from the ones expected below (hold on against 0, version 61 against
    // 0, mode 3 against 1), so a message that was taken would show.
    standalone.getDeviceSession().setHoldReceived (true);
    standalone.getDeviceSession().maxVersionReceived (61);
    standalone.getDeviceSession().enableEditorReceived();
    standalone.getDeviceSession().patternChangeModeReceived (3);
    // A block of full length for pattern 2, so its size is no reason for it to be ignored.
    standalone.getDeviceSession().paramsReceived ({ 2, false, std::vector<float> (PatternStore::numCells, 0.5f) });

    EXPECT_EQ (standalone.getSequencerConfig().hold.get(), 0);
    EXPECT_EQ (standalone.getDeviceSession().getDeviceVersion(), 0);
    EXPECT_FALSE (standalone.getDeviceSession().isDeviceValuesLoaded());
    EXPECT_EQ (standalone.getSequencerConfig().patternChangeMode.get(), 1);
    EXPECT_FALSE (standalone.isPatternFilled (2));
}
} // namespace varnix::test
