#pragma once

#include "engine/Edition.h"

#include <juce_core/juce_core.h>

namespace varnix
{
/** What the automation tab does differently in the two editions, stated per edition in
    one place, so that the rows and cells ask for a behaviour instead of comparing the
    edition. */
struct AutomationEditionFacts
{
    /** The Max device can map a Live parameter to a track: the destination switch toggles
        Live and Midi, and "map" starts the device's mapping mode. Without it every track
        sends MIDI controllers and the row's learn button always pings. */
    bool hasLiveMapping;
    /** The randomize mode is drawn as a dice (the help texts name it so) instead of in an
        accent colour. */
    bool randomizeShownAsDice;
    /** The row's learn button and export button sit to the right, one above the other. */
    bool learnButtonsStacked;
    /** The values the destination switch may take; empty: Live and Midi by click, CV from
        the state tree. */
    juce::Array<int> destinationValues;

    static const AutomationEditionFacts& of (Edition edition);
};
} // namespace varnix
