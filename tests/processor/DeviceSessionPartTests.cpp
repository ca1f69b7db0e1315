// The device session on its own: the engine's parts, a state bridge, a recording
// link and an owner that records what the session asks of it, no processor.

#include "ProcessorTestSupport.h"

#include "engine/KeyboardState.h"
#include "platform/Clock.h"
#include "processor/DeviceSession.h"
#include "processor/MidiLearnCapture.h"
#include "processor/StateBridge.h"
#include "processor/TrackInfo.h"
#include "state/StateIdentifiers.h"

namespace varnix::test
{
namespace
{
// Drives a DeviceSession through its message and edit calls and reads the outcome in three places:
// the text log the link writes, the loads the owner is asked for, and the requests and stamps in
// the events. The fixture holds the parts the session works on and sets the link state by hand, so
// no handshake is needed. Two tests run the background thread against a pinned clock and wait on
// its round count before they look.
struct SilentOutlet final : StateBridge::Outlet
{
    void sendDeviceValue (const juce::String&, int) override {}
    void storeDevicePreset (const juce::String&, int, int, int) override {}
    void storeDevicePreset (const juce::String&, int, const juce::String&) override {}
    void sendAutomationMode (int, int) override {}
    void midiModeEdited() override {}
    void midiThruEdited() override {}
    void patternEdited() override {}
    void mappingInfoChanged (int) override {}
    bool isSequencerPlaying() const noexcept override { return false; }
};

struct RecordingOwner final : DeviceSession::Owner
{
    bool loadPattern (int pattern, bool storeModifiedFirst, int patternNumber) override
    {
        // The text is the pattern, an optional store mark, then patternNumber: loadPattern (3,
        // false, 0) is logged as "3 0", and with true it would be "3 store 0".
        loads.add (juce::String (pattern) + (storeModifiedFirst ? " store " : " ") + juce::String (patternNumber));
        return false;
    }
    int getHostPatternParameter() const override { return hostPattern; }
    void deviceAnswered() noexcept override { answered = true; }

    juce::StringArray loads;
    int hostPattern = 1;
    bool answered = false;
};

/** Also records the ports of each connect, and connects. */
class ConnectingLink final : public RecordingDeviceLink
{
public:
    explicit ConnectingLink (juce::StringArray& log) : RecordingDeviceLink (log), sent (log) {}
    bool connect (int sendPort, int receivePort) override
    {
        sent.add ("connect " + juce::String (sendPort) + " " + juce::String (receivePort));
        return true;
    }

private:
    // A reference, so the array has to outlive the link, which the session owns. The fixture
    // declares it before the session and thus destroys it after.
    juce::StringArray& sent;
};

struct DeviceSessionPart : ::testing::Test
{
    explicit DeviceSessionPart (bool withDevice = true) : session (withDevice, parts(), owner)
    {
        bridge.seed();
        session.setHostKind (HostKind::live);
        session.setDeviceLinkForTesting (std::make_unique<ConnectingLink> (sent));
    }

    DeviceSession::Parts parts()
    {
        // Called from the constructor's initialiser list, before the session exists. This works
        // because the members named here are declared above session and are already built; moving
        // session up would hand over unbuilt parts.
        return { config, keyboard, bank, bridge, midiMapping, events, trackInfo, learnedNotes, learnedControllers };
    }

    /** Connected, a device newer than version 60 with an id, editor answered. */
    void makeReady() { session.setLinkStateForTesting (true, 61, 1, true); }

