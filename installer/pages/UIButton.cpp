/*
 * Draws a flat text button whose fill, border and caption colours follow its current state. The
 * colour setters turn theme keys into stored colours; each paint then works out one state index
 * from the button's live flags and uses it in all three sets. A set holds transparent colours
 * until its setter has run, so all three have to be filled before the button looks right.
 */
#include "installer/pages/UIButton.h"

namespace varnix::installer
{
UIButton::UIButton (const juce::String& name, varnix::Theme& themeToUse, const juce::String& captionFontKey)
    : juce::Button (name), fontKey (captionFontKey), theme (themeToUse)
{
    setClickingTogglesState (false);
}

void UIButton::setText (const juce::String& caption)
{
    text = caption;
    repaint();
}

UIButton::ColourSet UIButton::resolve (const juce::String& normal, const juce::String& disabled,
                                       const juce::String& down, const juce::String& over) const
{
    // The order must match the StateIndex values, because painting uses the state as the array
    // index. Colours are looked up here, not while painting, so a theme change shows only after
    // the setters run again.
    return { theme.getColour (normal), theme.getColour (disabled), theme.getColour (down), theme.getColour (over) };
}

void UIButton::setBackColours (const juce::String& normal, const juce::String& disabled, const juce::String& down,
                               const juce::String& over)
{
    backColours = resolve (normal, disabled, down, over);
    repaint();
}

void UIButton::setBorderColours (const juce::String& normal, const juce::String& disabled, const juce::String& down,
                                 const juce::String& over)
{
    borderColours = resolve (normal, disabled, down, over);
    repaint();
}

void UIButton::setFontColours (const juce::String& normal, const juce::String& disabled, const juce::String& down,
                               const juce::String& over)
{
    fontColours = resolve (normal, disabled, down, over);
    repaint();
}

UIButton::StateIndex UIButton::stateIndexFor (bool enabled, bool togglesOnClick, bool toggledOn, bool heldDown,
                                              bool mouseOver)
{
    if (!enabled)
        return disabledState;

    // A toggling button ignores being held: pressed while off, with the mouse on it, it still gets
    // overState.
    if ((togglesOnClick && toggledOn) || (!togglesOnClick && heldDown))
        return downState;

    if (mouseOver)
        return overState;

    return normalState;
}

UIButton::StateIndex UIButton::getStateIndex() const
{
    return stateIndexFor (isEnabled(), getClickingTogglesState(), getToggleState(), isDown(), isOver());
}

void UIButton::paintButton (juce::Graphics& g, bool, bool)
{
    const auto state = getStateIndex();
    const auto s = theme.getScale();
    const auto bounds = getLocalBounds().toFloat();

    if (borderWidth > 0.0f)
    {
        g.setColour (borderColours[(size_t)state]);
        if (cornerSize > 0.0f)
            g.fillRoundedRectangle (bounds, cornerSize * s);
        else
            g.fillRect (bounds);
    }

    // With a border of 1 at scale 1.5 the inset is 1.5, so an 80 by 22 button gets a 77 by 19
    // face. Without a border one pixel is still left free.
    const auto inset = std::max (borderWidth * s, 1.0f);
    const juce::Rectangle<float> inner (inset, inset, std::max (0.0f, bounds.getWidth() - 2.0f * inset),
                                        std::max (0.0f, bounds.getHeight() - 2.0f * inset));

    g.setColour (backColours[(size_t)state]);
    // Taking the border off the radius keeps both curves concentric: corner 4, border 1 and scale
    // 2 give radii of 8 outside and 6 inside.
    if (cornerSize > borderWidth)
        g.fillRoundedRectangle (inner, (cornerSize - borderWidth) * s);
    else
        g.fillRect (inner);

    if (text.isNotEmpty())
    {
        g.setFont (theme.getFont (fontKey));
        g.setColour (fontColours[(size_t)state]);
        g.drawText (text, getLocalBounds(), juce::Justification::centred, true);
    }
}
} // namespace varnix::installer
