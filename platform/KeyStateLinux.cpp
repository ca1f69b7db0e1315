#include "platform/WindowSystemCalls.h"

namespace platform::system
{
bool isKeyDown (int keyCode)
{
    // Without an X display (a host or tool running headless) the framework's query would
    // hand a null display to Xlib; no display also means no keyboard to ask.
    if (juce::Desktop::getInstance().getDisplays().displays.isEmpty())
        return false;

    // The window system's key state as the framework keeps it from the key events of its
    // windows.
    return juce::KeyPress::isKeyCurrentlyDown (keyCode);
}
} // namespace platform::system
