// The caption keyboard, the pitch cell and the rulers: layout of the keys, names, the
// audition protocol (every start ends once), and the drawing.

#include "editor/steps/StepCaptionKeyboard.h"
#include "widgets/WidgetTestSupport.h"

using namespace varnix;
using namespace varnix::test;

namespace
{
class CaptionKeyboardTest : public WidgetTest
{
protected:
    CaptionKeyboardTest()
    {
        keyboard = std::make_unique<UIStepScalePitch> ("uiScalePitch", theme, *skin);
        keyboard->setSize (32, 214);
        keyboard->onPreviewStart = [this] (int key) { events.add ("start " + juce::String (key)); };
        keyboard->onPreviewStop = [this] { events.add ("stop"); };
    }

    void press (int bit)
    {
        auto& button = keyboard->getPlayButton (bit);
        keyboard->mouseDown (makeMouseEvent (button, { 2.0f, 2.0f }));
    }

    void release (int bit)
    {
        auto& button = keyboard->getPlayButton (bit);
        keyboard->mouseUp (makeMouseEvent (button, { 2.0f, 2.0f }));
    }

    // Before the keyboard: a keyboard that goes with a play button held reports the end of
    // the audition from its destructor.
    juce::StringArray events;
    std::unique_ptr<UIStepScalePitch> keyboard;
};
} // namespace

TEST_F (CaptionKeyboardTest, KeysSpanTheKeyboardHighestOnTop)
{
    keyboard->setScaleNotes (0b101010110101); // major scale: seven notes
    auto keys = keyboard->getKeyRectangles();
    ASSERT_EQ (keys.size(), 7u);
    EXPECT_FLOAT_EQ (keys[11].getY(), 0.0f);
    EXPECT_FLOAT_EQ (keys[0].getBottom(), 214.0f);
    EXPECT_FLOAT_EQ (keys[0].getX(), 16.0f);
    EXPECT_GT (keys[4].getY(), keys[5].getY());

    // Painting lays out the play buttons over the keys' rows.
    renderAndSave (*keyboard, 3.0f, "caption_keyboard_major");
    EXPECT_EQ (keyboard->getPlayButton (0).tag, 1);
    EXPECT_EQ (keyboard->getPlayButton (1).tag, 0);
    EXPECT_EQ (keyboard->getPlayButton (0).getBounds(), juce::Rectangle<int> (0, 198, 32, 16));
    EXPECT_EQ (keyboard->getPlayButton (11).getBounds(), juce::Rectangle<int> (0, 0, 32, 16));
    EXPECT_FALSE (keyboard->getPlayButton (0).isVisible());
}

TEST_F (CaptionKeyboardTest, OneNoteSitsAloneAtTheTopAndNoNotesDrawNothing)
{
    keyboard->setScaleNotes (1 << 7);
    const auto keys = keyboard->getKeyRectangles();
    ASSERT_EQ (keys.size(), 1u);
    EXPECT_FLOAT_EQ (keys.at (7).getY(), 0.0f);
    const auto image = renderComponent (*keyboard); // a division by zero would draw nothing sensible
    EXPECT_TRUE (near (image.getPixelAt (24, 2), colour ("step-scale-white-backcolor-enabled")) ||
                 near (image.getPixelAt (24, 2), colour ("step-scale-black-backcolor-enabled")));
    EXPECT_EQ (image.getPixelAt (24, 100).getAlpha(), 0);

    keyboard->setScaleNotes (0);
    EXPECT_TRUE (keyboard->getKeyRectangles().empty());
    const auto empty = renderComponent (*keyboard);
    for (int bit = 0; bit < 12; ++bit)
        EXPECT_EQ (keyboard->getPlayButton (bit).tag, 0);
    EXPECT_EQ (empty.getPixelAt (24, 2).getAlpha(), 0);
}

TEST_F (CaptionKeyboardTest, TranspositionChangesNamesNotPositions)
{
    keyboard->setRootNote (24);
    keyboard->setTranspose (1);
    const auto before = keyboard->getKeyRectangles();
    renderComponent (*keyboard);
    // Bit 0 is c#: a black key at the bottom.
    const auto image = renderComponent (*keyboard);
    EXPECT_TRUE (near (image.getPixelAt (17, 212), colour ("step-scale-black-backcolor-enabled")));
    EXPECT_EQ (keyboard->getKeyRectangles(), before);

    press (0);
    EXPECT_EQ (events.joinIntoString (","), "start 0");
}

