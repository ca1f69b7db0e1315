#include "maxlink/OscDeviceLink.h"

#include "maxlink/LinkMessageDecoder.h"
#include "maxlink/OscPacketReader.h"

#include <mutex>

namespace varnix
{
namespace
{
    using Category = LinkMessage::Category;
    using Command = LinkMessage::Command;

    juce::OSCMessage linkMessage()
    {
        return juce::OSCMessage (juce::OSCAddressPattern (LinkMessage::address));
    }

    juce::OSCMessage linkMessage (const juce::String& category, const juce::String& command)
    {
        auto message = linkMessage();
        message.addString (category);
        message.addString (command);
        return message;
    }

    juce::OSCMessage storedValueMessage (const char* command, const juce::String& key, int slot)
    {
        auto message = linkMessage (Category::pattern, command);
        message.addString (key);
        message.addInt32 (slot);
        return message;
    }

    // Every bundle of the device protocol carries the time tag "immediately".
    juce::OSCBundle immediateBundle()
    {
        return juce::OSCBundle (juce::OSCTimeTag::immediately);
    }
} // namespace

//==============================================================================
struct OscDeviceLink::ReceivedPacket : juce::Message
{
    explicit ReceivedPacket (std::unique_ptr<juce::OSCBundle::Element> packet) : content (std::move (packet))
    {
    }

    const std::unique_ptr<juce::OSCBundle::Element> content;
};

class OscDeviceLink::ReceiverThread : public juce::Thread
{
public:
    explicit ReceiverThread (OscDeviceLink& linkToPostTo) : juce::Thread ("JUCE OSC server"), link (linkToPostTo)
    {
        // The wakes' own socket, on the loopback address like the link's.
        (void)wakeSocket.bindToPort (0, LinkMessage::host);
    }

    ~ReceiverThread() override
    {
        signalThreadShouldExit();
        {
            const std::lock_guard<std::mutex> lock (socketLock);
            wakeLocked();
        }
        stopThread (-1);
    }

    /** Makes the thread receive on receivePort from now on (0: on no port). The port is
        bound here, so the answer is known at once; the thread itself changes over to the
        new socket and closes the one it had. The calling thread never waits for the
        thread's poll: it is woken with a datagram to the port it waits on (should that be
        lost, the poll's time-out ends the wait a little later). A port the thread is on, or
        is about to change to, is kept as it is: nothing the device sends meanwhile is lost.
        True when the thread receives, or is about to receive, on receivePort. */
    bool listenOn (int receivePort)
    {
        const std::lock_guard<std::mutex> lock (socketLock);

        const int portAfterChange = changePending ? offeredPort : activePort;

        if (receivePort == portAfterChange)
            return receivePort != 0;

        if (changePending && receivePort == activePort)
        {
            // Back to the port in use before the thread changed over: it stays there.
            offered.reset();
            offeredPort = 0;
            changePending = false;
            return true;
        }

        std::unique_ptr<juce::DatagramSocket> socket;

        if (receivePort != 0)
        {
            socket = std::make_unique<juce::DatagramSocket> (false);
            // JUCE makes datagram sockets reusable; then a second bind of the port (another
            // instance with the same device id) would succeed and take over the device's
            // messages. Without reuse the port is one link's, and a taken port fails here.
            socket->setEnablePortReuse (false);

            if (!socket->bindToPort (receivePort, LinkMessage::host))
                socket.reset();
        }

        const bool bound = socket != nullptr;
        offered = std::move (socket);
        offeredPort = bound ? receivePort : 0;

        if (offeredPort != activePort)
        {
            changePending = true;
            wakeLocked();
        }
        else
        {
            changePending = false;
        }

        return bound;
    }

