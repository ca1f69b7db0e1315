#pragma once

#include "maxlink/DeviceLink.h"
#include "maxlink/LinkMessageHandler.h"

#include <juce_osc/juce_osc.h>

#include <array>
#include <atomic>
#include <memory>

namespace varnix
{
/** The OSC link to the Max device: a UDP sender to the device's port and a
    receiver on the port above it, both on 127.0.0.1 only.

    Sends may come from any thread (the message thread, the background thread,
    handlers of received messages): they are serialised here, and a send made
    while another thread (re)connects waits until the connection is complete.
    A send while not connected is dropped; nothing is queued or retried. The
    gates of the device protocol (host kind, device ready) are the caller's.

    Received datagrams are read strictly (OscPacketReader) on the receiver
    thread, then decoded on the message thread and handed to the
    LinkMessageHandler. Create, connect the handler and destroy the link
    on the message thread. */
class OscDeviceLink : public DeviceLink, private juce::MessageListener
{
public:
    using Ports = LinkPorts;

    /** linkPortsForDeviceId(), for callers that hold the link. */
    static Ports portsForDeviceId (float deviceIdValue) noexcept
    {
        return linkPortsForDeviceId (deviceIdValue);
    }

    OscDeviceLink();
    ~OscDeviceLink() override;

    /** Where received messages go; nullptr drops them. Message thread, or before the
        link is connected. */
    void setMessageHandler (LinkMessageHandler* handlerToUse) noexcept override;

    /** (Re)connects both directions: points the sender at 127.0.0.1:sendPort and
        has the receiver thread ("JUCE OSC server", started with the first connection)
        receive on 127.0.0.1:receivePort. The port is bound here; a port the receiver is
        already on stays as it is. The thread changes over and closes the earlier port
        itself: it is woken, not waited for. True only when both succeeded; otherwise
        the link stays disconnected. */
    bool connect (int sendPort, int receivePort) override;
    /** connect() on the ports of a device id. */
    bool connectToDevice (float deviceIdValue);
    /** Points the sender nowhere and tells the receiver thread to close its port (it
        does so itself; it is not waited for). */
    void disconnect() override;

    bool isConnected() const noexcept { return connected.load(); }
    Ports getPorts() const noexcept { return { sendPort.load(), receivePort.load() }; }

    //==============================================================================
    // DeviceLink
    void sendMessage (const juce::String& category, const juce::String& command) override;
    void sendMessage (const juce::String& category, const juce::String& command, int value) override;
    void sendStorePreset (const juce::String& name, int index, float value) override;
    void sendStorePreset (const juce::String& name, int index, const juce::String& text) override;
    void sendStorePreset (const juce::String& name, int index, int value, int base) override;
    void sendAutomationMode (int track, int code) override;
    void sendPatternBlock (int slot, bool skipStore, const float* cells, int numCells) override;
    void sendDeletePattern (int slot) override;
    void sendPatternControl (const int* patterns, int count) override;

    //==============================================================================
    // The rest of the device's vocabulary

    /** "pattern" "getstoredvalue" key slot: asks the device to send a stored set back. */
    void sendGetStoredValue (const juce::String& key, int slot) override;
    /** "parameter" "midiThru" k1..k7: the thru kinds now in force (0/1 each). */
    void sendMidiThruParameter (const std::array<int, DeviceStoredValue::numMidiThruKinds>& kinds) override;
    /** Bundle storing the thru kinds under "midi-thru" 108. */
    void sendStoreMidiThru (const std::array<int, DeviceStoredValue::numMidiThruKinds>& kinds) override;
    /** Bundle storing the 13 play settings under "midi-mode" 108. */
    void sendStoreMidiMode (const std::array<int, DeviceStoredValue::numMidiModeValues>& values) override;
    /** Bundle storing the mapping table under "midi-mapping" 108: the count, then one record text each. */
    void sendStoreMidiMapping (int count, const juce::StringArray& records) override;

    /** Sends one message or bundle as one datagram; false when not connected or the
        datagram could not be written. */
    bool send (const juce::OSCMessage&);
    bool send (const juce::OSCBundle&);

private:
    class ReceiverThread;
    struct ReceivedPacket;

    /** A datagram the receiver thread read, on the message thread. */
    void handleMessage (const juce::Message&) override;

    void disconnectLocked();
    void sendStoredValue (const juce::String& key, int slot, const juce::OSCMessage& values);

    template <typename Content> bool sendContent (const Content&);

    // Held for every datagram and for a whole (re)connect: JUCE's sender and its
    // socket are not safe to use from two threads, nor while they are replaced.
    // The receiver thread never takes it.
    juce::CriticalSection linkLock;

    // The sender's socket is ours, not the sender's, so that it can be bound to the
    // loopback address; it outlives the sender's connection.
    std::unique_ptr<juce::DatagramSocket> senderSocket; // guarded by linkLock
    juce::OSCSender sender;                             // guarded by linkLock
    /** Reads the receive port (thread "JUCE OSC server") and posts what it read here; one
        for the link's life, from its first connection on. A change of ports hands it the
        new port's socket and wakes it; nothing waits for it but the destructor. */
    std::unique_ptr<ReceiverThread> receiverThread; // guarded by linkLock

    std::atomic<bool> connected { false };
    std::atomic<int> sendPort { 0 };
    std::atomic<int> receivePort { 0 };

    LinkMessageHandler* handler = nullptr; // message thread only

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OscDeviceLink)
};
} // namespace varnix
