// The themed buttons: the image or colours of each state on pixels, right clicks, and the
// owner's hooks, which never run on a button that is gone.

#include "WidgetTestSupport.h"

#include "widgets/UIBorderButton.h"
#include "widgets/UIImageButton.h"
#include "widgets/UITextButton.h"

using namespace varnix;
using namespace varnix::test;

namespace
{
// Adds two pixel checks to the base fixture. showsImage renders a button and compares it with the
// skin's own image for a given area; isBlank looks for a picture with nothing drawn in it. Both
// read finished pixels, so a test has to set the button's size and state before it calls them.
class ButtonTest : public WidgetTest
{
protected:
    /** True when the rendered button shows exactly the skin image of the name. */
    bool showsImage (juce::Component& button, const juce::String& name, juce::Rectangle<int> area)
    {
        const auto rendered = renderComponent (button);
        const auto& expected = skin->getImage (name, area);

        // A size mismatch fails before a pixel is read, so a 14 × 14 button cannot match an 18 ×
        // 18 image, and the loop may use the same x and y for both pictures.
        if (rendered.getBounds() != expected.getBounds())
            return false;

        for (int y = 0; y < rendered.getHeight(); ++y)
            for (int x = 0; x < rendered.getWidth(); ++x)
                if (!near (rendered.getPixelAt (x, y), expected.getPixelAt (x, y), 1))
                    return false;

        return true;
    }

    // An image without pixels counts as blank because the loops do not run, so the button needs a
    // size before this result means anything.
    static bool isBlank (const juce::Image& image)
    {
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (image.getPixelAt (x, y).getAlpha() != 0)
                    return false;
        return true;
    }
};

/** A window content that owns one button, so that the button can be deleted by its own
    handler while the window lives on. */
struct Holder : juce::Component
{
    // Returns the concrete type while the member keeps a juce::Button pointer, so a test can set
    // hooks that the base class does not have. The reference dangles once the member is reset.
    template <typename B> B& hold (std::unique_ptr<B> b)
    {
        // Taken before the move, which leaves b empty. The button itself stays where it is on the
        // heap, so the reference remains good.
        auto& ref = *b;
        button = std::move (b);
        addAndMakeVisible (ref);
        // Covers x 10 to 49 and y 10 to 29, so the tests' clicks at (20, 20) land on the button.
        ref.setBounds (10, 10, 40, 20);
        return ref;
    }
    // Owns the button; the component's child list holds plain pointers. Resetting it deletes the
    // button, which takes itself out of its parent.
    std::unique_ptr<juce::Button> button;
};
} // namespace

TEST_F (ButtonTest, TextButtonShowsTheImageOfItsState)
{
    UITextButton button ("uiPlus", theme, *skin, "THEME_FONT_DEFAULT");
    button.setImages ("BUTTON_PLUS_ENABLED", "BUTTON_PLUS_DISABLED", "BUTTON_PLUS_ENABLED_CLICKED");
    // The offset 300, 40 must be dropped: the bounds read back start at 0, 0 and keep the 18 × 18
    // size.
    button.setDrawableBounds ({ 300, 40, 18, 18 });
    button.setSize (18, 18);
    EXPECT_EQ (button.getDrawableBounds(), juce::Rectangle<int> (0, 0, 18, 18));

    EXPECT_TRUE (showsImage (button, "BUTTON_PLUS_ENABLED", { 0, 0, 18, 18 }));
    renderAndSave (button, 4.0f, "text_button_normal");

    button.setState (juce::Button::buttonDown);
    EXPECT_EQ (button.getStateImageKey(), "BUTTON_PLUS_ENABLED_CLICKED");
    EXPECT_TRUE (showsImage (button, "BUTTON_PLUS_ENABLED_CLICKED", { 0, 0, 18, 18 }));
    // Shows that the two images differ, so the check above could not have passed with the normal
    // image.
    EXPECT_FALSE (showsImage (button, "BUTTON_PLUS_ENABLED", { 0, 0, 18, 18 }));

    // Inactive wins over pressed; so does a disabled parent.
    button.setUIState (false);
    // The button is still in the down state here, which is what makes this a test of precedence.
    EXPECT_TRUE (showsImage (button, "BUTTON_PLUS_DISABLED", { 0, 0, 18, 18 }));
    button.setUIState (true);
    // Released again, so that the disabled parent is the one cause left for the disabled image
    // below.
    button.setState (juce::Button::buttonNormal);
    juce::Component parent;
    parent.addAndMakeVisible (button);
    parent.setEnabled (false);
    EXPECT_EQ (button.getStateImageKey(), "BUTTON_PLUS_DISABLED");
}

