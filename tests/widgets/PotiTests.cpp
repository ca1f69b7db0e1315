// The pots: arc geometry, the value arc only while enabled, knob and dot in every state,
// the text modes, the root-note box, and the mouse rules shared with the fader.

#include "WidgetTestSupport.h"

using namespace varnix;
using namespace varnix::test;

namespace
{
// Fixture for the pot tests. Looks, theme and skin come from the base class, while each test
// builds its own pot through makePot and attaches a look only where it needs drawing or a look's
// geometry.
class PotiTest : public WidgetTest
{
protected:
    // The arc, inset and marker numbers are pixels at scale 1: arc thickness, distance of the
    // dot's centre inward from the arc's centre line, and dot diameter. The default knob keys name
    // 40 pixel images, and a test can pass other keys to leave the knob out.
    std::unique_ptr<UIPoti> makePot (int size, int arc, int inset, int marker, bool text = false,
                                     const juce::String& knob = "THEME_FILE_POTI40_ENABLED",
                                     const juce::String& knobDisabled = "THEME_FILE_POTI40_DISABLED")
    {
        auto pot = std::make_unique<UIPoti> ("uiPot", &theme, knob, knobDisabled, "ACCENTCOLOR_1_ENABLED",
                                             "ACCENTCOLOR_1_DISABLED", "ACCENTCOLOR_1_ENABLED_GRADIENT",
                                             "ACCENTCOLOR_1_DISABLED_GRADIENT", arc, inset, marker, text,
                                             "THEME_FONT_DEFAULT");
        pot->setRange (0.0, 100.0, 1.0);
        // Layout size and component size are set to the same value, which fits scale 1 only. A
        // test that changes the scale has to resize the pot itself, as the root-note test does
        // with 69 for 46 at 1.5.
        pot->setLayoutSize (size, size);
        pot->setSize (size, size);
        return pot;
    }

    /** The point on a centred arc at an angle (clockwise from twelve o'clock). */
    static juce::Point<int> onArc (float cx, float cy, float radius, float angle)
    {
        // Sine gives x and cosine is subtracted for y, because screen y grows downward and the
        // angle starts at the top. With centre 20, 20 and radius 18, a quarter turn gives (38,
        // 20).
        return { juce::roundToInt (cx + radius * std::sin (angle)),
                 juce::roundToInt (cy - radius * std::cos (angle)) };
    }
};
} // namespace

TEST_F (PotiTest, ArcRadiusAndCentre)
{
    auto pot = makePot (40, 4, 5, 4);
    const auto start = pot->getRotaryParameters().startAngleRadians;
    const auto end = pot->getRotaryParameters().endAngleRadians;

    // The radius runs to the middle of the stroke, so half the thickness is taken off to keep the
    // arc inside the bounds: 40 / 2 - 4 / 2 = 18. Position 0 puts the angle at the start of the
    // travel.
    const auto arc = potiLook->getArcGeometry (*pot, 0, 0, 40, 40, 0.0f, start, end);
    EXPECT_FLOAT_EQ (arc.radius, 18.0f);
    EXPECT_FLOAT_EQ (arc.centreX, 20.0f);
    EXPECT_FLOAT_EQ (arc.centreY, 20.0f);
    EXPECT_FLOAT_EQ (arc.thickness, 4.0f);

    // At the start the dot sits where the arc begins, inside it by the inset.
    const auto dot = potiLook->getMarkerArea (*pot, arc).getCentre();
    // 13 is the arc radius 18 less the inset 5.
    const auto arcStart =
        juce::Point<float> (20.0f + 13.0f * std::sin (start), 20.0f - 13.0f * std::cos (start));
    EXPECT_NEAR (dot.x, arcStart.x, 0.01f);
    EXPECT_NEAR (dot.y, arcStart.y, 0.01f);
    EXPECT_FLOAT_EQ (potiLook->getMarkerArea (*pot, arc).getWidth(), 4.0f);

    setScale (1.5f);
    // Thickness follows the theme scale (4 × 1.5 = 6) and the radius follows from the area passed
    // in: 60 / 2 - 6 / 2 = 27. Position 1 must give exactly the end angle.
    const auto scaled = potiLook->getArcGeometry (*pot, 0, 0, 60, 60, 1.0f, start, end);
    EXPECT_FLOAT_EQ (scaled.thickness, 6.0f);
    EXPECT_FLOAT_EQ (scaled.radius, 27.0f);
    EXPECT_FLOAT_EQ (scaled.angle, end);
}

