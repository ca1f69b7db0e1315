/*
 * Draws the installer's scroll bars, popup menus, combo boxes and labels in the colours and fonts
 * of a theme. The constructor renders the arrow images and sets the text editor and scroll bar
 * colours, so the theme must hold its values by then. Menus and combo boxes look up most of their
 * colours at the first paint and keep them in optional members, which later paints reuse. Label
 * drawing and the placing of combo box text ask the theme again when they run. Menu measurements
 * are multiplied by uiScale, which the constructor sets to 1.
 */
#include "installer/theme/LookAndFeelBase.h"

#include <cmath>

namespace varnix::installer
{
// Parses the text as XML, turns that into a drawable and paints it over a transparent image. If
// either step fails, the drawable is null and the caller still gets a valid, empty image, so it
// need not check for failure.
juce::Image createImageFromSvg (const juce::String& svgText, float width, float height)
{
    const auto xml = juce::XmlDocument::parse (svgText);
    const auto drawable = xml != nullptr ? juce::Drawable::createFromSVG (*xml) : nullptr;

    // An image needs at least one pixel each way, so a width of 0.4 becomes 1 here, and a zero or
    // negative size gives a single clear pixel that the test below leaves unpainted.
    juce::Image image (juce::Image::ARGB, std::max (1, (int)width), std::max (1, (int)height), true);

    if (drawable != nullptr && width > 0.0f && height > 0.0f)
    {
        juce::Graphics g (image);
        drawable->drawWithin (g, { 0.0f, 0.0f, width, height }, juce::RectanglePlacement::stretchToFit, 1.0f);
    }

    return image;
}

// The fill colour is placed directly after a "#", so it must come without one. The unfilled
// rectangle paints nothing but gives the drawing the full 22 by 22 bounds; without it, stretching
// to fit would blow the triangle up to the edges of the image.
juce::String LookAndFeelBase::arrowSvg (const juce::String& fillColour)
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

LookAndFeelBase::LookAndFeelBase (varnix::Theme& themeToUse) : theme (themeToUse)
{
    uiScale = 1.0f;
    arrowImageEnabled = createImageFromSvg (arrowSvg ("a6a6a6"), 22.0f, 22.0f);
    arrowImageDisabled = createImageFromSvg (arrowSvg ("676767"), 22.0f, 22.0f);
    arrowImagePressed = createImageFromSvg (arrowSvg ("262626"), 22.0f, 22.0f);

    setColour (juce::TextEditor::backgroundColourId, theme.getColour ("THEME_CONTROL_BACKGROUND_ENABLED"));
    setColour (juce::TextEditor::outlineColourId, theme.getColour ("THEME_CONTROL_BORDERCOLOR_ENABLED"));
    setColour (juce::TextEditor::textColourId, theme.getColour ("THEME_CONTROL_FONTCOLOR_ENABLED"));
    setColour (juce::ScrollBar::thumbColourId, theme.getColour ("THEME_FONTCOLOR_MAIN_LIGHT_DISABLED"));
}

//==============================================================================
int LookAndFeelBase::getDefaultScrollbarWidth()
{
    // The thumb is drawn one pixel in from each side, so 6 leaves it 4 wide, and its corner radius
    // of 2 makes the ends fully round.
    return 6;
}

void LookAndFeelBase::drawScrollbar (juce::Graphics& g, juce::ScrollBar& scrollbar, int x, int y, int width,
                                     int height, bool isScrollbarVertical, int thumbStartPosition, int thumbSize,
                                     bool isMouseOver, bool /*isMouseDown*/)
{
    auto colour = scrollbar.findColour (juce::ScrollBar::thumbColourId);

    if (isMouseOver)
    {
        // 20 per cent toward white, alpha unchanged.
        const auto lighten = [] (juce::uint8 c) { return (juce::uint8)(255.0f - (255.0f - (float)c) * 0.8f); };
        // Each channel keeps four fifths of its distance to 255: 103 is 152 away, 121.6 of that
        // stays, and the result 133.4 is cut to 133. A channel at 255 does not change.
        colour = juce::Colour (lighten (colour.getRed()), lighten (colour.getGreen()), lighten (colour.getBlue()),
                               colour.getAlpha());
    }

    // Thumb position and size run along the bar's length; the other direction takes the bar's full
    // thickness.
    auto thumb = isScrollbarVertical ? juce::Rectangle<int> (x, thumbStartPosition, width, thumbSize)
                                     : juce::Rectangle<int> (thumbStartPosition, y, thumbSize, height);
    thumb = thumb.reduced (1);

    g.setColour (colour);
    g.fillRoundedRectangle (thumb.toFloat(), 2.0f);
}

//==============================================================================
void LookAndFeelBase::drawPopupMenuBackground (juce::Graphics& g, int /*width*/, int /*height*/)
{
    // Looked up only while the member is empty; a colour changed in the theme after that is not
    // noticed here.
    if (!menuBackground)
        menuBackground = theme.getColour ("THEME_CONTROL_BACKGROUND_ENABLED");

    g.fillAll (*menuBackground);
}

// Paints one menu row. A separator is finished early; for other rows the rectangle r shrinks step
// by step as the margin, the icon column and the submenu arrow are cut off, and the text gets what
// remains. The order of these cuts therefore decides the layout. The caller's text colour is
// ignored in favour of the theme's.
void LookAndFeelBase::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area, bool isSeparator,
                                         bool isActive, bool isHighlighted, bool isTicked, bool hasSubMenu,
                                         const juce::String& text, const juce::String& shortcutKeyText,
                                         const juce::Drawable* icon, const juce::Colour* /*textColour*/)
{
    // The values are matched to the struct's fields by position, so their order must follow its
    // declaration.
    if (!menuItemStyle)
        menuItemStyle = MenuItemStyle { theme.getColour ("THEME_FONTCOLOR_MAIN_LIGHT_DISABLED"),
                                        theme.getColour ("THEME_COMBOBOX_BACKCOLOR_ENABLED"),
                                        theme.getColour ("THEME_FONTCOLOR_MAIN_DARK_ENABLED"),
                                        theme.getColour ("THEME_FONTCOLOR_MAIN_LIGHT_ENABLED"),
                                        theme.getColour ("THEME_FONTCOLOR_MAIN_LIGHT_DISABLED"),
                                        theme.getFont ("THEME_FONT_DEFAULT") };
    const auto& style = *menuItemStyle;
    const auto s = uiScale;

    if (isSeparator)
    {
        // The inset is 5 pixels a side at scale 1, but at most half the width, so a very narrow
        // row gives an empty line and not a negative width.
        auto r = area.reduced (std::min ((int)(5.0f * s), area.getWidth() / 2), 0);
        // Centres a line one pixel thick: in a row 11 high the offset is 5, which leaves five
        // pixels above and five below.
        const auto offset = std::min (juce::roundToInt ((float)r.getHeight() * 0.5f - 0.5f), r.getHeight());
        const auto lineHeight = std::min ((int)s, r.getHeight() - offset);

        g.setColour (style.separator.withAlpha (1.0f));
        g.fillRect (r.getX(), r.getY() + offset, r.getWidth(), std::max (0, lineHeight));
        return;
    }

    auto r = area.reduced ((int)s);

    // An inactive row gets no highlight under the mouse. The colour chosen in either branch stays
    // set for the tick dot, the submenu arrow, the text and the shortcut that follow.
    if (isActive && isHighlighted)
    {
        g.setColour (style.highlightFill);
        g.fillRect (r);
        g.setColour (style.highlightText);
    }
    else
    {
        g.setColour (isActive ? style.text : style.inactiveText);
    }

    // The side margin is a twentieth of the width and at most 5 pixels at scale 1: a row 60 wide
    // gets 3, one 200 wide gets 5.
    r.reduce (std::min ((int)(5.0f * s), area.getWidth() / 20), 0);

    const auto& font = style.font;
    g.setFont (font);

    // This column is taken off even when there is nothing to show in it, so that ticked and
    // unticked texts start at the same x.
    const auto iconArea = r.removeFromLeft (juce::roundToInt (font.getHeight())).toFloat();

    // An icon takes the place of the tick dot, so a ticked row with an icon shows only the icon.
    // It also moves the text on by half the font's height.
    if (icon != nullptr)
    {
        icon->drawWithin (g, iconArea, juce::RectanglePlacement::centred | juce::RectanglePlacement::onlyReduceInSize,
                          1.0f);
        r.removeFromLeft (juce::roundToInt (font.getHeight() * 0.5f));
    }
    else if (isTicked)
    {
        const auto diameter = 4.0f * s;
        g.fillEllipse (juce::Rectangle<float> (diameter, diameter).withCentre (iconArea.getCentre()));
    }

    if (hasSubMenu)
    {
        // The open arrow is sized from the menu font. With an ascent of 10 it is 6 high, from 3
        // above the middle to 3 below, and its tip lies 3.6 to the right of its ends.
        const auto arrowH = 0.6f * getPopupMenuFont().getAscent();
        const auto x = (float)r.removeFromRight ((int)arrowH).getX();
        const auto halfH = (float)r.getCentreY();

        juce::Path path;
        path.startNewSubPath (x, halfH - arrowH * 0.5f);
        path.lineTo (x + arrowH * 0.6f, halfH);
        path.lineTo (x, halfH + arrowH * 0.5f);
        g.strokePath (path, juce::PathStrokeType (2.0f));
    }

    r.removeFromRight (3);
    g.drawFittedText (text, r, juce::Justification::centredLeft, 1);

    if (shortcutKeyText.isNotEmpty())
    {
        // A copy, because font refers to the cached style: shrinking it in place would change
        // every later row. The shortcut uses the same rectangle as the text, aligned to its right
        // edge.
        auto small = font;
        small.setHeight (font.getHeight() * 0.75f);
        small.setHorizontalScale (0.95f);
        g.setFont (small);
        g.drawText (shortcutKeyText, r, juce::Justification::centredRight, true);
    }
}

