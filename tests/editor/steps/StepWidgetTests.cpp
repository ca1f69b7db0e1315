// The small step widgets (lamp, step mode, reset mode, transpose mode and start) and their
// attachments: painting, click rules, notification rules and the tree binding.

#include "editor/steps/StepWidgets.h"
#include "state/AppSettings.h"
#include "widgets/WidgetTestSupport.h"

using namespace varnix;
using namespace varnix::test;

namespace
{
// Common ground for the widget tests: it builds lamps from theme colours, draws a component into
// an image to read a pixel back, and logs listener calls as text so that a test can compare who
// was told what, and in which order.
class StepWidgetTest : public WidgetTest
{
protected:
    // The mouse mode is an application setting that outlasts a test. Putting 1 back here, even
    // after a failed assertion, keeps a test that chose 2 from changing the click rules for the
    // next one.
    ~StepWidgetTest() override { getAppSettings().onOffMouseMode.set (1); }

    // With false the second-position colour is a default juce::Colour, which is fully transparent.
    std::unique_ptr<UIStepIndicator> makeLamp (bool secondPositionColour)
    {
        // The first and fourth colours are the two ends of the lit gradient. They are equal here,
        // so the lit lamp is flat and its middle pixel can be compared with one colour. The last
        // two are the muted colours, unlit and then lit.
        return std::make_unique<UIStepIndicator> (
            "lamp", colour ("AUTOMATION_INDICATOR_COLOR_ON"), colour ("AUTOMATION_INDICATOR_COLOR_OFF"),
            colour ("AUTOMATION_INDICATOR_COLOR_DISABLED"), colour ("AUTOMATION_INDICATOR_COLOR_ON"),
            colour ("accentcolor-pitch-enabled").withAlpha (0.7f),
            secondPositionColour ? colour ("AUTOMATION_INDICATOR_COLOR_OFF").withAlpha (0.5f)
                                 : juce::Colour(),
            juce::Colour (0xff102030), juce::Colour (0xff405060));
    }

    /** The pixel at the middle of a component drawn over an opaque ground. */
    juce::Colour middlePixel (juce::Component& c, juce::Colour ground = juce::Colours::black)
    {
        // The ground must be opaque: translucent paint then blends into a definite colour, which
        // the caller can work out with overlaidWith on the same ground.
        auto image = blankImage (c.getWidth(), c.getHeight(), ground);
        juce::Graphics g (image);
        c.paintEntireComponent (g, false);
        return image.getPixelAt (c.getWidth() / 2, c.getHeight() / 2);
    }

    // Can be registered with any of the four widget types. Every callback adds "name:value" to the
    // log, so two recorders sharing one log also show the order of the calls.
    struct Recorder : UIStepMode::StepModeListener,
                      UIResetMode::Listener,
                      UITransposeMode::Listener,
                      UITransposeStart::TransposeStartListener
    {
        Recorder (juce::StringArray& logToUse, juce::String nameToUse) : log (logToUse), name (nameToUse) {}
        void stepModeChanged (int v) override { log.add (name + ":" + juce::String (v)); }
        void resetModeChanged (int v) override { log.add (name + ":" + juce::String (v)); }
        void transposeModeChanged (int v) override { log.add (name + ":" + juce::String (v)); }
        void transposeStartChanged (int v) override { log.add (name + ":" + juce::String (v)); }
        // Held by reference, so the log has to outlive the recorder.
        juce::StringArray& log;
        juce::String name;
    };
};
} // namespace

