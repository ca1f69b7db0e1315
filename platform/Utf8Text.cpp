#include "platform/Utf8Text.h"

#include <cstdint>
#include <cstring>
#include <limits>

namespace platform
{
std::size_t utf8SequenceLength (const char* data, std::size_t available) noexcept
{
    if (data == nullptr || available == 0)
        return 0;

    const auto* bytes = reinterpret_cast<const std::uint8_t*> (data);
    const auto lead = bytes[0];

    if (lead == 0)
        return 0;

    if (lead < 0x80)
        return 1;

    // The allowed range of the second byte depends on the lead byte: this
    // is what rules out overlong forms (E0, F0), surrogates (ED) and
    // values past U+10FFFF (F4) without decoding (RFC 3629, section 4).
    std::size_t length = 0;
    std::uint8_t low = 0x80, high = 0xbf;

    if (lead >= 0xc2 && lead <= 0xdf)
        length = 2;
    else if (lead == 0xe0)
        length = 3, low = 0xa0;
    else if (lead >= 0xe1 && lead <= 0xec)
        length = 3;
    else if (lead == 0xed)
        length = 3, high = 0x9f;
    else if (lead >= 0xee && lead <= 0xef)
        length = 3;
    else if (lead == 0xf0)
        length = 4, low = 0x90;
    else if (lead >= 0xf1 && lead <= 0xf3)
        length = 4;
    else if (lead == 0xf4)
        length = 4, high = 0x8f;
    else
        return 0; // 80..C1 (continuation or overlong two-byte lead), F5..FF

    if (available < length)
        return 0;

    if (bytes[1] < low || bytes[1] > high)
        return 0;

    for (std::size_t k = 2; k < length; ++k)
        if (bytes[k] < 0x80 || bytes[k] > 0xbf)
            return 0;

    return length;
}

bool isValidUtf8 (const char* data, std::size_t numBytes) noexcept
{
    if (data == nullptr)
        return numBytes == 0;

    for (std::size_t i = 0; i < numBytes;)
    {
        const auto length = utf8SequenceLength (data + i, numBytes - i);
        if (length == 0)
            return false;
        i += length;
    }

    return true;
}

juce::String textFromOutsideUtf8 (const char* data, std::size_t numBytes, const juce::String& fallback)
{
    if (data == nullptr || numBytes == 0)
        return {};

    // juce::String takes an int length.
    if (numBytes > static_cast<std::size_t> (std::numeric_limits<int>::max()) ||
        !isValidUtf8 (data, numBytes))
        return fallback;

    return juce::String::fromUTF8 (data, static_cast<int> (numBytes));
}

juce::String textFromOutsideUtf8 (const char* nulTerminated, const juce::String& fallback)
{
    if (nulTerminated == nullptr)
        return {};

    return textFromOutsideUtf8 (nulTerminated, std::strlen (nulTerminated), fallback);
}
} // namespace platform