void LookAndFeelBase::drawPopupMenuSectionHeader (juce::Graphics& g, const juce::Rectangle<int>& area,
                                                  const juce::String& sectionName)
{
    if (!menuHeaderStyle)
        menuHeaderStyle = MenuHeaderStyle { theme.getColour ("THEME_FONTCOLOR_MAIN_LIGHT_DISABLED"),
                                            theme.getFont ("THEME_FONT_DEFAULT").boldened() };

    const auto s = uiScale;
    g.setFont (menuHeaderStyle->font);
    g.setColour (menuHeaderStyle->text);
    // At scale 1 an area of 100 by 20 gives text from 12 to 96 across, set on the bottom of the
    // upper 16 pixels, so that a small gap stays between the title and the items below.
    g.drawFittedText (sectionName, area.getX() + (int)(12.0f * s), area.getY(), area.getWidth() - (int)(16.0f * s),
                      (int)((float)area.getHeight() * 0.8f), juce::Justification::bottomLeft, 1);
}

void LookAndFeelBase::drawPopupMenuUpDownArrow (juce::Graphics& g, int width, int height, bool isScrollUpArrow)
{
    juce::LookAndFeel_V4::drawPopupMenuUpDownArrow (g, width, height, isScrollUpArrow);
}

//==============================================================================
void LookAndFeelBase::drawComboBox (juce::Graphics& g, int width, int height, bool /*isButtonDown*/, int, int, int,
                                    int, juce::ComboBox& box)
{
    if (!comboColours)
        comboColours = ComboColours { theme.getColour ("THEME_FONTCOLOR_MAIN_DARK_ENABLED"),
                                      theme.getColour ("THEME_FONTCOLOR_MAIN_LIGHT_ENABLED"),
                                      theme.getColour ("THEME_CONTROL_BORDERCOLOR_ENABLED"),
                                      theme.getColour ("THEME_CONTROL_BACKGROUND_ENABLED"),
                                      theme.getColour ("THEME_CONTROL_BORDERCOLOR_ENABLED") };
    const auto& colours = *comboColours;

    const bool pressed = box.isMouseButtonDown (true);
    const bool enabled = box.isEnabled();

    // The text colour is written into the box itself and stays there until the next paint, so both
    // branches must set it; otherwise the dark pressed text would remain after release.
    if (pressed && enabled)
    {
        box.setColour (juce::ComboBox::textColourId, colours.darkText);
        g.setColour (colours.pressedFill);
    }
    else
    {
        box.setColour (juce::ComboBox::textColourId, colours.lightText);
        g.setColour (colours.normalFill);
    }
    g.fillRect (0, 0, width, height);

    g.setColour (colours.outline);
    g.drawRect (0, 0, width, height, 1);

    // A box narrower than it is high uses its whole width for the arrow. At 150 by 30 the square
    // starts at 120, its centre is (135, 15) and the image goes to (124, 4).
    const auto side = std::min (width, height);
    const auto square = juce::Rectangle<int> (width - side, 0, side, height);
    const auto& arrow = !enabled ? arrowImageDisabled : (pressed ? arrowImagePressed : arrowImageEnabled);

    // Images are drawn with the current opacity, which the outline colour has just set, so it is
    // put back to full.
    g.setOpacity (1.0f);
    g.drawImageAt (arrow, square.getCentreX() - arrow.getWidth() / 2, square.getCentreY() - arrow.getHeight() / 2);
}