// Sets the lamp's state directly and paints it at once, so no repaint message is needed between
// the cases.
TEST_F (StepWidgetTest, LampPaintsByMuteLitAndSecondPosition)
{
    auto lamp = makeLamp (true);
    lamp->setSize (24, 6);
    const auto ground = juce::Colours::black;

    struct Case
    {
        bool lit, second, muted, active;
        juce::Colour expected;
    };
    // The expected covers are computed as the lamp should mix them: the translucent colour over
    // the lit colour, not over the off colour.
    const auto on = colour ("AUTOMATION_INDICATOR_COLOR_ON");
    const auto accentOver = on.overlaidWith (colour ("accentcolor-pitch-enabled").withAlpha (0.7f));
    const auto secondOver = on.overlaidWith (colour ("AUTOMATION_INDICATOR_COLOR_OFF").withAlpha (0.5f));
    // The rows fix the precedence. Muted decides first, and lit then picks one of its two colours.
    // A lamp neither lit nor at the second position shows off or disabled by its active state.
    // Otherwise the lit colour gets a cover, and the second position beats the accent when both
    // apply, even while inactive.
    const Case cases[] = {
        { true, false, true, true, juce::Colour (0xff405060) }, // muted and lit
        { false, true, true, true, juce::Colour (0xff102030) }, // muted wins over the second position
        { false, false, false, true, colour ("AUTOMATION_INDICATOR_COLOR_OFF") },
        { false, false, false, false, colour ("AUTOMATION_INDICATOR_COLOR_DISABLED") },
        { true, false, false, true, accentOver },
        { false, true, false, true, secondOver }, // not lit, second position: lit colour under the cover
        { true, true, false, false, secondOver },
    };

    for (const auto& c : cases)
    {
        lamp->lit = c.lit;
        lamp->atSecondPosition = c.second;
        lamp->muted = c.muted;
        lamp->setUIState (c.active);
        // The expected colour is laid over the ground as well, since a theme colour may itself be
        // translucent.
        EXPECT_TRUE (near (middlePixel (*lamp, ground), ground.overlaidWith (c.expected)))
            << "lit " << c.lit << " second " << c.second << " muted " << c.muted << " active " << c.active
            << ": " << middlePixel (*lamp, ground).toString() << " instead of "
            << ground.overlaidWith (c.expected).toString();
    }
}

TEST_F (StepWidgetTest, LampWithTransparentColoursPaintsNothingAndTakesNoClicks)
{
    const juce::Colour none;
    // Equal gradient ends and transparent covers must switch off both extra drawing passes, which
    // the two flags below report.
    UIStepIndicator lamp ("uiNumberIndicator", colour ("ACCENTCOLOR_1_ENABLED").withAlpha (0.2f), none, none,
                          colour ("ACCENTCOLOR_1_ENABLED").withAlpha (0.2f), none, none, none, none);
    lamp.setSize (55, 30);
    EXPECT_FALSE (lamp.drawsGradient);
    EXPECT_FALSE (lamp.drawsSecondColour);
    // Unlit, the lamp uses the transparent off colour, so the white ground has to come back
    // exactly, without tolerance.
    EXPECT_EQ (middlePixel (lamp, juce::Colours::white), juce::Colours::white);
    lamp.lit = true;
    EXPECT_NE (middlePixel (lamp, juce::Colours::white), juce::Colours::white);

    // Both start as true, so a false afterwards can only have come from the lamp.
    bool self = true, children = true;
    lamp.getInterceptsMouseClicks (self, children);
    EXPECT_FALSE (self);
}

// Different first and fourth colours turn the gradient on: red at the top, blue at the bottom.
TEST_F (StepWidgetTest, LampGradientRunsFromTopToBottom)
{
    UIStepIndicator lamp ("lamp", juce::Colours::red, juce::Colours::black, juce::Colours::black,
                          juce::Colours::blue, juce::Colour(), juce::Colour(), juce::Colour(),
                          juce::Colour());
    lamp.setSize (10, 40);
    lamp.lit = true;
    EXPECT_TRUE (lamp.drawsGradient);
    const auto image = renderComponent (lamp);
    // Rows 1 and 38 of 40 lie just inside the ends, where a little of the other colour is already
    // mixed in; a limit of 200 out of 255 leaves room for that.
    EXPECT_GT (image.getPixelAt (5, 1).getRed(), 200);
    EXPECT_GT (image.getPixelAt (5, 38).getBlue(), 200);
}

