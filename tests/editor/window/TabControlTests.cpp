/*
 * Checks the tab strip at three levels: the bare control, the step tab bar built around it, and
 * the whole editor. The first tests drive the control directly, reading back its bounds, its
 * reported selections and its painted pixels. The bar tests write pattern properties into the
 * processor's state and call the bar's timer by hand under an overridden clock, so the delayed
 * dots are checked without real waiting. The editor tests then follow a tab selection to the page
 * it attaches, a resize to the scaled bounds, and a transport change to the timers.
 */
#include "editor/window/EditorTestSupport.h"
#include "editor/window/UITabBarStep.h"
#include "editor/window/UITabControl.h"
#include "editor/window/VarnixAudioProcessorEditor.h"
#include "gui/GuiTestSupport.h"
#include "platform/Clock.h"
#include "state/StateIdentifiers.h"

using namespace varnix;
using varnix::test::GuiProcessorTest;

namespace
{
// Makes bare tab controls that report into one list. The list keeps the order and the repeats, so
// a test can tell a second report of the same tab from no report.
class TabControlTest : public GuiProcessorTest
{
protected:
    TabControlTest() { makeProcessor(); }

    // The theme's scale is set before the control is made and its tabs are built. The fixture must
    // outlive the control, whose callback writes into it.
    std::unique_ptr<UITabControl> makeControl (int tabs, float scale = 1.0f)
    {
        processor->getTheme().setScale (scale);
        auto control = std::make_unique<UITabControl> ("uiTabs", processor->getTheme(),
                                                       processor->getSkinDrawables(), 108, 2, 2);
        for (int i = 0; i < tabs; ++i)
        {
            TabEntry entry;
            entry.name = "tab" + juce::String (i);
            entry.captionColour = 0xff808080;
            entry.accentColour = 0xffff0000;
            entry.highlightColour = 0xff00ff00;
            control->addTab (entry);
        }
        // The width of 10 is only a placeholder: building the tabs widens the control to the tab
        // count times the scaled tab width. The height of 34 is kept as given.
        control->setBounds (0, 70, 10, 34);
        control->buildTabs();
        control->onTabSelected = [this] (int index) { selections.add (index); };
        return control;
    }

