/*
 * Pins the look of the installer: the colours, fonts and sizes its theme resolves to, and what its
 * look-and-feel paints with them. Each test gets a freshly loaded theme from the fixture; it then
 * asks for values directly, or has a look-and-feel built on that theme draw into an image and
 * reads single pixels. Colours are compared exactly, so the points read must lie inside filled
 * areas, away from smoothed edges. A look-and-feel is declared before the controls that use it, so
 * it outlives them.
 */
#include "gui/GuiTestSupport.h"

#include "installer/theme/InstallerTheme.h"
#include "installer/theme/InstallerLookAndFeel.h"

using namespace varnix::installer;

namespace
{
class InstallerThemeTest : public ::testing::Test
{
protected:
    InstallerThemeTest() { loadInstallerTheme (theme); }

    varnix::Theme theme;
};

/** Whether any pixel of the image has exactly this colour. */
bool hasPixel (const juce::Image& image, juce::Colour colour, juce::Rectangle<int> area)
{
    // getBottom and getRight are exclusive: the area { 2, 2, 54, 18 } covers x 2 to 55 and y 2 to
    // 19. All four channels must match, so a blended pixel at a letter's edge that is only close
    // to the colour is passed over.
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (image.getPixelAt (x, y).getARGB() == colour.getARGB())
                return true;
    return false;
}
} // namespace

TEST_F (InstallerThemeTest, ValuesResolveThroughTheirReferences)
{
    struct Row
    {
        const char* key;
        juce::uint32 argb;
    };
    // The last row pins what an unknown key gives: fully transparent black, not an error.
    const Row rows[] = {
        { "THEME_FONTCOLOR_MAIN_DARK_ENABLED", 0xFF262626 },
        { "THEME_MESSAGEBOX_BACKCOLOR_QUESTION", 0xFF404040 },
        { "THEME_COMBOBOX_FONTCOLOR_DISABLED", 0xFF4D4D4D },
        { "THEME_FONTCOLOR_TABTITLE", 0xFFE28515 },
        { "THEME_FONTCOLOR_LINK", 0xFF1E81E3 },
        { "THEME_FONTCOLOR_WRITEACCESS", 0xFF52FF67 },
        { "THEME_FONTCOLOR_NOWRITEACCESS", 0xFFFF5252 },
        { "THEME_NOT_THERE", 0x00000000 },
    };
    for (const auto& row : rows)
        EXPECT_EQ (theme.getColour (row.key).getARGB(), row.argb) << row.key;

    EXPECT_EQ (theme.getValue ("THEME_FONTSIZE_BUTTON"), "14");
    EXPECT_EQ (theme.getValue ("THEME_FONTNAME"), "Arial");
    EXPECT_EQ (theme.getName(), "Default");
}

TEST_F (InstallerThemeTest, FontTableFollowsTheInstallersKeys)
{
    struct Row
    {
        const char* key;
        float height;
        bool bold;
    };
    const Row rows[] = {
        { "THEME_FONT_DEFAULT", 14.0f, true },      { "THEME_FONT_DEFAULT_CAPTION", 14.0f, false },
        { "THEME_FONT_SMALL", 12.0f, true },        { "THEME_FONT_HEADER", 14.0f, false },
        { "THEME_FONT_HEADER_BOLD", 14.0f, true },  { "THEME_FONT_DIALOGHEADER", 18.0f, true },
        { "THEME_FONT_BUTTON", 14.0f, true },       { "THEME_FONT_TABTITLE", 16.0f, false },
    };

    // Either face passes, but the loop then holds every row to the one found here, so a mix of the
    // two fails.
    const auto face = theme.getFont ("THEME_FONT_DEFAULT").getTypefaceName();
    EXPECT_TRUE (face == "Arial" || face == "Liberation Sans") << face;

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.key);
        const auto& font = theme.getFont (row.key);
        EXPECT_FLOAT_EQ (font.getHeight(), row.height);
        EXPECT_EQ (font.isBold(), row.bold);
        EXPECT_EQ (font.getTypefaceName(), face);
    }
}

