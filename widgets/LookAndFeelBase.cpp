/*
 * Draws scroll bars, popup menus, labels and table headers with colours cached at construction,
 * values asked from the theme while painting, and colours set on the component itself. The
 * constructor resolves the style's keys into colour members, and the drawing methods read those
 * members without changing them. setUIScale changes the object later: it stores the scale and
 * resizes the main font, and from these two the popup insets, separator, icon column and section
 * header take their sizes. Fonts fetched from the theme by name are used at the size the theme
 * gives them.
 */
#include "widgets/LookAndFeelBase.h"

#include <cmath>

namespace varnix
{
LookAndFeelBase::LookAndFeelBase (SkinDrawables* skinToUse, Theme* themeToUse)
    : LookAndFeelBase (skinToUse, themeToUse, Style())
{
}

// The theme is dereferenced here and must not be null. The style is copied, but its keys are plain
// pointers and the scroll bar key is read again at paint time, so the strings must outlive this
// object.
LookAndFeelBase::LookAndFeelBase (SkinDrawables* skinToUse, Theme* themeToUse, const Style& styleToUse)
    : theme (themeToUse), skin (skinToUse), style (styleToUse)
{
    baseFontSize = theme->getMainFontSize();
    mainFont = theme->getMainFont();

    // A null or empty key gives the default colour, which is fully transparent;
    // drawPopupMenuBackground relies on that to leave out the border.
    const auto colour = [this] (const char* key)
    { return key != nullptr && *key != 0 ? theme->getColour (key) : juce::Colour(); };

    borderColour = colour (style.border);
    borderDisabledColour = colour (style.borderDisabled);
    comboTextColour = colour (style.comboText);
    comboTextDisabledColour = colour (style.comboTextDisabled);
    popupSeparatorColour = colour (style.popupSeparator);
    popupTextColour = colour (style.popupText);
    popupInactiveTextColour = colour (style.popupInactiveText);
    popupHighlightedTextColour = colour (style.popupHighlightedText);
    popupTickedTextColour = colour (style.popupTickedText);
    popupTickedHighlightedTextColour = colour (style.popupTickedHighlightedText);
    popupSectionTextColour = colour (style.popupSectionText);
    popupBackgroundColour = colour (style.popupBackground);
    popupHighlightColour = colour (style.popupHighlight);
    popupBorderColour = colour (style.popupBorder);
    labelDisabledTextColour = colour (style.labelDisabledText);
    labelInvertedDisabledTextColour = colour (style.labelInvertedDisabledText);
    labelInvertedTextColour = colour (style.labelInvertedText);
}

LookAndFeelBase::~LookAndFeelBase() = default;

void LookAndFeelBase::setUIScale (float newScale)
{
    scale = newScale;
    // Scaled from the base size and not from the current height, so repeated calls do not add up:
    // a base of 14 gives 21 at scale 1.5 and 14 again at 1.0.
    mainFont.setHeight (baseFontSize * newScale);
}

//==============================================================================
void LookAndFeelBase::drawScrollbar (juce::Graphics& g, juce::ScrollBar& scrollbar, int x, int y, int width, int height,
                                     bool isScrollbarVertical, int thumbStartPosition, int thumbSize,
                                     bool isMouseOver, bool)
{
    auto thumb = isScrollbarVertical ? juce::Rectangle<int> (x, thumbStartPosition, width, thumbSize)
                                     : juce::Rectangle<int> (thumbStartPosition, y, thumbSize, height);
    // Leaves one pixel free on each side, so the thumb does not touch the edges of its track.
    thumb = thumb.reduced (1);

    // The theme has one thumb colour (or, for a style without its key, the bar has its
    // own); a style may lighten it under the mouse.
    auto colour = style.scrollbarThumb != nullptr && *style.scrollbarThumb != 0
                      ? theme->getColour (style.scrollbarThumb)
                      : scrollbar.findColour (juce::ScrollBar::thumbColourId);

    if (isMouseOver && style.scrollbarThumbOverFactor != 1.0f)
    {
        // Shrinks the channel's distance to 255: with a factor of 0.8, a channel of 155 is 100
        // away, keeps 80 of that and becomes 175. A channel at 255 stays there, and alpha is
        // carried over unchanged.
        const auto lighten = [factor = style.scrollbarThumbOverFactor] (juce::uint8 c)
        { return (juce::uint8)(255.0f - (255.0f - (float)c) * factor); };
        colour = juce::Colour (lighten (colour.getRed()), lighten (colour.getGreen()), lighten (colour.getBlue()),
                               colour.getAlpha());
    }

    g.setColour (colour);

    if (style.scrollbarThumbCorner > 0.0f)
        g.fillRoundedRectangle (thumb.toFloat(), style.scrollbarThumbCorner);
    else
        g.fillRect (thumb);
}

int LookAndFeelBase::getDefaultScrollbarWidth()
{
    // The fallback uses the theme's scale and not the one stored by setUIScale. The cast cuts
    // fractions off, so a theme scale of 1.25 gives 12 pixels.
    return style.scrollbarWidth > 0 ? style.scrollbarWidth : (int)(theme->getScale() * 10.0f);
}

//==============================================================================
void LookAndFeelBase::drawPopupMenuBackground (juce::Graphics& g, int width, int height)
{
    g.fillAll (popupBackgroundColour);

    if (popupBorderColour.isTransparent())
        return;

    g.setColour (popupBorderColour);
    g.drawRect (juce::Rectangle<float> (0.0f, 0.0f, (float)width, (float)height), scale);
}

juce::Rectangle<int> LookAndFeelBase::getPopupSeparatorLine (juce::Rectangle<int> area) const
{
    const auto inset = (int)(5.0f * scale);
    const auto height = area.getHeight();
    // The half pixel taken off centres a line one pixel thick: a height of 9 gives row 4, with
    // four rows above and four below. The limits here and on the thickness keep the line inside
    // the item, however low it is.
    const auto middle = juce::jmin ((int)std::lrint ((float)height * 0.5f - 0.5f), height);
    const auto thickness = juce::jmax (0, juce::jmin ((int)scale, height - middle));
    return { area.getX() + inset, area.getY() + middle, juce::jmax (0, area.getWidth() - 2 * inset),
             thickness };
}

juce::Rectangle<int> LookAndFeelBase::getPopupItemTextArea (juce::Rectangle<int> area) const
{
    auto r = area.reduced ((int)scale);
    // The side inset is a twentieth of the width, capped at five design pixels, so narrow items
    // keep room for text. At scale 1 an item 200 wide is inset by 5 a side, one 60 wide by 3.
    return r.reduced (juce::jmin (area.getWidth() / 20, (int)(5.0f * scale)), 0);
}

void LookAndFeelBase::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area,
                                         bool isSeparator, bool isActive, bool isHighlighted, bool isTicked,
                                         bool hasSubMenu, const juce::String& text,
                                         const juce::String& shortcutKeyText, const juce::Drawable* icon,
                                         const juce::Colour*)
{
    if (isSeparator)
    {
        g.setColour (popupSeparatorColour);
        g.fillRect (getPopupSeparatorLine (area));
        return;
    }

    // This inset and the later one at the sides follow the same steps as getPopupItemTextArea, so
    // a change to either has to be made in both places. The highlight is filled between the two
    // and therefore reaches further out than the text.
    auto r = area.reduced ((int)scale);

    // A ticked item shows by its text colour, and by a dot where the style draws one.
    if (!isActive)
    {
        // Tested first, so an inactive item shows neither the highlight nor a ticked colour, even
        // under the mouse.
        g.setColour (popupInactiveTextColour);
    }
    else if (isHighlighted)
    {
        g.setColour (popupHighlightColour);
        g.fillRect (r);
        g.setColour (isTicked ? popupTickedHighlightedTextColour : popupHighlightedTextColour);
    }
    else
    {
        g.setColour (isTicked ? popupTickedTextColour : popupTextColour);
    }

    r = r.reduced (juce::jmin (area.getWidth() / 20, (int)(5.0f * scale)), 0);

    const auto& font = theme->getFont ("THEME_FONT_DEFAULT");
    g.setFont (font);

    const auto iconWidth = juce::jmin (juce::roundToInt (mainFont.getHeight()), r.getWidth());
    // The icon column is cut off whether or not there is an icon, so items without one line up
    // with each other and with ticked ones. An item with an icon loses another half font height as
    // a gap, which moves its text further right.
    const auto iconArea = r.removeFromLeft (iconWidth);

    if (icon != nullptr)
    {
        icon->drawWithin (g, iconArea.toFloat(),
                          juce::RectanglePlacement::centred | juce::RectanglePlacement::onlyReduceInSize,
                          1.0f);
        r.removeFromLeft (juce::jmin (juce::roundToInt (mainFont.getHeight() * 0.5f), r.getWidth()));
    }
    else if (isTicked && style.popupTickMark)
    {
        const auto diameter = 4.0f * scale;
        // The dot takes the text colour set above, so it follows the inactive and highlighted
        // states. An item with an icon gets no dot.
        g.fillEllipse (juce::Rectangle<float> (diameter, diameter).withCentre (iconArea.toFloat().getCentre()));
    }

    if (hasSubMenu)
    {
        const auto arrowHeight = 0.6f * LookAndFeel_V4::getPopupMenuFont().getAscent();
        // Cut off before the text is drawn, so that neither text nor shortcut runs under the
        // arrow. With an ascent of 20 the arrow is 12 high, its strip 12 wide and its tip 7.2 from
        // the strip's left edge.
        const auto strip = r.removeFromRight ((int)arrowHeight);
        const auto x = (float)strip.getX();
        const auto halfHeight = arrowHeight * 0.5f;
        const auto y = (float)r.getCentreY();

        juce::Path arrow;
        arrow.startNewSubPath (x, y - halfHeight);
        arrow.lineTo (x + 0.6f * arrowHeight, y);
        arrow.lineTo (x, y + halfHeight);
        g.strokePath (arrow, juce::PathStrokeType (2.0f));
    }

    r.removeFromRight (3);
    g.drawFittedText (text, r, juce::Justification::centredLeft, 1);

    if (shortcutKeyText.isNotEmpty())
    {
        // A copy, because the font above is held by reference and must keep its height. A font 16
        // high gives a shortcut 12 high.
        auto shortcutFont = font;
        shortcutFont.setHeight (font.getHeight() * 0.75f);
        shortcutFont.setHorizontalScale (0.95f);
        g.setFont (shortcutFont);
        g.drawText (shortcutKeyText, r, juce::Justification::centredRight, true);
    }
}

