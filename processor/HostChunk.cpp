#include "processor/HostChunk.h"

#include "platform/Utf8Text.h"

#include "state/PatternSlotTable.h"
#include "state/StateIdentifiers.h"
#include "state/StoredValues.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace varnix
{
namespace HostChunk
{
    const juce::Identifier treeType { "plugin-values" };

    namespace
    {
        constexpr std::string_view patternNoName = "patternno";
        constexpr std::string_view parameterCountName = "parametercount";
        constexpr std::string_view mappingCountName = "mapping-count";
        constexpr std::string_view patternsName = "patterns";
        constexpr std::string_view cellPrefix = "ptr:";
        constexpr std::string_view mappingPrefix = "mpf:";

        constexpr int automationTrackCount = 8;
        constexpr std::uint32_t magicNumber = 0x21324356; // "VC2!"

        //==============================================================================
        // The chunk's lists. The texts live in the state vocabulary; the chunk fixes only
        // which settings it carries and in which order, and the order is part of the format.

        // midiThruChannel stands for its sixteen channels, 1 to 16.
        constexpr NamedId settingsInWritingOrder[] = {
            NamedId::hold,
            NamedId::mute,
            NamedId::muteNote,
            NamedId::muteAutomation,
            NamedId::transportMode,
            NamedId::latchMode,
            NamedId::keyboardMode,
            NamedId::keyboardScaleMode,
            NamedId::quantisationMode,
            NamedId::transposeMode,
            NamedId::arpMode,
            NamedId::arpRange,
            NamedId::arpTransport,
            NamedId::pitchbendUpRange,
            NamedId::pitchbendDownRange,
            NamedId::pitchbendMode,
            NamedId::octaveRandomMode,
            NamedId::midiThruChannel,
            NamedId::midiThruNotes,
            NamedId::midiThruAftertouch,
            NamedId::midiThruPitchbend,
            NamedId::midiThruModwheel,
            NamedId::midiThruCc,
            NamedId::midiThruProgramChange,
            NamedId::midiThruConsumed,
            NamedId::changeMode,
        };

        // The reader applies "arp-transport" before "arp-range" and "changemode" right after
        // the other settings that follow a global setting.
        constexpr NamedId settingsInReadingOrder[] = {
            NamedId::hold,
            NamedId::mute,
            NamedId::muteNote,
            NamedId::muteAutomation,
            NamedId::transportMode,
            NamedId::latchMode,
            NamedId::keyboardMode,
            NamedId::keyboardScaleMode,
            NamedId::quantisationMode,
            NamedId::transposeMode,
            NamedId::arpMode,
            NamedId::arpTransport,
            NamedId::arpRange,
            NamedId::pitchbendUpRange,
            NamedId::pitchbendDownRange,
            NamedId::pitchbendMode,
            NamedId::octaveRandomMode,
            NamedId::changeMode,
            NamedId::midiThruChannel,
            NamedId::midiThruNotes,
            NamedId::midiThruAftertouch,
            NamedId::midiThruPitchbend,
            NamedId::midiThruModwheel,
            NamedId::midiThruCc,
            NamedId::midiThruProgramChange,
            NamedId::midiThruConsumed,
        };

        constexpr Family automationFamiliesInWritingOrder[] = {
            Family::automationMode, Family::automationMidiCc, Family::automationMidiInfo,
            Family::automationDeviceId, Family::automationDeviceInfo
        };

        constexpr Family automationFamiliesInReadingOrder[] = {
            Family::automationMode, Family::automationMidiCc, Family::automationMidiInfo,
            Family::automationDeviceInfo, Family::automationDeviceId
        };

        struct Setting
        {
            juce::Identifier id;
            NamedId named = NamedId::count;
        };

        using SettingList = std::array<Setting, 41>;

        template <size_t n> SettingList expand (const NamedId (&order)[n])
        {
            buildVocabulary();
            SettingList list;
            size_t next = 0;
            for (const auto named : order)
            {
                if (named == NamedId::midiThruChannel)
                {
                    for (int channel = 1; channel <= 16; ++channel)
                        list[next++] = { midiThruChannel (channel), named };
                }
                else
                {
                    list[next++] = { *namedInfo (named).identifier, named };
                }
            }
            jassert (next == list.size());
            return list;
        }

        const SettingList& writingOrder()
        {
            static const SettingList list = expand (settingsInWritingOrder);
            return list;
        }

        const SettingList& readingOrder()
        {
            static const SettingList list = expand (settingsInReadingOrder);
            return list;
        }

        std::array<juce::Identifier, 41> identifiersOf (const SettingList& list)
        {
            std::array<juce::Identifier, 41> ids;
            for (size_t i = 0; i < list.size(); ++i)
                ids[i] = list[i].id;
            return ids;
        }

        //==============================================================================
        // Writing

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

    namespace
    {
        /** The chunk text, written attribute by attribute in one pass, with the framework's
            text forms (a value's text as juce::var gives it) and escaping. */
        class TextWriter
        {
        public:
            TextWriter()
            {
                // Room for the header, the magic number and length in front and 16 full
                // patterns, so that a full instance is written without growing the text.
                text.reserve (720 * 1024);
                text.append (8, '\0');
                text += "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <";
                text += treeType.toString().toRawUTF8();
            }

            void attribute (const juce::Identifier& name, const juce::var& value)
            {
                // A value the tree holds as bytes is written base64-encoded under a prefixed
                // name, as the framework writes a tree's binary properties.
                if (const auto* bytes = value.getBinaryData())
                    attribute ("base64:" + name.toString(), bytes->toBase64Encoding());
                else
                    attribute (name.toString(), value.toString());
            }

            void attribute (const juce::String& name, const juce::String& value)
            {
                text += ' ';
                text += name.toRawUTF8();
                text += "=\"";
                escaped (value);
                text += '"';
            }

            /** "ptr:" + pattern + ":" + cell = the cell's double. */
            void cell (const std::string& namePrefix, int cellIndex, float value)
            {
                text += ' ';
                text += namePrefix;
                appendDecimal (cellIndex);
                text += "=\"";
                appendValueText (text, cellTextValue (value));
                text += '"';
            }

            void finish (juce::MemoryBlock& destination)
            {
                text += "/>";
                const auto length = (std::uint32_t) (text.size() - 8);
                const auto magic = juce::ByteOrder::swapIfBigEndian (magicNumber);
                const auto storedLength = juce::ByteOrder::swapIfBigEndian (length);
                std::memcpy (text.data(), &magic, 4);
                std::memcpy (text.data() + 4, &storedLength, 4);
                destination.replaceAll (text.c_str(), text.size() + 1); // with the closing zero byte
            }

        private:
            void escaped (const juce::String& value)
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

            void appendDecimal (std::int64_t value)
            {
                char digits[24];
                const auto written = std::to_chars (digits, digits + sizeof (digits), value);
                text.append (digits, written.ptr);
            }

            std::string text;
        };

        //==============================================================================
        // Reading

        bool isXmlSpace (char c) noexcept
        {
            return c == ' ' || c == '\t' || c == '\n' || c == '\r';
        }

        bool isNameChar (char c) noexcept
        {
            return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
                   c == '-' || c == ':' || c == '.';
        }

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

        /** The leading decimal number of a text as the C library reads it (blanks, a sign,
            digits), 0 without one; values past the int range saturate. */
        int leadingInteger (std::string_view text) noexcept
        {
            size_t i = 0;
            while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r')))
                ++i;

            bool negative = false;
            if (i < text.size() && (text[i] == '-' || text[i] == '+'))
                negative = text[i++] == '-';

            std::int64_t value = 0;
            for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
                value = std::min<std::int64_t> (value * 10 + (text[i] - '0'), std::int64_t (1) << 40);

            value = negative ? -value : value;
            return (int)juce::jlimit<std::int64_t> (std::numeric_limits<int>::min(),
                                                    std::numeric_limits<int>::max(), value);
        }

        /** The value a cell text stands for, read as the framework reads a number from a
            text. Cells hold normalised values; a text that is no finite float (NaN,
            infinity, beyond the float range) reads as 0 like any other text that is not a
            number, so the engine never receives an infinite value. */
        float cellValueOf (std::string_view zeroTerminatedText)
        {
            const double d = juce::CharPointer_UTF8 (zeroTerminatedText.data()).getDoubleValue();
            if (!std::isfinite (d) || std::abs (d) > (double)std::numeric_limits<float>::max())
                return 0.0f;
            return (float)d;
        }

        /** The attributes of a chunk text, read by a reader of its own: one element without
            children, its attributes and nothing the writer never writes. The framework's
            XML parser is never given a chunk: it expands entities of a document type
            declaration recursively and descends into nested elements recursively, so a small
            hostile text could exhaust the stack or keep the thread busy for minutes.

            Names are views of the chunk's bytes; values are decoded into a store of their own,
            each followed by a zero byte. Work and memory are linear in the text's length. */
        class ChunkText
        {
        public:
            enum class Order
            {
                dropped, // a restore finds every value by its name
                kept     // the text's copy as a tree lists the attributes as written
            };

            /** With Order::dropped, inOrder stays empty: a restore never reads it, and for the
                17,000 attributes of a full chunk it grows through copies to a megabyte, memory
                that the first restore in a process touches fresh from the system. */
            explicit ChunkText (Order orderToKeep) : order (orderToKeep) {}

            /** Reads the text; false when it is refused, and then nothing is found. */
            bool read (const char* text, size_t size)
            {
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

                if (!readDocument())
                {
                    clear();
                    return false;
                }
                return true;
            }

            const std::string_view* find (std::string_view name) const
            {
                const auto found = byName.find (name);
                return found != byName.end() ? &found->second : nullptr;
            }

            /** The value of "ptr:" + owner + ":" + cell, the text between "ptr:" and the last
                colon being the owner. */
            const std::string_view* findCell (std::string_view owner, int cell) const
            {
                const auto ownerFound = cellOwners.find (owner);
                if (ownerFound == cellOwners.end())
                    return nullptr;
                const auto found = cells.find (cellKey (ownerFound->second, cell));
                return found != cells.end() ? &found->second : nullptr;
            }

            std::string_view elementName;
            std::vector<std::pair<std::string_view, std::string_view>> inOrder;

        private:
            void clear()
            {
                elementName = {};
                inOrder.clear();
                byName.clear();
                cellOwners.clear();
                cells.clear();
            }

            char peek (size_t ahead = 0) const noexcept
            {
                return (size_t)(end - p) > ahead ? p[ahead] : '\0';
            }

            bool skipSpace() noexcept
            {
                const auto* start = p;
                while (p < end && isXmlSpace (*p))
                    ++p;
                return p != start;
            }

            bool startsWith (std::string_view s) const noexcept
            {
                return (size_t)(end - p) >= s.size() && std::memcmp (p, s.data(), s.size()) == 0;
            }

            std::string_view readName() noexcept
            {
                const auto* start = p;
                while (p < end && isNameChar (*p))
                    ++p;
                return { start, (size_t)(p - start) };
            }

            bool readDocument()
            {
                skipSpace();

                // The XML declaration; no other processing instruction, no comment, no
                // document type declaration.
                if (startsWith ("<?xml"))
                {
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
                if (elementName.empty())
                    return false;

                for (;;)
                {
                    const bool spaced = skipSpace();

                    if (startsWith ("/>"))
                        return true; // what follows the element is never read

                    if (peek() == '>')
                    {
                        // An end tag right after the start tag is the same empty element.
                        ++p;
                        skipSpace();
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

            bool readValue (std::string_view& value)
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

            /** One of the five predefined entities or a character reference. */
            bool readReference()
            {
                ++p; // '&'
                static constexpr std::pair<std::string_view, char> entities[] {
                    { "amp;", '&' }, { "lt;", '<' }, { "gt;", '>' }, { "quot;", '"' }, { "apos;", '\'' }
                };
                for (const auto& [entity, character] : entities)
                {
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

            static std::uint64_t cellKey (std::uint32_t owner, int cell) noexcept
            {
                return ((std::uint64_t)owner << 16) | (std::uint64_t)cell;
            }

            bool add (std::string_view name, std::string_view value)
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
                    const auto colon = name.rfind (':');
                    const auto owner = name.substr (cellPrefix.size(), colon - cellPrefix.size());
                    const auto digits = name.substr (colon + 1);
                    const bool canonical = colon >= cellPrefix.size() && !digits.empty() &&
                                           digits.size() <= 4 && (digits[0] != '0' || digits.size() == 1) &&
                                           std::all_of (digits.begin(), digits.end(),
                                                        [] (char c) { return c >= '0' && c <= '9'; });
                    if (canonical)
                    {
                        const int cell = leadingInteger (digits);
                        if (cell < cellCount)
                        {
                            const auto ownerId =
                                cellOwners.emplace (owner, (std::uint32_t)cellOwners.size()).first->second;
                            cells.emplace (cellKey (ownerId, cell), value);
                        }
                    }
                }
                return true;
            }

            const Order order;
            const char* p = nullptr;
            const char* end = nullptr;
            std::vector<char> values;
            char* out = nullptr;

            std::unordered_map<std::string_view, std::string_view> byName;
            std::unordered_map<std::string_view, std::uint32_t> cellOwners;
            std::unordered_map<std::uint64_t, std::string_view> cells;
        };

        /** The chunk's text, or false when the bytes are no chunk: too short, a wrong magic
            number, a stored length of 0 or less, or a text the reader refuses. */
        bool readChunk (const void* data, int sizeInBytes, ChunkText& chunk)
        {
            if (data == nullptr || sizeInBytes <= 8)
                return false;

            const auto* bytes = static_cast<const char*> (data);
            if (juce::ByteOrder::littleEndianInt (bytes) != magicNumber)
                return false;

            const auto storedLength = (int)juce::ByteOrder::littleEndianInt (bytes + 4);
            if (storedLength <= 0)
                return false;

            return chunk.read (bytes + 8, (size_t)std::min (sizeInBytes - 8, storedLength));
        }

        juce::String textOf (std::string_view value)
        {
            // The reader let only well-formed UTF-8 into its values.
            return juce::String::fromUTF8 (value.data(), (int)value.size());
        }

        juce::var fallbackFor (const Setting& setting, const Target& target)
        {
            switch (setting.named)
            {
            case NamedId::hold:
            case NamedId::mute:
            case NamedId::muteNote:
            case NamedId::muteAutomation:
                return false;

            case NamedId::transportMode:
            case NamedId::latchMode:
            case NamedId::keyboardMode:
            case NamedId::arpRange:
            case NamedId::arpTransport:
            case NamedId::pitchbendMode:
            case NamedId::midiThruChannel:
                return 1;

            case NamedId::midiThruNotes:
            case NamedId::midiThruAftertouch:
            case NamedId::midiThruPitchbend:
            case NamedId::midiThruModwheel:
            case NamedId::midiThruCc:
            case NamedId::midiThruProgramChange:
            case NamedId::midiThruConsumed:
                return 0;

            default:
                // The rest follow global settings ("changemode": 1) through the processor.
                return target.defaultValueFor ? target.defaultValueFor (setting.id) : juce::var();
            }
        }

        juce::var automationFallback (Family family)
        {
            switch (family)
            {
            case Family::automationMode:
                return 1;
            case Family::automationMidiCc:
                return 0;
            default:
                return juce::String();
            }
        }

        void readMappings (const ChunkText& chunk, Target& target, ReadResult& result)
        {
            const auto* countText = chunk.find (mappingCountName);
            const int count = countText != nullptr ? leadingInteger (*countText) : -1;
            if (count < 0)
                return;

            target.mappings.clear();
            result.mappingsReplaced = true;

            // The table has 20 functions, and the writer numbers each mapped one once: a larger
            // count names entries no writer made.
            const int entries = std::min (count, maxMappedFunctions);
            for (int k = 1; k <= entries; ++k)
            {
                const auto name = std::string (mappingPrefix) + std::to_string (k);
                const auto* text = chunk.find (name);
                if (text == nullptr || text->empty())
                    continue;

                const auto record = parseMappingRecord (textOf (*text));
                const bool inRange = record.functionId >= MappingFunction::first &&
                                     record.functionId <= MappingFunction::last && record.note >= -1 &&
                                     record.note <= 127 && record.controller >= -1 &&
                                     record.controller <= 127;
                if (inRange)
                    target.mappings.addMapping (record);
            }
        }

        void readPatterns (const ChunkText& chunk, Target& target, ReadResult& result)
        {
            // The writer always writes 1059 cells; fewer restore the first cells only, more
            // would address cells of the next block.
            const auto* countText = chunk.find (parameterCountName);
            const int cellsToRead =
                juce::jlimit (0, cellCount, countText != nullptr ? leadingInteger (*countText) : cellCount);

            const auto* list = chunk.find (patternsName);
            if (list == nullptr || list->empty())
                return;

            // Every token of a pattern writes the same cells of its block, so the last token
            // naming a pattern decides what the block holds: only that one is read, which
            // bounds the work by the 16 patterns however long the list is. Only the user
            // patterns: blocks 0, 17 and 18 belong to the processor, and other numbers lie
            // outside the store.
            std::array<std::string_view, lastPattern + 1> lastToken {};
            std::vector<int> order;
            for (size_t start = 0; start <= list->size();)
            {
                auto comma = list->find (',', start);
                if (comma == std::string_view::npos)
                    comma = list->size();
                const auto token = list->substr (start, comma - start);
                start = comma + 1;

                const int pattern = leadingInteger (token);
                if (pattern < firstPattern || pattern > lastPattern)
                    continue;
                if (lastToken[(size_t)pattern].data() == nullptr)
                    order.push_back (pattern);
                lastToken[(size_t)pattern] = token;
            }

            const int patternNoCell = slotOffsetFor (StateIds::patternNo);
            const int octaveOffsetCell = slotOffsetFor (StateIds::octaveOffset);
            const float lowestOctave = toStoredValue (StateIds::octaveOffset, 2);

            // Each block is put together here and written whole: a pattern load on the
            // audio thread meanwhile must never pick up the placeholder octave or a mix of
            // old and new cells.
            std::vector<float> block ((size_t)cellCount);

            for (const int pattern : order)
            {
                const auto token = lastToken[(size_t)pattern];

                for (int cell = 0; cell < cellCount; ++cell)
                    block[(size_t)cell] = target.patterns.getCell (pattern, cell);

                // A chunk with fewer cells keeps this lowest octave, the last cell.
                block[(size_t)octaveOffsetCell] = lowestOctave;

                for (int cell = 0; cell < cellsToRead; ++cell)
                {
                    const auto* value = chunk.findCell (token, cell);
                    block[(size_t)cell] = value != nullptr ? cellValueOf (*value) : 0.0f;
                }

                block[(size_t)patternNoCell] = toStoredValue (StateIds::patternNo, pattern);
                target.patterns.setBlock (pattern, block.data(), cellCount);
                result.restoredPatterns.add (pattern);
            }
        }
    } // namespace

    const std::array<juce::Identifier, 41>& namedPropertiesInWritingOrder()
    {
        static const auto ids = identifiersOf (writingOrder());
        return ids;
    }

    const std::array<juce::Identifier, 41>& namedPropertiesInReadingOrder()
    {
        static const auto ids = identifiersOf (readingOrder());
        return ids;
    }

    void write (Source source, juce::MemoryBlock& destination)
    {
        buildVocabulary();

        TextWriter text;
        for (const auto& setting : writingOrder())
            text.attribute (setting.id, source.stateTree.getProperty (setting.id));

        text.attribute (juce::String (patternNoName.data()), juce::String (source.currentPattern));
        text.attribute (juce::String (parameterCountName.data()), juce::String (cellCount));

        for (int track = 1; track <= automationTrackCount; ++track)
        {
            for (const auto family : automationFamiliesInWritingOrder)
            {
                const auto& id = familyMember (family, track);
                text.attribute (id, source.stateTree.getProperty (id));
            }
        }

        const int patternNoCell = slotOffsetFor (StateIds::patternNo);
        juce::StringArray filled;
        for (int pattern = firstPattern; pattern <= lastPattern; ++pattern)
        {
            if (!(source.patterns.getCell (pattern, patternNoCell) > 0.0f))
                continue;

            const auto namePrefix = std::string (cellPrefix) + std::to_string (pattern) + ":";
            for (int cell = 0; cell < cellCount; ++cell)
                text.cell (namePrefix, cell, source.patterns.getCell (pattern, cell));
            filled.add (juce::String (pattern));
        }

        const int mappedCount = source.mappings.countMappedFunctions();
        text.attribute (juce::String (mappingCountName.data()), juce::String (mappedCount));
        if (mappedCount > 0)
        {
            int k = 0;
            for (auto id = MappingFunction::first; id <= MappingFunction::last; ++id)
            {
                const auto record = source.mappings.getFunctionRecord (id);
                if (record.note >= 0 || record.controller >= 0)
                    text.attribute (juce::String (mappingPrefix.data()) + juce::String (++k),
                                    formatMappingRecord (record));
            }
        }

        text.attribute (juce::String (patternsName.data()), filled.joinIntoString (","));
        text.finish (destination);
    }

    juce::ValueTree createTree (Source source)
    {
        juce::MemoryBlock chunk;
        write (source, chunk);
        return parse (chunk.getData(), (int)chunk.getSize());
    }

    juce::ValueTree parse (const void* data, int sizeInBytes)
    {
        ChunkText chunk (ChunkText::Order::kept);
        if (!readChunk (data, sizeInBytes, chunk))
            return {};

        juce::ValueTree tree { juce::Identifier (
            juce::String (chunk.elementName.data(), chunk.elementName.size())) };
        for (const auto& [name, value] : chunk.inOrder)
            tree.setProperty (juce::String (name.data(), name.size()), textOf (value), nullptr);
        return tree;
    }

    ReadResult read (const void* data, int sizeInBytes, Target target)
    {
        ReadResult result;
        if (sizeInBytes <= 0)
            return result;

        buildVocabulary();
        result.applied = true;

        // A refused chunk is an empty one: every lookup below takes its fallback.
        ChunkText chunk (ChunkText::Order::dropped);
        readChunk (data, sizeInBytes, chunk);

        const auto valueOr = [&chunk] (const juce::Identifier& id, const juce::var& fallback)
        {
            const auto name = id.toString();
            const auto* value = chunk.find ({ name.toRawUTF8(), name.getNumBytesAsUTF8() });
            return value != nullptr ? juce::var (textOf (*value)) : fallback;
        };

        for (const auto& setting : readingOrder())
            target.stateTree.setProperty (setting.id, valueOr (setting.id, fallbackFor (setting, target)),
                                          target.undoManager);

        for (int track = 1; track <= automationTrackCount; ++track)
        {
            for (const auto family : automationFamiliesInReadingOrder)
            {
                const auto& id = familyMember (family, track);
                target.stateTree.setProperty (id, valueOr (id, automationFallback (family)),
                                              target.undoManager);
            }
        }

        readMappings (chunk, target, result);
        readPatterns (chunk, target, result);

        const auto* patternText = chunk.find (patternNoName);
        const int pattern = patternText != nullptr ? leadingInteger (*patternText) : 1;
        result.patternToLoad = (pattern >= firstPattern && pattern <= lastPattern) ? pattern : 1;
        return result;
    }
} // namespace HostChunk
} // namespace varnix