TEST_F (InstallerThemeTest, LookAndFeelGivesTheControlColoursAndArrowImages)
{
    InstallerLookAndFeel lookAndFeel (theme);
    EXPECT_EQ (lookAndFeel.findColour (juce::TextEditor::backgroundColourId).getARGB(), 0xFF404040u);
    EXPECT_EQ (lookAndFeel.findColour (juce::TextEditor::outlineColourId).getARGB(), 0xFF989898u);
    EXPECT_EQ (lookAndFeel.findColour (juce::TextEditor::textColourId).getARGB(), 0xFFF2F2F2u);
    EXPECT_EQ (lookAndFeel.findColour (juce::ScrollBar::thumbColourId).getARGB(), 0xFF676767u);
    EXPECT_EQ (lookAndFeel.getDefaultScrollbarWidth(), 6);

    // The triangle's middle carries the fill; the corners stay clear.
    const struct
    {
        const juce::Image& image;
        juce::uint32 argb;
    } arrows[] = { { lookAndFeel.getArrowImageEnabled(), 0xFFA6A6A6 },
                   { lookAndFeel.getArrowImageDisabled(), 0xFF676767 },
                   { lookAndFeel.getArrowImagePressed(), 0xFF262626 } };
    for (const auto& arrow : arrows)
    {
        EXPECT_EQ (arrow.image.getWidth(), 22);
        EXPECT_EQ (arrow.image.getHeight(), 22);
        // Column 11 is in the middle of the 22 pixels, and row 9 lies inside the triangle, whose
        // tip points down.
        EXPECT_EQ (arrow.image.getPixelAt (11, 9).getARGB(), arrow.argb);
        EXPECT_EQ (arrow.image.getPixelAt (1, 1).getAlpha(), 0);
        EXPECT_EQ (arrow.image.getPixelAt (11, 18).getAlpha(), 0); // below the tip at 15.06
    }
}

TEST_F (InstallerThemeTest, ComboBoxPlacesItsTextBesideTheArrowSquare)
{
    InstallerLookAndFeel lookAndFeel (theme);
    juce::ComboBox box ("uiDataLocation");
    box.setLookAndFeel (&lookAndFeel);
    box.addItem ("Common", 1);
    box.addItem ("User", 2);
    box.setSelectedId (2, juce::dontSendNotification);
    box.setBounds (0, 0, 80, 22);

    juce::Label* text = nullptr;
    // The combo box makes its label itself, so the test looks for it among the children.
    for (auto* child : box.getChildren())
        if (auto* label = dynamic_cast<juce::Label*> (child))
            text = label;
    ASSERT_NE (text, nullptr);
    // The arrow takes a square of the box's height at the right end, from x 80 - 22 = 58. The
    // label keeps 2 pixels from the box's edges and from that square: 58 - 2 - 2 = 54 wide and 22
    // - 2 - 2 = 18 high.
    EXPECT_EQ (text->getBounds(), juce::Rectangle<int> (2, 2, 54, 18));
    EXPECT_EQ (text->findColour (juce::Label::textColourId).getARGB(), 0xFFA6A6A6u);

    const auto enabled = varnix::test::renderAndSave (box, 1.0f, "installer_combo_enabled");
    // Row 1 lies between the outline and the label, which begins at y 2, so no text can cover the
    // background here.
    EXPECT_EQ (enabled.getPixelAt (40, 1).getARGB(), 0xFF404040u);     // background
    EXPECT_EQ (enabled.getPixelAt (0, 10).getARGB(), 0xFF989898u);     // outline
    EXPECT_EQ (enabled.getPixelAt (58 + 11, 9).getARGB(), 0xFFA6A6A6u); // the arrow in its square at x 58

    // Disabled: the normal background, the disabled arrow, and its label in the disabled light grey.
    box.setEnabled (false);
    const auto disabled = varnix::test::renderAndSave (box, 1.0f, "installer_combo_disabled");
    EXPECT_EQ (disabled.getPixelAt (40, 1).getARGB(), 0xFF404040u);
    EXPECT_EQ (disabled.getPixelAt (58 + 11, 9).getARGB(), 0xFF676767u);
    // The disabled arrow has the same grey as the disabled text. The area ends before x 56 and the
    // arrow's square starts at 58, so only the text can supply the pixel.
    EXPECT_TRUE (hasPixel (disabled, juce::Colour (0xFF676767), { 2, 2, 54, 18 }));
    EXPECT_FALSE (hasPixel (disabled, juce::Colour (0xFFA6A6A6), { 2, 2, 54, 18 }));
    box.setLookAndFeel (nullptr);
}

TEST_F (InstallerThemeTest, ScrollBarThumbLightensUnderTheMouse)
{
    InstallerLookAndFeel lookAndFeel (theme);
    juce::ScrollBar bar (true);
    bar.setLookAndFeel (&lookAndFeel);

    for (const bool over : { false, true })
    {
        juce::Image image (juce::Image::ARGB, 6, 100, true);
        juce::Graphics g (image);
        // The thumb runs from y 20 to 59 in a bar 100 high. The mouse state is passed in as an
        // argument, so no pointer has to move.
        lookAndFeel.drawScrollbar (g, bar, 0, 0, 6, 100, true, 20, 40, over, false);

        const auto thumb = image.getPixelAt (3, 40);
        // 103 is 0x67, the thumb colour the look-and-feel reports; under the mouse each channel is
        // 30 higher, 133.
        EXPECT_EQ (thumb.getRed(), over ? 133 : 103);
        EXPECT_EQ (thumb.getGreen(), over ? 133 : 103);
        EXPECT_EQ (thumb.getBlue(), over ? 133 : 103);
        EXPECT_EQ (image.getPixelAt (3, 10).getAlpha(), 0); // no track
        EXPECT_EQ (image.getPixelAt (0, 40).getAlpha(), 0); // shrunk by one pixel
    }
    bar.setLookAndFeel (nullptr);
}

