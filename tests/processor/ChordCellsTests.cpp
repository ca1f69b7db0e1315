// The chord editor's direct access to a step's chord cells and the engine-changed byte.

#include "ProcessorTestSupport.h"

#include <gtest/gtest.h>

using namespace varnix;
using namespace varnix::test;

namespace
{
class ChordCellsTest : public ProcessorTest
{
};

std::array<std::int32_t, 12> chord (std::initializer_list<int> values)
{
    // Zero-filled first, so chord ({ 104 }) is 104 and eleven zeros, and chord ({}) is all zeros.
    // More than twelve values would run past the end.
    std::array<std::int32_t, 12> result {};
    std::copy (values.begin(), values.end(), result.begin());
    return result;
}
} // namespace

TEST_F (ChordCellsTest, AStepsCellsAreExchangedBehindTheTreesBackAndReadBack)
{
    auto& p = makeProcessor();
    p.refreshStateTree();
    set ("1f4_1", 104);

    EXPECT_EQ (p.getChordCells (4), chord ({ 104 }));

    p.exchangeChordCells (4, chord ({ 97, 103, 110 }));
    EXPECT_EQ (p.getChordCells (4), chord ({ 97, 103, 110 }));
    EXPECT_EQ ((int)get ("1f4_1"), 104); // the tree follows only with a refresh
    EXPECT_EQ (p.getChordCells (3), chord ({}));

    p.refreshStateTree();
    EXPECT_EQ ((int)get ("1f4_2"), 103);
}

TEST_F (ChordCellsTest, StepNumbersOutsideTheStepsAreIgnored)
{
    auto& p = makeProcessor();

    // 0 and 17 lie just outside the steps 1 to 16. The loop below reads each real step as well,
    // since a number pulled into the range would have written to step 1 or 16.
    for (const int step : { -1, 0, 17, 1000 })
    {
        p.exchangeChordCells (step, chord ({ 105 }));
        EXPECT_EQ (p.getChordCells (step), chord ({})) << step;
    }

    for (int step = 1; step <= 16; ++step)
        EXPECT_EQ (p.getChordCells (step), chord ({})) << step;
}

TEST_F (ChordCellsTest, TheEngineChangedByteIsTakenOnce)
{
    auto& p = makeProcessor();
    EXPECT_FALSE (p.takeEngineChanged());

    // Two marks before a take count as one: this is a flag, not a counter.
    p.markEngineChanged();
    p.markEngineChanged();
    EXPECT_TRUE (p.takeEngineChanged());
    EXPECT_FALSE (p.takeEngineChanged());
}
