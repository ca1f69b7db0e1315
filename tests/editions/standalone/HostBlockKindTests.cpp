// What kind of block the host gives: plain facts (what the host gave, where the count left it)
// in, one kind out, in the order a start, a pending wrap, a jump, playing on.

#include "engine/HostBlockKind.h"

#include <gtest/gtest.h>

#include <string>

using namespace varnix;

namespace
{
const char* kindName (BlockKind kind)
{
    switch (kind)
    {
        case BlockKind::start:
            return "start";
        case BlockKind::pendingWrap:
            return "pending wrap";
        case BlockKind::jump:
            return "jump";
        case BlockKind::playingOn:
            return "playing on";
    }
    return "?";
}

/** A host that played on in the last block, whose count ran `count` beats to `expected`; it
    gives `given` for this block. */
BlockFacts playingHost (double expected, double count, double given)
{
    BlockFacts facts;
    facts.wasHostPlaying = true;
    facts.positionKnown = true;
    facts.expectedPosition = expected;
    facts.blockCount = count;
    facts.positionGiven = true;
    facts.givenPosition = given;
    facts.blocksSinceStart = 2;
    return facts;
}
} // namespace

// The facts of a block and the kind it is: a start where the host did not play (or the count
// holds no position); a wrap at the block's first sample where the last block ran up to the
// loop's end; a jump where the host is ahead by more than a step and three times the count's
// last block (a host at four times its tempo), or behind by more than a step and three quarters
// of it (a quarter of its tempo), two bars of count at most, and a host back by the whole count
// (standing still, which no rate does) jumped back; playing on otherwise, and where the host
// gives its start position again in the run's second block.
TEST (HostClockBlockKind, TheFactsOfABlockTellItsKindInOrder)
{
    struct Row
    {
        const char* what;
        BlockFacts facts;
        BlockKind kind;
    };
    auto notPlaying = playingHost (4.0, 0.1, 4.0);
    notPlaying.wasHostPlaying = false;
    auto noCount = playingHost (4.0, 0.1, 4.0);
    noCount.positionKnown = false;
    // A loop 0..4 the last block ran up to the end of.
    auto atLoopEnd = [] (bool given, double position)
    {
        auto facts = playingHost (4.0, 0.05, position);
        facts.positionGiven = given;
        facts.lastReachedLoopEnd = true;
        facts.lastLoopStart = 0.0;
        facts.lastLoopEnd = 4.0;
        return facts;
    };
    // A host that started at 2.0 and gives 2.0 again after a long first block (the count a beat on).
    auto repeated = playingHost (3.0, 1.0, 2.0);
    repeated.blocksSinceStart = 1;
    repeated.startPositionGiven = true;
    repeated.startGivenPosition = 2.0;
    auto repeatedLater = repeated;
    repeatedLater.blocksSinceStart = 2;
    auto noPosition = playingHost (4.0, 0.1, 100.0);
    noPosition.positionGiven = false;

    const Row rows[] {
        { "the host did not play in the last block", notPlaying, BlockKind::start },
        { "the count holds no position (prepared again)", noCount, BlockKind::start },
        { "the host where the count ran on to", playingHost (4.0, 0.1, 4.0), BlockKind::playingOn },
        { "a block without a position", noPosition, BlockKind::playingOn },
        { "back at the loop's start after the last block ran up to its end", atLoopEnd (true, 0.0), BlockKind::pendingWrap },
        { "no position after the last block ran up to the loop's end", atLoopEnd (false, 0.0), BlockKind::pendingWrap },
        { "elsewhere after the last block ran up to the loop's end", atLoopEnd (true, 2.0), BlockKind::jump },
        // Ahead: a step plus three times the count's last block.
        { "ahead at four times the tempo (0.5 beat counted, 2 run)", playingHost (4.0, 0.5, 5.5), BlockKind::playingOn },
        { "ahead by more than the window (1.75 beat)", playingHost (4.0, 0.5, 5.8), BlockKind::jump },
        { "ahead by less than a step, a short count", playingHost (4.0, 0.001, 4.2), BlockKind::playingOn },
        { "ahead by a step and more, a short count", playingHost (4.0, 0.001, 4.3), BlockKind::jump },
        // The window grows with the count up to two bars of it (24.25 beats ahead).
        { "ahead by 24 beats after a count of 20", playingHost (40.0, 20.0, 64.0), BlockKind::playingOn },
        { "ahead by 24.5 beats after a count of 20", playingHost (40.0, 20.0, 64.5), BlockKind::jump },
        // Behind: a step plus three quarters of the count, a host back by the whole count jumped.
        { "behind by less than a step", playingHost (4.0, 0.1, 3.8), BlockKind::playingOn },
        { "behind by more than a step, a short count", playingHost (4.0, 0.1, 3.7), BlockKind::jump },
        { "behind at a quarter of the tempo (2 beats counted, 0.5 run)", playingHost (8.0, 2.0, 6.5), BlockKind::playingOn },
        { "behind by 0.8 of a count of one beat", playingHost (8.0, 1.0, 7.2), BlockKind::playingOn },
        { "back by the whole count of one beat", playingHost (8.0, 1.0, 7.0), BlockKind::jump },
        { "back by the whole count of half a beat (the host where the last block started)", playingHost (8.0, 0.5, 7.5),
          BlockKind::jump },
        // The host's start position given again in the run's second block plays on; later it is a jump.
        { "the start position again in the run's second block", repeated, BlockKind::playingOn },
        { "the start position again later in the run", repeatedLater, BlockKind::jump },
    };
    for (const auto& row : rows)
        EXPECT_STREQ (kindName (row.facts.classifyBlock()), kindName (row.kind)) << row.what;
}