TEST_F (InstallerThemeTest, DisabledLabelsTurnToTheirDisabledGrey)
{
    InstallerLookAndFeel lookAndFeel (theme);

    struct Row
    {
        juce::uint32 textColour;
        juce::uint32 disabledColour;
    };
    // Dark text gets the darker grey. Light grey and red both end at 0xFF676767, so a disabled
    // label does not keep the red of its text.
    const Row rows[] = {
        { 0xFF262626, 0xFF4D4D4D }, // dark text
        { 0xFFA6A6A6, 0xFF676767 }, // any other text
        { 0xFFFF5252, 0xFF676767 },
    };

    for (const auto& row : rows)
    {
        juce::Label label ("label", "MMMM");
        label.setLookAndFeel (&lookAndFeel);
        // Letters this large and bold have strokes wide enough to hold fully covered pixels, which
        // the exact match needs.
        label.setFont (juce::Font (30.0f, juce::Font::bold));
        // On blue, a grey pixel (red = green = blue) is the text colour at full cover only.
        label.setColour (juce::Label::backgroundColourId, juce::Colour (0xFF0000FF));
        label.setColour (juce::Label::textColourId, juce::Colour (row.textColour));
        label.setBounds (0, 0, 120, 40);
        label.setEnabled (false);

        const auto image = varnix::test::renderComponent (label);
        EXPECT_TRUE (hasPixel (image, juce::Colour (row.disabledColour), image.getBounds()))
            << juce::String::toHexString ((int)row.textColour);
        EXPECT_FALSE (hasPixel (image, juce::Colour (row.textColour), image.getBounds()));
        label.setLookAndFeel (nullptr);
    }
}

TEST_F (InstallerThemeTest, PopupMenuDrawsFromTheThemeColours)
{
    InstallerLookAndFeel lookAndFeel (theme);

    juce::Image image (juce::Image::ARGB, 200, 66, true);
    {
        // The inner block ends the Graphics, and with it the drawing, before the image is saved
        // and read.
        juce::Graphics g (image);
        lookAndFeel.drawPopupMenuBackground (g, 200, 66);
        // The flags after the area are separator, active, highlighted, ticked and submenu. The
        // three rows of 22 pixels are thus a highlighted item, a separator and a ticked item.
        lookAndFeel.drawPopupMenuItem (g, { 0, 0, 200, 22 }, false, true, true, false, false, "User", {}, nullptr,
                                       nullptr);
        lookAndFeel.drawPopupMenuItem (g, { 0, 22, 200, 22 }, true, true, false, false, false, {}, {}, nullptr,
                                       nullptr);
        lookAndFeel.drawPopupMenuItem (g, { 0, 44, 200, 22 }, false, true, false, true, false, "Common", {}, nullptr,
                                       nullptr);
    }
    varnix::test::savePngIfRequested (image, "installer_popup_menu");

    EXPECT_EQ (image.getPixelAt (0, 0).getARGB(), 0xFF404040u);    // background, outside the item's inset
    EXPECT_EQ (image.getPixelAt (150, 2).getARGB(), 0xFFA6A6A6u);  // highlighted item
    // The separator: a one-pixel line across the middle of its row.
    EXPECT_TRUE (image.getPixelAt (100, 32).getARGB() == 0xFF676767u || image.getPixelAt (100, 33).getARGB() == 0xFF676767u);
    // The separator's row is y 22 to 43 with its middle at 33, where the line may fall on the
    // pixel row above or below; y 30 is clear of both.
    EXPECT_EQ (image.getPixelAt (100, 30).getARGB(), 0xFF404040u);
    EXPECT_EQ (image.getPixelAt (2, 32).getARGB(), 0xFF404040u);   // 5 pixels in from each side
    EXPECT_EQ (image.getPixelAt (2, 33).getARGB(), 0xFF404040u);
    // The tick is a small dot in the icon area (5 + 14 / 2 from the left).
    EXPECT_EQ (image.getPixelAt (12, 55).getARGB(), 0xFFA6A6A6u);
}
