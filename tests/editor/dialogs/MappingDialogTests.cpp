// The mapping manager and its table: rows, filter, the duplicate question, clearing, the
// global default mappings in a real database, MIDI learn from the processor's input through
// to the assignment, the countdown on a set clock, and the header buttons that open it.

#include "editor/dialogs/DialogTestSupport.h"
#include "editor/dialogs/UIDialogKeyboardMode.h"
#include "editor/dialogs/UIDialogMapping.h"
#include "editor/dialogs/UIDialogMidiThru.h"
#include "editor/window/UIPatternControl.h"
#include "editor/window/VarnixAudioProcessorEditor.h"
#include "platform/Clock.h"
#include "state/StateIdentifiers.h"
#include "storage/DatabaseAccess.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

using namespace varnix;
using namespace varnix::test;

namespace
{
// Drives the mapping dialog directly, without a host: a test fills the processor's mapping table,
// opens the dialog on it and then checks both the table and the rows shown. Function ids, not row
// numbers, identify a mapping; row 0 is function 2 and row 1 is function 3. Option 1 stands for
// the note and option 2 for the controller. MIDI goes in through feedMidi, message boxes are
// answered through answer, and asynchronous work needs the message loop pumped before its result
// can be checked. The dialog holds references into the processor, so it has to be destroyed first.
class MappingDialogTest : public DialogTest
{
protected:
    ~MappingDialogTest() override
    {
        // The dialog goes here, in the derived destructor, because the processor it refers to
        // belongs to the base fixture and is destroyed later. Pumping afterwards lets messages
        // that were already posted run while the fixture still exists.
        dialog.reset();
        pumpMessages();
    }

    UIDialogMapping& open (Edition edition = Edition::maxForLive)
    {
        // A test that wants mappings in place before the dialog is built makes the processor
        // itself. In that case the edition passed here has no effect, as the existing processor is
        // kept.
        if (processor == nullptr)
            makeDialogProcessor (edition);

        dialog = std::make_unique<UIDialogMapping> ("dialogMapping", *processor, processor->getTheme(),
                                                    processor->getSkinDrawables(), processor->getLookAndFeelBase(),
                                                    *context, countingClose(), nullptr);
        dialog->setBounds (holder.getLocalBounds());
        holder.addAndMakeVisible (*dialog);

        // Every learned value the table reports, on top of what the dialog does with it.
        auto& model = dialog->getModel();
        // The dialog's own handler is copied before it is replaced. The wrapper calls this copy;
        // calling the member instead would make it call itself without end.
        auto apply = model.onMappingLearned;
        model.onMappingLearned = [this, apply] (int functionId, int option, const juce::String& value)
        {
            // A learned value is recorded as function/option/value, so note 52 learned for
            // function 6 reads 6/1/52. Recording comes before applying, so the entry exists even
            // if the assignment then only raises a question.
            learned.add (juce::String (functionId) + "/" + juce::String (option) + "/" + value);
            apply (functionId, option, value);
        };
        return *dialog;
    }

    MidiMappingTable& mappings() { return processor->getMidiMappingTable(); }

    /** The stored default mappings in function order: the columns asked for, as texts. */
    std::vector<QueryRow> storedMappings (const juce::String& columns)
    {
        // The lock is taken before the database is opened and held until the rows have been read,
        // since this opens a connection of its own to the same file.
        const juce::ScopedLock lock (databaseLock);
        DatabaseVarnix database (Environment::getDatabaseFile());
        Database::RowsQuery query ("SELECT " + columns + " FROM Mappings ORDER BY FunctionId", database);
        if (!query.ok)
            ADD_FAILURE() << "the Mappings table could not be read";
        return query.rows;
    }

    const MappingTableRow& rowOf (int functionId)
    {
        // Searches all the rows, not the filtered ones, so a function hidden by the filter is
        // still found. An unknown id gives a shared empty row, which lets the comparison in the
        // test run without a null check.
        for (const auto& row : dialog->getRows())
            if (row.functionId == functionId)
                return row;
        static MappingTableRow none;
        return none;
    }

    /** The note (column 5) or controller (column 3) cell of a shown row. */
    UiTableCellMapping* cell (int columnId, int row)
    {
        // Gives null when the table has no component there or it is of another type. Cells are
        // reused when the filter changes, so a test should fetch the cell again after filtering
        // and not keep the old pointer.
        return dynamic_cast<UiTableCellMapping*> (dialog->getTable().getCellComponent (columnId, row));
    }

    /** MIDI as the processor's input gets it in one block, then the learned numbers handed
        to the mapping listeners as the processor's drain does. */
    void feedMidi (const juce::MidiBuffer& midi)
    {
        // Everything runs in turn on the calling thread: one block of 64 samples goes through
        // processBlock, then the learned numbers are drained at once. The cell finishes its learn
        // only later, so callers still pump messages after this.
        processor->prepareToPlay (44100.0, 64);
        juce::AudioBuffer<float> audio (2, 64);
        audio.clear();
        // processBlock takes the buffer by non-const reference and may change it, so it gets a
        // copy and the caller's events stay as they were.
        juce::MidiBuffer copy (midi);
        processor->processBlock (audio, copy);
        processor->drainLearnedNumbers ([this] (int n) { processor->callNoteLearnedListeners (n); },
                                        [this] (int c) { processor->callControllerLearnedListeners (c, 0); });
    }

    void answer (int result)
    {
        // A fatal assertion inside a helper leaves only the helper. The test that called answer
        // goes on with its next line, so a missing box is reported here while later checks may
        // fail as a consequence.
        ASSERT_NE (dialog->getMessageBox(), nullptr);
        dialog->getMessageBox()->onResult (result);
        // The box has to be gone as soon as its result is handled, without pumping messages. Tests
        // rely on this when they ask the next question straight away.
        EXPECT_EQ (dialog->getMessageBox(), nullptr);
    }

    /** The filter box's text as typed: its change notice comes asynchronously. */
    void typeFilter (const juce::String& text)
    {
        dialog->getFilterBox().setText (text, true);
        ASSERT_TRUE (pumpMessages());
    }

    juce::MouseEvent tableEvent (juce::Point<float> position) { return makeMouseEvent (dialog->getTable(), position); }

    /** A point in the middle of a row's name column (header and rows 28 high at scale 1). */
    juce::Point<float> rowPoint (int row) { return { 100.0f, 28.0f + 28.0f * (float)row + 14.0f }; }

    // Where a test builds a second processor, it resets this pointer before it resets the
    // processor, so the dialog never outlives the objects it was given by reference.
    std::unique_ptr<UIDialogMapping> dialog;
    juce::StringArray learned;
};
} // namespace

TEST_F (MappingDialogTest, TheTableListsTheSeventeenFunctionsWithTheirNamedNotes)
{
    makeDialogProcessor();
    // The mappings are set before the dialog opens, so the rows checked below come from what the
    // dialog reads when it is built and not from a later refresh.
    mappings().setNoteMapping (60, 2);
    mappings().setNoteMapping (61, 21);
    mappings().setControllerMapping (7, 3);
    auto& d = open();

    // Sixteen pattern switches and the release of latched notes make 17 rows. The transport
    // functions can be mapped too but have no row here.
    ASSERT_EQ (d.getRows().size(), 17u);
    EXPECT_EQ (d.getRows().front().functionName, "switch pattern 1");
    EXPECT_EQ (d.getRows()[15].functionName, "switch pattern 16");
    EXPECT_EQ (d.getRows().back().functionName, "release latched notes");
    // A row carries the note twice, as a name and as a number in text form. Function 3 has only a
    // controller, so its note name further down is an empty text.
    EXPECT_EQ (rowOf (2).noteName, "C3");
    EXPECT_EQ (rowOf (2).note, "60");
    EXPECT_EQ (rowOf (21).noteName, "C#3");
    EXPECT_EQ (rowOf (3).controller, "7");
    EXPECT_EQ (rowOf (3).noteName, "");

    // The octave is the number divided by 12, less 2, and the remainder picks the note. So 0 is
    // C-2, and 127 is 10 times 12 plus 7, which gives G8. A number above 127 gives an empty text.
    EXPECT_EQ (mappingNoteName (0), "C-2");
    EXPECT_EQ (mappingNoteName (127), "G8");
    EXPECT_EQ (mappingNoteName (128), "");

    ASSERT_NE (cell (5, 0), nullptr);
    // The cells are addressed by row, the helper rowOf by function: row 0 shows the note of
    // function 2 and row 1 the controller of function 3.
    EXPECT_EQ (cell (5, 0)->getText(), "C3");
    EXPECT_EQ (cell (3, 1)->getText(), "7");
}

