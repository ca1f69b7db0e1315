#include "hostformats/Lv2StateText.h"

#include "processor/HostChunk.h"
#include "storage/Log.h"

#include <cstdint>
#include <cstring>

namespace varnix
{
namespace
{
    /** One of the framework's base64 alphabet, ".A..Za..z0..9+". */
    bool isBase64 (char c) noexcept
    {
        return c == '.' || c == '+' || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
    }

    /** The characters the framework writes for a chunk of the given size. */
    std::uint64_t charactersFor (std::uint64_t size) noexcept
    {
        return (size * 8 + 5) / 6;
    }

    /** Up to 24 characters of the text for the log, printable ASCII only. */
    juce::String quoted (const char* text, std::size_t length)
    {
        juce::String shown;
        for (std::size_t i = 0; i < length && i < 24; ++i)
            shown += (text[i] >= ' ' && text[i] <= '~') ? (juce::juce_wchar) text[i] : (juce::juce_wchar) '?';
        return "\"" + shown + (length > 24 ? "...\"" : "\"");
    }

    Lv2StateText stateRefused (const juce::String& problem)
    {
        Lv2StateText result;
        result.problem = problem;
        return result;
    }
} // namespace

Lv2StateText readLv2StateText (const char* text, std::size_t numBytes)
{
    if (text == nullptr)
        return stateRefused ("no text");

    // The host may count the closing zero byte; the text ends at the first one.
    const auto* zero = static_cast<const char*> (std::memchr (text, 0, numBytes));
    const auto length = zero != nullptr ? (std::size_t) (zero - text) : numBytes;

    const auto* dot = static_cast<const char*> (std::memchr (text, '.', length));
    if (dot == nullptr)
        return stateRefused ("no size field");

    const auto digits = (std::size_t) (dot - text);
    if (digits == 0)
        return stateRefused ("an empty size field");

    // The size, checked against the largest chunk digit by digit, so that no number of
    // digits can overflow it.
    constexpr auto largest = (std::uint64_t) HostChunk::maxChunkBytes;
    std::uint64_t size = 0;

    for (std::size_t i = 0; i < digits; ++i)
    {
        if (text[i] < '0' || text[i] > '9')
            return stateRefused ("a size field that is no plain decimal number: " + quoted (text, digits));

        size = size * 10 + (std::uint64_t) (text[i] - '0');

        if (size > largest)
            return stateRefused ("a size field larger than any chunk of ours (" + juce::String ((juce::int64) largest)
                            + " bytes)");
    }

    const auto* data = dot + 1;
    const auto characters = (std::size_t) (text + length - data);

    for (std::size_t i = 0; i < characters; ++i)
        if (! isBase64 (data[i]))
            return stateRefused ("a character that is no base64 at " + juce::String ((juce::int64) (digits + 1 + i)));

    if (characters != charactersFor (size))
        return stateRefused ("a size field of " + juce::String ((juce::int64) size) + " bytes for "
                        + juce::String ((juce::int64) characters) + " characters of base64, which hold "
                        + juce::String ((juce::int64) (characters * 6 / 8)) + " bytes");

    // Checked: the framework's own decoder now allocates only what the text holds.
    Lv2StateText result;
    result.readable = result.chunk.fromBase64Encoding (juce::String (text, length));

    if (! result.readable || result.chunk.getSize() != size)
        return stateRefused ("a text the framework's decoder does not read");

    return result;
}

bool decodeLv2State (const void* text, std::size_t numBytes, juce::MemoryBlock& chunk)
{
    auto state = readLv2StateText (static_cast<const char*> (text), numBytes);
    chunk.reset();

    if (! state.readable)
    {
        writeLog ("The plug-in's state in the host's project (" + juce::String ((juce::int64) numBytes)
                      + " bytes of text) was refused and the instance left as it was: " + state.problem,
                  "LV2 state", {});
        return false;
    }

    chunk.swapWith (state.chunk);
    return true;
}
} // namespace varnix
