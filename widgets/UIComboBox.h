#pragma once

#include "widgets/ControlMixins.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace varnix
{
/** The themed drop-down list. It draws nothing itself: LookAndFeelBase and its derived
    look-and-feels draw the box, its text and its drop-down button, and only for a
    UIComboBox. */
class UIComboBox : public juce::ComboBox, public UIStateManager, public StatusBarInfo
{
public:
    explicit UIComboBox (const juce::String& componentName);
    ~UIComboBox() override;

    /** The box in unscaled design pixels; its height sizes the drop-down button image. */
    void setLayoutBounds (juce::Rectangle<int> bounds) { layoutBounds = bounds; }
    void setLayoutSize (int width, int height) { layoutBounds = { 0, 0, width, height }; }
    juce::Rectangle<int> getLayoutBounds() const noexcept { return layoutBounds; }

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;

    void setUIState (bool state) override;
    bool isUIStateActive() const override;

    /** Box fill while active and while inactive; transparent, so the parent shows, unless
        the owner sets them. */
    juce::Colour backgroundColour { 0x00000000 };
    juce::Colour backgroundDisabledColour { 0x00000000 };

private:
    juce::Rectangle<int> layoutBounds;

    JUCE_DECLARE_NON_COPYABLE (UIComboBox)
};
} // namespace varnix