void LookAndFeelBase::drawPopupMenuSectionHeader (juce::Graphics& g, const juce::Rectangle<int>& area,
                                                  const juce::String& sectionName)
{
    g.setFont (mainFont.boldened());
    g.setColour (popupSectionTextColour);
    // Insets of 12 design pixels on the left and 4 on the right make up the 16 taken off the
    // width. The text sits at the bottom of the upper four fifths, which leaves a gap above the
    // first item.
    g.drawFittedText (sectionName, area.getX() + (int)(12.0f * scale), area.getY(),
                      (int)((float)area.getWidth() - 16.0f * scale), (int)((float)area.getHeight() * 0.8f),
                      juce::Justification::bottomLeft, 1);
}

//==============================================================================
void LookAndFeelBase::drawLabel (juce::Graphics& g, juce::Label& label)
{
    g.fillAll (label.findColour (juce::Label::backgroundColourId));

    const auto enabled = label.isEnabled();
    const auto alpha = enabled ? 1.0f : 0.5f;

    // During an edit the label's text is left out, since the editor on top shows it.
    if (!label.isBeingEdited())
    {
        const auto font = style.labelsInOwnFont ? getLabelFont (label) : theme->getFont ("THEME_FONT_DEFAULT");
        const auto textColour = label.findColour (juce::Label::textColourId);

        // Labels drawn in the popup text colour sit on a light ground: their disabled
        // text takes the inverted disabled colour so that it stays readable.
        if (enabled)
            g.setColour (textColour);
        else if (textColour == labelInvertedTextColour)
            g.setColour (labelInvertedDisabledTextColour);
        else
            g.setColour (labelDisabledTextColour);

        g.setFont (font);
        const auto textArea = label.getBorderSize().subtractedFrom (label.getLocalBounds());
        // Counts the whole lines that fit, but at least one: an area 40 high with a font 15 high
        // gives 2.
        const auto maxLines = juce::jmax (1, (int)((float)textArea.getHeight() / font.getHeight()));
        g.drawFittedText (label.getText(), textArea, label.getJustificationType(), maxLines,
                          label.getMinimumHorizontalScale());

        // A disabled label's outline has half its alpha, so 200 becomes 100. The cast to uint8
        // picks the withAlpha overload that takes 0 to 255 and not the one that takes a fraction.
        const auto outline = label.findColour (juce::Label::outlineColourId);
        g.setColour (
            outline.withAlpha ((juce::uint8)juce::jmin (255, juce::roundToInt (outline.getAlpha() * alpha))));
    }
    else if (enabled)
    {
        g.setColour (label.findColour (juce::Label::outlineColourId));
    }

    g.drawRect (label.getLocalBounds().toFloat(), 1.0f);
}