TEST_F (MappingDialogTest, TheFilterMatchesEveryWordWhateverTheCaseAndSpaces)
{
    auto& d = open();
    // The four spellings hold the same two words in different case, spacing and order, and each
    // must give the same list.
    const char* filters[] = { "pattern 1", "PATTERN 1", "  pattern   1  ", "1 pattern" };

    for (auto* text : filters)
    {
        SCOPED_TRACE (text);
        typeFilter (text);
        juce::StringArray names;
        for (const auto& row : d.getFilteredRows())
            names.add (row.functionName);
        // A word matches anywhere in the name, so "1" also finds 10 to 16. With pattern 1 itself
        // that makes eight rows, in the order of the full list.
        EXPECT_EQ (names.joinIntoString ("|"), "switch pattern 1|switch pattern 10|switch pattern 11|switch pattern "
                                               "12|switch pattern 13|switch pattern 14|switch pattern 15|switch "
                                               "pattern 16");
        EXPECT_EQ (d.getTable().getNumRows(), 8);
    }

    // A filter that matches nothing leaves an empty table, while an empty filter sets no condition
    // and brings all 17 rows back.
    typeFilter ("nothing like this");
    EXPECT_EQ (d.getTable().getNumRows(), 0);
    typeFilter ("");
    EXPECT_EQ (d.getTable().getNumRows(), 17);
}

TEST_F (MappingDialogTest, ADuplicateAsksWordForWordAndOnlyYesMovesTheMapping)
{
    struct Row
    {
        int option;
        const char* text;
        const char* title;
    };
    // The texts are compared character for character, title included. Any change to the dialog's
    // wording, down to a single letter, has to be made here as well.
    const Row rows[] = {
        { 1,
          "the note you you want to map to function 'switch pattern 2' is already mappend to function 'switch "
          "pattern 1'.\n\ndo you want to replace the existing mapping?",
          "note already assigned!" },
        { 2,
          "the controller number you you want to map to function 'switch pattern 2' is already mappend to function "
          "'switch pattern 1'.\n\ndo you want to replace the existing mapping?",
          "controller number number already assigned!" },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.title);
        // Each round starts with a new processor. The dialog goes first because it still refers to
        // the old one.
        dialog.reset();
        processor.reset();
        makeDialogProcessor();
        // These three lambdas let one sequence of checks serve notes and controllers. They call
        // mappings() each time they run, so they work on the current processor's table.
        auto set = [&] (int value, int function)
        {
            if (row.option == 1)
                mappings().setNoteMapping (value, function);
            else
                mappings().setControllerMapping (value, function);
        };
        // The table can be asked in both directions, from function to value here and from value to
        // function below. Both answers are checked, since a move has to update both sides.
        auto valueOf = [&] (int function)
        {
            const auto r = mappings().getFunctionRecord (function);
            return row.option == 1 ? r.note : r.controller;
        };
        auto functionOf = [&] (int value)
        {
            return row.option == 1 ? mappings().getNoteFunction (value) : mappings().getControllerFunction (value);
        };

        set (44, 2);
        auto& d = open();

        // Function 2 already owns value 44, so giving it to function 3, which is "switch pattern
        // 2", must open the question before anything is changed.
        d.assignMapping (3, row.option, 44);
        ASSERT_NE (d.getMessageBox(), nullptr);
        EXPECT_EQ (d.getMessageBox()->getText(), row.text);
        EXPECT_EQ (d.getMessageBox()->getTitle(), row.title);
        EXPECT_EQ (d.getMessageBox()->getIcon(), 4);
        answer (UIMessageBox::resultNo);
        // After "no" the old owner keeps the value in both directions, and function 3 still holds
        // -1, which means nothing is assigned.
        EXPECT_EQ (valueOf (2), 44);
        EXPECT_EQ (valueOf (3), -1);
        EXPECT_EQ (functionOf (44), 2);

        d.assignMapping (3, row.option, 44);
        answer (UIMessageBox::resultYes);
        // After "yes" the value has exactly one owner. The old function's record must be emptied
        // too, or two functions would claim number 44 while the lookup knows only one.
        EXPECT_EQ (valueOf (2), -1);
        EXPECT_EQ (valueOf (3), 44);
        EXPECT_EQ (functionOf (44), 3);
        EXPECT_EQ (row.option == 1 ? rowOf (2).note : rowOf (2).controller, "");
        // Note 44 is 3 times 12 plus 8, so it is shown as G# in octave 3 less 2: G#1. A controller
        // is shown as its plain number.
        EXPECT_EQ (row.option == 1 ? rowOf (3).noteName : rowOf (3).controller, row.option == 1 ? "G#1" : "44");
        EXPECT_GT (processor->getEditStamps().midiMappingEditTime.load(), 0);
    }
}

TEST_F (MappingDialogTest, ATransportFunctionCountsAsADuplicateAndTheOwnValueAsksNothing)
{
    makeDialogProcessor();
    // A transport function has no row in this table, yet its note is taken all the same. The
    // duplicate check therefore has to look at the whole mapping table and not only at the rows
    // shown.
    mappings().setNoteMapping (50, MappingFunction::stopTransport);
    mappings().setNoteMapping (60, 2);
    auto& d = open();

    d.assignMapping (4, 1, 50);
    ASSERT_NE (d.getMessageBox(), nullptr);
    EXPECT_TRUE (d.getMessageBox()->getText().contains ("already mappend to function 'stop transport'."));
    answer (UIMessageBox::resultYes);
    // Yes takes the note away from a function the user can't see in this dialog, so the stop
    // function ends up with no note.
    EXPECT_EQ (mappings().getFunctionRecord (MappingFunction::stopTransport).note, -1);
    EXPECT_EQ (mappings().getNoteFunction (50), 4);

    // Learning the note a function already has: no question, the mapping keeps working.
    d.assignMapping (2, 1, 60);
    EXPECT_EQ (d.getMessageBox(), nullptr);
    EXPECT_EQ (mappings().getNoteFunction (60), 2);
    EXPECT_EQ (rowOf (2).noteName, "C3");
}

TEST_F (MappingDialogTest, ClearingControllersKeepsEveryNote)
{
    makeDialogProcessor();
    // Number 20 is used as a controller and as a note by different functions. Clearing one kind
    // must not touch the other, even where the numbers are equal.
    mappings().setControllerMapping (20, 2);
    mappings().setNoteMapping (20, 3);
    mappings().setControllerMapping (21, MappingFunction::toggleTransport);
    mappings().setNoteMapping (22, 21);
    auto& d = open();
    // Narrows the list to patterns 2 and 12 before the clear, so that the row count checked later
    // can tell a reset list from an untouched one.
    typeFilter ("pattern 2");

    d.clearAllMappings (2);

    for (int c : { 20, 21 })
        EXPECT_EQ (mappings().getControllerFunction (c), MappingFunction::none) << c;
    // The clear reaches functions without a row as well, so the transport function loses its
    // controller although the dialog never showed it.
    EXPECT_EQ (mappings().getFunctionRecord (MappingFunction::toggleTransport).controller, -1);
    EXPECT_EQ (mappings().getNoteFunction (20), 3);
    EXPECT_EQ (mappings().getNoteFunction (22), 21);
    EXPECT_EQ (rowOf (3).note, "20");
    EXPECT_EQ (rowOf (2).controller, "");

    // After a clear every row shows, whatever the filter box holds.
    EXPECT_EQ (d.getTable().getNumRows(), 17);

    // Option 1 clears the notes that were left. With the controllers gone already, no function has
    // any mapping and the count drops to zero.
    d.clearAllMappings (1);
    EXPECT_EQ (mappings().countMappedFunctions(), 0);
}

