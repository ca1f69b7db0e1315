// The base look-and-feel's drawing: scroll bars, popup menus, labels and table headers in
// theme colours, with sizes in design pixels times the UI scale.

#include "WidgetTestSupport.h"

using namespace varnix;
using namespace varnix::test;

namespace
{
/** The pixel of the area that differs most from the ground: the core of a glyph or shape. */
juce::Colour strongestPixel (const juce::Image& image, juce::Rectangle<int> area, juce::Colour ground)
{
    juce::Colour best = ground;
    // Starting below zero makes the first pixel count even when it equals the ground. An empty
    // area returns the ground itself, and on a tie the earlier pixel in row order stays.
    int bestDistance = -1;

    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const auto c = image.getPixelAt (x, y);
            // Sum of the channel differences, from 0 to 765, with alpha left out. The 8-bit
            // channels are promoted to int before the subtraction, so a darker pixel gives a
            // negative difference and does not wrap.
            const auto d = std::abs (c.getRed() - ground.getRed()) +
                           std::abs (c.getGreen() - ground.getGreen()) +
                           std::abs (c.getBlue() - ground.getBlue());
            if (d > bestDistance)
            {
                bestDistance = d;
                best = c;
            }
        }

    return best;
}

// Counts the pixels of the area that match the colour. Callers pass tolerance 0 where blended edge
// pixels must not count.
int countPixels (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour, int tolerance = 3)
{
    int count = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (WidgetTest::near (image.getPixelAt (x, y), colour, tolerance))
                ++count;
    return count;
}

class LookAndFeelBaseTest : public WidgetTest
{
protected:
    juce::Image drawItem (int width, int height, bool separator, bool active, bool highlighted, bool ticked,
                          const juce::String& text = {})
    {
        // The image starts in the popup's ground colour, so pixels the item leaves alone compare
        // equal to it, as the border checks below rely on.
        auto image = blankImage (width, height, colour ("COMBOBOX_POPUP_BACKCOLOR"));
        juce::Graphics g (image);
        base->drawPopupMenuItem (g, { 0, 0, width, height }, separator, active, highlighted, ticked, false,
                                 text, {}, nullptr, nullptr);
        return image;
    }
};
} // namespace

TEST_F (LookAndFeelBaseTest, FontAndScaleComeFromTheTheme)
{
    EXPECT_EQ (base->getBaseFontSize(), 12.0f);
    EXPECT_FLOAT_EQ (base->getMainFont().getHeight(), 12.0f);

    setScale (1.5f);
    EXPECT_EQ (base->getUIScale(), 1.5f);
    // The base size stays in design pixels and the font takes the scale: 12 * 1.5 = 18.
    EXPECT_FLOAT_EQ (base->getMainFont().getHeight(), 18.0f);
    EXPECT_EQ (theme.getScale(), 1.5f);
    EXPECT_EQ (skin->getScale(), 1.5f);
}

TEST_F (LookAndFeelBaseTest, AMissingFontSizeGivesTheSmallestFont)
{
    // This theme was never given a font size, so the base size reads 0. The main font must still
    // come out with a positive height.
    Theme bare;
    LookAndFeelBase lookAndFeel (skin.get(), &bare);
    EXPECT_EQ (lookAndFeel.getBaseFontSize(), 0.0f);
    EXPECT_GT (lookAndFeel.getMainFont().getHeight(), 0.0f);
}

TEST_F (LookAndFeelBaseTest, ScrollBarWidthAndThumb)
{
    EXPECT_EQ (base->getDefaultScrollbarWidth(), 10);
    setScale (1.5f);
    EXPECT_EQ (base->getDefaultScrollbarWidth(), 15);

    juce::ScrollBar bar (true);
    auto image = blankImage (10, 100, juce::Colours::black);
    {
        // The block ends the graphics context before any pixel is read, so drawing still pending
        // in it is finished.
        juce::Graphics g (image);
        base->drawScrollbar (g, bar, 0, 0, 10, 100, true, 20, 30, true, false);
    }
    const auto thumb = colour ("fontcolor-main-enabled");
    // The thumb rectangle (0, 20, 10, 30) shrunk by one pixel all round, square corners.
    EXPECT_EQ (image.getPixelAt (1, 21), thumb);
    // The shrunk thumb is (1, 21, 8, 28), covering x 1 to 8 and y 21 to 48. This pixel and the one
    // before are opposite corners, which rounding would lose; the three after lie just outside the
    // left, top and bottom edges.
    EXPECT_EQ (image.getPixelAt (8, 48), thumb);
    EXPECT_EQ (image.getPixelAt (0, 30), juce::Colours::black);
    EXPECT_EQ (image.getPixelAt (5, 20), juce::Colours::black);
    EXPECT_EQ (image.getPixelAt (5, 49), juce::Colours::black);
}

