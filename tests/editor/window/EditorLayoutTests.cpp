/*
 * Checks the arithmetic behind the editor window without opening one: fixed placements at four
 * widths, the scaling of a rectangle, the table of header entries built from the theme, and the
 * texts that hold scale and bounds in the settings. The parameterised cases derive the scale as
 * width / design width and compare each part with whole-pixel numbers worked out beforehand. The
 * table tests share a fixture that loads the default theme before a table is built from it.
 */
#include "editor/window/EditorLayout.h"
#include "editor/window/WindowSettings.h"
#include "theme/Theme.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace varnix;

namespace
{
// Only width and height go into the geometry; the other fields are the pixels expected back. The
// last automation row has a height of its own because it takes what the first seven leave of the
// page.
struct WidthCase
{
    int width, height;
    int stepX, stepWidth;
    int pageY, pageHeight;
    int statusY, statusHeight;
    int rowTop, rowHeight, lastRowHeight;
};

class FixedPlacements : public ::testing::TestWithParam<WidthCase>
{
};

TEST_P (FixedPlacements, FollowTheScaleOfTheWidth)
{
    const auto c = GetParam();
    const auto s = (float)c.width / (float)editorDesignWidth;
    // The scale is 819 / 1092 = 0.75 for the narrowest case, and the fourth argument is cut, not
    // rounded: 43 x 0.75 = 32.25 gives 32.
    const EditorGeometry g (s, c.width, c.height, (int)(43.0f * s));

    EXPECT_EQ (g.tabPage(), juce::Rectangle<int> (0, c.pageY, c.width, c.pageHeight));
    EXPECT_EQ (g.step (1), juce::Rectangle<int> (c.stepX, 0, c.stepWidth, c.pageHeight));
    // The columns tile: each starts where the one before ends.
    for (int n = 2; n <= 16; ++n)
        EXPECT_EQ (g.step (n).getX(), g.step (n - 1).getRight()) << "step " << n;
    // The master column ends at the window's edge and so takes the remainder: at 1092 the steps
    // end at 43 + 16 x 55 = 923 and leave it 169.
    EXPECT_EQ (g.stepMaster().getX(), g.step (16).getRight());
    EXPECT_EQ (g.stepMaster().getRight(), c.width);

    EXPECT_EQ (g.statusBar(), juce::Rectangle<int> (0, c.statusY, c.width, c.statusHeight));
    EXPECT_EQ (g.tabPage().getBottom(), g.statusBar().getY());

    EXPECT_EQ (g.automationRow (1), juce::Rectangle<int> (0, c.rowTop, c.width, c.rowHeight));
    EXPECT_EQ (g.automationRow (7).getHeight(), c.rowHeight);
    // At 1.0 the page is 671 high: 30 above the first row and 7 x 79 = 553 for seven rows leave
    // 88.
    EXPECT_EQ (g.automationRow (8).getHeight(), c.lastRowHeight);
    EXPECT_EQ (g.automationRow (8).getBottom(), c.pageHeight);

    // The width is the window's less the cut left margin, so the right edge meets the window's: at
    // 1.25, 53 + 1312 = 1365. The top is 331 x 1.25 = 413.75, cut to 413.
    EXPECT_EQ (g.chordEditor(), juce::Rectangle<int> (c.stepX, (int)(331.0f * s), c.width - (int)(43.0f * s),
                                                      (int)(52.0f * s)));
    EXPECT_EQ (g.stepTabBar(), juce::Rectangle<int> (c.stepX, (int)(480.0f * s), c.width - (int)(43.0f * s),
                                                     (int)(31.0f * s)));
}

INSTANTIATE_TEST_SUITE_P (EditorWidths, FixedPlacements,
                          ::testing::Values (
                              // 0.75: pages from 78, 504 high; steps from 32, 41 wide; status bar 18 at 582.
                              WidthCase { 819, 600, 32, 41, 78, 504, 582, 18, 22, 59, 504 - 22 - 7 * 59 },
                              // 1.0: header 105, pages 671, status bar 24; the last row is 88 high.
                              WidthCase { 1092, 800, 43, 55, 105, 671, 776, 24, 30, 79, 88 },
                              // 1.25: every term is cut on its own: 53 + n x 68.
                              WidthCase { 1365, 1000, 53, 68, 131, 839, 970, 30, 37, 98, 839 - 37 - 7 * 98 },
                              // 2.0: steps 110 wide from 86, rows 158 high from 60, the last 176.
                              WidthCase { 2184, 1600, 86, 110, 210, 1342, 1552, 48, 60, 158, 176 }));

TEST (EditorLayout, TabPageHeightAndStepColumnsEnd)
{
    // The page height is what header and status bar leave, not 671 scaled: at 0.75 it is 600 - 78
    // - 18 = 504, where 671 x 0.75 = 503.25 would be cut to 503.
    EXPECT_EQ (editorTabPageHeight (1.0f), 671);
    EXPECT_EQ (editorTabPageHeight (0.75f), 504);
    EXPECT_EQ (automationStepColumnsEnd (1.0f), 755);
    EXPECT_EQ (automationStepColumnsEnd (2.0f), 70 + 16 * 90);
}

TEST (EditorLayout, ScaledRectangleHoldsTheExactOne)
{
    // Left and top down, right and bottom up.
    EXPECT_EQ (scaleLayoutRectangle ({ 43, 10, 55, 18 }, 0.75f), juce::Rectangle<int> (32, 7, 42, 14));
    EXPECT_EQ (scaleLayoutRectangle ({ 12, 10, 76, 25 }, 1.0f), juce::Rectangle<int> (12, 10, 76, 25));
    EXPECT_EQ (scaleLayoutRectangle ({ 735, 4, 262, 69 }, 2.0f), juce::Rectangle<int> (1470, 8, 524, 138));
}

class EditorLayoutTable : public ::testing::Test
{
protected:
    EditorLayoutTable() { theme.loadDefaultTheme(); }
    Theme theme;
    LayoutTable table;
};

TEST_F (EditorLayoutTable, EntriesFollowFromTheirNeighbours)
{
    buildEditorLayoutTable (table, theme, false);

    EXPECT_EQ (table["BOUNDS_LOGO_COMPANY"], juce::Rectangle<int> (12, 37, 119, 22));
    EXPECT_EQ (table["BOUNDS_HELP"], juce::Rectangle<int> (108, 10, 18, 18));
    EXPECT_EQ (table["BOUNDS_MAPPING"], juce::Rectangle<int> (204, 10, 18, 18));
    EXPECT_EQ (table["BOUNDS_TRACKINFO"], juce::Rectangle<int> (238, 10, 60, 18));
    EXPECT_EQ (table["BOUNDS_ROOTNOTE_CONTROL"], juce::Rectangle<int> (350, 11, 46, 46));
    EXPECT_EQ (table["BOUNDS_STEPLENGTH_CONTROL"], juce::Rectangle<int> (366, 65, 36, 36));
    EXPECT_EQ (table["BOUNDS_MIDI_THRU"], juce::Rectangle<int> (262, 39, 44, 20));
    EXPECT_EQ (table["BOUNDS_SCALE_CONTROL"], juce::Rectangle<int> (421, 32, 140, 20));
    EXPECT_EQ (table["BOUNDS_NEXT_PATTERN_CONTROL"], juce::Rectangle<int> (1007, 27, 60, 20));
    EXPECT_EQ (table["BOUNDS_CHANGEMODE_CONTROL"], juce::Rectangle<int> (1007, 73, 74, 20));
    EXPECT_EQ (table["BOUNDS_SWING_CONTROL"], juce::Rectangle<int> (535, 78, 120, 20));
    EXPECT_EQ (table["BOUNDS_STOP_TRANSPORT"], juce::Rectangle<int> (909, 78, 76, 20));
    EXPECT_EQ (table["BOUNDS_TABS_MAIN"], juce::Rectangle<int> (0, 70, 328, 34));

    // Captions are measured: 13 high (the theme's caption size), at least as wide as the
    // 3-pixel margin, and longer texts are wider.
    for (auto name : { "BOUNDS_ROOTNOTE_CAPTION", "BOUNDS_SCALE_CAPTION", "BOUNDS_SWING_CAPTION",
                       "BOUNDS_CHANGEMODE_CAPTION" })
    {
        EXPECT_EQ (table[name].getHeight(), 13) << name;
        EXPECT_GT (table[name].getWidth(), 3) << name;
    }
    EXPECT_GT (table["BOUNDS_SWING_CAPTION"].getWidth(), table["BOUNDS_STEPLENGTH_CAPTION"].getWidth());
}

TEST_F (EditorLayoutTable, StandaloneEditionDiffersInTwoEntries)
{
    LayoutTable standalone;
    buildEditorLayoutTable (table, theme, false);
    buildEditorLayoutTable (standalone, theme, true);

    EXPECT_EQ (standalone["BOUNDS_TRACKINFO"], juce::Rectangle<int> (240, 10, 80, 18));
    EXPECT_EQ (standalone["BOUNDS_STOP_TRANSPORT"].getWidth(), 70);

    // Counts over the names of the first table, so an entry that only the stand-alone table had
    // would not show up here.
    int differing = 0;
    for (const auto& [name, area] : table.getEntries())
        differing += standalone[name] != area ? 1 : 0;
    EXPECT_EQ (differing, 2);
}

TEST_F (EditorLayoutTable, AnUnknownNameReadsEmptyAndIsAdded)
{
    buildEditorLayoutTable (table, theme, false);
    const auto before = table.size();
    // Reading through get() is not neutral: the missing name is entered with an empty rectangle,
    // so contains() has to be asked before get() to learn whether a name was there.
    EXPECT_EQ (table.get ("BOUNDS_NOT_THERE"), juce::Rectangle<int>());
    EXPECT_EQ (table.size(), before + 1);
    EXPECT_TRUE (table.contains ("BOUNDS_NOT_THERE"));
}

//==============================================================================
TEST (WindowSettingsText, ScaleReadsBackOrFallsBackToOne)
{
    struct Case
    {
        const char* text;
        float expected;
    };
    for (const auto& c :
         { Case { "1", 1.0f }, Case { "1.25", 1.25f }, Case { " 0.75 ", 0.75f }, Case { "2", 2.0f },
           // Not a number, zero, negative or not finite: the scale divides
           // layout sizes, so these read as 1.
           Case { "", 1.0f }, Case { "abc", 1.0f }, Case { "0", 1.0f }, Case { "0.0", 1.0f },
           Case { "-1.5", 1.0f }, Case { "1e999", 1.0f }, Case { "nan", 1.0f }, Case { "inf", 1.0f } })
        EXPECT_FLOAT_EQ (parseStoredWindowScale (c.text), c.expected) << "\"" << c.text << "\"";
}

TEST (WindowSettingsText, ScaleIsWrittenInItsShortestForm)
{
    EXPECT_EQ (formatWindowScale (1.0f), "1");
    EXPECT_EQ (formatWindowScale (1.25f), "1.25");
    EXPECT_EQ (formatWindowScale (0.75f), "0.75");
    EXPECT_EQ (formatWindowScale (1.5f), "1.5");
    // Whatever a width gives reads back as the same float.
    const auto odd = 1000.0f / 1092.0f;
    EXPECT_FLOAT_EQ (parseStoredWindowScale (formatWindowScale (odd)), odd);
}

TEST (WindowSettingsText, BoundsTextRoundTrips)
{
    EXPECT_EQ (formatWindowBounds ({ 0, 0, 1365, 1000 }), "0 0 1365 1000");
    EXPECT_EQ (parseStoredWindowBounds ("100 200 1365 1000"), juce::Rectangle<int> (100, 200, 1365, 1000));
    EXPECT_EQ (parseStoredWindowBounds ("garbage"), juce::Rectangle<int>());
    // Numbers missing at the end read as 0, so two numbers give a position with an empty size.
    EXPECT_EQ (parseStoredWindowBounds ("10 20"), juce::Rectangle<int> (10, 20, 0, 0));
}
} // namespace
