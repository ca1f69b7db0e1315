#pragma once

#include "maxlink/LinkMessageDecoder.h"
#include "maxlink/OscDeviceLink.h"

#include "support/TestSockets.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <functional>
#include <string>
#include <vector>

namespace juce
{
// JUCE's own step of its message loop; runDispatchLoopUntil needs modal loops,
// which the plug-in build leaves off.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace varnix::test
{
/** A message's arguments, written short in the tables of messages: text, int32, float32. */
inline juce::OSCArgument s (const char* text)
{
    return juce::OSCArgument (juce::String (text));
}

inline juce::OSCArgument i (int value)
{
    return juce::OSCArgument ((juce::int32)value);
}

inline juce::OSCArgument f (float value)
{
    return juce::OSCArgument (value);
}

/** Runs the message loop of this (the message) thread until `done` holds or
    the timeout passes; true when `done` held. */
[[nodiscard]] inline bool pumpMessagesUntil (const std::function<bool()>& done, int timeoutMs = 30000)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32)timeoutMs;

    for (;;)
    {
        while (juce::dispatchNextMessageOnSystemQueue (true))
            if (done())
                return true;

        if (done())
            return true;

        if (juce::Time::getMillisecondCounter() > end)
            return false;

        juce::Thread::sleep (1);
    }
}

/** One OSC message in a readable, comparable form: the address, then each
    argument as type tag and value ("s:mapping i:3 f:0.5"). */
inline juce::String describe (const juce::OSCMessage& message)
{
    juce::String text = message.getAddressPattern().toString();

    for (const auto& argument : message)
    {
        text << " ";

        if (argument.isString())
            text << "s:" << argument.getString();
        else if (argument.isInt32())
            text << "i:" << argument.getInt32();
        else if (argument.isFloat32())
            text << "f:" << argument.getFloat32();
        else
            text << juce::String::charToString ((juce::juce_wchar)argument.getType()) << ":?";
    }

    return text;
}

inline juce::String describe (const juce::OSCBundle& bundle);

inline juce::String describe (const juce::OSCBundle::Element& element)
{
    return element.isMessage() ? describe (element.getMessage()) : describe (element.getBundle());
}

inline juce::String describe (const juce::OSCBundle& bundle)
{
    juce::StringArray parts;

    for (const auto& element : bundle)
        parts.add (describe (element));

    const auto tag = bundle.getTimeTag().isImmediately() ? "immediately" : "timed";
    return "bundle(" + juce::String (tag) + ") [" + parts.joinIntoString (" | ") + "]";
}

/** The Max device as the test plays it: listens where the device listens
    (2 x id + 6000 on 127.0.0.1) and sends to the plug-in's port above it,
    with JUCE's OSC classes, or raw datagrams for malformed input. */
class DevicePeer : private juce::OSCReceiver::Listener<juce::OSCReceiver::RealtimeCallback>
{
public:
    explicit DevicePeer (float deviceId) : DevicePeer (OscDeviceLink::portsForDeviceId (deviceId)) {}

    explicit DevicePeer (OscDeviceLink::Ports portsToUse) : ports (portsToUse)
    {
        // Not reusable, so that a port another test process holds is noticed.
        listenSocket.setEnablePortReuse (false);
        listening = listenSocket.bindToPort (ports.send, LinkMessage::host);

        // Room for a burst from several threads even when this thread is slow to read.
        const int bufferSize = 1 << 20;
        testsupport::setReceiveBufferSize (listenSocket.getRawSocketHandle(), bufferSize);

        receiver.addListener (this);

        if (listening)
            receiver.connectToSocket (listenSocket);

        sendSocket.bindToPort (0, LinkMessage::host);
        sender.connectToSocket (sendSocket, LinkMessage::host, ports.receive);
    }

    ~DevicePeer() override
    {
        listenSocket.shutdown();
        receiver.disconnect();
        receiver.removeListener (this);
    }

    bool isListening() const noexcept { return listening; }

    bool send (const juce::OSCMessage& message) { return sender.send (message); }
    bool send (const juce::OSCBundle& bundle) { return sender.send (bundle); }

    bool sendRaw (const void* data, int size)
    {
        return sendSocket.write (LinkMessage::host, ports.receive, data, size) == size;
    }

    /** Waits (without running the message loop) until `count` elements arrived. */
    bool waitForElements (size_t count, int timeoutMs = 30000)
    {
        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32)timeoutMs;

        while (numElements() < count)
        {
            if (juce::Time::getMillisecondCounter() > end)
                return false;

            juce::Thread::sleep (1);
        }

