#pragma once

#include <cmath>

namespace varnix
{
/** std::fmod (beats, 1.0), bit for bit, without the library call on the clocks' usual
    positions (0 up to 2^52 beats): there x - trunc (x) is exact, and the conversion to
    a 64-bit integer is trunc. Anything else (negative, huge, NaN) goes to std::fmod. */
inline double fractionOfBeat (double beats) noexcept
{
    constexpr double exactLimit = 4503599627370496.0; // 2^52
    if (beats >= 0.0 && beats < exactLimit)
        return beats - (double) (long long) beats;
    return std::fmod (beats, 1.0);
}
} // namespace varnix
