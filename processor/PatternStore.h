#pragma once

#include "state/PatternSlotTable.h"

#include <atomic>
#include <memory>

namespace varnix
{
/** The processor's pattern store: 19 blocks of 1059 float cells, each cell in
    stored form (see StoredValues.h).

    Every cell is one atomic float: the message thread (editor, link, start-up)
    and the audio thread (pattern chaining, mapped pattern switch) read and
    write cells concurrently without a lock. A reader can see a block half
    written, never a torn cell.

    Block and cell numbers from callers are checked here: a read outside the
    store gives 0.0, a write outside it is ignored. */
class PatternStore
{
public:
    static constexpr int numBlocks = PatternBlock::numBlocks;
    static constexpr int numCells = PatternBlock::numCells;

    // Block roles.
    static constexpr int editBlock = 0;
    static constexpr int firstUserPattern = 1;
    static constexpr int lastUserPattern = 16;
    static constexpr int snapshotBlock = 17;
    static constexpr int defaultBlock = 18;

    static constexpr bool isBlock (int block) noexcept { return block >= 0 && block < numBlocks; }
    static constexpr bool isCell (int cell) noexcept { return cell >= 0 && cell < numCells; }
    static constexpr bool isUserPattern (int pattern) noexcept
    {
        return pattern >= firstUserPattern && pattern <= lastUserPattern;
    }

    /** Every cell 0.0. Allocates once, here. */
    PatternStore();

    PatternStore (const PatternStore&) = delete;
    PatternStore& operator= (const PatternStore&) = delete;

    float get (int block, int cell) const noexcept
    {
        if (!isBlock (block) || !isCell (cell))
            return 0.0f;

        return cells[(size_t)(block * numCells + cell)].load (std::memory_order_relaxed);
    }

    /** One atomic exchange. */
    void set (int block, int cell, float value) noexcept
    {
        if (isBlock (block) && isCell (cell))
            cells[(size_t)(block * numCells + cell)].exchange (value);
    }

    /** A user pattern is filled when its "patternno" cell is above 0. */
    bool isFilled (int pattern) const noexcept;

    /** Filled user patterns among 1..16. */
    int countFilled() const noexcept;

    /** Sets every cell of every block to 0.0. */
    void clear() noexcept;

private:
    std::unique_ptr<std::atomic<float>[]> cells;
};
} // namespace varnix