    // Declared first, so JUCE is started before the other members are built and let go after they
    // are gone.
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    SequencerConfig config;
    KeyboardState keyboard;
    PatternBank bank { config };
    SilentOutlet outlet;
    StateBridge bridge { config, keyboard, outlet };
    MidiMappingTable midiMapping;
    // The callback does nothing, so a raised request stays up for the test to take or check.
    ProcessorEvents events { [] (Request) {} };
    TrackInfo trackInfo;
    MidiLearnCapture learnedNotes;
    MidiLearnCapture learnedControllers;
    RecordingOwner owner;
    juce::StringArray sent;
    DeviceSession session;
};

/** Waits for the background thread's rounds, the marker that it looked at everything. */
bool waitForRounds (const DeviceSession& session, std::uint32_t rounds)
{
    // JUCE's own counter, not the platform clock that the callers pin, so the ten-second limit
    // runs on while the test's time stands still.
    const auto giveUpAt = juce::Time::getMillisecondCounter() + 10000;

    while (session.getBackgroundRoundsCompleted() < rounds)
    {
        if (juce::Time::getMillisecondCounter() > giveUpAt)
            return false;

        juce::Thread::sleep (1);
    }

    return true;
}

struct DeviceSessionWithoutDevice : DeviceSessionPart
{
    DeviceSessionWithoutDevice() : DeviceSessionPart (false) {}
};
} // namespace

TEST_F (DeviceSessionPart, TheGatesFollowTheLinkStateTheDeviceVersionAndTheHostKind)
{
    EXPECT_FALSE (session.isLinkConnected());
    // Sending is open here without a link. Once the editor has answered, the same gate asks for a
    // ready link, as the check after version 60 shows.
    EXPECT_TRUE (session.canSendToDevice()) << "before the device's values are loaded";

    session.setLinkStateForTesting (true, 60, 1, true);
    EXPECT_TRUE (session.isLinkConnected());
    EXPECT_FALSE (session.isDeviceLinkReady()) << "version 60 is not ready yet";
    EXPECT_FALSE (session.canSendToDevice());

    makeReady();
    EXPECT_TRUE (session.isDeviceLinkReady());

    // From here on just the host kind changes and the link state stays as makeReady left it, so
    // the gates have to take the host kind into account on each call.
    session.setHostKind (HostKind::max);
    EXPECT_TRUE (session.isLinkConnected());
    EXPECT_FALSE (session.isDeviceLinkReady()) << "stored values go to a device in Live only";

    session.setHostKind (HostKind::other);
    EXPECT_FALSE (session.isLinkConnected());
}

TEST_F (DeviceSessionPart, DeviceIdConnectsOnItsPortsOrLeavesTheConnectToTheMessageThread)
{
    const auto ports = linkPortsForDeviceId (7.0f);

    session.deviceIdChanged (7.0f, false);
    EXPECT_TRUE (sent.isEmpty());
    // take also lowers the request, which lets the last check of this test show that connecting
    // directly raises none.
    EXPECT_TRUE (events.requests.take (Request::connectLink));

    session.deviceIdChanged (7.0f, true);
    ASSERT_GE (sent.size(), 1);
    EXPECT_EQ (sent[0], "connect " + juce::String (ports.send) + " " + juce::String (ports.receive));
    EXPECT_TRUE (session.isLinkConnected());
    EXPECT_EQ (sent.size(), 3) << "connect, then the two start-up messages: " << sent.joinIntoString (" | ");
    EXPECT_FALSE (events.requests.isRaised (Request::connectLink));
}

TEST_F (DeviceSessionPart, SetPatternWaitsForEnableEditorThenAsksTheOwnerToLoad)
{
    session.setLinkStateForTesting (true, 61, 1, false);

    session.setPatternReceived (3);
    EXPECT_TRUE (owner.loads.isEmpty()) << "the device is still sending its patterns";

    session.enableEditorReceived();
    EXPECT_TRUE (owner.answered);
    EXPECT_TRUE (session.isDeviceValuesLoaded());
    EXPECT_TRUE (events.requests.take (Request::startThreads));
    EXPECT_TRUE (sent.contains ("values loaded " + juce::String (LinkMessage::loadedCode)));

    session.setPatternReceived (3);
    // One entry, from the second call: the pattern received before the editor's answer was
    // dropped, not kept for later.
    EXPECT_EQ (owner.loads, juce::StringArray ("3 0"));
}

TEST_F (DeviceSessionPart, AnnouncesAPatternUnlessTheDeviceChoseItThroughTheHostParameter)
{
    makeReady();
    // Announcing 4 while the host parameter already reads 4 stays silent; 5 differs from it and
    // goes out.
    owner.hostPattern = 4;

    session.announcePattern (4);
    EXPECT_TRUE (sent.isEmpty());

    session.announcePattern (5);
    EXPECT_EQ (sent, juce::StringArray ("values setpattern 5"));
}

TEST_F (DeviceSessionPart, ParameterInfoWithFlagZeroMakesTheDeviceValueEveryPatternsDefault)
{
    makeReady();
    const auto& defaultValueId = familyMember (Family::trackDefaultValue, 2);

    ParameterInfoMessage message;
    message.track = 2;
    message.parameterId = 17;
    message.minimum = 0.0f;
    message.maximum = 1.0f;
    message.value = 0.5f;
    message.flag = 0;
    session.parameterInfoReceived (message);

    // The message and the property names count tracks from 1, the config array from 0, so track 2
    // is index 1.
    EXPECT_EQ (config.automationTargets[1].parameterId.get(), 17);
    EXPECT_EQ ((int)bridge.getProperty (familyMember (Family::trackParameterId, 2)), 17);

    // Read back instead of written as 0.5, so the test holds in whatever form the bank keeps the
    // value. The first and last user patterns stand for the whole range, and the device must be
    // sent the same number.
    const float stored = bank.getStoredValue (PatternStore::firstUserPattern, defaultValueId);
    EXPECT_EQ (bank.getStoredValue (PatternStore::lastUserPattern, defaultValueId), stored);
    EXPECT_TRUE (sent.contains ("storepreset " + juce::String (DevicePreset::paramInitValue) + " 1 " +
                                juce::String (stored) + " 100"))
        << sent.joinIntoString (" | ");
}

TEST_F (DeviceSessionWithoutDevice, IgnoresEveryMessageAndSendsNothingWhateverTheLinkState)
{
    // The same state that makes the other fixture ready, so the refusals below come from the
    // missing device alone.
    session.setLinkStateForTesting (true, 61, 1, true);

    EXPECT_FALSE (session.isLinkConnected());
    EXPECT_FALSE (session.isDeviceLinkReady());

    session.setHoldReceived (true);
    session.setMuteReceived (true);
    session.patternChangeModeReceived (3);
    session.paramsReceived ({ 2, false, std::vector<float> (PatternStore::numCells, 0.5f) });
    session.setPatternReceived (2);
    session.enableEditorReceived();
    session.maxVersionReceived (12);
    session.deviceIdChanged (7.0f, true);
    session.announcePattern (5);
    session.storePatternInDevice (1, false, 0);
    session.sendPatternControl();
    session.midiThruEdited();

    EXPECT_EQ ((int)config.hold, 0);
    EXPECT_EQ ((int)config.mute, 0);
    EXPECT_FALSE (bank.isPatternFilled (2));
    EXPECT_TRUE (owner.loads.isEmpty());
    EXPECT_FALSE (owner.answered);
    EXPECT_TRUE (sent.isEmpty()) << sent.joinIntoString (" | ");
    EXPECT_EQ (events.stamps.midiThruEditTime.load(), 0);
    EXPECT_FALSE (events.requests.isRaised (Request::connectLink));
}

TEST_F (DeviceSessionWithoutDevice, TheBackgroundThreadLeavesTheMidiSettingsStampsAlone)
{
    platform::ScopedTimeOverride now (1'000'000);
    events.stamps.midiThruEditTime = 1; // long expired

    // The stamp is set before the threads start, so the first round would already meet it.
    session.startWorkerThreads();
    ASSERT_TRUE (session.isBackgroundThreadRunning());

    // Two whole rounds after the start: the stamp was looked at, or would have been.
    const auto start = session.getBackgroundRoundsCompleted();
    ASSERT_TRUE (waitForRounds (session, start + 2));

    EXPECT_EQ (events.stamps.midiThruEditTime.load(), 1);
    EXPECT_FALSE (events.requests.isRaised (Request::storeMidiThru));
    session.shutdown();
}

TEST_F (DeviceSessionPart, TheBackgroundThreadHandsAnExpiredMidiThruEditOver)
{
    platform::ScopedTimeOverride now (1'000'000);
    events.stamps.midiThruEditTime = 1;

    session.startWorkerThreads();
    const auto start = session.getBackgroundRoundsCompleted();
    ASSERT_TRUE (waitForRounds (session, start + 2));

    // Zero means no edit is waiting: the stamp is cleared when the request goes up, so one edit is
    // handed over once. The storing itself is left to whoever takes the request, and nothing in
    // this fixture does.
    EXPECT_EQ (events.stamps.midiThruEditTime.load(), 0);
    EXPECT_TRUE (events.requests.isRaised (Request::storeMidiThru));
    session.shutdown();
}
} // namespace varnix::test
