/*
 * Drives the MIDI controllers dialog against a real product database and checks its device list,
 * controller names, filters, deletion question, focus and layout. A test seeds devices, calls
 * open() to build the dialog over the holder, then acts through buttons, table models or direct
 * calls. Results are read twice where it matters: from the dialog's own lists and from the rows
 * midiTargets returns. Clicks, header sorts and delayed focus arrive through the message loop, so
 * a pump must come before their results are read, while setCellText and a question box's onResult
 * take effect before they return.
 */
#include "editor/automation/UIAutomationDeviceId.h"
#include "editor/dialogs/UIDialogMidiControllers.h"
#include "editor/window/VarnixAudioProcessorEditor.h"
#include "editor/automation/MidiTargetTestSupport.h"
#include "gui/GuiTestSupport.h"
#include "storage/ProductDatabaseTestSupport.h"
#include "storage/DatabaseVarnix.h"
#include "storage/Environment.h"
#include "storage/MidiTargets.h"
#include "widgets/LookAndFeelBase.h"

#include <gtest/gtest.h>

using namespace varnix;
using namespace varnix::test;

namespace
{
// Owns what the dialog borrows. The processor, message box context and status bar are handed over
// by reference or pointer, so they must outlive it; dialog and window are therefore declared after
// holder, statusBar and context, and new members that the dialog refers to belong above it.
class MidiControllersDialogTest : public GuiProcessorTest
{
protected:
    MidiControllersDialogTest()
    {
        makeProcessor();
        context = std::make_unique<MessageBoxContext> (processor->getTheme(), processor->getSkinDrawables());
        // Boxes opened through this context become children of the holder, not of the dialog,
        // which is why the deletion test counts the holder's children.
        context->setParent (&holder);
    }

    ~MidiControllersDialogTest() override
    {
        // The window was built around the holder, so it goes first, then the dialog inside that
        // holder. The last pump delivers messages still queued while the fixture's members exist.
        window.reset();
        dialog.reset();
        pumpMessages();
    }

    static void exec (const juce::String& sql) { execOnProductDatabase (sql); }
    static void addDevices (const std::vector<std::pair<int, juce::String>>& devices) { addMidiTargetDevices (devices); }

    static juce::String storedName (int device, int controller)
    {
        const auto names = midiTargets::readParameterNames (device);
        if (names.has_value())
            for (const auto& row : *names)
                if (row.parameterNumber == controller)
                    return row.name;
        return "<none>";
    }

    /** The dialog over the editor-sized holder, once the headers' first sort notices have
        arrived; on the desktop when a test needs focus. */
    UIDialogMidiControllers& open (int initialDevice = 0, bool onDesktop = false)
    {
        // The close callback only counts. The dialog stays alive after its close button is used,
        // and the test remains in charge of destroying it.
        dialog = std::make_unique<UIDialogMidiControllers> (
            "dialogMidiController", *processor, processor->getTheme(), processor->getSkinDrawables(),
            processor->getLookAndFeelBase(), *context, [this] { ++closes; }, &statusBar, initialDevice);
        dialog->setBounds (holder.getLocalBounds());
        holder.addAndMakeVisible (*dialog);
        // JUCE gives keyboard focus only to components that have a native window behind them, so
        // focus tests need the holder on the desktop; the others do without.
        if (onDesktop)
            window = std::make_unique<DesktopWindow> (holder);
        // EXPECT rather than ASSERT, because a fatal GoogleTest assertion returns without a value
        // and cannot be used in a function that returns a reference.
        EXPECT_TRUE (pumpMessages());
        return *dialog;
    }

    // Keeps the order of the visible rows, so comparing the result checks the filter and the sort
    // together.
    std::vector<int> shownDeviceIds() const
    {
        std::vector<int> ids;
        for (const auto& d : dialog->getShownDevices())
            ids.push_back (d.deviceId);
        return ids;
    }

    // Pumps after the change so that whatever the box posts has been handled before the caller
    // looks at the lists.
    void setFilter (UITextBox& box, const juce::String& text)
    {
        box.setText (text, true);
        EXPECT_TRUE (pumpMessages());
    }

