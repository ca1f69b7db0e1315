#pragma once

#include <juce_core/juce_core.h>

namespace varnix
{
/** What the processor hands to the Max device. The processor applies every gate
    (connected link, host kind, device ready) before calling; an implementation
    only builds and sends the message.

    This default implementation sends nothing: it is what the stand-alone
    edition uses and what the Max for Live edition uses until its OSC link
    exists. Called on the message thread only. */
class DeviceLink
{
public:
    virtual ~DeviceLink() = default;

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
};
} // namespace varnix