TEST_F (MappingDialogTest, DefaultsRoundTripThroughTheDatabaseIncludingEmptyValues)
{
    makeDialogProcessor();
    mappings().setNoteMapping (60, 2);
    mappings().setControllerMapping (11, 2);
    mappings().setControllerMapping (12, MappingFunction::startTransport);
    // Note 0 is a real note. It must come back as 0 and not be mistaken for an empty value, which
    // the records hold as -1.
    mappings().setNoteMapping (0, 21);
    auto& d = open();
    ASSERT_TRUE (d.saveDefaultMappings());

    // Then the instance changes: a function cleared, another added.
    d.clearMapping (2, 1);
    mappings().setNoteMapping (70, 9);
    d.loadDefaultMappings();

    // The record's fields are function, note and controller, in that order. Function 2 gets its
    // note 60 back beside controller 11.
    EXPECT_EQ (mappings().getFunctionRecord (2), (MappingRecord { 2, 60, 11 }));
    EXPECT_EQ (mappings().getFunctionRecord (MappingFunction::startTransport), (MappingRecord { 19, -1, 12 }));
    EXPECT_EQ (mappings().getFunctionRecord (21), (MappingRecord { 21, 0, -1 }));
    // Function 9 was stored with empty values, so loading empties it again. Loading replaces the
    // assignments of stored functions and does not merge them with the present ones.
    EXPECT_EQ (mappings().getFunctionRecord (9), (MappingRecord { 9, -1, -1 }));
    EXPECT_EQ (mappings().getNoteFunction (70), MappingFunction::none);
    EXPECT_EQ (rowOf (2).noteName, "C3");
    EXPECT_EQ (rowOf (9).noteName, "");

    // Stored as texts, the empty ones empty.
    const auto rows = storedMappings ("FunctionId, Note, Controller, typeof(Note)");
    // The save writes a row for unmapped functions too, 20 in all. Ordered by function, rows[0] is
    // function 2 with note 60 and rows[1] is function 3 with nothing.
    ASSERT_EQ (rows.size(), 20u);
    EXPECT_EQ (rows[0].column1, "60");
    EXPECT_EQ (rows[0].column3, "text");
    EXPECT_EQ (rows[1].column1, "");
    EXPECT_EQ (rows[1].column2, "");
}

TEST_F (MappingDialogTest, SavingWithNothingMappedShowsSavedAndKeepsTheStoredDefaults)
{
    // Function 2 on note 50 stored as a default; an instance of either edition that has
    // nothing mapped, whether it never had or cleared everything before saving.
    const std::pair<Edition, bool> cases[] { { Edition::standalone, false }, { Edition::standalone, true },
                                             { Edition::maxForLive, false }, { Edition::maxForLive, true } };
    for (const auto& [edition, clearedFirst] : cases)
    {
        SCOPED_TRACE (juce::String (edition == Edition::standalone ? "stand-alone" : "Max for Live")
                      + (clearedFirst ? ", cleared first" : ", never mapped"));
        dialog.reset();
        processor.reset();
        makeDialogProcessor (edition);
        // The stored defaults are cut down to one known row. A save that really wrote would leave
        // 20 rows behind, so a count of one afterwards shows that the table was left alone.
        runSql ("DELETE FROM Mappings;");
        runSql ("INSERT INTO Mappings (FunctionId, ControllerType, Note, Controller) VALUES (2, 0, '50', '');");
        // Drops whatever mappings the new processor began with, so that both variants truly reach
        // the save with nothing mapped.
        mappings().clear();
        if (clearedFirst)
            mappings().setNoteMapping (61, 5);

        auto& d = open (edition);
        if (clearedFirst)
            d.clearAllMappings (1);
        ASSERT_EQ (mappings().countMappedFunctions(), 0);

        d.buttonClicked (d.getButton ("uiSaveDefaults"));
        // To the user this counts as a successful save: the saved notice appears and no error box
        // opens, although the stored defaults stay as they were.
        EXPECT_TRUE (d.isSavedShown());
        EXPECT_EQ (d.getMessageBox(), nullptr);

        const auto rows = storedMappings ("FunctionId, Note, Controller");
        ASSERT_EQ (rows.size(), 1u);
        EXPECT_EQ (rows[0].column0, "2");
        EXPECT_EQ (rows[0].column1, "50");
        EXPECT_EQ (rows[0].column2, "");

        // And "load defaults" still brings the stored note back.
        d.loadDefaultMappings();
        EXPECT_EQ (mappings().getNoteFunction (50), 2);
        // Note 50 is 4 times 12 plus 2, which is shown as D2.
        EXPECT_EQ (rowOf (2).noteName, "D2");
    }
}

TEST_F (MappingDialogTest, AFailingStatementShowsTheErrorAndReportsFailure)
{
    makeDialogProcessor();
    mappings().setNoteMapping (60, 2);
    auto& d = open();
    // This first save must succeed, as it puts the rows in place. The second save then updates
    // existing rows, which is what the trigger below waits for.
    ASSERT_TRUE (d.saveDefaultMappings());
    mappings().setNoteMapping (61, 2);
    // The trigger stops the save at function 15. Function 2 has already been given its new note 61
    // by then, so the test can see whether that earlier change is undone.
    runSql ("CREATE TRIGGER block_mapping BEFORE UPDATE ON Mappings WHEN NEW.FunctionId = 15 "
            "BEGIN SELECT RAISE(ABORT, 'mappings are locked'); END;");

    d.buttonClicked (d.getButton ("uiSaveDefaults"));
    // The saved notice must stay away when the save fails. The database's own message appears
    // inside the error text, between the fixed opening and closing sentences.
    EXPECT_FALSE (d.isSavedShown());
    ASSERT_NE (d.getMessageBox(), nullptr);
    EXPECT_EQ (d.getMessageBox()->getTitle(), "error");
    EXPECT_EQ (d.getMessageBox()->getText(), "error when saving defaults.\nerror message:\nmappings are locked"
                                             "\n\nplease try again or contact morvelquintas support.");
    EXPECT_EQ (d.getMessageBox()->getIcon(), 3);
    answer (UIMessageBox::resultOk);

    // The rows written before the failing one were rolled back.
    const juce::ScopedLock lock (databaseLock);
    DatabaseVarnix database (Environment::getDatabaseFile());
    // 60 comes from the first save. Reading 61 here would mean that the failed save had left part
    // of its rows behind.
    EXPECT_EQ (database.selectValue ("Note", "Mappings", "FunctionId = 2", ""), "60");
}

