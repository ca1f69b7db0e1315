// A host deletes the editor whenever it closes the window (a project closed, another track
// chosen, the mixer hidden), whatever the user is doing in it. Each row brings a dialog,
// question, popup or drag of the editor into a state of use through the window, as a user's
// mouse and keys do, and then deletes the editor as the host's wrapper does: the process
// must live on, and what the user typed or started ends as a click elsewhere ends it.

#include "editor/dialogs/GlobalDialogTestSupport.h"

#include "editor/automation/MidiTargetModels.h"
#include "editor/automation/MidiTargetPickers.h"
#include "editor/automation/UIAutomationHeader.h"
#include "editor/automation/UIAutomationRow.h"
#include "editor/dialogs/MappingTable.h"
#include "editor/dialogs/UIDialogMapping.h"
#include "editor/dialogs/UIDialogMidiControllers.h"
#include "editor/steps/UIChordEditor.h"
#include "editor/steps/UIStep.h"
#include "editor/steps/UIStepMaster.h"
#include "editor/window/UIPatternControl.h"
#include "editor/window/VarnixAudioProcessorEditor.h"
#include "state/StateIdentifiers.h"
#include "storage/MidiTargets.h"
#include "widgets/PopupBox.h"
#include "widgets/UIFader.h"

using namespace varnix;
using varnix::test::DesktopWindow;
using varnix::test::pumpMessages;
using varnix::test::pumpMessagesUntil;

