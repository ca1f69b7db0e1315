// The status bar's delayed fade-in, the track information's colours and size, and the
// unsupported-host overlay.

#include "editor/window/UIHostCheckOverlay.h"
#include "editor/window/UIStatusBar.h"
#include "editor/window/UITrackInfo.h"
#include "gui/GuiTestSupport.h"
#include "state/AppSettings.h"
#include "theme/SkinImageBuilder.h"
#include "widgets/UIBorderButton.h"

#include <gtest/gtest.h>

#include <cstdint>

using namespace varnix;
using namespace varnix::test;

namespace
{
// Compares channel by channel, the tolerance included: with 6, a red of 100 matches 94 to 106.
// Alpha is left out, so a caller that cares about opacity has to test it itself, as containsColour
// does.
bool isNear (juce::Colour a, juce::Colour b, int tolerance = 6)
{
    return std::abs (a.getRed() - b.getRed()) <= tolerance &&
           std::abs (a.getGreen() - b.getGreen()) <= tolerance &&
           std::abs (a.getBlue() - b.getBlue()) <= tolerance;
}

/** Some pixel of the area has the colour (within a small tolerance, for antialiased text). */
bool containsColour (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour)
{
    // Clipping keeps the loops inside the image when a caller's area is larger than the component.
    // An area wholly outside becomes empty and gives false.
    area = area.getIntersection (image.getBounds());
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (image.getPixelAt (x, y).getAlpha() == 255 && isNear (image.getPixelAt (x, y), colour))
                return true;
    return false;
}

// Sum of the three channel differences, from 0 for equal colours to 765 between black and white.
// Alpha does not count.
int distance (juce::Colour a, juce::Colour b)
{
    return std::abs (a.getRed() - b.getRed()) + std::abs (a.getGreen() - b.getGreen()) +
           std::abs (a.getBlue() - b.getBlue());
}

/** Which of two text colours the area's text is drawn in: the pixel farthest from the
    ground is the text's most covered one, whatever the face's strokes (a thin face, as Wine
    draws the theme's text with, may cover no pixel whole). */
bool textIsNearer (const juce::Image& image, juce::Rectangle<int> area, juce::Colour ground, juce::Colour expected,
                   juce::Colour other)
{
    area = area.getIntersection (image.getBounds());
    // Starting from the ground means that an area without text leaves farthest unchanged, and the
    // result is then false instead of a choice between two colours that are not there.
    auto farthest = ground;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (distance (image.getPixelAt (x, y), ground) > distance (farthest, ground))
                farthest = image.getPixelAt (x, y);
    // The comparison is strict: a pixel equally far from both colours does not count as the
    // expected one.
    return farthest != ground && distance (farthest, expected) < distance (farthest, other);
}

class HeaderDisplayTest : public ::testing::Test
{
protected:
    HeaderDisplayTest()
    {
        // The density holds while the theme is loaded and the skin is built, and the object goes
        // at the end of the constructor. The theme comes first because the skin images are built
        // from it.
        ScopedMainDisplayDensity display (96.0);
        theme.loadDefaultTheme();
        buildSkinImages (skin, theme);
    }

    ~HeaderDisplayTest() override
    {
        // The settings are reached through a global accessor and outlast the fixture, so a test
        // that switches one off would change the tests after it. Resetting here also works when an
        // assertion has ended the test early.
        getAppSettings().showInfoText.set (true);
        getAppSettings().showTrackInfo.set (true);
    }

    /** Renders over an opaque ground, as the editor paints under its children. */
    juce::Image renderOverGround (juce::Component& c, const juce::String& name = {})
    {
        juce::Image image (juce::Image::ARGB, c.getWidth(), c.getHeight(), true);
        juce::Graphics g (image);
        // The opaque fill matters to the colour checks: containsColour skips pixels whose alpha is
        // not 255.
        g.fillAll (theme.getColour ("backcolor-main"));
        // Passing false keeps the component's own alpha in the painting, so a status bar at alpha
        // 0 leaves just the ground. showsText relies on this to see the fade.
        c.paintEntireComponent (g, false);
        savePngIfRequested (
            image, name.isEmpty()
                       ? juce::String (::testing::UnitTest::GetInstance()->current_test_info()->name())
                       : name);
        return image;
    }