TEST_F (CaptionKeyboardTest, EveryAuditionEndsExactlyOnce)
{
    renderComponent (*keyboard);
    press (4);
    release (4);
    EXPECT_EQ (events.joinIntoString (","), "start 4,stop");

    // The scale changes under the held button (a chained pattern, a mapping, the device):
    // the release still ends the audition.
    events.clear();
    press (2);
    keyboard->setScaleNotes (0b000010010001);
    EXPECT_EQ (keyboard->getPlayButton (2).tag, 0);
    release (2);
    release (2);
    EXPECT_EQ (events.joinIntoString (","), "start 2,stop");

    // Hiding or resizing the keyboard ends a held audition at once, and the later release
    // adds nothing.
    renderComponent (*keyboard);
    events.clear();
    press (4);
    keyboard->setVisible (false);
    release (4);
    EXPECT_EQ (events.joinIntoString (","), "start 4,stop");

    keyboard->setVisible (true);
    renderComponent (*keyboard);
    events.clear();
    press (7);
    keyboard->setSize (32, 300);
    release (7);
    EXPECT_EQ (events.joinIntoString (","), "start 7,stop");

    // A key that is not laid out cannot start one.
    events.clear();
    press (1);
    EXPECT_TRUE (events.isEmpty());

    // Deleting the keyboard while a button is held ends it too.
    renderComponent (*keyboard);
    press (0);
    keyboard.reset();
    EXPECT_EQ (events.joinIntoString (","), "start 0,stop");
}

TEST_F (CaptionKeyboardTest, HidingAParentEndsAHeldAuditionAtTheNextTick)
{
    VARNIX_REQUIRE_DISPLAY();
    // The editor hides the sequencer page when another tab is chosen: the mouse-up then
    // never reaches the held button.
    TestDialogHolder holder;
    juce::Component page;
    page.setBounds (0, 0, 200, 300);
    holder.addAndMakeVisible (page);
    page.addAndMakeVisible (*keyboard);
    DesktopWindow window (holder);
    renderComponent (*keyboard);

    press (4);
    keyboard->updateHoveredKey();
    EXPECT_EQ (events.joinIntoString (","), "start 4");
    page.setVisible (false);
    keyboard->updateHoveredKey();
    release (4);
    EXPECT_EQ (events.joinIntoString (","), "start 4,stop");
    page.removeChildComponent (keyboard.get());
}

TEST_F (CaptionKeyboardTest, PreviewWritesThePitchPropertyThroughTheCaptionBarsCallbacks)
{
    // Wired as the caption bar wires it: the key's semitone while held, -1 on release.
    juce::ValueTree tree ("vt");
    tree.setProperty ("previewPitch", -1, nullptr);
    keyboard->onPreviewStart = [&] (int key) { tree.setProperty ("previewPitch", key, nullptr); };
    keyboard->onPreviewStop = [&] { tree.setProperty ("previewPitch", -1, nullptr); };
    keyboard->setScaleNotes (0b101010110101);
    renderComponent (*keyboard);

    press (9);
    EXPECT_EQ ((int)tree["previewPitch"], 9);
    release (9);
    EXPECT_EQ ((int)tree["previewPitch"], -1);
}