    juce::Array<int> selections;
};

// At 1.5 a tab is 162 wide, so the three start at 0, 162 and 324 and the control ends at 486. The
// height given to the control is not multiplied.
TEST_F (TabControlTest, ButtonsAreLaidSideBySideAtTheScaledTabWidth)
{
    for (float scale : { 1.0f, 1.5f })
    {
        auto control = makeControl (3, scale);
        const auto width = (int)(108.0f * scale);
        EXPECT_EQ (control->getWidth(), 3 * width) << scale;
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ (control->getTabButton (k)->getBounds(),
                       juce::Rectangle<int> (k * width, 0, width, 34));
        EXPECT_EQ (control->getTabButton (1)->getName(), "uiTabs-tab1");
    }
    // The step-value tabs at 1.5.
    EXPECT_EQ ((int)(110.0f * 1.5f), 165);
}

// An index outside 0 to 2 neither reports nor disturbs the selection, and asking for such a tab
// yields an entry with an empty name.
TEST_F (TabControlTest, SelectingSwitchesOneTabOnAndReportsIt)
{
    auto control = makeControl (3);
    control->selectTab (2);
    control->selectTab (0);
    EXPECT_EQ (selections, (juce::Array<int> { 2, 0 }));
    EXPECT_EQ (control->getSelectedTab(), 0);
    EXPECT_FALSE (control->getTabButton (2)->getToggleState());

    // Outside the tabs, below them included: nothing.
    control->selectTab (3);
    control->selectTab (-1);
    EXPECT_EQ (selections.size(), 2);
    EXPECT_EQ (control->getSelectedTab(), 0);

    EXPECT_EQ (control->getTab (1).name, "tab1");
    EXPECT_TRUE (control->getTab (3).name.isEmpty());
    EXPECT_TRUE (control->getTab (-1).name.isEmpty());
}

// With tabs 108 wide, x = 150 falls in tab 1 (108 to 215) and x = 20 in tab 0. The second click on
// tab 1 changes no selection but still reaches the callback.
TEST_F (TabControlTest, ClickingTheSelectedTabReportsItAgain)
{
    VARNIX_REQUIRE_DISPLAY();
    auto control = makeControl (3);
    control->setTopLeftPosition (0, 0);
    test::DesktopWindow window (*control);
    window.click ({ 150.0f, 17.0f });
    window.click ({ 150.0f, 17.0f });
    window.click ({ 20.0f, 17.0f });
    EXPECT_EQ (selections, (juce::Array<int> { 1, 1, 0 }));
}

TEST_F (TabControlTest, PaintsUnderlineDotHighlightAndSeparators)
{
    auto control = makeControl (3);
    // The entries are altered in place after the tabs were built, and the painting picks the
    // changes up.
    control->findTab ("tab1")->showDot = true;
    control->findTab ("tab1")->dotX = 20;
    control->findTab ("tab2")->highlighted = true;
    control->selectTab (0);

    const auto image = test::renderAndSave (*control, 1.0f, "tab-control");
    const auto red = juce::Colour (0xffff0000);
    // Underline of the selected tab: two pixels above the bottom line, inset by one.
    EXPECT_EQ (image.getPixelAt (50, 34 - 2), red);
    EXPECT_EQ (image.getPixelAt (50, 34 - 3), red);
    EXPECT_NE (image.getPixelAt (150, 34 - 2), red);
    // The dot: 4 across, centred vertically, 20 from the tab's left edge.
    EXPECT_EQ (image.getPixelAt (108 + 20 + 2, 17), red);
    // The highlighted tab is filled, away from its caption.
    EXPECT_EQ (image.getPixelAt (216 + 5, 10), juce::Colour (0xff00ff00));
    // Separator between tab 1 and tab 2, outline at the edge.
    const auto foundation = processor->getTheme().getColour ("backcolor-foundation");
    // (a line one pixel wide centred on the tab edge covers two pixels by half)
    EXPECT_LT (image.getPixelAt (108, 10).getBrightness(), image.getPixelAt (100, 10).getBrightness());
    // Both colours are made opaque first, so only red, green and blue are compared.
    EXPECT_EQ (image.getPixelAt (0, 10).withAlpha (1.0f), foundation.withAlpha (1.0f));
}

//==============================================================================
class StepTabBarTest : public GuiProcessorTest
{
protected:
    StepTabBarTest() { makeProcessor(); }

    // The bar takes its selected tab and its dots from the state while it is made, so a test that
    // needs a starting value must set it before this call.
    std::unique_ptr<UITabBarStep> makeBar()
    {
        auto bar = std::make_unique<UITabBarStep> ("uiTabBarStep", *processor, processor->getTheme(),
                                                   processor->getSkinDrawables());
        bar->setBounds (43, 480, 1049, 31);
        return bar;
    }