    TestDialogHolder holder;
    StatusBarHandler statusBar;
    std::unique_ptr<MessageBoxContext> context;
    std::unique_ptr<UIDialogMidiControllers> dialog;
    std::unique_ptr<DesktopWindow> window;
    int closes = 0;
};

// Collects the ids of deletion notices in the order they arrive. The listener list is reached
// through static functions and outlasts a test, so the destructor must take this object out again
// or a dangling pointer would stay behind.
struct DeletionRecorder : MidiDeviceDeleted::Listener
{
    DeletionRecorder() { MidiDeviceDeleted::addListener (this); }
    ~DeletionRecorder() override { MidiDeviceDeleted::removeListener (this); }
    void midiDeviceDeleted (int id) override { ids.push_back (id); }
    std::vector<int> ids;
};
} // namespace

TEST_F (MidiControllersDialogTest, AnEmptyDatabaseOffersOnlyAddWhichCreatesDeviceOneAndOpensItsName)
{
    VARNIX_REQUIRE_DISPLAY();
    auto& d = open (0, true);

    EXPECT_EQ (d.getDeviceTable().getNumRows(), 0);
    EXPECT_EQ (d.getParameterTable().getNumRows(), 0);
    EXPECT_FALSE (d.getRemoveButton().isEnabled());
    // The templates exist without any device: controllers 1 to 127, with controller n at index n -
    // 1. The table stays empty until a device is shown.
    EXPECT_EQ (d.getParameterTemplates().size(), 127u);

    // The filter box takes the focus 100 ms after the first paint; then add.
    d.repaint();
    // Waiting for this first matters: a focus grab that came after the click would take the focus
    // away from the name editor the click opens.
    ASSERT_TRUE (pumpMessagesUntil ([&] { return d.getDeviceFilter().hasKeyboardFocus (false); }));
    d.getAddButton().triggerClick();
    ASSERT_TRUE (pumpMessages());

    EXPECT_EQ (shownDeviceIds(), (std::vector<int> { 1 }));
    EXPECT_EQ (midiTargets::readDeviceName (1), "");
    EXPECT_EQ (d.getDeviceTable().getSelectedRow(), 0);
    EXPECT_TRUE (d.getRemoveButton().isEnabled());
    EXPECT_EQ (d.getShownDeviceId(), 1);
    EXPECT_EQ (d.getParameterTable().getNumRows(), 127);

    // The table creates cell components only for rows on screen, so the result can be null and is
    // checked before use.
    auto* label = dynamic_cast<juce::Label*> (d.getDeviceTable().getCellComponent (DevicesModel::nameColumn, 0));
    ASSERT_NE (label, nullptr);
    ASSERT_TRUE (label->isBeingEdited());

    // Typing the name and Return renames the device.
    auto* editor = label->getCurrentTextEditor();
    ASSERT_NE (editor, nullptr);
    // The outer spaces are trimmed on the way to the database and the inner one is kept: "  My
    // Synth " becomes "My Synth".
    editor->setText ("  My Synth ");
    EXPECT_TRUE (pressKey (*editor, juce::KeyPress (juce::KeyPress::returnKey)));
    // Polls because the rename may finish only in a later message, not inside the key press.
    ASSERT_TRUE (pumpMessagesUntil ([] { return midiTargets::readDeviceName (1) == "My Synth"; }));
    EXPECT_EQ (d.getAllDevices()[0].name, "My Synth");

    renderAndSave (holder, 1.0f, "midi_controllers_dialog_new_device");
}