TEST_F (PotiTest, ADisabledPotDrawsNoValueArcButItsKnobAndDot)
{
    // The knob covers the arcs' middle; without a knob image the arcs show whole.
    auto pot = makePot (40, 4, 5, 4, false, "NO_KNOB", "NO_KNOB");
    pot->setLookAndFeel (potiLook.get());
    // Full value, so that an enabled pot's value arc certainly passes the sampled point at the
    // top.
    pot->setValue (100.0);
    const auto start = pot->getRotaryParameters().startAngleRadians;
    const auto end = pot->getRotaryParameters().endAngleRadians;
    // The arc at twelve o'clock, halfway through the travel.
    const auto top = onArc (20.0f, 20.0f, 18.0f, (start + end) * 0.5f);
    // The fill is a vertical gradient over the pot's height, so the expected colour depends on the
    // sampled row. The top point has y = 20 - 18 = 2, which is 2 / 40, or 5 percent of the way to
    // the gradient colour.
    const auto fillAtTop =
        colour ("ACCENTCOLOR_1_ENABLED")
            .interpolatedWith (colour ("ACCENTCOLOR_1_ENABLED_GRADIENT"), (float)top.y / 40.0f);

    const auto enabled = renderComponent (*pot);
    EXPECT_TRUE (near (enabled.getPixelAt (top.x, top.y), fillAtTop, 12))
        << enabled.getPixelAt (top.x, top.y).toString();

    juce::Component parent;
    parent.addAndMakeVisible (*pot);
    // Disabling the parent is enough, since a JUCE component counts as enabled only if its parents
    // are too. The pot's own flag is untouched.
    parent.setEnabled (false);
    const auto disabled = renderComponent (*pot);
    EXPECT_TRUE (near (disabled.getPixelAt (top.x, top.y), colour ("fader-trackcolor-disabled"), 8))
        << disabled.getPixelAt (top.x, top.y).toString();
    // A component does not own its look, so the look is detached once the drawing is done.
    pot->setLookAndFeel (nullptr);

    // With its knob: the disabled image in the middle, and the dot at the end of the arc in
    // the disabled fill.
    auto knobbed = makePot (40, 4, 5, 4);
    knobbed->setLookAndFeel (potiLook.get());
    knobbed->setValue (100.0);
    // The parent is still disabled, so this second pot is disabled as soon as it is added. The
    // parent does not own either pot; both stay with their unique_ptr.
    parent.addAndMakeVisible (*knobbed);
    const auto withKnob = renderAndSave (*knobbed, 1.0f, "poti_disabled");
    const auto& knob = skin->getImage ("THEME_FILE_POTI40_DISABLED", { 0, 0, 40, 40 });
    // The sample lies 8 pixels below the centre, well inside the dot's circle of radius 13 and the
    // arc, so only the knob image colours it.
    EXPECT_TRUE (near (withKnob.getPixelAt (20, 28), knob.getPixelAt (20, 28), 2));
    // Position 1 has to match the value 100 set above, or the dot would be looked for in the wrong
    // place.
    const auto arc = potiLook->getArcGeometry (*knobbed, 0, 0, 40, 40, 1.0f, start, end);
    const auto dot = potiLook->getMarkerArea (*knobbed, arc).getCentre().toInt();
    EXPECT_TRUE (near (withKnob.getPixelAt (dot.x, dot.y), colour ("ACCENTCOLOR_1_DISABLED"), 24))
        << withKnob.getPixelAt (dot.x, dot.y).toString();
    knobbed->setLookAndFeel (nullptr);
}

TEST_F (PotiTest, ValueArcCoversTheTravelUpToTheValue)
{
    auto pot = makePot (40, 4, 5, 0);
    pot->setLookAndFeel (pureLook.get());
    const auto start = pot->getRotaryParameters().startAngleRadians;
    const auto end = pot->getRotaryParameters().endAngleRadians;
    // Two probes at 10 and 90 percent of the travel: a value of 0 reaches neither, and a value of
    // 50 covers the first but not the second.
    const auto early = onArc (20.0f, 20.0f, 18.0f, start + 0.1f * (end - start));
    const auto late = onArc (20.0f, 20.0f, 18.0f, start + 0.9f * (end - start));

    pot->setValue (0.0);
    auto image = renderComponent (*pot);
    EXPECT_FALSE (near (image.getPixelAt (early.x, early.y), colour ("ACCENTCOLOR_1_ENABLED"), 40));

    pot->setValue (50.0);
    image = renderAndSave (*pot, 4.0f, "poti_pure_half");
    // The enlarged picture is only for saving. The probes are in the pot's own 40 pixel
    // coordinates, so the image is rendered again before sampling.
    image = renderComponent (*pot);
    const auto fill =
        colour ("ACCENTCOLOR_1_ENABLED")
            .interpolatedWith (colour ("ACCENTCOLOR_1_ENABLED_GRADIENT"), (float)early.y / 40.0f);
    EXPECT_TRUE (near (image.getPixelAt (early.x, early.y), fill, 24))
        << image.getPixelAt (early.x, early.y).toString();
    EXPECT_FALSE (near (image.getPixelAt (late.x, late.y), fill, 40));
    // The pure look has no knob: the middle stays empty.
    EXPECT_EQ (image.getPixelAt (20, 20).getAlpha(), 0);
    pot->setLookAndFeel (nullptr);
}

