#pragma once

#include <juce_graphics/juce_graphics.h>

namespace host
{
/** The host's use of the screen, one form per system (ScreenLinux.cpp on the X server,
    ScreenWindows.cpp on Windows' desktop; CMake picks the file). */

/** What the screen shows in the area (screen coordinates), read from the screen itself, so
    that a plug-in's own window embedded in the host's is in the picture. An invalid image
    (and the reason) when it cannot be read. */
juce::Image grabScreenArea (juce::Rectangle<int> area, juce::String& error);

/** A left click at a screen pixel as a user's mouse makes it: the pointer moves there, the
    button goes down and up (on X through the test extension, XTEST; on Windows through the
    system's input queue). The events have been delivered to the display when this returns;
    the windows that receive them handle them in the next messages. False (and the reason)
    when it cannot. */
bool clickOnScreen (int x, int y, juce::String& error);

/** Keys pressed and released as a user types them: key names held together joined by
    '+' ("Return", "Escape", "Tab", "3", "a", "shift+3"; X key names on X, through XTEST).
    Delivered to the display when this returns. False (and the reason) for a key it does
    not know or without a display. */
bool typeKeys (const juce::String& keys, juce::String& error);

/** A bare X server without a window manager (Xvfb) lacks the window-manager atoms, and
    JUCE (the host's and the plug-in's copy alike) only looks them up if they exist: its
    windows then fail with BadAtom. Interns them when a display is set; call it before
    JUCE opens its connection. The atoms stay while the server runs without -reset.
    Nothing to do on Windows. */
void prepareDisplayForWindows();
} // namespace host
