#include "platform/WindowSystemCalls.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace platform::system
{
bool isKeyDown (int keyCode)
{
    // The framework's Windows form maps its key codes to virtual keys and asks
    // GetAsyncKeyState: down at the moment of the call, whichever window has the focus.
    return juce::KeyPress::isKeyCurrentlyDown (keyCode);
}
} // namespace platform::system