//==============================================================================
void LookAndFeelBase::drawTableHeaderBackground (juce::Graphics& g, juce::TableHeaderComponent& header)
{
    const auto bounds = header.getLocalBounds();
    const auto background = header.findColour (juce::TableHeaderComponent::backgroundColourId);
    const auto darker =
        juce::Colour::fromFloatRGBA (background.getFloatRed() / 1.1f, background.getFloatGreen() / 1.1f,
                                     background.getFloatBlue() / 1.1f, background.getFloatAlpha());

    g.setGradientFill (
        juce::ColourGradient (background, 0.0f, 0.0f, darker, 0.0f, (float)bounds.getHeight(), false));
    g.fillRect (bounds);

    g.setColour (header.findColour (juce::TableHeaderComponent::outlineColourId));
    // A line one pixel high along the bottom edge; the limit keeps its top from going negative
    // when the header has no height.
    g.fillRect (bounds.withTop (juce::jmax (0, bounds.getBottom() - 1)));

    int right = 0;
    for (int i = 0; i < header.getNumColumns (true); ++i)
    {
        // Adds up the widths of the visible columns and draws each divider on the column's last
        // pixel: widths of 100 and 50 put lines at x 99 and 149.
        right += header.getColumnWidth (header.getColumnIdOfIndex (i, true));
        g.fillRect (right - 1, 0, 1, bounds.getHeight());
    }
}

