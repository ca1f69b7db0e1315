#pragma once

#include "maxlink/DeviceLink.h"
#include "maxlink/LinkMessageHandler.h"

#include <juce_osc/juce_osc.h>

#include <array>
#include <atomic>
#include <memory>
#include <vector>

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

    /** (Re)connects both directions: points a new sender at 127.0.0.1:sendPort
        and, unless a receiver is already bound to receivePort and running (it then
        stays), binds a receiver to 127.0.0.1:receivePort and starts its thread
        ("JUCE OSC server"). The earlier receiver is told to leave and woken but not
        waited for. True only when both succeeded; otherwise the link stays
        disconnected (a bound receiver keeps receiving). */
    bool connect (int sendPort, int receivePort) override;
    /** connect() on the ports of a device id. */
    bool connectToDevice (float deviceIdValue);
    /** Closes the sender and tells the receiver thread to leave (it closes its socket
        itself; it is not waited for). */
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
    void releaseReceiverLocked();
    void forgetLeftReceiversLocked();
    void sendStoredValue (const juce::String& key, int slot, const juce::OSCMessage& values);

    template <typename Content> bool sendContent (const Content&);

    // Held for every datagram and for a whole (re)connect: JUCE's sender and its
    // socket are not safe to use from two threads, nor while they are replaced.
    // The receiver threads never take it.
    juce::CriticalSection linkLock;

    // The sender's socket is ours, not the sender's, so that it can be bound to the
    // loopback address; it outlives the sender's connection.
    std::unique_ptr<juce::DatagramSocket> senderSocket; // guarded by linkLock
    juce::OSCSender sender;                             // guarded by linkLock
    /** Reads the receive port (thread "JUCE OSC server") and posts what it read here. */
    std::unique_ptr<ReceiverThread> receiverThread; // guarded by linkLock
    /** Receivers of earlier connections, told to leave and woken but not waited for: a
        change of the device id never waits for a receiver. Each is forgotten once it has
        ended; the destructor waits for the rest. */
    std::vector<std::unique_ptr<ReceiverThread>> leavingReceivers; // guarded by linkLock

    std::atomic<bool> connected { false };
    std::atomic<int> sendPort { 0 };
    std::atomic<int> receivePort { 0 };

    LinkMessageHandler* handler = nullptr; // message thread only

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OscDeviceLink)
};
} // namespace varnix