TEST_F (MappingDialogTest, StoredRowsOutsideTheTablesAreSkipped)
{
    makeDialogProcessor();
    auto& d = open();
    runSql ("DELETE FROM Mappings;");
    // Two rows are usable: note 60 for function 2 and controller 127, the highest allowed, for
    // function 5. Note 300 and controller -5 are out of range, and 40 and 0 are not ids of
    // functions in the table.
    runSql ("INSERT INTO Mappings (FunctionId, ControllerType, Note, Controller) VALUES "
            "(2, 0, '60', ''), (3, 0, '300', ''), (4, 0, '', '-5'), (40, 0, '62', ''), (0, 0, '63', ''), "
            "(5, 0, '', '127');");

    d.loadDefaultMappings();
    EXPECT_EQ (mappings().getNoteFunction (60), 2);
    EXPECT_EQ (mappings().getControllerFunction (127), 5);
    // Functions 3 and 4 exist, but their stored values don't fit. They stay empty and the bad
    // number is not clipped to the nearest valid one.
    EXPECT_EQ (mappings().getFunctionRecord (3), (MappingRecord { 3, -1, -1 }));
    EXPECT_EQ (mappings().getFunctionRecord (4), (MappingRecord { 4, -1, -1 }));
    EXPECT_EQ (mappings().getNoteFunction (62), MappingFunction::none);
    EXPECT_EQ (mappings().getNoteFunction (63), MappingFunction::none);
    EXPECT_EQ (mappings().countMappedFunctions(), 2);

    // The same rule at start-up.
    MidiMappingTable fresh;
    const juce::ScopedLock lock (databaseLock);
    DatabaseVarnix database (Environment::getDatabaseFile());
    // One bad row must not make the whole load fail: the call still reports success and leaves the
    // same two mapped functions.
    ASSERT_TRUE (loadMappingsFromDatabase (database, fresh));
    EXPECT_EQ (fresh.countMappedFunctions(), 2);
}

TEST_F (MappingDialogTest, AnEmptyDefaultsTableChangesNothing)
{
    makeDialogProcessor();
    mappings().setNoteMapping (64, 6);
    auto& d = open();
    runSql ("DELETE FROM Mappings;");
    // With no rows stored, loading keeps the present assignments. This differs from rows that are
    // stored with empty values, which do clear their functions.
    d.loadDefaultMappings();
    EXPECT_EQ (mappings().getNoteFunction (64), 6);
    EXPECT_EQ (rowOf (6).noteName, "E3");
}

TEST_F (MappingDialogTest, AQuestionGuardsLoadingAndClearing)
{
    makeDialogProcessor();
    mappings().setControllerMapping (30, 2);
    auto& d = open();

    // The click alone changes nothing, it only opens the question. The clear happens when the box
    // reports yes, so controller 30 must survive the first round with no.
    d.buttonClicked (d.getButton ("uiClearControllers"));
    ASSERT_NE (d.getMessageBox(), nullptr);
    EXPECT_EQ (d.getMessageBox()->getTitle(), "clear controller mappings?");
    answer (UIMessageBox::resultNo);
    EXPECT_EQ (mappings().getControllerFunction (30), 2);

    d.buttonClicked (d.getButton ("uiClearControllers"));
    answer (UIMessageBox::resultYes);
    EXPECT_EQ (mappings().getControllerFunction (30), MappingFunction::none);

    d.buttonClicked (d.getButton ("uiLoadDefaults"));
    EXPECT_EQ (d.getMessageBox()->getTitle(), "load default mappings?");
    // A second box replaces the first.
    d.buttonClicked (d.getButton ("uiClearNotes"));
    // Only the newer question may be left. The answer below therefore belongs to clearing notes,
    // and the request to load defaults is dropped.
    EXPECT_EQ (d.getMessageBox()->getTitle(), "clear note mappings?");
    answer (UIMessageBox::resultNo);
}

TEST_F (MappingDialogTest, ClearingControllersInTheStandaloneEditionKeepsEveryNote)
{
    makeDialogProcessor (Edition::standalone);
    mappings().setNoteMapping (60, 2);
    mappings().setControllerMapping (30, 2);
    mappings().setControllerMapping (40, 21);
    mappings().setNoteMapping (70, 21);
    mappings().setControllerMapping (0, 9); // controller 0 is a controller like any other here
    auto& d = open (Edition::standalone);
    ASSERT_EQ (rowOf (2).controller, "30");

    d.buttonClicked (d.getButton ("uiClearControllers"));
    ASSERT_NE (d.getMessageBox(), nullptr);
    EXPECT_EQ (d.getMessageBox()->getTitle(), "clear controller mappings?");
    answer (UIMessageBox::resultYes);
    EXPECT_EQ (d.getMessageBox(), nullptr);

    for (const int controller : { 0, 30, 40 })
        EXPECT_EQ (mappings().getControllerFunction (controller), MappingFunction::none) << controller;
    // Runs over the whole range of function ids, so functions without a row in the dialog are
    // covered too. The loop above checks the opposite direction, from controller number to
    // function.
    for (int id = MappingFunction::first; id <= MappingFunction::last; ++id)
        EXPECT_EQ (mappings().getFunctionRecord (id).controller, -1) << id;

    // The notes stay, in the table's maps and records alike.
    EXPECT_EQ (mappings().getNoteFunction (60), 2);
    EXPECT_EQ (mappings().getNoteFunction (70), 21);
    EXPECT_EQ (mappings().getFunctionRecord (2).note, 60);
    EXPECT_EQ (mappings().getFunctionRecord (21).note, 70);

    // The view shows it at once.
    EXPECT_EQ (rowOf (2).controller, "");
    EXPECT_EQ (rowOf (2).note, "60");
    // Note 70 is 5 times 12 plus 10, shown as A#3. The row of function 21 had both kinds mapped
    // and must lose only its controller.
    EXPECT_EQ (rowOf (21).noteName, "A#3");
}

TEST_F (MappingDialogTest, HoverShowsMapEverywhereAndDeleteOnlyWithAValue)
{
    makeDialogProcessor();
    mappings().setNoteMapping (60, 3);
    auto& d = open();
    auto& table = d.getTable();

    // Calls the handler directly, so no window or real pointer is needed. Row 1 lies between y 56
    // and 84, and its middle is 28 + 28 + 14 = 70.
    table.mouseMove (tableEvent (rowPoint (1)));
    EXPECT_EQ (d.getModel().getHoveredRow(), 1);
    EXPECT_TRUE (cell (5, 1)->getMapButton().isVisible());
    EXPECT_TRUE (cell (3, 1)->getMapButton().isVisible());
    // Row 1 is function 3, which has note 60 but no controller. Its note cell therefore offers
    // delete and its controller cell does not, while both offer map.
    EXPECT_TRUE (cell (5, 1)->getDeleteButton().isVisible());
    EXPECT_FALSE (cell (3, 1)->getDeleteButton().isVisible());
    EXPECT_FALSE (cell (5, 0)->getMapButton().isVisible());

    table.mouseMove (tableEvent (rowPoint (2)));
    EXPECT_FALSE (cell (5, 1)->getMapButton().isVisible());
    EXPECT_TRUE (cell (5, 2)->getMapButton().isVisible());

    // Delete clears the assignment.
    table.mouseMove (tableEvent (rowPoint (1)));
    // Passing the cell its own button stands in for a click. The cell tells map from delete by the
    // button it is given.
    cell (5, 1)->buttonClicked (&cell (5, 1)->getDeleteButton());
    EXPECT_EQ (mappings().getNoteFunction (60), MappingFunction::none);
    EXPECT_EQ (cell (5, 1)->getText(), "");
    // The row is still hovered at this point. The delete button hides because the value is gone,
    // not because the mouse has left.
    EXPECT_FALSE (cell (5, 1)->getDeleteButton().isVisible());
}

