/*
 * Supplies random integers from two process-wide generators: the engine's own, whose state is one
 * atomic, and the framework's system generator. The randomInt overloads put a guard for empty
 * ranges in front of both, and randomInRange builds a bounded search for a permitted value on the
 * engine one.
 */
#include "engine/Random.h"

#include <algorithm>

namespace varnix
{
std::int64_t EngineRandom::advance (std::int64_t state) noexcept
{
    return (std::int64_t) ((((std::uint64_t) state) * 0x5deece66dULL + 11) & 0xffffffffffffULL);
}

int EngineRandom::nextInt() noexcept
{
    auto state = seed.load (std::memory_order_relaxed);
    auto advanced = advance (state);
    // A failed exchange loads the current seed into state, so the successor must be computed again
    // from it before the next try.
    while (! seed.compare_exchange_weak (state, advanced, std::memory_order_relaxed))
        advanced = advance (state);
    return (int) (advanced >> 16);
}

int EngineRandom::nextInt (int maxValue) noexcept
{
    // Scales the 32 random bits by multiplication and keeps the upper half: 0x80000000 with
    // maxValue 100 gives 50.
    return (int) ((((unsigned int) nextInt()) * (std::uint64_t) maxValue) >> 32);
}

EngineRandom& engineRandom() noexcept
{
    // A clock-seeded juce::Random (no allocation) supplies the first state.
    static EngineRandom generator (juce::Random().nextInt64());
    return generator;
}

juce::Random& systemRandom() noexcept
{
    return juce::Random::getSystemRandom();
}

int randomInt (juce::Random& generator, int n) noexcept
{
    return n > 0 ? generator.nextInt (n) : 0;
}

int randomInt (EngineRandom& generator, int n) noexcept
{
    return n > 0 ? generator.nextInt (n) : 0;
}

namespace
{
    // The list ends at its first 0, so entries behind that are ignored and 0 itself cannot be
    // excluded through it.
    bool isAllowed (int value, int avoid, const IntCell* exclusions) noexcept
    {
        if (value == avoid)
            return false;

        if (exclusions != nullptr)
        {
            for (int i = 0; i < stepListSize; ++i)
            {
                const int excluded = exclusions[i].get();
                if (excluded == 0)
                    break;
                if (excluded == value)
                    return false;
            }
        }
        return true;
    }
} // namespace

int randomInRange (int min, int max, int avoid, const IntCell* exclusions) noexcept
{
    if (max == 1)
        return min;

    const int span = std::max (min, max + 1) - min;
    for (int attempt = 0; attempt < maxRandomRedraws; ++attempt)
    {
        const int value = min + randomInt (engineRandom(), span);
        if (isAllowed (value, avoid, exclusions))
            return value;
    }

    // Scans upwards, so the fallback is the lowest permitted value.
    for (int value = min; value < min + span; ++value)
        if (isAllowed (value, avoid, exclusions))
            return value;

    return min;
}
} // namespace varnix
