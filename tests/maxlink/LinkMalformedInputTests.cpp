// Whatever reaches the receive port from the network must not bring the link
// down: random bytes, damaged OSC and hostile sizes are dropped, and valid
// messages sent afterwards still arrive.

#include "LinkTestSupport.h"

namespace varnix::test
{
namespace
{
    juce::MemoryBlock validMessage (juce::Random& random)
    {
        switch (random.nextInt (5))
        {
        case 0:
            return Datagram()
                .string ("/varnix")
                .string (",si")
                .string ("midi-cc")
                .int32 (random.nextInt (8))
                .bytes;
        case 1:
            return Datagram()
                .string ("/varnix")
                .string (",sisssfffi")
                .string ("parameterinfo")
                .int32 (1 + random.nextInt (8))
                .int32 (3)
                .string ("a")
                .string ("b")
                .string ("c")
                .int32 (0)
                .int32 (0)
                .int32 (0)
                .int32 (0)
                .bytes;
        case 2:
            return Datagram()
                .string ("/varnix")
                .string (",sb")
                .string ("trackinfo")
                .int32 (8)
                .string ("1234567")
                .bytes;
        case 3:
        {
            const auto message =
                Datagram().string ("/varnix").string (",si").string ("setpattern").int32 (3).bytes;
            return Datagram()
                .string ("#bundle")
                .int32 (0)
                .int32 (1)
                .int32 ((juce::int32)message.getSize())
                .raw (message)
                .bytes;
        }
        default:
            return Datagram().string ("/varnix").string (",ss").string ("trackinfo").string ("'x").bytes;
        }
    }

    /** Damages a valid datagram in one of the ways a parser has to survive. */
    juce::MemoryBlock damaged (juce::Random& random)
    {
        auto bytes = validMessage (random);
        auto* data = static_cast<juce::uint8*> (bytes.getData());
        const int size = (int)bytes.getSize();

        switch (random.nextInt (6))
        {
        case 0: // cut short anywhere
            bytes.setSize ((size_t)random.nextInt (size), false);
            break;
        case 1: // a few bytes flipped
            for (int n = 0; n < 1 + random.nextInt (4); ++n)
                data[random.nextInt (size)] ^= (juce::uint8) (1 + random.nextInt (255));
            break;
        case 2: // a size or count field made hostile
        {
            const juce::int32 hostile[] = { -1, -4, 0x7fffffff, (juce::int32)0x80000000, 0x10000, 3 };
            const auto value = juce::ByteOrder::swapIfLittleEndian (
                (juce::uint32)hostile[random.nextInt ((int)std::size (hostile))]);
            const int at = (random.nextInt (size / 4)) * 4;
            memcpy (data + at, &value, (size_t)juce::jmin (4, size - at));
            break;
        }
        case 3: // unknown type tags
            for (int at = 0; at + 1 < size; ++at)
                if (data[at] == ',')
                    data[at + 1] = (juce::uint8)random.nextInt (256);
            break;
        case 4: // nested bundle headers whose sizes do not add up
        {
            Datagram bundle;
            const int depth = 1 + random.nextInt (40);

            for (int level = 0; level < depth; ++level)
                bundle.string ("#bundle").int32 (0).int32 (1).int32 (
                    random.nextInt (2) == 0 ? 16 : random.nextInt (4096) - 8);

            bundle.raw (bytes);
            return bundle.bytes;
        }
        default: // trailing garbage
            for (int n = 0; n < 1 + random.nextInt (16); ++n)
            {
                const auto b = (juce::uint8)random.nextInt (256);
                bytes.append (&b, 1);
            }
            break;
        }

        return bytes;
    }

    juce::MemoryBlock randomBytes (juce::Random& random)
    {
        juce::MemoryBlock bytes ((size_t)random.nextInt (random.nextBool() ? 16 : 1500));
        random.fillBitsRandomly (bytes.getData(), bytes.getSize());

        // Half of them start like an OSC message or bundle, to get past the first check.
        if (bytes.getSize() > 0 && random.nextBool())
            static_cast<char*> (bytes.getData())[0] = random.nextBool() ? '/' : '#';

        return bytes;
    }
} // namespace

struct MalformedInputTest : LinkFixture
{
};

TEST_F (MalformedInputTest, ThousandsOfMalformedDatagramsAreDroppedAndTheLinkKeepsWorking)
{
    juce::Random random (20261213);
    constexpr int batches = 40;
    constexpr int perBatch = 100;

    for (int batch = 0; batch < batches; ++batch)
    {
        for (int n = 0; n < perBatch; ++n)
        {
            const auto bytes = (n % 2 == 0) ? randomBytes (random) : damaged (random);
            peer->sendRaw (bytes.getData(), (int)bytes.getSize());
        }

        // The receiver still answers after every batch, so no batch overflows the socket.
        ASSERT_TRUE (sync()) << "batch " << batch;
    }

    handler.calls.clear();
    ASSERT_TRUE (peer->send (
        deviceMessage ({ juce::OSCArgument (juce::String ("setpattern")), juce::OSCArgument (7) })));
    ASSERT_TRUE (pumpMessagesUntil ([&] { return handler.calls.contains ("setPattern 7"); }));

    EXPECT_EQ (handler.promisesBroken, 0);
    EXPECT_EQ (handler.callsOffMessageThread, 0);
}

TEST_F (MalformedInputTest, DatagramsTooShortOrEmptyAreDropped)
{
    const char bytes[4] = { '/', 'v', 'a', 'r' };

    for (int size = 0; size <= 4; ++size)
        peer->sendRaw (bytes, size);

    ASSERT_TRUE (sync());
    EXPECT_TRUE (handler.calls.isEmpty());
}

TEST_F (MalformedInputTest, TheLargestDatagramIsHandled)
{
    // A mapping list that fills a whole datagram: one record per argument.
    juce::OSCMessage message { juce::OSCAddressPattern ("/varnix") };
    message.addString ("midi-mapping");
    message.addInt32 (0);

    for (int n = 0; n < 7000; ++n)
        message.addString ("2;1;1");

    ASSERT_TRUE (peer->send (message));
    ASSERT_TRUE (sync());
    ASSERT_EQ (handler.calls.size(), 1);
    EXPECT_TRUE (handler.calls[0].startsWith ("midiMapping [2;1;1|"));
}
} // namespace varnix::test
