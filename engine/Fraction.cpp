/*
 * Does exact arithmetic on beat lengths and looks up note lengths by index. Sums and products are
 * formed in 64 bits and handed to reduceFraction, which brings them to lowest terms or makes them
 * absent.
 */
#include "engine/Fraction.h"

#include <limits>
#include <numeric>

namespace varnix
{
Fraction reduceFraction (std::int64_t numerator, std::int64_t denominator) noexcept
{
    // This also keeps the divisor below from being zero.
    if (numerator <= 0 || denominator <= 0)
        return {};

    const auto divisor = std::gcd (numerator, denominator);
    numerator /= divisor;
    denominator /= divisor;

    // Checked after the division, so large terms that reduce far enough are kept.
    constexpr auto limit = (std::int64_t) std::numeric_limits<std::int32_t>::max();
    if (numerator > limit || denominator > limit)
        return {};

    return { (std::int32_t) numerator, (std::int32_t) denominator };
}

Fraction addFraction (Fraction a, Fraction b) noexcept
{
    if (a.denominator == 0)
        return reduceFraction (b.numerator, b.denominator);
    if (b.numerator == 0 || b.denominator == 0)
        return a;

    // 1/3 + 1/6 gives 9/18, reduced to 1/2.
    return reduceFraction ((std::int64_t) a.numerator * b.denominator + (std::int64_t) b.numerator * a.denominator,
                           (std::int64_t) a.denominator * b.denominator);
}

Fraction multiplyFraction (Fraction a, Fraction b) noexcept
{
    return reduceFraction ((std::int64_t) a.numerator * b.numerator, (std::int64_t) a.denominator * b.denominator);
}

bool isLessThan (Fraction a, Fraction b) noexcept
{
    if (a.isAbsent())
        return ! b.isAbsent();
    if (b.isAbsent())
        return false;
    // Both denominators are positive here, so cross-multiplying keeps the order: 2/3 < 3/4 becomes
    // 8 < 9.
    return (std::int64_t) a.numerator * b.denominator < (std::int64_t) b.numerator * a.denominator;
}

Fraction NoteLengthTable::get (int index, int customNumerator, int customDenominator) const noexcept
{
    static constexpr Fraction lengths[] = {
        { 0, 0 }, { 4, 1 }, { 2, 1 }, { 1, 1 }, { 1, 2 },  { 1, 4 },  { 1, 8 }, { 3, 1 }, { 3, 2 },
        { 3, 4 }, { 3, 8 }, { 3, 16 }, { 4, 3 }, { 2, 3 }, { 1, 3 }, { 1, 6 }, { 1, 12 },
    };

    // Tested before the range check, which would reject this index because it lies just past the
    // table's end.
    if (index == customIndex)
    {
        // The custom fraction counts whole notes: four beats each.
        const auto whole = reduceFraction (customNumerator, customDenominator);
        // A custom 3/16 becomes 12/16, so 3/4 of a beat; an absent fraction stays absent.
        return reduceFraction ((std::int64_t) 4 * whole.numerator, whole.denominator);
    }

    if (index < 0 || index >= (int) (sizeof (lengths) / sizeof (lengths[0])))
        return {};

    return lengths[index];
}
} // namespace varnix
