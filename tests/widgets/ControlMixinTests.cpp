// The mixins every themed control carries: status-bar help, UI state passed to children,
// bounds in an ancestor; and the component scaler and the sequencer timer.

#include "WidgetTestSupport.h"

#include "widgets/ComponentScaler.h"

using namespace varnix;
using namespace varnix::test;

namespace
{
/** A control with help text, as the themed controls wire it. */
struct HelpfulControl : juce::Component, StatusBarInfo
{
    void mouseEnter (const juce::MouseEvent&) override { sendStatusBarInfo(); }
    void mouseExit (const juce::MouseEvent&) override { clearStatusBarInfo(); }
};

// A control with a UI state of its own. stateCalls counts how often the state was set, which tells
// a child that was handed a state from one that already had it.
struct StateControl : juce::Component, UIStateManager
{
    explicit StateControl (const juce::String& name) : juce::Component (name) {}
    void setUIState (bool state) override
    {
        uiState = state ? 1 : 0;
        ++stateCalls;
    }
    // Both conditions count. isEnabled() also asks the parents, so a disabled ancestor makes this
    // false while uiState is still 1.
    bool isUIStateActive() const override { return uiState != 0 && isEnabled(); }
    int stateCalls = 0;
};

// Calls the handler directly with a made-up event, so the status-bar tests need neither a window
// nor a real pointer.
void enter (juce::Component& c)
{
    c.mouseEnter (makeMouseEvent (c, { 1.0f, 1.0f }, {}));
}

void leave (juce::Component& c)
{
    c.mouseExit (makeMouseEvent (c, { 1.0f, 1.0f }, {}));
}
} // namespace

TEST (StatusBarInfoTest, HelpTextIsShownOnEntryAndClearedOnExit)
{
    StatusBarHandler handler;
    StatusBarRecorder bar;
    // bar is declared after handler and is destroyed before it, so it is taken off again at the
    // end of the test, while both exist.
    handler.addListener (&bar);

    HelpfulControl control;
    control.setStatusBarInfo ("velocity of the step", &handler);

    enter (control);
    EXPECT_EQ (bar.shown, "velocity of the step");
    leave (control);
    EXPECT_EQ (bar.shown, "");
    EXPECT_EQ (bar.changes, 1);
    EXPECT_EQ (bar.clears, 1);
    handler.removeListener (&bar);
}

TEST (StatusBarInfoTest, AControlWithoutTextOrHandlerNeverClearsAnotherControlsText)
{
    StatusBarHandler handler;
    StatusBarRecorder bar;
    handler.addListener (&bar);

    HelpfulControl shows, silent, unwired;
    shows.setStatusBarInfo ("pitch of the step", &handler);
    // The two ways to be silent: this control has a handler but an empty text, the next one has a
    // text but no handler.
    silent.setStatusBarInfo ({}, &handler);
    unwired.setStatusBarText ("no handler");

    enter (shows);
    // shows is entered and never left, so its text must still stand after the loop. A clear sent
    // on leaving one of the others would wipe it, which is why the number of clears is checked as
    // well as the text.
    for (auto* other : { &silent, &unwired })
    {
        enter (*other);
        leave (*other);
    }

    EXPECT_EQ (bar.shown, "pitch of the step");
    EXPECT_EQ (bar.changes, 1);
    EXPECT_EQ (bar.clears, 0);
    handler.removeListener (&bar);
}

TEST (StatusBarInfoTest, AnEmptyTextStopsSendsUntilATextIsSetAgain)
{
    StatusBarHandler handler;
    StatusBarRecorder bar;
    handler.addListener (&bar);

    HelpfulControl control;
    control.setStatusBarInfo ("swing", &handler);
    // The result tells whether there is a text to show: false for the empty one here, true for the
    // one set below. The handler given to setStatusBarInfo stays in place, so setting a text is
    // enough to start the sends again.
    EXPECT_FALSE (control.setStatusBarText ({}));
    enter (control);
    EXPECT_EQ (bar.changes, 0);

    EXPECT_TRUE (control.setStatusBarText ("swing of the step"));
    enter (control);
    EXPECT_EQ (bar.shown, "swing of the step");
    handler.removeListener (&bar);
}