TEST_F (CaptionKeyboardTest, HoverShowsThePlayButtonUnderTheMouse)
{
    VARNIX_REQUIRE_DISPLAY();
    TestDialogHolder holder;
    holder.addAndMakeVisible (*keyboard);
    keyboard->setTopLeftPosition (100, 100);
    keyboard->setScaleNotes (0b101010110101);
    DesktopWindow window (holder);
    renderComponent (*keyboard);

    const auto keys = keyboard->getKeyRectangles();
    window.mouseMove ({ 110.0f, 100.0f + keys.at (4).getCentreY() });
    keyboard->updateHoveredKey();
    EXPECT_EQ (keyboard->getHoveredKey(), 4);
    EXPECT_TRUE (keyboard->getPlayButton (4).isVisible());

    // A scale change while the mouse rests: nothing is hovered until the next paint, then
    // exactly the button under the mouse shows.
    keyboard->setScaleNotes (4095);
    keyboard->updateHoveredKey();
    EXPECT_EQ (keyboard->getHoveredKey(), -1);
    renderComponent (*keyboard);
    keyboard->updateHoveredKey();
    int shown = 0;
    for (int bit = 0; bit < 12; ++bit)
        shown += keyboard->getPlayButton (bit).isVisible() ? 1 : 0;
    EXPECT_EQ (shown, 1);
    EXPECT_GE (keyboard->getHoveredKey(), 0);

    window.mouseMove ({ 10.0f, 10.0f });
    keyboard->updateHoveredKey();
    EXPECT_EQ (keyboard->getHoveredKey(), -1);
}

TEST_F (CaptionKeyboardTest, PitchCellNamesAndColours)
{
    UIStepPitchValue cell ("uiPitchValue", theme);
    cell.setSize (16, 16);

    struct Case
    {
        int mask, root, transpose, degree, pitchClass;
    };
    const Case cases[] = {
        { 4095, 24, 0, 0, 0 },
        { 4095, 24, 0, 4, 4 },
        { 0b101010110101, 24, 0, 6, 11 },
        { 0b101010110101, 24, 0, 20, 11 }, // beyond the scale: its highest note
        { 4095, 0, -30, 0, 6 },
        { 4095, 24, 1, 0, 1 },
    };
    for (const auto& c : cases)
    {
        cell.setScaleNotes (c.mask);
        cell.setRootNote (c.root);
        cell.setTranspose (c.transpose);
        cell.setPitch (c.degree);
        EXPECT_EQ (cell.getPitchClass(), c.pitchClass);
    }

    // c# on a black ground; high contrast changes only the black key's text.
    EXPECT_EQ (cell.getBackgroundColour(), colour ("step-scale-black-backcolor-enabled"));
    cell.setHighContrast (true);
    EXPECT_EQ (cell.getBackgroundColour(), colour ("step-scale-black-backcolor-enabled"));
    EXPECT_EQ (cell.getTextColour(), colour ("fontcolor-main-contrast"));
    cell.setTranspose (0);
    EXPECT_EQ (cell.getBackgroundColour(), colour ("fontcolor-main-contrast"));
    EXPECT_EQ (cell.getTextColour(), colour ("step-scale-white-fontcolor-enabled"));
    cell.setEnabled (false);
    EXPECT_EQ (cell.getBackgroundColour(), colour ("step-scale-white-backcolor-disabled"));
    const auto image = renderComponent (cell);
    EXPECT_TRUE (near (image.getPixelAt (1, 1), colour ("step-scale-white-backcolor-disabled")));
}

TEST_F (CaptionKeyboardTest, RulerDrawsTicksAtTheRightEdgeAndKeepsItsImageWhenEmpty)
{
    UIStepScale ruler ("uiScaleDuration", theme);
    ruler.setColourKeys ("FONTCOLOR_STEP_SCALE_ENABLED", "FONTCOLOR_STEP_SCALE_DISABLED",
                         "FONTCOLOR_STEP_SCALE_CONTRAST");
    for (auto [p, t] : std::vector<std::pair<int, const char*>> {
             { 0, "0" }, { 25, "-" }, { 50, "--" }, { 75, "-" }, { 100, "100" } })
        ruler.setLabel (p, t);
    ruler.setSize (19, 130);

    const auto& image = ruler.getImage();
    ASSERT_TRUE (image.isValid());
    const auto major = (int)ruler.centreOf (50);
    const auto minor = (int)ruler.centreOf (25);
    EXPECT_GT (image.getPixelAt (17, major).getAlpha(), 0);
    EXPECT_GT (image.getPixelAt (13, major).getAlpha(), 0); // 6 wide
    EXPECT_EQ (image.getPixelAt (12, major).getAlpha(), 0);
    EXPECT_GT (image.getPixelAt (15, minor).getAlpha(), 0);
    EXPECT_EQ (image.getPixelAt (14, minor).getAlpha(), 0); // 4 wide
    EXPECT_LT (ruler.centreOf (100), ruler.centreOf (0));
    savePngIfRequested (image, "ruler_duration");

    ruler.setHighContrast (true);
    EXPECT_EQ (ruler.getDrawColour(), colour ("FONTCOLOR_STEP_SCALE_CONTRAST"));

    const auto before = ruler.getImage();
    ruler.setSize (0, 0);
    EXPECT_EQ (ruler.getImage().getWidth(), before.getWidth());
}

