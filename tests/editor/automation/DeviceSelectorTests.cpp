/*
 * Runs the device selector of one track against a state tree and a table of devices, and checks
 * that the two agree with the caption. A choice travels from the picker's row through the selector
 * and its attachment into the id and name properties; a change in the tree travels the other way.
 * A device that cannot be found, or is reported as deleted, keeps its name and gets a mark. Clicks
 * and the closing of the picker need the message loop to run before their results can be read. The
 * last test covers the list of deletion listeners by itself.
 */
#include "MidiTargetTestSupport.h"

#include "editor/automation/MidiTargetPickers.h"
#include "editor/automation/UIAutomationDeviceId.h"
#include "state/StateIdentifiers.h"

using namespace varnix;
using namespace varnix::test;

namespace
{
// Holds a selector with its attachment in a dialog, and records each of its three callbacks
// separately, so a test can also show that one was not called.
class DeviceSelectorTest : public MidiTargetTest
{
protected:
    DeviceSelectorTest()
    {
        selector = std::make_unique<UIAutomationDeviceId> ("uiAutomationId", theme(), skin(), *processor, lookAndFeel());
        selector->setBounds (840, 4, 160, 20);
        // The picker opens as a child of this holder, so the selector needs a place in it before
        // the first click.
        holder.addAndMakeVisible (*selector);
        attachment = std::make_unique<AutomationDeviceIdAttachment> (state(), idProperty(), *selector,
                                                                     processor->getUndoManager());
        selector->onDeviceIdChange = [this] { ++idChanges; };
        selector->onDeviceChosen = [this] (int id) { chosen.push_back (id); };
        selector->onNoDevices = [this] { ++noDevices; };
    }

    // The attachment refers to the selector and so goes first. The pump then lets messages that
    // are still waiting run while the fixture's other members exist.
    ~DeviceSelectorTest() override
    {
        attachment.reset();
        selector.reset();
        pumpMessages();
    }

    static const juce::Identifier& idProperty() { return familyMember (Family::automationDeviceId, 1); }
    static const juce::Identifier& nameProperty() { return familyMember (Family::automationDeviceInfo, 1); }

    juce::String caption() const { return selector->getCaptionButton().getCaption(); }
    // Asking for the colour also switches the caption button to active, and it stays that way
    // afterwards.
    juce::Colour captionColour() const
    {
        // Off and active: the colour the caption is drawn in while released.
        selector->getCaptionButton().setUIState (true);
        return selector->getCaptionButton().getStateTextColour();
    }

    /** Clicks the caption and picks the device in the picker's row, as a click on the row does. */
    void choose (int deviceId)
    {
        selector->getCaptionButton().triggerClick();
        ASSERT_TRUE (pumpMessages());
        auto* box = selector->getPopupBox();
        ASSERT_NE (box, nullptr);
        auto* picker = dynamic_cast<PopupContentMidiDevices*> (&box->getContent());
        ASSERT_NE (picker, nullptr);

        // The row is looked up by its id, since the position depends on what the picker shows. -1
        // stands for not found and stops the helper before it activates a wrong row.
        int row = -1;
        for (size_t i = 0; i < picker->getShownRows().size(); ++i)
            if (picker->getShownRows()[i].deviceId == deviceId)
                row = (int)i;
        ASSERT_GE (row, 0);
        picker->getModel().onRowActivated (row);
        // The box closes through the message loop. Waiting for it here lets a test call choose
        // again at once.
        ASSERT_TRUE (pumpMessagesUntil ([this] { return selector->getPopupBox() == nullptr; }));
    }

    TestDialogHolder holder;
    std::unique_ptr<UIAutomationDeviceId> selector;
    std::unique_ptr<AutomationDeviceIdAttachment> attachment;
    int idChanges = 0;
    int noDevices = 0;
    std::vector<int> chosen;
};
} // namespace

// With an empty table the click must end in onNoDevices and not in an empty picker.
TEST_F (DeviceSelectorTest, WithoutDevicesAClickAsksForOneAndOpensNothing)
{
    EXPECT_EQ (caption(), "select midi device");
    EXPECT_EQ (captionColour(), theme().getColour ("fontcolor-light-light-enabled"));

    selector->getCaptionButton().triggerClick();
    ASSERT_TRUE (pumpMessages());

    EXPECT_EQ (noDevices, 1);
    EXPECT_EQ (selector->getPopupBox(), nullptr);
}