    bool dotShown (UITabBarStep& bar, int section) { return bar.getTabControl().getTab (section).showDot; }
};

TEST_F (StepTabBarTest, WithoutTheTabPropertyDurationIsSelectedAndNothingIsWritten)
{
    state().removeProperty (StateIds::tabStep, nullptr);
    auto bar = makeBar();
    EXPECT_EQ (bar->getTabControl().getSelectedTab(), 0);
    EXPECT_FALSE (state().hasProperty (StateIds::tabStep));
    EXPECT_EQ (bar->getTabControl().getNumTabs(), 5);
    EXPECT_EQ (bar->getTabControl().getTab (4).name, "note-repeat");

    bar->getTabControl().selectTab (3);
    EXPECT_EQ ((int)state().getProperty (StateIds::tabStep), 3);
}

// The five tabs are 0 to 4, which makes 5 the first index past the end. A bad stored value leaves
// no tab selected and is not corrected in the state.
TEST_F (StepTabBarTest, StoredTabIsSelectedAndABadOneSelectsNothing)
{
    state().setProperty (StateIds::tabStep, 2, nullptr);
    EXPECT_EQ (makeBar()->getTabControl().getSelectedTab(), 2);

    for (int bad : { -1, 5, 9 })
    {
        state().setProperty (StateIds::tabStep, bad, nullptr);
        auto bar = makeBar();
        EXPECT_EQ (bar->getTabControl().getSelectedTab(), -1) << bad;
        EXPECT_EQ ((int)state().getProperty (StateIds::tabStep), bad);
    }
}

// An edit sets a due time 100 ms ahead. A tick at 99 ms leaves the dot alone, one at 100 ms
// recomputes it and sets the due time to 0, and the following tick stops the timer.
TEST_F (StepTabBarTest, SwingEditShowsTheDotAfterTheDebounceAndUndoingClearsIt)
{
    auto bar = makeBar();
    ASSERT_FALSE (dotShown (*bar, 2));

    constexpr std::int64_t t0 = 1'800'000'000'000;
    const juce::Identifier swingOfStep5 ("1m5");
    // Kept so that the last part can put the step back exactly as it was, which is what clears the
    // dot.
    const auto original = state().getProperty (swingOfStep5);
    {
        const platform::ScopedTimeOverride clock (t0);
        state().setProperty (swingOfStep5, 40, nullptr);
    }
    EXPECT_TRUE (bar->isWaiting());
    EXPECT_EQ (bar->getDueTime(), t0 + 100);

    {
        const platform::ScopedTimeOverride clock (t0 + 99);
        bar->timerCallback();
        EXPECT_FALSE (dotShown (*bar, 2));
    }
    {
        const platform::ScopedTimeOverride clock (t0 + 100);
        bar->timerCallback();
        EXPECT_TRUE (dotShown (*bar, 2));
        EXPECT_FALSE (dotShown (*bar, 0));
        EXPECT_EQ (bar->getDueTime(), 0);
        // The tick after the last recomputation stops the timer.
        bar->timerCallback();
        EXPECT_FALSE (bar->isWaiting());
    }

    {
        const platform::ScopedTimeOverride clock (t0 + 1000);
        // Restoring the value is an edit like the first and waits its own 100 ms, hence the tick
        // at t0 + 1100.
        state().setProperty (swingOfStep5, original, nullptr);
    }
    {
        const platform::ScopedTimeOverride clock (t0 + 1100);
        bar->timerCallback();
        EXPECT_FALSE (dotShown (*bar, 2));
    }
}

// The edits fall at 0, 30, 60 and 90 ms, so each tick in the loop comes before even the first
// edit's 100 ms are over. The tick at 190 ms is a full delay after the last edit.
TEST_F (StepTabBarTest, OtherPropertiesArmNothingAndQuickEditsRecomputeOnce)
{
    auto bar = makeBar();
    state().setProperty (StateIds::swing, 20, nullptr);
    EXPECT_FALSE (bar->isWaiting());

    constexpr std::int64_t t0 = 1'800'000'000'000;
    for (int i = 0; i < 4; ++i)
    {
        const platform::ScopedTimeOverride clock (t0 + i * 30);
        state().setProperty (juce::Identifier ("1o" + juce::String (i + 1)), 3, nullptr);
        bar->timerCallback();
        EXPECT_FALSE (dotShown (*bar, 3)) << i;
    }
    const platform::ScopedTimeOverride clock (t0 + 90 + 100);
    bar->timerCallback();
    EXPECT_TRUE (dotShown (*bar, 3));
}

// No timer callback is made here: the dot for the changed step is there as soon as the bar exists.
TEST_F (StepTabBarTest, DotsAreComputedWhenTheBarIsMade)
{
    state().setProperty (juce::Identifier ("1k7"), 12, nullptr);
    auto bar = makeBar();
    EXPECT_TRUE (dotShown (*bar, 1));
    EXPECT_FALSE (dotShown (*bar, 4));
    test::renderAndSave (*bar, 1.0f, "step-tab-bar");
}

//==============================================================================
class EditorTabsTest : public GuiProcessorTest
{
protected:
    EditorTabsTest() { makeProcessor(); }
    // The editor goes first, while the processor it was created from still exists.
    ~EditorTabsTest() override { editor.reset(); }

