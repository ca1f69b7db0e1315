/*
 * Turns the leading decimal number of a text into an int that saturates at both ends.
 */
#include "state/DecimalText.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace varnix
{
int parseDecimalPrefix (const juce::String& text) noexcept
{
    auto p = text.getCharPointer();

    // atoi's blanks: space, tab, newline, vertical tab, form feed, carriage return
    while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\v' || *p == '\f' || *p == '\r')
        ++p;

    bool negative = false;

    if (*p == '-' || *p == '+')
    {
        negative = (*p == '-');
        ++p;
    }

    // One above the largest int, so that -2147483648 can still be reached; clamping after each
    // digit keeps the 64-bit product from overflowing however long the text is.
    constexpr std::int64_t limit = (std::int64_t)std::numeric_limits<int>::max() + 1;
    std::int64_t value = 0;

    for (auto c = *p; c >= '0' && c <= '9'; c = *++p)
        value = std::min (limit, value * 10 + (c - '0'));

    if (negative)
        return (int)-value;

    return (int)std::min (value, (std::int64_t)std::numeric_limits<int>::max());
}
} // namespace varnix