void LookAndFeelBase::drawTableHeaderColumn (juce::Graphics& g, juce::TableHeaderComponent& header,
                                             const juce::String& columnName, int, int width, int height, bool,
                                             bool, int columnFlags)
{
    auto textArea = juce::Rectangle<int> (4, 0, juce::jmax (0, width - 8), height);
    const auto textColour = header.findColour (juce::TableHeaderComponent::textColourId);

    if ((columnFlags &
         (juce::TableHeaderComponent::sortedForwards | juce::TableHeaderComponent::sortedBackwards)) != 0)
    {
        juce::Path arrow;
        // Forwards points the tip up, backwards down. Just the proportions matter here, since the
        // transform below scales the triangle to its place.
        arrow.addTriangle (0.0f, 0.0f, 0.5f,
                           (columnFlags & juce::TableHeaderComponent::sortedForwards) != 0 ? -0.8f : 0.8f,
                           1.0f, 0.0f);

        // Taken out of the text area, so a long title is fitted beside the arrow and not under it.
        // A header 24 high gives a strip 12 wide, or 8 after the margin.
        const auto side = textArea.removeFromRight (juce::jmin (textArea.getWidth(), height / 2)).reduced (2);
        g.setColour (textColour);
        g.fillPath (arrow, arrow.getTransformToScaleToFit (side.toFloat(), true));
    }

    g.setColour (textColour);
    g.setFont (theme->getFont ("THEME_FONT_TABLEHEADER"));
    g.drawFittedText (columnName, textArea, juce::Justification::centredLeft, 1);
}
} // namespace varnix
