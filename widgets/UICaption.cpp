/*
 * Draws one line of text in one of three colours and passes mouse presses and releases on to its
 * owner. The colour is chosen at paint time, so the setters only store their value and ask for a
 * repaint.
 */
#include "widgets/UICaption.h"

namespace varnix
{
// The colours are copied here as ARGB numbers, so unlike the font reference they do not follow a
// later theme change.
UICaption::UICaption (const juce::String& componentName, Theme& themeToUse, const juce::String& captionText,
                      int justificationFlags, const juce::String& fontKey, const juce::String& activeColourKey,
                      const juce::String& inactiveColourKey, const juce::String& alternateColourKey)
    : juce::Component (componentName),
      theme (&themeToUse),
      justification (justificationFlags),
      font (themeToUse.getFont (fontKey)),
      text (captionText),
      activeColour (themeToUse.getColour (activeColourKey).getARGB()),
      inactiveColour (themeToUse.getColour (inactiveColourKey).getARGB()),
      alternateColour (themeToUse.getColour (alternateColourKey).getARGB())
{
}

void UICaption::mouseDown (const juce::MouseEvent& event)
{
    // If the caption is deleted during the framework's handler, self turns null and the hook, a
    // member, is not touched.
    juce::Component::SafePointer<UICaption> self (this);
    juce::Component::mouseDown (event);
    if (self != nullptr && onMouseDown)
        onMouseDown (event);
}

void UICaption::mouseUp (const juce::MouseEvent& event)
{
    juce::Component::SafePointer<UICaption> self (this);
    juce::Component::mouseUp (event);
    if (self != nullptr && onMouseUp)
        onMouseUp (event);
}

juce::Colour UICaption::getCurrentColour() const
{
    // alternate is a plain public field: changing it asks for no repaint, so whoever sets it must
    // do that.
    return juce::Colour (alternate ? alternateColour : (isUIStateActive() ? activeColour : inactiveColour));
}

void UICaption::paint (juce::Graphics& g)
{
    g.setFont (font);
    g.setColour (getCurrentColour());
    g.drawText (text, getLocalBounds(), juce::Justification (justification), false);
}

void UICaption::setUIState (bool state)
{
    uiState = state ? 1 : 0;
    repaint();
}

bool UICaption::isUIStateActive() const
{
    return uiState != 0 && isEnabled();
}

void UICaption::setText (const juce::String& newText)
{
    text = newText;
    repaint();
}
} // namespace varnix