// Tests the rule as a plain function of value, mode and mouse button, without a widget or a
// window.
TEST_F (StepWidgetTest, StepModeClickRulesOfBothMouseModes)
{
    struct Case
    {
        int mode, from;
        bool right;
        int to;
    };
    // Mode 1: left cycles 1, 2, 0 and right turns 1 off and anything else to 1. Mode 2: left
    // switches between 0 and 1, right between 0 and 2, and each takes the other's value to its
    // own. A value outside the range, such as 7, goes to 1 on a left click in mode 1.
    const Case
        cases[] = {
            { 1, 1, false, 2 }, { 1, 2, false, 0 }, { 1, 0, false, 1 }, { 1, 7, false, 1 },
            { 1, 1, true, 0 },  { 1, 2, true, 1 },  { 1, 0, true, 1 },  { 2, 1, false, 0 },
            { 2, 2, false, 1 }, { 2, 0, false, 1 }, { 2, 1, true, 2 },  { 2, 2, true, 0 },
            { 2, 0, true, 2 },  { 3, 1, false, 2 }, // unknown mode: default rules
        };
    for (const auto& c : cases)
        EXPECT_EQ (UIStepMode::nextValue (c.from, c.mode, c.right), c.to)
            << "mode " << c.mode << " from " << c.from << (c.right ? " right" : " left");
}

// Keeps one button through a change of the setting: a button that remembered the mode from its
// construction would fail in the second half.
TEST_F (StepWidgetTest, StepModeClickedWithTheMouseReadsTheSettingAtEachClick)
{
    VARNIX_REQUIRE_DISPLAY();
    TestDialogHolder holder;
    UIStepMode button ("uiOn", theme, *skin);
    button.setTriggeredOnMouseDown (true);
    // The button covers x 10 to 34 and y 10 to 26, so the click point (20, 18) is inside it.
    button.setBounds (10, 10, 24, 16);
    holder.addAndMakeVisible (button);
    DesktopWindow window (holder);

    getAppSettings().onOffMouseMode.set (1);
    // A new button stands at 1, so three left clicks go through the whole cycle and end at 1
    // again.
    for (int expected : { 2, 0, 1 })
    {
        window.click ({ 20.0f, 18.0f });
        EXPECT_EQ (button.getValue(), expected);
    }
    window.click ({ 20.0f, 18.0f }); // con
    // The right click starts from 2, where the buttons differ: right gives 1, left would give 0.
    window.click ({ 20.0f, 18.0f }, juce::ModifierKeys::rightButtonModifier);
    EXPECT_EQ (button.getValue(), 1);

    // From 1 the right clicks now give 2, 0 and 2, and the closing left click takes 2 to 1.
    getAppSettings().onOffMouseMode.set (2);
    window.click ({ 20.0f, 18.0f }, juce::ModifierKeys::rightButtonModifier);
    EXPECT_EQ (button.getValue(), 2);
    window.click ({ 20.0f, 18.0f }, juce::ModifierKeys::rightButtonModifier);
    EXPECT_EQ (button.getValue(), 0);
    window.click ({ 20.0f, 18.0f }, juce::ModifierKeys::rightButtonModifier);
    window.click ({ 20.0f, 18.0f });
    EXPECT_EQ (button.getValue(), 1);
    // The last click was a left one, so the mark of the earlier right clicks must be gone.
    EXPECT_FALSE (button.rightClicked);
}

