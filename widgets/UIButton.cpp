#include "widgets/UIButton.h"

#include "widgets/KeyboardFocus.h"

namespace varnix
{
UIButton::UIButton (const juce::String& name, Theme& themeToUse, SkinDrawables& skinToUse)
    : juce::Button (name), theme (&themeToUse), skin (&skinToUse)
{
    keepKeysOffButton (*this);
}

UIButton::UIButton (const juce::String& name, Theme& themeToUse) : juce::Button (name), theme (&themeToUse)
{
    keepKeysOffButton (*this);
}

UIButton::~UIButton() = default;

void UIButton::setDrawableBounds (juce::Rectangle<int> unscaledBounds)
{
    drawableArea = unscaledBounds.withZeroOrigin();
}

void UIButton::mouseEnter (const juce::MouseEvent& e)
{
    juce::Button::mouseEnter (e);
    sendStatusBarInfo();
}

void UIButton::mouseExit (const juce::MouseEvent& e)
{
    juce::Button::mouseExit (e);
    clearStatusBarInfo();
}

void UIButton::mouseDown (const juce::MouseEvent& e)
{
    const juce::Component::SafePointer<UIButton> alive (this);
    eventButtons = e.mods;
    juce::Button::mouseDown (e);

    if (alive != nullptr)
        eventButtons = {};

    if (alive != nullptr && onMouseDown)
        onMouseDown (e);
}

void UIButton::mouseDrag (const juce::MouseEvent& e)
{
    const juce::Component::SafePointer<UIButton> alive (this);
    juce::Button::mouseDrag (e);

    if (alive != nullptr && onMouseDrag)
        onMouseDrag (e);
}

void UIButton::mouseUp (const juce::MouseEvent& e)
{
    // The click, and with it every listener and onClick, runs inside the framework's
    // mouseUp; any of them may delete this button.
    const juce::Component::SafePointer<UIButton> alive (this);
    eventButtons = e.mods;
    juce::Button::mouseUp (e);

    if (alive != nullptr)
        eventButtons = {};

    if (alive != nullptr && onMouseUp)
        onMouseUp (e);
}

void UIButton::mouseDoubleClick (const juce::MouseEvent& e)
{
    if (isEnabled() && onDoubleClick)
        onDoubleClick (e);
}

void UIButton::clicked (const juce::ModifierKeys& modifiers)
{
    // A button that toggles reports its click with the keyboard's modifiers of the
    // moment, in which the released mouse button is already up: the press or release
    // being handled tells which button made the click.
    const auto buttons = modifiers.isAnyMouseButtonDown() ? modifiers : eventButtons;
    rightClicked = isMouseOver (true) && buttons.isRightButtonDown();
    clicked();
}

void UIButton::setUIState (bool state)
{
    uiState = state ? 1 : 0;
    repaint();
}

bool UIButton::isUIStateActive() const
{
    return uiState != 0 && isEnabled();
}
} // namespace varnix