// The choice writes to the tree, and the tree reports back to the selector. The counts make sure
// that this round trip does not announce the same id twice.
TEST_F (DeviceSelectorTest, ChoosingADeviceWritesBothPropertiesAndCallsBackOnce)
{
    addDevices ({ { 1, "keys" }, { 2, "Poly Synth" } });

    choose (2);

    EXPECT_EQ ((int)state().getProperty (idProperty()), 2);
    EXPECT_EQ (state().getProperty (nameProperty()).toString(), "Poly Synth");
    EXPECT_EQ (selector->getDeviceId(), 2);
    EXPECT_EQ (caption(), "Poly Synth");
    EXPECT_EQ (captionColour(), theme().getColour ("ACCENTCOLOR_1_ENABLED"));
    EXPECT_EQ (chosen, (std::vector<int> { 2 }));
    EXPECT_EQ (idChanges, 1);
    EXPECT_EQ (noDevices, 0);
}

TEST_F (DeviceSelectorTest, ChoosingTheSameDeviceAgainOnlyRewritesItsName)
{
    addDevices ({ { 2, "Poly Synth" } });
    choose (2);

    // Renamed elsewhere meanwhile.
    exec ("UPDATE MidiTargetDevices SET DeviceName = 'Mono' WHERE DeviceId = 2;");
    std::vector<int> treeChanges;
    struct Watch : juce::ValueTree::Listener
    {
        std::function<void (const juce::Identifier&)> f;
        void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier& p) override { f (p); }
    } watch;
    int idWrites = 0;
    // Counts just the notices about the id; the name is expected to change and is checked by its
    // value.
    watch.f = [&] (const juce::Identifier& p) { idWrites += p == idProperty() ? 1 : 0; };
    state().addListener (&watch);

    choose (2);
    // The watcher is a local object, so it has to leave the tree before the test ends.
    state().removeListener (&watch);

    EXPECT_EQ (idWrites, 0);
    // Still the 1 from the first choice: onDeviceIdChange needs a different id, while
    // onDeviceChosen answers each choice, as the two entries below show.
    EXPECT_EQ (idChanges, 1);
    EXPECT_EQ (chosen, (std::vector<int> { 2, 2 }));
    EXPECT_EQ (state().getProperty (nameProperty()).toString(), "Mono");
    EXPECT_TRUE (selector->isDeviceFound());
}

TEST_F (DeviceSelectorTest, EscapeInThePickerChangesNothing)
{
    addDevices ({ { 1, "keys" } });
    selector->getCaptionButton().triggerClick();
    ASSERT_TRUE (pumpMessages());
    auto* box = selector->getPopupBox();
    ASSERT_NE (box, nullptr);
    auto* picker = dynamic_cast<PopupContentMidiDevices*> (&box->getContent());
    ASSERT_NE (picker, nullptr);

    // The key goes to the filter box inside the picker, and the whole popup has to close from
    // there.
    EXPECT_TRUE (pressKey (picker->getFilterBox(), juce::KeyPress (juce::KeyPress::escapeKey)));
    ASSERT_TRUE (pumpMessagesUntil ([this] { return selector->getPopupBox() == nullptr; }));

    EXPECT_EQ (selector->getDeviceId(), 0);
    EXPECT_TRUE (chosen.empty());
    EXPECT_EQ ((int)state().getProperty (idProperty()), 0);
}

TEST_F (DeviceSelectorTest, DeletingTheSelectedDeviceMarksItMissingAndLeavesTheTreeAlone)
{
    addDevices ({ { 1, "keys" }, { 2, "drums" } });
    choose (1);

    // A notice about another device's id must leave the caption as it is.
    MidiDeviceDeleted::notify (2);
    EXPECT_EQ (caption(), "keys");

    // The row for device 1 is still in the table, so the mark comes from the notice itself and not
    // from a new lookup. The tree keeps the plain name without the question marks.
    MidiDeviceDeleted::notify (1);
    EXPECT_EQ (caption(), "keys ???");
    EXPECT_EQ (captionColour(), theme().getColour ("ACCENTCOLOR_3_ENABLED"));
    EXPECT_EQ ((int)state().getProperty (idProperty()), 1);
    EXPECT_EQ (state().getProperty (nameProperty()).toString(), "keys");
    EXPECT_EQ (selector->getDeviceId(), 1);
}

// The id property holds 1 before and after the second choice, so no id change can refresh the
// caption. The choice itself has to clear the missing mark and take the new name.
TEST_F (DeviceSelectorTest, ADeletedIdGivenToANewDeviceShowsTheNewNameOnceChosen)
{
    addDevices ({ { 1, "old synth" } });
    choose (1);
    exec ("DELETE FROM MidiTargetDevices WHERE DeviceId = 1;");
    MidiDeviceDeleted::notify (1);
    ASSERT_EQ (caption(), "old synth ???");

    addDevices ({ { 1, "new synth" } });
    choose (1);

    EXPECT_EQ (caption(), "new synth");
    EXPECT_TRUE (selector->isDeviceFound());
    EXPECT_EQ (captionColour(), theme().getColour ("ACCENTCOLOR_1_ENABLED"));
}

