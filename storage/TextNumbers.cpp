/*
 * Turns stored text into numbers and dotted parts without reporting errors: malformed input comes
 * back as 0, a clamped value or empty parts.
 */
#include "storage/TextNumbers.h"

#include <cstdint>
#include <limits>

int parseLeadingInteger (const juce::String& text) noexcept
{
    auto p = text.getCharPointer();

    while (!p.isEmpty() && p.isWhitespace())
        ++p;

    bool negative = false;
    if (*p == '-' || *p == '+')
    {
        negative = (*p == '-');
        ++p;
    }

    constexpr std::int64_t limit = static_cast<std::int64_t> (std::numeric_limits<int>::max()) + 1;
    std::int64_t magnitude = 0;

    for (; !p.isEmpty(); ++p)
    {
        const auto c = *p;
        if (c < '0' || c > '9')
            break;

        // Once the magnitude exceeds the limit, later digits are read but not added, so 64 bits
        // cannot overflow and the clamp below still applies: "99999999999" stops at 9999999999 and
        // gives 2147483647.
        if (magnitude <= limit)
            magnitude = magnitude * 10 + static_cast<std::int64_t> (c - '0');
    }

    const auto value = negative ? -magnitude : magnitude;
    if (value > std::numeric_limits<int>::max())
        return std::numeric_limits<int>::max();
    if (value < std::numeric_limits<int>::min())
        return std::numeric_limits<int>::min();
    return static_cast<int> (value);
}

juce::StringArray splitAtDots (const juce::String& text)
{
    juce::StringArray parts;
    if (text.isEmpty())
        return parts;

    for (int start = 0;;)
    {
        const auto dot = text.indexOfChar (start, '.');
        if (dot < 0)
        {
            // The text after the last dot counts as a part even when empty: "1.5." gives "1", "5"
            // and "".
            parts.add (text.substring (start));
            return parts;
        }

        parts.add (text.substring (start, dot));
        start = dot + 1;
    }
}