    // Declared before the skin, so it is destroyed after it. Both exist before the members of a
    // derived fixture, which take them in their initialisers.
    Theme theme;
    std::unique_ptr<SkinDrawables> skin;
};

//==============================================================================
// Status bar

class StatusBarTest : public HeaderDisplayTest
{
protected:
    StatusBarTest()
    {
        bar.setSize (1092, 24);
        button.setStatusBarInfo ("switches the sequencer on.", &handler);
        button.setSize (40, 20);
        textColour = theme.getColour ("ACCENTCOLOR_1_ENABLED");
    }

    // The handlers are called directly, so no window or real pointer is needed. The button is 40
    // wide: x = 5 lies inside it, the x = 50 of leave() outside.
    void hover() { button.mouseEnter (makeMouseEvent (button, { 5.0f, 5.0f }, {})); }
    void leave() { button.mouseExit (makeMouseEvent (button, { 50.0f, 5.0f }, {})); }

    /** Lets the bar take what was announced, then runs the fade timer at the clock's time. */
    void at (std::int64_t time)
    {
        // The flush comes before the clock moves, so a new text is taken at the previous time.
        // After hover() at 10000, at (10300) ticks with 300 ms elapsed; with the clock moved
        // first, the delay would seem to start at 10300.
        bar.flushPendingText();
        now = time;
        bar.tick();
    }

    // Looks for the text colour inside the bar's edges, from x = 6 and in rows 2 to 21 of 24, so
    // the outline is not part of the search.
    bool showsText() { return containsColour (renderOverGround (bar), { 6, 2, 300, 20 }, textColour); }

