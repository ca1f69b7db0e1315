/*
 * Checks the table of keys and the fonts that loadDefaultTheme fills in. The fixture loads a theme
 * anew for each test, so a test may add keys or change the scale without touching the others. A
 * value is either literal text or a reference to another key, and the getters are checked against
 * what such chains end in. Reading a key that is absent adds it, which is why tests compare the
 * size of the table after their reads. The font tests begin at scale 1 and measure later scales
 * against the base heights.
 */
#include "theme/Theme.h"
#include "theme/TypefaceNames.h"

#include <gtest/gtest.h>

namespace varnix::test
{
namespace
{
struct DefaultTheme : testing::Test
{
    DefaultTheme() { theme.loadDefaultTheme(); }
    Theme theme;
};
} // namespace

TEST_F (DefaultTheme, HoldsEveryKeyAndFourteenFonts)
{
    // 38 palette, 45 accent, 30 step-section, 6 function, 17 surface, 14 text,
    // 10 typeface, 50 control, 20 header, 14 scale key, 7 table, 9 message box,
    // 4 tab, 64 step column, 43 automation and 6 description keys.
    EXPECT_EQ (theme.getValueTable().size(), 377u);
    EXPECT_EQ (theme.getFontTable().size(), 14u);
}

TEST_F (DefaultTheme, EveryReferenceNamesAKeyOfTheTableWithinThreeHops)
{
    // auto drops the reference, so this is a copy. The walk below reads it with count and at,
    // which never insert, and the last check sets its size against the theme's own table.
    const auto table = theme.getValueTable();

    for (const auto& [key, value] : table)
    {
        auto current = value;
        int hops = 0;

        // A leading @ marks a reference; each pass strips it and looks up the key that remains. A
        // literal value skips the loop with 0 hops, while a value @A whose entry is @B, where B
        // holds a colour, takes 2.
        while (current.startsWithChar ('@'))
        {
            const auto target = current.trimCharactersAtStart ("@");
            ASSERT_EQ (table.count (target), 1u) << key << " -> " << target;
            current = table.at (target);
            ++hops;
        }

        EXPECT_LE (hops, 3) << key;
    }

    // Following them added nothing.
    EXPECT_EQ (theme.getValueTable().size(), table.size());
}

TEST_F (DefaultTheme, ResolvedValues)
{
    struct Row
    {
        const char* key;
        const char* resolved;
    };
    // Keys must match to the letter: the two SCALEKEYS rows end in a space that belongs to the
    // key. The ENABLED one without that space is among the absent keys of the next test.
    const Row rows[] = {
        { "COMBOBOX_POPUP_FONTCOLOR_AKTIV", "F9C52B" },
        { "accentcolor-divider-disabled-colored", "404040" },
        { "accentcolor-pitch-disabled-colored", "427260" },
        { "THEME_CONTROL_BACKGROUND_ENABLED", "3E3E3E" },
        { "TEXTCOLOR_DISABLED", "595959" },
        { "fontcolor-main-disabled", "595959" },
        { "fontcolor-main-enabled", "808080" },
        { "fontcolor-light-light-enabled", "999999" },
        { "MESSAGEBOX_BACKCOLOR_QUESTION", "262626" },
        { "ACCENTCOLOR_3_ENABLED", "C92439" },
        { "ACCENTCOLOR_7_TEXT", "grey" },
        { "ACCENTCOLOR_PITCH_GRADIENT_DISABLED", "404040" },
        { "accentcolor-swing-enabled", "AD3CFF" },
        { "ACCENTCOLOR_SWING_GRADIENT_ENABLED", "7500C9" },
        { "accentcolor-velocity-enabled", "F9C52B" },
        { "ACCENTCOLOR_DIVIDER_GRADIENT_ENABLED", "6B6B6B" },
        { "white-gradient", "A6A6A6" },
        { "purple-disabled", "404040" },
        { "orange-gradient-disabled", "404040" },
        { "THEME_BORDERCOLOR_POPUP", "4D4D4D" },
        { "THEME_PATTERN_DELETE_ACCENTCOLOR_DISABLED", "404040" },
        { "THEME_AUTOMATION_MAPPING_BORDERCOLOR_SELECTED_DISABLED", "404040" },
        { "SCALEKEYS_BLACK_BACKCOLOR_ENABLED_VISUALLY_DISABLED ", "808080" },
        { "SCALEKEYS_BLACK_BACKCOLOR_DISABLED_VISUALLY_DISABLED ", "595959" },
        { "step-caption-fontsize", "14" },
        { "fontname", "Arial" },
        { "theme-resolutions", "1.0;1.5;2.0" },
    };

    for (const auto& row : rows)
        EXPECT_EQ (theme.getValue (row.key), row.resolved) << row.key;

    // A six-digit value gets FF in front as its alpha, so F9C52B reads FFF9C52B, while the
    // transparent colour comes out with alpha 00.
    EXPECT_EQ (theme.getColourText ("COMBOBOX_POPUP_FONTCOLOR_AKTIV"), "FFF9C52B");
    EXPECT_EQ (theme.getColourText ("ACCENTCOLOR_1_ENABLED"), "FFF9C52B");
    EXPECT_EQ (theme.getColourText ("orange"), "FFE88E44");
    EXPECT_EQ (theme.getColourText ("THEME_COLOR_TRANSPARENT"), "00000000");
    EXPECT_EQ (theme.getColour ("THEME_COLOR_TRANSPARENT"), juce::Colour (0x00000000));
    EXPECT_EQ (theme.getColour ("THEME_COLOR_WHITE"), juce::Colour (0xffffffff));
    EXPECT_EQ (theme.getValueTable().size(), 377u);
}

TEST_F (DefaultTheme, KeysThatAreNotThereAreAddedWhenRead)
{
    const char* absent[] = { "ACCENTCOLOR_8_TEXT", "ACCENTCOLOR_7_DISABLED_COLORED", "grey-disabled-colored",
                             "white-disabled-colored", "SCALEKEYS_BLACK_BACKCOLOR_ENABLED_VISUALLY_DISABLED",
                             "ACCENTCOLOR_8_DISABLED_COLORED" };

    // The order matters: count looks without inserting, then getValue returns empty text and
    // inserts the key, which the second count finds.
    for (const auto* key : absent)
    {
        EXPECT_EQ (theme.getValueTable().count (key), 0u) << key;
        EXPECT_EQ (theme.getValue (key), "") << key;
        EXPECT_EQ (theme.getValueTable().count (key), 1u) << key;
    }

    EXPECT_EQ (theme.getValueTable().size(), 377u + std::size (absent));
}

TEST_F (DefaultTheme, FontTable)
{
    struct Row
    {
        const char* key;
        float height;
        bool bold;
    };
    const Row rows[] = {
        { "THEME_FONT_DEFAULT", 12, false },        { "THEME_FONT_DEFAULT_BOLDED", 12, true },
        { "THEME_FONT_DEFAULT_CAPTION", 13, false }, { "THEME_FONT_SCALEKEY", 12, false },
        { "THEME_FONT_SCALEKEY_SHARP", 8, false },  { "THEME_FONT_SMALL", 11, false },
        { "THEME_FONT_HEADER", 14, false },         { "THEME_FONT_TEXTEDITOR", 14, true },
        { "THEME_FONT_DIALOGHEADER", 16, false },   { "THEME_FONT_STEPCAPTION", 14, false },
        { "THEME_FONT_STEP_SCALE", 10, false },     { "THEME_FONT_PROB_POTI", 9, false },
        { "THEME_FONT_TABLE", 12, false },          { "THEME_FONT_TABLEHEADER", 12, true },
    };

    // The face stands in for the theme's "Arial" wherever the machine lacks it.
    const auto face = resolveTypefaceName ("Arial");

    for (const auto& row : rows)
    {
        ASSERT_EQ (theme.getFontTable().count (row.key), 1u) << row.key;
        const auto& entry = theme.getFontTable().at (row.key);
        // At the initial scale of 1 the height in use equals the base height; the two part once
        // setScale is called with another factor.
        EXPECT_EQ (entry.baseHeight, row.height) << row.key;
        EXPECT_EQ (entry.font.getHeight(), row.height) << row.key;
        EXPECT_EQ (entry.font.isBold(), row.bold) << row.key;
        EXPECT_EQ (entry.font.getTypefaceName(), face) << row.key;
        EXPECT_EQ (entry.font.getHorizontalScale(), 1.0f) << row.key;
    }
}

TEST_F (DefaultTheme, FontsFollowTheScaleFromTheirBaseHeight)
{
    // Height is base height times scale: 14 * 1.5 = 21 and 16 * 1.5 = 24.
    theme.setScale (1.5f);
    EXPECT_FLOAT_EQ (theme.getFont ("THEME_FONT_HEADER").getHeight(), 21.0f);
    EXPECT_FLOAT_EQ (theme.getFont ("THEME_FONT_DIALOGHEADER").getHeight(), 24.0f);

    // Going through 2.0 back to 1.0 shows that each step starts from the base. Multiplying the
    // current height instead would turn 14 into 21, then 42, and leave it there.
    theme.setScale (2.0f);
    theme.setScale (1.0f);
    EXPECT_FLOAT_EQ (theme.getFont ("THEME_FONT_HEADER").getHeight(), 14.0f);
    EXPECT_FLOAT_EQ (theme.getFont ("THEME_FONT_DIALOGHEADER").getHeight(), 16.0f);
    EXPECT_TRUE (theme.getFont ("THEME_FONT_TEXTEDITOR").isBold());

    // A font made on request keeps its height.
    const auto made = theme.makeFont (10.0f, true);
    theme.setScale (1.5f);
    EXPECT_EQ (made.getHeight(), 10.0f);
}

TEST_F (DefaultTheme, MainFont)
{
    EXPECT_EQ (theme.getMainFontSize(), 12.0f);
    const auto font = theme.getMainFont();
    EXPECT_EQ (font.getHeight(), 12.0f);
    EXPECT_FALSE (font.isBold());
    EXPECT_EQ (font.getTypefaceName(), resolveTypefaceName ("Arial"));
}

TEST_F (DefaultTheme, CaptionBoundsMeasureTheTextButKeepTheUnscaledHeight)
{
    const juce::String caption ("Pitch");
    // Works out the expected width: a margin of 3 pixels times the scale plus the text width
    // rounded up. The theme is captured by reference, so a call after setScale takes the new scale
    // and the rescaled font.
    const auto measure = [&]
    {
        return (int)(3.0f * theme.getScale()
                     + std::ceil (theme.getFont ("THEME_FONT_DEFAULT_CAPTION").getStringWidthFloat (caption)));
    };

    const auto atOne = theme.getCaptionBounds (10, 20, caption);
    EXPECT_EQ (atOne.getPosition(), juce::Point<int> (10, 20));
    EXPECT_EQ (atOne.getHeight(), 13);
    EXPECT_EQ (atOne.getWidth(), measure());
    // The caption font has glyphs: the text is measured, not only the margin.
    EXPECT_GT (atOne.getWidth(), 3 + 10);

    theme.setScale (2.0f);
    const auto atTwo = theme.getCaptionBounds (10, 20, caption);
    // The caption font is now 26 high, yet the bounds still report 13; only the width follows the
    // scale, with a margin of 6.
    EXPECT_EQ (atTwo.getHeight(), 13);
    EXPECT_EQ (atTwo.getWidth(), measure());
    EXPECT_GT (atTwo.getWidth(), atOne.getWidth());
}
} // namespace varnix::test
