// The value label's formats and colours, and the fader: thumb at its value, Shift-move
// editing, fine wheel steps with Ctrl, the double-click value and the right button.

#include "WidgetTestSupport.h"

using namespace varnix;
using namespace varnix::test;

namespace
{
class FaderTest : public WidgetTest
{
protected:
    FaderTest()
    {
        label.setColours ("VALUE_MAIN_BACKCOLOR_ENABLED", "VALUE_MAIN_BACKCOLOR_DISABLED",
                          "VALUE_MAIN_FONTCOLOR_ENABLED", "VALUE_MAIN_FONTCOLOR_DISABLED",
                          "VALUE_MAIN_FONTCOLOR_CONTRAST");
        fader.setLookAndFeel (faderLook.get());
        fader.setTrackColours (colour ("fader-trackcolor-enabled"), colour ("fader-trackcolor-disabled"),
                               colour ("THEME_FADER_TRACKCOLOR_GRADIENT_ENABLED"),
                               colour ("THEME_FADER_TRACKCOLOR_GRADIENT_DISABLED"));
        fader.setRange (0.0, 100.0, 1.0);
        // With a 16 pixel thumb, 200 - 16 = 184 pixels of travel are left for 100 steps. The
        // positions and values in the tests below rest on this size.
        fader.setSize (24, 200);
    }
    // The fader refers to the look without owning it, so the look is taken off while both still
    // exist.
    ~FaderTest() override { fader.setLookAndFeel (nullptr); }

    // Sends just the movement. Whether Shift counts as held is up to the ScopedHeldModifierKeys in
    // the calling test.
    void moveWithShift (float y) { fader.mouseMove (makeMouseEvent (fader, { 12.0f, y }, {})); }

    // Declared before the fader, which gets its address: the label is built first and destroyed
    // last.
    UIValueLabel label { "uiValue", &theme, skin.get(), 1, "THEME_FONT_DEFAULT" };
    UIFader fader {
        "uiPitch", "slider_thumb_pitch_enabled", "slider_thumb_pitch_disabled", { 0, 0, 24, 16 }, 24, 0,
        &label
    };
};
} // namespace

