#pragma once

#include <juce_core/juce_core.h>
#include <juce_graphics/juce_graphics.h>

#include <cstdint>

namespace varnix
{
/** The name and colour of the host track the instance sits on, as the Max device
    reports them. Message thread only: the device's messages arrive there. */
class TrackInfo
{
public:
    struct Listener
    {
        virtual ~Listener() = default;
        virtual void trackInfoChanged() = 0;
    };

    /** Takes what the device sent: the name, then the colour exactly as sent and
        as a colour read 0xAARRGGBB with full alpha; then tells every listener. */
    void setTrackInfo (const juce::String& name, std::int32_t colourAsSent);

    juce::ListenerList<Listener> listeners;
    juce::String trackName;
    std::int32_t colourValue = 0;
    juce::Colour colour;
};
} // namespace varnix