TEST_F (MappingDialogTest, ANotePlayedWhileANoteCellLearnsIsAssignedOnceWithTheLastNote)
{
    makeDialogProcessor();
    auto& d = open();
    // Row 4 is function 6, which is why the learned entry further down begins with 6.
    d.getTable().mouseMove (tableEvent (rowPoint (4)));
    auto* learning = cell (5, 4);
    ASSERT_NE (learning, nullptr);
    learning->buttonClicked (&learning->getMapButton());
    ASSERT_TRUE (learning->isLearning());
    // Only the kind being learned is captured by the processor. The controller sent below is
    // therefore never picked up and the learn simply goes on waiting.
    EXPECT_TRUE (processor->getLearnedNotes().isCapturing());
    EXPECT_FALSE (processor->getLearnedControllers().isCapturing());

    // Every other cell hides its buttons, and the hover stays frozen.
    EXPECT_FALSE (cell (3, 4)->getMapButton().isVisible());
    d.getTable().mouseMove (tableEvent (rowPoint (6)));
    EXPECT_EQ (d.getModel().getHoveredRow(), 4);
    EXPECT_FALSE (cell (5, 6)->getMapButton().isVisible());

    // A controller is ignored during a note learn.
    juce::MidiBuffer controllers;
    controllers.addEvent (juce::MidiMessage::controllerEvent (1, 20, 64), 0);
    feedMidi (controllers);
    ASSERT_TRUE (pumpMessages());
    EXPECT_TRUE (learned.isEmpty());
    EXPECT_TRUE (learning->isLearning());

    juce::MidiBuffer notes;
    // Three notes fall into one block at samples 0, 1 and 2. They are handed over together before
    // the cell completes its learn, and the last one, 52, must win.
    notes.addEvent (juce::MidiMessage::noteOn (1, 48, (juce::uint8)100), 0);
    notes.addEvent (juce::MidiMessage::noteOn (1, 50, (juce::uint8)100), 1);
    notes.addEvent (juce::MidiMessage::noteOn (1, 52, (juce::uint8)100), 2);
    feedMidi (notes);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return !learned.isEmpty(); }));
    // Pumped once more after the first report, so that a second, unwanted report would also have
    // arrived before the list is compared.
    ASSERT_TRUE (pumpMessages());

    EXPECT_EQ (learned.joinIntoString (","), "6/1/52");
    EXPECT_EQ (mappings().getNoteFunction (52), 6);
    EXPECT_EQ (rowOf (6).noteName, "E2");
    EXPECT_FALSE (learning->isLearning());
    EXPECT_FALSE (processor->getLearnedNotes().isCapturing());
    // When the learn ends the button goes back from the countdown to its normal caption and is no
    // longer switched on.
    EXPECT_EQ (learning->getMapButton().getCaption(), "map");
    EXPECT_FALSE (learning->getMapButton().getToggleState());
}

TEST_F (MappingDialogTest, TheCountdownShowsTheSecondsLeftAndEndsAfterTwentyWithoutAssigning)
{
    makeDialogProcessor();
    auto& d = open();
    d.getTable().mouseMove (tableEvent (rowPoint (0)));
    auto* learning = cell (3, 0);

    const std::int64_t start = 1'000'000'000;
    // Time stands still while the override lives and moves only where the test sets it. The
    // captions below thus don't depend on how fast the test runs.
    platform::ScopedTimeOverride clock (start);
    learning->startLearning();
    ASSERT_TRUE (processor->getLearnedControllers().isCapturing());

    struct Row
    {
        std::int64_t elapsed;
        const char* caption;
    };
    // The caption is the time left in whole seconds, rounded down: after 2500 ms there are 17500
    // ms left, shown as 17s. After 19999 ms it reads 0s, yet the learn is still running.
    const Row rows[] = { { 100, "19s" }, { 2500, "17s" }, { 19000, "1s" }, { 19999, "0s" } };
    for (const auto& row : rows)
    {
        platform::setTimeOverrideMillis (start + row.elapsed);
        // The tick is called by hand, so the caption is worked out from the time just set without
        // waiting for a timer.
        learning->runCountdownTick();
        EXPECT_EQ (learning->getMapButton().getCaption(), row.caption) << row.elapsed;
        EXPECT_TRUE (learning->isLearning());
    }

    // The limit itself counts as expired: at exactly 20000 ms the learn ends, while one
    // millisecond earlier it was still active.
    platform::setTimeOverrideMillis (start + 20000);
    learning->runCountdownTick();
    EXPECT_FALSE (learning->isLearning());
    EXPECT_EQ (learning->getMapButton().getCaption(), "map");
    EXPECT_FALSE (processor->getLearnedControllers().isCapturing());

    // A controller that comes now reaches nobody.
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::controllerEvent (1, 20, 64), 0);
    feedMidi (midi);
    ASSERT_TRUE (pumpMessages());
    EXPECT_TRUE (learned.isEmpty());
    EXPECT_EQ (mappings().countMappedFunctions(), 0);
}

TEST_F (MappingDialogTest, EscapeAndClosingStopALearn)
{
    makeDialogProcessor();
    auto& d = open();
    // Without a learn to stop, the dialog reports the key as not handled, which leaves it free for
    // others. It returns true only when Escape really ended a learn.
    EXPECT_FALSE (d.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey), &d));

    d.getTable().mouseMove (tableEvent (rowPoint (2)));
    cell (5, 2)->startLearning();
    // Escape with Shift held is a different key press and must leave the learn running.
    EXPECT_FALSE (d.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey, juce::ModifierKeys::shiftModifier, 0), &d));
    EXPECT_TRUE (cell (5, 2)->isLearning());
    EXPECT_TRUE (d.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey), &d));
    EXPECT_FALSE (cell (5, 2)->isLearning());

    // A second learn is started so that closing, and not Escape, is what ends the capture this
    // time.
    cell (5, 2)->startLearning();
    d.closeDialog();
    EXPECT_EQ (closeCalls, 1);
    EXPECT_FALSE (processor->getLearnedNotes().isCapturing());

    // Nothing learned after the close reaches the table, even before the dialog goes.
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 40, (juce::uint8)90), 0);
    // The dialog object still exists here although it has been closed. The note must already be
    // ignored at this point, and it must not turn up after the object is deleted either.
    feedMidi (midi);
    ASSERT_TRUE (pumpMessages());
    dialog.reset();
    ASSERT_TRUE (pumpMessages());
    EXPECT_TRUE (learned.isEmpty());
    EXPECT_EQ (mappings().getNoteFunction (40), MappingFunction::none);
}

TEST_F (MappingDialogTest, ACellTheFilterRecyclesDuringALearnIsNeverUsedAgain)
{
    makeDialogProcessor();
    auto& d = open();
    d.getTable().mouseMove (tableEvent (rowPoint (5)));
    // A safe pointer becomes null when its component is deleted. The table may delete the cell or
    // reuse it when the rows change, so a plain pointer could be left dangling.
    juce::Component::SafePointer<UiTableCellMapping> learning (cell (5, 5));
    learning->startLearning();

    // Only one row stays: the learning cell's row goes, and with it the cell or its function.
    typeFilter ("release");
    ASSERT_EQ (d.getTable().getNumRows(), 1);
    // The model must forget its learning cell in either case, since it would otherwise keep
    // pointing at a deleted cell or at one that now serves another row.
    EXPECT_EQ (d.getModel().getLearningCell(), nullptr);
    EXPECT_FALSE (processor->getLearnedNotes().isCapturing());
    if (learning != nullptr)
    {
        EXPECT_FALSE (learning->isLearning());
    }

    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 45, (juce::uint8)90), 0);
    feedMidi (midi);
    ASSERT_TRUE (pumpMessages());
    EXPECT_TRUE (learned.isEmpty());

    // The same when the list is refreshed without the filter box: the reused cell stops.
    typeFilter ("");
    d.getTable().mouseMove (tableEvent (rowPoint (3)));
    cell (5, 3)->startLearning();
    // Row 3 was "switch pattern 4". Under this filter the rows are 1, 10, 11, 12 and so on, so row
    // 3 now stands for "switch pattern 12", and a learn carried on in that cell would go to the
    // wrong function.
    d.applyFilter ("pattern 1");
    d.getTable().updateContent();
    EXPECT_EQ (d.getModel().getLearningCell(), nullptr);
    EXPECT_FALSE (processor->getLearnedNotes().isCapturing());
}

TEST_F (MappingDialogTest, TheStandaloneEditionStoresNoDeviceStamp)
{
    makeDialogProcessor (Edition::standalone);
    auto& d = open();
    d.assignMapping (2, 1, 60);
    EXPECT_EQ (mappings().getNoteFunction (60), 2);
    // The assignment is made as usual, only the edit time stays at zero in this edition. The
    // duplicate test above expects the opposite, a time above zero, for the processor it makes.
    EXPECT_EQ (processor->getEditStamps().midiMappingEditTime.load(), 0);
}

