// A question whose "yes" cannot be undone keeps the data on Return as on Escape: only a click
// on its confirming button resets the pattern, clears or overwrites the mappings or deletes
// a device. Driven through a real window on the X server, the keys through its peer.
#include "editor/automation/MidiTargetTestSupport.h"
#include "editor/dialogs/MappingTable.h"
#include "editor/dialogs/UIDialogMapping.h"
#include "editor/dialogs/UIDialogMidiControllers.h"
#include "editor/window/EditorInAWindow.h"
#include "engine/MidiMapping.h"
#include "storage/MidiTargets.h"
#include "widgets/UIMessageBox.h"

#include <functional>

using namespace varnix;
using Key = juce::KeyPress;

namespace
{
// Declared ahead because the two types need each other: a row's functions take the fixture, and
// the fixture is parameterised by the row.
class DestructiveQuestion;

/** One question: what the musician has, how the question is asked, what they would lose. */
struct QuestionRow
{
    // Compared with the box's title, so it must match the dialog's text letter for letter. Its
    // lowercase letters also form the test's name and must differ from row to row.
    const char* title;
    // Runs once, after the processor exists and before the editor opens.
    std::function<void (DestructiveQuestion&)> prepare;
    // Called three times in a test, so it must be able to ask again after an answer, with its
    // dialog possibly still open. Null means that no question appeared.
    std::function<UIMessageBox* (DestructiveQuestion&, VarnixAudioProcessorEditor&)> ask;
    // A snapshot as text. It has to change when the question is confirmed, or the comparison after
    // the keys would prove nothing.
    std::function<juce::String (DestructiveQuestion&)> whatIsKept;
};

// GoogleTest finds this by its name and argument type and prints the title in place of the row's
// raw bytes.
void PrintTo (const QuestionRow& row, std::ostream* os)
{
    *os << row.title;
}

// Carries one row through the test and gives the rows' functions their tools: mapping access, real
// clicks, and dialogs that are opened on demand.
class DestructiveQuestion : public KeysWhereTheMusicianTypes, public ::testing::WithParamInterface<QuestionRow>
{
public:
    // The rows of the table prepare and find what they need through these.
    using KeysWhereTheMusicianTypes::processor;
    using KeysWhereTheMusicianTypes::state;

    MidiMappingTable& mappings() { return processor->getMidiMappingTable(); }

    // Joins the records of all functions, so a change to any single mapping shows up in the
    // comparison.
    juce::String mappingRecords()
    {
        juce::StringArray records;
        for (int id = MappingFunction::first; id <= MappingFunction::last; ++id)
            records.add (formatMappingRecord (mappings().getFunctionRecord (id)));
        return records.joinIntoString (";");
    }

    void clickOn (juce::Component& part)
    {
        // Clicks through the window rather than calling the button, then runs the queue so that
        // whatever the click opens or closes is in place on return.
        window->click (at (part));
        EXPECT_TRUE (test::pumpMessages());
    }

    /** The dialog of the type, opened unless it is open. */
    template <typename Dialog>
    Dialog* dialogOpen (VarnixAudioProcessorEditor& e, std::function<void()> show)
    {
        // The cast gives null both when no dialog is open and when another type is, so either case
        // opens the wanted one.
        if (dynamic_cast<Dialog*> (e.getCurrentDialog()) == nullptr)
        {
            show();
            EXPECT_TRUE (test::pumpMessages());
        }
        // Looked up anew, since show() may have replaced the dialog; null if it did not open.
        return dynamic_cast<Dialog*> (e.getCurrentDialog());
    }

    UIDialogMapping* mappingDialog (VarnixAudioProcessorEditor& e)
    {
        return dialogOpen<UIDialogMapping> (e, [&e] { e.showMappingDialog(); });
    }

    UIMessageBox* clickMappingButton (VarnixAudioProcessorEditor& e, const char* button)
    {
        auto* dialog = mappingDialog (e);
        // A missing dialog or a misspelt button name ends as null, which openQuestion reports as a
        // failure instead of crashing.
        if (dialog == nullptr || dialog->getButton (button) == nullptr)
            return nullptr;
        clickOn (*dialog->getButton (button));
        return dialog->getMessageBox();
    }

