#include "installer/pages/InstallerButton.h"

namespace varnix::installer
{
InstallerButton::InstallerButton (const juce::String& name, varnix::Theme& themeToUse,
                                  const juce::String& captionFontKey)
    : varnix::UIBorderButton (name, themeToUse, captionFontKey, false)
{
    // The installer is a program of its own, not a guest in a host's window: its buttons are
    // reached with Tab and pressed with Space or Return, as a desktop wizard's are.
    setWantsKeyboardFocus (true);
    setMouseClickGrabsKeyboardFocus (true);
}

// The kit's colour groups are off and active, off and inactive, on and active, on and
// inactive: normal, disabled, down and disabled again; the over colours are kept here.
void InstallerButton::setBackColours (const juce::String& normal, const juce::String& disabled,
                                      const juce::String& down, const juce::String& over)
{
    setBackgroundColourKeys (normal, disabled, down, disabled);
    overBackColour = theme->getColour (over);
    repaint();
}

void InstallerButton::setBorderColours (const juce::String& normal, const juce::String& disabled,
                                        const juce::String& down, const juce::String& over)
{
    setBorderColourKeys (normal, disabled, down, disabled);
    overBorderColour = theme->getColour (over);
    repaint();
}

void InstallerButton::setFontColours (const juce::String& normal, const juce::String& disabled,
                                      const juce::String& down, const juce::String& over)
{
    setTextColourKeys (normal, disabled, down, disabled);
    overFontColour = theme->getColour (over);
    repaint();
}

void InstallerButton::useWizardColours()
{
    setBackColours ("THEME_BACKCOLOR_MAIN", "THEME_BACKCOLOR_MAIN", "THEME_COMBOBOX_BACKCOLOR_ENABLED",
                    "THEME_BACKCOLOR_BUTTON_OVER");
    setBorderColours ("THEME_COMBOBOX_BACKCOLOR_ENABLED", "THEME_COMBOBOX_BACKCOLOR_DISABLED",
                      "THEME_COMBOBOX_BACKCOLOR_ENABLED", "THEME_COMBOBOX_BACKCOLOR_ENABLED");
    setFontColours ("THEME_FONTCOLOR_MAIN_LIGHT_ENABLED", "THEME_FONTCOLOR_MAIN_LIGHT_DISABLED",
                    "THEME_FONTCOLOR_MAIN_DARK_ENABLED", "THEME_FONTCOLOR_MAIN_LIGHT_ENABLED");
}

InstallerButton::StateIndex InstallerButton::stateIndexFor (bool enabled, bool togglesOnClick, bool toggledOn,
                                                            bool heldDown, bool mouseOver)
{
    if (!enabled)
        return disabledState;

    if ((togglesOnClick && toggledOn) || (!togglesOnClick && heldDown))
        return downState;

    if (mouseOver)
        return overState;

    return normalState;
}

InstallerButton::StateIndex InstallerButton::getShownState() const
{
    return stateIndexFor (isEnabled(), getClickingTogglesState(), getToggleState(), isDown(), isOver());
}

void InstallerButton::paintButton (juce::Graphics& g, bool, bool)
{
    // Every state but over is one of the kit's four.
    const bool over = getShownState() == overState;
    const auto s = theme->getScale();
    const auto bounds = getLocalBounds().toFloat();
    const auto borderWidth = getBorderWidth();

    if (borderWidth > 0.0f)
    {
        g.setColour (over ? overBorderColour : getStateBorderColour());
        g.fillRect (bounds);
    }

    const auto inset = std::max (borderWidth * s, 1.0f);
    g.setColour (over ? overBackColour : getStateBackgroundColour());
    g.fillRect (juce::Rectangle<float> (inset, inset, std::max (0.0f, bounds.getWidth() - 2.0f * inset),
                                        std::max (0.0f, bounds.getHeight() - 2.0f * inset)));

    if (getCaption().isNotEmpty())
    {
        g.setFont (theme->getFont (getFontKey()));
        g.setColour (over ? overFontColour : getStateTextColour());
        g.drawText (getStateCaption(), getLocalBounds(), juce::Justification::centred, true);
    }
}
} // namespace varnix::installer