TEST (StatusBarInfoTest, ListenersHearTheTextLastAddedFirst)
{
    StatusBarHandler handler;
    juce::StringArray order;

    // Writes its name into the shared array when it is called, so the array ends up holding the
    // order of the calls.
    struct Named : StatusBarHandler::Listener
    {
        Named (juce::StringArray& o, juce::String n) : order (o), name (n) {}
        void statusBarTextChanged (const juce::String&) override { order.add (name); }
        void statusBarTextCleared() override {}
        juce::StringArray& order;
        juce::String name;
    } first (order, "first"), second (order, "second");

    handler.addListener (&first);
    handler.addListener (&second);
    HelpfulControl control;
    control.setStatusBarInfo ("text", &handler);
    enter (control);

    EXPECT_EQ (order.joinIntoString (","), "second,first");
}

TEST (UIStateManagerTest, ApplyUIStateToChildrenTouchesOnlyNamedDirectChildren)
{
    StateControl parent ("parent");
    StateControl managedChild ("managed");
    // unnamedChild has no component name, which is what keeps applyUIStateToChildren away from it.
    juce::Component plainChild ("plain"), unnamedChild, grandchild ("grandchild");
    for (auto* c : std::initializer_list<juce::Component*> { &managedChild, &plainChild, &unnamedChild })
        parent.addAndMakeVisible (c);
    plainChild.addAndMakeVisible (grandchild);
    // Disabled by its own flag. When plainChild is enabled again further down, grandchild still
    // reads as disabled, which shows that the call did not go below the direct children.
    grandchild.setEnabled (false);

    // Active state, enable false: plain named children are disabled, a child with a UI
    // state of its own takes the active state, the rest keep theirs.
    parent.applyUIStateToChildren (parent, false);
    EXPECT_FALSE (plainChild.isEnabled());
    EXPECT_TRUE (managedChild.getUIState());
    EXPECT_EQ (managedChild.stateCalls, 1);
    EXPECT_TRUE (unnamedChild.isEnabled());
    // The parent's state is read and passed on. It is not set again on the parent itself.
    EXPECT_EQ (parent.stateCalls, 0);

    parent.applyUIStateToChildren (parent, true);
    EXPECT_TRUE (plainChild.isEnabled());
    EXPECT_FALSE (grandchild.isEnabled());

    // A plain named child ends up enabled only if the state is active and the argument is true:
    // active with false disabled it, active with true enabled it, and inactive with true disables
    // it again here.
    parent.setUIState (false);
    parent.applyUIStateToChildren (parent, true);
    EXPECT_FALSE (plainChild.isEnabled());
    EXPECT_FALSE (managedChild.getUIState());
    EXPECT_TRUE (unnamedChild.isEnabled());
}

TEST (BoundsInAncestorTest, ItselfAndAGrandchild)
{
    juce::Component grandparent, parent, child;
    grandparent.setBounds (100, 100, 500, 500);
    parent.setBounds (20, 30, 200, 200);
    child.setBounds (5, 7, 40, 12);
    grandparent.addAndMakeVisible (parent);
    parent.addAndMakeVisible (child);

    // Within itself a component has no offset: its position (20, 30) drops out and the size stays.
    EXPECT_EQ (getBoundsInAncestor (parent, &parent), juce::Rectangle<int> (0, 0, 200, 200));
    // The positions on the way up are added, without the grandparent's own: 5 + 20 = 25 and 7 + 30
    // = 37.
    EXPECT_EQ (getBoundsInAncestor (child, &grandparent), juce::Rectangle<int> (25, 37, 40, 12));
    EXPECT_EQ (getBoundsInAncestor (child, &parent), juce::Rectangle<int> (5, 7, 40, 12));
    // No ancestor: every parent's position is added, the top one's too.
    EXPECT_EQ (getBoundsInAncestor (child, nullptr), juce::Rectangle<int> (125, 137, 40, 12));
}

TEST (GlobalMouseListenerTest, HearsTheDesktopsMouseForItsLifetime)
{
    VARNIX_REQUIRE_DISPLAY();

    struct Counting : GlobalMouseListener
    {
        void mouseDown (const juce::MouseEvent&) override { ++downs; }
        int downs = 0;
    };

    juce::Component content;
    content.setSize (60, 40);
    DesktopWindow window (content);
    // Held by pointer so that the test can end the listener's life while the window is still open.
    auto counting = std::make_unique<Counting>();

    window.click ({ 10.0f, 10.0f });
    EXPECT_EQ (counting->downs, 1);

    // Gone from the desktop with the object: a later click reaches nothing.
    counting.reset();
    // Nothing is left to count with, so no expectation follows. The click makes the desktop call
    // its mouse listeners once more, and a listener still registered would be called after its
    // deletion.
    window.click ({ 20.0f, 10.0f });
}

//==============================================================================
namespace
{
// The NoResizeHandler base is the mark by which the scaler leaves a component's bounds alone, even
// though it has a name.
struct PlacesItself : juce::Component, NoResizeHandler
{
    using juce::Component::Component;
};
} // namespace

