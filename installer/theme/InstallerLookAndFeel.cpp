/*
 * Paints the installer's combo boxes and hands theme colours to its text editors and scroll bars.
 * The constructor passes the style to the kit's base class, then reads further colours from the
 * theme and renders three arrow images from one SVG template, so the theme's table must be loaded
 * before. The combo box overrides work from those stored colours and images; the font alone is
 * still fetched from the theme at each call.
 */
#include "installer/theme/InstallerLookAndFeel.h"

#include "installer/theme/InstallerTheme.h"

#include <cmath>

namespace varnix::installer
{
juce::Image createImageFromSvg (const juce::String& svgText, float width, float height)
{
    const auto xml = juce::XmlDocument::parse (svgText);
    const auto drawable = xml != nullptr ? juce::Drawable::createFromSVG (*xml) : nullptr;

    // Fractions are cut off and a side is at least one pixel, so 0.5 by 22.9 gives a 1 by 22
    // image.
    juce::Image image (juce::Image::ARGB, std::max (1, (int)width), std::max (1, (int)height), true);

    if (drawable != nullptr && width > 0.0f && height > 0.0f)
    {
        juce::Graphics g (image);
        drawable->drawWithin (g, { 0.0f, 0.0f, width, height }, juce::RectanglePlacement::stretchToFit, 1.0f);
    }

    return image;
}

juce::String InstallerLookAndFeel::arrowSvg (const juce::String& fillColour)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
           "<svg width=\"22\" height=\"22\" viewBox=\"0 0 22 22\" version=\"1.1\" xmlns=\"http://www.w3.org/2000/svg\">"
           "<rect x=\"0\" y=\"0\" width=\"22\" height=\"22\" style=\"fill:none;\"/>"
           "<path d=\"M10.143,14.571c0.18,0.301 0.506,0.485 0.857,0.485c0.351,0 0.677,-0.184 0.857,-0.485"
           "c1.124,-1.873 3.086,-5.143 4.234,-7.057c0.186,-0.308 0.191,-0.693 0.013,-1.007"
           "c-0.177,-0.313 -0.51,-0.507 -0.87,-0.507c-2.272,0 -6.196,0 -8.468,0"
           "c-0.36,0 -0.693,0.194 -0.87,0.507c-0.178,0.314 -0.173,0.699 0.013,1.007"
           "c1.148,1.914 3.11,5.184 4.234,7.057Z\" style=\"fill:#"
           + fillColour + ";\"/></svg>";
}

InstallerLookAndFeel::InstallerLookAndFeel (varnix::Theme& themeToUse)
    : varnix::LookAndFeelBase (nullptr, &themeToUse, installerLookStyle())
{
    pressedTextColour = themeToUse.getColour ("THEME_FONTCOLOR_MAIN_DARK_ENABLED");
    comboFillColour = themeToUse.getColour ("THEME_CONTROL_BACKGROUND_ENABLED");
    nothingSelectedTextColour = themeToUse.getColour ("THEME_CONTROL_FONTCOLOR_ENABLED");

    // The digits equal the light enabled, light disabled and dark enabled font colours of the
    // installer's table but are written out here, so a change to the table does not reach the
    // arrows.
    arrowImageEnabled = createImageFromSvg (arrowSvg ("a6a6a6"), 22.0f, 22.0f);
    arrowImageDisabled = createImageFromSvg (arrowSvg ("676767"), 22.0f, 22.0f);
    arrowImagePressed = createImageFromSvg (arrowSvg ("262626"), 22.0f, 22.0f);

    setColour (juce::TextEditor::backgroundColourId, comboFillColour);
    setColour (juce::TextEditor::outlineColourId, borderColour);
    setColour (juce::TextEditor::textColourId, nothingSelectedTextColour);
    setColour (juce::ScrollBar::thumbColourId, themeToUse.getColour ("THEME_FONTCOLOR_MAIN_LIGHT_DISABLED"));
}

//==============================================================================
void InstallerLookAndFeel::drawComboBox (juce::Graphics& g, int width, int height, bool, int, int, int, int,
                                         juce::ComboBox& box)
{
    const bool pressed = box.isMouseButtonDown (true);
    const bool enabled = box.isEnabled();

    box.setColour (juce::ComboBox::textColourId, pressed && enabled ? pressedTextColour : comboTextColour);
    // The pressed fill is the border colour too, so a pressed box shows as one flat area with no
    // visible frame.
    g.setColour (pressed && enabled ? borderColour : comboFillColour);
    g.fillRect (0, 0, width, height);

    g.setColour (borderColour);
    g.drawRect (0, 0, width, height, 1);

    // The arrow is centred in a square at the right end. A box of 200 by 24 has its square at x
    // 176 with the centre at (188, 12), so the 22 pixel image is drawn at (177, 1).
    const auto side = std::min (width, height);
    const auto square = juce::Rectangle<int> (width - side, 0, side, height);
    const auto& arrow = !enabled ? arrowImageDisabled : (pressed ? arrowImagePressed : arrowImageEnabled);

    g.setOpacity (1.0f);
    g.drawImageAt (arrow, square.getCentreX() - arrow.getWidth() / 2, square.getCentreY() - arrow.getHeight() / 2);
}

void InstallerLookAndFeel::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    // Keeps the text clear of the arrow's square: in a box of 200 by 24 the label is 172 wide and
    // ends at 174, two pixels before the square. A box too small for that gets an empty label, not
    // a negative size.
    label.setBounds (2, 2, std::max (0, box.getWidth() - box.getHeight() - 4), std::max (0, box.getHeight() - 4));
    label.setFont (theme->getFont ("THEME_FONT_DEFAULT"));
    label.setColour (juce::Label::textColourId, box.isMouseButtonDown (true) ? pressedTextColour : comboTextColour);
}

void InstallerLookAndFeel::drawComboBoxTextWhenNothingSelected (juce::Graphics& g, juce::ComboBox& box,
                                                                juce::Label& label)
{
    g.setColour (nothingSelectedTextColour);
    g.setFont (theme->getFont ("THEME_FONT_DEFAULT"));
    g.drawFittedText (box.getTextWhenNothingSelected(),
                      label.getBorderSize().subtractedFrom (label.getBounds()), label.getJustificationType(), 1,
                      label.getMinimumHorizontalScale());
}
} // namespace varnix::installer