        return true;
    }

    size_t numElements() const
    {
        const juce::ScopedLock sl (lock);
        return elements.size();
    }

    std::vector<juce::OSCBundle::Element> getElements() const
    {
        const juce::ScopedLock sl (lock);
        return elements;
    }

    juce::StringArray getDescriptions() const
    {
        juce::StringArray texts;

        for (const auto& element : getElements())
            texts.add (describe (element));

        return texts;
    }

    const OscDeviceLink::Ports ports;

private:
    void oscMessageReceived (const juce::OSCMessage& message) override
    {
        const juce::ScopedLock sl (lock);
        elements.emplace_back (message);
    }

    void oscBundleReceived (const juce::OSCBundle& bundle) override
    {
        const juce::ScopedLock sl (lock);
        elements.emplace_back (bundle);
    }

    juce::DatagramSocket listenSocket { false };
    juce::DatagramSocket sendSocket { false };
    juce::OSCReceiver receiver;
    juce::OSCSender sender;
    bool listening = false;

    juce::CriticalSection lock;
    std::vector<juce::OSCBundle::Element> elements;
};

/** Records every handler call as a line of text and checks, for every call,
    the promises the decoder makes: message thread, indices in range. */
struct RecordingHandler : LinkMessageHandler
{
    juce::StringArray calls;
    std::vector<PatternParamsMessage> params;
    std::vector<ParameterInfoMessage> parameterInfos;
    int callsOffMessageThread = 0;
    int promisesBroken = 0;

    void note (const juce::String& call)
    {
        if (!juce::MessageManager::existsAndIsCurrentThread())
            ++callsOffMessageThread;

        calls.add (call);
    }

    void checkTrack0 (int track0)
    {
        if (track0 < 0 || track0 > 7)
            ++promisesBroken;
    }

    static juce::String yesNo (bool b) { return b ? "1" : "0"; }

    void paramsReceived (const PatternParamsMessage& m) override
    {
        if (!DeviceStoredValue::isUserPattern (m.patternNumber) || m.cells.empty() || m.cells.size() > 1059)
            ++promisesBroken;

        params.push_back (m);
        note ("params " + juce::String (m.patternNumber) + (m.isEditCopy ? " edit " : " pattern ") +
              juce::String ((int)m.cells.size()));
    }

    void patternChangeModeReceived (int v) override { note ("patternChangeMode " + juce::String (v)); }

    void midiModeReceived (const MidiModeMessage& m) override
    {
        juce::String text = "midiMode " + juce::String (m.count) + ":";

        for (int i = 0; i < m.count; ++i)
            text << " " << m.values[(size_t)i];

        note (text);
    }

    void midiThruReceived (const MidiThruMessage& m) override
    {
        juce::String text = "midiThru " + juce::String (m.count) + ":";

        for (int i = 0; i < m.count; ++i)
            text << " " << yesNo (m.kinds[(size_t)i]);

        note (text);
    }

    void midiMappingReceived (const juce::StringArray& records) override
    {
        note ("midiMapping [" + records.joinIntoString ("|") + "]");
    }

    void muteNotesReceived (bool on) override { note ("muteNotes " + yesNo (on)); }
    void muteAutomationReceived (bool on) override { note ("muteAutomation " + yesNo (on)); }

    void midiCcReceived (int t, int v) override
    {
        checkTrack0 (t);
        note ("midiCc " + juce::String (t) + " " + juce::String (v));
    }

    void midiInfoReceived (int t, const juce::String& text) override
    {
        checkTrack0 (t);
        note ("midiInfo " + juce::String (t) + " [" + text + "]");
    }

    void automationModeReceived (int t, int m) override
    {
        checkTrack0 (t);
        note ("automationMode " + juce::String (t) + " " + juce::String (m));
    }

    void paramInitValueReceived (int t, float x) override
    {
        checkTrack0 (t);
        note ("paramInitValue " + juce::String (t) + " " + juce::String (x));
    }

    void automationDeviceIdReceived (int t, int v) override
    {
        checkTrack0 (t);
        note ("automationDeviceId " + juce::String (t) + " " + juce::String (v));
    }

    void automationDeviceInfoReceived (int t, const juce::String& text) override
    {
        checkTrack0 (t);
        note ("automationDeviceInfo " + juce::String (t) + " [" + text + "]");
    }

    void trackInfoReceived (const TrackInfoMessage& m) override
    {
        note ("trackInfo [" + m.name + "] " + juce::String (m.colourValue) + " " +
              juce::String::toHexString ((juce::int64)m.opaqueArgb()));
    }

