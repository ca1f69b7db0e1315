#include "platform/ModifierKeyState.h"

#include <optional>

namespace platform
{
namespace
{
    // Message thread only, like every caller.
    std::optional<juce::ModifierKeys>& heldModifiersOverride()
    {
        static std::optional<juce::ModifierKeys> keys;
        return keys;
    }
} // namespace

juce::ModifierKeys heldModifierKeys()
{
    if (const auto& keys = heldModifiersOverride())
        return *keys;

    // Asks the window system for the keyboard state now (the key-state query on
    // Windows), not the state the last event left behind.
    return juce::ModifierKeys::getCurrentModifiersRealtime().withoutMouseButtons();
}

void setHeldModifierKeysOverride (juce::ModifierKeys keys)
{
    heldModifiersOverride() = keys.withoutMouseButtons();
}

void clearHeldModifierKeysOverride()
{
    heldModifiersOverride().reset();
}
} // namespace platform