TEST_F (LookAndFeelBaseTest, PopupBorderIsScaleThick)
{
    const auto border = colour ("COMBOBOX_POPUP_BORDERCOLOR");
    const auto ground = colour ("COMBOBOX_POPUP_BACKCOLOR");

    for (const auto scale : { 1.0f, 1.5f })
    {
        SCOPED_TRACE (scale);
        setScale (scale);
        auto image = blankImage (100, 50);
        {
            juce::Graphics g (image);
            base->drawPopupMenuBackground (g, 100, 50);
        }
        EXPECT_EQ (image.getPixelAt (0, 25), border);
        EXPECT_EQ (image.getPixelAt (50, 49), border);
        // The second pixel is half border at 1.5, all ground at 1.0.
        const auto second = image.getPixelAt (1, 25);
        if (scale == 1.0f)
            EXPECT_EQ (second, ground);
        else
            EXPECT_TRUE (near (second, ground.interpolatedWith (border, 0.5f), 4))
                << second.toDisplayString (true);
        // Even at 1.5 the border ends inside the second pixel, so the third has to be plain ground
        // at both scales.
        EXPECT_EQ (image.getPixelAt (2, 25), ground);
    }
}

TEST_F (LookAndFeelBaseTest, PopupItemInsetsFollowTheWidthAndTheScale)
{
    struct Case
    {
        float scale;
        int width, height;
        juce::Rectangle<int> textArea;
    };
    // The text inset is the truncated scaled border plus the smaller of 5 times the scale and a
    // twentieth of the width. In the last row that is 1 + min (7, 200 / 20 = 10) = 8 on each side,
    // leaving 200 - 16 = 184; the height loses only the border, 30 - 2 = 28.
    const Case cases[] = {
        { 1.0f, 100, 20, { 6, 1, 88, 18 } }, // 1 all round, then 5 on each side
        { 1.0f, 60, 20, { 4, 1, 52, 18 } },  // 60 / 20 = 3 is less than 5
        { 1.5f, 100, 20, { 6, 1, 88, 18 } }, // 1.5 truncates to 1; 7.5 to 7, but 100 / 20 = 5
        { 1.5f, 200, 30, { 8, 1, 184, 28 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.scale) + " " + juce::String (c.width));
        setScale (c.scale);
        EXPECT_EQ (base->getPopupItemTextArea ({ 0, 0, c.width, c.height }), c.textArea);

        // The highlight fills the item less the scaled border.
        const auto image = drawItem (c.width, c.height, false, true, true, false);
        const auto highlight = colour ("COMBOBOX_POPUP_BACKCOLOR_SELECTED");
        // The highlight keeps clear of the border but not of the text inset: it runs from x = 1 to
        // width - 2. The same pixels serve both scales because 1.5 truncates to 1.
        EXPECT_EQ (image.getPixelAt (0, c.height / 2), colour ("COMBOBOX_POPUP_BACKCOLOR"));
        EXPECT_EQ (image.getPixelAt (1, c.height / 2), highlight);
        EXPECT_EQ (image.getPixelAt (c.width - 2, c.height - 2), highlight);
        EXPECT_EQ (image.getPixelAt (c.width - 1, c.height - 2), colour ("COMBOBOX_POPUP_BACKCOLOR"));
    }
}

TEST_F (LookAndFeelBaseTest, SeparatorInsetAndThickness)
{
    struct Case
    {
        float scale;
        int height;
        juce::Rectangle<int> line;
    };
    // The line is inset by 5 times the scale and is one scaled pixel thick, both truncated, and is
    // centred in the height. At 1.5 and height 12 that is inset 7, width 100 - 14 = 86, thickness
    // 1 and y = (12 - 1) / 2 = 5.5, which becomes 6. At 2.0 and height 10 it is inset 10,
    // thickness 2 and y = (10 - 2) / 2 = 4.
    const Case cases[] = {
        { 1.0f, 9, { 5, 4, 90, 1 } },
        { 1.0f, 10, { 5, 4, 90, 1 } }, // 4.5 rounds to even
        { 1.5f, 12, { 7, 6, 86, 1 } }, // 5.5 rounds to even
        { 2.0f, 10, { 10, 4, 80, 2 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.scale) + " " + juce::String (c.height));
        setScale (c.scale);
        EXPECT_EQ (base->getPopupSeparatorLine ({ 0, 0, 100, c.height }), c.line);

        const auto image = drawItem (100, c.height, true, true, false, false, "not drawn");
        const auto line = colour ("THEME_CONTROL_BORDERCOLOR_ENABLED");
        // Tolerance 0 makes the count equal the line's area only if the line sits on whole pixels,
        // since a blurred edge would not match, and if nothing else is drawn in its colour.
        EXPECT_EQ (countPixels (image, image.getBounds(), line, 0), c.line.getWidth() * c.line.getHeight());
        EXPECT_EQ (image.getPixelAt (c.line.getX(), c.line.getY()), line);
        EXPECT_NE (image.getPixelAt (c.line.getX() - 1, c.line.getY()), line);
    }
}