TEST (ValueLabelFormatTest, FormatsByMode)
{
    struct Case
    {
        double value;
        int mode;
        bool plus;
        const char* text;
    };
    // Mode 2 gives one decimal place, so 0.04 becomes 0.0, mode 3 gives two, and mode 4 adds a
    // percent sign. The other modes here print no more digits than the value needs: 100.0 is 100
    // and 12.25 stays whole. The plus sign goes before values above zero only, so 0 stays 0 and -5
    // keeps its minus.
    const Case cases[] = {
        { 75.0, 4, false, "75 %" },   { 75.0, 4, true, "+75 %" }, { -5.0, 4, true, "-5 %" },
        { 0.04, 2, false, "0.0" },    { 2.0, 2, false, "2.0" },   { 1.0, 3, false, "1.00" },
        { 2.5, 3, false, "2.50" },    { 64.5, 1, false, "64.5" }, { 100.0, 1, false, "100" },
        { 0.0, 1, true, "0" },        { 3.0, 1, true, "+3" },     { 7.0, 0, false, "7" },
        { 12.25, 9, false, "12.25" }, { -0.5, 2, true, "-0.5" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (UIValueLabel::formatValue (c.value, c.mode, c.plus), c.text)
            << c.value << " in mode " << c.mode << (c.plus ? " with plus" : "");
}

TEST_F (FaderTest, ValueLabelShowsItsValueAndHighlightWinsOverDisabled)
{
    UIValueLabel percent ("uiPercent", &theme, skin.get(), 4, "THEME_FONT_DEFAULT");
    percent.enablePlusSign();
    percent.setIntValue (75);
    EXPECT_EQ (percent.getText(), "+75 %");

    juce::Component parent;
    parent.addAndMakeVisible (label);
    EXPECT_EQ (label.getCurrentTextColour(), colour ("VALUE_MAIN_FONTCOLOR_ENABLED"));
    // Disabled through the parent, with the label's own flag untouched: the text colour has to
    // follow the inherited state.
    parent.setEnabled (false);
    EXPECT_EQ (label.getCurrentTextColour(), colour ("VALUE_MAIN_FONTCOLOR_DISABLED"));
    label.setHighlighted (true);
    EXPECT_EQ (label.getCurrentTextColour(), colour ("VALUE_MAIN_FONTCOLOR_CONTRAST"));

    // Drawn: the highlight colour on the transparent ground of the built-in theme.
    setScale (2.0f);
    label.setSize (80, 40);
    label.setValue (88);
    const auto image = renderAndSave (label);
    EXPECT_EQ (image.getPixelAt (1, 1).getAlpha(), 0);
    int highlight = 0;
    // Counts exact matches only. Pixels at the edge of a digit are blended with the ground, so a
    // handful of fully covered ones is enough to prove the colour.
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 80; ++x)
            highlight += image.getPixelAt (x, y) == colour ("VALUE_MAIN_FONTCOLOR_CONTRAST") ? 1 : 0;
    EXPECT_GT (highlight, 5);
}

TEST_F (FaderTest, ThumbIsDrawnAtTheValue)
{
    const auto& thumb = skin->getImage ("slider_thumb_pitch_enabled", { 0, 0, 24, 16 });
    // Compares the whole 24 by 16 thumb image with the fader's pixels from row top down, allowing
    // a difference of 2.
    const auto showsThumbAt = [&] (const juce::Image& image, int top)
    {
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 24; ++x)
                if (!near (image.getPixelAt (x, top + y), thumb.getPixelAt (x, y), 2))
                    return false;
        return true;
    };

    // The thumb's centre travels from 8 (maximum) to 192 (minimum).
    struct Case
    {
        double value;
        // The first row of the thumb, 8 above its centre: value 50 puts the centre at 100 and the
        // top at 92.
        int top;
    };
    for (const auto& c : { Case { 0.0, 184 }, Case { 100.0, 0 }, Case { 50.0, 92 } })
    {
        SCOPED_TRACE (c.value);
        fader.setValue (c.value);
        const auto image = renderAndSave (fader, 1.0f, "fader_" + juce::String (c.value));
        EXPECT_TRUE (showsThumbAt (image, c.top));
        // Looks at a place where the thumb must not be, so a drawing that matches anywhere cannot
        // pass.
        EXPECT_FALSE (showsThumbAt (image, c.top == 0 ? 100 : 0));
    }

    // Elsewhere the track: its gradient runs from the top colour to the bottom colour.
    fader.setValue (100.0);
    const auto image = renderComponent (fader);
    EXPECT_TRUE (near (image.getPixelAt (12, 199), colour ("fader-trackcolor-enabled"), 2));
    EXPECT_EQ (faderLook->getSliderThumbRadius (fader), 8);
}

TEST_F (FaderTest, InactiveLookUsesTheDisabledThumbTrackAndLabel)
{
    juce::Component parent;
    parent.addAndMakeVisible (label);
    fader.setValue (100.0);
    fader.setUIState (false);
    // The fader passes its state on to the label it was given.
    EXPECT_FALSE (label.isEnabled());
    EXPECT_FALSE (fader.isUIStateActive());

    const auto& thumb = skin->getImage ("slider_thumb_pitch_disabled", { 0, 0, 24, 16 });
    const auto image = renderComponent (fader);
    EXPECT_TRUE (near (image.getPixelAt (3, 3), thumb.getPixelAt (3, 3), 2));
    EXPECT_TRUE (near (image.getPixelAt (12, 199), colour ("fader-trackcolor-disabled"), 2));

    // Only the look: the fader still takes the mouse.
    sendMouseDown (fader, { 12.0f, 192.0f });
    sendMouseUp (fader, { 12.0f, 192.0f }, { 12.0f, 192.0f });
    EXPECT_EQ (fader.getValue(), 0.0);
}