// Controller 74 is expected at index 73 and controller 7, the standard volume, at index 6, both in
// the templates and in the unfiltered, unsorted list shown.
TEST_F (MidiControllersDialogTest, TheInitialDeviceIsSelectedWithItsNamesOrElseTheFirstRow)
{
    addDevices ({ { 1, "keys" }, { 2, "bass" }, { 3, "drums" } });
    ASSERT_TRUE (midiTargets::storeParameterName (3, 74, "cutoff"));

    auto& d = open (3);
    EXPECT_EQ (d.getSelectedDeviceId(), 3);
    EXPECT_EQ (d.getShownDeviceId(), 3);
    EXPECT_EQ (d.getParameterTemplates()[73].name, "cutoff");
    EXPECT_EQ (d.getShownParameters()[73].name, "cutoff");
    EXPECT_EQ (d.getShownParameters()[6].standardName, "volume");
    // Sorted by name once the first notice arrived: bass, drums, keys.
    EXPECT_EQ (shownDeviceIds(), (std::vector<int> { 2, 3, 1 }));
    EXPECT_EQ (d.getDeviceTable().getSelectedRow(), 1);

    renderAndSave (holder, 1.0f, "midi_controllers_dialog");

    // Neither 0 nor 9 is the id of a stored device, so both take the fallback to the first row.
    for (int initial : { 0, 9 })
    {
        SCOPED_TRACE (initial);
        // Without this reset the assignment in open() would build the new dialog while the old one
        // still sat in the holder, since a unique_ptr drops its old object only after the new one
        // exists.
        dialog.reset();
        auto& other = open (initial);
        // Before the sort the first row was the database's first: "bass".
        EXPECT_EQ (other.getSelectedDeviceId(), 2);
    }
}

// The names differ in case on purpose. The database puts capitals before small letters, the table
// ignores case, so the sort really moves rows and a selection remembered by row number would end
// up on another device.
TEST_F (MidiControllersDialogTest, ASortKeepsTheSelectedDeviceAndNamesGoToIt)
{
    addDevices ({ { 1, "Zeta" }, { 2, "alpha" }, { 3, "Beta" } });
    // The database's order: Beta, Zeta, alpha; Zeta (row 1) is selected first.
    auto& d = open (1);

    // After the sort: alpha, Beta, Zeta. Row 1 would be Beta; Zeta stays selected.
    EXPECT_EQ (shownDeviceIds(), (std::vector<int> { 2, 3, 1 }));
    EXPECT_EQ (d.getSelectedDeviceId(), 1);
    EXPECT_EQ (d.getShownDeviceId(), 1);

    // Row 9 is controller 10. The name must go to device 1, the one selected; a lookup by the old
    // row number 1 would now find device 3, which the second check rules out.
    d.getParametersModel().setCellText (ParametersModel::nameColumn, 9, "pan knob", nullptr);
    EXPECT_EQ (storedName (1, 10), "pan knob");
    EXPECT_EQ (storedName (3, 10), "<none>");

    // A header click turns the direction; the selection follows the device again.
    d.getDeviceTable().getHeader().setSortColumnId (DevicesModel::nameColumn, false);
    ASSERT_TRUE (pumpMessages());
    EXPECT_EQ (shownDeviceIds(), (std::vector<int> { 1, 3, 2 }));
    EXPECT_EQ (d.getSelectedDeviceId(), 1);

    // The controller table sorts by any of its columns.
    d.getParameterTable().getHeader().setSortColumnId (ParametersModel::nameColumn, false);
    ASSERT_TRUE (pumpMessages());
    EXPECT_EQ (d.getShownParameters()[0].parameterNumber, 10);
}

TEST_F (MidiControllersDialogTest, ADeviceAddedWhileFilteredComesAtTheEndUntilTheFilterChanges)
{
    addDevices ({ { 1, "keys" }, { 2, "bass" } });
    auto& d = open();

    setFilter (d.getDeviceFilter(), "keys");
    EXPECT_EQ (shownDeviceIds(), (std::vector<int> { 1 }));

    // Id 0 asks for a new device, and the return value is the id it was given. "new" does not
    // match the filter "keys", yet its row is shown so that the user can see what was just added.
    EXPECT_EQ (d.storeDevice (0, "new"), 3);
    EXPECT_EQ (shownDeviceIds(), (std::vector<int> { 1, 3 }));

    // Any new filter text rebuilds the list from all devices: "key" drops device 3, and clearing
    // the box brings all three back in sorted order, bass, keys, new.
    setFilter (d.getDeviceFilter(), "key");
    EXPECT_EQ (shownDeviceIds(), (std::vector<int> { 1 }));
    setFilter (d.getDeviceFilter(), "");
    EXPECT_EQ (shownDeviceIds(), (std::vector<int> { 2, 1, 3 }));
}

