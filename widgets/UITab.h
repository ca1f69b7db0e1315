#pragma once

#include "widgets/ControlMixins.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace varnix
{
/** A page of a tab control: the editor shows one page at a time and the page places its
    own children (the component scaler leaves it alone). Keeps the index of its tab. */
class UITab : public juce::Component, public NoResizeHandler
{
public:
    UITab (const juce::String& componentName, int index) : juce::Component (componentName), tabIndex (index)
    {
    }

    int getTabIndex() const noexcept { return tabIndex; }

private:
    int tabIndex;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (UITab)
};
} // namespace varnix
