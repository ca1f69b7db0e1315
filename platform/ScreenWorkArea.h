#pragma once

#include <juce_graphics/juce_graphics.h>

namespace platform
{
/** The part of the main screen that windows may take (the screen less task bars and panels),
    in the desktop's logical pixels: the system's work area as JUCE's display list reads it
    (Windows: the monitor's work area; X11: the window manager's _NET_WORKAREA, else the
    whole screen). Empty where there is no display. Message thread; a test override wins. */
juce::Rectangle<int> getScreenWorkArea();

/** Makes getScreenWorkArea() return the area given until cleared. For tests only. */
void setScreenWorkAreaOverride (juce::Rectangle<int> area);
void clearScreenWorkAreaOverride();
} // namespace platform
