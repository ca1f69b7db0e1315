/*
 * Checks the attachments that keep a slider, button, combo box or label equal to one property of a
 * ValueTree. An edit of the control writes the property, and a change of the property updates the
 * control: at once on the message thread, or at the next run of the message loop when another
 * thread made it. The fixture holds the tree, the controls and the attachments, while counters on
 * both sides show whether a change was lost, repeated or written back. The last tests bind to a
 * real processor to follow an edit into the engine, and type into a label in a window.
 */
#include "gui/GuiTestSupport.h"
#include "widgets/Attachments.h"

#include <gtest/gtest.h>

#include <thread>

using namespace varnix;
using namespace varnix::test;

namespace
{
/** Counts the property changes a tree reports. */
struct TreeChangeCounter : juce::ValueTree::Listener
{
    // JUCE keeps listeners with the ValueTree object they were added to, so the counter holds a
    // reference to that object, not a copy, and must be destroyed before it.
    explicit TreeChangeCounter (juce::ValueTree& t) : tree (t) { tree.addListener (this); }
    ~TreeChangeCounter() override { tree.removeListener (this); }
    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier& id) override
    {
        // A ValueTree reports nothing when a property is set to an identical value, so such writes
        // do not appear here.
        changes.add (id.toString());
    }

    juce::ValueTree& tree;
    juce::StringArray changes;
};

/** Counts what a control tells its listeners. */
struct ControlListenerCounter : juce::Slider::Listener,
                                juce::Button::Listener,
                                juce::ComboBox::Listener,
                                juce::Label::Listener
{
    void sliderValueChanged (juce::Slider*) override { ++calls; }
    void buttonClicked (juce::Button*) override { ++calls; }
    void comboBoxChanged (juce::ComboBox*) override { ++calls; }
    void labelTextChanged (juce::Label*) override { ++calls; }
    // One total for all four kinds of control, so a single change to each of them gives 4.
    int calls = 0;
};

/** One of each bound control kind over a plain tree, for the tests that do not need the
    processor. */
class AttachmentTest : public ::testing::Test
{
public:
    AttachmentTest()
    {
        // Each property starts with the type its control writes: double, bool, int and string. The
        // tests on types depend on this.
        tree.setProperty (velocityId, 64.0, nullptr);
        tree.setProperty (muteId, false, nullptr);
        tree.setProperty (lengthId, 20, nullptr);
        tree.setProperty (nameId, "abc", nullptr);

        // A slider's default range ends at 10, which would cut the stored 64 down; the range has
        // to be set before attaching.
        slider.setRange (0.0, 127.0, 1.0);
        // The item ids are the values stored in the property, so a stored 20 selects "twenty".
        combo.addItem ("ten", 10);
        combo.addItem ("twenty", 20);
        combo.addItem ("thirty", 30);
        toggle.setClickingTogglesState (true);
    }

    // Kept apart from the constructor so that a test can change the tree or the controls before
    // they are bound. Without an undo manager the writes are not undoable.
    void attachAll()
    {
        // On a repeated call the new attachment is built before the old one is destroyed, so both
        // are bound to the slider for a moment.
        sliderAttachment = std::make_unique<SliderAttachment> (tree, slider, velocityId, nullptr);
        buttonAttachment = std::make_unique<ButtonAttachment> (tree, toggle, muteId, nullptr);
        comboAttachment = std::make_unique<ComboBoxAttachment> (tree, combo, lengthId, nullptr);
        labelAttachment = std::make_unique<LabelAttachment> (tree, label, nameId, nullptr);
    }

    void listenToControls (ControlListenerCounter& counter)
    {
        slider.addListener (&counter);
        toggle.addListener (&counter);
        combo.addListener (&counter);
        label.addListener (&counter);
    }

    // A counter local to a test dies before the fixture's controls, so it has to be taken off them
    // first or they would keep a dangling pointer.
    void stopListening (ControlListenerCounter& counter)
    {
        slider.removeListener (&counter);
        toggle.removeListener (&counter);
        combo.removeListener (&counter);
        label.removeListener (&counter);
    }

    const juce::Identifier velocityId { "1k5" }, muteId { "mute" }, lengthId { "notelength" },
        nameId { "name" };
    juce::ValueTree tree { "vt" };

