// The value-mode switch on its own: the order in which a set value reaches the listeners
// and the change callback, listeners that leave while being called, and the picture it
// draws for each value and look.

#include "editor/automation/UIAutomationValue.h"
#include "gui/GuiTestSupport.h"
#include "state/AppSettings.h"

using namespace varnix;
using namespace varnix::test;

namespace
{
class AutomationValueSwitchTest : public GuiProcessorTest
{
protected:
    ~AutomationValueSwitchTest() override { getAppSettings().onOffMouseMode.set (1); }

    UIAutomationValueSwitch& makeSwitch()
    {
        makeProcessor();
        valueSwitch = std::make_unique<UIAutomationValueSwitch> ("uiValueSwitch", processor->getTheme(),
                                                                 processor->getSkinDrawables(),
                                                                 juce::Rectangle<int> (0, 0, 18, 18));
        valueSwitch->setSize (18, 18);
        valueSwitch->setVisible (true); // a button takes clicks only while visible
        valueSwitch->setTriggeredOnMouseDown (true); // as its cell sets it: the press carries the button
        return *valueSwitch;
    }

    /** Writes what it hears into a shared log, and can act while being called. */
    struct LoggingListener : UIAutomationValueSwitch::Listener
    {
        LoggingListener (juce::String nameToUse, juce::StringArray& logToUse) : name (nameToUse), log (logToUse) {}

        void automationValueSwitchChanged (int value) override
        {
            log.add (name + " " + juce::String (value));
            if (onCall)
                onCall();
        }

        juce::String name;
        juce::StringArray& log;
        std::function<void()> onCall;
    };