TEST_F (ButtonTest, TextButtonWithoutItsImageDrawsOnlyItsCaption)
{
    UITextButton button ("uiCaption", theme, *skin, "THEME_FONT_DEFAULT");
    // The name is unknown to the skin in each of the three states, so a render without a caption
    // has to stay fully transparent.
    button.setImages ("NO_SUCH_IMAGE", "NO_SUCH_IMAGE", "NO_SUCH_IMAGE");
    button.setDrawableBounds ({ 0, 0, 60, 20 });
    button.setSize (60, 20);
    EXPECT_TRUE (isBlank (renderComponent (button)));

    button.setText ("HH");
    button.setTextColours (0xffff0000, 0xff00ff00, 0xff0000ff);
    const auto image = renderAndSave (button, 1.0f);
    int red = 0, other = 0;
    // Sorts the drawn pixels by colour. An edge pixel that a glyph half covers has a lower alpha
    // but is still pure red, so it counts as red and not as other.
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 60; ++x)
        {
            const auto c = image.getPixelAt (x, y);
            if (c.getAlpha() == 0)
                continue;
            (c.getRed() > 0 && c.getGreen() == 0 && c.getBlue() == 0 ? red : other)++;
        }
    EXPECT_GT (red, 10);
    EXPECT_EQ (other, 0);
    EXPECT_EQ (button.getStateTextColour(), juce::Colour (0xffff0000));
    button.setUIState (false);
    EXPECT_EQ (button.getStateTextColour(), juce::Colour (0xff00ff00));
}

TEST_F (ButtonTest, ImageButtonChoosesByOnAndActive)
{
    UIImageButton button ("uiLock", theme, *skin, { 0, 0, 14, 14 }, true, juce::RectanglePlacement::centred);
    // The order is off, off and inactive, on, on and inactive, which the table below follows.
    button.setImages ("BUTTON_LOCK_OFF", "BUTTON_LOCK_OFF_DISABLED", "BUTTON_LOCK_ON",
                      "BUTTON_LOCK_ON_DISABLED");
    button.setSize (14, 14);

    struct Case
    {
        bool on, active;
        const char* image;
    };
    const Case cases[] = { { false, true, "BUTTON_LOCK_OFF" },
                           { false, false, "BUTTON_LOCK_OFF_DISABLED" },
                           { true, true, "BUTTON_LOCK_ON" },
                           { true, false, "BUTTON_LOCK_ON_DISABLED" } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.image);
        // Set without a notification, so the state changes but no click handler or listener runs.
        button.setToggleState (c.on, juce::dontSendNotification);
        button.setUIState (c.active);
        EXPECT_EQ (button.getStateImageKey(), c.image);
        EXPECT_TRUE (showsImage (button, c.image, { 0, 0, 14, 14 }));
    }

    // A button that does not toggle is on while pressed.
    UIImageButton momentary ("uiPlay", theme, *skin, { 0, 0, 14, 14 }, false,
                             juce::RectanglePlacement::centred);
    // Both off images are the same and both on images are the same, so the key can change through
    // on and off alone.
    momentary.setImages ("BUTTON_PLAY_OFF", "BUTTON_PLAY_OFF", "BUTTON_PLAY_ON", "BUTTON_PLAY_ON");
    // The toggle state is true, yet the key must stay at the off image, because the fifth
    // constructor argument is false.
    momentary.setToggleState (true, juce::dontSendNotification);
    EXPECT_EQ (momentary.getStateImageKey(), "BUTTON_PLAY_OFF");
    momentary.setState (juce::Button::buttonDown);
    EXPECT_EQ (momentary.getStateImageKey(), "BUTTON_PLAY_ON");
}