TEST_F (FaderTest, ThumbRadiusAndTravelFollowTheScale)
{
    setScale (2.0f);
    fader.setSize (48, 400);
    EXPECT_EQ (faderLook->getSliderThumbRadius (fader), 16);
    const auto layout = faderLook->getSliderLayout (fader);
    // The thumb is 32 pixels high at scale 2. Half of it stays free at each end, which leaves 400
    // - 32 = 368 for the travel.
    EXPECT_EQ (layout.sliderBounds, juce::Rectangle<int> (0, 16, 48, 368));

    UIFader horizontal ("uiSwing", "slider_thumb_small_enabled", "slider_thumb_small_disabled",
                        { 0, 0, 14, 20 }, 20, 1, nullptr);
    horizontal.setSize (200, 40);
    EXPECT_EQ (faderLook->getSliderThumbRadius (horizontal), 14);
    // Across, the thumb's width counts: 14 doubled is 28, half of that is 14, and 200 - 28 = 172
    // remain.
    EXPECT_EQ (faderLook->getSliderLayout (horizontal).sliderBounds, juce::Rectangle<int> (14, 0, 172, 40));
}

TEST_F (FaderTest, ShiftMoveFollowsTheMouseWithinTheRange)
{
    fader.enableShiftMoveEditing();
    fader.setValue (50.0);
    platform::ScopedHeldModifierKeys shift (juce::ModifierKeys::shiftModifier);

    struct Case
    {
        float y;
        double value;
    };
    // Bottom end at height − half the thumb, top end at half the thumb; beyond them the limits.
    for (const auto& c : { Case { 192.0f, 0.0 }, Case { 8.0f, 100.0 }, Case { 100.0f, 50.0 },
                           Case { -40.0f, 100.0 }, Case { 260.0f, 0.0 } })
    {
        moveWithShift (c.y);
        EXPECT_EQ (fader.getValue(), c.value) << c.y;
    }
    EXPECT_EQ (label.getText(), "0");

    UIFader horizontal ("uiSwing", "slider_thumb_small_enabled", "slider_thumb_small_disabled",
                        { 0, 0, 14, 20 }, 20, 1, nullptr);
    horizontal.setRange (0.0, 100.0, 1.0);
    // 214 - 14 leaves 200 pixels of travel, from x = 7 to x = 207. The value grows to the right,
    // so 107 is the middle.
    horizontal.setSize (214, 20);
    horizontal.enableShiftMoveEditing();
    horizontal.mouseMove (makeMouseEvent (horizontal, { 7.0f, 10.0f }, {}));
    EXPECT_EQ (horizontal.getValue(), 0.0);
    horizontal.mouseMove (makeMouseEvent (horizontal, { 107.0f, 10.0f }, {}));
    EXPECT_EQ (horizontal.getValue(), 50.0);
}

TEST_F (FaderTest, ShiftMoveDoesNothingLockedDisabledOrWithoutShift)
{
    // Each case moves the pointer somewhere new, so that only the condition named stops
    // the edit, not a pointer that stayed where it was.
    fader.setValue (50.0);
    {
        // Held inside this block only, so that Shift is up again for the Ctrl case that follows.
        platform::ScopedHeldModifierKeys shift (juce::ModifierKeys::shiftModifier);
        moveWithShift (8.0f);
        EXPECT_EQ (fader.getValue(), 50.0) << "not enabled by the owner";
    }

    fader.enableShiftMoveEditing();
    {
        platform::ScopedHeldModifierKeys ctrl (juce::ModifierKeys::ctrlModifier);
        moveWithShift (10.0f);
        EXPECT_EQ (fader.getValue(), 50.0) << "without Shift";
    }

    // Held to the end of the test, so that a missing Shift cannot be what stops the remaining
    // cases.
    platform::ScopedHeldModifierKeys shift (juce::ModifierKeys::shiftModifier);
    fader.locked = true;
    moveWithShift (12.0f);
    EXPECT_EQ (fader.getValue(), 50.0) << "locked";
    fader.locked = false;

    juce::Component parent;
    parent.addAndMakeVisible (fader);
    parent.setEnabled (false);
    moveWithShift (14.0f);
    EXPECT_EQ (fader.getValue(), 50.0) << "disabled";
    parent.setEnabled (true);

    // A fader no longer than its thumb has no travel: nothing moves, nothing breaks.
    for (const auto height : { 16, 10 })
    {
        // The travel is the height less 16, here 0 and then -6, and neither can serve as a divisor
        // for a position.
        fader.setSize (24, height);
        moveWithShift ((float)height / 4.0f);
        EXPECT_EQ (fader.getValue(), 50.0) << height;
    }
}

