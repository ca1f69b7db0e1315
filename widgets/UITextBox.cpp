/*
 * A text editor that takes its font and indents from the theme, renews them when a resize finds
 * the scale changed, and drives the status bar on hover.
 */
#include "widgets/UITextBox.h"

namespace varnix
{
UITextBox::UITextBox (const juce::String& componentName, Theme& themeToUse, const juce::String& fontKeyToUse)
    : juce::TextEditor (componentName, 0), theme (&themeToUse), fontKey (fontKeyToUse), lastScale (themeToUse.getScale())
{
    applyScale();
}

UITextBox::~UITextBox()
{
    statusText = {};
}

void UITextBox::applyScale()
{
    const int scaledIndent = (int)((float)indent * theme->getScale());
    setIndents (scaledIndent, scaledIndent);
    const auto font = theme->getFont (fontKey);
    setFont (font);
    // setFont covers only text entered from now on; this restyles what is already there.
    applyFontToAllText (font);
}

void UITextBox::mouseEnter (const juce::MouseEvent& event)
{
    juce::TextEditor::mouseEnter (event);
    sendStatusBarInfo();
}

void UITextBox::mouseExit (const juce::MouseEvent& event)
{
    juce::TextEditor::mouseExit (event);
    clearStatusBarInfo();
}

void UITextBox::resized()
{
    juce::TextEditor::resized();
    if (theme->getScale() != lastScale)
    {
        // Remembering the scale keeps ordinary resizes from restyling the text.
        lastScale = theme->getScale();
        applyScale();
    }
}

void UITextBox::setUIState (bool state)
{
    uiState = state ? 1 : 0;
    repaint();
}

bool UITextBox::isUIStateActive() const
{
    return uiState != 0 && isEnabled();
}
} // namespace varnix