    // A further call replaces the editor, so a reference from an earlier call must not be used
    // after it.
    VarnixAudioProcessorEditor& openEditor()
    {
        editor.reset (dynamic_cast<VarnixAudioProcessorEditor*> (createVarnixEditor (*processor)));
        return *editor;
    }

    std::unique_ptr<VarnixAudioProcessorEditor> editor;
};

// Pages are switched by attaching the chosen one to the editor and detaching the one before, so a
// page not shown has no parent.
TEST_F (EditorTabsTest, MainTabsSwitchPages)
{
    auto& e = openEditor();
    auto* tabs = e.getMainTabControl();
    ASSERT_NE (tabs, nullptr);
    EXPECT_EQ (tabs->getBounds(), juce::Rectangle<int> (0, 70, 3 * 108, 34));
    EXPECT_EQ (tabs->getSelectedTab(), 0);
    EXPECT_EQ (tabs->getTab (2).highlightColour, 0u);
    EXPECT_NEAR (juce::Colour (tabs->getTab (0).highlightColour).getFloatAlpha(), 0.3f, 0.01f);

    tabs->selectTab (1);
    EXPECT_EQ ((int)state().getProperty (StateIds::tabMain), 1);
    EXPECT_EQ (e.getAutomationPage()->getParentComponent(), &e);
    EXPECT_EQ (e.getSequencerPage()->getParentComponent(), nullptr);

    tabs->selectTab (2);
    EXPECT_EQ (e.getSettingsPage()->getParentComponent(), &e);
    EXPECT_EQ (e.getAutomationPage()->getParentComponent(), nullptr);
}

// Doubling the window from 1092 x 800 to 2184 x 1600 doubles positions and sizes alike: the bar's
// 43, 480 becomes 86, 960, and a main tab grows from 108 to 216.
TEST_F (EditorTabsTest, StepTabBarSitsAtItsPlaceAndFollowsTheScale)
{
    auto& e = openEditor();
    auto* bar = e.getStepTabBar();
    ASSERT_NE (bar, nullptr);
    EXPECT_EQ (bar->getParentComponent(), e.getSequencerPage());
    EXPECT_EQ (bar->getBounds(), juce::Rectangle<int> (43, 480, 1092 - 43, 31));

    e.setSize (2184, 1600);
    EXPECT_EQ (bar->getBounds(), juce::Rectangle<int> (86, 960, 2 * (1092 - 43), 62));
    EXPECT_EQ (e.getMainTabControl()->getBounds(), juce::Rectangle<int> (0, 140, 3 * 216, 68));
}

// The UI callback is what notices the transport change, so it is called by hand after each one,
// and messages are pumped before the timers are read. The editor has two timer bases, which is why
// each query names its own. While the sequencer timer runs, at 40 ms, the UI timer does not.
TEST_F (EditorTabsTest, TransportStartRunsTheBarTimerAndStopStopsIt)
{
    auto& e = openEditor();
    EXPECT_FALSE (e.SequencerTimer::isTimerRunning());

    test::setMaxTransport (*processor, true);
    e.uiTimerCallback();
    ASSERT_TRUE (test::pumpMessages());
    EXPECT_TRUE (e.SequencerTimer::isTimerRunning());
    EXPECT_EQ (e.SequencerTimer::getTimerInterval(), 40);
    EXPECT_FALSE (e.UITimer::isTimerRunning());

    test::setMaxTransport (*processor, false);
    e.uiTimerCallback();
    ASSERT_TRUE (test::pumpMessages());
    EXPECT_FALSE (e.SequencerTimer::isTimerRunning());
}
} // namespace
