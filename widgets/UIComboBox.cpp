#include "widgets/UIComboBox.h"

namespace varnix
{
UIComboBox::UIComboBox (const juce::String& componentName) : juce::ComboBox (componentName)
{
    // Keys belong to the window's shortcuts: a box chosen by the mouse keeps no focus that
    // would turn the arrows into choices of its own and Return into opening it again. Its
    // open list still takes the keys while it is open.
    setWantsKeyboardFocus (false);
}

UIComboBox::~UIComboBox()
{
    statusText = {};
}

void UIComboBox::mouseEnter (const juce::MouseEvent& event)
{
    juce::ComboBox::mouseEnter (event);
    sendStatusBarInfo();
}

void UIComboBox::mouseExit (const juce::MouseEvent& event)
{
    juce::ComboBox::mouseExit (event);
    clearStatusBarInfo();
}

void UIComboBox::setUIState (bool state)
{
    uiState = state ? 1 : 0;
    // The text label's colour is set again when the look-and-feel places it.
    resized();
    repaint();
}

bool UIComboBox::isUIStateActive() const
{
    return uiState != 0 && isEnabled();
}
} // namespace varnix
