#include "maxlink/OscDeviceLink.h"

#include "maxlink/LinkMessageDecoder.h"
#include "maxlink/OscPacketReader.h"

#include <algorithm>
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
    ReceiverThread (OscDeviceLink& linkToPostTo, std::unique_ptr<juce::DatagramSocket> boundSocket, int portBound)
        : juce::Thread ("JUCE OSC server"), port (portBound), link (linkToPostTo), socket (std::move (boundSocket))
    {
    }

    ~ReceiverThread() override
    {
        leave();
        stopThread (-1);
    }

    /** Tells the thread to end and wakes it, without waiting for it: it closes its socket
        itself on its way out. The thread sits in the socket's wait, and JUCE's own close
        (shutdown) waits for that to return, which on Windows is the poll's time-out, not
        the close. So the wake is a datagram to its own port, which ends the wait on every
        system; should it be lost, the poll's time-out ends it a little later. */
    void leave()
    {
        signalThreadShouldExit();

        const std::lock_guard<std::mutex> lock (socketLock);

        if (!socketClosed)
        {
            const char wake = 0;
            socket->write (LinkMessage::host, port, &wake, 1);
        }
    }

    /** True once the thread has closed its socket: the port is free again. */
    bool hasLeft() const
    {
        const std::lock_guard<std::mutex> lock (socketLock);
        return socketClosed;
    }

    const int port;

    void run() override
    {
        // The largest datagram UDP carries.
        constexpr int bufferSize = 65535;
        juce::HeapBlock<char> buffer (bufferSize);

        while (!threadShouldExit())
        {
            const int ready = socket->waitUntilReady (true, 100);

            if (ready < 0 || threadShouldExit())
                break;

            if (ready == 0)
                continue;

            const int bytesRead = socket->read (buffer.get(), bufferSize, false);

            if (bytesRead <= 0 || threadShouldExit())
                continue;

            if (auto packet = OscPacketReader::read (buffer.get(), (size_t)bytesRead))
                link.postMessage (new ReceivedPacket (std::move (packet)));
        }

        // Closed here, on the thread that waits on it: nobody else waits for the wait.
        const std::lock_guard<std::mutex> lock (socketLock);
        socket->shutdown();
        socketClosed = true;
    }

private:
    OscDeviceLink& link;
    const std::unique_ptr<juce::DatagramSocket> socket;
    // Held for the wake's write and for the close, never for the wait: the wake never
    // writes to a socket that is closed or closing.
    mutable std::mutex socketLock;
    bool socketClosed = false; // guarded by socketLock
};

OscDeviceLink::OscDeviceLink() = default;

OscDeviceLink::~OscDeviceLink()
{
    const juce::ScopedLock sl (linkLock);
    disconnectLocked();

    // Every receiver thread holds this link: they all end before it goes. They have been
    // woken, so this waits for their ends only, not for their polls.
    for (auto& leaving : leavingReceivers)
        leaving->stopThread (-1);

    leavingReceivers.clear();
}

void OscDeviceLink::setMessageHandler (LinkMessageHandler* handlerToUse) noexcept
{
    handler = handlerToUse;
}

bool OscDeviceLink::connect (int newSendPort, int newReceivePort)
{
    const juce::ScopedLock sl (linkLock);

    // The sender first: a new socket pointed at the new port.
    connected = false;
    sender.disconnect();
    senderSocket.reset();
    sendPort = newSendPort;
    receivePort = newReceivePort;

    // A receiver already bound to the port, and still receiving, stays as it is: nothing
    // the device sends meanwhile is lost, and nothing waits for a thread to end.
    const bool keepReceiver = receiverThread != nullptr && receiverThread->port == newReceivePort
                              && receiverThread->isThreadRunning() && !receiverThread->threadShouldExit();

    if (!keepReceiver)
        releaseReceiverLocked();

    forgetLeftReceiversLocked();

    bool receiverBound = keepReceiver;

    if (!keepReceiver)
    {
        // A receiver that was told to leave this port may not have closed its socket
        // yet (a quick change back to an earlier id): it has been woken, so only its last
        // steps are waited for.
        for (auto& leaving : leavingReceivers)
            if (leaving->port == newReceivePort)
                leaving->stopThread (-1);

        forgetLeftReceiversLocked();

        auto receiverSocket = std::make_unique<juce::DatagramSocket> (false);
        // JUCE makes datagram sockets reusable; then a second bind of the port (another
        // instance with the same device id) would succeed and take over the device's
        // messages. Without reuse the port is one link's, and a taken port fails here.
        receiverSocket->setEnablePortReuse (false);
        receiverBound = receiverSocket->bindToPort (newReceivePort, LinkMessage::host);

        if (receiverBound)
        {
            receiverThread = std::make_unique<ReceiverThread> (*this, std::move (receiverSocket), newReceivePort);
            receiverThread->startThread();
        }
    }

    auto newSenderSocket = std::make_unique<juce::DatagramSocket> (false);
    bool senderReady = newSenderSocket->bindToPort (0, LinkMessage::host);

    if (senderReady)
    {
        senderSocket = std::move (newSenderSocket);
        senderReady = sender.connectToSocket (*senderSocket, LinkMessage::host, newSendPort);
    }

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

    releaseReceiverLocked();
    forgetLeftReceiversLocked();
    sender.disconnect();
    senderSocket.reset();
}

void OscDeviceLink::releaseReceiverLocked()
{
    // Told to leave and woken, not waited for: the setting thread (a host's parameter
    // change of the device id, on its UI thread) goes on at once. The thread stays this
    // link's until it has ended.
    if (receiverThread == nullptr)
        return;

    receiverThread->leave();
    leavingReceivers.push_back (std::move (receiverThread));
}

void OscDeviceLink::forgetLeftReceiversLocked()
{
    // Deleting one that has closed its socket waits at most for its return from run().
    leavingReceivers.erase (std::remove_if (leavingReceivers.begin(), leavingReceivers.end(),
                                            [] (const std::unique_ptr<ReceiverThread>& leaving)
                                            { return leaving->hasLeft() && !leaving->isThreadRunning(); }),
                            leavingReceivers.end());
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