    std::unique_ptr<UIAutomationValueSwitch> valueSwitch;
};

//==============================================================================
TEST_F (AutomationValueSwitchTest, ASetValueReachesTheListenersLastAddedFirstThenTheCallback)
{
    auto& s = makeSwitch();
    juce::StringArray log;
    LoggingListener first ("first", log), second ("second", log);

    s.addListener (&first);
    s.addListener (&second);
    s.addListener (&first); // already there: still called once
    s.onValueChange = [&] { log.add ("callback " + juce::String (s.getValue())); };

    s.setValue (UIAutomationValueSwitch::off);
    EXPECT_EQ (log, juce::StringArray ({ "second 2", "first 2", "callback 2" }));

    // The same value again is told again: every set counts.
    log.clear();
    s.setValue (UIAutomationValueSwitch::off);
    EXPECT_EQ (log, juce::StringArray ({ "second 2", "first 2", "callback 2" }));

    s.removeListener (&first);
    s.removeListener (&second);
}

TEST_F (AutomationValueSwitchTest, AListenerMayRemoveItselfOrAnotherDuringTheCall)
{
    auto& s = makeSwitch();
    juce::StringArray log;
    LoggingListener a ("a", log), b ("b", log), c ("c", log);
    s.addListener (&a);
    s.addListener (&b);
    s.addListener (&c);

    // c (called first) removes itself and a, which has not been called yet.
    c.onCall = [&]
    {
        s.removeListener (&c);
        s.removeListener (&a);
    };
    s.setValue (UIAutomationValueSwitch::randomize);
    EXPECT_EQ (log, juce::StringArray ({ "c 1", "b 1" }));

    // A listener deleted while being called is not touched again.
    log.clear();
    auto doomed = std::make_unique<LoggingListener> ("doomed", log);
    s.addListener (doomed.get());
    doomed->onCall = [&]
    {
        s.removeListener (doomed.get());
        doomed.reset();
    };
    s.setValue (UIAutomationValueSwitch::on);
    EXPECT_EQ (log, juce::StringArray ({ "doomed 0", "b 0" }));
    EXPECT_EQ (doomed, nullptr);

    s.removeListener (&b);
    log.clear();
    s.setValue (UIAutomationValueSwitch::off);
    EXPECT_TRUE (log.isEmpty());
}

TEST_F (AutomationValueSwitchTest, ClicksStepThroughTheValuesAsTheMouseModeSays)
{
    auto& s = makeSwitch();
    juce::StringArray log;
    LoggingListener listener ("heard", log);
    s.addListener (&listener);

    const auto click = [&] (int before, bool right)
    {
        s.setValue (before);
        log.clear();
        sendMouseDown (s, { 9.0f, 9.0f },
                       right ? juce::ModifierKeys::rightButtonModifier : juce::ModifierKeys::leftButtonModifier);
        sendMouseUp (s, { 9.0f, 9.0f }, { 9.0f, 9.0f });
        // Every click goes through setValue and reaches the listener once.
        EXPECT_EQ (log, juce::StringArray ({ "heard " + juce::String (s.getValue()) }));
        return s.getValue();
    };

    constexpr int on = UIAutomationValueSwitch::on, rnd = UIAutomationValueSwitch::randomize,
                  off = UIAutomationValueSwitch::off;

    // Default mode: left clicks cycle on, randomize, off, on; a right click on randomize gives on.
    getAppSettings().onOffMouseMode.set (1);
    EXPECT_EQ (click (on, false), rnd);
    EXPECT_EQ (click (rnd, false), off);
    EXPECT_EQ (click (off, false), on);
    EXPECT_EQ (click (rnd, true), on);
    EXPECT_EQ (click (on, true), rnd);
    EXPECT_EQ (click (off, true), on);

    // Mode 2: the right button toggles off and on, the left randomize and on.
    getAppSettings().onOffMouseMode.set (2);
    EXPECT_EQ (click (on, true), off);
    EXPECT_EQ (click (off, true), on);
    EXPECT_EQ (click (rnd, true), off);
    EXPECT_EQ (click (off, false), rnd);
    EXPECT_EQ (click (rnd, false), on);
    EXPECT_EQ (click (on, false), rnd);

    s.removeListener (&listener);
}

TEST_F (AutomationValueSwitchTest, DrawsTheImageOfItsValueAndLookCentredWithoutStretching)
{
    auto& s = makeSwitch();
    auto& skin = processor->getSkinDrawables();
    s.setSize (24, 30); // larger than the 18 x 18 picture

    struct Case
    {
        int value;
        bool active;
        const char* image;
    };
    const Case cases[] = {
        { UIAutomationValueSwitch::on, true, "BUTTON_AUTOMATION_VALUE_ON_ENABLED" },
        { UIAutomationValueSwitch::on, false, "BUTTON_AUTOMATION_VALUE_ON_DISABLED" },
        { UIAutomationValueSwitch::randomize, true, "BUTTON_AUTOMATION_VALUE_RND_ENABLED" },
        { UIAutomationValueSwitch::randomize, false, "BUTTON_AUTOMATION_VALUE_RND_DISABLED" },
        { UIAutomationValueSwitch::off, true, "BUTTON_AUTOMATION_VALUE_OFF_ENABLED" },
        { UIAutomationValueSwitch::off, false, "BUTTON_AUTOMATION_VALUE_OFF_DISABLED" },
    };

    for (const auto& c : cases)
    {
        s.setValue (c.value);
        s.setUIState (c.active);
        ASSERT_EQ (s.isUIStateActive(), c.active);

        const auto expected = skin.getImage (c.image, { 0, 0, 18, 18 }).createCopy();
        ASSERT_EQ (expected.getWidth(), 18) << c.image;
        const auto drawn = renderAndSave (s, 1.0f, juce::String ("value-switch-") + c.image);

        // Centred: 3 pixels in from the sides, 6 from the top; outside it nothing.
        int differing = 0, visible = 0;
        for (int y = 0; y < 18; ++y)
            for (int x = 0; x < 18; ++x)
            {
                const auto want = expected.getPixelAt (x, y);
                if (want.getAlpha() > 0)
                    ++visible;
                if (drawn.getPixelAt (x + 3, y + 6) != want)
                    ++differing;
            }
        EXPECT_GT (visible, 0) << c.image;
        EXPECT_EQ (differing, 0) << c.image;

        for (const auto& corner : { juce::Point<int> (0, 0), juce::Point<int> (23, 29), juce::Point<int> (1, 3),
                                    juce::Point<int> (22, 26) })
            EXPECT_EQ (drawn.getPixelAt (corner.x, corner.y).getAlpha(), 0) << c.image;
    }

    // The looks differ: a disabled switch does not draw the enabled picture.
    s.setValue (UIAutomationValueSwitch::on);
    s.setUIState (true);
    const auto enabled = renderComponent (s);
    s.setUIState (false);
    const auto disabled = renderComponent (s);
    int differing = 0;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 24; ++x)
            if (enabled.getPixelAt (x, y) != disabled.getPixelAt (x, y))
                ++differing;
    EXPECT_GT (differing, 0);
}
} // namespace