namespace
{
// Searches depth first, the root itself included, and returns the first match in child order or
// null. Hidden components count too, so a caller that needs a visible one checks isShowing().
template <typename Type>
Type* findFirst (juce::Component& root)
{
    if (auto* found = dynamic_cast<Type*> (&root))
        return found;
    for (auto* child : root.getChildren())
        if (auto* found = findFirst<Type> (*child))
            return found;
    return nullptr;
}

// Declared ahead because the two types need each other: the row's functions take the fixture, and
// the fixture takes the row as its test parameter.
class EditorDeletionTest;

/** One state of use: brings the open editor into it (asserting that it got there) and,
    once the editor is gone, checks what the state left behind. */
struct DeletionRow
{
    // Becomes part of the test's name, so it must be unique among the rows and free of spaces and
    // punctuation.
    const char* name;
    std::function<void (EditorDeletionTest&)> enter;
    std::function<void (EditorDeletionTest&)> afterDeletion;
};

/** The editor inside a frame on the desktop, as a host's plug-in window holds it: the editor
    is a child of the window's own component, which stays while the editor goes. */
class EditorDeletionTest : public varnix::test::GlobalDialogTest,
                           public ::testing::WithParamInterface<DeletionRow>
{
public:
    using GlobalDialogTest::processor;

    // A row that failed on its way in still has its editor here. The editor goes before the window
    // that shows it, and the last pump delivers calls they posted while the processor, which
    // belongs to the base class, still exists.
    ~EditorDeletionTest() override
    {
        editor.reset();
        window.reset();
        pumpMessages();
    }

    void openEditor()
    {
        start (Edition::standalone);
        // The cast gives null if the factory returns another type. The ASSERT then ends
        // openEditor() only, which is why the test checks `editor` again.
        editor.reset (dynamic_cast<VarnixAudioProcessorEditor*> (createVarnixEditor (*processor)));
        ASSERT_NE (editor, nullptr);
        // With the same size and the editor at the frame's origin, a point in the frame is also a
        // point in the editor; showAutomationRow() relies on this.
        frame.setSize (editor->getWidth(), editor->getHeight());
        frame.addAndMakeVisible (*editor);
        window = std::make_unique<DesktopWindow> (frame);
        ASSERT_TRUE (pumpMessages());
    }

    juce::Point<float> centreOf (juce::Component& c) const
    {
        return frame.getLocalPoint (&c, c.getLocalBounds().getCentre()).toFloat();
    }

    void click (juce::Component& c) { window->click (centreOf (c)); }

    /** A press and release of the right button, as a context click. */
    void rightClick (juce::Component& c)
    {
        window->mouseDown (centreOf (c), juce::ModifierKeys::rightButtonModifier);
        window->mouseUp (centreOf (c));
    }

    /** The popup box that the last action opened in the host's window; null when none. */
    PopupBox* openedPopup()
    {
        // Pumps first, as a popup may open through a posted call, and searches from the frame,
        // since a popup need not be a child of the editor.
        EXPECT_TRUE (pumpMessages());
        return findFirst<PopupBox> (frame);
    }

    void type (const juce::String& text)
    {
        // The keys go to the window and not to a component, so the text lands wherever the
        // keyboard focus is; callers must have set it first.
        for (auto character : text)
            window->keyPress (juce::KeyPress ((int)character, juce::ModifierKeys(), character));
        // A text field tells of its change through a posted message.
        EXPECT_TRUE (pumpMessages());
    }

    template <typename Dialog>
    Dialog& openDialog (std::function<void()> show)
    {
        show();
        auto* dialog = dynamic_cast<Dialog*> (editor->getCurrentDialog());
        EXPECT_NE (dialog, nullptr);
        // The dialogs hand the focus to their filter 100 ms after their first paint.
        dialog->repaint();
        EXPECT_TRUE (pumpMessages());
        return *dialog;
    }

    UIDialogMidiControllers& openMidiControllers()
    {
        auto& d = openDialog<UIDialogMidiControllers> ([this] { editor->showMidiControllersDialog (0); });
        // Typing before the delayed focus arrives would miss the filter, so this waits for it.
        EXPECT_TRUE (pumpMessagesUntil ([&d] { return d.getDeviceFilter().hasKeyboardFocus (false); }));
        return d;
    }

    UIDialogMapping& openMapping()
    {
        auto& d = openDialog<UIDialogMapping> ([this] { editor->showMappingDialog(); });
        EXPECT_TRUE (pumpMessagesUntil ([&d] { return d.getFilterBox().hasKeyboardFocus (false); }));
        return d;
    }

    UiTableCellMapping* mappingCell (UIDialogMapping& d, int column, int row)
    {
        // Null when the table has no component for that cell, as with a row outside the visible
        // part, or when the cell is of another type.
        return dynamic_cast<UiTableCellMapping*> (d.getTable().getCellComponent (column, row));
    }

    /** Hovers the cell's row and clicks its "map" button, as the mouse does. */
    void clickMap (UIDialogMapping& d, int column, int row)
    {
        auto* cell = mappingCell (d, column, row);
        ASSERT_NE (cell, nullptr);
        // The button shows only while the mouse is over the row, so the move must be delivered
        // before the click.
        window->mouseMove (centreOf (*cell));
        ASSERT_TRUE (pumpMessages());
        ASSERT_TRUE (cell->getMapButton().isShowing());
        click (cell->getMapButton());
        ASSERT_TRUE (pumpMessages());
    }

    /** The automation page through its tab, and its first row. */
    UIAutomationRow& showAutomationRow()
    {
        // A fixed point in the frame, so a change of the editor's layout can move the tab away
        // from it; the isShowing() check below then fails.
        window->click ({ 161.0f, 87.0f });
        EXPECT_TRUE (pumpMessages());
        auto* row = editor->getAutomationRow (1);
        EXPECT_NE (row, nullptr);
        EXPECT_TRUE (row->isShowing());
        return *row;
    }

    juce::Label* nameLabel (juce::TableListBox& table, int column, int row)
    {
        return dynamic_cast<juce::Label*> (table.getCellComponent (column, row));
    }

    // Declared first and so destroyed last: the window is built around a reference to it, and the
    // editor is its child.
    juce::Component frame;
    std::unique_ptr<DesktopWindow> window;
    std::unique_ptr<VarnixAudioProcessorEditor> editor;
};

// Runs once for each row of deletionRows: enter the state, delete the editor without pumping, look
// at what is left at that moment, then pump and look again. The order matters, since a pump in
// between would already deliver the popup's closing call.
TEST_P (EditorDeletionTest, TheHostLivesOnAndWhatWasInUseEndsCleanly)
{
    VARNIX_REQUIRE_DISPLAY();
    const auto& row = GetParam();
    openEditor();
    ASSERT_NE (editor, nullptr);

    row.enter (*this);
    // An ASSERT inside `enter` ends only that function, so without this check the test would go on
    // from a state never reached. The fixture's destructor then removes the editor.
    if (HasFatalFailure())
        return;

    // A weak reference turns null when its component is deleted, so it can still be read after the
    // pump. It is null from the start in states without a popup.
    juce::WeakReference<PopupBox> popup = findFirst<PopupBox> (frame);
    editor.reset();

    // A popup closes through a posted call, and its launcher has gone with the editor: until
    // that call arrives it is in no window, where no repaint, click or key can reach it.
    if (popup != nullptr)
    {
        EXPECT_EQ (popup->getParentComponent(), nullptr);
        EXPECT_EQ (popup->getPeer(), nullptr);
        EXPECT_FALSE (popup->isShowing());
        // A popup that stayed modal would keep input from the rest of the host's window.
        EXPECT_NE (juce::Component::getCurrentlyModalComponent(), popup.get());
    }

    ASSERT_TRUE (pumpMessages());
    EXPECT_EQ (popup.get(), nullptr);
    // The window the editor was in stays usable.
    EXPECT_TRUE (frame.isShowing());
    EXPECT_TRUE (frame.getChildren().isEmpty());

    // Comes after the pump, so that a name stored through a posted message has reached the
    // database.
    if (row.afterDeletion)
        row.afterDeletion (*this);

    // The learns of the mapping dialog never outlive it.
    EXPECT_FALSE (processor->getLearnedNotes().isCapturing());
    EXPECT_FALSE (processor->getLearnedControllers().isCapturing());
}

const DeletionRow deletionRows[] = {
    { "ControllersDialogNewDeviceNameBeingTyped",
      [] (EditorDeletionTest& t)
      {
          auto& d = t.openMidiControllers();
          // The added device opens with its name being edited, so typing can start at once. The
          // state counts on it getting id 1 and table row 0, which needs a database without
          // devices.
          t.click (d.getAddButton());
          auto* label = t.nameLabel (d.getDeviceTable(), DevicesModel::nameColumn, 0);
          ASSERT_NE (label, nullptr);
          ASSERT_TRUE (label->isBeingEdited());
          // No Return follows, so at the deletion the text exists only in the label's text editor;
          // the check afterwards expects it stored as the device's name.
          t.type ("abc");
          ASSERT_EQ (label->getCurrentTextEditor()->getText(), "abc");
      },
      [] (EditorDeletionTest&) { EXPECT_EQ (midiTargets::readDeviceName (1), "abc"); } },

    { "ControllersDialogControllerNameBeingTyped",
      [] (EditorDeletionTest& t)
      {
          auto& d = t.openMidiControllers();
          t.click (d.getAddButton());
          t.type ("synth");
          // Return ends the editing and stores the name. Waiting until the database has it makes
          // sure that device 1 exists before one of its controllers is named.
          t.window->keyPress (juce::KeyPress (juce::KeyPress::returnKey));
          ASSERT_TRUE (pumpMessagesUntil ([] { return midiTargets::readDeviceName (1) == "synth"; }));

          // Row 0 of the parameter table stands for controller number 1, which the check after the
          // deletion reads back.
          auto* label = t.nameLabel (d.getParameterTable(), ParametersModel::nameColumn, 0);
          ASSERT_NE (label, nullptr);
          label->showEditor();
          ASSERT_TRUE (label->isBeingEdited());
          t.type ("cut");
          ASSERT_EQ (label->getCurrentTextEditor()->getText(), "cut");
      },
      [] (EditorDeletionTest&)
      {
          const auto names = midiTargets::readParameterNames (1);
          ASSERT_TRUE (names.has_value());
          // Stays empty when no entry has number 1, and the comparison then fails.
          juce::String first;
          for (const auto& entry : *names)
              if (entry.parameterNumber == 1)
                  first = entry.name;
          EXPECT_EQ (first, "cut");
      } },

    { "ControllersDialogDeleteQuestionOpen",
      [] (EditorDeletionTest& t)
      {
          auto& d = t.openMidiControllers();
          t.click (d.getAddButton());
          t.type ("keep");
          t.window->keyPress (juce::KeyPress (juce::KeyPress::returnKey));
          ASSERT_TRUE (pumpMessagesUntil ([] { return midiTargets::readDeviceName (1) == "keep"; }));
          // Asks about the device stored just before, so a deletion that took the question as
          // answered with yes would lose the name "keep".
          t.click (d.getRemoveButton());
          ASSERT_NE (d.getQuestionBox(), nullptr);
      },
      // Unanswered, nothing is deleted.
      [] (EditorDeletionTest&) { EXPECT_EQ (midiTargets::readDeviceName (1), "keep"); } },

    { "ControllersDialogFilterTypedAndRowClicked",
      [] (EditorDeletionTest& t)
      {
          auto& d = t.openMidiControllers();
          t.click (d.getAddButton());
          t.type ("one");
          t.window->keyPress (juce::KeyPress (juce::KeyPress::returnKey));
          ASSERT_TRUE (pumpMessagesUntil ([] { return midiTargets::readDeviceName (1) == "one"; }));
          t.click (d.getDeviceFilter());
          // "on" still matches "one", so row 0 remains to be clicked.
          t.type ("on");
          ASSERT_TRUE (pumpMessages());
          auto* row = d.getDeviceTable().getComponentForRowNumber (0);
          ASSERT_NE (row, nullptr);
          t.click (*row);
          t.type ("x");
      },
      nullptr },

    { "MappingDialogFilterTypedCellClickedKeyTyped",
      [] (EditorDeletionTest& t)
      {
          auto& d = t.openMapping();
          t.type ("pattern 1");
          ASSERT_EQ (d.getFilterBox().getText(), "pattern 1");
          // The typed text must also have reached the table, since the cell below is taken from
          // the filtered rows.
          ASSERT_EQ (d.getFilteredRows().size(), 8u);
          auto* cell = t.mappingCell (d, 5, 0);
          ASSERT_NE (cell, nullptr);
          // Twice, away from its buttons, then a key.
          const auto left = t.frame.getLocalPoint (cell, juce::Point<int> (10, cell->getHeight() / 2)).toFloat();
          t.window->click (left);
          t.window->click (left);
          t.type ("x");
          ASSERT_TRUE (pumpMessages());
      },
      nullptr },

    { "MappingDialogNoteLearnCountingDown",
      [] (EditorDeletionTest& t)
      {
          auto& d = t.openMapping();
          // Column 5 starts a learn of notes, as the capture below shows; column 3, used in the
          // next state, starts one of controllers.
          t.clickMap (d, 5, 0);
          ASSERT_TRUE (t.processor->getLearnedNotes().isCapturing());
      },
      nullptr },

    { "MappingDialogLearnStoppedThenControllerLearn",
      [] (EditorDeletionTest& t)
      {
          auto& d = t.openMapping();
          t.clickMap (d, 5, 0);
          // The second click on the same button ends the learn, so the one started next in column
          // 3 is the only one running at the deletion.
          t.clickMap (d, 5, 0);
          ASSERT_FALSE (t.processor->getLearnedNotes().isCapturing());
          t.clickMap (d, 3, 0);
          ASSERT_TRUE (t.processor->getLearnedControllers().isCapturing());
      },
      nullptr },

    { "MappingDialogQuestionOpen",
      [] (EditorDeletionTest& t)
      {
          auto& d = t.openMapping();
          auto* clearNotes = d.getButton ("uiClearNotes");
          ASSERT_NE (clearNotes, nullptr);
          t.click (*clearNotes);
          ASSERT_NE (d.getMessageBox(), nullptr);
      },
      nullptr },

    { "SettingsDialogOpen",
      [] (EditorDeletionTest& t)
      {
          t.editor->showGlobalSettingsDialog();
          ASSERT_NE (t.editor->getCurrentDialog(), nullptr);
          // Delivers what opening the dialog has posted, so the deletion meets a dialog that is
          // fully set up. The three dialog states below do the same.
          ASSERT_TRUE (pumpMessages());
      },
      nullptr },

    { "InformationDialogOpen",
      [] (EditorDeletionTest& t)
      {
          t.editor->showApplicationInformationDialog();
          ASSERT_NE (t.editor->getCurrentDialog(), nullptr);
          ASSERT_TRUE (pumpMessages());
      },
      nullptr },

    { "MidiThruDialogOpen",
      [] (EditorDeletionTest& t)
      {
          t.editor->showMidiThruDialog();
          ASSERT_NE (t.editor->getCurrentDialog(), nullptr);
          ASSERT_TRUE (pumpMessages());
      },
      nullptr },

    { "MidiPlayDialogOpen",
      [] (EditorDeletionTest& t)
      {
          t.editor->showMidiPlayDialog();
          ASSERT_NE (t.editor->getCurrentDialog(), nullptr);
          ASSERT_TRUE (pumpMessages());
      },
      nullptr },

    { "WindowQuestionOpen",
      [] (EditorDeletionTest& t)
      {
          // This question belongs to the editor itself, so it is asked for through the editor and
          // not through a dialog as in the mapping state above.
          t.editor->confirmInitializePattern();
          ASSERT_NE (t.editor->getCurrentMessageBox(), nullptr);
          ASSERT_TRUE (pumpMessages());
      },
      nullptr },

    { "PatternCopyPopupOpenAndClickedInto",
      [] (EditorDeletionTest& t)
      {
          auto* control = t.editor->getPatternControl();
          ASSERT_NE (control, nullptr);
          const auto slot = t.centreOf (control->getSlotButton (2));
          t.window->mouseDown (slot, juce::ModifierKeys::rightButtonModifier);
          t.window->mouseUp (slot);
          ASSERT_TRUE (pumpMessages());
          // The search starts at the editor and not at the frame, so this also checks that the
          // popup opens inside it.
          auto* box = findFirst<PopupBox> (*t.editor);
          ASSERT_NE (box, nullptr);
          t.click (box->getContent());
          ASSERT_TRUE (pumpMessages());
      },
      nullptr },

    { "StepMasterCopyPopupOpen",
      [] (EditorDeletionTest& t)
      {
          auto* master = t.editor->getStepMaster();
          ASSERT_NE (master, nullptr);
          t.click (master->getCopyButton (UIStepMaster::Section::velocity));
          auto* shown = t.openedPopup();
          ASSERT_NE (shown, nullptr);
          // Ties the popup found in the window to the one the step master itself holds, so no
          // other popup can pass for it.
          ASSERT_EQ (shown, master->getCopyPopup());
          auto& box = *shown;
          t.click (box.getContent());
      },
      nullptr },

    { "StepCopyPopupOpen",
      [] (EditorDeletionTest& t)
      {
          auto* step = t.editor->getStep (3);
          ASSERT_NE (step, nullptr);
          t.rightClick (step->getNumberCaption());
          auto* shown = t.openedPopup();
          ASSERT_NE (shown, nullptr);
          ASSERT_EQ (shown, step->getCopyPopup());
          auto& box = *shown;
          t.click (box.getContent());
      },
      nullptr },

    { "ChordCopyPopupOpen",
      [] (EditorDeletionTest& t)
      {
          auto* step = t.editor->getStep (3);
          ASSERT_NE (step, nullptr);
          // Two levels deep: the step opens the chord editor, and a button in there launches the
          // popup, so both the launcher and its parent go with the editor.
          t.click (step->getChordSelector());
          ASSERT_TRUE (pumpMessages());
          auto* chords = t.editor->getShownChordEditor();
          ASSERT_NE (chords, nullptr);
          t.click (chords->getCopyToButton());
          auto* shown = t.openedPopup();
          ASSERT_NE (shown, nullptr);
          ASSERT_EQ (shown, chords->getOpenPopup());
      },
      nullptr },

    { "AutomationControllerNumberBeingTyped",
      [] (EditorDeletionTest& t)
      {
          auto& row = t.showAutomationRow();
          ASSERT_TRUE (row.isShowing());
          auto& label = row.getControllerLabel();
          // Opened by a call rather than the mouse; the digits then go through the window to the
          // label's text editor and are not confirmed with Return.
          label.showEditor();
          ASSERT_TRUE (label.isBeingEdited());
          t.type ("12");
      },
      nullptr },

    { "AutomationCopyPopupOpen",
      [] (EditorDeletionTest& t)
      {
          auto& row = t.showAutomationRow();
          ASSERT_TRUE (row.isShowing());
          t.click (row.getCopyButton());
          ASSERT_TRUE (pumpMessages());
          ASSERT_NE (row.getOpenPopup(), nullptr);
          t.click (row.getOpenPopup()->getContent());
      },
      nullptr },

    { "AutomationDefaultValueCopyPopupOpen",
      [] (EditorDeletionTest& t)
      {
          auto& row = t.showAutomationRow();
          ASSERT_TRUE (row.isShowing());
          t.rightClick (row.getDefaultPot());
          auto* shown = t.openedPopup();
          ASSERT_NE (shown, nullptr);
          ASSERT_EQ (shown, row.getOpenPopup());
          auto& box = *shown;
          t.click (box.getContent());
      },
      nullptr },

    { "AutomationParameterPickerOpenAndFilterTyped",
      [] (EditorDeletionTest& t)
      {
          // The parameter picker lists the names of one device, so a device with a named
          // controller is stored before the row is shown.
          const int device = midiTargets::addDevice ("synth");
          ASSERT_GT (device, 0);
          ASSERT_TRUE (midiTargets::storeParameterName (device, 1, "cut"));
          // Member 1 goes with the row that showAutomationRow() returns. The null undo manager
          // keeps the change out of any undo history.
          t.processor->getStateTree().setProperty (familyMember (Family::automationDeviceId, 1), device, nullptr);
          auto& row = t.showAutomationRow();
          ASSERT_TRUE (row.isShowing());
          t.click (row.getParameterListButton());
          auto* shown = t.openedPopup();
          ASSERT_NE (shown, nullptr);
          ASSERT_EQ (shown, row.getOpenPopup());
          auto& box = *shown;
          auto* picker = dynamic_cast<PopupContentMidiParameters*> (&box.getContent());
          ASSERT_NE (picker, nullptr);
          // The popup being open does not mean its filter has the focus yet, and typed keys would
          // go elsewhere until it has.
          ASSERT_TRUE (pumpMessagesUntil ([picker] { return picker->getFilterBox().hasKeyboardFocus (false); }));
          t.type ("cu");
          ASSERT_EQ (picker->getFilterBox().getText(), "cu");
      },
      nullptr },

    { "AutomationDevicePickerOpenAndFilterTyped",
      [] (EditorDeletionTest& t)
      {
          ASSERT_GT (midiTargets::addDevice ("synth"), 0);
          // Only the page is needed here; the device selector sits in its header and not in the
          // row.
          t.showAutomationRow();
          auto* header = t.editor->getAutomationHeader();
          ASSERT_NE (header, nullptr);
          t.click (header->getDeviceSelector().getCaptionButton());
          auto* shown = t.openedPopup();
          ASSERT_NE (shown, nullptr);
          ASSERT_EQ (shown, header->getDeviceSelector().getPopupBox());
          auto& box = *shown;
          auto* picker = dynamic_cast<PopupContentMidiDevices*> (&box.getContent());
          ASSERT_NE (picker, nullptr);
          ASSERT_TRUE (pumpMessagesUntil ([picker] { return picker->getFilterBox().hasKeyboardFocus (false); }));
          t.type ("sy");
          ASSERT_EQ (picker->getFilterBox().getText(), "sy");
      },
      nullptr },

    { "FaderBeingDragged",
      [] (EditorDeletionTest& t)
      {
          // Takes the first fader in child order, whichever that is. Hidden ones are found too,
          // hence the check that it is showing.
          auto* fader = findFirst<UIFader> (*t.editor);
          ASSERT_NE (fader, nullptr);
          ASSERT_TRUE (fader->isShowing());
          const auto from = t.centreOf (*fader);
          // Pressed and dragged 20 pixels down but not released: the release follows after the
          // deletion, over a frame from which the editor is gone.
          t.window->mouseDown (from);
          t.window->mouseDrag (from + juce::Point<float> (0.0f, 20.0f));
          ASSERT_TRUE (pumpMessages());
      },
      [] (EditorDeletionTest& t) { t.window->mouseUp ({ 5.0f, 5.0f }); } },
};

// The generated names end in the row's name, which lets a single state be run with a test filter.
INSTANTIATE_TEST_SUITE_P (DialogStates, EditorDeletionTest, ::testing::ValuesIn (deletionRows),
                          [] (const ::testing::TestParamInfo<DeletionRow>& info) { return std::string (info.param.name); });
} // namespace
