// The strict reading of datagrams that replaces JUCE's OSC receive parser.

#include "LinkTestSupport.h"

#include "maxlink/OscPacketReader.h"

namespace varnix::test
{
namespace
{
    // Wraps one element in a bundle: the 8-byte marker, a time tag of 0 and 1 (OSC's value for
    // "immediately"), then the size field and the element. The size is a parameter of its own, not
    // taken from the element, so that a row can declare a wrong one.
    juce::MemoryBlock bundleOf (const juce::MemoryBlock& element, juce::int32 declaredSize)
    {
        return Datagram().rawString ("#bundle").int32 (0).int32 (1).int32 (declaredSize).raw (element).bytes;
    }

    // Works on a copy, so the shared packet stays whole for the other rows. The index must be
    // below the block's size.
    juce::MemoryBlock withByte (juce::MemoryBlock bytes, size_t at, juce::uint8 value)
    {
        static_cast<juce::uint8*> (bytes.getData())[at] = value;
        return bytes;
    }

    // Keeps the first bytes of a copy, as if the datagram had ended early.
    juce::MemoryBlock cut (juce::MemoryBlock bytes, size_t size)
    {
        bytes.setSize (size);
        return bytes;
    }

    /** "/varnix" with one text argument made of exactly these bytes. */
    juce::MemoryBlock textDatagram (const std::string& bytes)
    {
        return Datagram().rawString ("/varnix").rawString (",s").rawString (bytes).bytes;
    }
} // namespace

// Each row is one datagram with the text describe() must give for it. A refusal covers the whole
// datagram: a packet that is good up to its last bytes yields no packet at all, not the part
// already read.
TEST (OscPacketReader, ReadsWellFormedPacketsAndRefusesEverythingElse)
{
    // 28 bytes: the address takes 8 with its NUL, the type tags 4, the text 12 and the int 4. The
    // text starts at byte 12, its ten letters end at 21, its NUL is at 22 and its one padding byte
    // at 23. The rows that damage this packet by offset or size rely on these numbers.
    const auto setPattern =
        Datagram().rawString ("/varnix").rawString (",si").rawString ("setpattern").int32 (3).bytes;
    // The values follow in the order of their tags. A blob is its size, here 3, and then its bytes
    // filled up to a multiple of 4, so the reader has to step over 4 bytes to find the last
    // argument.
    const auto allTypes = Datagram()
                              .rawString ("/varnix")
                              .rawString (",ifsbr")
                              .int32 (-2)
                              .int32 (0x3f000000) // 0.5f
                              .rawString ("\xc3\xa9t\xc3\xa9")
                              .int32 (3)
                              .rawString ("ab") // blob "ab\0" padded: the reader keeps 3 bytes
                              .int32 (0x01020304)
                              .bytes;

    struct Row
    {
        const char* name;
        juce::MemoryBlock bytes;
        const char* expected; // nullptr: refused
    };

    // Several rows sit right at a limit. With an element of 28 bytes, a declared 32 reaches past
    // the end of the bundle and 24 cuts off the message's int. Byte 23 is padding, so only a
    // reader that looks at the padding refuses that row. The bytes f4 8f bf bf are U+10FFFF, the
    // last character there is, and are accepted; f4 90 80 80 would be U+110000 and is refused.
    const Row rows[] = {
        { "a message", setPattern, "/varnix s:setpattern i:3" },
        { "every argument type", allTypes, "/varnix i:-2 f:0.5 s:\xc3\xa9t\xc3\xa9 b:? r:?" },
        { "a message without arguments", Datagram().rawString ("/varnix").rawString (",").bytes, "/varnix" },
        { "a bundle", bundleOf (setPattern, (juce::int32)setPattern.getSize()),
          "bundle(immediately) [/varnix s:setpattern i:3]" },
        { "nothing", juce::MemoryBlock(), nullptr },
        { "cut short in the last argument", cut (setPattern, setPattern.getSize() - 1), nullptr },
        { "cut short in the address", cut (setPattern, 3), nullptr },
        { "trailing bytes", Datagram().raw (setPattern).int32 (0).bytes, nullptr },
        { "no type tags", Datagram().rawString ("/varnix").bytes, nullptr },
        { "type tags without comma",
          Datagram().rawString ("/varnix").rawString ("si").rawString ("x").int32 (1).bytes, nullptr },
        { "unknown type tag", Datagram().rawString ("/varnix").rawString (",T").bytes, nullptr },
        { "more type tags than arguments",
          Datagram().rawString ("/varnix").rawString (",sii").rawString ("x").int32 (1).bytes, nullptr },
        { "padding that is not zero", withByte (setPattern, 23, 'x'), nullptr },
        { "address not starting with a slash", Datagram().rawString ("varnix").rawString (",").bytes,
          nullptr },
        { "address with a space", Datagram().rawString ("/var nix").rawString (",").bytes, nullptr },
        // JUCE 7.0.5 decodes a lone 0xAF as '/' while splitting an address and steps
        // back before the token it is cutting: a heap overflow in its own receiver.
        { "address with lone continuation bytes",
          Datagram().rawString ("/a\x80\x80\xaf").rawString (",").bytes, nullptr },
        { "address with UTF-8", Datagram().rawString ("/v\xc3\xa9").rawString (",").bytes, nullptr },
        { "text argument that is not UTF-8",
          Datagram().rawString ("/varnix").rawString (",s").rawString ("x\x80\x80\xafy").bytes, nullptr },
        // Texts are checked as the Unicode standard defines UTF-8, not only for the
        // byte pattern: each of these decodes to another text than its bytes say.
        { "text with an overlong NUL", textDatagram ("x\xc0\x80y"), nullptr },
        { "text with an overlong slash", textDatagram ("\xe0\x80\xaf"), nullptr },
        { "text with a four-byte overlong", textDatagram ("\xf0\x80\x80\xaf"), nullptr },
        { "text with a UTF-16 surrogate", textDatagram ("\xed\xa0\x80"), nullptr },
        { "text beyond U+10FFFF", textDatagram ("\xf4\x90\x80\x80"), nullptr },
        { "text with lead byte f5", textDatagram ("\xf5\x80\x80\x80"), nullptr },
        { "text with lead byte ff", textDatagram ("a\xff"), nullptr },
        { "text cut in a character", textDatagram ("ab\xe2\x82"), nullptr },
        { "text with a lead byte before ASCII", textDatagram ("\xc3x"), nullptr },
        { "text with every length of character",
          textDatagram ("a\xc3\xa9\xe2\x82\xac\xf0\x9f\x8e\xb9\xf4\x8f\xbf\xbf"),
          "/varnix s:a\xc3\xa9\xe2\x82\xac\xf0\x9f\x8e\xb9\xf4\x8f\xbf\xbf" },
        { "blob longer than the datagram",
          Datagram().rawString ("/varnix").rawString (",b").int32 (100).int32 (0).bytes, nullptr },
        { "blob of negative size",
          Datagram().rawString ("/varnix").rawString (",b").int32 (-4).int32 (0).bytes, nullptr },
        { "bundle element larger than the bundle",
          bundleOf (setPattern, (juce::int32)setPattern.getSize() + 4), nullptr },
        { "bundle element smaller than its message",
          bundleOf (setPattern, (juce::int32)setPattern.getSize() - 4), nullptr },
        { "bundle element of size 0", bundleOf ({}, 0), nullptr },
        { "bundle element of negative size", bundleOf (setPattern, -8), nullptr },
        { "bundle element size not a multiple of 4", bundleOf (setPattern, 30), nullptr },
        { "bundle without time tag", Datagram().rawString ("#bundle").int32 (0).bytes, nullptr },
        { "bundle with another marker", Datagram().rawString ("#bundlx").int32 (0).int32 (1).bytes, nullptr },
        { "neither message nor bundle", Datagram().rawString ("varnix").bytes, nullptr },
    };

    for (const auto& row : rows)
    {
        const auto packet = OscPacketReader::read (row.bytes.getData(), row.bytes.getSize());

        if (row.expected == nullptr)
        {
            // The text after << is built only when the check fails, so describe() is reached only
            // with a packet that exists.
            EXPECT_EQ (packet, nullptr) << row.name << ": " << describe (*packet);
        }
        else
        {
            // Has to end the test on failure, because the next line dereferences the packet.
            ASSERT_NE (packet, nullptr) << row.name;
            EXPECT_EQ (describe (*packet), juce::String::fromUTF8 (row.expected)) << row.name;
        }
    }
}
} // namespace varnix::test
