#pragma once

#include <cstdint>

namespace varnix
{
/** A length or a time in beats (quarter notes) as a reduced integer fraction. A fraction
    whose numerator or denominator is not positive is held as 0/0 and acts as absent. */
struct Fraction
{
    std::int32_t numerator = 0;
    std::int32_t denominator = 0;

    bool isAbsent() const noexcept { return numerator <= 0 || denominator <= 0; }
    float toFloat() const noexcept { return denominator == 0 ? 0.0f : (float) numerator / (float) denominator; }
    bool operator== (const Fraction& other) const noexcept
    {
        return numerator == other.numerator && denominator == other.denominator;
    }
    bool operator!= (const Fraction& other) const noexcept { return ! (*this == other); }
};

/** (n / g, d / g) with g = gcd(n, d) when n > 0 and d > 0, else 0/0. Computed in 64 bits;
    a result that does not fit 32 bits is absent. */
Fraction reduceFraction (std::int64_t numerator, std::int64_t denominator) noexcept;

/** a + b, reduced; an absent operand counts as nothing. */
Fraction addFraction (Fraction a, Fraction b) noexcept;

/** a × b, reduced (absent when either is absent). */
Fraction multiplyFraction (Fraction a, Fraction b) noexcept;

/** Whether a < b by value (absent = 0). */
bool isLessThan (Fraction a, Fraction b) noexcept;

/** Note lengths in beats by note length index: 0 absent, 1 4/1, 2 2/1, 3 1/1, 4 1/2, 5 1/4,
    6 1/8, 7 3/1, 8 3/2, 9 3/4, 10 3/8, 11 3/16, 12 4/3, 13 2/3, 14 1/3, 15 1/6, 16 1/12;
    17 the custom length numerator/denominator of a whole note. */
class NoteLengthTable
{
public:
    static constexpr int customIndex = 17;

    /** The length of an index; an unknown index is absent. */
    Fraction get (int index, int customNumerator, int customDenominator) const noexcept;
};
} // namespace varnix
