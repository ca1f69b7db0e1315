/*
 * Paints a flat button from stored colour groups and captions. The setters only fill those
 * members, and painting later picks from them through one index built from the on state and the UI
 * state. Background, border and text share that index, so they change together. The theme is read
 * both when colours are set by key and at each paint, for scale and font, so it must outlive the
 * button.
 */
#include "widgets/UIBorderButton.h"

namespace varnix
{
UIBorderButton::UIBorderButton (const juce::String& name, Theme& themeToUse, SkinDrawables& skinToUse,
                                const juce::String& captionFontKey, bool clickingTogglesState)
    : UIButton (name, themeToUse, skinToUse), fontKey (captionFontKey)
{
    // This choice also decides what isOn() reads: the toggle state when true, the mouse press when
    // false.
    setClickingTogglesState (clickingTogglesState);
}

UIBorderButton::UIBorderButton (const juce::String& name, Theme& themeToUse, const juce::String& captionFontKey,
                                bool clickingTogglesState)
    : UIButton (name, themeToUse), fontKey (captionFontKey)
{
    setClickingTogglesState (clickingTogglesState);
}

void UIBorderButton::setTexts (const juce::String& newCaption, const juce::String& newOnCaption)
{
    caption = newCaption;
    onCaption = newOnCaption;
    repaint();
}

UIBorderButton::ColourGroup UIBorderButton::fromKeys (const juce::String& offActive,
                                                      const juce::String& offInactive,
                                                      const juce::String& onActive,
                                                      const juce::String& onInactive)
{
    // The order must match getStateIndex(), which indexes straight into the result. Plain ARGB
    // values are kept, so a later change of theme colours shows only after the key setters run
    // again.
    return { theme->getColour (offActive).getARGB(), theme->getColour (offInactive).getARGB(),
             theme->getColour (onActive).getARGB(), theme->getColour (onInactive).getARGB() };
}

void UIBorderButton::setBackgroundColours (juce::uint32 a, juce::uint32 b, juce::uint32 c, juce::uint32 d)
{
    background = { a, b, c, d };
}

void UIBorderButton::setBackgroundColourKeys (const juce::String& a, const juce::String& b,
                                              const juce::String& c, const juce::String& d)
{
    background = fromKeys (a, b, c, d);
}

void UIBorderButton::setAlternateBackgroundColourKeys (const juce::String& a, const juce::String& b,
                                                       const juce::String& c, const juce::String& d)
{
    alternateBackground = fromKeys (a, b, c, d);
}

void UIBorderButton::setBorderColours (juce::uint32 a, juce::uint32 b, juce::uint32 c, juce::uint32 d)
{
    border = { a, b, c, d };
}

void UIBorderButton::setBorderColourKeys (const juce::String& a, const juce::String& b, const juce::String& c,
                                          const juce::String& d)
{
    border = fromKeys (a, b, c, d);
}

void UIBorderButton::setAlternateBorderColourKeys (const juce::String& a, const juce::String& b,
                                                   const juce::String& c, const juce::String& d)
{
    alternateBorder = fromKeys (a, b, c, d);
}

void UIBorderButton::setTextColours (juce::uint32 a, juce::uint32 b, juce::uint32 c, juce::uint32 d)
{
    text = { a, b, c, d };
}

void UIBorderButton::setTextColourKeys (const juce::String& a, const juce::String& b, const juce::String& c,
                                        const juce::String& d)
{
    text = fromKeys (a, b, c, d);
}

void UIBorderButton::setAlternateTextColourKeys (const juce::String& a, const juce::String& b,
                                                 const juce::String& c, const juce::String& d)
{
    alternateText = fromKeys (a, b, c, d);
}

bool UIBorderButton::isOn() const
{
    // A toggling button therefore keeps its off look while held down and changes when its toggle
    // state does.
    return getClickingTogglesState() ? getToggleState() : isDown();
}

int UIBorderButton::getStateIndex() const
{
    // The on state adds 2 and inactivity adds 1, so the result stays within 0 to 3. A toggled-on
    // button that is disabled counts as inactive and gives 2 + 1 = 3.
    return (isOn() ? 2 : 0) + (isUIStateActive() ? 0 : 1);
}

juce::Colour UIBorderButton::getStateBackgroundColour() const
{
    // The flag is read at each call, so switching it needs a repaint to show. A group that was
    // never set holds zeros, which is fully transparent.
    return juce::Colour ((alternate ? alternateBackground : background)[(size_t)getStateIndex()]);
}

juce::Colour UIBorderButton::getStateBorderColour() const
{
    return juce::Colour ((alternate ? alternateBorder : border)[(size_t)getStateIndex()]);
}

juce::Colour UIBorderButton::getStateTextColour() const
{
    return juce::Colour ((alternate ? alternateText : text)[(size_t)getStateIndex()]);
}

juce::String UIBorderButton::getStateCaption() const
{
    // Without an on caption the normal one stays in both states.
    return isOn() && onCaption.isNotEmpty() ? onCaption : caption;
}

void UIBorderButton::paintButton (juce::Graphics& g, bool, bool)
{
    const auto bounds = getLocalBounds();
    g.fillAll (getStateBackgroundColour());

    if (borderWidth > 0.0f)
    {
        g.setColour (getStateBorderColour());
        g.drawRect (bounds.toFloat(), theme->getScale() * borderWidth);
    }

    if (caption.isEmpty())
        return;

    g.setFont (theme->getFont (fontKey));
    g.setColour (getStateTextColour());
    // The last argument shortens a caption that is too wide with an ellipsis.
    g.drawText (getStateCaption(), bounds, juce::Justification::centred, true);
}
} // namespace varnix