TEST_F (LookAndFeelBaseTest, ATickedItemShowsByItsColourAlone)
{
    const auto highlight = colour ("COMBOBOX_POPUP_BACKCOLOR_SELECTED");

    // No text: a ticked, highlighted, active item is its highlight and nothing else.
    const auto empty = drawItem (100, 20, false, true, true, true);
    // The area is the item less its border of one pixel. A tick mark in any other colour would
    // bring the count below 98 * 18 = 1764.
    EXPECT_EQ (countPixels (empty, { 1, 1, 98, 18 }, highlight, 0), 98 * 18);

    struct Case
    {
        bool active, highlighted, ticked;
        const char* textKey;
        const char* groundKey;
    };
    // For an active item, ticked beats highlighted in the choice of text colour, while the ground
    // follows the highlight alone. The last row shows that an inactive item ignores both flags and
    // keeps the plain text and ground.
    const Case cases[] = {
        { true, true, true, "COMBOBOX_POPUP_FONTCOLOR_AKTIV", "COMBOBOX_POPUP_BACKCOLOR_SELECTED" },
        { true, true, false, "COMBOBOX_POPUP_FONTCOLOR_SELECTED", "COMBOBOX_POPUP_BACKCOLOR_SELECTED" },
        { true, false, true, "COMBOBOX_POPUP_FONTCOLOR_AKTIV", "COMBOBOX_POPUP_BACKCOLOR" },
        { true, false, false, "COMBOBOX_POPUP_FONTCOLOR", "COMBOBOX_POPUP_BACKCOLOR" },
        { false, true, true, "COMBOBOX_POPUP_FONTCOLOR", "COMBOBOX_POPUP_BACKCOLOR" },
    };

    setScale (2.0f); // thicker strokes: glyph cores are fully covered
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.textKey);
        const auto image = drawItem (200, 40, false, c.active, c.highlighted, c.ticked, "HHHH");
        // At scale 2 the border is 2 pixels and the text starts at x = 2 + 10 = 12, so (3, 3) is
        // inside the highlight but clear of the glyphs.
        EXPECT_TRUE (near (image.getPixelAt (3, 3), colour (c.groundKey)));
        // The search leaves out the 2 pixel border, which keeps the popup's ground even on a
        // highlighted item and could otherwise be taken for the strongest pixel.
        EXPECT_TRUE (
            near (strongestPixel (image, { 2, 2, 196, 36 }, colour (c.groundKey)), colour (c.textKey), 12));
    }
}

TEST_F (LookAndFeelBaseTest, ADisabledLabelTakesTheInvertedColourOnlyForThePopupTextColour)
{
    setScale (2.0f);
    const auto ground = juce::Colour (0xff202020);

    struct Case
    {
        juce::Colour text;
        const char* expectedKey;
    };
    // The label's own text colour decides: equal to the popup's font colour it gets the inverted
    // disabled colour, and red stands for any other colour.
    const Case cases[] = {
        { colour ("COMBOBOX_POPUP_FONTCOLOR"), "fontcolor-main-inverted-disabled" },
        { juce::Colours::red, "fontcolor-main-disabled" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.expectedKey);
        juce::Component parent;
        juce::Label label ("label", "HHHH");
        parent.addAndMakeVisible (label);
        label.setLookAndFeel (base.get());
        label.setBounds (0, 0, 120, 40);
        label.setColour (juce::Label::backgroundColourId, ground);
        label.setColour (juce::Label::textColourId, c.text);
        // With a visible outline, the strongest pixel might be the outline's and not a glyph's.
        label.setColour (juce::Label::outlineColourId, juce::Colours::transparentBlack);
        // Disabling the parent is enough: a juce component counts as disabled when any of its
        // parents is.
        parent.setEnabled (false);

        const auto image = renderAndSave (label, 1.0f, juce::String ("label_disabled_") + c.expectedKey);
        EXPECT_TRUE (near (strongestPixel (image, { 2, 2, 116, 36 }, ground), colour (c.expectedKey), 12));
        // The label only borrows the look-and-feel, which belongs to the fixture, so the link is
        // dropped before the label goes.
        label.setLookAndFeel (nullptr);
    }
}