TEST_F (ButtonTest, ImageButtonPlacesItsImage)
{
    // An 18 × 18 image centred in a 30 × 18 button, without stretching.
    UIImageButton button ("uiRetrigger", theme, *skin, { 0, 0, 18, 18 }, true,
                          juce::RectanglePlacement::centred);
    // A new button is off and active, so the first image is the one it draws.
    button.setImages ("BUTTON_LOCK_ON", {}, {}, {});
    button.setSize (30, 18);
    const auto image = renderComponent (button);
    const auto& expected = skin->getImage ("BUTTON_LOCK_ON", { 0, 0, 18, 18 });
    // (30 − 18) / 2 = 6 columns stay free on each side, so image column 0 lies at button column 6.
    for (int y = 0; y < 18; ++y)
        for (int x = 0; x < 18; ++x)
            ASSERT_TRUE (near (image.getPixelAt (x + 6, y), expected.getPixelAt (x, y), 1)) << x << "," << y;
    // Column 2 lies in the free columns 0 to 5. A stretched image would cover it.
    for (int y = 0; y < 18; ++y)
        EXPECT_EQ (image.getPixelAt (2, y).getAlpha(), 0);
}

TEST_F (ButtonTest, BorderButtonColoursPerState)
{
    UIBorderButton button ("uiSlot", theme, *skin, "THEME_FONT_DEFAULT", true);
    // Backgrounds use the red channel and borders the green one, so a mix-up of the two sets shows
    // at once.
    button.setBackgroundColours (0xff100000, 0xff200000, 0xff300000, 0xff400000);
    button.setBorderColours (0xff001000, 0xff002000, 0xff003000, 0xff004000);
    button.setSize (40, 20);

    struct Case
    {
        bool on, active;
        juce::uint32 background, border;
    };
    const Case cases[] = { { false, true, 0xff100000, 0xff001000 },
                           { false, false, 0xff200000, 0xff002000 },
                           { true, true, 0xff300000, 0xff003000 },
                           { true, false, 0xff400000, 0xff004000 } };
    for (const auto& c : cases)
    {
        button.setToggleState (c.on, juce::dontSendNotification);
        button.setUIState (c.active);
        const auto image = renderComponent (button);
        EXPECT_EQ (image.getPixelAt (20, 10), juce::Colour (c.background));
        EXPECT_EQ (image.getPixelAt (0, 0), juce::Colour (c.border));
        EXPECT_EQ (image.getPixelAt (39, 19), juce::Colour (c.border));
        // With (0, 0) in the border colour and (1, 1) in the background colour, the default border
        // is one pixel wide.
        EXPECT_EQ (image.getPixelAt (1, 1), juce::Colour (c.background));
    }

    // Inactive is a look only: the button still toggles.
    button.setToggleState (false, juce::dontSendNotification);
    button.setUIState (false);
    // triggerClick posts a message instead of clicking at once, so the messages must be pumped
    // before the state is read.
    button.triggerClick();
    pumpMessages();
    EXPECT_TRUE (button.getToggleState());

    // Without a border the corner shows the background. The button is now on and inactive, hence
    // the fourth colour, 0xff400000.
    button.setBorderWidth (0.0f);
    EXPECT_EQ (renderComponent (button).getPixelAt (0, 0), juce::Colour (0xff400000));
}