TEST_F (MappingDialogTest, InTheStandaloneEditionEveryChangedAssignmentTellsTheHostAndNothingElseDoes)
{
    // The stand-alone edition's host keeps the assignments in its project: a change must
    // make it mark the project as changed, as a store does. The Max edition's host keeps
    // nothing of them.
    struct Case
    {
        const char* what;
        // prepare brings about the state a case needs and may be left empty, act is the step that
        // is judged. Both reach the dialog through the fixture when they run, so they work on the
        // one opened for that round.
        std::function<void()> prepare, act;
        bool changes;
    };
    // Performs a whole learn for a note cell, from hovering to the assignment. Row 1 with note 50
    // gives function 3 the note 50.
    auto learnNote = [this] (int row, int note)
    {
        dialog->getTable().mouseMove (tableEvent (rowPoint (row)));
        cell (5, row)->startLearning();
        ASSERT_TRUE (cell (5, row)->isLearning());
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8)100), 0);
        feedMidi (midi);
        ASSERT_TRUE (pumpMessages());
    };
    auto ask = [this] (const char* button, int result)
    {
        dialog->buttonClicked (dialog->getButton (button));
        // The result is handed to whichever box the button has just opened, so a button that opens
        // none is reported as a failure here.
        answer (result);
    };
    // Before each case: note 60 and controller 30 switch to pattern 1 (function 2, row 0).
    const Case cases[] {
        { "a note learned for switch pattern 2", {}, [&] { learnNote (1, 50); }, true },
        { "a note learned that the function already has", [this] { mappings().setNoteMapping (50, 3); },
          [&] { learnNote (1, 50); }, false },
        { "a learn started and stopped", {},
          [this]
          {
              dialog->getTable().mouseMove (tableEvent (rowPoint (1)));
              cell (5, 1)->buttonClicked (&cell (5, 1)->getMapButton());
              ASSERT_TRUE (cell (5, 1)->isLearning());
              // A second click on the map button while the cell is learning stops the learn.
              // Nothing was assigned, so the host must hear nothing.
              cell (5, 1)->buttonClicked (&cell (5, 1)->getMapButton());
              ASSERT_FALSE (cell (5, 1)->isLearning());
          },
          false },
        { "a deleted note", {}, [this] { cell (5, 0)->buttonClicked (&cell (5, 0)->getDeleteButton()); }, true },
        { "a delete where nothing is mapped", {},
          [this] { cell (5, 2)->buttonClicked (&cell (5, 2)->getDeleteButton()); }, false },
        { "a taken note given to another function", {},
          [this]
          {
              dialog->assignMapping (3, 1, 60);
              answer (UIMessageBox::resultYes);
          },
          true },
        { "a taken note kept where it was", {},
          [this]
          {
              dialog->assignMapping (3, 1, 60);
              answer (UIMessageBox::resultNo);
          },
          false },
        { "controllers cleared", {}, [&] { ask ("uiClearControllers", UIMessageBox::resultYes); }, true },
        { "controllers not cleared", {}, [&] { ask ("uiClearControllers", UIMessageBox::resultNo); }, false },
        { "notes cleared", {}, [&] { ask ("uiClearNotes", UIMessageBox::resultYes); }, true },
        { "controllers cleared where none is mapped", [this] { dialog->clearMapping (2, 2); },
          [&] { ask ("uiClearControllers", UIMessageBox::resultYes); }, false },
        { "defaults loaded that differ",
          [this]
          {
              mappings().setNoteMapping (64, 6);
              // Note 64 on function 6 goes into the defaults and is then removed from the
              // instance. Loading brings it back, so the assignments really change during act.
              ASSERT_TRUE (dialog->saveDefaultMappings());
              dialog->clearMapping (6, 1);
          },
          [&] { ask ("uiLoadDefaults", UIMessageBox::resultYes); }, true },
        { "defaults loaded that are the assignments already", [this] { ASSERT_TRUE (dialog->saveDefaultMappings()); },
          [&] { ask ("uiLoadDefaults", UIMessageBox::resultYes); }, false },
    };

    constexpr std::int64_t now = 1'800'000'000'000;
    for (const auto edition : { Edition::standalone, Edition::maxForLive })
    {
        for (const auto& c : cases)
        {
            SCOPED_TRACE (juce::String (edition == Edition::standalone ? "VarnixVST: " : "Varnix: ") + c.what);
            dialog.reset();
            processor.reset();
            makeDialogProcessor (edition);
            mappings().setNoteMapping (60, 2);
            mappings().setControllerMapping (30, 2);
            open (edition);
            if (c.prepare)
                c.prepare();

            auto& stamp = processor->getStandaloneHost().hostNoticeStamp();
            // Reset after prepare has run, because the preparation may itself change assignments.
            // What the stamp holds later can then only come from act.
            stamp = 0;
            const auto before = mappings().countMappedFunctions();
            {
                // The fixed clock lets the check below ask for the exact time and not merely for
                // something above zero. It also keeps a learn from running out while messages are
                // pumped.
                const platform::ScopedTimeOverride clock (now);
                c.act();
            }
            // The stamp must equal the set time only if the edition is stand-alone and the case
            // changes something. In all other combinations it must still be zero.
            EXPECT_EQ (stamp.load(), edition == Edition::standalone && c.changes ? now : 0)
                << "mapped functions " << before << " -> " << mappings().countMappedFunctions();
        }
    }
}

TEST_F (MappingDialogTest, PicturesHoverAndLearning)
{
    for (auto edition : { Edition::maxForLive, Edition::standalone })
    {
        dialog.reset();
        processor.reset();
        makeDialogProcessor (edition);
        mappings().setNoteMapping (60, 2);
        mappings().setControllerMapping (7, 2);
        mappings().setNoteMapping (61, 4);
        // No edition is passed, which does no harm: the processor was made just above and open
        // keeps it.
        auto& d = open();
        const juce::String name = edition == Edition::maxForLive ? "Varnix" : "VarnixVST";

        d.getTable().mouseMove (tableEvent (rowPoint (0)));
        renderAndSave (d, 1.0f, "mapping-" + name + "-hover");

        d.getTable().mouseMove (tableEvent (rowPoint (2)));
        const std::int64_t start = 5'000'000;
        platform::ScopedTimeOverride clock (start);
        cell (5, 2)->startLearning();
        // After 6200 ms there are 13800 ms left, so the button in the second picture reads 13s on
        // every run.
        platform::setTimeOverrideMillis (start + 6200);
        cell (5, 2)->runCountdownTick();
        EXPECT_EQ (cell (5, 2)->getMapButton().getCaption(), "13s");
        renderAndSave (d, 1.0f, "mapping-" + name + "-learning");
        cell (5, 2)->stopLearning();
    }
}

//==============================================================================
// The header buttons

namespace
{
// Tests the dialogs as the real editor opens them, through its header buttons, where the other
// fixture builds the dialog alone. The editor is owned here and refers to the base fixture's
// processor, so it is destroyed first and pending messages are then run.
class HeaderDialogButtonsTest : public DialogTest
{
protected:
    ~HeaderDialogButtonsTest() override
    {
        editor.reset();
        pumpMessages();
    }

    VarnixAudioProcessorEditor& openEditor (Edition edition = Edition::maxForLive)
    {
        makeProcessor (edition);
        // The pointer returned by the factory is taken over by the fixture. The cast gives access
        // to the editor's own methods for finding widgets and the open dialog.
        editor.reset (dynamic_cast<VarnixAudioProcessorEditor*> (createVarnixEditor (*processor)));
        return *editor;
    }

