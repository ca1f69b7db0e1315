// The link's sending side against a peer that plays the Max device on 127.0.0.1.
// Every test uses its own device id, so that test processes run in parallel do
// not share ports.

#include "LinkTestSupport.h"

#include <set>
#include <thread>

namespace varnix::test
{
namespace
{
    // Puts the address in front of arguments written as describe() writes them, so linkText
    // ("s:values i:1") gives "/varnix s:values i:1". The address is spelled out here, so a changed
    // address constant in the link shows up as a failed comparison.
    juce::String linkText (const juce::String& arguments)
    {
        return "/varnix " + arguments;
    }
} // namespace

//==============================================================================
TEST (OscDeviceLinkPorts, PortsFollowTheDeviceIdInSinglePrecision)
{
    struct Row
    {
        const char* name;
        float deviceId;
        int send, receive;
    };

    // The id is held to 0..1000 first, then doubled and added to 6000, and the fraction is cut
    // last. For 7.9 that gives 6015.8 and so 6015; cutting the id to 7 first would give 6014. The
    // receive port is one above the send port, and NaN ends on the ports of id 0.
    const Row rows[] = {
        { "device id 0", 0.0f, 6000, 6001 },
        { "device id 1", 1.0f, 6002, 6003 },
        { "device id 7", 7.0f, 6014, 6015 },
        { "device id 1000", 1000.0f, 8000, 8001 },
        { "fraction 7.9: 6015.8 truncated", 7.9f, 6015, 6016 },
        { "fraction 0.4: 6000.8 truncated", 0.4f, 6000, 6001 },
        { "below the parameter range", -5.0f, 6000, 6001 },
        { "above the parameter range", 5000.0f, 8000, 8001 },
        { "not a number", std::numeric_limits<float>::quiet_NaN(), 6000, 6001 },
    };

    for (const auto& row : rows)
    {
        const auto ports = OscDeviceLink::portsForDeviceId (row.deviceId);
        EXPECT_EQ (ports.send, row.send) << row.name;
        EXPECT_EQ (ports.receive, row.receive) << row.name;
    }
}

//==============================================================================
struct DeviceSevenTest : LinkFixture
{
    // Naming the id makes SetUp try the same two ports again, up to 200 times with 100 ms between,
    // where other tests move on to the next id. The literal port numbers in the test depend on
    // that.
    DeviceSevenTest() : LinkFixture (7.0f) {}
};

// One test only: test processes run in parallel, and device id 7 has one pair of ports.
TEST_F (DeviceSevenTest, TheDeviceOnPorts6014And6015TalksWithTheLink)
{
    // The peer and the link take their ports by separate paths, so both are held against literal
    // numbers: 2 x 7 + 6000 = 6014, and 6015 above it.
    EXPECT_EQ (peer->ports.send, 6014);
    EXPECT_EQ (peer->ports.receive, 6015);
    EXPECT_EQ (link.getPorts().send, 6014);
    EXPECT_EQ (link.getPorts().receive, 6015);
    EXPECT_TRUE (link.isConnected());

    // What the processor sends after connecting, through the interface it knows.
    DeviceLink& deviceLink = link;
    deviceLink.sendMessage (LinkMessage::Category::mapping, LinkMessage::Command::initAutomationMode);
    deviceLink.sendMessage (LinkMessage::Category::parameter, LinkMessage::Command::loadPresetData);

    // The peer records on its receiver's own thread, so this wait needs no message loop. It is an
    // ASSERT because the comparison after it makes sense only once both messages are there.
    ASSERT_TRUE (peer->waitForElements (2));
    EXPECT_EQ (peer->getDescriptions(), juce::StringArray ({ "/varnix s:mapping s:initAutomationMode",
                                                             "/varnix s:parameter s:loadPresetData" }));

    // And the device's answers arrive as events on the message thread.
    ASSERT_TRUE (peer->send (deviceMessage ({ juce::String ("enableeditor") })));
    ASSERT_TRUE (peer->send (deviceMessage ({ juce::String ("max-version"), 61 })));

    // Handler calls come through the message loop, which runs on this same thread. A plain sleep
    // would hold them back until the timeout, so the wait has to pump.
    ASSERT_TRUE (pumpMessagesUntil ([&] { return handler.calls.size() >= 2; }));
    EXPECT_EQ (handler.calls, juce::StringArray ({ "enableEditor", "maxVersion 61" }));
    EXPECT_EQ (handler.callsOffMessageThread, 0);
}

//==============================================================================
struct WireFormTest : ::testing::Test
{
    // As a fixture member this outlives the sockets and links that a test body creates as locals,
    // so JUCE's message manager is still there while they are destroyed.
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
};

// Reads the datagram from a plain socket instead of through DevicePeer. JUCE's OSC receiver would
// decode the bytes, and a difference in padding or type tags could not be compared byte by byte.
TEST_F (WireFormTest, AMessageIsOneStandardOscDatagram)
{
    const auto ports = OscDeviceLink::portsForDeviceId (11.0f);
    juce::DatagramSocket device (false);
    // Bound before the link sends, because UDP does not keep a datagram for a port that nobody
    // holds yet.
    ASSERT_TRUE (device.bindToPort (ports.send, LinkMessage::host));

    OscDeviceLink link;
    ASSERT_TRUE (link.connect (ports.send, ports.receive));
    link.sendMessage ("mapping", "initAutomationMode");

    // waitUntilReady gives 1 when data is there, 0 on timeout and -1 on error, so comparing with 1
    // rules out both failures. The read after it then has a datagram to fetch.
    ASSERT_EQ (device.waitUntilReady (true, 5000), 1);
    char buffer[256] = {};
    // The buffer is far larger than the expected 40 bytes, so surplus bytes at the end would show
    // in the size and not be cut off unnoticed.
    const int size = device.read (buffer, (int)sizeof (buffer), false);

    // Address, type tags and both strings, each NUL-terminated and padded to four bytes.
    const char expected[] = "/varnix\0"
                            ",ss\0"
                            "mapping\0"
                            "initAutomationMode\0\0";
    // The parts are 8 + 4 + 8 + 20 = 40 bytes. sizeof also counts the NUL the compiler adds to the
    // literal, 41 in total, hence the - 1. The contents need memcmp because a string comparison
    // would stop at the first NUL, after the address.
    ASSERT_EQ (size, (int)sizeof (expected) - 1);
    EXPECT_EQ (0, memcmp (buffer, expected, sizeof (expected) - 1));
}

//==============================================================================
struct SendTest : LinkFixture
{
};

// Runs one send per row and compares what the peer received as text. The text carries type tags,
// so an int sent as a float fails even when the number is the same.
TEST_F (SendTest, EverySendOfTheVocabularyHasTheDevicesArguments)
{
    struct Row
    {
        const char* name;
        std::function<void (OscDeviceLink&)> send;
        juce::String expected;
    };

    // The values are chosen so that mistakes in order show: the alternating 1 and 0 reveal a shift
    // by one place, and the thirteen different numbers below reveal two swapped entries. The rows
    // capture both arrays by reference, so they must be declared before the table and outlive it.
    const std::array<int, 7> thru { 1, 0, 1, 0, 1, 0, 1 };
    const std::array<int, 13> mode { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13 };

    // Some expected arguments are not passed by the caller. A storepreset without its last number
    // arrives with 100, while an explicit 0 arrives as 0. The midi-thru, midi-mode and
    // midi-mapping stores add slot 108 themselves and travel as a bundle with the store message
    // ahead of its values. A delete is a bundle too, with a single message.
    const Row rows[] = {
        { "values loaded", [] (auto& l) { l.sendMessage ("values", "loaded", LinkMessage::loadedCode); },
          linkText ("s:values s:loaded i:22") },
        { "values setpattern", [] (auto& l) { l.sendMessage ("values", "setpattern", 5); },
          linkText ("s:values s:setpattern i:5") },
        { "values hold", [] (auto& l) { l.sendMessage ("values", "hold", 1); },
          linkText ("s:values s:hold i:1") },
        { "values mute", [] (auto& l) { l.sendMessage ("values", "mute", 0); },
          linkText ("s:values s:mute i:0") },
        { "parameter loadPresetData", [] (auto& l) { l.sendMessage ("parameter", "loadPresetData"); },
          linkText ("s:parameter s:loadPresetData") },
        { "parameter toggle_transport", [] (auto& l) { l.sendMessage ("parameter", "toggle_transport"); },
          linkText ("s:parameter s:toggle_transport") },
        { "parameter showInvalidMax", [] (auto& l) { l.sendMessage ("parameter", "showInvalidMax"); },
          linkText ("s:parameter s:showInvalidMax") },
        { "parameter midiThru", [&] (auto& l) { l.sendMidiThruParameter (thru); },
          linkText ("s:parameter s:midiThru i:1 i:0 i:1 i:0 i:1 i:0 i:1") },
        { "storepreset float", [] (auto& l) { l.sendStorePreset ("param-init-value", 2, 0.5f); },
          linkText ("s:parameter s:storepreset s:param-init-value i:2 f:0.5 i:100") },
        { "storepreset text",
          [] (auto& l) { l.sendStorePreset ("midi-info", 7, juce::String ("Ch 1 CC 7")); },
          linkText ("s:parameter s:storepreset s:midi-info i:7 s:Ch 1 CC 7 i:100") },
        { "storepreset global int", [] (auto& l) { l.sendStorePreset ("mute-notes", 108, 1, 0); },
          linkText ("s:parameter s:storepreset s:mute-notes i:108 i:1 i:0") },
        { "storepreset track int", [] (auto& l) { l.sendStorePreset ("midi-cc", 3, 74, 100); },
          linkText ("s:parameter s:storepreset s:midi-cc i:3 i:74 i:100") },
        { "mapping setmapping", [] (auto& l) { l.sendMessage ("mapping", "setmapping", 4); },
          linkText ("s:mapping s:setmapping i:4") },
        { "mapping deletemapping", [] (auto& l) { l.sendMessage ("mapping", "deletemapping", 8); },
          linkText ("s:mapping s:deletemapping i:8") },
        { "mapping initAutomationMode", [] (auto& l) { l.sendMessage ("mapping", "initAutomationMode"); },
          linkText ("s:mapping s:initAutomationMode") },
        { "mapping automationMode",
          [] (auto& l) { l.sendAutomationMode (1, LinkMessage::automationModeCode (1)); },
          linkText ("s:mapping s:automationMode i:1 i:2") },
        { "patterncontrol with patterns",
          [] (auto& l)
          {
              const int filled[] = { 1, 4, 16 };
              l.sendPatternControl (filled, 3);
          },
          linkText ("s:patterncontrol i:1 i:4 i:16") },
        { "patterncontrol without patterns", [] (auto& l) { l.sendPatternControl (nullptr, 0); },
          linkText ("s:patterncontrol") },
        { "getstoredvalue params", [] (auto& l) { l.sendGetStoredValue ("params", 108); },
          linkText ("s:pattern s:getstoredvalue s:params i:108") },
        { "delete pattern", [] (auto& l) { l.sendDeletePattern (108); },
          "bundle(immediately) [" + linkText ("s:pattern s:delete i:108") + "]" },
        { "store midi-thru", [&] (auto& l) { l.sendStoreMidiThru (thru); },
          "bundle(immediately) [" + linkText ("s:pattern s:store s:midi-thru i:108") + " | " +
              linkText ("s:pattern s:setstoredvalue s:midi-thru i:108 i:1 i:0 i:1 i:0 i:1 i:0 i:1") + "]" },
        { "store midi-mode", [&] (auto& l) { l.sendStoreMidiMode (mode); },
          "bundle(immediately) [" + linkText ("s:pattern s:store s:midi-mode i:108") + " | " +
              linkText (
                  "s:pattern s:setstoredvalue s:midi-mode i:108 i:1 i:2 i:3 i:4 i:5 i:6 i:7 i:8 i:9 i:10 "
                  "i:11 i:12 i:13") +
              "]" },
        { "store midi-mapping",
          [] (auto& l) {
              // The count is passed apart from the records and travels in front of them. The row
              // for an empty mapping therefore still sends an explicit 0 and no text.
              l.sendStoreMidiMapping (2, { "2;-1;36", "5;64;-1" });
          },
          "bundle(immediately) [" + linkText ("s:pattern s:store s:midi-mapping i:108") + " | " +
              linkText ("s:pattern s:setstoredvalue s:midi-mapping i:108 i:2 s:2;-1;36 s:5;64;-1") + "]" },
        { "store empty midi-mapping", [] (auto& l) { l.sendStoreMidiMapping (0, {}); },
          "bundle(immediately) [" + linkText ("s:pattern s:store s:midi-mapping i:108") + " | " +
              linkText ("s:pattern s:setstoredvalue s:midi-mapping i:108 i:0") + "]" },
    };

    // Counts one element per row: the first row waits for 1, the second for 2. This ties the
    // peer's last element to the row just sent, and it relies on each send producing exactly one
    // datagram.
    size_t received = 0;

    for (const auto& row : rows)
    {
        row.send (link);
        ASSERT_TRUE (peer->waitForElements (++received)) << row.name;
        EXPECT_EQ (describe (peer->getElements().back()), row.expected) << row.name;
    }
}

TEST_F (SendTest, APatternTravelsAsOneBundleWithAll1059Cells)
{
    std::vector<float> cells (1059);

    // Gives each cell its own value, from -0.25 at cell 0 to just under 0.75 at cell 1058, so a
    // swapped, shifted or clamped cell cannot pass for another.
    for (size_t c = 0; c < cells.size(); ++c)
        cells[c] = (float)c / 1059.0f - 0.25f;

    link.sendPatternBlock (5, false, cells.data(), (int)cells.size());
    // The second argument leaves out the store message, so this bundle holds the values alone. The
    // table of rows further down lists these three sends in the same order.
    link.sendPatternBlock (5, true, cells.data(), (int)cells.size());
    link.sendPatternBlock (108, false, cells.data(), (int)cells.size());
    ASSERT_TRUE (peer->waitForElements (3));

    // A copy taken under the peer's lock. The references to bundles and messages below point into
    // it, so it has to stay alive until the checks are done.
    const auto elements = peer->getElements();

    // An ASSERT in here leaves just the lambda, not the test, so the remaining rows are still
    // checked after one fails.
    const auto checkValues = [&cells] (const juce::OSCMessage& m, int slot, const char* name)
    {
        ASSERT_EQ (m.size(), 4 + 1059) << name;
        // Rebuilds a short message from the four leading arguments, so they can be compared as
        // text without writing out 1059 numbers.
        EXPECT_EQ (describe (deviceMessage ({ m[0], m[1], m[2], m[3] })),
                   linkText ("s:pattern s:setstoredvalue s:params i:" + juce::String (slot)))
            << name;

        for (int c = 0; c < 1059; ++c)
        {
            // The type is settled first because getFloat32 is meant for float arguments alone. The
            // values are then compared without tolerance: OSC carries the same 32-bit floats, so
            // nothing is rounded on the way.
            ASSERT_TRUE (m[4 + c].isFloat32()) << name << " cell " << c;
            EXPECT_EQ (m[4 + c].getFloat32(), cells[(size_t)c]) << name << " cell " << c;
        }
    };

    struct Row
    {
        const char* name;
        int slot;
        bool withStore;
    };

    // Row i describes the i-th send above, so a send that is added or moved needs its row in the
    // same place.
    const Row rows[] = { { "pattern 5", 5, true },
                         { "pattern 5, store left out", 5, false },
                         { "edit copy", 108, true } };

    for (size_t i = 0; i < std::size (rows); ++i)
    {
        const auto& row = rows[i];
        ASSERT_TRUE (elements[i].isBundle()) << row.name;
        const auto& bundle = elements[i].getBundle();
        EXPECT_TRUE (bundle.getTimeTag().isImmediately()) << row.name;
        // An ASSERT, since the code below indexes into the bundle and would reach past its end if
        // a message were absent.
        ASSERT_EQ (bundle.size(), row.withStore ? 2 : 1) << row.name;

        if (row.withStore)
        {
            EXPECT_EQ (describe (bundle[0]),
                       linkText ("s:pattern s:store s:params i:" + juce::String (row.slot)))
                << row.name;
        }

        // The values are the last message in both forms: index 1 when a store message precedes
        // them, index 0 when they stand alone.
        checkValues (bundle[bundle.size() - 1].getMessage(), row.slot, row.name);
    }
}

//==============================================================================
struct ConnectionTest : ::testing::Test
{
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
};

// Sends before connecting, between two connections and while connected. Had "early" or "late" been
// queued, it would come out on the next connect and stand among the first two elements, where the
// final comparison expects "first" and "second".
TEST_F (ConnectionTest, NothingIsSentOrQueuedWhileNotConnected)
{
    DevicePeer peer (31.0f);
    ASSERT_TRUE (peer.isListening());

    OscDeviceLink link;
    EXPECT_FALSE (link.isConnected());
    EXPECT_FALSE (link.send (deviceMessage ({ juce::String ("values"), juce::String ("early") })));
    link.sendMessage ("values", "early");

    ASSERT_TRUE (link.connectToDevice (31.0f));
    link.sendMessage ("values", "first");
    link.disconnect();
    EXPECT_FALSE (link.isConnected());
    link.sendMessage ("values", "late");
    // The peer kept its socket throughout, so the link alone goes down and comes back, taking the
    // same receive port it has just given up.
    ASSERT_TRUE (link.connectToDevice (31.0f));
    link.sendMessage ("values", "second");

    ASSERT_TRUE (peer.waitForElements (2));
    EXPECT_EQ (peer.getDescriptions(),
               juce::StringArray (linkText ("s:values s:first"), linkText ("s:values s:second")));
}

TEST_F (ConnectionTest, AReceivePortInUseLeavesTheLinkDisconnected)
{
    const auto ports = OscDeviceLink::portsForDeviceId (32.0f);
    juce::DatagramSocket squatter (false);
    // Takes 6065, the port on which the link for id 32 would listen. The peer created next does
    // not collide with it: it listens on 6064 and sends from a port the system picks.
    ASSERT_TRUE (squatter.bindToPort (ports.receive, LinkMessage::host));

    DevicePeer peer (32.0f);
    OscDeviceLink link;
    EXPECT_FALSE (link.connectToDevice (32.0f));
    EXPECT_FALSE (link.isConnected());
    // A failed connect must not leave the sending half working by itself. The peer is already
    // listening, so a message that slipped out here would appear before "kept" in the last
    // comparison.
    EXPECT_FALSE (link.send (deviceMessage ({ juce::String ("values"), juce::String ("dropped") })));

    squatter.shutdown();
    ASSERT_TRUE (link.connectToDevice (32.0f));
    link.sendMessage ("values", "kept");
    ASSERT_TRUE (peer.waitForElements (1));
    EXPECT_EQ (peer.getDescriptions(), juce::StringArray (linkText ("s:values s:kept")));
}

TEST_F (ConnectionTest, TheReceiverListensOnTheLoopbackAddressOnly)
{
    OscDeviceLink link;
    ASSERT_TRUE (link.connectToDevice (33.0f));

    juce::DatagramSocket sameAddress (false);
    // Failing to bind shows that the link really holds its receive port on 127.0.0.1. Without this
    // check, the successful bind to the neighbouring address below would also pass for a link that
    // listens nowhere.
    EXPECT_FALSE (sameAddress.bindToPort (link.getPorts().receive, LinkMessage::host));

    // The whole of 127/8 is loopback on Linux and Windows. A socket bound to every address
    // would hold the port on 127.0.0.2 as well; one bound to 127.0.0.1 does not.
    if (testsupport::runsUnderWine())
        GTEST_SKIP() << "Wine binds a socket only to an address one of its network interfaces has, and 127.0.0.2 "
                        "is none";
    juce::DatagramSocket neighbour (false);
    EXPECT_TRUE (neighbour.bindToPort (link.getPorts().receive, "127.0.0.2"));
}

TEST_F (ConnectionTest, ReconnectingMovesBothPortsAndReleasesTheOldOnes)
{
    // Declared before the link, so it is destroyed after it and the pointer given to the link
    // stays valid for the link's whole life. The tests below keep the same order.
    RecordingHandler handler;
    OscDeviceLink link;
    link.setMessageHandler (&handler);

    DevicePeer first (34.0f);
    DevicePeer second (35.0f);
    ASSERT_TRUE (link.connectToDevice (34.0f));
    link.sendMessage ("values", "one");
    ASSERT_TRUE (first.waitForElements (1));

    // A reconnect to the ports already in force works as well.
    ASSERT_TRUE (link.connectToDevice (34.0f));
    ASSERT_TRUE (link.connectToDevice (35.0f));
    EXPECT_EQ (link.getPorts().send, second.ports.send);
    link.sendMessage ("values", "two");
    ASSERT_TRUE (second.waitForElements (1));
    // Checked after "two" has reached the second peer: the count still being 1 shows that the
    // message did not go to the old port as well.
    EXPECT_EQ (first.numElements(), 1u);
    EXPECT_EQ (second.getDescriptions(), juce::StringArray (linkText ("s:values s:two")));

    // The old receiver is not waited for: woken, it closes its socket on its own way out,
    // and the old port is free from then on.
    juce::DatagramSocket oldPort (false);
    // With port reuse on, the bind could succeed beside a receiver that still holds the port, and
    // the check would prove nothing.
    oldPort.setEnablePortReuse (false);
    // The condition itself tries the bind on every turn of the loop. The loop ends at the first
    // success, so the socket is not bound a second time.
    EXPECT_TRUE (pumpMessagesUntil ([&] { return oldPort.bindToPort (first.ports.receive, LinkMessage::host); }));

    // The handler was set once, before the first connect. This call arriving shows that it carries
    // over to the receiver of the new port.
    ASSERT_TRUE (second.send (deviceMessage ({ juce::String ("sethold"), 1 })));
    ASSERT_TRUE (pumpMessagesUntil ([&] { return handler.calls.size() == 1; }));
    EXPECT_EQ (handler.calls, juce::StringArray ({ "setHold 1" }));
}

// A reconnect to the port the receiver holds keeps that receiver: what the device sends
// while the link reconnects again and again all arrives, in order.
TEST_F (ConnectionTest, AReconnectToTheReceivePortInForceLosesNothingTheDeviceSends)
{
    RecordingHandler handler;
    OscDeviceLink link;
    link.setMessageHandler (&handler);
    DevicePeer peer (36.0f);
    ASSERT_TRUE (link.connectToDevice (36.0f));

    constexpr int count = 200;
    juce::StringArray expected;

    // In groups of eight, each waited for: a reconnect takes microseconds now, and a
    // flood of 200 datagrams at once would overrun the socket's receive buffer on a busy
    // machine whatever the link does. Each group still meets reconnects while in flight.
    constexpr int group = 8;

    // Each datagram is followed at once by a reconnect, so it may still be unread when the link
    // reconnects. The pattern numbers run from 1 to 16 and start over (n = 15 gives 16, n = 16
    // gives 1), so neighbours differ and a lost or reordered message shows in the list.
    for (int n = 0; n < count; ++n)
    {
        ASSERT_TRUE (peer.send (deviceMessage ({ juce::String ("setpattern"), n % 16 + 1 })));
        ASSERT_TRUE (link.connectToDevice (36.0f));
        expected.add ("setPattern " + juce::String (n % 16 + 1));

        // True for n = 7, 15, 23 and so on. At n = 7 eight messages have been sent, so the wait is
        // for n + 1 calls.
        if ((n + 1) % group == 0)
        {
            ASSERT_TRUE (pumpMessagesUntil ([&] { return (int)handler.calls.size() >= n + 1; })) << handler.calls.size();
        }
    }

    // With 200 messages in groups of eight, the last group's wait has already covered everything.
    // This line matters when the count is not a multiple of the group size.
    ASSERT_TRUE (pumpMessagesUntil ([&] { return handler.calls.size() >= count; })) << handler.calls.size();
    EXPECT_EQ (handler.calls, expected);
}

// Changes back and forth between two ids: each takes its receive port again although the
// receiver that held it before was left to end by itself, and the link ends on the last.
TEST_F (ConnectionTest, ChangesBackAndForthBetweenTwoIdsEndConnectedToTheLast)
{
    RecordingHandler handler;
    OscDeviceLink link;
    link.setMessageHandler (&handler);
    DevicePeer first (37.0f);
    DevicePeer second (38.0f);

    // From the second round on, each connect wants a receive port that one of the link's own
    // earlier receivers held. The loop pumps no messages in between, so connecting must succeed
    // without the test's help.
    for (int round = 0; round < 50; ++round)
    {
        ASSERT_TRUE (link.connectToDevice (37.0f)) << round;
        ASSERT_TRUE (link.connectToDevice (38.0f)) << round;
    }

    link.disconnect();
    ASSERT_TRUE (link.connectToDevice (38.0f));
    link.sendMessage ("values", "last");
    ASSERT_TRUE (second.waitForElements (1));
    EXPECT_EQ (second.getDescriptions(), juce::StringArray (linkText ("s:values s:last")));

    // The device on the first id is not heard any more, the one on the last is.
    ASSERT_TRUE (first.send (deviceMessage ({ juce::String ("sethold"), 0 })));
    // The value tells the senders apart: 0 comes from the first device, 1 from the second. The
    // first sends earlier, so if the link still heard it, "setHold 0" would be expected ahead of
    // the one call compared below.
    ASSERT_TRUE (second.send (deviceMessage ({ juce::String ("sethold"), 1 })));
    ASSERT_TRUE (pumpMessagesUntil ([&] { return handler.calls.size() >= 1; }));
    EXPECT_EQ (handler.calls, juce::StringArray ({ "setHold 1" }));
}

//==============================================================================
struct ConcurrentSendTest : LinkFixture
{
};

// Four threads and the message thread share one link. Order between them is open, so the test
// looks at the set of messages and at the form of each one.
TEST_F (ConcurrentSendTest, SendsFromSeveralThreadsEachArriveWhole)
{
    constexpr int numThreads = 4;
    constexpr int perThread = 50;
    std::vector<std::thread> threads;

    for (int t = 0; t < numThreads; ++t)
        threads.emplace_back (
            [this, t]
            {
                // Gives every message its own number: thread 2 sends 2000 to 2049. With 50 sends
                // per thread the ranges stay apart, which the count of distinct texts relies on.
                for (int i = 0; i < perThread; ++i)
                    link.sendMessage ("values", "setpattern", t * 1000 + i);
            });

    // The message thread sends at the same time, as the Parts' callers do.
    for (int i = 0; i < perThread; ++i)
        link.sendMessage ("values", "hold", i);

    // Joined before the first ASSERT, because leaving the test with a thread still joinable would
    // end the whole process through std::terminate.
    for (auto& thread : threads)
        thread.join();

    const size_t total = (size_t)(numThreads + 1) * perThread;
    ASSERT_TRUE (peer->waitForElements (total));

    std::set<juce::String> distinct;

    for (const auto& element : peer->getElements())
    {
        ASSERT_TRUE (element.isMessage());
        const auto& m = element.getMessage();
        ASSERT_EQ (m.size(), 3) << describe (m);
        ASSERT_TRUE (m[2].isInt32()) << describe (m);
        distinct.insert (describe (m));
    }

    // 250 different texts from (4 + 1) x 50 sends mean that none was lost, doubled or mixed with
    // another thread's.
    EXPECT_EQ (distinct.size(), total);
}

TEST_F (ConcurrentSendTest, ReconnectingWhileOtherThreadsSendIsSafe)
{
    // Shared by reference with the threads, so it is declared before them and must last until they
    // are joined. It is atomic because this thread writes it while the others read it.
    std::atomic<bool> stop { false };
    std::vector<std::thread> threads;

    for (int t = 0; t < 3; ++t)
        threads.emplace_back (
            [this, &stop, t]
            {
                for (int i = 0; !stop.load(); ++i)
                {
                    link.sendMessage ("values", "setpattern", t * 100000 + i);
                    juce::Thread::yield();
                }
            });

    // Successes are counted and judged after the join. An ASSERT inside the loop could leave the
    // test while the threads are still running.
    int reconnected = 0;

    for (int r = 0; r < 20; ++r)
        reconnected += link.connectToDevice (deviceId) ? 1 : 0;

    // Must come before the joins: the threads loop until they see it, and a join would otherwise
    // wait forever.
    stop = true;

    for (auto& thread : threads)
        thread.join();

    EXPECT_EQ (reconnected, 20);
    EXPECT_TRUE (link.isConnected());

    // Whatever arrived arrived whole, and the link still works afterwards.
    link.sendMessage ("values", "loaded", 22);
    ASSERT_TRUE (peer->waitForElements (1));
    // How many of the threads' messages arrived is not known, so a count cannot tell when the last
    // send is in. Its "loaded" text differs from their "setpattern" ones and serves as the mark to
    // wait for.
    ASSERT_TRUE (pumpMessagesUntil (
        [&] { return peer->getDescriptions().contains (linkText ("s:values s:loaded i:22")); }));

    for (const auto& element : peer->getElements())
    {
        ASSERT_TRUE (element.isMessage());
        // The threads' messages and the final one share a form, two texts and one number, so a
        // single size check covers them whatever their order.
        EXPECT_EQ (element.getMessage().size(), 3) << describe (element);
    }
}
} // namespace varnix::test
