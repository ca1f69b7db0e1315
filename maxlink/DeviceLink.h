#pragma once

#include <juce_core/juce_core.h>

#include <array>

namespace varnix
{
class LinkMessageHandler;

/** What the processor hands to the Max device. The processor applies every gate
    (connected link, host kind, device ready) before calling; an implementation
    only builds and sends the message.

    This default implementation sends nothing and never connects: it is what
    the stand-alone edition uses. The Max for Live plug-in hands the processor
    an OscDeviceLink (maxlink/). Called on the message thread only. */
class DeviceLink
{
public:
    virtual ~DeviceLink() = default;

    /** Where the device's messages go (message thread); nullptr drops them. The session
        hands itself in when it takes the link. */
    virtual void setMessageHandler (LinkMessageHandler* /*handler*/) noexcept {}

    /** (Re)connects to the device on the local machine: sends go to sendPort, the
        device's messages arrive on receivePort. True when both directions are up. */
    virtual bool connect (int /*sendPort*/, int /*receivePort*/) { return false; }
    virtual void disconnect() {}

    /** "/varnix" category command [value]. */
    virtual void sendMessage (const juce::String& /*category*/, const juce::String& /*command*/) {}
    virtual void sendMessage (const juce::String& /*category*/, const juce::String& /*command*/,
                              int /*value*/)
    {
    }

    /** "parameter" "storepreset" name index value 100. */
    virtual void sendStorePreset (const juce::String& /*name*/, int /*index*/, float /*value*/) {}
    /** "parameter" "storepreset" name index text 100. */
    virtual void sendStorePreset (const juce::String& /*name*/, int /*index*/, const juce::String& /*text*/)
    {
    }
    /** "parameter" "storepreset" name index value base. */
    virtual void sendStorePreset (const juce::String& /*name*/, int /*index*/, int /*value*/, int /*base*/) {}

    /** "mapping" "automationMode" track code; track counted from 1. */
    virtual void sendAutomationMode (int /*track*/, int /*code*/) {}

    /** A stored pattern under device slot `slot`: unless skipStore, "pattern" "store"
        "params" slot; then "pattern" "setstoredvalue" "params" slot and the cells. */
    virtual void sendPatternBlock (int /*slot*/, bool /*skipStore*/, const float* /*cells*/, int /*numCells*/)
    {
    }

    /** "pattern" "delete" slot. */
    virtual void sendDeletePattern (int /*slot*/) {}

    /** "patterncontrol" followed by the filled patterns, ascending. */
    virtual void sendPatternControl (const int* /*patterns*/, int /*count*/) {}

    /** "pattern" "getstoredvalue" key slot. */
    virtual void sendGetStoredValue (const juce::String& /*key*/, int /*slot*/) {}
    /** "parameter" "midiThru" and the seven thru kinds (0/1 each). */
    virtual void sendMidiThruParameter (const std::array<int, 7>& /*kinds*/) {}
    /** Bundle storing the seven thru kinds under "midi-thru" 108. */
    virtual void sendStoreMidiThru (const std::array<int, 7>& /*kinds*/) {}
    /** Bundle storing the thirteen MIDI play values under "midi-mode" 108. */
    virtual void sendStoreMidiMode (const std::array<int, 13>& /*values*/) {}
    /** Bundle storing the mapping table under "midi-mapping" 108: the count, then the records. */
    virtual void sendStoreMidiMapping (int /*count*/, const juce::StringArray& /*records*/) {}
};
} // namespace varnix
