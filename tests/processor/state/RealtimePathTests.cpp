/*
 * Checks that copying all cells between a SequencerConfig and a float block, and looking
 * identifiers up, makes no heap allocation, and that the counter used for this does notice one.
 */
#include "state/EngineValueAccess.h"

#include <gtest/gtest.h>

#include "support/AllocationCounter.h"

using namespace varnix;

TEST (RealtimePath, CellCopiesAndLookupsDoNotAllocate)
{
    // The vocabulary, the block and the probes are built before the counter exists, so that their
    // own allocations stay out of the count.
    buildVocabulary();
    SequencerConfig config;
    std::vector<float> block ((size_t)PatternBlock::numCells, 0.0f);
    const juce::Identifier probes[] = { juce::Identifier ("1r8_16"), juce::Identifier ("rootnote"),
                                        juce::Identifier ("not-a-property") };

    int cellsWritten = 0;
    int lookups = 0;
    varnix::test::AllocationCounter window;

    for (int c = 0; c < PatternBlock::numCells; ++c)
        block[(size_t)c] = getCellValue (config, c);

    for (int c = 0; c < PatternBlock::numCells; ++c)
        cellsWritten += setCellValue (config, c, block[(size_t)c]) != EngineField::none ? 1 : 0;

    for (const auto& id : probes)
        lookups += slotOffsetFor (id) >= 0 ? 1 : 0;

    EXPECT_EQ (window.count(), 0);
    EXPECT_EQ (cellsWritten, PatternBlock::numCells - 4); // version, layout, setscalenotes, setpitchrange
    // Two of the three probes own a cell; not-a-property does not.
    EXPECT_EQ (lookups, 2);
}

TEST (RealtimePath, TheAllocationCounterSeesAllocations)
{
    // A new-expression may be elided; a container that keeps its storage may not.
    varnix::test::AllocationCounter window;
    std::vector<int> storage (64, 1);
    volatile int sink = storage[63];
    (void)sink;
    EXPECT_GE (window.count(), 1);
}