void LookAndFeelBase::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    // Leaves a strip as wide as the box is high for the arrow: at 150 by 30 the label is 116 by 26
    // and ends at 118, two pixels before the arrow's square.
    label.setBounds (2, 2, std::max (0, box.getWidth() - box.getHeight() - 4), std::max (0, box.getHeight() - 4));
    label.setFont (theme.getFont ("THEME_FONT_DEFAULT"));
    label.setColour (juce::Label::textColourId, box.isMouseButtonDown (true)
                                                    ? theme.getColour ("THEME_FONTCOLOR_MAIN_DARK_ENABLED")
                                                    : theme.getColour ("THEME_FONTCOLOR_MAIN_LIGHT_ENABLED"));
}

void LookAndFeelBase::drawComboBoxTextWhenNothingSelected (juce::Graphics& g, juce::ComboBox& box, juce::Label& label)
{
    if (!nothingSelectedStyle)
        nothingSelectedStyle = NothingSelectedStyle { theme.getColour ("THEME_CONTROL_FONTCOLOR_ENABLED"),
                                                      theme.getFont ("THEME_FONT_DEFAULT") };

    g.setColour (nothingSelectedStyle->text);
    g.setFont (nothingSelectedStyle->font);
    // The prompt is fitted into one line inside the label's border, squeezed no further than the
    // label's own minimum scale.
    g.drawFittedText (box.getTextWhenNothingSelected(),
                      label.getBorderSize().subtractedFrom (label.getBounds()), label.getJustificationType(), 1,
                      label.getMinimumHorizontalScale());
}