TEST_F (CaptionKeyboardTest, TheSharpsStandClearOfTheKeysEdgesAndTheirNamesAndReadClearlyAtEveryScale)
{
    const auto ground = juce::Colour::fromString (theme.getColourText ("step-scale-black-backcolor-enabled"));
    auto isInk = [&] (juce::Colour c)
    {
        return std::abs (c.getRed() - ground.getRed()) + std::abs (c.getGreen() - ground.getGreen()) +
                   std::abs (c.getBlue() - ground.getBlue()) >
               24;
    };

    for (const float scale : { 0.75f, 1.0f, 1.25f, 1.5f, 2.0f })
    {
        SCOPED_TRACE (scale);
        setScale (scale);
        keyboard->setSize ((int)(32.0f * scale), (int)(214.0f * scale));
        keyboard->setScaleNotes (0xfff);
        const auto image = renderAndSave (*keyboard, 1.0f, "caption_keyboard_sharps_" + juce::String (scale));

        for (const auto& [bit, keyArea] : keyboard->getKeyRectangles())
        {
            if (!isBlackPitchClass (bit))
                continue;
            SCOPED_TRACE (bit);
            const auto key = keyArea.toNearestInt();
            // Nothing of the name or the sharp on the key's top row or right column.
            for (int x = key.getX(); x < key.getRight(); ++x)
                EXPECT_FALSE (isInk (image.getPixelAt (x, key.getY()))) << "top row, x " << x;
            for (int y = key.getY(); y < key.getBottom(); ++y)
                EXPECT_FALSE (isInk (image.getPixelAt (key.getRight() - 1, y))) << "right column, y " << y;

            // The sharp is there, raised: ink in the key's upper right quarter, and a clear
            // column between it and the name somewhere right of the key's middle.
            bool raisedInk = false;
            for (int y = key.getY(); y < key.getCentreY() - (int)scale; ++y)
                for (int x = key.getCentreX() + (int)scale; x < key.getRight(); ++x)
                    raisedInk = raisedInk || isInk (image.getPixelAt (x, y));
            EXPECT_TRUE (raisedInk);

            bool clearColumn = false;
            int sharpFrom = key.getRight();
            for (int x = key.getX() + 1; x < key.getRight() - 2 && !clearColumn; ++x)
            {
                sharpFrom = x + 1;
                bool inkLeft = false, inkRight = false, inkHere = false;
                for (int y = key.getY(); y < key.getBottom(); ++y)
                {
                    inkHere = inkHere || isInk (image.getPixelAt (x, y));
                    for (int l = key.getX(); l < x; ++l)
                        inkLeft = inkLeft || isInk (image.getPixelAt (l, y));
                    for (int r = x + 1; r < key.getRight(); ++r)
                        inkRight = inkRight || isInk (image.getPixelAt (r, y));
                }
                clearColumn = !inkHere && inkLeft && inkRight;
            }
            EXPECT_TRUE (clearColumn) << "the sharp touches its name";

            // The sharp reads as two bars across two: its ink at least 4 pixels wide and 5
            // high (at 0.75 it was a smudge of 3).
            juce::Rectangle<int> sharpInk;
            for (int y = key.getY(); y < key.getBottom(); ++y)
                for (int x = sharpFrom; x < key.getRight(); ++x)
                    if (isInk (image.getPixelAt (x, y)))
                        sharpInk = sharpInk.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1)
                                                      : sharpInk.getUnion ({ x, y, 1, 1 });
            EXPECT_GE (sharpInk.getWidth(), 4) << sharpInk.toString();
            EXPECT_GE (sharpInk.getHeight(), 5) << sharpInk.toString();
        }
    }
    setScale (1.0f);
}
