/*
 * Shows a text on a rounded background, with numbers turned into text when they are set and not
 * when painted. A new value runs through the formatter into the stored text, which requests a
 * repaint. Colours are looked up once and kept, while font and scale are read from the theme at
 * each paint.
 */
#include "widgets/UIValueLabel.h"

namespace varnix
{
UIValueLabel::UIValueLabel (const juce::String& name, Theme* themeToUse, SkinDrawables* skinToUse, int mode,
                            const juce::String& font)
    : juce::Component (name), theme (themeToUse), skin (skinToUse), fontKey (font), formatMode (mode)
{
}

UIValueLabel::~UIValueLabel() = default;

void UIValueLabel::setColours (const juce::String& background, const juce::String& backgroundDisabled,
                               const juce::String& textKey, const juce::String& textDisabled,
                               const juce::String& textHighlight)
{
    // These are copies, so a later change of the theme's colours shows only after another call.
    backgroundColour = theme->getColour (background);
    backgroundDisabledColour = theme->getColour (backgroundDisabled);
    textColour = theme->getColour (textKey);
    textDisabledColour = theme->getColour (textDisabled);
    textHighlightColour = theme->getColour (textHighlight);
}

void UIValueLabel::setText (const juce::String& newText)
{
    text = newText;
    repaint();
}

juce::String UIValueLabel::formatValue (double value, int mode, bool plusSign)
{
    // Zero gets no plus and a negative number brings its own minus. With the sign on, 2.5 gives
    // "+2.50" in mode 3 and "+2.5 %" in mode 4.
    const juce::String prefix (plusSign && value > 0.0 ? "+" : "");

    switch (mode)
    {
    case 2:
        return prefix + juce::String (value, 1);
    case 3:
        return prefix + juce::String (value, 2);
    case 4:
        return prefix + juce::String (value) + " %";
    default:
        return prefix + juce::String (value);
    }
}

void UIValueLabel::setValue (double value)
{
    setText (formatValue (value, formatMode, showPlusSign));
}

void UIValueLabel::setHighlighted (bool shouldBeHighlighted)
{
    highlighted = shouldBeHighlighted;
    repaint();
}

juce::Colour UIValueLabel::getCurrentTextColour() const
{
    // Highlighting wins over the disabled colour.
    if (highlighted)
        return textHighlightColour;

    return isEnabled() ? textColour : textDisabledColour;
}

void UIValueLabel::paint (juce::Graphics& g)
{
    g.setColour (backgroundColour);
    // The corner radius follows the UI scale: at 1.5 the default factor 2.0 gives 3 pixels.
    g.fillRoundedRectangle (getLocalBounds().toFloat(), theme->getScale() * cornerFactor);

    g.setColour (getCurrentTextColour());
    g.setFont (theme->getFont (fontKey));
    g.drawText (text, getLocalBounds(), juce::Justification (justification), true);
}
} // namespace varnix