TEST_F (ButtonTest, BorderButtonBorderFollowsTheScaleAndKeysResolveOnce)
{
    UIBorderButton button ("uiTab", theme, *skin, "THEME_FONT_DEFAULT", true);
    button.setBackgroundColourKeys ("backcolor-main", "backcolor-main", "THEME_CONTROL_BORDERCOLOR_ENABLED",
                                    "THEME_CONTROL_BORDERCOLOR_DISABLED");
    button.setBorderColourKeys ("THEME_CONTROL_BORDERCOLOR_ENABLED", "THEME_CONTROL_BORDERCOLOR_DISABLED",
                                "THEME_CONTROL_BORDERCOLOR_ENABLED", "THEME_CONTROL_BORDERCOLOR_DISABLED");
    button.setAlternateBackgroundColourKeys ("yellow", "yellow", "yellow", "yellow");
    // Set before the scale changes, so the width must be kept in design pixels and multiplied
    // later.
    button.setBorderWidth (2.0f);
    setScale (1.5f);
    button.setSize (60, 30);

    // Both colours are read before the theme is changed below, so ground keeps the old value.
    const auto border = colour ("THEME_CONTROL_BORDERCOLOR_ENABLED");
    const auto ground = colour ("backcolor-main");
    auto image = renderComponent (button);
    // 3 pixels of border at 1.5 × 2.
    EXPECT_EQ (image.getPixelAt (2, 15), border);
    EXPECT_EQ (image.getPixelAt (3, 15), ground);

    // The keys were turned into colours when they were set, so a later theme value must not reach
    // this button.
    theme.setValue ("backcolor-main", "FF0000");
    EXPECT_EQ (renderComponent (button).getPixelAt (30, 15), ground);

    // A plain member that the next paint reads. All four alternate keys are yellow, so the
    // button's state does not matter.
    button.alternate = true;
    EXPECT_EQ (renderComponent (button).getPixelAt (30, 15), colour ("yellow"));
}

TEST_F (ButtonTest, BorderButtonThatDoesNotToggleShowsOnOnlyWhilePressed)
{
    UIBorderButton button ("uiSave", theme, *skin, "THEME_FONT_DEFAULT", false);
    button.setTexts ("save", "saving");
    button.setBackgroundColours (0xff101010, 0xff101010, 0xff505050, 0xff505050);
    button.setSize (60, 20);

    button.setToggleState (true, juce::dontSendNotification);
    EXPECT_FALSE (button.isOn());
    EXPECT_EQ (button.getStateCaption(), "save");
    EXPECT_EQ (renderComponent (button).getPixelAt (2, 2), juce::Colour (0xff101010));

    // The toggle state is still true from above; the press is what turns the button on.
    button.setState (juce::Button::buttonDown);
    EXPECT_TRUE (button.isOn());
    EXPECT_EQ (button.getStateCaption(), "saving");
    EXPECT_EQ (renderComponent (button).getPixelAt (2, 2), juce::Colour (0xff505050));
}

TEST_F (ButtonTest, ARightClickTogglesAndIsReportedToTheClickHandler)
{
    VARNIX_REQUIRE_DISPLAY();

    Holder holder;
    holder.setSize (60, 40);
    auto& button =
        holder.hold (std::make_unique<UIBorderButton> ("uiOn", theme, *skin, "THEME_FONT_DEFAULT", true));
    juce::Array<bool> seen;
    // Reads the flag inside the handler, while the click it describes is being handled.
    button.onClick = [&] { seen.add (button.rightClicked); };

    DesktopWindow window (holder);
    // The right click switches the button on and the left click after it switches it off again.
    window.click ({ 20.0f, 20.0f }, juce::ModifierKeys::rightButtonModifier);
    EXPECT_TRUE (button.getToggleState());
    window.click ({ 20.0f, 20.0f });
    EXPECT_FALSE (button.getToggleState());

    // Must stop the test when it fails: juce::Array returns false for a missing bool, which would
    // let the check of seen[1] pass.
    ASSERT_EQ (seen.size(), 2);
    EXPECT_TRUE (seen[0]);
    EXPECT_FALSE (seen[1]);

    // A click that no mouse made is no right click.
    button.triggerClick();
    pumpMessages();
    ASSERT_EQ (seen.size(), 3);
    EXPECT_FALSE (seen[2]);
}

