/*
 * Checks how the engine chooses the following pattern when one ends, and what the switch does to
 * stored patterns, the state tree and the device. The usual path is to fill or store patterns,
 * count them, put the current and next numbers into the engine, call advanceToNextPattern and read
 * patternNumber back. The switch stands for audio thread work: it changes the engine and the store
 * at once and leaves the tree and the device to raised requests. drainRequests then plays the
 * message thread's part, so the order of these two calls is what several tests are about.
 */
#include "ProcessorTestSupport.h"

#include <set>

using namespace varnix;
using namespace varnix::test;

namespace
{
/** Marks the given user patterns filled, as storing them would. */
void fill (VarnixAudioProcessor& p, std::initializer_list<int> patterns)
{
    // The number is stored as a hundredth, so pattern 5 gets 0.05, as storePattern would write it.
    // The pattern's other cells stay at their defaults.
    for (int pattern : patterns)
        p.setStoredValue (pattern, juce::Identifier ("patternno"), (float)pattern / 100.0f);

    // Cells were written one by one, so the count is brought up to date before a selection relies
    // on it.
    p.countFilledPatterns();
}

/** The engine at pattern `current` with `next` as its following pattern. */
void playPattern (VarnixAudioProcessor& p, int current, int next)
{
    // Written straight into the engine, so no load runs and its other values stay as they are.
    p.getSequencerConfig().patternNumber.set (current);
    p.getSequencerConfig().nextPattern.set (next);
}

// One pattern end. As nextPattern, a user pattern's number names that pattern, 99 stays, 100 takes
// the next filled one and 101 a random other filled one; 0 and 150 stay as well.
struct ChainRow
{
    const char* name;
    std::vector<int> filled;
    int current;
    int nextPattern;
    int expected;
};

class PatternChaining : public ProcessorTest, public ::testing::WithParamInterface<ChainRow>
{
};

TEST_P (PatternChaining, PatternEndMovesToTheChosenPattern)
{
    const auto& row = GetParam();
    auto& p = makeReadyProcessor();

    for (int pattern : row.filled)
        fill (p, { pattern });

    playPattern (p, row.current, row.nextPattern);

    p.advanceToNextPattern();

    EXPECT_EQ ((int)p.getSequencerConfig().patternNumber, row.expected);
}

// With 2, 5 and 9 filled, 100 gives 9 from 5 and wraps to 2 from 9. A given 12 is taken although
// it is empty, but not a given 7 when the current pattern 3 is the sole filled one. Two filled
// patterns leave 101 a single candidate, so that row is not left to chance.
INSTANTIATE_TEST_SUITE_P (PatternChainingTest, PatternChaining,
                          ::testing::Values (ChainRow { "nextWrapsToTheFirst", { 2, 5, 9 }, 9, 100, 2 },
                                             ChainRow { "nextFilled", { 2, 5, 9 }, 5, 100, 9 },
                                             ChainRow { "nextFromAnEmptyCurrent", { 2, 7 }, 4, 100, 7 },
                                             ChainRow { "nextFromSixteen", { 1, 16 }, 16, 100, 1 },
                                             ChainRow { "oneFilledNeverMoves", { 3 }, 3, 100, 3 },
                                             ChainRow { "oneFilledGivenPattern", { 3 }, 3, 7, 3 },
                                             ChainRow { "stay", { 2, 5, 9 }, 5, 99, 5 },
                                             ChainRow { "givenEmptyPattern", { 2, 5 }, 5, 12, 12 },
                                             ChainRow { "givenFilledPattern", { 2, 5 }, 5, 2, 2 },
                                             ChainRow { "randomOfTwoIsTheOther", { 2, 5 }, 5, 101, 2 },
                                             ChainRow { "outsideTheStoreStays", { 2, 5 }, 5, 150, 5 },
                                             ChainRow { "zeroStays", { 2, 5 }, 5, 0, 5 },
                                             ChainRow { "nothingFilled", {}, 5, 100, 5 }),
                          [] (const auto& info) { return std::string (info.param.name); });

using ChainingTest = ProcessorTest;

TEST_F (ChainingTest, RandomFromAnEmptyCurrentTakesEitherFilledPattern)
{
    auto& p = makeReadyProcessor();
    fill (p, { 2, 7 });
    std::set<int> seen;

    for (int i = 0; i < 200; ++i)
    {
        // Both numbers are set again in each round: the last switch moved the current pattern to 2
        // or 7 and loaded that pattern's own next value, 99 by default.
        playPattern (p, 4, 101);
        p.advanceToNextPattern();
        const int now = p.getSequencerConfig().patternNumber;
        ASSERT_TRUE (now == 2 || now == 7) << now;
        seen.insert (now);
    }

    EXPECT_EQ (seen, (std::set<int> { 2, 7 }));
}

TEST_F (ChainingTest, SelectionFunctions)
{
    auto& p = makeReadyProcessor();
    fill (p, { 1, 16 });

    EXPECT_EQ (p.nextFilledPattern (16), 1);
    EXPECT_EQ (p.nextFilledPattern (1), 16);
    // The argument is a rank counted from 1, not a pattern number: with 1 and 16 filled, rank 2 is
    // pattern 16, and ranks 0 and 3 give -1.
    EXPECT_EQ (p.findFilledPattern (1), 1);
    EXPECT_EQ (p.findFilledPattern (2), 16);
    EXPECT_EQ (p.findFilledPattern (3), -1);
    EXPECT_EQ (p.findFilledPattern (0), -1);
    EXPECT_EQ (p.randomFilledPattern (1), 16);
    EXPECT_EQ (p.randomFilledPattern (16), 1);

    p.clearPattern (16);
    p.countFilledPatterns();
    // With one filled pattern left, both selections fall back to the current one instead of
    // failing.
    EXPECT_EQ (p.nextFilledPattern (1), 1);
    EXPECT_EQ (p.randomFilledPattern (1), 1);
}

TEST_F (ChainingTest, TheLoadedPatternsValuesReachTheEngine)
{
    auto& p = makeReadyProcessor();
    p.loadPattern (2);
    set ("1k3", 44);
    set ("nextpattern", 100);
    p.storePattern (2, false);
    p.loadPattern (5);
    p.refreshStateTree(); // as the editor's timer does after a load
    set ("1k3", 88);
    // Pattern 5 was loaded with the default 99. Had the tree still held pattern 2's 100, setting
    // 100 again would be no change for the ValueTree and the engine would stay at 99.
    set ("nextpattern", 100);
    p.storePattern (5, false);
    p.countFilledPatterns();
    // Takes away the request the loads above raised, so the one found below comes from the switch.
    p.takeRequest (VarnixAudioProcessor::Request::stateRefresh);

    p.advanceToNextPattern();

    EXPECT_EQ ((int)p.getSequencerConfig().patternNumber, 2);
    EXPECT_EQ ((int)p.getSequencerConfig().steps[3].velocity, 44);
    EXPECT_TRUE (p.isRequestRaised (VarnixAudioProcessor::Request::stateRefresh));
    EXPECT_TRUE (p.isRequestRaised (VarnixAudioProcessor::Request::stateRefreshFromLoad));
}

TEST_F (ChainingTest, TheModifiedPatternIsStoredAtOnceAndSentFromTheMessageThread)
{
    auto& p = makeReadyProcessor();
    p.storePattern (2, false);
    p.loadPattern (5);
    p.refreshStateTree();
    p.storePattern (5, false);
    p.countFilledPatterns();
    // Edited after the store, so pattern 5 differs from its block when it ends.
    set ("1k4", 21);
    set ("nextpattern", 100);
    sent.clear();

    p.advanceToNextPattern();

    // The store happened on the audio thread, the device hears of it later.
    EXPECT_EQ ((int)p.getSequencerConfig().patternNumber, 2);
    EXPECT_FLOAT_EQ (p.getStoredValue (5, juce::Identifier ("1k4")), 21.0f / 127.0f);
    EXPECT_TRUE (sent.isEmpty());

    p.drainRequests();
    // The pattern that was left goes first, then the list of filled patterns.
    EXPECT_EQ (sent,
               juce::StringArray ({ "pattern block 5 1059 cells patternno 0.05", "patterncontrol 2 5" }));

    // A drained request is used up; a second drain must not send the block again.
    sent.clear();
    p.drainRequests();
    EXPECT_TRUE (sent.isEmpty());
}

TEST_F (ChainingTest, WithoutAnEditorTheTreeFollowsTheLoadOnTheMessageThread)
{
    auto& p = makeReadyProcessor();
    p.loadPattern (2);
    set ("1k3", 44);
    p.storePattern (2, false);
    p.loadPattern (5);
    // Brings the tree to pattern 5 before the edits, as an editor's timer would.
    p.drainRequests();
    set ("1k3", 88);
    set ("nextpattern", 100);
    p.storePattern (5, false);
    p.countFilledPatterns();

    p.advanceToNextPattern();
    EXPECT_EQ ((int)get ("1k3"), 88); // the audio thread never touches the tree

    p.drainRequests();
    EXPECT_EQ ((int)get ("patternno"), 2);
    EXPECT_EQ ((int)get ("1k3"), 44);
    EXPECT_FALSE (p.isRequestRaised (VarnixAudioProcessor::Request::stateRefresh));
    EXPECT_FALSE (p.isRequestRaised (VarnixAudioProcessor::Request::stateRefreshFromLoad));

    // With an editor open, its own timer does the refresh.
    p.getEditStamps().patternEditTracking = true;
    p.loadPattern (5);
    p.drainRequests();
    EXPECT_EQ ((int)get ("patternno"), 2);
    EXPECT_TRUE (p.isRequestRaised (VarnixAudioProcessor::Request::stateRefresh));
}

TEST_F (ChainingTest, AModifiedPatternIsNotStoredWithoutAReadyDevice)
{
    // Not the ready processor: without a device link the edit is dropped at the switch, yet the
    // switch itself goes ahead.
    auto& p = makeProcessor();
    fill (p, { 2, 5 });
    playPattern (p, 5, 100);
    set ("1k4", 21);

    p.advanceToNextPattern();

    EXPECT_EQ ((int)p.getSequencerConfig().patternNumber, 2);
    EXPECT_NE (p.getStoredValue (5, juce::Identifier ("1k4")), 21.0f / 127.0f);
}

TEST_F (ChainingTest, ThePlayersCallbackCallsThisProcessor)
{
    auto& p = makeReadyProcessor();
    fill (p, { 3, 6 });
    playPattern (p, 3, 100);

    const auto callback = p.getPatternEndCallback();
    ASSERT_TRUE (callback.isSet());
    callback();

    EXPECT_EQ ((int)p.getSequencerConfig().patternNumber, 6);
}

TEST_F (ChainingTest, HostPatternParameterLoadsUnlessBusy)
{
    auto& p = makeReadyProcessor();
    auto* parameter = p.getParameterState().getParameter ("pattern");
    ASSERT_NE (parameter, nullptr);

    p.getEditStamps().patternSwitchBusy = true;
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (7.0f));
    EXPECT_EQ ((int)p.getSequencerConfig().patternNumber, 1);

    p.getEditStamps().patternSwitchBusy = false;
    // Not 7 again: the parameter already stands there from the ignored change, and an equal value
    // need not be reported to its listeners.
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (8.0f));
    EXPECT_EQ ((int)p.getSequencerConfig().patternNumber, 8);

    // Beyond the user patterns: ignored.
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (40.0f));
    EXPECT_EQ ((int)p.getSequencerConfig().patternNumber, 8);
}
} // namespace