TEST_F (PotiTest, ValueTextModes)
{
    auto pot = makePot (40, 4, 5, 4, true);
    // The range has to include -1, because the slider clamps values to its range and makePot's 0
    // to 100 would turn -1 into 0.
    pot->setRange (-1.0, 127.0, 1.0);

    struct Case
    {
        int mode;
        double value;
        const char* text;
    };
    // Mode 0 shows the plain number. Mode 1 shows 1 as "0" but leaves 3 and -1 alone, and mode 2
    // shows -1 as "off" but leaves 1 and 3 alone.
    const Case cases[] = { { 1, 1.0, "0" },   { 1, 3.0, "3" }, { 2, -1.0, "off" }, { 2, 3.0, "3" },
                           { 0, -1.0, "-1" }, { 0, 1.0, "1" }, { 2, 1.0, "1" },    { 1, -1.0, "-1" } };
    for (const auto& c : cases)
    {
        pot->valueTextMode = c.mode;
        pot->setValue (c.value);
        EXPECT_EQ (pot->getValueText(), c.text) << "mode " << c.mode << " value " << c.value;
    }
}

TEST_F (PotiTest, RootNoteNamesAndBox)
{
    struct Case
    {
        int note;
        const char* letter;
        bool sharp;
        int octave;
    };
    // Octaves count from 1, so the octave is note / 12 + 1: 61 / 12 is 5, giving 6, and 127 gives
    // 11. Notes 11 and 12 check the step between octaves. The letter leaves out the sharp, which
    // has its own flag.
    const Case cases[] = { { 61, "c", true, 6 },   { 60, "c", false, 6 }, { 0, "c", false, 1 },
                           { 11, "b", false, 1 },  { 12, "c", false, 2 }, { 70, "a", true, 6 },
                           { 127, "g", false, 11 } };
    for (const auto& c : cases)
    {
        const auto name = LookAndFeelUIPotiRootNote::nameOfNote (c.note);
        EXPECT_EQ (name.letter, c.letter) << c.note;
        EXPECT_EQ (name.sharp, c.sharp) << c.note;
        EXPECT_EQ (name.octave, c.octave) << c.note;
    }

    auto pot = makePot (46, 4, 5, 4);
    pot->setRange (0.0, 127.0, 1.0);
    pot->setLookAndFeel (rootNoteLook.get());
    // The box is centred: (46 - 22) / 2 = 12 and (46 - 16) / 2 = 15.
    EXPECT_EQ (rootNoteLook->getNoteBox (46, 46), juce::Rectangle<int> (12, 15, 22, 16));

    pot->setValue (61.0);
    auto image = renderAndSave (*pot, 4.0f, "rootnote_61");
    image = renderComponent (*pot);
    // One pixel in from the box's left edge and halfway down, so the background is sampled. Note
    // 61 is a sharp and takes the black key colour; 60 below takes the white one.
    EXPECT_EQ (image.getPixelAt (13, 23), colour ("THEME_ROOTNOTE_BACKCOLOR_BLACK"));
    pot->setValue (60.0);
    renderAndSave (*pot, 4.0f, "rootnote_60");
    image = renderComponent (*pot);
    EXPECT_EQ (image.getPixelAt (13, 23), colour ("THEME_ROOTNOTE_BACKCOLOR_WHITE"));

    setScale (1.5f);
    pot->setSize (69, 69);
    // The box grows to 22 × 1.5 = 33 by 16 × 1.5 = 24 and is centred again. The top would be 22.5
    // and is cut to 22.
    EXPECT_EQ (rootNoteLook->getNoteBox (69, 69), juce::Rectangle<int> (18, 22, 33, 24));
    pot->setLookAndFeel (nullptr);
}