    // Asks the row's question and checks that it is the right one and ready for keys. The explicit
    // null test is needed because an ASSERT cannot be used in a function that returns a value.
    UIMessageBox* openQuestion (VarnixAudioProcessorEditor& e)
    {
        auto* box = GetParam().ask (*this, e);
        EXPECT_NE (box, nullptr);
        if (box == nullptr)
            return nullptr;
        EXPECT_EQ (box->getTitle(), juce::String (GetParam().title));
        // The focus must be on the box itself, as false leaves out its children. The keys are then
        // answered by the box and not by a focused button in it.
        EXPECT_TRUE (box->hasKeyboardFocus (false));
        return box;
    }
};

TEST_P (DestructiveQuestion, ReturnAndEscapeKeepTheDataOnlyAClickOnYesConfirms)
{
    VARNIX_REQUIRE_DISPLAY();
    makeProcessor (Edition::standalone);
    GetParam().prepare (*this);
    auto& e = open();
    // Taken after the editor has opened, so anything that opening itself changes does not count as
    // a loss.
    const auto kept = GetParam().whatIsKept (*this);

    // Each key gets a question of its own, because the first answer closes the box.
    for (const auto& key : { Key (Key::returnKey), Key (Key::escapeKey) })
    {
        SCOPED_TRACE (key.getTextDescription());
        ASSERT_NE (openQuestion (e), nullptr);
        EXPECT_TRUE (press (key));
        // The box must be gone as well: unchanged data alone would also fit a key that never
        // arrived.
        EXPECT_EQ (UIMessageBox::findOpenOn (e), nullptr) << "the key answered the question";
        EXPECT_EQ (GetParam().whatIsKept (*this), kept);
    }

    // The confirming button still does what it says, so the data above was at stake.
    auto* box = openQuestion (e);
    ASSERT_NE (box, nullptr);
    // Checked before the click, so a different button order stops the test here instead of
    // confirming something else.
    ASSERT_EQ (box->getButton (0)->getCaption(), "Yes");
    clickOn (*box->getButton (0));
    EXPECT_EQ (UIMessageBox::findOpenOn (e), nullptr);
    // Confirming has to change the snapshot, which shows that the row really watches what the
    // question threatens.
    EXPECT_NE (GetParam().whatIsKept (*this), kept);
}

const juce::Identifier swing { "swing" };

INSTANTIATE_TEST_SUITE_P (
    EveryQuestionThatCannotBeUndone, DestructiveQuestion,
    ::testing::Values (
        QuestionRow { "initialze pattern", [] (DestructiveQuestion& t) { t.state().setProperty (swing, 41, nullptr); },
                      [] (DestructiveQuestion&, VarnixAudioProcessorEditor& e)
                      {
                          // This question belongs to the editor itself, so the box is fetched from
                          // there and not from a dialog.
                          e.confirmInitializePattern();
                          return e.getCurrentMessageBox();
                      },
                      // What plays: the tree shows a load only at the window's next refresh.
                      [] (DestructiveQuestion& t)
                      { return juce::String (t.processor->getSequencerConfig().swing.get()) + "% swing"; } },
        QuestionRow { "clear controller mappings?",
                      [] (DestructiveQuestion& t) { t.mappings().setControllerMapping (30, 2); },
                      [] (DestructiveQuestion& t, VarnixAudioProcessorEditor& e)
                      { return t.clickMappingButton (e, "uiClearControllers"); },
                      [] (DestructiveQuestion& t) { return t.mappingRecords(); } },
        QuestionRow { "clear note mappings?", [] (DestructiveQuestion& t) { t.mappings().setNoteMapping (60, 2); },
                      [] (DestructiveQuestion& t, VarnixAudioProcessorEditor& e)
                      { return t.clickMappingButton (e, "uiClearNotes"); },
                      [] (DestructiveQuestion& t) { return t.mappingRecords(); } },
        QuestionRow { "load default mappings?",
                      [] (DestructiveQuestion& t)
                      {
                          // Leaves one known default, function 2 on note 60. The live table then
                          // gets function 6 on note 64, so loading the defaults is bound to change
                          // the records.
                          test::execOnProductDatabase ("DELETE FROM Mappings;");
                          test::execOnProductDatabase ("INSERT INTO Mappings (FunctionId, ControllerType, Note, "
                                                       "Controller) VALUES (2, 0, '60', '');");
                          t.mappings().setNoteMapping (64, 6);
                      },
                      [] (DestructiveQuestion& t, VarnixAudioProcessorEditor& e)
                      { return t.clickMappingButton (e, "uiLoadDefaults"); },
                      [] (DestructiveQuestion& t) { return t.mappingRecords(); } },
        QuestionRow { "note already assigned!", [] (DestructiveQuestion& t) { t.mappings().setNoteMapping (60, 2); },
                      [] (DestructiveQuestion& t, VarnixAudioProcessorEditor& e) -> UIMessageBox*
                      {
                          auto* dialog = t.mappingDialog (e);
                          if (dialog == nullptr)
                              return nullptr;
                          // Note 60 already belongs to function 2, so giving it to function 3
                          // raises the question. The call goes straight to the dialog and skips
                          // the steps by which a user would enter the note.
                          dialog->assignMapping (3, mappingNote, 60);
                          return dialog->getMessageBox();
                      },
                      [] (DestructiveQuestion& t) { return t.mappingRecords(); } },
        QuestionRow { "delete midi device", [] (DestructiveQuestion&) { test::addMidiTargetDevices ({ { 1, "a" }, { 2, "b" } }); },
                      [] (DestructiveQuestion& t, VarnixAudioProcessorEditor& e) -> UIMessageBox*
                      {
                          auto* dialog = t.dialogOpen<UIDialogMidiControllers> (
                              e, [&e] { e.showMidiControllersDialog (2); });
                          if (dialog == nullptr)
                              return nullptr;
                          // The question comes from a real click on the remove button, and the box
                          // is then read from this dialog.
                          t.clickOn (dialog->getRemoveButton());
                          return dialog->getQuestionBox();
                      },
                      [] (DestructiveQuestion&)
                      { return juce::String (midiTargets::countDevices()) + " devices"; } }),
    [] (const ::testing::TestParamInfo<QuestionRow>& info)
    {
        // GoogleTest allows only letters, digits and underscores in these names, so spaces and
        // question marks are dropped: "clear note mappings?" becomes "clearnotemappings".
        return juce::String (info.param.title).retainCharacters ("abcdefghijklmnopqrstuvwxyz").toStdString();
    });
} // namespace