    // The bar's clock lambda reads this member, so time passes just when a test changes it. The
    // handler stands before the bar and the button, and therefore outlives both.
    std::int64_t now = 10000;
    StatusBarHandler handler;
    UIStatusBar bar { "uiStatusBar", theme, handler, [this] { return now; } };
    UIBorderButton button { "uiOn", theme, *skin, "THEME_FONT_DEFAULT", false };
    juce::Colour textColour;
};

// Counted from the hover at 10000: 300 ms is still within the 500 ms delay, 560 ms is halfway
// through the fade and 700 ms is past its end. The halfway value puts the end of a linear fade at
// 620 ms.
TEST_F (StatusBarTest, AShortHoverShowsNothingALongOneTheTextAtFullOpacity)
{
    hover();
    at (10300);
    EXPECT_EQ (bar.getShownText(), "switches the sequencer on.");
    EXPECT_EQ (bar.getAlpha(), 0.0f);
    EXPECT_FALSE (showsText());

    at (10560);
    EXPECT_NEAR (bar.getAlpha(), 0.5f, 1e-6f);
    EXPECT_TRUE (bar.isFading());

    at (10700);
    EXPECT_EQ (bar.getAlpha(), 1.0f);
    EXPECT_FALSE (bar.isFading());
    EXPECT_TRUE (showsText());
    renderOverGround (bar, "status_bar_text");

    // Leaving removes it at once.
    leave();
    // No tick follows the leave: taking the pending change must be enough to remove the text and
    // stop the fade.
    bar.flushPendingText();
    EXPECT_FALSE (bar.hasShownText());
    EXPECT_FALSE (bar.isFading());
    EXPECT_FALSE (showsText());
}

TEST_F (StatusBarTest, HoveringAwayBefore300MsNeverShowsTheText)
{
    hover();
    at (10300);
    leave();
    at (10700);
    EXPECT_FALSE (bar.hasShownText());
    EXPECT_FALSE (showsText());
}

TEST_F (StatusBarTest, ANewAnnouncementRestartsTheDelay)
{
    hover();
    at (10700);
    ASSERT_EQ (bar.getAlpha(), 1.0f);

    // Moving straight to another control: its text waits its own 500 ms.
    handler.listeners.call ([] (StatusBarHandler::Listener& l)
                            { l.statusBarTextChanged ("pattern slot 4."); });
    // The new text was taken at 10700, so this is 200 ms into its delay. The check at 11320 is 620
    // ms after it, just where the fade ends.
    at (10900);
    EXPECT_EQ (bar.getShownText(), "pattern slot 4.");
    EXPECT_EQ (bar.getAlpha(), 0.0f);
    at (11320);
    EXPECT_EQ (bar.getAlpha(), 1.0f);

    // The same text again starts over as well.
    hover();
    hover();
    // Both announcements are taken at 11320, so 180 ms have passed here and the bar must be
    // transparent again, although it was at full opacity before.
    at (11500);
    EXPECT_EQ (bar.getAlpha(), 0.0f);
}

TEST_F (StatusBarTest, WithTheSettingOffOnlyTheOutlineIsDrawn)
{
    getAppSettings().showInfoText.set (false);
    hover();
    at (10700);
    // The setting affects the drawing, not the state: the bar still takes the text and reports it.
    EXPECT_TRUE (bar.hasShownText());
    const auto image = renderOverGround (bar);
    EXPECT_FALSE (containsColour (image, { 6, 2, 300, 20 }, textColour));
    // The two pixels lie on the left edge and on the bottom row, 23 of a height of 24.
    EXPECT_EQ (image.getPixelAt (0, 12), theme.getColour ("backcolor-foundation"));
    EXPECT_EQ (image.getPixelAt (500, 23), theme.getColour ("backcolor-foundation"));
}

TEST_F (StatusBarTest, ItLeavesTheHandlerWhenItGoes)
{
    // Built without a clock, as the fade plays no part here. The fixture's own bar is the other of
    // the two listeners.
    auto extra = std::make_unique<UIStatusBar> ("uiStatusBar", theme, handler);
    EXPECT_EQ (handler.listeners.size(), 2);
    // A listener left in the list would be called through a dangling pointer by the hover below.
    extra.reset();
    EXPECT_EQ (handler.listeners.size(), 1);
    hover(); // must not reach the deleted bar
    bar.flushPendingText();
    EXPECT_TRUE (bar.hasShownText());
}

//==============================================================================
// Track information

class TrackInfoTest : public HeaderDisplayTest
{
protected:
    TrackInfo info;
};

TEST_F (TrackInfoTest, BrightTracksGetDarkTextDarkTracksLightText)
{
    UITrackInfo widget ("uiTrackInfo", theme, info, "THEME_FONT_DEFAULT");
    widget.setBounds (238, 10, 60, 18);
    const auto dark = theme.getColour ("TRACK_FONTCOLOR_DARK");
    const auto light = theme.getColour ("TRACK_FONTCOLOR_LIGHT");

    struct Row
    {
        std::int32_t sent;
        float brightness;
        bool darkText;
    };
    // Dark text is expected down to 0.4909 and light text up to 0.2608, so the switch lies between
    // them. The squares of the three primaries' values, about 0.241, 0.691 and 0.068, add up to 1,
    // the brightness of white.
    for (auto row :
         { Row { 0xFF0000, 0.4909f, true }, Row { 0x0000FF, 0.2608f, false }, Row { 0xFFFFFF, 1.0f, true },
           Row { 0x000000, 0.0f, false }, Row { 0x00FF00, 0.8313f, true } })
    {
        // The widget already exists, so it has to follow the change in the shared info; nothing is
        // set on the widget itself.
        info.setTrackInfo ("Bass", row.sent);
        EXPECT_NEAR (UITrackInfo::brightnessOf (widget.getTrackColour()), row.brightness, 1e-3f) << row.sent;
        EXPECT_EQ (widget.getTextColour(), row.darkText ? dark : light) << row.sent;

        const auto image = renderOverGround (widget, "track_info_" + juce::String::toHexString (row.sent));
        // A corner pixel shows the track colour, clear of the text area searched next, which
        // leaves 3 pixels free on both sides.
        EXPECT_EQ (image.getPixelAt (1, 1), widget.getTrackColour());
        EXPECT_TRUE (textIsNearer (image, { 3, 0, 54, 18 }, widget.getTrackColour(), row.darkText ? dark : light,
                                   row.darkText ? light : dark))
            << row.sent;
    }
}

TEST_F (TrackInfoTest, TheWidthIsAlwaysSixtyScaledAndThePositionStays)
{
    UITrackInfo widget ("uiTrackInfo", theme, info, "THEME_FONT_DEFAULT");
    widget.setBounds (238, 10, 60, 18);

    for (const auto* name : { "", "Ab", "A very long name of a track in the set" })
    {
        for (float s : { 1.0f, 0.75f, 1.25f, 1.5f })
        {
            theme.setScale (s);
            info.setTrackInfo (name, 0x336699);
            // The casts cut off the fraction: at 0.75 the size is 45 by 13 (from 13.5), at 1.25 it
            // is 75 by 22 (from 22.5). The name's length must make no difference.
            EXPECT_EQ (widget.getWidth(), (int)(60.0f * s)) << name << " " << s;
            EXPECT_EQ (widget.getHeight(), (int)(18.0f * s));
            EXPECT_EQ (widget.getPosition(), juce::Point<int> (238, 10));
        }
    }
    theme.setScale (1.0f);
    renderOverGround (widget, "track_info_long_name");
}

TEST_F (TrackInfoTest, WithTheSettingOffItKeepsItsPlaceButDrawsNothing)
{
    // Set before the widget is made, so the name read at the end must come from the info's
    // existing state and not from a later change.
    info.setTrackInfo ("Drums", 0xFF0000);
    UITrackInfo widget ("uiTrackInfo", theme, info, "THEME_FONT_SMALL");
    widget.setBounds (240, 10, 80, 18);
    getAppSettings().showTrackInfo.set (false);
    // Rendered without the opaque ground, which would give the pixel an alpha of 255 even if the
    // widget drew nothing.
    const auto image = renderComponent (widget);
    EXPECT_EQ (image.getPixelAt (5, 5).getAlpha(), 0);
    EXPECT_EQ (widget.getBounds(), juce::Rectangle<int> (240, 10, 80, 18));
    EXPECT_EQ (widget.getTrackName(), "Drums");
}

//==============================================================================
// Unsupported-host overlay

TEST (HostCheck, OnlyTheMaxEditionInLiveWithADeviceIdGoesWithoutTheOverlay)
{
    struct Row
    {
        Edition edition;
        HostKind host;
        int deviceId;
        bool overlay;
    };
    // The Max edition needs both the Live host and a device id above zero: 7 passes, 0 and -3 do
    // not, and 7 in another host does not either. The standalone edition shows no overlay even
    // with id 0.
    for (auto row : { Row { Edition::maxForLive, HostKind::live, 7, false },
                      Row { Edition::maxForLive, HostKind::live, 0, true },
                      Row { Edition::maxForLive, HostKind::live, -3, true },
                      Row { Edition::maxForLive, HostKind::max, 7, true },
                      Row { Edition::maxForLive, HostKind::audioPluginHost, 7, true },
                      Row { Edition::maxForLive, HostKind::other, 0, true },
                      Row { Edition::standalone, HostKind::other, 0, false },
                      Row { Edition::standalone, HostKind::live, 0, false } })
        EXPECT_EQ (needsHostCheckOverlay (row.edition, row.host, row.deviceId), row.overlay)
            << (int)row.host << " " << row.deviceId;
}

class OverlayTest : public HeaderDisplayTest
{
protected:
    // Stands in for the plug-in's editor. The button covers x 100 to 180 and y 100 to 130, so the
    // clicks at (140, 115) hit its centre, and the counter shows which of them arrived.
    struct Editor : juce::Component
    {
        Editor()
        {
            addAndMakeVisible (button);
            button.setBounds (100, 100, 80, 30);
            button.onClick = [this] { ++clicks; };
        }
        juce::TextButton button { "under" };
        int clicks = 0;
    };
};

TEST_F (OverlayTest, TheBoxStandsWhereTheScaleSaysWithTheHeadingAbove)
{
    struct Row
    {
        float scale;
        int width, height;
        juce::Rectangle<int> box;
        int heading;
    };
    // The box keeps equal margins on opposite sides, 150 and 330 times the scale, cut to whole
    // pixels. At 0.75 they are 112 and 247, which leaves 819 - 224 = 595 by 600 - 494 = 106. The
    // heading is the box height divided by 2.5: 140 gives 56, and 106 gives 42 after cutting 42.4.
    for (auto row : { Row { 1.0f, 1092, 800, { 150, 330, 792, 140 }, 56 },
                      Row { 0.75f, 819, 600, { 112, 247, 819 - 224, 600 - 494 }, (int)((600 - 494) / 2.5f) },
                      Row { 1.5f, 1638, 1200, { 225, 495, 1188, 210 }, 84 } })
    {
        theme.setScale (row.scale);
        UIHostCheckOverlay overlay ({}, theme, *skin);
        overlay.setSize (row.width, row.height);
        EXPECT_EQ (overlay.getBoxBounds(), row.box) << row.scale;
        EXPECT_EQ (overlay.getHeadingHeight(), row.heading) << row.scale;
    }
    theme.setScale (1.0f);
}

TEST_F (OverlayTest, ItCoversTheEditorAtEverySizeAndPaintsVeilAndBox)
{
    Editor editor;
    editor.setSize (1092, 800);
    UIHostCheckOverlay overlay ({}, theme, *skin);
    overlay.cover (editor);

    EXPECT_EQ (overlay.getParentComponent(), &editor);
    EXPECT_EQ (overlay.getBounds(), editor.getLocalBounds());
    EXPECT_TRUE (overlay.isVisible());
    EXPECT_TRUE (overlay.isAlwaysOnTop());
    // With false, the overlay counts as modal even if another modal component is in front of it.
    EXPECT_TRUE (overlay.isCurrentlyModal (false));
    // JUCE paints children in index order, so the last index is the frontmost one.
    EXPECT_EQ (editor.getIndexOfChildComponent (&overlay), editor.getNumChildComponents() - 1);

    const auto image = renderOverGround (editor, "host_check_overlay");
    const auto boxColour = theme.getColour ("backcolor-main");
    const auto veil = theme.getColour ("fontcolor-main-inverted-disabled");
    EXPECT_EQ (image.getPixelAt (160, 335), boxColour);
    // The veil tints what is under it toward its colour: neither the ground nor the box.
    const auto outside = image.getPixelAt (20, 20);
    EXPECT_NE (outside, theme.getColour ("backcolor-main"));
    EXPECT_TRUE (isNear (outside, veil, 12));
    // The box is searched in two strips, the 56 rows of the heading and the 84 below it, so text
    // missing from one is not hidden by the other.
    EXPECT_TRUE (containsColour (image, { 150, 330, 792, 56 }, theme.getColour ("ACCENTCOLOR_1_ENABLED")));
    EXPECT_TRUE (containsColour (image, { 150, 386, 792, 84 }, theme.getColour ("ACCENTCOLOR_1_ENABLED")));

    // A larger window stays covered, a smaller one too.
    editor.setSize (1638, 1200);
    EXPECT_EQ (overlay.getBounds(), editor.getLocalBounds());
    editor.setSize (819, 600);
    EXPECT_EQ (overlay.getBounds(), editor.getLocalBounds());
}

TEST_F (OverlayTest, ClicksDoNotReachTheEditorUnderIt)
{
    VARNIX_REQUIRE_DISPLAY();
    Editor editor;
    editor.setSize (1092, 800);
    DesktopWindow window (editor);

    // Without the overlay the button takes the click.
    window.click ({ 140.0f, 115.0f });
    pumpMessages();
    // Proves that the click position works. Without this, a click that missed the button would
    // make the unchanged count below look like a success.
    ASSERT_EQ (editor.clicks, 1);

    {
        UIHostCheckOverlay overlay ({}, theme, *skin);
        overlay.cover (editor);
        // The resize puts the second click, at (1300, 950), outside the former 1092 by 800, so the
        // added area is tested as well.
        editor.setSize (1365, 1000);
        window.click ({ 140.0f, 115.0f });
        window.click ({ 1300.0f, 950.0f });
        // The messages are delivered before the count is read; otherwise a click still waiting in
        // the queue would go unnoticed.
        pumpMessages();
        EXPECT_EQ (editor.clicks, 1);
        EXPECT_EQ (overlay.getBounds(), editor.getLocalBounds());
    }

    // Gone with the editor's teardown, it leaves no modal state behind.
    EXPECT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 0);
    // The overlay went at the end of the block, so the same click must reach the button again and
    // raise the count to 2.
    window.click ({ 140.0f, 115.0f });
    pumpMessages();
    EXPECT_EQ (editor.clicks, 2);
}
} // namespace
