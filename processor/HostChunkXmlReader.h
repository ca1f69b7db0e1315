#pragma once

// The host chunk's XML reader: the framework's byte wrapping around the text, and the
// attributes of the one element the writer writes, read by a reader of its own. What the
// attributes mean is the chunk's schema (HostChunk.cpp).

#include "processor/HostChunk.h"

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace varnix
{
namespace HostChunk
{
    /** The names of pattern cells begin so: "ptr:" + pattern + ":" + cell. */
    constexpr std::string_view cellPrefix = "ptr:";

    /** The leading decimal number of a text as the C library reads it (blanks, a sign,
        digits), 0 without one; values past the int range saturate. */
    int leadingInteger (std::string_view text) noexcept;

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
        bool read (const char* text, size_t size);

        const std::string_view* find (std::string_view name) const;

        /** The value of "ptr:" + owner + ":" + cell, the text between "ptr:" and the last
            colon being the owner. */
        const std::string_view* findCell (std::string_view owner, int cell) const;

        std::string_view elementName;
        std::vector<std::pair<std::string_view, std::string_view>> inOrder;

    private:
        void clear();

        char peek (size_t ahead = 0) const noexcept
        {
            return (size_t)(end - p) > ahead ? p[ahead] : '\0';
        }

        bool skipSpace() noexcept;
        bool startsWith (std::string_view s) const noexcept;
        std::string_view readName() noexcept;
        bool readDocument();
        bool readValue (std::string_view& value);

        /** One of the five predefined entities or a character reference. */
        bool readReference();

        static std::uint64_t cellKey (std::uint32_t owner, int cell) noexcept
        {
            return ((std::uint64_t)owner << 16) | (std::uint64_t)cell;
        }

        bool add (std::string_view name, std::string_view value);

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
    bool readChunk (const void* data, int sizeInBytes, ChunkText& chunk);
} // namespace HostChunk
} // namespace varnix