    juce::Slider slider;
    juce::ToggleButton toggle;
    juce::ComboBox combo;
    juce::Label label;

    // Declared after the tree and the controls, so they are destroyed first, while what they are
    // bound to still exists.
    std::unique_ptr<SliderAttachment> sliderAttachment;
    std::unique_ptr<ButtonAttachment> buttonAttachment;
    std::unique_ptr<ComboBoxAttachment> comboAttachment;
    std::unique_ptr<LabelAttachment> labelAttachment;
};
} // namespace

TEST_F (AttachmentTest, ControlsShowTheStoredValuesWhenBound)
{
    // A new toggle button is off, so the property must be true to prove that binding updates the
    // button.
    tree.setProperty (muteId, true, nullptr);
    attachAll();

    EXPECT_EQ (slider.getValue(), 64.0);
    EXPECT_TRUE (toggle.getToggleState());
    EXPECT_EQ (combo.getSelectedId(), 20);
    EXPECT_EQ (label.getText(), "abc");
}

TEST_F (AttachmentTest, EditsWriteThePropertiesWithTheControlsValueTypes)
{
    attachAll();

    // With sendNotificationSync the listeners run inside the call, so the properties can be
    // checked without pumping messages.
    slider.setValue (100.0, juce::sendNotificationSync);
    toggle.setToggleState (true, juce::sendNotificationSync);
    combo.setSelectedId (30, juce::sendNotificationSync);
    label.setText ("xyz", juce::sendNotificationSync);

    // The type is checked before the value because the casts below would convert a wrong type
    // without notice.
    EXPECT_TRUE (tree[velocityId].isDouble());
    EXPECT_EQ ((double)tree[velocityId], 100.0);
    EXPECT_TRUE (tree[muteId].isBool());
    EXPECT_TRUE ((bool)tree[muteId]);
    EXPECT_TRUE (tree[lengthId].isInt());
    EXPECT_EQ ((int)tree[lengthId], 30);
    EXPECT_TRUE (tree[nameId].isString());
    EXPECT_EQ (tree[nameId].toString(), "xyz");
}

TEST_F (AttachmentTest, MessageThreadChangesShowBeforeSetPropertyReturns)
{
    attachAll();
    ControlListenerCounter counter;
    listenToControls (counter);

    tree.setProperty (velocityId, 12.0, nullptr);
    tree.setProperty (muteId, true, nullptr);
    tree.setProperty (lengthId, 10, nullptr);
    tree.setProperty (nameId, "new", nullptr);

    // No messages are pumped before these checks: the updates have to happen inside setProperty
    // itself.
    EXPECT_EQ (slider.getValue(), 12.0);
    EXPECT_TRUE (toggle.getToggleState());
    EXPECT_EQ (combo.getSelectedId(), 10);
    EXPECT_EQ (label.getText(), "new");
    // The controls' other listeners hear of each change at once.
    EXPECT_EQ (counter.calls, 4);
    stopListening (counter);
}

TEST_F (AttachmentTest, ChangesFromAnotherThreadArriveAfterThePumpCoalesced)
{
    attachAll();
    ControlListenerCounter counter;
    listenToControls (counter);
    TreeChangeCounter treeChanges (tree);

    // The tree's listeners run on this writer thread. The test waits for it to end before it
    // touches the tree or the counters, so the two threads never use them at the same time.
    std::thread writer (
        [this]
        {
            for (int i = 1; i <= 50; ++i)
            {
                tree.setProperty (velocityId, (double)i, nullptr);
                tree.setProperty (muteId, i % 2 == 0, nullptr);
                tree.setProperty (lengthId, i % 2 == 0 ? 30 : 10, nullptr);
                tree.setProperty (nameId, "text " + juce::String (i), nullptr);
            }
        });
    // Every write changes its property, except the first of "mute", which writes the stored
    // false again.
    writer.join();

    // Nothing reached the controls on the other thread: the message thread has not run yet.
    EXPECT_EQ (slider.getValue(), 64.0);
    EXPECT_EQ (label.getText(), "abc");
    EXPECT_EQ (counter.calls, 0);

    ASSERT_TRUE (pumpMessages());

    // The last pass has i = 50, an even number, so "mute" ends as true and the length as 30.
    EXPECT_EQ (slider.getValue(), 50.0);
    EXPECT_TRUE (toggle.getToggleState());
    EXPECT_EQ (combo.getSelectedId(), 30);
    EXPECT_EQ (label.getText(), "text 50");
    // One update per control with the last value, and no write back into the tree.
    EXPECT_EQ (counter.calls, 4);
    // 50 passes of 4 writes make 200, less the one that repeated false. A changed value written
    // back by a control would raise the count.
    EXPECT_EQ (treeChanges.changes.size(), 199);
    stopListening (counter);
}