// The widgets differ on purpose in this test: the step mode button is silent when the value stays
// the same, while the reset and transpose buttons notify on every set.
TEST_F (StepWidgetTest, NotificationRulesAndListenerOrder)
{
    juce::StringArray log;
    Recorder first (log, "first"), second (log, "second");

    UIStepMode mode ("uiOn", theme, *skin);
    int changes = 0;
    mode.onValueChange = [&] { ++changes; };
    mode.addListener (&first);
    mode.addListener (&second);
    mode.addListener (&first); // once only
    // 1 is already the value of a new button, so neither the listeners nor the callback may hear
    // of it.
    mode.setValue (1);
    EXPECT_TRUE (log.isEmpty());
    EXPECT_EQ (changes, 0);
    mode.setValue (2);
    // Listeners are called from the last added to the first. The repeated registration of the
    // first one adds no second entry.
    EXPECT_EQ (log.joinIntoString (","), "second:2,first:2");
    EXPECT_EQ (changes, 1);

    log.clear();
    UIResetMode reset ("reset", theme, *skin, { 0, 0, 16, 16 });
    reset.addListener (&first);
    // Two equal sets must give two log entries, the first of them already without a change from
    // the initial 0.
    reset.setValue (0);
    reset.setValue (0);
    EXPECT_EQ (log.joinIntoString (","), "first:0,first:0");

    log.clear();
    UITransposeMode transpose ("t", theme, *skin, { 0, 0, 16, 16 });
    int restyles = 0;
    transpose.onValueChange = [&] { ++restyles; };
    // A new transpose button already stands at 1, yet the owner's callback runs.
    transpose.setValue (1);
    EXPECT_EQ (restyles, 1);

    // A listener that removes another during the call: the removed one is not called.
    struct Remover : UITransposeStart::TransposeStartListener
    {
        UITransposeStart* button = nullptr;
        UITransposeStart::TransposeStartListener* victim = nullptr;
        void transposeStartChanged (int) override { button->removeListener (victim); }
    } remover;
    log.clear();
    UITransposeStart start ("s", theme, *skin, 2);
    remover.button = &start;
    remover.victim = &first;
    start.addListener (&first);
    // Added last and therefore called first, the remover takes the recorder out before its turn.
    // It logs nothing itself, so an empty log proves that the recorder was skipped.
    start.addListener (&remover);
    start.setValue (1);
    EXPECT_TRUE (log.isEmpty());
}

TEST_F (StepWidgetTest, ClickCyclesOfTheThreeStateButtons)
{
    UIResetMode reset ("reset", theme, *skin, { 0, 0, 16, 16 });
    UITransposeMode transpose ("t", theme, *skin, { 0, 0, 16, 16 });
    UITransposeStart start ("s", theme, *skin, 2);

    juce::StringArray seen;
    // Four clicks on three states show the wrap as well: the fourth entry has to equal the first.
    for (int i = 0; i < 4; ++i)
    {
        reset.triggerClick();
        transpose.triggerClick();
        start.triggerClick();
        // triggerClick only posts a message, so the values change once the queue has run.
        pumpMessages();
        // Each entry joins the reset value, the transpose value and the start text: "12+1" is
        // reset 1, transpose 2 and start "+1".
        seen.add (juce::String (reset.getValue()) + juce::String (transpose.getValue()) +
                  UITransposeStart::textFor (start.getValue()));
    }
    EXPECT_EQ (seen.joinIntoString (","), "12+1,23+2,010,12+1");

    // After an out-of-range set, a click leads to the lowest value of each cycle: 0 for reset, but
    // 1 for transpose, which has no 0.
    reset.setValue (9);
    transpose.setValue (9);
    reset.triggerClick();
    transpose.triggerClick();
    pumpMessages();
    EXPECT_EQ (reset.getValue(), 0);
    EXPECT_EQ (transpose.getValue(), 1);
}