TEST_F (LookAndFeelBaseTest, TableHeaderArrowsPointBySortDirectionAndHoverChangesNothing)
{
    juce::TableHeaderComponent header;
    header.addColumn ("name", 1, 100);
    header.setSize (100, 20);
    header.setColour (juce::TableHeaderComponent::textColourId, juce::Colours::white);

    // The column is drawn with an empty name, so anything lit in the picture belongs to the sort
    // arrow.
    const auto drawColumn = [&] (int flags, bool over, bool down)
    {
        auto image = blankImage (100, 20, juce::Colours::black);
        juce::Graphics g (image);
        base->drawTableHeaderColumn (g, header, {}, 1, 100, 20, over, down, flags);
        return image;
    };
    // Counts the bright pixels in a row. The arrow is drawn in the header's white text colour on
    // black, so this is the arrow's width at that height.
    const auto widthOfRow = [] (const juce::Image& image, int y)
    {
        int n = 0;
        for (int x = 0; x < image.getWidth(); ++x)
            n += image.getPixelAt (x, y).getBrightness() > 0.5f ? 1 : 0;
        return n;
    };

    // The arrow sits in the right part of the text area, 10 wide, inset by 2: (88, 2, 6, 16).
    const auto up = drawColumn (juce::TableHeaderComponent::sortedForwards, false, false);
    const auto downwards = drawColumn (juce::TableHeaderComponent::sortedBackwards, false, false);
    // Rows 9 and 11 lie on either side of the arrow's middle. One that points up is wider in the
    // lower row, one that points down in the upper row.
    EXPECT_LT (widthOfRow (up, 9), widthOfRow (up, 11));
    EXPECT_GT (widthOfRow (downwards, 9), widthOfRow (downwards, 11));
    // The arrow begins at x = 88, so the 87 columns to its left must stay untouched black.
    EXPECT_EQ (countPixels (up, { 0, 0, 87, 20 }, juce::Colours::black, 0), 87 * 20);

    // Hover and press are both set, and the picture must match the earlier one pixel for pixel.
    // ASSERT stops at the first difference instead of reporting up to 2000.
    const auto plain = drawColumn (juce::TableHeaderComponent::sortedForwards, true, true);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 100; ++x)
            ASSERT_EQ (plain.getPixelAt (x, y), up.getPixelAt (x, y));

    // With no sort flag there is no arrow, and with the empty name nothing at all is drawn.
    const auto unsorted = drawColumn (0, false, false);
    EXPECT_EQ (countPixels (unsorted, unsorted.getBounds(), juce::Colours::black, 0), 100 * 20);
}

TEST_F (LookAndFeelBaseTest, TableHeaderBackgroundGradientAndColumnLines)
{
    juce::TableHeaderComponent header;
    // Widths 30 and 50 put the columns' right edges at 30 and 80. Each line takes the last pixel
    // inside its column, so they are at x = 29 and x = 79.
    header.addColumn ("a", 1, 30);
    header.addColumn ("b", 2, 50);
    header.setSize (100, 20);
    header.setColour (juce::TableHeaderComponent::backgroundColourId, juce::Colour (0xff6e6e6e));
    header.setColour (juce::TableHeaderComponent::outlineColourId, juce::Colours::red);

    auto image = blankImage (100, 20);
    {
        juce::Graphics g (image);
        base->drawTableHeaderBackground (g, header);
    }
    EXPECT_TRUE (near (image.getPixelAt (10, 0), juce::Colour (0xff6e6e6e)));
    // Darkened by 0.1 towards the bottom: 110 / 1.1 = 100.
    EXPECT_TRUE (near (image.getPixelAt (10, 18), juce::Colour (0xff646464), 4))
        << image.getPixelAt (10, 18).toString();
    // The bottom row belongs to the outline, which is why the gradient is read one row higher, at
    // y = 18.
    EXPECT_EQ (image.getPixelAt (10, 19), juce::Colours::red);
    EXPECT_EQ (image.getPixelAt (29, 5), juce::Colours::red);
    EXPECT_EQ (image.getPixelAt (79, 5), juce::Colours::red);
    // The first pixel of the next column shows that the line is one pixel wide.
    EXPECT_NE (image.getPixelAt (30, 5), juce::Colours::red);
}