TEST_F (PotiTest, CtrlWheelAndDoubleClick)
{
    auto pot = makePot (40, 4, 5, 4);
    // The wide range keeps both wheel steps whole. Over 100 the ctrl step would be 1.5 and would
    // be rounded to the interval.
    pot->setRange (0.0, 1000.0, 1.0);
    juce::MouseWheelDetails wheel {};
    wheel.deltaY = 0.4f;

    pot->setValue (500.0);
    pot->mouseWheelMove (wheelEvent (*pot), wheel);
    // JUCE turns the wheel delta into 0.4 × 0.15 = 0.06 of the range, which is 60 here.
    EXPECT_EQ (pot->getValue(), 560.0);
    pot->setValue (500.0);
    {
        // Ctrl is held only within this block and cuts the step to a quarter, 60 / 4 = 15.
        platform::ScopedHeldModifierKeys ctrl (juce::ModifierKeys::ctrlModifier);
        pot->mouseWheelMove (wheelEvent (*pot), wheel);
    }
    EXPECT_EQ (pot->getValue(), 515.0);

    // Setting the return value alone does not arm the double-click: the value stays at 515 until
    // the return is enabled as well.
    pot->setDoubleClickReturnValue (100.0);
    pot->mouseDoubleClick (makeMouseEvent (*pot, { 20.0f, 20.0f }));
    EXPECT_EQ (pot->getValue(), 515.0);
    pot->setDoubleClickReturnEnabled (true);
    pot->mouseDoubleClick (makeMouseEvent (*pot, { 20.0f, 20.0f }));
    EXPECT_EQ (pot->getValue(), 100.0);
}

TEST_F (PotiTest, HooksRunAfterTheFrameworkWhileThePotExists)
{
    auto pot = makePot (40, 4, 5, 4);
    int downs = 0, ups = 0;
    pot->onMouseDown = [&] (const juce::MouseEvent& e)
    {
        EXPECT_TRUE (e.mods.isRightButtonDown());
        ++downs;
    };
    pot->onMouseUp = [&] (const juce::MouseEvent&) { ++ups; };

    sendMouseDown (*pot, { 20.0f, 20.0f }, juce::ModifierKeys::rightButtonModifier);
    EXPECT_TRUE (pot->rightButtonDown);
    EXPECT_EQ (downs, 1);
    sendMouseUp (*pot, { 20.0f, 20.0f }, { 20.0f, 20.0f }, juce::ModifierKeys::rightButtonModifier);
    EXPECT_FALSE (pot->rightButtonDown);
    EXPECT_EQ (ups, 1);

    // The release hook comes after the framework has ended the drag.
    pot->onMouseDown = nullptr;
    // The -1 tells a hook that never ran apart from one that ran before the drag ended, which
    // would leave 0.
    int dragEnds = 0, dragEndsSeenByHook = -1;
    pot->onDragEnd = [&] { ++dragEnds; };
    pot->onMouseUp = [&] (const juce::MouseEvent&)
    {
        ++ups;
        dragEndsSeenByHook = dragEnds;
    };
    sendMouseDown (*pot, { 20.0f, 20.0f });
    sendMouseUp (*pot, { 20.0f, 20.0f }, { 20.0f, 20.0f });
    EXPECT_EQ (ups, 2);
    EXPECT_EQ (dragEndsSeenByHook, 1);

    // The end of a drag may rebuild the pot's owner: the hook then has nothing to run on.
    // The framework's slider lives through its own deletion there only when the release
    // finds it disabled (an enabled one still touches its members after telling of the
    // drag's end), so this owner disables the pot while it is held.
    pot->onDragEnd = [&] { pot.reset(); };
    sendMouseDown (*pot, { 20.0f, 20.0f });
    pot->setEnabled (false);
    sendMouseUp (*pot, { 20.0f, 20.0f }, { 20.0f, 20.0f });
    // The drag-end callback has destroyed the pot during the release, so nothing after this point
    // may use it.
    EXPECT_EQ (pot, nullptr);
    // Still 2 from the previous release: the hook was skipped rather than called on a deleted pot.
    EXPECT_EQ (ups, 2);
}

TEST_F (PotiTest, InactiveStateChoosesTheDisabledKnobAndStillTurns)
{
    auto pot = makePot (40, 4, 5, 4);
    // This state is separate from setEnabled: the pot itself stays enabled and only the knob key
    // is chosen as if it were not.
    pot->setUIState (false);
    EXPECT_FALSE (pot->isUIStateActive());
    EXPECT_EQ (pot->getKnobKey (pot->isUIStateActive()), "THEME_FILE_POTI40_DISABLED");
    pot->setLookAndFeel (potiLook.get());
    const auto image = renderComponent (*pot);
    const auto& knob = skin->getImage ("THEME_FILE_POTI40_DISABLED", { 0, 0, 40, 40 });
    EXPECT_TRUE (near (image.getPixelAt (20, 28), knob.getPixelAt (20, 28), 2));
    pot->setLookAndFeel (nullptr);
}