    void run() override
    {
        // The largest datagram UDP carries.
        constexpr int bufferSize = 65535;
        juce::HeapBlock<char> buffer (bufferSize);

        while (!threadShouldExit())
        {
            if (changePending.load())
            {
                // Closed here, on the thread that waits on it: nobody else waits for the
                // wait. Under the lock, so the port is free when a change next looks.
                const std::lock_guard<std::mutex> lock (socketLock);

                // Looked at again under the lock: a change back may have withdrawn it.
                if (changePending.load())
                {
                    active = std::move (offered);
                    activePort = offeredPort;
                    offeredPort = 0;
                    changePending = false;
                }
            }

            if (active == nullptr)
            {
                wakeEvent.wait (100);
                continue;
            }

            const int ready = active->waitUntilReady (true, 100);

            if (ready < 0)
            {
                // The socket failed: it is let go, so that the next change binds the port anew.
                const std::lock_guard<std::mutex> lock (socketLock);

                if (!changePending.load())
                {
                    active.reset();
                    activePort = 0;
                }

                continue;
            }

            if (ready == 0 || changePending.load() || threadShouldExit())
                continue;

            const int bytesRead = active->read (buffer.get(), bufferSize, false);

            if (bytesRead <= 0 || threadShouldExit())
                continue;

            // What the old port still had when a change came is not posted, unless the
            // change was withdrawn (back to this port) meanwhile.
            if (changePending.load())
            {
                const std::lock_guard<std::mutex> lock (socketLock);

                if (changePending.load())
                    continue;
            }

            if (auto packet = OscPacketReader::read (buffer.get(), (size_t)bytesRead))
                link.postMessage (new ReceivedPacket (std::move (packet)));
        }

        const std::lock_guard<std::mutex> lock (socketLock);
        active.reset();
        offered.reset();
        activePort = offeredPort = 0;
    }

private:
    /** Ends the thread's current wait: the idle one on the event, or the poll of its port
        with a one-byte datagram (an OSC packet it cannot be, so it is never posted). */
    void wakeLocked()
    {
        wakeEvent.signal();

        if (activePort != 0)
        {
            const char wake = 0;
            (void)wakeSocket.write (LinkMessage::host, activePort, &wake, 1);
        }
    }

    OscDeviceLink& link;
    juce::DatagramSocket wakeSocket { false };
    juce::WaitableEvent wakeEvent;

