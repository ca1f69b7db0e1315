/*
 * Parses the chunk's one-line XML in a single forward pass, without recursion. readChunk checks
 * the 8-byte header and hands the text to ChunkText::read, which resets the object, points the
 * cursor p at the text and out at a store sized up front, and runs readDocument. That walks the
 * attributes: readValue decodes each value into the store and add files it in the indexes. find
 * and findCell then answer from those indexes, with views into the store that last until the next
 * read.
 */
#include "processor/HostChunkXmlReader.h"

#include "platform/Utf8Text.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace varnix
{
namespace HostChunk
{
    namespace
    {
        bool isXmlSpace (char c) noexcept
        {
            return c == ' ' || c == '\t' || c == '\n' || c == '\r';
        }

        // The colon has to count, since cell attributes are named like "ptr:5:12". Any byte
        // outside ASCII ends a name.
        bool isNameChar (char c) noexcept
        {
            return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
                   c == '-' || c == ':' || c == '.';
        }

        // Writes one to four bytes and advances out, for example 0x20ac as e2 82 ac. It checks
        // neither range nor room: readReference screens the code first, and the store is sized for
        // the whole text.
        void appendUtf8 (char*& out, std::uint32_t c) noexcept
        {
            if (c < 0x80)
            {
                *out++ = (char)c;
            }
            else if (c < 0x800)
            {
                *out++ = (char)(0xc0 | (c >> 6));
                *out++ = (char)(0x80 | (c & 0x3f));
            }
            else if (c < 0x10000)
            {
                *out++ = (char)(0xe0 | (c >> 12));
                *out++ = (char)(0x80 | ((c >> 6) & 0x3f));
                *out++ = (char)(0x80 | (c & 0x3f));
            }
            else
            {
                *out++ = (char)(0xf0 | (c >> 18));
                *out++ = (char)(0x80 | ((c >> 12) & 0x3f));
                *out++ = (char)(0x80 | ((c >> 6) & 0x3f));
                *out++ = (char)(0x80 | (c & 0x3f));
            }
        }
    } // namespace

    // Reads like atoi but clamps: leading white space and one sign are accepted, and reading stops
    // at the first non-digit. "12abc" gives 12, an empty text 0 and "-3000000000" the lowest int.
    int leadingInteger (std::string_view text) noexcept
    {
        size_t i = 0;
        while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r')))
            ++i;

        bool negative = false;
        if (i < text.size() && (text[i] == '-' || text[i] == '+'))
            negative = text[i++] == '-';

        // Capping at 2^40 after each digit keeps value * 10 within 64 bits however many digits
        // follow. The cap still lies beyond int, so the clamp below yields the int limit.
        std::int64_t value = 0;
        for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
            value = std::min<std::int64_t> (value * 10 + (text[i] - '0'), std::int64_t (1) << 40);

        value = negative ? -value : value;
        return (int)juce::jlimit<std::int64_t> (std::numeric_limits<int>::min(),
                                                std::numeric_limits<int>::max(), value);
    }

    bool ChunkText::read (const char* text, size_t size)
    {
        // Comes before the size check, so a refused text leaves nothing of an earlier read behind.
        clear();
        if (size > maxTextBytes)
            return false;

        // The framework handed the text on as a zero-terminated string, so a text
        // ends at its first zero byte.
        const auto* zero = static_cast<const char*> (std::memchr (text, 0, size));
        p = text;
        end = zero != nullptr ? zero : text + size;

        // Decoding never makes a value longer than its quoted form, and each value's
        // zero byte stands in for one of its quotes: the store never grows.
        values.resize ((size_t)(end - text) + 1);
        out = values.data();

        // A text can fail after many attributes were already added; clearing again keeps a refused
        // text from being seen half read.
        if (!readDocument())
        {
            clear();
            return false;
        }
        return true;
    }

    // Null means the attribute is absent; an attribute written as "" gives a pointer to an empty
    // view.
    const std::string_view* ChunkText::find (std::string_view name) const
    {
        const auto found = byName.find (name);
        return found != byName.end() ? &found->second : nullptr;
    }

    // Finds the owner's number first, then the cell under that number, so the owner text is hashed
    // or compared once and no "ptr:" name has to be built.
    const std::string_view* ChunkText::findCell (std::string_view owner, int cell) const
    {
        const auto ownerFound = cellOwners.find (owner);
        if (ownerFound == cellOwners.end())
            return nullptr;
        const auto found = cells.find (cellKey (ownerFound->second, cell));
        return found != cells.end() ? &found->second : nullptr;
    }

    void ChunkText::clear()
    {
        elementName = {};
        inOrder.clear();
        byName.clear();
        cellOwners.clear();
        cells.clear();
    }

    bool ChunkText::skipSpace() noexcept
    {
        const auto* start = p;
        while (p < end && isXmlSpace (*p))
            ++p;
        return p != start;
    }

    // The remaining length is tested first, so the comparison never runs past end.
    bool ChunkText::startsWith (std::string_view s) const noexcept
    {
        return (size_t)(end - p) >= s.size() && std::memcmp (p, s.data(), s.size()) == 0;
    }

    std::string_view ChunkText::readName() noexcept
    {
        const auto* start = p;
        while (p < end && isNameChar (*p))
            ++p;
        return { start, (size_t)(p - start) };
    }

    bool ChunkText::readDocument()
    {
        skipSpace();

        // The XML declaration; no other processing instruction, no comment, no
        // document type declaration.
        if (startsWith ("<?xml"))
        {
            // A space must follow, which refuses other instructions whose names merely begin with
            // xml, such as "<?xml-stylesheet".
            p += 5;
            if (!isXmlSpace (peek()))
                return false;
            while (!startsWith ("?>"))
            {
                const auto c = (std::uint8_t)peek();
                if (c < ' ' && !isXmlSpace ((char)c))
                    return false; // the end of the text included
                if (c == '<' || c == '>' || c == '&' || c >= 0x80)
                    return false;
                ++p;
            }
            p += 2;
            skipSpace();
        }

        if (peek() != '<')
            return false;
        ++p;
        elementName = readName();
        // Comments, a document type declaration and a further instruction all end here: after '<'
        // comes '!' or '?', which is no name character, so the name is empty.
        if (elementName.empty())
            return false;

        for (;;)
        {
            // Remembered because white space is optional before the closing mark but required
            // before an attribute: a="1"b="2" is refused, a="1"/> is not.
            const bool spaced = skipSpace();

            if (startsWith ("/>"))
                return true; // what follows the element is never read

            if (peek() == '>')
            {
                // An end tag right after the start tag is the same empty element.
                ++p;
                skipSpace();
                // Text content, child elements and CDATA fail here, since only white space may
                // stand between the two tags.
                if (!startsWith ("</"))
                    return false;
                p += 2;
                if (readName() != elementName)
                    return false;
                skipSpace();
                return peek() == '>';
            }

            if (!spaced)
                return false;

            const auto name = readName();
            if (name.empty())
                return false;
            skipSpace();
            if (peek() != '=')
                return false;
            ++p;
            skipSpace();

            std::string_view value;
            if (!readValue (value) || !add (name, value))
                return false;
        }
    }

    // Decodes a quoted value at p into the store and leaves p behind the closing quote. The other
    // kind of quote may appear inside unescaped.
    bool ChunkText::readValue (std::string_view& value)
    {
        const char quote = peek();
        if (quote != '"' && quote != '\'')
            return false;
        ++p;

        char* const start = out;
        for (;;)
        {
            if (p >= end)
                return false;

            const char c = *p;
            if (c == quote)
            {
                ++p;
                value = { start, (size_t)(out - start) };
                *out++ = '\0';
                return true;
            }

            // References are decoded before the checks on raw bytes, so "&lt;" can yield a '<'
            // that would be refused if written plainly. Raw tabs and line breaks are copied
            // unchanged.
            if (c == '&')
            {
                if (!readReference())
                    return false;
            }
            else if (c == '<' || ((std::uint8_t)c < ' ' && !isXmlSpace (c)))
            {
                return false;
            }
            else if ((std::uint8_t)c < 0x80)
            {
                *out++ = c;
                ++p;
            }
            else if (const auto length = platform::utf8SequenceLength (p, (size_t)(end - p)); length > 0)
            {
                std::memcpy (out, p, length);
                out += length;
                p += length;
            }
            else
            {
                // Not UTF-8: the byte stands for a character that cannot be read.
                *out++ = '?';
                ++p;
            }
        }
    }

    // Replaces one reference by its character. The shortest forms still outweigh their output, as
    // "&#65536;" takes eight bytes and gives four, which is what the store's size relies on.
    bool ChunkText::readReference()
    {
        ++p; // '&'
        static constexpr std::pair<std::string_view, char> entities[] {
            { "amp;", '&' }, { "lt;", '<' }, { "gt;", '>' }, { "quot;", '"' }, { "apos;", '\'' }
        };
        for (const auto& [entity, character] : entities)
        {
            // The semicolon is part of each entry, so an unfinished "&amp" does not match and is
            // refused below.
            if (startsWith (entity))
            {
                p += entity.size();
                *out++ = character;
                return true;
            }
        }

        if (peek() != '#')
            return false;
        ++p;

        const bool hex = peek() == 'x';
        if (hex)
            ++p;

        std::uint32_t code = 0;
        int digits = 0;
        for (;; ++p)
        {
            const char c = peek();
            int digit = -1;
            if (c >= '0' && c <= '9')
                digit = c - '0';
            else if (hex && c >= 'a' && c <= 'f')
                digit = c - 'a' + 10;
            else if (hex && c >= 'A' && c <= 'F')
                digit = c - 'A' + 10;

            if (digit < 0)
                break;
            // Eight digits at most, leading zeros included, keep code within 32 bits: the largest
            // hex value is 0xffffffff, the largest decimal 99999999.
            if (++digits > 8)
                return false;
            code = code * (hex ? 16u : 10u) + (std::uint32_t)digit;
        }

        if (digits == 0 || peek() != ';')
            return false;
        ++p;

        // Any character a text can hold; the zero character and the halves of
        // surrogate pairs are none.
        if (code == 0 || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff))
            return false;

        appendUtf8 (out, code);
        return true;
    }

    // Returns false only for a repeated name, which refuses the whole text. A "ptr:" name that
    // fails the cell checks is no error: it stays reachable through find but gets no cell entry.
    bool ChunkText::add (std::string_view name, std::string_view value)
    {
        // The writer writes every attribute once; a repeated one is no chunk of ours.
        if (!byName.emplace (name, value).second)
            return false;
        if (order == Order::kept)
            inOrder.emplace_back (name, value);

        // "ptr:" + owner + ":" + cell, the cell in the decimal form the reader asks
        // for: indexed by owner once, so that looking a pattern's cells up costs the
        // same however long the pattern's token is.
        if (name.substr (0, cellPrefix.size()) == cellPrefix)
        {
            // The last colon splits the name, so an owner may contain colons itself: "ptr:a:b:12"
            // is cell 12 of "a:b". In "ptr:5" the last colon is the prefix's own; the owner length
            // then wraps around, which substr tolerates, and the colon test in canonical rejects
            // the name.
            const auto colon = name.rfind (':');
            const auto owner = name.substr (cellPrefix.size(), colon - cellPrefix.size());
            const auto digits = name.substr (colon + 1);
            // One spelling per cell: "7" is indexed, "07" is not, so two different names cannot
            // claim the same cell. Four digits suffice for the highest cell, 1058.
            const bool canonical = colon >= cellPrefix.size() && !digits.empty() &&
                                   digits.size() <= 4 && (digits[0] != '0' || digits.size() == 1) &&
                                   std::all_of (digits.begin(), digits.end(),
                                                [] (char c) { return c >= '0' && c <= '9'; });
            if (canonical)
            {
                const int cell = leadingInteger (digits);
                if (cell < cellCount)
                {
                    // Owners are numbered from 0 in order of first appearance. emplace leaves a
                    // known owner's number as it is, so all its cells share one number.
                    const auto ownerId =
                        cellOwners.emplace (owner, (std::uint32_t)cellOwners.size()).first->second;
                    cells.emplace (cellKey (ownerId, cell), value);
                }
            }
        }
        return true;
    }

    // True only when the header fits and the text parses. The header checks return before chunk is
    // touched, so its contents count only after true.
    bool readChunk (const void* data, int sizeInBytes, ChunkText& chunk)
    {
        if (data == nullptr || sizeInBytes <= 8)
            return false;

        const auto* bytes = static_cast<const char*> (data);
        if (juce::ByteOrder::littleEndianInt (bytes) != magicNumber)
            return false;

        // Read as signed, so a stored length of 0x80000000 or more turns negative and is refused
        // along with 0.
        const auto storedLength = (int)juce::ByteOrder::littleEndianInt (bytes + 4);
        if (storedLength <= 0)
            return false;

        // The smaller length wins, which keeps the read inside the host's block: 100 bytes
        // claiming a text of 500 are parsed as 92.
        return chunk.read (bytes + 8, (size_t)std::min (sizeInBytes - 8, storedLength));
    }
} // namespace HostChunk
} // namespace varnix
