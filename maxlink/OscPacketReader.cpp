/*
 * Turns the bytes of one datagram into a JUCE OSC element, or into nullptr once something does not
 * fit. read() lays a Cursor over the bytes and hands it to readElement(), which chooses
 * readMessage() or readBundle() by the first byte. A bundle gives each element a Cursor of its own
 * and goes back through readElement(). The readers share only the Cursor they are given, which
 * moves on as values are taken, so reads must follow the order of the packet. A refusal at any
 * depth is passed up, so a half-read packet is not returned.
 */
#include "maxlink/OscPacketReader.h"

#include "platform/Utf8Text.h"

#include <optional>

namespace varnix
{
namespace
{
    /** A bounded view of the datagram; every read checks the bytes that are left. */
    class Cursor
    {
    public:
        Cursor (const juce::uint8* start, size_t size) : data (start), remaining (size) {}

        size_t left() const noexcept { return remaining; }
        const juce::uint8* position() const noexcept { return data; }

        // Compares n with what is left before moving, so the pointer cannot pass the end. On false
        // the cursor has not moved.
        bool skip (size_t n) noexcept
        {
            if (n > remaining)
                return false;

            data += n;
            remaining -= n;
            return true;
        }

        std::optional<juce::uint32> readUint32() noexcept
        {
            if (remaining < 4)
                return {};

            const auto value = juce::ByteOrder::bigEndianInt (data);
            skip (4);
            return value;
        }

        /** A NUL-terminated text padded with zeros to a multiple of four bytes. */
        std::optional<juce::String> readString (bool asciiOnly)
        {
            // The search stops at the end of the view: a text without its NUL is refused, not read
            // on into other memory.
            const auto* end = static_cast<const juce::uint8*> (memchr (data, 0, remaining));

            if (end == nullptr)
                return {};

            const auto length = (size_t)(end - data);
            // Adding 4, not 3, makes room for the NUL: a length of 3 takes 4 bytes, a length of 4
            // takes 8.
            const auto padded = (length + 4) & ~(size_t)3;

            if (padded > remaining)
                return {};

            for (size_t i = length; i < padded; ++i)
                if (data[i] != 0)
                    return {};

            const auto* text = reinterpret_cast<const char*> (data);

            if (asciiOnly)
            {
                for (size_t i = 0; i < length; ++i)
                    if (data[i] < 0x20 || data[i] > 0x7e)
                        return {};
            }
            else if (!platform::isValidUtf8 (text, length))
            {
                return {};
            }

            auto result = juce::String::fromUTF8 (text, (int)length);
            skip (padded);
            return result;
        }

    private:
        const juce::uint8* data;
        size_t remaining;
    };

    // Declared ahead because readBundle() and readElement() call each other.
    std::unique_ptr<juce::OSCBundle::Element> readElement (Cursor&, int depth);

    // An unknown tag gives an empty result and so ends the message: without its size, the next
    // argument could not be found.
    std::optional<juce::OSCArgument> readArgument (Cursor& cursor, char type)
    {
        switch (type)
        {
        case 'i':
            if (auto v = cursor.readUint32())
                return juce::OSCArgument ((juce::int32)*v);
            return {};
        case 'f':
            if (auto v = cursor.readUint32())
            {
                float f;
                static_assert (sizeof (f) == sizeof (*v));
                // The value is already in host byte order; its bits are copied, not converted as a
                // number.
                memcpy (&f, &*v, sizeof (f));
                return juce::OSCArgument (f);
            }
            return {};
        case 's':
            if (auto s = cursor.readString (false))
                return juce::OSCArgument (*s);
            return {};
        case 'b':
        {
            const auto size = cursor.readUint32();

            // Checked before rounding up: where size_t has 32 bits, 0xfffffffe plus 3 would wrap
            // and round down to 0.
            if (!size || *size > (juce::uint32)cursor.left())
                return {};

            const auto padded = ((size_t)*size + 3) & ~(size_t)3;

            if (padded > cursor.left())
                return {};

            juce::MemoryBlock blob (cursor.position(), (size_t)*size);
            cursor.skip (padded);
            return juce::OSCArgument (blob);
        }
        case 'r':
            if (auto v = cursor.readUint32())
                return juce::OSCArgument (juce::OSCColour::fromInt32 (*v));
            return {};
        default:
            return {};
        }
    }