    // Held by the calling thread for a change and by this thread to take a change over or
    // to close a socket, never for the wait.
    std::mutex socketLock;
    std::unique_ptr<juce::DatagramSocket> active; // this thread's; replaced and closed under socketLock
    int activePort = 0;                           // guarded by socketLock
    std::unique_ptr<juce::DatagramSocket> offered; // guarded by socketLock
    int offeredPort = 0;                           // guarded by socketLock
    // Set under socketLock; read without it by this thread between waits.
    std::atomic<bool> changePending { false };
};

OscDeviceLink::OscDeviceLink() = default;

OscDeviceLink::~OscDeviceLink()
{
    const juce::ScopedLock sl (linkLock);
    disconnectLocked();

    // The thread holds this link: it ends before the link goes. It is woken, so this waits
    // for its end only, not for its poll.
    receiverThread.reset();
}

void OscDeviceLink::setMessageHandler (LinkMessageHandler* handlerToUse) noexcept
{
    handler = handlerToUse;
}

bool OscDeviceLink::connect (int newSendPort, int newReceivePort)
{
    const juce::ScopedLock sl (linkLock);

    connected = false;
    sendPort = newSendPort;
    receivePort = newReceivePort;

    // One receiver thread for the link's life, started with the first connection: a change
    // of ports only hands it the new one (starting a thread is costly on Windows).
    if (receiverThread == nullptr)
        receiverThread = std::make_unique<ReceiverThread> (*this);

    const bool receiverBound = receiverThread->listenOn (newReceivePort);

    if (receiverBound && !receiverThread->isThreadRunning())
        receiverThread->startThread();

    // The sender's socket stays from one connection to the next; only its target changes.
    sender.disconnect();

    if (senderSocket == nullptr)
    {
        auto newSenderSocket = std::make_unique<juce::DatagramSocket> (false);

        if (newSenderSocket->bindToPort (0, LinkMessage::host))
            senderSocket = std::move (newSenderSocket);
    }

    const bool senderReady = senderSocket != nullptr && sender.connectToSocket (*senderSocket, LinkMessage::host, newSendPort);

    connected = receiverBound && senderReady;
    return connected.load();
}

bool OscDeviceLink::connectToDevice (float deviceIdValue)
{
    const auto ports = portsForDeviceId (deviceIdValue);
    return connect (ports.send, ports.receive);
}

void OscDeviceLink::disconnect()
{
    const juce::ScopedLock sl (linkLock);
    disconnectLocked();
}

void OscDeviceLink::disconnectLocked()
{
    connected = false;

    // The thread closes its port itself, a moment later; nobody waits for it.
    if (receiverThread != nullptr)
        (void)receiverThread->listenOn (0);

    sender.disconnect();
}

//==============================================================================
template <typename Content> bool OscDeviceLink::sendContent (const Content& content)
{
    const juce::ScopedLock sl (linkLock);

    if (!connected.load())
        return false;

    return sender.send (content);
}

bool OscDeviceLink::send (const juce::OSCMessage& message)
{
    return sendContent (message);
}

bool OscDeviceLink::send (const juce::OSCBundle& bundle)
{
    return sendContent (bundle);
}

void OscDeviceLink::sendMessage (const juce::String& category, const juce::String& command)
{
    send (linkMessage (category, command));
}

void OscDeviceLink::sendMessage (const juce::String& category, const juce::String& command, int value)
{
    auto message = linkMessage (category, command);
    message.addInt32 (value);
    send (message);
}

void OscDeviceLink::sendStorePreset (const juce::String& name, int index, float value)
{
    auto message = linkMessage (Category::parameter, Command::storePreset);
    message.addString (name);
    message.addInt32 (index);
    message.addFloat32 (value);
    message.addInt32 (DevicePreset::trackBase);
    send (message);
}

void OscDeviceLink::sendStorePreset (const juce::String& name, int index, const juce::String& text)
{
    auto message = linkMessage (Category::parameter, Command::storePreset);
    message.addString (name);
    message.addInt32 (index);
    message.addString (text);
    message.addInt32 (DevicePreset::trackBase);
    send (message);
}

void OscDeviceLink::sendStorePreset (const juce::String& name, int index, int value, int base)
{
    auto message = linkMessage (Category::parameter, Command::storePreset);
    message.addString (name);
    message.addInt32 (index);
    message.addInt32 (value);
    message.addInt32 (base);
    send (message);
}

void OscDeviceLink::sendAutomationMode (int track, int code)
{
    auto message = linkMessage (Category::mapping, Command::automationMode);
    message.addInt32 (track);
    message.addInt32 (code);
    send (message);
}

void OscDeviceLink::sendPatternBlock (int slot, bool skipStore, const float* cells, int numCells)
{
    auto bundle = immediateBundle();

    if (!skipStore)
        bundle.addElement (storedValueMessage (Command::store, DeviceStoredValue::params, slot));

    auto values = storedValueMessage (Command::setStoredValue, DeviceStoredValue::params, slot);

    if (cells != nullptr)
        for (int c = 0; c < numCells; ++c)
            values.addFloat32 (cells[c]);

    bundle.addElement (values);
    send (bundle);
}

void OscDeviceLink::sendDeletePattern (int slot)
{
    auto message = linkMessage (Category::pattern, Command::deleteStored);
    message.addInt32 (slot);

    auto bundle = immediateBundle();
    bundle.addElement (message);
    send (bundle);
}

void OscDeviceLink::sendPatternControl (const int* patterns, int count)
{
    auto message = linkMessage();
    message.addString (Category::patternControl);

    if (patterns != nullptr)
        for (int i = 0; i < count; ++i)
            message.addInt32 (patterns[i]);

    send (message);
}

void OscDeviceLink::sendGetStoredValue (const juce::String& key, int slot)
{
    send (storedValueMessage (Command::getStoredValue, key, slot));
}

void OscDeviceLink::sendMidiThruParameter (const std::array<int, DeviceStoredValue::numMidiThruKinds>& kinds)
{
    auto message = linkMessage (Category::parameter, Command::midiThru);

    for (auto k : kinds)
        message.addInt32 (k);

    send (message);
}

void OscDeviceLink::sendStoredValue (const juce::String& key, int slot, const juce::OSCMessage& values)
{
    auto message = storedValueMessage (Command::setStoredValue, key, slot);

    for (const auto& argument : values)
        message.addArgument (argument);

    auto bundle = immediateBundle();
    bundle.addElement (storedValueMessage (Command::store, key, slot));
    bundle.addElement (message);
    send (bundle);
}

void OscDeviceLink::sendStoreMidiThru (const std::array<int, DeviceStoredValue::numMidiThruKinds>& kinds)
{
    auto values = linkMessage();

    for (auto k : kinds)
        values.addInt32 (k);

    sendStoredValue (DeviceStoredValue::midiThru, DeviceStoredValue::globalSlot, values);
}

void OscDeviceLink::sendStoreMidiMode (
    const std::array<int, DeviceStoredValue::numMidiModeValues>& modeValues)
{
    auto values = linkMessage();

    for (auto v : modeValues)
        values.addInt32 (v);

    sendStoredValue (DeviceStoredValue::midiMode, DeviceStoredValue::globalSlot, values);
}

void OscDeviceLink::sendStoreMidiMapping (int count, const juce::StringArray& records)
{
    auto values = linkMessage();
    values.addInt32 (count);

    for (const auto& record : records)
        values.addString (record);

    sendStoredValue (DeviceStoredValue::midiMapping, DeviceStoredValue::globalSlot, values);
}

//==============================================================================
void OscDeviceLink::handleMessage (const juce::Message& message)
{
    const auto* packet = dynamic_cast<const ReceivedPacket*> (&message);

    if (packet == nullptr || packet->content == nullptr || handler == nullptr)
        return;

    if (packet->content->isMessage())
        LinkMessageDecoder::handleMessage (packet->content->getMessage(), *handler);
    else
        LinkMessageDecoder::handleBundle (packet->content->getBundle(), *handler);
}
} // namespace varnix