    void click (const char* name)
    {
        auto* button = dynamic_cast<juce::Button*> (editor->findHeaderWidget (name));
        ASSERT_NE (button, nullptr) << name;
        // triggerClick only posts the click, so messages are pumped before returning. After this
        // call the dialog is open if the button opens one.
        button->triggerClick();
        ASSERT_TRUE (pumpMessages());
    }

    std::unique_ptr<VarnixAudioProcessorEditor> editor;
};
} // namespace

TEST_F (HeaderDialogButtonsTest, EachDialogButtonOpensItsDialogOneAtATime)
{
    auto& e = openEditor();

    click ("uiKeyboardSettings");
    auto* play = dynamic_cast<UIDialogKeyboardMode*> (e.getCurrentDialog());
    ASSERT_NE (play, nullptr);
    EXPECT_EQ (play->getName(), "dialogKeyboardMode");
    EXPECT_EQ (play->getBounds(), e.getLocalBounds());
    const auto playButton = e.getLayoutTable().get ("BOUNDS_KEYBOARD_SETTINGS");
    // The dialog is placed from the button's unscaled position: 160 to its left, then scaled and
    // cut to a whole number. A button at x 200 and scale 1.5 would give 60.
    EXPECT_EQ (play->getDialogX(), (int)((float)(playButton.getX() - 160) * e.getCurrentScale()));

    // Another button does nothing while a dialog is open.
    click ("uiMapping");
    // The very same dialog object must still be current, so the second click neither replaced it
    // nor opened another on top.
    EXPECT_EQ (e.getCurrentDialog(), play);

    play->closeDialog();
    EXPECT_FALSE (e.isDialogOpen());
    click ("uiMapping");
    auto* mapping = dynamic_cast<UIDialogMapping*> (e.getCurrentDialog());
    ASSERT_NE (mapping, nullptr);
    EXPECT_EQ (mapping->getName(), "dialogMapping");
    EXPECT_EQ (mapping->getBounds(), e.getLocalBounds());

    // A left click on a header button's place reaches the dialog and, outside its box, closes it.
    const auto settingsButton = e.findHeaderWidget ("uiMapping")->getBounds();
    // The dialog covers the whole editor, so a press on the header lands on the dialog and not on
    // the button beneath it.
    mapping->mouseDown (makeMouseEvent (*mapping, settingsButton.getCentre().toFloat()));
    EXPECT_FALSE (e.isDialogOpen());

    // The dialog goes a turn after it closed; then "thru" opens its dialog under its button.
    click ("uiMidiThru");
    auto* thru = dynamic_cast<UIDialogMidiThru*> (e.getCurrentDialog());
    ASSERT_NE (thru, nullptr);
    EXPECT_EQ (thru->getName(), "dialogMidiThru");
    const auto thruButton = e.getLayoutTable().get ("BOUNDS_MIDI_THRU");
    // The 2 units of space below the button are added before scaling, so the gap grows with the
    // editor.
    EXPECT_EQ (thru->getDialogY(), (int)((float)(thruButton.getBottom() + 2) * e.getCurrentScale()));
    EXPECT_EQ (thru->getDialogHeight(), 288);
}

namespace
{
/** A host's audio thread: blocks of 64 samples through the processor's own processBlock, each
    with the same input events, until stopped. */
class MidiPlayingAudioThread
{
public:
    MidiPlayingAudioThread (VarnixAudioProcessor& p, const juce::MidiBuffer& eachBlock) : processor (p), input (eachBlock)
    {
        // The processor is prepared before the thread exists, so no block can run on an unprepared
        // processor. The thread starts last, once the members it reads have been set up.
        processor.prepareToPlay (44100.0, 64);
        worker = std::thread ([this] { run(); });
    }

    ~MidiPlayingAudioThread()
    {
        // The worker sees the flag at its next round and join waits for the block in progress. The
        // processor must therefore outlive this object, as it is only held by reference.
        running = false;
        worker.join();
    }

    int getBlocks() const noexcept { return blocks.load(); }

private:
    void run()
    {
        juce::AudioBuffer<float> audio (2, 64);
        while (running)
        {
            audio.clear();
            // Each block gets a new copy of the events, since processBlock may alter the buffer
            // and the next block has to start from the same input.
            juce::MidiBuffer midi (input);
            processor.processBlock (audio, midi);
            ++blocks;
            // 64 samples at 44100 Hz last about 1.5 ms, so with a pause of 5 ms the blocks come
            // more slowly than in real time and leave the message thread room to work.
            std::this_thread::sleep_for (std::chrono::milliseconds (5));
        }
    }

    VarnixAudioProcessor& processor;
    const juce::MidiBuffer input;
    // Written by the test's thread and read by the worker, and the block counter goes the other
    // way. Both are atomic because no lock guards them.
    std::atomic<bool> running { true };
    std::atomic<int> blocks { 0 };
    std::thread worker;
};
} // namespace