TEST_F (AttachmentTest, AMessageThreadChangeCancelsAPendingUpdateFromAnotherThread)
{
    attachAll();
    ControlListenerCounter counter;
    slider.addListener (&counter);

    std::thread writer ([this] { tree.setProperty (velocityId, 10.0, nullptr); });
    writer.join();
    // This write is on the message thread, so it is shown at once while the update for 10 is still
    // waiting.
    tree.setProperty (velocityId, 20.0, nullptr);
    EXPECT_EQ (slider.getValue(), 20.0);

    ASSERT_TRUE (pumpMessages());
    EXPECT_EQ (slider.getValue(), 20.0);
    // The single call belongs to the value 20; the waiting update was dropped and did not set the
    // slider again.
    EXPECT_EQ (counter.calls, 1);
    slider.removeListener (&counter);
}

TEST_F (AttachmentTest, AControlBoundToAMissingPropertyNeverCreatesIt)
{
    const juce::Identifier absent ("absent");
    // Set without notification, to values unlike the controls' defaults, so that an unwanted
    // initial update would show.
    slider.setValue (5.0, juce::dontSendNotification);
    toggle.setToggleState (true, juce::dontSendNotification);
    combo.setSelectedId (10, juce::dontSendNotification);
    label.setText ("mine", juce::dontSendNotification);

    SliderAttachment a (tree, slider, absent, nullptr);
    ButtonAttachment b (tree, toggle, absent, nullptr);
    ComboBoxAttachment c (tree, combo, absent, nullptr);
    LabelAttachment d (tree, label, absent, nullptr);
    TreeChangeCounter treeChanges (tree);

    // No initial update: the controls keep their values.
    EXPECT_EQ (slider.getValue(), 5.0);
    EXPECT_TRUE (toggle.getToggleState());
    EXPECT_EQ (combo.getSelectedId(), 10);
    EXPECT_EQ (label.getText(), "mine");

    // Every edit differs from the control's current value; otherwise the control would send no
    // notification and the test would prove nothing.
    slider.setValue (9.0, juce::sendNotificationSync);
    toggle.setToggleState (false, juce::sendNotificationSync);
    combo.setSelectedId (20, juce::sendNotificationSync);
    label.setText ("other", juce::sendNotificationSync);

    EXPECT_FALSE (tree.hasProperty (absent));
    // The four properties from the fixture's constructor and no more.
    EXPECT_EQ (tree.getNumProperties(), 4);
    EXPECT_TRUE (treeChanges.changes.isEmpty());
}