TEST_F (MidiControllersDialogTest, TheRemoveButtonFollowsTheSelection)
{
    addDevices ({ { 1, "keys" }, { 2, "bass" } });
    auto& d = open (1);
    EXPECT_TRUE (d.getRemoveButton().isEnabled());

    // bass, keys: keys is row 1; a filter with one row drops the selection.
    setFilter (d.getDeviceFilter(), "bass");
    // The old selection was row 1, which a list of one row no longer has. Id 0 means no device,
    // and the button and the controller table follow from that in the same step.
    EXPECT_EQ (d.getSelectedDeviceId(), 0);
    EXPECT_FALSE (d.getRemoveButton().isEnabled());
    EXPECT_EQ (d.getShownDeviceId(), 0);
    EXPECT_EQ (d.getParameterTable().getNumRows(), 0);

    // Without a device the controller filter shows nothing and nothing can be named.
    setFilter (d.getParameterFilter(), "7");
    EXPECT_EQ (d.getParameterTable().getNumRows(), 0);
    // With no device shown this call must store nothing, not even under device id 0.
    d.storeParameterName (7, "lost");
    EXPECT_EQ (storedName (0, 7), "<none>");

    // Selecting a row acts at once, without a pump. Had the filter "7" survived, only the 22
    // controller numbers containing a 7 would be listed instead of 127.
    d.getDeviceTable().selectRow (0);
    EXPECT_TRUE (d.getRemoveButton().isEnabled());
    EXPECT_EQ (d.getShownDeviceId(), 2);
    EXPECT_EQ (d.getParameterTable().getNumRows(), 127); // the device's choice clears the filter
}

TEST_F (MidiControllersDialogTest, FiltersUseEveryWordForDevicesAndTheFirstForControllers)
{
    addDevices ({ { 3, "ABC 120" }, { 12, "abacus" }, { 5, "synth" } });
    ASSERT_TRUE (midiTargets::storeParameterName (3, 3, "filter 7"));
    auto& d = open (3);

    // Only "7" counts; with "zzz" applied too nothing would match. Numbers containing a 7 are 7,
    // 17 to 67 (7 in all), 70 to 79 (10) and 87 to 127 (5), so 22, and controller 3 joins through
    // its name "filter 7", giving 23.
    setFilter (d.getParameterFilter(), "7 zzz");
    std::vector<int> numbers;
    for (const auto& p : d.getShownParameters())
        numbers.push_back (p.parameterNumber);
    EXPECT_EQ (numbers.size(), 23u);
    EXPECT_EQ (numbers.front(), 3); // by its name
    EXPECT_EQ (numbers.back(), 127);

    // The standard names are not searched.
    setFilter (d.getParameterFilter(), "volume");
    EXPECT_TRUE (d.getShownParameters().empty());

    // abacus, ABC 120, synth
    setFilter (d.getDeviceFilter(), "  ab   12 ");
    EXPECT_EQ (shownDeviceIds(), (std::vector<int> { 12, 3 }));
    setFilter (d.getDeviceFilter(), "ab 120");
    EXPECT_EQ (shownDeviceIds(), (std::vector<int> { 3 }));
}