//==============================================================================
void LookAndFeelBase::drawLabel (juce::Graphics& g, juce::Label& label)
{
    g.fillAll (label.findColour (juce::Label::backgroundColourId));

    const bool enabled = label.isEnabled();

    // While the label is being edited its text is left to the editor, so only the background and
    // the frame are drawn here.
    if (!label.isBeingEdited())
    {
        const auto font = getLabelFont (label);
        const auto ownText = label.findColour (juce::Label::textColourId);
        juce::Colour textColour = ownText;

        // A disabled label is dimmed to suit its ground: if its own colour is the theme's dark
        // text it takes the dark disabled colour, and any other colour, even a custom one, becomes
        // the light disabled one.
        if (!enabled)
            textColour = ownText == theme.getColour ("THEME_FONTCOLOR_MAIN_DARK_ENABLED")
                             ? theme.getColour ("THEME_FONTCOLOR_MAIN_DARK_DISABLED")
                             : theme.getColour ("THEME_FONTCOLOR_MAIN_LIGHT_DISABLED");

        g.setColour (textColour);
        g.setFont (font);

        const auto textArea = label.getBorderSize().subtractedFrom (label.getLocalBounds());
        // Allows as many lines as fit the height, so 48 pixels with a font 14 high give 3. The
        // minimum of one keeps text in a label lower than its font.
        g.drawFittedText (label.getText(), textArea, label.getJustificationType(),
                          std::max (1, (int)((float)textArea.getHeight() / font.getHeight())),
                          label.getMinimumHorizontalScale());

        g.setColour (label.findColour (juce::Label::outlineColourId).withMultipliedAlpha (enabled ? 1.0f : 0.5f));
    }
    else if (enabled)
    {
        g.setColour (label.findColour (juce::Label::outlineColourId));
    }
    else
    {
        // A disabled label in edit gets its frame in the background colour, so the frame does not
        // stand out.
        g.setColour (label.findColour (juce::Label::backgroundColourId));
    }

    g.drawRect (label.getLocalBounds());
}
} // namespace varnix::installer