// The value picks the picture and the UI state only its ending, so the pairs below change the
// state and leave the value alone.
TEST_F (StepWidgetTest, ImageNamesFollowValueAndLook)
{
    UIResetMode reset ("reset", theme, *skin, { 0, 0, 16, 16 });
    UITransposeMode transpose ("t", theme, *skin, { 0, 0, 16, 16 });
    reset.setValue (2);
    transpose.setValue (3);
    EXPECT_EQ (reset.getImageName(), "BUTTON_RETRIGGER_PTR_ENABLED");
    EXPECT_EQ (transpose.getImageName(), "BUTTON_TRANSPOSE_DOWN_ENABLED");
    reset.setUIState (false);
    transpose.setUIState (false);
    EXPECT_EQ (reset.getImageName(), "BUTTON_RETRIGGER_PTR_DISABLED");
    EXPECT_EQ (transpose.getImageName(), "BUTTON_TRANSPOSE_DOWN_DISABLED");
    // An unknown value falls back to the "off" picture and keeps the ending of the current state.
    reset.setValue (-3);
    EXPECT_EQ (reset.getImageName(), "BUTTON_RETRIGGER_OFF_DISABLED");

    // The image sits at its own size in the middle of a larger button.
    reset.setUIState (true);
    reset.setValue (1);
    reset.setSize (40, 40);
    const auto image = renderComponent (reset);
    EXPECT_EQ (image.getPixelAt (1, 1).getAlpha(), 0);
    bool centreDrawn = false;
    // Any drawn pixel in these twelve middle columns is enough, so the check does not hang on the
    // exact shape of the symbol.
    for (int x = 14; x < 26; ++x)
        centreDrawn = centreDrawn || image.getPixelAt (x, 20).getAlpha() > 0;
    EXPECT_TRUE (centreDrawn);
}

TEST_F (StepWidgetTest, BoxButtonsDrawFillOutlineAndText)
{
    UIStepMode mode ("uiOn", theme, *skin);
    mode.setSize (24, 16);
    const auto ground = juce::Colours::black;

    // "on": filled with the accent, no outline.
    auto image = blankImage (24, 16, ground);
    {
        // The graphics context ends with this block, before the pixels are read, so that all
        // drawing has reached the image.
        juce::Graphics g (image);
        mode.paintEntireComponent (g, false);
    }
    EXPECT_TRUE (near (image.getPixelAt (1, 8), colour ("ACCENTCOLOR_1_ENABLED")));
    EXPECT_TRUE (near (image.getPixelAt (0, 0), colour ("ACCENTCOLOR_1_ENABLED")));

    // "off": transparent inside, an outline in the border colour.
    mode.setValue (0);
    // A fresh image is needed: "off" is transparent inside, and the earlier fill would show
    // through.
    image = blankImage (24, 16, ground);
    {
        juce::Graphics g (image);
        mode.paintEntireComponent (g, false);
    }
    EXPECT_TRUE (near (image.getPixelAt (0, 8), colour ("THEME_CONTROL_BORDERCOLOR_ENABLED")));
    EXPECT_EQ (image.getPixelAt (2, 2), ground);
    EXPECT_EQ (UIStepMode::textFor (0), "off");
    EXPECT_EQ (UIStepMode::textFor (2), "con");
    EXPECT_EQ (UIStepMode::textFor (5), "off");

    // Transpose start: the accent of the direction, still without an outline.
    UITransposeStart start ("s", theme, *skin, 2);
    start.setSize (16, 16);
    start.setAccentColours ("ACCENTCOLOR_4_ENABLED", "ACCENTCOLOR_4_DISABLED");
    start.setValue (2);
    // The first key serves the enabled look and the second the disabled one, for fill and border
    // alike.
    EXPECT_EQ (start.getFillColour (true), colour ("ACCENTCOLOR_4_ENABLED"));
    EXPECT_EQ (start.getBorderColour (false), colour ("ACCENTCOLOR_4_DISABLED"));
    image = blankImage (16, 16, ground);
    {
        juce::Graphics g (image);
        start.paintEntireComponent (g, false);
    }
    // The edge pixel has the same colour as the one inside, which is how a missing outline shows.
    EXPECT_TRUE (near (image.getPixelAt (0, 8), colour ("ACCENTCOLOR_4_ENABLED")));
    EXPECT_TRUE (near (image.getPixelAt (1, 1), colour ("ACCENTCOLOR_4_ENABLED")));
    savePngIfRequested (image, "transpose_start_accent4");
}

