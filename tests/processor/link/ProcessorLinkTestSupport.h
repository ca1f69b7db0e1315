#pragma once

#include "maxlink/LinkTestSupport.h"

#include "platform/Clock.h"
#include "platform/EnvironmentVariables.h"
#include "platform/SpecialFolders.h"
#include "processor/VarnixAudioProcessor.h"
#include "state/AppSettings.h"
#include "state/StoredValues.h"

#include <cstdlib>

namespace juce
{
// Readable failures: GoogleTest finds this by argument-dependent lookup.
inline void PrintTo (const StringArray& texts, std::ostream* os)
{
    *os << "[" << texts.joinIntoString (" || ") << "]";
}
} // namespace juce

namespace varnix::test
{
/** The Max for Live edition as the plug-in builds it (an OscDeviceLink whose messages
    come to the processor), in Live, with a data root of its own, and the peer that
    plays the Max device on the ports of the test's device id. */
struct ProcessorLinkTest : ::testing::Test
{
    ProcessorLinkTest() = default;
    explicit ProcessorLinkTest (int fixedDeviceId) : deviceId (fixedDeviceId), deviceIdIsFixed (true) {}

    void SetUp() override
    {
        dataRoot.createDirectory();
        platform::setEnvironmentVariable (platform::dataRootVariable, dataRoot.getFullPathName());

        processor = std::make_unique<VarnixAudioProcessor> (VarnixAudioProcessor::Edition::maxForLive,
                                                            std::make_unique<OscDeviceLink>());
        // Start-up read the settings from the (empty) database; the tests choose.
        getAppSettings().instantPatternSave.set (false);

        if (!deviceIdIsFixed)
        {
            const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
            const auto name = juce::String (test->test_suite_name()) + "." + test->name();
            deviceId = 100 + (int)((juce::uint32)name.hashCode() % 800u);
        }

        // Test processes run in parallel: a fixed id waits for its ports, any other
        // moves on to the next free id.
        const auto giveUpAt = juce::Time::getMillisecondCounter() + 20000;

        for (;;)
        {
            peer = std::make_unique<DevicePeer> ((float)deviceId);

            if (peer->isListening() && portIsFree (peer->ports.receive))
                return;

            peer.reset();

            if (juce::Time::getMillisecondCounter() > giveUpAt)
                break;

            if (deviceIdIsFixed)
                juce::Thread::sleep (100);
            else
                ++deviceId;
        }

        FAIL() << "no free ports for device id " << deviceId;
    }

    void TearDown() override
    {
        processor.reset();
        peer.reset();
        platform::clearTimeOverride();
        platform::removeEnvironmentVariable (platform::dataRootVariable);
        dataRoot.deleteRecursively();
    }

    static bool portIsFree (int port)
    {
        juce::DatagramSocket probe (false);
        probe.setEnablePortReuse (false);
        return probe.bindToPort (port, LinkMessage::host);
    }

    /** What the device writes when it loads the plug-in. */
    void setDeviceIdParameter (int id)
    {
        auto* parameter = processor->getParameterState().getParameter ("deviceid");
        ASSERT_NE (parameter, nullptr);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 ((float)id));
    }

    /** Runs the message loop until the peer holds `count` elements. */
    bool receive (size_t count, int timeoutMs = 10000)
    {
        return pumpMessagesUntil ([&] { return peer->numElements() >= count; }, timeoutMs);
    }

    /** The device's marker: a "trackinfo" with a name of its own, sent after whatever the
        peer sent before. The link hands received messages on in the order they came, so
        once the processor holds the name, everything sent before it has been handled. */
    bool deviceMessagesHandled()
    {
        const auto name = "marker " + juce::String (++markers);
        auto marker = deviceMessage ({ s ("trackinfo") });
        marker.addString (name);
        marker.addString ("0");
        return peer->send (marker)
               && pumpMessagesUntil ([&] { return processor->getTrackInfo().trackName == name; });
    }

