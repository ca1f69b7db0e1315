/*
 * Reads the bypass flag from a small binary value tree, accepting one fixed shape and refusing
 * everything else. readFrameworkPrivateState walks the bytes once, in order, through a Cursor:
 * type name, property count, an optional named value, child count, end. The Cursor checks the
 * bytes left before each read, and readFlag turns the stored value into a bool. The first failed
 * check ends the walk with a fresh state that carries only the reason, so no partly read flag gets
 * out.
 */
#include "hostformats/FrameworkPrivateState.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace varnix
{
namespace
{
    // The framework's markers of a value's type in its binary form (juce_Variant.cpp).
    enum : std::uint8_t
    {
        // These numbers are part of the stored format and must not change. A marker that is not
        // listed here ends in readFlag's refusal.
        markerInt = 1,
        markerBoolTrue = 2,
        markerBoolFalse = 3,
        markerDouble = 4,
        markerInt64 = 6
    };

    constexpr std::string_view treeType = "JUCEPrivateData";
    constexpr std::string_view bypassName = "Bypass";

    /** A reader over the range that refuses any read past its end. */
    class Cursor
    {
    public:
        Cursor (const void* data, std::size_t size) : p (static_cast<const std::uint8_t*> (data)), left (size) {}

        std::size_t remaining() const noexcept { return left; }

        bool byte (std::uint8_t& value) noexcept
        {
            if (left < 1)
                return false;
            value = *p++;
            --left;
            return true;
        }

        /** The framework's compressed int: a byte holding the count of value bytes (0..4)
            and the sign in its top bit, then the value's bytes, lowest first. */
        bool compressedInt (std::int64_t& value) noexcept
        {
            // The bytes 01 05 read as 5, 81 05 as -5, and a single 00 as 0. The head byte stays
            // consumed when the rest is refused, so a caller has to stop at a failure.
            std::uint8_t head = 0;
            if (!byte (head))
                return false;

            const int count = head & 0x7f;
            if (count > 4 || left < (std::size_t)count)
                return false;

            std::uint64_t magnitude = 0;
            // Each byte is widened before the shift, so a high fourth byte cannot reach an int's
            // sign bit. Four bytes at most also keep the negation below within range.
            for (int i = 0; i < count; ++i)
                magnitude |= (std::uint64_t)p[i] << (8 * i);
            p += count;
            left -= (std::size_t)count;

            value = (head & 0x80) != 0 ? -(std::int64_t)magnitude : (std::int64_t)magnitude;
            return true;
        }

        /** A NUL-terminated text, which must end inside the range. */
        bool text (std::string_view& value) noexcept
        {
            if (left == 0)
                return false;

            const auto* end = static_cast<const std::uint8_t*> (std::memchr (p, 0, left));
            if (end == nullptr)
                return false;

            const auto length = (std::size_t)(end - p);
            // The view points into the caller's data, without a copy, and is valid only as long as
            // that data. The cursor moves one byte further than the length to skip the NUL.
            value = std::string_view (reinterpret_cast<const char*> (p), length);
            p += length + 1;
            left -= length + 1;
            return true;
        }

        bool bytes (const std::uint8_t*& start, std::size_t count) noexcept
        {
            if (left < count)
                return false;
            start = p;
            p += count;
            left -= count;
            return true;
        }

    private:
        const std::uint8_t* p;
        std::size_t left;
    };

    FrameworkPrivateState refused (const char* problem)
    {
        // Starts from the defaults, so readable and bypass are false whatever was read before the
        // failure.
        FrameworkPrivateState state;
        state.problem = problem;
        return state;
    }

    /** A value of a simple type as a flag: true, or a number other than 0. */
    bool readFlag (Cursor& in, bool& flag, const char*& problem)
    {
        std::int64_t size = 0;
        const std::uint8_t* value = nullptr;
        // The size counts the marker byte too, so it is at least 1: a bool has size 1, an int 5,
        // an int64 or double 9. It is compared as 64 bits before the cast, which could otherwise
        // shorten it where size_t is narrower.
        if (!in.compressedInt (size) || size < 1 || (std::uint64_t)size > in.remaining()
            || !in.bytes (value, (std::size_t)size))
        {
            problem = "a value's size does not fit in the data";
            return false;
        }

        const auto marker = value[0];
        const auto payload = (std::size_t)size - 1;

        // Marker and payload length must agree in each case, so the fixed-width reads below stay
        // inside the value.
        if ((marker == markerBoolTrue || marker == markerBoolFalse) && payload == 0)
        {
            flag = marker == markerBoolTrue;
            return true;
        }

        if (marker == markerInt && payload == 4)
        {
            flag = juce::ByteOrder::littleEndianInt (value + 1) != 0;
            return true;
        }

        if (marker == markerInt64 && payload == 8)
        {
            flag = juce::ByteOrder::littleEndianInt64 (value + 1) != 0;
            return true;
        }

        if (marker == markerDouble && payload == 8)
        {
            const auto bits = (std::uint64_t)juce::ByteOrder::littleEndianInt64 (value + 1);
            double number = 0.0;
            std::memcpy (&number, &bits, sizeof (number));
            // A NaN compares unequal to 0 and would otherwise switch the flag on.
            if (!std::isfinite (number))
            {
                problem = "a number that is not finite";
                return false;
            }
            flag = number != 0.0;
            return true;
        }

        problem = "a value that is not of a simple type";
        return false;
    }
} // namespace

FrameworkPrivateState readFrameworkPrivateState (const void* data, std::size_t numBytes)
{
    if (data == nullptr || numBytes == 0)
        return refused ("no data");

    Cursor in (data, numBytes);

    std::string_view type;
    if (!in.text (type) || type != treeType)
        return refused ("not the framework's private state");

    // Every property is known and appears once, so there are at most as many as are known.
    std::int64_t properties = 0;
    // Zero properties are accepted and leave bypass false. The limit of 1 also rules out a
    // duplicate, so the loop needs no check for one.
    if (!in.compressedInt (properties) || properties < 0 || properties > 1)
        return refused ("a property count outside the known properties");

    FrameworkPrivateState state;
    const char* problem = nullptr;

    for (std::int64_t i = 0; i < properties; ++i)
    {
        std::string_view name;
        if (!in.text (name))
            return refused ("a property name that does not end in the data");
        if (name != bypassName)
            return refused ("an unknown property");
        // readFlag sets problem on every path that returns false, so the pointer is not null here.
        if (!readFlag (in, state.bypass, problem))
            return refused (problem);
    }

    std::int64_t children = 0;
    // The child count is stored even when it is 0, so data that ends before it is refused too.
    if (!in.compressedInt (children) || children != 0)
        return refused ("children, which the framework's private state never has");

    if (in.remaining() != 0)
        return refused ("bytes after the end of the private state");

    // Set last, once every byte is accounted for. The shortest accepted input is 18 bytes: 16 for
    // the type with its NUL and one for each zero count.
    state.readable = true;
    return state;
}
} // namespace varnix