    void enableEditorReceived() override { note ("enableEditor"); }
    void parameterIdReceived (int id) override { note ("parameterId " + juce::String (id)); }

    void parameterInfoReceived (const ParameterInfoMessage& m) override
    {
        if (m.track < 1 || m.track > 8)
            ++promisesBroken;

        parameterInfos.push_back (m);
        note ("parameterInfo " + juce::String (m.track) + " " + juce::String (m.parameterId) + " [" +
              m.text1 + "|" + m.text2 + "|" + m.text3 + "] " + juce::String (m.minimum) + " " +
              juce::String (m.maximum) + " " + juce::String (m.value) + " " + juce::String (m.flag));
    }

    void setHoldReceived (bool on) override { note ("setHold " + yesNo (on)); }
    void setMuteReceived (bool on) override { note ("setMute " + yesNo (on)); }
    void setPatternReceived (int p) override { note ("setPattern " + juce::String (p)); }
    void maxVersionReceived (int v) override { note ("maxVersion " + juce::String (v)); }
};

/** A message to the plug-in's address with the given arguments. */
inline juce::OSCMessage deviceMessage (std::initializer_list<juce::OSCArgument> arguments,
                                       const char* address = LinkMessage::address)
{
    juce::OSCMessage message { juce::OSCAddressPattern (address) };

    for (const auto& argument : arguments)
        message.addArgument (argument);

    return message;
}

/** A minimal OSC encoder, so that the test can damage datagrams byte by byte. */
struct Datagram
{
    juce::MemoryBlock bytes;

    Datagram& string (const juce::String& text)
    {
        bytes.append (text.toRawUTF8(), text.getNumBytesAsUTF8());

        const auto padding = 4 - (text.getNumBytesAsUTF8() % 4);
        const char zeros[4] = {};
        bytes.append (zeros, padding);
        return *this;
    }

    /** Bytes as they stand (any encoding), NUL-terminated and padded. */
    Datagram& rawString (const std::string& text)
    {
        bytes.append (text.data(), text.size());

        const auto padding = 4 - (text.size() % 4);
        const char zeros[4] = {};
        bytes.append (zeros, padding);
        return *this;
    }

    Datagram& int32 (juce::int32 value)
    {
        const auto bigEndian = juce::ByteOrder::swapIfLittleEndian ((juce::uint32)value);
        bytes.append (&bigEndian, 4);
        return *this;
    }

    Datagram& raw (const juce::MemoryBlock& block)
    {
        bytes.append (block.getData(), block.getSize());
        return *this;
    }
};

/** A link connected for a device id, its handler, and the peer playing the device.

    Test processes may run in parallel, so unless a test names its device id,
    the fixture takes the first id from one derived from the test's name on
    whose two ports neither the peer nor the link finds another socket. */
struct LinkFixture : ::testing::Test
{
    LinkFixture() = default;
    explicit LinkFixture (float fixedDeviceId) : deviceId (fixedDeviceId), deviceIdIsFixed (true) {}

    void SetUp() override
    {
        link.setMessageHandler (&handler);

        if (!deviceIdIsFixed)
        {
            const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
            const auto name = juce::String (test->test_suite_name()) + "." + test->name();
            deviceId = (float)(100 + (int)((juce::uint32)name.hashCode() % 800u));
        }

        // A fixed id waits for its ports (another test process may hold them for a
        // moment); any other id moves on to the next one.
        for (int attempt = 0; attempt < (deviceIdIsFixed ? 200 : 50); ++attempt)
        {
            peer = std::make_unique<DevicePeer> (deviceId);

            if (peer->isListening() && link.connectToDevice (deviceId))
                return;

            link.disconnect();
            peer.reset();

            if (deviceIdIsFixed)
                juce::Thread::sleep (100);
            else
                deviceId += 1.0f;
        }

        FAIL() << "no free ports for device id " << deviceId;
    }

    /** Sends a marker through the link's receiver and runs the message loop until
        it was handled: everything the peer sent before has been handled too. */
    bool sync()
    {
        const int marker = 900000 + ++syncCount;
        const auto expected = "maxVersion " + juce::String (marker);

        if (!peer->send (deviceMessage ({ juce::String ("max-version"), marker })))
            return false;

        if (!pumpMessagesUntil ([&] { return handler.calls.contains (expected); }))
            return false;

        handler.calls.removeString (expected);
        return true;
    }

    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    float deviceId = 0.0f;
    const bool deviceIdIsFixed = false;
    RecordingHandler handler;
    OscDeviceLink link;
    std::unique_ptr<DevicePeer> peer;
    int syncCount = 0;
};
} // namespace varnix::test
