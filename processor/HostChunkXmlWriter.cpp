#include "processor/HostChunkXmlWriter.h"

#include <charconv>
#include <cmath>
#include <cstring>

namespace varnix
{
namespace HostChunk
{
    namespace
    {
        // The characters the framework's XML writer leaves as they are in attribute values;
        // every other character becomes an entity or a decimal character reference, so the
        // text is plain ASCII.
        bool isLeftAsIs (juce::juce_wchar c) noexcept
        {
            if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
                return true;
            return c < 128 && c != 0 && std::strchr (" .,;:-()_+=?!$#@[]/|*%~{}'\\", (int)c) != nullptr;
        }

        // The writer's counterpart of the reader's conversion: a cell that holds no finite value
        // is written as 0, which is what the reader would make of it anyway.
        double cellTextValue (float cell)
        {
            return std::isfinite (cell) ? (double)cell : 0.0;
        }

        /** Appends the text [start, end) of a number the way the framework shortens the text
            of a double: trailing zeros of the fraction go, one digit after the point stays,
            and an exponent loses its '+' and leading zeros, or goes whole when it is 0. */
        void appendShortened (std::string& text, const char* start, const char* end)
        {
            auto trimStart = end;
            auto trimEnd = trimStart;
            auto exponentTrimStart = end;
            auto exponentTrimEnd = exponentTrimStart;
            char currentChar = '\0';

            for (auto c = end - 1; c > start; --c)
            {
                currentChar = *c;

                if (currentChar == '0' && c + 1 == trimStart)
                {
                    --trimStart;
                }
                else if (currentChar == '.')
                {
                    if (trimStart == c + 1 && trimStart != end && *trimStart == '0')
                        ++trimStart;

                    break;
                }
                else if (currentChar == 'e' || currentChar == 'E')
                {
                    auto cNext = c + 1;

                    if (cNext != end)
                    {
                        if (*cNext == '-')
                            ++cNext;

                        exponentTrimStart = cNext;

                        if (cNext != end && *cNext == '+')
                            ++cNext;

                        exponentTrimEnd = cNext;
                    }

                    while (cNext != end && *cNext++ == '0')
                        exponentTrimEnd = cNext;

                    if (exponentTrimEnd == end)
                        exponentTrimStart = c;

                    trimStart = c;
                    trimEnd = trimStart;
                }
            }

            if ((trimStart != trimEnd && currentChar == '.') || exponentTrimStart != exponentTrimEnd)
            {
                if (trimStart == trimEnd)
                {
                    text.append (start, exponentTrimStart);
                    text.append (exponentTrimEnd, end);
                }
                else if (exponentTrimStart == exponentTrimEnd)
                {
                    text.append (start, trimStart);
                    text.append (trimEnd, end);
                }
                else
                {
                    text.append (start, trimStart);
                    text.append (trimEnd, exponentTrimStart);
                    text.append (exponentTrimEnd, end);
                }
                return;
            }

            text.append (start, end);
        }
    } // namespace

    void appendValueText (std::string& text, double value)
    {
        // The same choices as the framework's: scientific notation with 15 decimals far from
        // 1, a whole number with one decimal, else as many decimals as leave 17 significant
        // digits (less one under 0.1, 0.01, ...), shortened. The conversions are the exact,
        // correctly rounded ones of printf, which the framework reaches through a stream.
        char digits[64];
        char* const end = digits + sizeof (digits);
        const double magnitude = std::abs (value);

        if (magnitude >= 1.0e6 || magnitude <= 1.0e-5 || std::isnan (value))
        {
            const auto written = std::to_chars (digits, end, value, std::chars_format::scientific, 15);
            appendShortened (text, digits, written.ptr);
            return;
        }

        const int whole = (int)value;
        if ((double)whole == value)
        {
            const auto written = std::to_chars (digits, end, whole);
            text.append (digits, written.ptr);
            text += ".0";
            return;
        }

        const int decimals = [magnitude]
        {
            if (magnitude < 1.0)
            {
                if (magnitude >= 1.0e-3)
                {
                    if (magnitude >= 1.0e-1) return 16;
                    if (magnitude >= 1.0e-2) return 17;
                    return 18;
                }

                if (magnitude >= 1.0e-4) return 19;
                return 20;
            }

            if (magnitude < 1.0e3)
            {
                if (magnitude < 1.0e1) return 15;
                if (magnitude < 1.0e2) return 14;
                return 13;
            }

            if (magnitude < 1.0e4) return 12;
            if (magnitude < 1.0e5) return 11;
            return 10;
        }();

        const auto written = std::to_chars (digits, end, value, std::chars_format::fixed, decimals);
        appendShortened (text, digits, written.ptr);
    }

    TextWriter::TextWriter()
    {
        // Room for the header, the magic number and length in front and 16 full
        // patterns, so that a full instance is written without growing the text.
        text.reserve (720 * 1024);
        text.append (8, '\0');
        text += "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <";
        text += treeType.toString().toRawUTF8();
    }

    void TextWriter::attribute (const juce::Identifier& name, const juce::var& value)
    {
        // A value the tree holds as bytes is written base64-encoded under a prefixed
        // name, as the framework writes a tree's binary properties.
        if (const auto* bytes = value.getBinaryData())
            attribute ("base64:" + name.toString(), bytes->toBase64Encoding());
        else
            attribute (name.toString(), value.toString());
    }

    void TextWriter::attribute (const juce::String& name, const juce::String& value)
    {
        text += ' ';
        text += name.toRawUTF8();
        text += "=\"";
        escaped (value);
        text += '"';
    }

    void TextWriter::cell (const std::string& namePrefix, int cellIndex, float value)
    {
        text += ' ';
        text += namePrefix;
        appendDecimal (cellIndex);
        text += "=\"";
        appendValueText (text, cellTextValue (value));
        text += '"';
    }

    void TextWriter::finish (juce::MemoryBlock& destination)
    {
        text += "/>";
        const auto length = (std::uint32_t) (text.size() - 8);
        const auto magic = juce::ByteOrder::swapIfBigEndian (magicNumber);
        const auto storedLength = juce::ByteOrder::swapIfBigEndian (length);
        std::memcpy (text.data(), &magic, 4);
        std::memcpy (text.data() + 4, &storedLength, 4);
        destination.replaceAll (text.c_str(), text.size() + 1); // with the closing zero byte
    }

    void TextWriter::escaped (const juce::String& value)
    {
        for (auto p = value.getCharPointer();;)
        {
            const auto c = p.getAndAdvance();
            if (c == 0)
                return;

            if (isLeftAsIs (c))
            {
                text += (char)c;
                continue;
            }

            switch (c)
            {
            case '&':
                text += "&amp;";
                break;
            case '"':
                text += "&quot;";
                break;
            case '>':
                text += "&gt;";
                break;
            case '<':
                text += "&lt;";
                break;
            default:
                text += "&#";
                appendDecimal ((std::int64_t)c);
                text += ';';
                break;
            }
        }
    }

    void TextWriter::appendDecimal (std::int64_t value)
    {
        char digits[24];
        const auto written = std::to_chars (digits, digits + sizeof (digits), value);
        text.append (digits, written.ptr);
    }
} // namespace HostChunk
} // namespace varnix