TEST_F (MidiControllersDialogTest, DeletingAsksFirstAndNoKeepsEverything)
{
    addDevices ({ { 1, "a" }, { 2, "b" }, { 3, "c" } });
    ASSERT_TRUE (midiTargets::storeParameterName (2, 1, "x"));
    DeletionRecorder recorder;
    auto& d = open (2);

    d.getRemoveButton().triggerClick();
    ASSERT_TRUE (pumpMessages());
    auto* box = d.getQuestionBox();
    ASSERT_NE (box, nullptr);
    EXPECT_EQ (box->getText(), "delete device 'b'?");
    EXPECT_EQ (box->getTitle(), "delete midi device");
    EXPECT_EQ (box->getIcon(), 4);
    EXPECT_EQ (box->getType(), 2);
    EXPECT_EQ (box->getParentComponent(), &holder);

    // A second question replaces the first.
    d.confirmDeleteDevice (2);
    ASSERT_NE (d.getQuestionBox(), nullptr);
    ASSERT_NE (d.getQuestionBox(), box);
    EXPECT_EQ (holder.getNumChildComponents(), 2); // the dialog and one box

    // Calls the box's result handler directly in place of a click. The dialog has already let go
    // of the box when the call returns, so the old box pointer must not be used afterwards.
    d.getQuestionBox()->onResult (UIMessageBox::resultNo);
    EXPECT_EQ (d.getQuestionBox(), nullptr);
    EXPECT_EQ (midiTargets::countDevices(), 3);
    EXPECT_TRUE (recorder.ids.empty());

    d.confirmDeleteDevice (2);
    // Yes removes the device together with its controller names and then tells the listeners, one
    // notice for each device deleted.
    d.getQuestionBox()->onResult (UIMessageBox::resultYes);
    EXPECT_EQ (d.getQuestionBox(), nullptr);
    EXPECT_FALSE (midiTargets::deviceExists (2));
    EXPECT_EQ (storedName (2, 1), "<none>");
    EXPECT_EQ (recorder.ids, (std::vector<int> { 2 }));
    EXPECT_EQ (shownDeviceIds(), (std::vector<int> { 1, 3 }));
    // The device that followed takes its place.
    EXPECT_EQ (d.getSelectedDeviceId(), 3);
    EXPECT_EQ (d.getShownDeviceId(), 3);

    // The last row goes: the new last row is selected; the only one: nothing is.
    d.confirmDeleteDevice (3);
    d.getQuestionBox()->onResult (UIMessageBox::resultYes);
    EXPECT_EQ (d.getSelectedDeviceId(), 1);
    d.confirmDeleteDevice (1);
    d.getQuestionBox()->onResult (UIMessageBox::resultYes);
    EXPECT_EQ (d.getSelectedDeviceId(), 0);
    EXPECT_FALSE (d.getRemoveButton().isEnabled());
    EXPECT_EQ (d.getParameterTable().getNumRows(), 0);
    EXPECT_EQ (recorder.ids, (std::vector<int> { 2, 3, 1 }));
}

TEST_F (MidiControllersDialogTest, FailedWritesLeaveTheListsAsTheyWere)
{
    addDevices ({ { 1, "keys" } });
    ASSERT_TRUE (midiTargets::storeParameterName (1, 5, "old"));
    DeletionRecorder recorder;
    auto& d = open (1);

    // The triggers let SQLite read as usual but abort the writes. They are created after the
    // seeding and after open(), because they would refuse the seeding as well. Controller 5
    // already has a name, so storing "new" is an update and meets the last trigger.
    exec ("create trigger refuseInsert before insert on MidiTargetDevices begin select raise(abort, 'no'); end;"
          "create trigger refuseUpdate before update on MidiTargetDevices begin select raise(abort, 'no'); end;"
          "create trigger refuseDelete before delete on MidiTargetDevices begin select raise(abort, 'no'); end;"
          "create trigger refuseName before update on MidiTargetParameters begin select raise(abort, 'no'); end;");

    d.getAddButton().triggerClick();
    ASSERT_TRUE (pumpMessages());
    EXPECT_EQ (shownDeviceIds(), (std::vector<int> { 1 }));
    EXPECT_EQ (d.getAllDevices().size(), 1u);

    // A rename through the table: the model takes the edit, the failed store puts it back.
    d.getDevicesModel().setCellText (DevicesModel::nameColumn, 0, "renamed", nullptr);
    EXPECT_EQ (d.getShownDevices()[0].name, "keys");
    EXPECT_EQ (d.getAllDevices()[0].name, "keys");
    EXPECT_EQ (midiTargets::readDeviceName (1), "keys");

    d.getParametersModel().setCellText (ParametersModel::nameColumn, 4, "new", nullptr);
    EXPECT_EQ (d.getShownParameters()[4].name, "old");
    EXPECT_EQ (storedName (1, 5), "old");

    d.confirmDeleteDevice (1);
    // The question is still asked; only the answer reaches the refused delete. No notice may go
    // out, or listeners would drop a device that still exists.
    d.getQuestionBox()->onResult (UIMessageBox::resultYes);
    EXPECT_TRUE (midiTargets::deviceExists (1));
    EXPECT_EQ (shownDeviceIds(), (std::vector<int> { 1 }));
    EXPECT_TRUE (recorder.ids.empty());
}

