// A whole session with the Max device: the test plays the device as a real OSC
// peer on 127.0.0.1 and the processor talks to it through the link the Max for
// Live plug-in builds.

#include "ProcessorLinkTestSupport.h"

namespace varnix::test
{
namespace
{
    juce::String text (const char* arguments)
    {
        return juce::String ("/varnix ") + arguments;
    }

    /** The messages of a bundle, or the message itself. */
    std::vector<juce::OSCMessage> messagesOf (const juce::OSCBundle::Element& element)
    {
        if (element.isMessage())
            return { element.getMessage() };

        std::vector<juce::OSCMessage> messages;

        for (const auto& inner : element.getBundle())
            if (inner.isMessage())
                messages.push_back (inner.getMessage());

        return messages;
    }

    /** The first arguments of a message as text, ignoring the rest (the cells). */
    juce::String head (const juce::OSCMessage& message, int numArguments)
    {
        juce::OSCMessage shortened (message.getAddressPattern());

        for (int k = 0; k < juce::jmin (numArguments, message.size()); ++k)
            shortened.addArgument (message[k]);

        return describe (shortened);
    }
} // namespace

//==============================================================================
struct DeviceSevenSession : ProcessorLinkTest
{
    DeviceSevenSession() : ProcessorLinkTest (7) {}
};

// One test only: device id 7 has one pair of ports, and test processes run in parallel.
TEST_F (DeviceSevenSession, TheMaxDeviceOnPort6014WorksWithThePlugin)
{
    ASSERT_EQ (peer->ports.send, 6014);
    ASSERT_FALSE (getAppSettings().instantPatternSave.get());

    // "deviceid" 7: connect on 6014/6015 and ask the device for its stored data.
    setDeviceIdParameter (7);
    ASSERT_TRUE (receive (2));
    EXPECT_EQ (receivedSince (0), juce::StringArray (text ("s:mapping s:initAutomationMode"),
                                                     text ("s:parameter s:loadPresetData")));
    EXPECT_TRUE (processor->getDeviceSession().isLinkConnected());

    // The device's version and its request for the plug-in.
    ASSERT_TRUE (peer->send (deviceMessage ({ s ("max-version"), i (61) })));
    ASSERT_TRUE (peer->send (deviceMessage ({ s ("enableeditor") })));
    ASSERT_TRUE (receive (4));
    EXPECT_EQ (receivedSince (2), juce::StringArray (text ("s:values s:loaded i:22"),
                                                     text ("s:pattern s:getstoredvalue s:params i:108")));
    EXPECT_TRUE (processor->getDeviceSession().isDeviceLinkReady());
    EXPECT_TRUE (processor->getDeviceSession().isDeviceValuesLoaded());
    EXPECT_TRUE (processor->isRequestRaised (VarnixAudioProcessor::Request::startThreads));
    EXPECT_EQ (processor->getPlayer().linkReady.get(), 1);

    // A stored pattern 3 fills block 3 and is answered with the filled patterns.
    const auto cells = deviceBlock (3, 1, 67);
    ASSERT_TRUE (peer->send (paramsMessage (cells)));
    ASSERT_TRUE (receive (5));
    EXPECT_EQ (receivedSince (4), juce::StringArray (text ("s:patterncontrol i:3")));

    for (int c = 0; c < PatternStore::numCells; ++c)
        ASSERT_EQ (processor->getPatternStore().get (3, c), cells[(size_t)c]) << "cell " << c;

    EXPECT_TRUE (processor->isPatternFilled (3));
    EXPECT_EQ (processor->getSequencerConfig().patternNumber.get(), 1) << "a stored pattern is not loaded by itself";

    // "setpattern" 3 loads it.
    ASSERT_TRUE (peer->send (deviceMessage ({ s ("setpattern"), i (3) })));
    ASSERT_TRUE (pumpMessagesUntil ([&] { return processor->getSequencerConfig().patternNumber.get() == 3; }));
    EXPECT_EQ (processor->getSequencerConfig().rootNote.get(), 67);

    // Storing pattern 5: the bundle, the filled patterns and, with instant save off,
    // the delete of the edit copy.
    const auto before = peer->numElements();
    processor->storePattern (5, true);
    ASSERT_TRUE (receive (before + 3));

    const auto elements = peer->getElements();
    const auto store = messagesOf (elements[before]);
    ASSERT_TRUE (elements[before].isBundle());
    EXPECT_TRUE (elements[before].getBundle().getTimeTag().isImmediately());
    ASSERT_EQ (store.size(), 2u);
    EXPECT_EQ (describe (store[0]), text ("s:pattern s:store s:params i:5"));
    EXPECT_EQ (head (store[1], 4), text ("s:pattern s:setstoredvalue s:params i:5"));
    ASSERT_EQ (store[1].size(), 4 + PatternStore::numCells);

    for (int c = 0; c < PatternStore::numCells; ++c)
    {
        ASSERT_TRUE (store[1][4 + c].isFloat32()) << "cell " << c;
        EXPECT_EQ (store[1][4 + c].getFloat32(), processor->getPatternStore().get (5, c)) << "cell " << c;
    }

    EXPECT_EQ ((int)processor->fromStoredValue (StateIds::patternNo, store[1][4].getFloat32()), 5);
    EXPECT_EQ (describe (elements[before + 1]), text ("s:patterncontrol i:3 i:5"));
    ASSERT_TRUE (elements[before + 2].isBundle());
    EXPECT_EQ (describe (elements[before + 2]),
               "bundle(immediately) [" + text ("s:pattern s:delete i:108") + "]");

    // A device of version 60 cannot keep the plug-in's values.
    const auto beforeOldVersion = peer->numElements();
    ASSERT_TRUE (peer->send (deviceMessage ({ s ("max-version"), i (60) })));
    ASSERT_TRUE (receive (beforeOldVersion + 1));
    EXPECT_EQ (receivedSince (beforeOldVersion), juce::StringArray (text ("s:parameter s:showInvalidMax")));
    EXPECT_FALSE (processor->getDeviceSession().isDeviceLinkReady());
}

//==============================================================================
using DeviceSession = ProcessorLinkTest;

TEST_F (DeviceSession, ThreeMidiThruEditsGiveOneStoreFiveSecondsAfterTheLast)
{
    constexpr std::int64_t t0 = 1'700'000'000'000;
    platform::setTimeOverrideMillis (t0);
    connectAndEnable();

    // As the editor's timer does once it sees the request.
    ASSERT_TRUE (processor->takeRequest (VarnixAudioProcessor::Request::startThreads));
    processor->getDeviceSession().startWorkerThreads();
    ASSERT_TRUE (processor->getDeviceSession().isBackgroundThreadRunning());

    auto& tree = processor->getStateTree();
    tree.setProperty (StateIds::midiThruNotes, 0, nullptr);
    platform::setTimeOverrideMillis (t0 + 1000);
    tree.setProperty (StateIds::midiThruCc, 0, nullptr);
    platform::setTimeOverrideMillis (t0 + 2000);
    tree.setProperty (StateIds::midiThruNotes, 1, nullptr);
    const auto lastEdit = t0 + 2000;
    EXPECT_EQ (processor->getEditStamps().midiThruEditTime.load(), lastEdit);

    auto thruStores = [&]
    {
        int n = 0;

        for (const auto& element : peer->getElements())
            for (const auto& message : messagesOf (element))
                if (head (message, 3) == text ("s:pattern s:setstoredvalue s:midi-thru"))
                    ++n;

        return n;
    };

    // Not yet: 4.9 s after the last edit.
    platform::setTimeOverrideMillis (lastEdit + 4900);
    ASSERT_TRUE (backgroundRoundPassed());
    ASSERT_GE (processorMarkerArrived(), 0);
    EXPECT_EQ (thruStores(), 0);

    platform::setTimeOverrideMillis (lastEdit + 5001);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return thruStores() >= 1; }));
    // Rounds of the thread after it: still one store.
    ASSERT_TRUE (backgroundRoundPassed());
    ASSERT_TRUE (backgroundRoundPassed());
    ASSERT_GE (processorMarkerArrived(), 0);
    EXPECT_EQ (thruStores(), 1);
    EXPECT_EQ (processor->getEditStamps().midiThruEditTime.load(), 0);

    // Notes on, cc off by the edits; the other kinds keep their default, off. In the
    // order notes, aftertouch, pitchbend, modwheel, cc, programchange, consumed.
    const auto kinds = processor->getMidiThruValues();
    EXPECT_EQ (kinds, (std::array<int, 7> { 1, 0, 0, 0, 0, 0, 0 }));
    const juce::String values (" i:1 i:0 i:0 i:0 i:0 i:0 i:0");

    const auto received = receivedSince (alreadySeen);
    EXPECT_TRUE (received.contains ("bundle(immediately) [" + text ("s:pattern s:store s:midi-thru i:108") +
                                    " | " + text ("s:pattern s:setstoredvalue s:midi-thru i:108") + values +
                                    "]"))
        << received.joinIntoString ("\n");
    EXPECT_TRUE (received.contains (text ("s:parameter s:midiThru") + values))
        << received.joinIntoString ("\n");
}
} // namespace varnix::test