TEST_F (AttachmentTest, AnEqualValueOfAnotherTypeWritesNothing)
{
    struct Case
    {
        const char* name;
        juce::var stored;
        // The lambdas capture nothing and receive the fixture as an argument, so the table can be
        // built without tying a case to one object.
        std::function<void (AttachmentTest&)> edit; // makes the control write a value equal to stored
    };

    // A ValueTree counts an equal value of another type as a change, so the attachment itself has
    // to compare by value before it writes.
    const Case cases[] = {
        { "button writes true over int 1", juce::var (1),
          [] (AttachmentTest& t)
          {
              // The silent call first moves the control away from the stored value, so that the
              // next call is a real change and notifies. The other cases do the same.
              t.toggle.setToggleState (false, juce::dontSendNotification);
              t.toggle.setToggleState (true, juce::sendNotificationSync);
          } },
        { "slider writes 1.0 over int 1", juce::var (1),
          [] (AttachmentTest& t)
          {
              t.slider.setValue (0.0, juce::dontSendNotification);
              t.slider.setValue (1.0, juce::sendNotificationSync);
          } },
        { "slider writes 1.0 over bool true", juce::var (true),
          [] (AttachmentTest& t)
          {
              t.slider.setValue (0.0, juce::dontSendNotification);
              t.slider.setValue (1.0, juce::sendNotificationSync);
          } },
        { "combo box writes int 20 over double 20.0", juce::var (20.0),
          [] (AttachmentTest& t)
          {
              t.combo.setSelectedId (10, juce::dontSendNotification);
              t.combo.setSelectedId (20, juce::sendNotificationSync);
          } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        juce::ValueTree fresh ("vt");
        // From the second case on, the previous attachments are still bound at this point;
        // attachAll replaces them below.
        tree = fresh; // the attachments follow the tree object they were given
        // All three properties get the same stored value, although the case edits only one
        // control.
        tree.setProperty (velocityId, c.stored, nullptr);
        tree.setProperty (muteId, c.stored, nullptr);
        tree.setProperty (lengthId, c.stored, nullptr);
        attachAll();

        // Added after the setup writes, so the counter sees only what the edit causes.
        TreeChangeCounter treeChanges (tree);
        c.edit (*this);

        EXPECT_TRUE (treeChanges.changes.isEmpty());
        // The unchanged type shows that the stored value was left alone, not replaced by an equal
        // one.
        EXPECT_TRUE (tree[velocityId].hasSameTypeAs (c.stored));
        EXPECT_TRUE (tree[muteId].hasSameTypeAs (c.stored));
        EXPECT_TRUE (tree[lengthId].hasSameTypeAs (c.stored));
    }
}

TEST_F (AttachmentTest, ATreeChangeReachesTheButtonsListenersWithoutAWriteBack)
{
    attachAll();
    ControlListenerCounter counter;
    toggle.addListener (&counter);
    TreeChangeCounter treeChanges (tree);

    tree.setProperty (muteId, true, nullptr);

    EXPECT_EQ (counter.calls, 1);
    // The one entry is the test's own write.
    EXPECT_EQ (treeChanges.changes, juce::StringArray ("mute"));
    toggle.removeListener (&counter);
}

TEST_F (AttachmentTest, ControlAndAttachmentMayBeDestroyedInEitherOrder)
{
    {
        // Attachment first, as owners do.
        auto control = std::make_unique<juce::Slider>();
        auto attachment = std::make_unique<SliderAttachment> (tree, *control, velocityId, nullptr);
        attachment.reset();
        control.reset();
        // With both gone, a later change must find no listener left behind in the tree.
        tree.setProperty (velocityId, 1.0, nullptr);
    }
    {
        // Control first: the attachment must neither touch it nor fail on later changes.
        auto control = std::make_unique<juce::Slider>();
        auto attachment = std::make_unique<SliderAttachment> (tree, *control, velocityId, nullptr);
        control.reset();
        // Covers the direct path on the message thread; the writer below covers the queued path,
        // where the update would run in the pump.
        tree.setProperty (velocityId, 2.0, nullptr);
        std::thread writer ([this] { tree.setProperty (velocityId, 3.0, nullptr); });
        writer.join();
        ASSERT_TRUE (pumpMessages());
        attachment.reset();
    }
    {
        auto control = std::make_unique<juce::ToggleButton>();
        auto attachment = std::make_unique<ButtonAttachment> (tree, *control, muteId, nullptr);
        control.reset();
        tree.setProperty (muteId, true, nullptr);
        attachment.reset();
    }
    EXPECT_EQ ((double)tree[velocityId], 3.0);
}

TEST_F (AttachmentTest, AnUpdatePendingWhenTheAttachmentGoesNeverRuns)
{
    attachAll();
    ControlListenerCounter counter;
    slider.addListener (&counter);

    std::thread writer ([this] { tree.setProperty (velocityId, 99.0, nullptr); });
    writer.join();
    // The update for 99 is already queued; destroying the attachment has to cancel it, or it would
    // run on a destroyed object during the pump.
    sliderAttachment.reset();
    ASSERT_TRUE (pumpMessages());

    // Still the value from binding: the slider missed the change, although the tree holds 99.
    EXPECT_EQ (slider.getValue(), 64.0);
    EXPECT_EQ (counter.calls, 0);
    slider.removeListener (&counter);
}

//==============================================================================
// Bound to the processor's own state tree: the processor's listener turns the writes into
// engine cells.

class ProcessorAttachmentTest : public GuiProcessorTest
{
};

TEST_F (ProcessorAttachmentTest, ASliderEditReachesTheEngineBeforeTheEditReturns)
{
    auto& p = makeProcessor();
    const juce::Identifier velocityOfStep5 ("1k5");
    // Guards the test's premise: a control bound to a missing property writes nothing, so the edit
    // below would not reach the engine.
    ASSERT_TRUE (p.getStateTree().hasProperty (velocityOfStep5));

    juce::Slider slider;
    slider.setRange (0.0, 127.0, 1.0);
    SliderAttachment attachment (p.getStateTree(), slider, velocityOfStep5, p.getUndoManager());
    EXPECT_EQ (slider.getValue(), (double)p.getStateTree()[velocityOfStep5]);

    slider.setValue (33.0, juce::sendNotificationSync);

    // No pump comes between edit and check, so the tree write and the engine update both ran
    // inside setValue.
    EXPECT_EQ (p.copyCurrentPattern().steps[5].velocity.get(), 33);
}

TEST_F (ProcessorAttachmentTest, ClickingABoundToggleButtonFlipsThePropertyAndTheEngine)
{
    VARNIX_REQUIRE_DISPLAY();
    auto& p = makeProcessor();
    const juce::Identifier mute ("mute");
    ASSERT_TRUE (p.getStateTree().hasProperty (mute));
    ASSERT_FALSE ((bool)p.getStateTree()[mute]);

    juce::ToggleButton button ("mute");
    // Without this a click would leave the toggle state as it is, and there would be nothing to
    // write.
    button.setClickingTogglesState (true);
    button.setSize (120, 30);

    // Filled in by the click callback, because a check after the click could not tell whether the
    // engine was updated before or after the callback.
    bool engineMutedWhenClicked = false;
    ButtonAttachment attachment (p.getStateTree(), button, mute, p.getUndoManager());
    // Added after the attachment, so called before it: reads the engine after the write.
    button.onClick = [&] { engineMutedWhenClicked = p.copyCurrentPattern().mute.get() != 0; };

    DesktopWindow window (button);
    window.mouseMove ({ 10.0f, 10.0f });
    window.click ({ 10.0f, 10.0f });

    EXPECT_TRUE ((bool)p.getStateTree()[mute]);
    EXPECT_TRUE (engineMutedWhenClicked);
    renderAndSave (button);

    // The second click has to take both the property and the engine back; it also runs onClick
    // again, so the flag is checked before it.
    window.click ({ 10.0f, 10.0f });
    EXPECT_FALSE ((bool)p.getStateTree()[mute]);
    EXPECT_EQ (p.copyCurrentPattern().mute.get(), 0);
}

TEST_F (ProcessorAttachmentTest, TypingIntoABoundLabelWritesTheText)
{
    VARNIX_REQUIRE_DISPLAY();
    juce::ValueTree tree ("vt");
    const juce::Identifier name ("name");
    tree.setProperty (name, "old", nullptr);

    juce::Label label;
    label.setEditable (true);
    label.setSize (200, 24);
    LabelAttachment attachment (tree, label, name, nullptr);

    DesktopWindow window (label);
    // Opens the editor directly, so the test depends on no mouse click.
    label.showEditor();
    auto* editor = label.getCurrentTextEditor();
    ASSERT_NE (editor, nullptr);
    // Selecting everything first makes the typed text replace "old" instead of being added to it.
    editor->selectAll();
    typeText (*editor, "C#3");
    EXPECT_EQ (editor->getText(), "C#3");
    // Typing changes only the editor; the return key ends the edit and passes the text to the
    // label, whose attachment then writes the property.
    pressKey (*editor, juce::KeyPress (juce::KeyPress::returnKey));
    ASSERT_TRUE (pumpMessages()); // the editor posts its return key to itself

    EXPECT_EQ (tree[name].toString(), "C#3");
    EXPECT_EQ (label.getText(), "C#3");
}
