/*
 * Answers with the override rectangle if one is set, else the primary display's user area, else an
 * empty rectangle.
 */
#include "platform/ScreenWorkArea.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

namespace platform
{
namespace
{
    std::optional<juce::Rectangle<int>>& workAreaOverride()
    {
        static std::optional<juce::Rectangle<int>> area;
        return area;
    }
} // namespace

juce::Rectangle<int> getScreenWorkArea()
{
    // Tests whether an override is set, not its size, so an empty rectangle can play a machine
    // without a display.
    if (const auto& overridden = workAreaOverride())
        return *overridden;

    if (const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay())
        return display->userArea;
    return {};
}

void setScreenWorkAreaOverride (juce::Rectangle<int> area)
{
    workAreaOverride() = area;
}

void clearScreenWorkAreaOverride()
{
    workAreaOverride().reset();
}
} // namespace platform
