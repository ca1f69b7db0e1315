// "params" from the device as the processor stores it: a value list of any length
// writes the cells it reaches, from cell 0, and nothing else of the store.

#include "ProcessorLinkTestSupport.h"
#include "processor/AudioRig.h"

#include <limits>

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

namespace varnix::test
{
TEST_F (DeviceParams, APatternOfZeroOrNanCellsFromTheDeviceNeverStopsThePlayer)
{
    // An all-zero "params" for a pattern, then "setpattern", once left the note clock with
    // dividers of 0: silent from then on, through later good patterns, until the
    // transport restarted.
    connectAndEnable();
    auto& p = *processor;
    AudioRig rig (p);
    rig.transport.flagAt = [] (long long) { return true; };

    auto noteOnsFrom = [&rig] (long long from)
    {
        int count = 0;
        for (const auto& e : rig.output)
            if (e.sample >= from && e.bytes.rfind ("90", 0) == 0 && e.bytes.substr (6) != "00")
                ++count;
        return count;
    };

    const std::pair<int, float> rows[] = { { 3, 0.0f }, { 5, std::numeric_limits<float>::quiet_NaN() } };

    for (const auto& [pattern, value] : rows)
    {
        SCOPED_TRACE (value);
        std::vector<float> cells ((size_t)PatternStore::numCells, value);
        cells[0] = toStoredValue (StateIds::patternNo, pattern);
        cells[(size_t)slotOffsetFor (StateIds::layout)] = toStoredValue (StateIds::layout, 1);
        ASSERT_TRUE (peer->send (paramsMessage (cells)));
        ASSERT_TRUE (peer->send (deviceMessage ({ s ("setpattern"), i (pattern) })));
        ASSERT_TRUE (pumpMessagesUntil ([&] { return p.getSequencerConfig().patternNumber.get() == pattern; }));
        rig.run (24000);

        // A good pattern from the device plays at once.
        ASSERT_TRUE (peer->send (paramsMessage (deviceBlock (pattern + 1, 1, 60))));
        ASSERT_TRUE (peer->send (deviceMessage ({ s ("setpattern"), i (pattern + 1) })));
        ASSERT_TRUE (pumpMessagesUntil ([&] { return p.getSequencerConfig().patternNumber.get() == pattern + 1; }));
        const long long from = rig.position;
        rig.run (24000);
        EXPECT_GE (noteOnsFrom (from), 3) << describe (rig.eventsFrom (from));
    }
}
} // namespace varnix::test
