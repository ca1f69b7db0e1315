/*
 * Keeps the cells as one flat array of numBlocks * numCells atomic floats and judges a user
 * pattern filled by its cell 0 alone, whatever the other cells hold.
 */
#include "processor/PatternStore.h"

namespace varnix
{
namespace
{
    // "patternno" is cell 0 of every block; fixed by the stored format.
    constexpr int storedPatternNumberCell = 0;
} // namespace

PatternStore::PatternStore() : cells (new std::atomic<float>[(size_t)(numBlocks * numCells)])
{
    // Before C++20 the array new leaves the atomics without a value, so zeros are stored
    // explicitly.
    clear();
}

bool PatternStore::isFilled (int pattern) const noexcept
{
    return isUserPattern (pattern) && get (pattern, storedPatternNumberCell) > 0.0f;
}

int PatternStore::countFilled() const noexcept
{
    int count = 0;

    for (int p = firstUserPattern; p <= lastUserPattern; ++p)
        if (isFilled (p))
            ++count;

    return count;
}

void PatternStore::clear() noexcept
{
    for (int i = 0; i < numBlocks * numCells; ++i)
        cells[(size_t)i].store (0.0f, std::memory_order_relaxed);
}
} // namespace varnix
