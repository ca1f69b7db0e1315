#include "processor/TrackInfo.h"

// juce::ListenerList::call links a stack iterator into the list for the length of the
// call and unlinks it before returning; GCC 12 reports that as a dangling pointer.
#if defined(__GNUC__) && !defined(__clang__) && __GNUC__ >= 12
#pragma GCC diagnostic ignored "-Wdangling-pointer"
#endif

namespace varnix
{
void TrackInfo::setTrackInfo (const juce::String& name, std::int32_t colourAsSent)
{
    trackName = name;
    colourValue = colourAsSent;
    // The device sends the colour without a usable alpha.
    colour = juce::Colour ((juce::uint32)colourAsSent).withAlpha ((juce::uint8)0xff);

    listeners.call ([] (Listener& listener) { listener.trackInfoChanged(); });
}
} // namespace varnix
