/*
 * Paints a chord button as a rounded tile with centred text, the fill first and the text over it.
 * Both methods choose one of four colours from the same two questions: is the toggle on, and is
 * the UI state active?
 */
#include "widgets/LookAndFeelUIChordButton.h"

namespace varnix
{
namespace
{
    // UIStateManager is no base of juce::Button, so this sideways cast succeeds only when the
    // concrete button inherits both. Otherwise the plain enabled flag decides.
    bool isActive (juce::Button& button)
    {
        auto* chordButton = dynamic_cast<UIStateManager*> (&button);
        return chordButton != nullptr ? chordButton->isUIStateActive() : button.isEnabled();
    }
} // namespace

// The colours are copied from the theme here, so themeToUse must not be null and a later change of
// a theme colour does not reach these copies.
LookAndFeelUIChordButton::LookAndFeelUIChordButton (SkinDrawables* skinToUse, Theme* themeToUse)
    : LookAndFeelBase (skinToUse, themeToUse),
      normalColour (themeToUse->getColour ("step-chord-backcolor-normal-enabled")),
      normalDisabledColour (themeToUse->getColour ("step-chord-backcolor-normal-disabled")),
      selectedColour (themeToUse->getColour ("step-chord-backcolor-selected-enabled")),
      selectedDisabledColour (themeToUse->getColour ("step-chord-backcolor-selected-disabled")),
      normalTextColour (themeToUse->getColour ("step-chord-fontcolor-normal-enabled")),
      normalDisabledTextColour (themeToUse->getColour ("step-chord-fontcolor-normal-disabled")),
      selectedTextColour (themeToUse->getColour ("step-chord-fontcolor-selected-enabled")),
      selectedDisabledTextColour (themeToUse->getColour ("step-chord-fontcolor-selected-disabled"))
{
}

void LookAndFeelUIChordButton::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&, bool,
                                                     bool)
{
    const bool active = isActive (button);
    const bool selected = button.getToggleState();
    g.setColour (selected ? (active ? selectedColour : selectedDisabledColour)
                          : (active ? normalColour : normalDisabledColour));
    // The radius follows the current scale: 4 pixels at 1.0, 6 at 1.5.
    g.fillRoundedRectangle (button.getLocalBounds().toFloat(), 4.0f * theme->getScale());
}

void LookAndFeelUIChordButton::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    const bool active = isActive (button);
    const bool selected = button.getToggleState();
    g.setColour (selected ? (active ? selectedTextColour : selectedDisabledTextColour)
                          : (active ? normalTextColour : normalDisabledTextColour));
    g.setFont (theme->getFont ("THEME_FONT_SMALL"));
    g.drawText (button.getButtonText(), button.getLocalBounds(), juce::Justification::centred, true);
}
} // namespace varnix