TEST_F (MidiControllersDialogTest, AReadOnlyDatabaseFileRefusesAddRenameAndDeleteAndTheListsStay)
{
    addDevices ({ { 1, "keys" }, { 2, "bass" } });
    ASSERT_TRUE (midiTargets::storeParameterName (1, 5, "old"));
    DeletionRecorder recorder;
    auto& d = open (1);

    const juce::File file (Environment::getDatabaseFile());
    storagetest::ScopedWriteProtection protection ({ file });
    // Some processes, such as those run as root, can write to read-only files, and then nothing
    // here would be refused. Opening the stream does not truncate the file; JUCE places it at the
    // end.
    if (juce::FileOutputStream (file).openedOk())
        GTEST_SKIP() << "this process writes into read-only files";

    // A refused insert returns -1 and leaves the selection on device 1.
    EXPECT_EQ (d.storeDevice (0, "new"), -1);
    EXPECT_EQ (d.getSelectedDeviceId(), 1);

    // After the sort row 0 is bass and row 1 is keys, so this edits device 1.
    d.getDevicesModel().setCellText (DevicesModel::nameColumn, 1, "renamed", nullptr);
    EXPECT_EQ (d.getShownDevices()[1].name, "keys");
    EXPECT_EQ (d.getAllDevices()[1].name, "keys");

    d.getParametersModel().setCellText (ParametersModel::nameColumn, 4, "new", nullptr);
    EXPECT_EQ (d.getShownParameters()[4].name, "old");

    d.confirmDeleteDevice (1);
    d.getQuestionBox()->onResult (UIMessageBox::resultYes);
    EXPECT_EQ (shownDeviceIds(), (std::vector<int> { 2, 1 }));
    EXPECT_EQ (d.getAllDevices().size(), 2u);
    EXPECT_TRUE (recorder.ids.empty());
    EXPECT_EQ (midiTargets::readDeviceName (1), "keys");
    EXPECT_EQ (storedName (1, 5), "old");
}

TEST_F (MidiControllersDialogTest, TheCaptionsFollowHighContrastAndTheCloseButtonCloses)
{
    auto& d = open();
    EXPECT_FALSE (d.isContrastOn());
    EXPECT_EQ (d.getCaptionColour(), processor->getTheme().getColour ("fontcolor-light-light-enabled"));

    // The state change reaches the dialog inside setProperty, so the colours can be checked
    // without a pump.
    state().setProperty ("highcontrastmode", true, nullptr);
    EXPECT_TRUE (d.isContrastOn());
    EXPECT_EQ (d.getCaptionColour(), processor->getTheme().getColour ("fontcolor-main-contrast"));
    state().setProperty ("highcontrastmode", false, nullptr);
    EXPECT_FALSE (d.isContrastOn());

    EXPECT_EQ (d.getCloseButton().getCaption(), "close");
    EXPECT_EQ (d.getCloseButton().getBounds(), juce::Rectangle<int> (892, 660, 80, 20));
    EXPECT_EQ (d.getDeviceTable().getBounds(), juce::Rectangle<int> (150, 210, 280, 420));
    EXPECT_EQ (d.getParameterTable().getBounds(), juce::Rectangle<int> (480, 210, 450, 420));
    EXPECT_EQ (d.getRemoveButton().getBounds(), juce::Rectangle<int> (172, 632, 20, 20));
    d.getCloseButton().triggerClick();
    ASSERT_TRUE (pumpMessages());
    EXPECT_EQ (closes, 1);
}

