#include "engine/Random.h"

#include <algorithm>

namespace varnix
{
juce::Random& engineRandom() noexcept
{
    // Default construction seeds from the clock; no allocation.
    static juce::Random generator;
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

namespace
{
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

    for (int value = min; value < min + span; ++value)
        if (isAllowed (value, avoid, exclusions))
            return value;

    return min;
}
} // namespace varnix