TEST (ComponentScalerTest, RescalesRecordedComponentsToTheSmallestEnclosingRectangle)
{
    juce::Component editor;
    juce::Component fader ("fader"), unnamed;
    PlacesItself step ("step");
    for (auto* c : std::initializer_list<juce::Component*> { &fader, &unnamed, &step })
        editor.addAndMakeVisible (c);
    fader.setBounds (10, 10, 101, 21);
    unnamed.setBounds (1, 2, 3, 4);
    step.setBounds (40, 40, 10, 10);

    ComponentScaler scaler;
    // Set before addComponent, because the bounds are recorded as belonging to the scale that
    // holds at that moment.
    scaler.setScale (1.0f);
    scaler.addComponent (editor);
    EXPECT_EQ (scaler.getRecordedBounds().size(), 2u);

    scaler.rescale (1.5f);
    // The edges are scaled, then rounded outwards: left and top 10 become 15, right 111 becomes
    // 166.5 and so 167, bottom 31 becomes 46.5 and so 47. That gives 152 by 32.
    EXPECT_EQ (fader.getBounds(), juce::Rectangle<int> (15, 15, 152, 32));
    EXPECT_EQ (step.getBounds(), juce::Rectangle<int> (40, 40, 10, 10));
    EXPECT_EQ (unnamed.getBounds(), juce::Rectangle<int> (1, 2, 3, 4));

    // The same scale again changes nothing, even if something moved in between.
    fader.setBounds (0, 0, 1, 1);
    scaler.rescale (1.5f);
    EXPECT_EQ (fader.getBounds(), juce::Rectangle<int> (0, 0, 1, 1));

    // The way back starts from the recorded bounds, not from the current (0, 0, 1, 1), so rounding
    // does not add up over several changes of scale.
    scaler.rescale (1.0f);
    EXPECT_EQ (fader.getBounds(), juce::Rectangle<int> (10, 10, 101, 21));
}

TEST (ComponentScalerTest, RecordsEachParentOnceFromTheScaleItWasLaidOutAt)
{
    juce::Component editor;
    juce::Component knob ("knob");
    editor.addAndMakeVisible (knob);
    knob.setBounds (20, 20, 40, 40);

    ComponentScaler scaler;
    scaler.setScale (2.0f);
    scaler.addComponent (editor);

    // A second registration after the child moved keeps the first record.
    knob.setBounds (0, 0, 5, 5);
    scaler.addComponent (editor);

    scaler.rescale (1.0f);
    // Recorded at scale 2 and halved: 20 becomes 10, 40 becomes 20. Had the second registration
    // replaced the record, the size would come from the 5 by 5 bounds.
    EXPECT_EQ (knob.getBounds(), juce::Rectangle<int> (10, 10, 20, 20));
}

TEST (SequencerTimerTest, RunsBesideAnotherTimerOfTheSameComponent)
{
    // The editor's own timer base is built the same way.
    struct Ui : juce::Timer
    {
        // Closed with final and passed on under a name of its own, so that a class with two timer
        // bases can answer each of them in a separate function.
        void timerCallback() final { uiTimerCallback(); }
        virtual void uiTimerCallback() = 0;
    };

    struct Column : juce::Component, SequencerTimer, Ui
    {
        void sequencerTimerCallback() override { ++sequencerCalls; }
        void uiTimerCallback() override { ++uiCalls; }
        int sequencerCalls = 0, uiCalls = 0;
    } column;

    // The base has to be named in these calls, since startTimer alone would be ambiguous between
    // the two timers in Column.
    column.SequencerTimer::startTimer (5);
    // A minute is long against the two 5 ms ticks waited for below, so a UI call in that time
    // would mean that the two callbacks were mixed up.
    column.Ui::startTimer (1000 * 60);
    EXPECT_TRUE (column.SequencerTimer::isTimerRunning());
    EXPECT_EQ (column.SequencerTimer::getTimerInterval(), 5);
    EXPECT_EQ (column.Ui::getTimerInterval(), 1000 * 60);

    // Timer callbacks arrive through the message loop, so none would come without running it here.
    ASSERT_TRUE (pumpMessagesUntil ([&] { return column.sequencerCalls >= 2; }));
    EXPECT_EQ (column.uiCalls, 0);

    // Stopping one timer must leave the other running, which shows that they are two separate
    // objects.
    column.SequencerTimer::stopTimer();
    EXPECT_FALSE (column.SequencerTimer::isTimerRunning());
    EXPECT_TRUE (column.Ui::isTimerRunning());
}
