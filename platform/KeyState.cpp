/*
 * Looks a key code up in the override list while one is set, and asks the window system otherwise.
 */
#include "platform/KeyState.h"

#include "platform/WindowSystemCalls.h"

#include <algorithm>
#include <optional>
#include <vector>

namespace platform
{
namespace
{
    // Message thread only, like every caller.
    std::optional<std::vector<int>>& heldKeyCodesOverride()
    {
        static std::optional<std::vector<int>> keys;
        return keys;
    }
} // namespace

bool isKeyPhysicallyDown (int keyCode)
{
    if (const auto& keys = heldKeyCodesOverride())
        return std::find (keys->begin(), keys->end(), keyCode) != keys->end();

    return system::isKeyDown (keyCode);
}

void setHeldKeysOverride (std::initializer_list<int> keyCodes)
{
    // An empty list is still an override: every key then reads as up, and the system is not asked.
    heldKeyCodesOverride() = std::vector<int> (keyCodes);
}

void clearHeldKeysOverride()
{
    heldKeyCodesOverride().reset();
}
} // namespace platform