TEST_F (HeaderDialogButtonsTest, TheStandaloneEditionLearnsANumberArrivingAtItsInputAndTheNumberThenSwitchesThePattern)
{
    // Nothing is handed over here: the MIDI goes in through processBlock on a thread of its
    // own, and only the processor's own threads and timers may carry it to the dialog.
    struct Case
    {
        const char* what;
        int columnId; // 5 the note cell, 3 the controller cell
        juce::MidiMessage on, off;
        const char* shown;
        MappingRecord learned;
    };
    // Both cases teach function 3, "switch pattern 2", so the checks after the learn are the same.
    // Only the cell's column, the text shown and the place of the number in the record differ.
    const Case cases[] {
        { "note 50", 5, juce::MidiMessage::noteOn (1, 50, (juce::uint8)100), juce::MidiMessage::noteOff (1, 50), "D2",
          { 3, 50, -1 } },
        { "controller 20", 3, juce::MidiMessage::controllerEvent (1, 20, 64), juce::MidiMessage::controllerEvent (1, 20, 0),
          "20", { 3, -1, 20 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // The editor of the previous round goes before openEditor makes a new processor, as it
        // refers to the old one.
        editor.reset();
        auto& e = openEditor (Edition::standalone);
        e.setSize (1092, 800);
        // A host shows the editor: its polling timer starts with the first paint.
        renderComponent (e);
        auto& mappings = processor->getMidiMappingTable();
        mappings.clear();
        auto* slots = dynamic_cast<UIPatternControl*> (e.findHeaderWidget ("uiPatternControl"));
        ASSERT_NE (slots, nullptr);
        // Starting on slot 1 matters: the later check for slot 2 can only pass if the learned
        // number has really switched the pattern.
        ASSERT_EQ (slots->getCurrentSlot(), 1);

        click ("uiMapping");
        auto* mapping = dynamic_cast<UIDialogMapping*> (e.getCurrentDialog());
        ASSERT_NE (mapping, nullptr);
        // Row 2 is "switch pattern 2" (function 3).
        auto& table = mapping->getTable();
        // The point at y 70 is the middle of the second row: 28 for the header, 28 for the first
        // row and 14 for half of the second.
        table.mouseMove (makeMouseEvent (table, { 100.0f, 28.0f + 28.0f + 14.0f }));
        auto* learning = dynamic_cast<UiTableCellMapping*> (table.getCellComponent (c.columnId, 1));
        ASSERT_NE (learning, nullptr);
        learning->buttonClicked (&learning->getMapButton());
        ASSERT_TRUE (learning->isLearning());

        juce::MidiBuffer eachBlock;
        eachBlock.addEvent (c.on, 0);
        // The release follows half a block after the start, so each block is a complete press. The
        // same press repeats in every block, first being learned and then switching the pattern.
        eachBlock.addEvent (c.off, 32);
        // Declared inside the loop, so the thread is stopped and joined at the end of each round,
        // before the next round replaces the editor and the processor. The same holds if an
        // assertion leaves the test early.
        MidiPlayingAudioThread audioThread (*processor, eachBlock);
        ASSERT_TRUE (pumpMessagesUntil ([&] { return mappings.getFunctionRecord (3) == c.learned; }))
            << "nothing reached the learning cell in " << audioThread.getBlocks() << " blocks";
        EXPECT_FALSE (learning->isLearning());
        EXPECT_EQ (learning->getText(), c.shown);

        // The next one switches to pattern 2, and the editor's slots follow.
        ASSERT_TRUE (pumpMessagesUntil ([&] { return slots->getCurrentSlot() == 2; }))
            << "engine pattern " << processor->getSequencerConfig().patternNumber.get();
        EXPECT_EQ (processor->getSequencerConfig().patternNumber.get(), 2);
        EXPECT_TRUE (slots->getSlotButton (2).getToggleState());
    }
}

TEST_F (HeaderDialogButtonsTest, ANoteLearnedAtTheStandaloneEditionsInputMakesTheHostMarkItsProjectChanged)
{
    // Writes down what the parameter's listeners are told, in order, so that the test can check
    // the whole sequence and not only that a change arrived.
    struct Recorder : juce::AudioProcessorParameter::Listener
    {
        void parameterValueChanged (int, float) override { calls.add ("value"); }
        void parameterGestureChanged (int, bool starting) override { calls.add (starting ? "begin" : "end"); }
        juce::StringArray calls;
    };

    auto& e = openEditor (Edition::standalone);
    e.setSize (1092, 800);
    renderComponent (e);
    auto& mappings = processor->getMidiMappingTable();
    mappings.clear();
    auto* internal = processor->getParameterState().getParameter ("internal");
    ASSERT_NE (internal, nullptr);
    Recorder recorder;
    internal->addListener (&recorder);

    click ("uiMapping");
    auto* mapping = dynamic_cast<UIDialogMapping*> (e.getCurrentDialog());
    ASSERT_NE (mapping, nullptr);
    auto& table = mapping->getTable();
    table.mouseMove (makeMouseEvent (table, { 100.0f, 28.0f + 28.0f + 14.0f }));
    auto* learning = dynamic_cast<UiTableCellMapping*> (table.getCellComponent (5, 1));
    ASSERT_NE (learning, nullptr);
    learning->buttonClicked (&learning->getMapButton());
    ASSERT_TRUE (learning->isLearning());
    // Opening the dialog and starting a learn changed nothing the host keeps.
    EXPECT_EQ (processor->getStandaloneHost().hostNoticeStamp().load(), 0);

    // The note comes in through processBlock on a thread of its own; the processor's threads
    // carry it to the dialog, and the editor's own timer tells the host.
    juce::MidiBuffer eachBlock;
    eachBlock.addEvent (juce::MidiMessage::noteOn (1, 50, (juce::uint8)100), 0);
    eachBlock.addEvent (juce::MidiMessage::noteOff (1, 50), 32);
    {
        // The inner block limits the thread's life: it is joined before the recorded calls are
        // compared and the listener is removed.
        MidiPlayingAudioThread audioThread (*processor, eachBlock);
        ASSERT_TRUE (pumpMessagesUntil ([&] { return mappings.getFunctionRecord (3) == MappingRecord { 3, 50, -1 }; }));
        EXPECT_TRUE (pumpMessagesUntil ([&] { return recorder.calls.contains ("value"); }))
            << "stamp " << processor->getStandaloneHost().hostNoticeStamp().load();
    }
    // Exactly one complete gesture is expected. The learned note keeps arriving in every block,
    // and a notice for each of them would make this text longer.
    EXPECT_EQ (recorder.calls.joinIntoString (" "), "begin value end");
    // The recorder is a local object, so it is taken off the parameter before the test ends and
    // the processor lives on without it.
    internal->removeListener (&recorder);

    // What was learned is what the host saves.
    juce::MemoryBlock chunk;
    processor->getStateInformation (chunk);
    const auto saved = juce::AudioProcessor::getXmlFromBinary (chunk.getData(), (int)chunk.getSize());
    ASSERT_NE (saved, nullptr);
    // The saved text holds function, controller and note, so 3;-1;50 means function 3, no
    // controller, note 50. The order differs from the record above, where the note comes before
    // the controller.
    EXPECT_EQ (saved->getStringAttribute ("mpf:1"), "3;-1;50");
}

TEST_F (MappingDialogTest, ACommitThatFailsKeepsTheStoredDefaults)
{
    makeDialogProcessor();
    mappings().setNoteMapping (60, 2);
    auto& d = open();
    ASSERT_TRUE (d.saveDefaultMappings());
    // Function 2 goes from the stored note 60 to 62, so that the value read at the end tells which
    // of the two saves is in the database.
    d.clearMapping (2, 1);
    mappings().setNoteMapping (62, 2);

    {
        Database reader (Environment::getDatabaseFile());
        // The open transaction of this second connection keeps its read lock after the query has
        // finished. SQLite then refuses the writer's commit, so the save fails at its very last
        // step and not at a statement.
        ASSERT_TRUE (reader.execute ("BEGIN; SELECT COUNT(*) FROM Mappings;", nullptr, nullptr));
        d.buttonClicked (d.getButton ("uiSaveDefaults"));
        EXPECT_FALSE (d.isSavedShown());
        ASSERT_NE (d.getMessageBox(), nullptr);
        EXPECT_TRUE (d.getMessageBox()->getText().startsWith ("error when saving defaults."));
        // The read transaction is ended before the stored value is looked up, and the connection
        // closes with the block.
        EXPECT_TRUE (reader.execute ("ROLLBACK;", nullptr, nullptr));
    }

    const juce::ScopedLock lock (databaseLock);
    DatabaseVarnix database (Environment::getDatabaseFile());
    EXPECT_EQ (database.selectValue ("Note", "Mappings", "FunctionId = 2", ""), "60");
}

TEST_F (MappingDialogTest, EscapeTypedIntoTheFilterBoxStopsALearn)
{
    VARNIX_REQUIRE_DISPLAY();
    makeDialogProcessor();
    auto& d = open();
    // The filter box can only take the keyboard focus inside a real window, so the holder with the
    // dialog is put into one and the focus is awaited before any key is sent.
    DesktopWindow window (holder);
    d.getFilterBox().grabKeyboardFocus();
    ASSERT_TRUE (pumpMessagesUntil ([&] { return d.getFilterBox().hasKeyboardFocus (false); }));

    d.getTable().mouseMove (tableEvent (rowPoint (1)));
    cell (3, 1)->startLearning();
    ASSERT_TRUE (cell (3, 1)->isLearning());

    // The key goes through the window to the focused text box, not straight to the dialog's
    // handler. It must still end the learn and be reported as handled.
    EXPECT_TRUE (window.keyPress (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_FALSE (cell (3, 1)->isLearning());
    EXPECT_FALSE (processor->getLearnedControllers().isCapturing());
}

TEST_F (MappingDialogTest, ASecondLearnEndsTheFirst)
{
    makeDialogProcessor();
    auto& d = open();
    d.getTable().mouseMove (tableEvent (rowPoint (1)));
    cell (5, 1)->startLearning();
    // The second learn starts in another row and another column without the first being stopped.
    // The first cell has to end by itself, since the model keeps one learning cell only.
    cell (3, 2)->startLearning();

    EXPECT_FALSE (cell (5, 1)->isLearning());
    EXPECT_TRUE (cell (3, 2)->isLearning());
    EXPECT_EQ (d.getModel().getLearningCell(), cell (3, 2));
    // Capturing moves along with the learn, from notes to controllers. If notes were still
    // captured, a key played now would be collected for a cell that no longer waits for it.
    EXPECT_FALSE (processor->getLearnedNotes().isCapturing());
    EXPECT_TRUE (processor->getLearnedControllers().isCapturing());
    EXPECT_TRUE (cell (3, 2)->isStartedCell());
    EXPECT_FALSE (cell (5, 1)->isStartedCell());
}