    /** The processor's marker: its queued requests handled, it sends a message of its own;
        once that arrives, the peer holds everything the processor sent before it. Returns
        the index of the marker among the peer's elements, or -1 when it did not arrive. */
    int processorMarkerArrived()
    {
        processor->drainRequests();
        const auto marker = "s:marker s:m" + juce::String (++markers);
        processor->getDeviceSession().sendLinkMessage ("marker", "m" + juce::String (markers));
        int index = -1;
        const bool arrived = pumpMessagesUntil (
            [&]
            {
                const auto texts = peer->getDescriptions();
                for (int n = 0; n < texts.size() && index < 0; ++n)
                    if (texts[n].endsWith (marker))
                        index = n;
                return index >= 0;
            });
        return arrived ? index : -1;
    }

    /** What the peer received from element `first` on, before the processor's marker,
        which is sent now (and stays among the elements). */
    juce::StringArray receivedBeforeMarker (size_t first)
    {
        const int marker = processorMarkerArrived();

        if (marker < 0)
            return { "<the marker did not arrive>" };

        juce::StringArray texts;
        const auto all = peer->getDescriptions();

        for (int n = (int)first; n < marker; ++n)
            texts.add (all[n]);

        return texts;
    }

    /** Waits until the processor's background thread has run a whole round begun after this
        call, then handles what that round asked of the message thread. */
    bool backgroundRoundPassed()
    {
        // The round under way may have begun before the call; the one after it has not.
        const auto target = processor->getDeviceSession().getBackgroundRoundsCompleted() + 2;

        if (!pumpMessagesUntil ([&] { return processor->getDeviceSession().getBackgroundRoundsCompleted() >= target; }))
            return false;

        processor->drainRequests();
        return true;
    }

    juce::StringArray receivedSince (size_t first) const
    {
        juce::StringArray texts;
        const auto elements = peer->getElements();

        for (size_t n = first; n < elements.size(); ++n)
            texts.add (describe (elements[n]));

        return texts;
    }

    /** Connects on the device id, then plays the device's part of the handshake:
        "max-version", then "enableeditor"; everything received is cleared. */
    void connectAndEnable (int version = 61)
    {
        setDeviceIdParameter (deviceId);
        ASSERT_TRUE (receive (2));
        ASSERT_TRUE (peer->send (deviceMessage ({ s ("max-version"), i (version) })));
        ASSERT_TRUE (peer->send (deviceMessage ({ s ("enableeditor") })));
        ASSERT_TRUE (pumpMessagesUntil ([&] { return processor->getDeviceSession().isDeviceValuesLoaded(); }));
        // "loaded" and the request for the edit copy.
        ASSERT_TRUE (receive (4));
        alreadySeen = peer->numElements();
    }

    /** A pattern block as the device stores it: the default pattern's cells under
        pattern number `pattern`, with `layout`, and a root note of its own. */
    std::vector<float> deviceBlock (int pattern, int layout, int rootNote) const
    {
        std::vector<float> cells;

        for (int c = 0; c < PatternStore::numCells; ++c)
            cells.push_back (processor->getPatternStore().get (PatternStore::defaultBlock, c));

        auto setCell = [&] (const juce::Identifier& id, float value)
        { cells[(size_t)slotOffsetFor (id)] = value; };

        setCell (StateIds::patternNo, toStoredValue (StateIds::patternNo, pattern));
        setCell (StateIds::layout, toStoredValue (StateIds::layout, layout));
        setCell (StateIds::rootNote, toStoredValue (StateIds::rootNote, rootNote));
        return cells;
    }

    static juce::OSCMessage paramsMessage (const std::vector<float>& cells)
    {
        auto message = deviceMessage ({ s ("params") });

        for (auto cell : cells)
            message.addFloat32 (cell);

        return message;
    }

    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    juce::File dataRoot = juce::File::getSpecialLocation (juce::File::tempDirectory)
                              .getChildFile ("varnix-link-test-" + juce::Uuid().toString());
    int deviceId = 0;
    const bool deviceIdIsFixed = false;
    std::unique_ptr<VarnixAudioProcessor> processor;
    std::unique_ptr<DevicePeer> peer;
    size_t alreadySeen = 0;
    int markers = 0;
};
} // namespace varnix::test
