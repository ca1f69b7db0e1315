#include "platform/KeyState.h"

#include <algorithm>
#include <optional>
#include <vector>

namespace platform
{
namespace
{
    // Message thread only, like every caller.
    std::optional<std::vector<int>>& heldKeysOverride()
    {
        static std::optional<std::vector<int>> keys;
        return keys;
    }
} // namespace

bool isKeyPhysicallyDown (int keyCode)
{
    if (const auto& keys = heldKeysOverride())
        return std::find (keys->begin(), keys->end(), keyCode) != keys->end();

    // Without an X display (a host or tool running headless) the framework's query would
    // hand a null display to Xlib; no display also means no keyboard to ask.
    if (juce::Desktop::getInstance().getDisplays().displays.isEmpty())
        return false;

    // The window system's key state as the framework keeps it from the key events of its
    // windows (the asynchronous key-state query on Windows).
    return juce::KeyPress::isKeyCurrentlyDown (keyCode);
}

void setHeldKeysOverride (std::initializer_list<int> keyCodes)
{
    heldKeysOverride() = std::vector<int> (keyCodes);
}

void clearHeldKeysOverride()
{
    heldKeysOverride().reset();
}
} // namespace platform
