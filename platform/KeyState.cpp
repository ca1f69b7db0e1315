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

    return system::isKeyDown (keyCode);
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
