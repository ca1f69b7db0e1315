#pragma once

#include "theme/Theme.h"
#include "widgets/LookAndFeelBase.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace varnix::installer
{
/** Renders an SVG document into a cleared ARGB image of the size, the drawing
    stretched to fill it. An image of that size stays clear when the text is no SVG. */
juce::Image createImageFromSvg (const juce::String& svgText, float width, float height);

/** The installer's look: the widget kit's look and feel with the installer's style
    (installerLookStyle: its theme keys, rounded scroll bar thumbs that lighten under the
    mouse, a dot for the ticked popup item, labels in their own fonts). It adds what the
    kit leaves to the skin: plain combo boxes with the arrow drawn from SVG, and gives
    every text editor and scroll bar of the window the theme's control colours.

    Made once the installer's table is in the theme: like the kit's look, it reads its
    colours at construction. The installer's theme never changes while it runs and its
    scale stays 1. */
class InstallerLookAndFeel : public varnix::LookAndFeelBase
{
public:
    explicit InstallerLookAndFeel (varnix::Theme& theme);

    // Combo box: any juce::ComboBox, its arrow one of the three images.
    void drawComboBox (juce::Graphics&, int width, int height, bool isButtonDown, int buttonX, int buttonY,
                       int buttonW, int buttonH, juce::ComboBox&) override;
    void positionComboBoxText (juce::ComboBox&, juce::Label&) override;
    void drawComboBoxTextWhenNothingSelected (juce::Graphics&, juce::ComboBox&, juce::Label&) override;

    const juce::Image& getArrowImageEnabled() const noexcept { return arrowImageEnabled; }
    const juce::Image& getArrowImageDisabled() const noexcept { return arrowImageDisabled; }
    const juce::Image& getArrowImagePressed() const noexcept { return arrowImagePressed; }

    /** The arrow's SVG document in the fill colour (six hex digits). */
    static juce::String arrowSvg (const juce::String& fillColour);

private:
    juce::Colour pressedTextColour, comboFillColour, nothingSelectedTextColour;
    juce::Image arrowImageEnabled, arrowImageDisabled, arrowImagePressed;
};
} // namespace varnix::installer