TEST_F (StepWidgetTest, AttachmentsBindBothWays)
{
    juce::ValueTree tree ("vt");
    const juce::Identifier resetId ("resetmodepitch"), modeId ("1b3"), transposeId ("2j3"), startId ("2k3");
    // Written before the attachments exist, so the widgets can only learn these values from the
    // attachments' constructors.
    tree.setProperty (resetId, 2, nullptr);
    tree.setProperty (modeId, 2, nullptr);
    tree.setProperty (transposeId, 3, nullptr);
    tree.setProperty (startId, 1, nullptr);

    UIResetMode reset ("reset", theme, *skin, { 0, 0, 16, 16 });
    UIStepMode mode ("uiOn", theme, *skin);
    UITransposeMode transpose ("t", theme, *skin, { 0, 0, 16, 16 });
    UITransposeStart start ("s", theme, *skin, 2);
    int restyles = 0;
    transpose.onValueChange = [&] { ++restyles; };

    {
        // The block sets the lifetime: its end destroys the attachments while the tree and the
        // widgets live on, which the detached part below relies on.
        ResetModeAttachment a1 (tree, reset, resetId, nullptr);
        StepModeAttachment a2 (tree, mode, modeId, nullptr);
        TransposeModeAttachment a3 (tree, transpose, transposeId, nullptr);
        TransposeStartAttachment a4 (tree, start, startId, nullptr);

        // The stored values show at once.
        EXPECT_EQ (reset.getValue(), 2);
        EXPECT_EQ (reset.getImageName(), "BUTTON_RETRIGGER_PTR_ENABLED");
        EXPECT_EQ (mode.getValue(), 2);
        EXPECT_EQ (transpose.getValue(), 3);
        EXPECT_EQ (start.getValue(), 1);

        // Clicks write the tree.
        reset.triggerClick();
        mode.setValue (0);
        // Attaching may already have called the callback, so counting starts afresh just before
        // the click.
        restyles = 0;
        transpose.triggerClick();
        start.triggerClick();
        pumpMessages();
        // One step from each stored value: reset wraps from 2 to 0, transpose from 3 to 1, and
        // start goes from 1 to 2.
        EXPECT_EQ ((int)tree[resetId], 0);
        EXPECT_EQ ((int)tree[modeId], 0);
        EXPECT_EQ ((int)tree[transposeId], 1);
        EXPECT_EQ ((int)tree[startId], 2);
        // The tree's echo sets the mode once more, and the mode button always notifies:
        // the owner's restyling runs twice for one click.
        EXPECT_EQ (restyles, 2);

        // Tree changes show without a click, also one made on another thread.
        tree.setProperty (resetId, 1, nullptr);
        EXPECT_EQ (reset.getValue(), 1);
        // The widget follows later on the message thread. Waiting for its value also waits for the
        // launched thread's write, which uses the local tree by reference.
        juce::Thread::launch ([&] { tree.setProperty (startId, 0, nullptr); });
        EXPECT_TRUE (pumpMessagesUntil ([&] { return start.getValue() == 0; }));
    }

    // Detached: clicks change the widget only; a property the tree lacks is never created.
    reset.triggerClick();
    pumpMessages();
    // The tree keeps the 1 from its last change, although the click has moved the widget on.
    EXPECT_EQ ((int)tree[resetId], 1);

    juce::ValueTree empty ("vt");
    StepModeAttachment unbound (empty, mode, modeId, nullptr);
    mode.setValue (1);
    EXPECT_FALSE (empty.hasProperty (modeId));
}