TEST_F (MidiControllersDialogTest, TheFilterBoxGetsTheFocusAfterTheFirstPaint)
{
    VARNIX_REQUIRE_DISPLAY();
    auto& d = open (0, true);
    renderComponent (holder);
    d.repaint();
    ASSERT_TRUE (pumpMessagesUntil ([&] { return d.getDeviceFilter().hasKeyboardFocus (false); }));
}

TEST_F (MidiControllersDialogTest, TheHeadersMidiButtonOpensTheDialogOnce)
{
    // This test uses the editor's own dialog, not the fixture's, and so checks the wiring from the
    // header button to the dialog and back.
    std::unique_ptr<VarnixAudioProcessorEditor> editor (
        dynamic_cast<VarnixAudioProcessorEditor*> (createVarnixEditor (*processor)));
    ASSERT_NE (editor, nullptr);
    auto* midi = dynamic_cast<juce::Button*> (editor->findHeaderWidget ("uiMidi"));
    ASSERT_NE (midi, nullptr);

    midi->triggerClick();
    ASSERT_TRUE (pumpMessages());
    auto* opened = dynamic_cast<UIDialogMidiControllers*> (editor->getCurrentDialog());
    ASSERT_NE (opened, nullptr);
    EXPECT_EQ (opened->getName(), "dialogMidiController");
    EXPECT_EQ (opened->getBounds(), editor->getLocalBounds());

    // Asking again while the dialog is open must keep the same object, so edits in progress are
    // not lost.
    editor->showMidiControllersDialog (0);
    EXPECT_EQ (editor->getCurrentDialog(), opened);

    // Here closing really removes the dialog from the editor, so the opened pointer must not be
    // followed after the pump.
    opened->getCloseButton().triggerClick();
    ASSERT_TRUE (pumpMessages());
    EXPECT_EQ (editor->getCurrentDialog(), nullptr);
    EXPECT_FALSE (editor->isDialogOpen());
    // The editor works on the fixture's processor and has to go before it.
    editor.reset();
    pumpMessages();
}

TEST_F (MidiControllersDialogTest, DeletedOnTheDesktopWhileANameIsTypedKeepsItAndLeavesNoFocusBehind)
{
    VARNIX_REQUIRE_DISPLAY();
    auto& d = open (0, true);
    d.repaint();
    ASSERT_TRUE (pumpMessagesUntil ([&] { return d.getDeviceFilter().hasKeyboardFocus (false); }));

    // A new device's name, typed through the window without Return.
    d.getAddButton().triggerClick();
    ASSERT_TRUE (pumpMessages());
    auto* label = dynamic_cast<juce::Label*> (d.getDeviceTable().getCellComponent (DevicesModel::nameColumn, 0));
    ASSERT_NE (label, nullptr);
    ASSERT_TRUE (label->isBeingEdited());
    // The keys go to the window instead of the editor, so they arrive only if the name editor
    // really has the focus.
    for (auto c : juce::String ("abc"))
        window->keyPress (juce::KeyPress ((int)c, {}, c));
    ASSERT_EQ (label->getCurrentTextEditor()->getText(), "abc");

    // The dialog goes while attached and showing: its table's rows must not keep the focus.
    dialog.reset();
    ASSERT_TRUE (pumpMessages());

    EXPECT_EQ (midiTargets::readDeviceName (1), "abc");
    // The name is streamed only if the check fails, and it fails only for a focused component
    // other than the holder, so the pointer is not null there.
    auto* focused = juce::Component::getCurrentlyFocusedComponent();
    EXPECT_TRUE (focused == nullptr || focused == &holder) << focused->getName();
}