TEST_F (ButtonTest, AHandlerThatDeletesItsButtonStopsTheRemainingHooks)
{
    VARNIX_REQUIRE_DISPLAY();

    Holder holder;
    holder.setSize (60, 40);
    auto& button =
        holder.hold (std::make_unique<UITextButton> ("uiInfo", theme, *skin, "THEME_FONT_DEFAULT"));
    int downs = 0, ups = 0, clicks = 0;
    button.onMouseDown = [&] (const juce::MouseEvent&) { ++downs; };
    button.onMouseUp = [&] (const juce::MouseEvent&) { ++ups; };
    button.onClick = [&]
    {
        ++clicks;
        // Deletes the button and this lambda with it, so it has to stay the last statement and use
        // no capture afterwards.
        holder.button.reset();
    };

    DesktopWindow window (holder);
    window.click ({ 20.0f, 20.0f });

    // From here the button reference dangles; the checks read the holder and the local counters.
    EXPECT_EQ (holder.button, nullptr);
    EXPECT_EQ (downs, 1);
    EXPECT_EQ (clicks, 1);
    // The click runs before the up hook, so the button is already gone when that hook would be
    // due.
    EXPECT_EQ (ups, 0);
}

TEST_F (ButtonTest, HooksRunAfterTheFrameworkAndADoubleClickNeedsAnEnabledButton)
{
    VARNIX_REQUIRE_DISPLAY();

    Holder holder;
    holder.setSize (60, 40);
    auto& button =
        holder.hold (std::make_unique<UITextButton> ("uiHelp", theme, *skin, "THEME_FONT_DEFAULT"));
    juce::StringArray order;
    // isDown is asked inside the hook, so the text "down after press" shows that the framework had
    // handled the press first.
    button.onMouseDown = [&] (const juce::MouseEvent&)
    { order.add (button.isDown() ? "down after press" : "down"); };
    button.onMouseUp = [&] (const juce::MouseEvent&) { order.add ("up"); };
    button.onClick = [&] { order.add ("click"); };
    int doubles = 0;
    button.onDoubleClick = [&] (const juce::MouseEvent&) { ++doubles; };

    DesktopWindow window (holder);
    window.click ({ 20.0f, 20.0f });
    EXPECT_EQ (order.joinIntoString (","), "down after press,click,up");

    // Called directly, so the result does not depend on the timing of two real clicks.
    button.mouseDoubleClick (makeMouseEvent (button, { 5.0f, 5.0f }));
    EXPECT_EQ (doubles, 1);
    // isEnabled also asks the parents, so disabling the holder disables the button and the count
    // stays at 1.
    holder.setEnabled (false);
    button.mouseDoubleClick (makeMouseEvent (button, { 5.0f, 5.0f }));
    EXPECT_EQ (doubles, 1);
}

TEST_F (ButtonTest, ButtonsPassDropsOnAndHandOutTheirToggleState)
{
    UIImageButton button ("uiStepOn", theme, *skin, { 0, 0, 18, 18 }, true,
                          juce::RectanglePlacement::centred);
    juce::DragAndDropTarget::SourceDetails details ({}, nullptr, {});
    // juce goes on to the parents of a component that declines a drag, so a false here leaves the
    // drop to a target further up.
    EXPECT_FALSE (button.isInterestedInDragSource (details));
    EXPECT_FALSE (button.shouldDrawDragImageWhenOver());

    EXPECT_EQ (button.getDragValue(), juce::var (false));
    button.setToggleState (true, juce::dontSendNotification);
    // The type is checked as well, since a juce::var holding the number 1 also compares equal to
    // true.
    EXPECT_TRUE (button.getDragValue().isBool());
    EXPECT_EQ (button.getDragValue(), juce::var (true));
}

TEST_F (ButtonTest, HelpTextGoesToTheStatusBarOnHover)
{
    // Declared before the button that is given its address, so it is destroyed after it.
    StatusBarHandler handler;
    StatusBarRecorder bar;
    handler.addListener (&bar);
    UITextButton button ("uiInfo", theme, *skin, "THEME_FONT_DEFAULT");
    button.setStatusBarInfo ("information about the plug-in", &handler);

    button.mouseEnter (makeMouseEvent (button, { 1.0f, 1.0f }, {}));
    EXPECT_EQ (bar.shown, "information about the plug-in");
    button.mouseExit (makeMouseEvent (button, { 1.0f, 1.0f }, {}));
    EXPECT_EQ (bar.clears, 1);
    // The handler knows the recorder by address and is destroyed after it, so the recorder is
    // taken off the list first.
    handler.removeListener (&bar);
}
