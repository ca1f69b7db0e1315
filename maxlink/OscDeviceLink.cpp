#include "maxlink/OscDeviceLink.h"

#include "maxlink/LinkMessageDecoder.h"
#include "maxlink/OscPacketReader.h"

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
    ReceiverThread (OscDeviceLink& linkToPostTo, std::unique_ptr<juce::DatagramSocket> boundSocket)
        : juce::Thread ("JUCE OSC server"), link (linkToPostTo), socket (std::move (boundSocket))
    {
    }

    ~ReceiverThread() override
    {
        signalThreadShouldExit();
        // Closing the socket wakes the thread at once instead of at its next poll timeout.
        socket->shutdown();
        stopThread (4000);
    }

    void run() override
    {
        // The largest datagram UDP carries.
        constexpr int bufferSize = 65535;
        juce::HeapBlock<char> buffer (bufferSize);

        while (!threadShouldExit())
        {
            const int ready = socket->waitUntilReady (true, 100);

            if (ready < 0 || threadShouldExit())
                return;

            if (ready == 0)
                continue;

            const int bytesRead = socket->read (buffer.get(), bufferSize, false);

            if (bytesRead <= 0)
                continue;

            if (auto packet = OscPacketReader::read (buffer.get(), (size_t)bytesRead))
                link.postMessage (new ReceivedPacket (std::move (packet)));
        }
    }

private:
    OscDeviceLink& link;
    const std::unique_ptr<juce::DatagramSocket> socket;
};

OscDeviceLink::OscDeviceLink() = default;

OscDeviceLink::~OscDeviceLink()
{
    disconnect();
}

void OscDeviceLink::setMessageHandler (LinkMessageHandler* handlerToUse) noexcept
{
    handler = handlerToUse;
}

bool OscDeviceLink::connect (int newSendPort, int newReceivePort)
{
    const juce::ScopedLock sl (linkLock);

    disconnectLocked();
    sendPort = newSendPort;
    receivePort = newReceivePort;

    auto receiverSocket = std::make_unique<juce::DatagramSocket> (false);
    // JUCE makes datagram sockets reusable; then a second bind of the port (another
    // instance with the same device id) would succeed and take over the device's
    // messages. Without reuse the port is one link's, and a taken port fails here.
    receiverSocket->setEnablePortReuse (false);
    const bool receiverBound = receiverSocket->bindToPort (newReceivePort, LinkMessage::host);

    if (receiverBound)
    {
        receiverThread = std::make_unique<ReceiverThread> (*this, std::move (receiverSocket));
        receiverThread->startThread();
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

    receiverThread.reset();
    sender.disconnect();
    senderSocket.reset();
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
