#include "widgets/UIComboBox.h"

namespace varnix
{
UIComboBox::UIComboBox (const juce::String& componentName) : juce::ComboBox (componentName)
{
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