TEST_F (FaderTest, ShiftMoveEditsOnlyWhenThePointerReallyMoved)
{
    fader.enableShiftMoveEditing();
    fader.setValue (50.0);
    juce::Component parent;
    parent.setBounds (100, 100, 300, 300);
    parent.addAndMakeVisible (fader);

    // The pointer enters without Shift and rests near the top, far from the value's place.
    fader.mouseEnter (makeMouseEvent (fader, { 12.0f, 8.0f }, {}));
    fader.mouseMove (makeMouseEvent (fader, { 12.0f, 8.0f }, {}));
    EXPECT_EQ (fader.getValue(), 50.0);

    platform::ScopedHeldModifierKeys shift (juce::ModifierKeys::shiftModifier);
    // The framework's move after Shift goes down: same position, no movement, no edit.
    moveWithShift (8.0f);
    EXPECT_EQ (fader.getValue(), 50.0) << "Shift pressed with the pointer resting";
    moveWithShift (8.0f);
    EXPECT_EQ (fader.getValue(), 50.0) << "a second modifier change";

    // A real movement with Shift held edits, and every further one too.
    moveWithShift (192.0f);
    EXPECT_EQ (fader.getValue(), 0.0);
    moveWithShift (8.0f);
    EXPECT_EQ (fader.getValue(), 100.0);
    moveWithShift (100.0f);
    EXPECT_EQ (fader.getValue(), 50.0);

    // The pointer rests after a click (a value was set by it): the move that follows a
    // modifier change at the release position changes nothing.
    fader.setValue (30.0);
    // The release must note its position too. Measured against the last move at 100, the move to
    // 150 would count as a movement and set 100 * (192 - 150) / 184, about 23.
    fader.mouseUp (makeMouseEvent (fader, { 12.0f, 150.0f }, {}));
    moveWithShift (150.0f);
    EXPECT_EQ (fader.getValue(), 30.0) << "after a release";

    // The pointer leaves and comes back in at one point: entering is no movement.
    fader.mouseExit (makeMouseEvent (fader, { 12.0f, 150.0f }, {}));
    fader.mouseEnter (makeMouseEvent (fader, { 12.0f, 40.0f }, {}));
    moveWithShift (40.0f);
    EXPECT_EQ (fader.getValue(), 30.0) << "entering";
    // Counted from the point of entry at 40, this is a movement, and the value jumps to the
    // pointer's place, about 82.
    moveWithShift (41.0f);
    EXPECT_NE (fader.getValue(), 30.0) << "one pixel is a movement";

    // The fader moved under a resting pointer (a layout change): the same screen point is
    // no movement, though it is another point of the fader.
    fader.setValue (30.0);
    // Taken before the fader moves down by 20. Afterwards the same screen point is y = 21 in the
    // fader, so comparing local positions would see a movement and set about 93. Screen positions
    // have to be compared.
    const auto screenPoint = fader.localPointToGlobal (juce::Point<float> (12.0f, 41.0f));
    fader.setTopLeftPosition (fader.getX(), fader.getY() + 20);
    fader.mouseMove (makeMouseEvent (fader, fader.getLocalPoint (nullptr, screenPoint), {}));
    EXPECT_EQ (fader.getValue(), 30.0) << "the fader moved, the pointer did not";
}