TEST_F (DeviceSelectorTest, AnIdFromTheTreeIsLookedUpAndAnUnknownOneShowsTheStoredName)
{
    addDevices ({ { 4, "keys" } });

    // The name is written first, so it is already there when the id arrives and its lookup finds
    // nothing.
    state().setProperty (nameProperty(), "gone device", nullptr);
    state().setProperty (idProperty(), 9, nullptr);
    EXPECT_EQ (selector->getDeviceId(), 9);
    EXPECT_EQ (caption(), "gone device ???");
    EXPECT_EQ (captionColour(), theme().getColour ("ACCENTCOLOR_3_ENABLED"));
    // A change that comes from the tree counts like one made by hand: 9, 4 and 0 make the three
    // calls expected at the end.
    EXPECT_EQ (idChanges, 1);

    state().setProperty (nameProperty(), "keys", nullptr);
    state().setProperty (idProperty(), 4, nullptr);
    EXPECT_EQ (caption(), "keys");

    state().setProperty (idProperty(), 0, nullptr);
    // The name property still holds "keys", but id 0 means no device and shows the prompt.
    EXPECT_EQ (caption(), "select midi device");
    EXPECT_EQ (idChanges, 3);
}

TEST_F (DeviceSelectorTest, ThePickerOpensAtTheCaptionWithTheCurrentDeviceSelected)
{
    addDevices ({ { 1, "a" }, { 5, "b" }, { 7, "c" } });
    choose (5);

    selector->getCaptionButton().triggerClick();
    ASSERT_TRUE (pumpMessages());
    auto* box = selector->getPopupBox();
    ASSERT_NE (box, nullptr);
    EXPECT_EQ (box->getParentComponent(), &holder);
    EXPECT_EQ (box->getTargetArea(), juce::Rectangle<int> (840, 4, 160, 20));
    auto* picker = dynamic_cast<PopupContentMidiDevices*> (&box->getContent());
    ASSERT_NE (picker, nullptr);
    // Device 5 is the second of three rows, and rows count from 0.
    EXPECT_EQ (picker->getTable().getSelectedRow(), 1);

    // The selector going first takes its box with it, and nobody is called back.
    attachment.reset();
    selector.reset();
    // The holder had two children, the selector and the box; none may be left. The chosen list
    // below still holds just the 5 from the first choice.
    ASSERT_TRUE (pumpMessagesUntil ([&] { return holder.getNumChildComponents() == 0; }));
    EXPECT_EQ (chosen, (std::vector<int> { 5 }));
}

TEST (MidiDeviceDeletedList, TellsTheLastAddedFirstAndLetsAListenerLeaveDuringTheCall)
{
    struct Recorder : MidiDeviceDeleted::Listener
    {
        Recorder (std::vector<int>& l, int t) : log (l), tag (t) {}
        void midiDeviceDeleted (int id) override
        {
            // Puts the listener and the device into one number: 304 is listener 3 hearing about
            // device 4.
            log.push_back (tag * 100 + id);
            if (leave)
                MidiDeviceDeleted::removeListener (this);
        }
        std::vector<int>& log;
        int tag;
        bool leave = false;
    };

    // The list is shared by the whole program, so the test compares with the count it found and
    // does not expect 0.
    const int before = MidiDeviceDeleted::getNumListeners();
    std::vector<int> log;
    Recorder a (log, 1), b (log, 2), c (log, 3);
    MidiDeviceDeleted::addListener (&a);
    MidiDeviceDeleted::addListener (&b);
    // Added twice but called once: 204 appears a single time in the log.
    MidiDeviceDeleted::addListener (&b);
    MidiDeviceDeleted::addListener (&c);
    // b leaves while the first notice is under way. a, which comes after it, must still be reached
    // (104), and the second notice goes to c and a only.
    b.leave = true;

    MidiDeviceDeleted::notify (4);
    MidiDeviceDeleted::notify (5);
    EXPECT_EQ (log, (std::vector<int> { 304, 204, 104, 305, 105 }));

    // b has already removed itself. The other two are locals and must not stay in a list that
    // outlives them.
    MidiDeviceDeleted::removeListener (&a);
    MidiDeviceDeleted::removeListener (&c);
    EXPECT_EQ (MidiDeviceDeleted::getNumListeners(), before);
}