    std::unique_ptr<juce::OSCBundle::Element> readMessage (Cursor& cursor)
    {
        const auto address = cursor.readString (true);

        if (!address || !address->startsWithChar ('/'))
            return nullptr;

        // Like JUCE's own reader, a message without type tags is refused.
        const auto tags = cursor.readString (true);

        if (!tags || !tags->startsWithChar (','))
            return nullptr;

        try
        {
            juce::OSCMessage message { juce::OSCAddressPattern (*address) };

            // Starts after the comma: ",if" reads an int, then a float, and "," alone gives a
            // message without arguments. Bytes left after the last argument are for the caller to
            // refuse.
            for (int i = 1; i < tags->length(); ++i)
            {
                auto argument = readArgument (cursor, (char)(*tags)[i]);

                if (!argument)
                    return nullptr;

                message.addArgument (*argument);
            }

            return std::make_unique<juce::OSCBundle::Element> (message);
        }
        catch (const juce::OSCFormatError&)
        {
            // An address pattern JUCE does not accept (a character OSC forbids).
            return nullptr;
        }
    }

    std::unique_ptr<juce::OSCBundle::Element> readBundle (Cursor& cursor, int depth)
    {
        // read() starts at depth 1, so the 32nd nested bundle is still read and the 33rd is
        // refused before recursion goes further.
        if (depth > OscPacketReader::maxBundleDepth)
            return nullptr;

        const auto marker = cursor.readString (true);
        const auto timeHigh = cursor.readUint32();
        const auto timeLow = cursor.readUint32();

        if (!marker || *marker != "#bundle" || !timeHigh || !timeLow)
            return nullptr;

        // Widened before the shift, which would otherwise lose the high word.
        juce::OSCBundle bundle { juce::OSCTimeTag (((juce::uint64)*timeHigh << 32) | *timeLow) };

        // A bundle that ends after its time tag is accepted, with no elements.
        while (cursor.left() > 0)
        {
            const auto size = cursor.readUint32();

            if (!size || *size == 0 || *size % 4 != 0 || *size > (juce::uint32)cursor.left())
                return nullptr;

            // The element must fill exactly the bytes its size gives.
            Cursor element (cursor.position(), (size_t)*size);
            auto content = readElement (element, depth + 1);

            if (content == nullptr || element.left() != 0)
                return nullptr;

            bundle.addElement (*content);
            // The element's Cursor moved on its own, so this one must still step over those bytes.
            cursor.skip ((size_t)*size);
        }

        return std::make_unique<juce::OSCBundle::Element> (bundle);
    }

    std::unique_ptr<juce::OSCBundle::Element> readElement (Cursor& cursor, int depth)
    {
        // Must come before the first byte is looked at.
        if (cursor.left() == 0)
            return nullptr;

        const auto first = *cursor.position();

        if (first == '/')
            return readMessage (cursor);

        if (first == '#')
            return readBundle (cursor, depth);

        // The receiver thread's wake datagram, a single zero byte, is refused here.
        return nullptr;
    }
} // namespace

std::unique_ptr<juce::OSCBundle::Element> OscPacketReader::read (const void* data, size_t size)
{
    if (data == nullptr || size == 0)
        return nullptr;

    Cursor cursor (static_cast<const juce::uint8*> (data), size);
    auto element = readElement (cursor, 1);

    // Bytes after a complete message are not part of any OSC packet.
    if (element == nullptr || cursor.left() != 0)
        return nullptr;

    return element;
}
} // namespace varnix
