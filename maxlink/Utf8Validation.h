#pragma once

#include <cstddef>
#include <cstdint>

namespace varnix
{
/** True when the bytes are well-formed UTF-8 as the Unicode standard defines it
    (RFC 3629): no byte that cannot start a character, no missing or stray
    continuation byte, no sequence cut off at the end, no overlong form, no
    UTF-16 surrogate (U+D800..U+DFFF) and nothing above U+10FFFF. A NUL byte
    counts as invalid: the texts checked here end where their size says.

    Text from the network is checked with this before it becomes a juce::String:
    JUCE stores the bytes as they are and later walks them as characters, and
    JUCE's own check (CharPointer_UTF8::isValidString) lets overlong forms and
    surrogates through, which decode to other characters (an overlong NUL cuts a
    text short) than the bytes a later copy or comparison sees. */
inline bool isValidUtf8 (const void* data, size_t size) noexcept
{
    const auto* bytes = static_cast<const std::uint8_t*> (data);
    size_t i = 0;

    while (i < size)
    {
        const std::uint8_t lead = bytes[i];

        if (lead >= 0x01 && lead <= 0x7f)
        {
            ++i;
            continue;
        }

        // The second byte's range depends on the lead byte: that is what excludes
        // overlong forms (e0, f0), surrogates (ed) and values past U+10FFFF (f4).
        int extra = 0;
        std::uint8_t low = 0x80, high = 0xbf;

        if (lead >= 0xc2 && lead <= 0xdf)
            extra = 1;
        else if (lead == 0xe0)
            extra = 2, low = 0xa0;
        else if ((lead >= 0xe1 && lead <= 0xec) || lead == 0xee || lead == 0xef)
            extra = 2;
        else if (lead == 0xed)
            extra = 2, high = 0x9f;
        else if (lead == 0xf0)
            extra = 3, low = 0x90;
        else if (lead >= 0xf1 && lead <= 0xf3)
            extra = 3;
        else if (lead == 0xf4)
            extra = 3, high = 0x8f;
        else
            return false; // NUL, a continuation byte, c0, c1, f5..ff

        if (size - i - 1 < (size_t)extra)
            return false;

        if (bytes[i + 1] < low || bytes[i + 1] > high)
            return false;

        for (int k = 2; k <= extra; ++k)
            if ((bytes[i + (size_t)k] & 0xc0) != 0x80)
                return false;

        i += (size_t)extra + 1;
    }

    return true;
}
} // namespace varnix