TEST_F (FaderTest, CtrlWheelStepsAQuarter)
{
    // The wide range makes the steps visible: a wheel delta of 0.4 moves the value by 60, and a
    // quarter of that is 15, still a whole number of intervals.
    fader.setRange (0.0, 1000.0, 1.0);
    juce::MouseWheelDetails wheel {};
    wheel.deltaY = 0.4f;

    fader.setValue (500.0);
    fader.mouseWheelMove (wheelEvent (fader), wheel);
    EXPECT_EQ (fader.getValue(), 560.0);

    fader.setValue (500.0);
    {
        platform::ScopedHeldModifierKeys ctrl (juce::ModifierKeys::ctrlModifier);
        fader.mouseWheelMove (wheelEvent (fader), wheel);
    }
    EXPECT_EQ (fader.getValue(), 515.0);

    // Still at least one interval.
    fader.setValue (500.0);
    // A quarter of this delta would move the value by far less than 1, so the step is raised to
    // the interval of 1.
    wheel.deltaY = 0.001f;
    platform::ScopedHeldModifierKeys ctrl (juce::ModifierKeys::ctrlModifier);
    fader.mouseWheelMove (wheelEvent (fader), wheel);
    EXPECT_EQ (fader.getValue(), 501.0);
}

TEST_F (FaderTest, WheelOverADisabledFaderGoesToTheParent)
{
    // Stands in for a scrolling parent and records the deltas that reach it.
    struct Parent : juce::Component
    {
        void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails& w) override
        {
            deltas.add (w.deltaY);
        }
        juce::Array<float> deltas;
    } parent;
    parent.addAndMakeVisible (fader);
    fader.setEnabled (false);
    fader.setValue (50.0);

    juce::MouseWheelDetails wheel {};
    wheel.deltaY = 0.4f;
    platform::ScopedHeldModifierKeys ctrl (juce::ModifierKeys::ctrlModifier);
    fader.mouseWheelMove (wheelEvent (fader), wheel);

    EXPECT_EQ (fader.getValue(), 50.0);
    ASSERT_EQ (parent.deltas.size(), 1);
    // 0.4 / 4: the Ctrl quarter is applied before the event is passed on, so the parent gets the
    // fine step too.
    EXPECT_FLOAT_EQ (parent.deltas[0], 0.1f);
}

TEST_F (FaderTest, DoubleClickValueOnlyWhenEnabled)
{
    fader.setValue (30.0);
    // This stores the value and no more. The double click does nothing until
    // enableDoubleClickReturn is called as well.
    fader.setDoubleClickReturnValue (64.0);
    fader.mouseDoubleClick (makeMouseEvent (fader, { 12.0f, 100.0f }));
    EXPECT_EQ (fader.getValue(), 30.0);

    fader.enableDoubleClickReturn();
    fader.mouseDoubleClick (makeMouseEvent (fader, { 12.0f, 100.0f }));
    EXPECT_EQ (fader.getValue(), 64.0);
    // The label follows the value that the double click sets.
    EXPECT_EQ (label.getText(), "64");
}

TEST_F (FaderTest, RightButtonIsRecordedUntilRelease)
{
    sendMouseDown (fader, { 12.0f, 100.0f }, juce::ModifierKeys::rightButtonModifier);
    EXPECT_TRUE (fader.rightButtonDown);
    sendMouseUp (fader, { 12.0f, 100.0f }, { 12.0f, 100.0f }, juce::ModifierKeys::rightButtonModifier);
    EXPECT_FALSE (fader.rightButtonDown);

    // A left press must not set the flag, so it stands for the right button alone.
    sendMouseDown (fader, { 12.0f, 100.0f });
    EXPECT_FALSE (fader.rightButtonDown);
    sendMouseUp (fader, { 12.0f, 100.0f }, { 12.0f, 100.0f });
}

TEST_F (FaderTest, PopupMenusOfTheFaderLookUseTheDisabledPalette)
{
    auto image = blankImage (40, 20);
    juce::Graphics g (image);
    faderLook->drawPopupMenuBackground (g, 40, 20);
    // The middle of the 40 by 20 menu shows the ground, and the pixel in column 0 below shows the
    // border. The disabled colours come from the look itself: no component is involved, let alone
    // a disabled one.
    EXPECT_EQ (image.getPixelAt (20, 10), colour ("COMBOBOX_POPUP_BACKCOLOR_DISABLED"));
    EXPECT_EQ (image.getPixelAt (0, 10), colour ("COMBOBOX_POPUP_BORDERCOLOR_DISABLED"));
}
