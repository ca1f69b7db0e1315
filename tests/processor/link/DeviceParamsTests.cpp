// "params" from the device as the processor stores it: a value list of any length
// writes the cells it reaches, from cell 0, and nothing else of the store.

#include "ProcessorLinkTestSupport.h"

namespace varnix::test
{
using DeviceParams = ProcessorLinkTest;

TEST_F (DeviceParams, AParamsListWritesTheCellsItCarriesAndNoOthers)
{
    connectAndEnable();
    auto& p = *processor;

    constexpr int pattern = 6;
    constexpr float untouched = 0.75f;
    const int octaveOffsetCell = slotOffsetFor (StateIds::octaveOffset);

    struct Row
    {
        const char* name;
        int numValues; // after the selector
    };

    const Row rows[] = {
        { "a few cells", 5 },
        { "all but the octave offset", PatternStore::numCells - 1 },
        { "a whole block", PatternStore::numCells },
        { "more values than a block has", PatternStore::numCells + 40 },
    };

    for (const auto& row : rows)
    {
        for (int block = pattern - 1; block <= pattern + 1; ++block)
            for (int c = 0; c < PatternStore::numCells; ++c)
                p.getPatternStore().set (block, c, untouched);

        // Cell 0 names the pattern, cell 2 the layout of a stored pattern; every other
        // value tells its cell apart.
        std::vector<float> values;

        for (int c = 0; c < row.numValues; ++c)
            values.push_back (c == 0 ? toStoredValue (StateIds::patternNo, pattern)
                                     : (c == 2 ? toStoredValue (StateIds::layout, 1) : 0.001f * (float)c));

        const auto seen = peer->numElements();
        ASSERT_TRUE (peer->send (paramsMessage (values))) << row.name;
        // Every "params" is answered with the filled patterns: the marker that it was handled.
        ASSERT_TRUE (receive (seen + 1)) << row.name;

        for (int c = 0; c < PatternStore::numCells; ++c)
        {
            float expected = untouched;

            if (c < row.numValues)
                expected = values[(size_t)c];
            else if (c == octaveOffsetCell)
                expected = toStoredValue (StateIds::octaveOffset, 2); // a list that ends before it

            ASSERT_EQ (p.getPatternStore().get (pattern, c), expected) << row.name << ", cell " << c;
            ASSERT_EQ (p.getPatternStore().get (pattern - 1, c), untouched)
                << row.name << ", block before, cell " << c;
            ASSERT_EQ (p.getPatternStore().get (pattern + 1, c), untouched)
                << row.name << ", block after, cell " << c;
        }
    }
}
} // namespace varnix::test
