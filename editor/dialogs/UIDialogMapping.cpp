/*
 * Shows a table of functions with the note and controller number assigned to each, and lets the
 * user learn, replace, clear, save and reload these assignments. The processor's mapping table
 * holds the real values; rows is a text copy of it, and filteredRows is the part of that copy
 * which the table model reads. An edit goes to the mapping table first, then into both copies, and
 * then the table and its cells are refreshed. Edits take a snapshot of the records beforehand, so
 * that a real change can be told from an empty one. Defaults travel between the mapping table and
 * the settings database under the database lock.
 */
#include "editor/dialogs/UIDialogMapping.h"

#include "editor/dialogs/DialogStyling.h"
#include "editor/dialogs/UIDialogKeyboardMode.h"
#include "platform/Clock.h"
#include "state/StateIdentifiers.h"
#include "storage/DatabaseAccess.h"
#include "storage/DatabaseVarnix.h"
#include "storage/Environment.h"
#include "widgets/FocusRelease.h"

namespace varnix
{
namespace
{
    // Milliseconds between the first paint and the filter box asking for the keyboard focus.
    constexpr int focusDelayMs = 100;

    // The functions the table shows, in its order.
    std::vector<int> shownFunctions()
    {
        // Only these ids get a row. The loops over first..last elsewhere do not depend on this
        // list, so a function left out here still takes part in the conflict search, clearing and
        // saving.
        std::vector<int> ids;
        for (int id = MappingFunction::firstPatternSwitch; id <= MappingFunction::lastPatternSwitch; ++id)
            ids.push_back (id);
        ids.push_back (MappingFunction::releaseLatchedNotes);
        return ids;
    }

    // A negative number means unassigned and becomes an empty text, while 0 is a real value: -1
    // gives "", 0 gives "0", 60 gives "60". The same texts go into the table cells and the
    // database.
    juce::String valueText (int value)
    {
        return value < 0 ? juce::String() : juce::String (value);
    }
} // namespace

// The order matters: the filter box, model, table and buttons are made first, then placed and
// filled, and the listeners are added last, so no listener callback meets a half-built dialog.
UIDialogMapping::UIDialogMapping (const juce::String& componentId, VarnixAudioProcessor& processorToUse,
                                  Theme& themeToUse, SkinDrawables& skinToUse, juce::LookAndFeel& lookAndFeelToUse,
                                  MessageBoxContext& owner, std::function<void()> closeCallbackToUse,
                                  StatusBarHandler* statusBarHandlerToUse)
    : UIDialog (componentId, themeToUse, skinToUse, &owner, std::move (closeCallbackToUse)),
      processor (processorToUse),
      statusBarHandler (statusBarHandlerToUse),
      lookAndFeel (lookAndFeelToUse),
      messageBoxContext (owner)
{
    // All rectangles are in unscaled units; resized and paint pass them through scaled().
    layout.set ("captionDevices", 204, 150, 120, 20);
    layout.set ("filterFunctions", 200, 178, 280, 24);
    layout.set ("listFunctions", 200, 210, 650, 420);
    layout.set ("close", 892, 660, 80, 20);
    layout.set ("saveDefaults", 200, 660, 120, 20);
    layout.set ("loadDefaults", 336, 660, 100, 20);
    layout.set ("clearControllers", 516, 660, 100, 20);
    layout.set ("clearNotes", 632, 660, 100, 20);
    // Not a button: this is where paint writes "saved!". It ends at 638 + 20 = 658, just above the
    // save button at 660.
    layout.set ("save", 200, 638, 120, 20);

    titleColour = theme->getColour ("TEXTCOLOR_ENABLED");
    savedColour = theme->getColour ("ACCENTCOLOR_GREEN_ENABLED");
    contrast = (bool)processor.getStateProperty (StateIds::highContrastMode);

    filterBox = std::make_unique<UITextBox> ("uiFilterFunction", *theme, "THEME_FONT_TEXTEDITOR");
    setupFilterTextEditor (*this, *filterBox, *theme, layout.get ("filterFunctions"), " filter");
    filterBox->onTextChange = [this]
    {
        // A new filter may hand the learning cell to another row: the learn ends first.
        model->stopLearning();
        // applyFilter changes the vector the model reads, so the table must be told at once, or it
        // would go on with the old number of rows.
        applyFilter (filterBox->getText());
        table->updateContent();
    };

    // The model gets the address of filteredRows, not a copy. The vector must therefore outlive
    // the model's use of it and be refilled in place.
    model = std::make_unique<TableModelMappings> (processor, *theme, *skin, "THEME_FONT_DEFAULT", &filteredRows,
                                                  &lookAndFeel, statusBarHandler);
    // Clicks that land in a cell are reported by the model, so the row selection is made here. The
    // false says this is not a mouse-up event.
    model->onCellClicked = [this] (int row, juce::ModifierKeys mods)
    { table->selectRowsBasedOnModifierKeys (row, mods, false); };
    // The learned value arrives as text and is turned into a number here. If that number is
    // already taken, assignMapping only opens a question and stores nothing yet.
    model->onMappingLearned = [this] (int functionId, int option, const juce::String& value)
    { assignMapping (functionId, option, value.getIntValue()); };
    // Deleting a single assignment asks no question, unlike the two clear buttons. clearMapping
    // has already updated both row lists, so a refresh of the view is enough.
    model->onMappingDeleted = [this] (int functionId, int option, UiTableCellMapping*)
    {
        if (clearMapping (functionId, option))
            afterAssignmentChange();
    };
    // A learn that ended without a value changed no data; a repaint is enough.
    model->onMappingStopped = [this] (int, int, UiTableCellMapping*) { table->repaint(); };

    table = std::make_unique<UITableListBox> ("uiListDevices", model.get());
    table->setColour (juce::ListBox::backgroundColourId, theme->getColour ("TABLE_BACKCOLOR"));
    table->setOutlineThickness (0);
    table->setMultipleSelectionEnabled (false);
    table->setLookAndFeel (&lookAndFeel);
    // The cast cuts off the fraction: a scale of 1.5 gives 15 pixels, while a scale below 0.1
    // gives 0 and the look-and-feel's default width is used instead.
    table->getViewport()->setScrollBarThickness ((int)(10.0f * getScale()) > 0 ? (int)(10.0f * getScale())
                                                                                : lookAndFeel.getDefaultScrollbarWidth());
    addAndMakeVisible (*table);

    auto& header = table->getHeader();
    // The sortable flag is left out, so a click on a header does not reorder the rows.
    const int dataFlags = juce::TableHeaderComponent::visible | juce::TableHeaderComponent::resizable
                          | juce::TableHeaderComponent::draggable | juce::TableHeaderComponent::appearsOnColumnMenu;
    header.addColumn ("", 1, 12, -1, -1, juce::TableHeaderComponent::visible);
    header.addColumn ("function name", 2, 250, 30, -1, dataFlags);
    header.addColumn ("controller (#cc)", 3, 180, 30, -1, dataFlags);
    // With flags of 0 these columns are neither visible nor listed in the column menu. Column ids
    // are not positions: the note column has id 5 but stands right after the controller column
    // with id 3.
    for (int id : { 4, 6, 7, 8, 9, 10 })
        header.addColumn ("", id, 1, -1, -1, 0);
    header.addColumn ("note", 5, 180, 30, -1, dataFlags);
    header.setColour (juce::TableHeaderComponent::textColourId, theme->getColour ("TABLE_HEADER_FONTCOLOR"));
    header.setColour (juce::TableHeaderComponent::backgroundColourId, theme->getColour ("TABLE_HEADER_BACKCOLOR"));
    header.addListener (this);

    auto makeButton = [this] (const char* id, const char* caption)
    {
        auto button = std::make_unique<UIBorderButton> (id, *theme, *skin, "THEME_FONT_DEFAULT", false);
        UIDialogKeyboardMode::styleActionButton (*this, *button, caption);
        return button;
    };

    saveButton = makeButton ("uiSaveDefaults", "save as defaults");
    loadButton = makeButton ("uiLoadDefaults", "load defaults");
    clearControllersButton = makeButton ("uiClearControllers", "clear controllers");
    clearNotesButton = makeButton ("uiClearNotes", "clear notes");
    closeButton = makeButton ("uiClose", "close");
    // The close button works through onClick and not through the listener, which is why it is
    // missing from the loops that add and remove button listeners.
    closeButton->onClick = [this] { closeDialog(); };

    // Called by hand because a size set earlier found no table and placed nothing. It must come
    // after the last button is made: resized tests only the table and then uses every button.
    resized();
    // Fills rows from the mapping table; the empty filter that follows copies them all into
    // filteredRows, the list the model counts just below.
    reloadRows();
    applyFilter ({});

    filterBox->setStatusBarInfo ("filter mapping functions", statusBarHandler);

    if (model->getNumRows() > 0)
        table->selectRow (0);
    table->updateContent();

    processor.getStateTree().addListener (this);
    addKeyListener (this);
    for (auto* b : { saveButton.get(), loadButton.get(), clearControllersButton.get(), clearNotesButton.get() })
        b->addListener (this);
}

UIDialogMapping::~UIDialogMapping()
{
    // No cell or button of the table keeps the focus while the table goes.
    releaseFocusWithin (*this);

    // A learn still running ends before the table and its cells go, and nothing the model
    // reports from here on reaches this dialog.
    model->stopLearning();
    // The callbacks capture this dialog. They are cut only after stopLearning, so a stop reported
    // by that call can still repaint the table, which exists until the end of the destructor.
    model->onMappingStopped = nullptr;
    model->onMappingLearned = nullptr;
    model->onMappingDeleted = nullptr;
    model->onCellClicked = nullptr;

    removeKeyListener (this);
    processor.getStateTree().removeListener (this);
    table->getHeader().removeListener (this);
    for (auto* b : { saveButton.get(), loadButton.get(), clearControllersButton.get(), clearNotesButton.get() })
        b->removeListener (this);

    // The box's result closure points to this dialog, so an unanswered question goes too and its
    // answer can no longer arrive.
    messageBox.reset();
    table->setLookAndFeel (nullptr);
    // The table (and its cells) before the model it reports to.
    table.reset();
}

//==============================================================================
// Layout and paint

juce::Rectangle<int> UIDialogMapping::scaled (juce::Rectangle<int> r) const
{
    // Rounds outwards, so a scaled area never loses a part of a pixel. At a scale of 1.25 the
    // filter box (200, 178, 280, 24) spans y from 222.5 to 252.5 and becomes y 222 with height 31.
    const float s = getScale();
    return juce::Rectangle<float> ((float)r.getX() * s, (float)r.getY() * s, (float)r.getWidth() * s,
                                   (float)r.getHeight() * s)
        .getSmallestIntegerContainer();
}

void UIDialogMapping::resized()
{
    // The constructor makes the table late; before that there is nothing to place.
    if (table == nullptr)
        return;

    const float s = getScale();
    filterBox->setBounds (scaled (layout.get ("filterFunctions")));
    table->setBounds (scaled (layout.get ("listFunctions")));
    saveButton->setBounds (scaled (layout.get ("saveDefaults")));
    loadButton->setBounds (scaled (layout.get ("loadDefaults")));
    clearControllersButton->setBounds (scaled (layout.get ("clearControllers")));
    clearNotesButton->setBounds (scaled (layout.get ("clearNotes")));
    closeButton->setBounds (scaled (layout.get ("close")));

    auto& header = table->getHeader();
    // These are the constructor's widths times the scale. They are set again at every resize, so a
    // column width the user dragged lasts only until the next one.
    header.setColumnWidth (2, (int)(250.0f * s));
    header.setColumnWidth (3, (int)(180.0f * s));
    header.setColumnWidth (5, (int)(180.0f * s));
    table->setHeaderHeight ((int)(28.0f * s));
    // At a very small scale the product is cut to 0, for example 28 * 0.03 = 0.84, and jmax keeps
    // the row one pixel high.
    table->setRowHeight (juce::jmax ((int)(28.0f * s), 1));
    table->updateContent();
    // When the product is cut to 0 the thickness set earlier stays.
    if ((int)(10.0f * s) > 0)
        table->getViewport()->setScrollBarThickness ((int)(10.0f * s));
}

void UIDialogMapping::paint (juce::Graphics& g)
{
    UIDialog::paint (g);

    const float s = getScale();
    g.setColour (titleColour);
    g.setFont (theme->getFont ("THEME_FONT_DIALOGHEADER"));
    g.drawText ("mapping settings", juce::Rectangle<int> (0, getDialogY(), getWidth(), (int)(50.0f * s)),
                juce::Justification::centred, true);

    // The first paint shows that the dialog has reached the screen, which a component needs before
    // it can take the keyboard focus. The flag makes this happen once, so later repaints do not
    // pull the focus away from where the user put it. The safe pointer covers a dialog closed
    // during the delay.
    if (firstPaint)
    {
        firstPaint = false;
        juce::Timer::callAfterDelay (focusDelayMs,
                                     [dialog = juce::Component::SafePointer<UIDialogMapping> (this)]
                                     {
                                         // A question asked meanwhile keeps the keys.
                                         if (dialog != nullptr && dialog->isShowing()
                                             && !UIMessageBox::hasTheKeys())
                                             dialog->filterBox->grabKeyboardFocus();
                                     });
    }

    if (savedNotice.isShown())
    {
        g.setColour (savedColour);
        g.setFont (theme->getFont ("THEME_FONT_DEFAULT_CAPTION").boldened());
        g.drawText ("saved!", scaled (layout.get ("save")), juce::Justification::centred, true);
    }
}

//==============================================================================
// Rows and filter

void UIDialogMapping::reloadRows()
{
    // Rebuilds rows from the mapping table and leaves filteredRows as it was, so callers must
    // apply a filter afterwards to make the new values visible.
    rows.clear();
    for (int id : shownFunctions())
    {
        MappingTableRow row;
        row.functionId = id;
        row.functionName = mappingFunctionName (id);
        rows.push_back (row);
    }

    auto& mappings = processor.getMidiMappingTable();
    for (int id = MappingFunction::first; id <= MappingFunction::last; ++id)
    {
        const auto record = mappings.getFunctionRecord (id);
        // An id without a row simply matches nothing here.
        for (auto& row : rows)
        {
            if (row.functionId != id)
                continue;
            // A record with note 60 and controller -1 shows "60" in the note column and an empty
            // controller cell.
            row.setValue (mappingNote, valueText (record.note));
            row.setValue (mappingController, valueText (record.controller));
            row.setValue (mappingKeyboardKey, {});
        }
    }
}

void UIDialogMapping::applyFilter (const juce::String& text)
{
    filteredRows.clear();

    // A blank filter, or one of spaces only, shows every row.
    if (rows.empty() || text.trim().isEmpty())
    {
        filteredRows = rows;
        return;
    }

    juce::String compact = text;
    // Repeated because one pass only shortens a run: four spaces become two, then one.
    while (compact.contains ("  "))
        compact = compact.replace ("  ", " ");

    juce::StringArray words;
    words.addTokens (compact.trim(), " ", "");

    // A row stays when its name contains every word, in any order and ignoring case. The text "b
    // A" becomes the words "b" and "A", and a name lacking either of them is dropped at the first
    // miss. The order of rows is kept.
    for (const auto& row : rows)
    {
        bool matches = true;
        for (const auto& word : words)
        {
            const auto w = word.trim();
            if (w.isNotEmpty() && !row.functionName.containsIgnoreCase (w))
            {
                matches = false;
                break;
            }
        }
        if (matches)
            filteredRows.push_back (row);
    }
}

void UIDialogMapping::refreshTable()
{
    // For changes that touch many functions. The steps build on each other: rows from the mapping
    // table, filteredRows from rows, then the table's row count, then the cells. The selection
    // goes back to the first row.
    reloadRows();
    applyFilter ({});
    table->updateContent();
    model->callMappingsChanged();
    if (model->getNumRows() > 0)
        table->selectRow (0);
}

void UIDialogMapping::afterAssignmentChange()
{
    // For a change to one function: setRowValue has already written the new text into both lists,
    // so nothing is reloaded and the filter and selection stay.
    table->updateContent();
    model->callMappingsChanged();
    table->repaint();
}

void UIDialogMapping::setRowValue (int functionId, int option, int value)
{
    // filteredRows holds copies, so both lists must change. With only rows updated the table would
    // show the old text; with only filteredRows updated the old text would return with the next
    // filter.
    for (auto* list : { &rows, &filteredRows })
        for (auto& row : *list)
            if (row.functionId == functionId)
                row.setValue (option, valueText (value));
}

//==============================================================================
// Assignments

void UIDialogMapping::assignMapping (int functionId, int option, int value)
{
    // Looks for another function that already holds this number for the same option. Notes and
    // controllers are compared separately, so note 7 and controller 7 do not collide.
    auto& mappings = processor.getMidiMappingTable();
    int displaced = MappingFunction::none;

    for (int i = MappingFunction::first; i <= MappingFunction::last; ++i)
    {
        // The function's own record is no conflict: learning the number it already has goes
        // through without a question.
        if (i == functionId)
            continue;
        const auto record = mappings.getFunctionRecord (i);
        if ((option == mappingNote ? record.note : record.controller) == value)
        {
            displaced = i;
            break;
        }
    }

    if (displaced == MappingFunction::none)
    {
        // The number is free, so it is stored at once.
        applyMapping (functionId, option, value, MappingFunction::none);
        afterAssignmentChange();
        return;
    }

    const juce::String what = option == mappingNote ? "the note" : "the controller number";
    const juce::String text = what + " you you want to map to function '" + mappingFunctionName (functionId)
                              + "' is already mappend to function '" + mappingFunctionName (displaced) + "'."
                              + "\n\ndo you want to replace the existing mapping?";
    const juce::String title = option == mappingNote ? "note already assigned!"
                                                     : "controller number number already assigned!";

    // This returns before the user has answered. The closure keeps copies of the ids and the
    // value, and unless the answer is yes both functions keep what they had.
    showQuestion (title, text,
                  [this, functionId, option, value, displaced]
                  {
                      applyMapping (functionId, option, value, displaced);
                      afterAssignmentChange();
                  });
}

// Stores one number for a function, first taking it from the displaced function if there is one.
// Clearing works by number, so it must run while the number still belongs to the displaced
// function. To move note 36 from function A to B, A's note is cleared, 36 is set for B, and both
// rows get their new texts.
bool UIDialogMapping::applyMapping (int functionId, int option, int value, int displacedFunctionId)
{
    const auto before = mappingRecords();

    if (displacedFunctionId != MappingFunction::none)
        clearMapping (displacedFunctionId, option);

    auto& mappings = processor.getMidiMappingTable();
    if (option == mappingNote)
        mappings.setNoteMapping (value, functionId);
    else if (option == mappingController)
        mappings.setControllerMapping (value, functionId);

    setRowValue (functionId, option, value);
    markMappingsEdited (before);
    return true;
}

// Removes one option of a function and keeps the other. With note 60 and controller 7, clearing
// the note removes 60 and writes the record back with note -1 and controller 7.
bool UIDialogMapping::clearMapping (int functionId, int option)
{
    const auto before = mappingRecords();
    auto& mappings = processor.getMidiMappingTable();
    auto record = mappings.getFunctionRecord (functionId);

    if (option == mappingNote)
    {
        // The old number is needed for this call, so the record's field is set to -1 only
        // afterwards.
        mappings.clearNoteMapping (record.note);
        record.note = -1;
    }
    else if (option == mappingController)
    {
        mappings.clearControllerMapping (record.controller);
        record.controller = -1;
    }

    mappings.addMapping (record);
    setRowValue (functionId, option, -1);
    markMappingsEdited (before);
    return true;
}

// Clears one option for every function from first to last, whatever the filter shows. It takes one
// snapshot and marks the edit once for the whole run, which calling clearMapping for each function
// would not do.
void UIDialogMapping::clearAllMappings (int option)
{
    const auto before = mappingRecords();
    auto& mappings = processor.getMidiMappingTable();

    for (int id = MappingFunction::first; id <= MappingFunction::last; ++id)
    {
        auto record = mappings.getFunctionRecord (id);
        if (option == mappingNote)
        {
            mappings.clearNoteMapping (record.note);
            record.note = -1;
        }
        else if (option == mappingController)
        {
            mappings.clearControllerMapping (record.controller);
            record.controller = -1;
        }
        mappings.addMapping (record);
    }

    refreshTable();
    markMappingsEdited (before);
}

// Returns copies in id order, so later edits leave them alone and two snapshots can be compared
// entry by entry.
std::vector<MappingRecord> UIDialogMapping::mappingRecords()
{
    auto& mappings = processor.getMidiMappingTable();
    std::vector<MappingRecord> records;
    records.reserve ((size_t)(MappingFunction::last - MappingFunction::first + 1));

    for (int id = MappingFunction::first; id <= MappingFunction::last; ++id)
        records.push_back (mappings.getFunctionRecord (id));

    return records;
}

// Call this after the change, with a snapshot taken before it; a snapshot taken after the change
// would hide it from the comparison.
void UIDialogMapping::markMappingsEdited (const std::vector<MappingRecord>& before)
{
    // The stand-alone edition keeps its assignments in the host's project, not in a
    // device: an assignment that changed makes the host mark the project as changed, as
    // a stored pattern does. A delete or learn that left them as they were tells nothing.
    if (processor.getEdition() == Edition::standalone)
    {
        if (mappingRecords() != before)
            processor.markHostStateChanged();
        return;
    }

    // Outside the stand-alone edition the snapshot is not used: the time is stamped even when the
    // records stayed the same.
    processor.getEditStamps().midiMappingEditTime.exchange (platform::currentTimeMillis());
}

//==============================================================================
// Global defaults

void UIDialogMapping::loadDefaultMappings()
{
    // The records are read into a local list first, so a failed read cannot leave the mapping
    // table half replaced.
    std::vector<MappingRecord> records;
    bool read = false;

    {
        // Declared before the database, so the database object is destroyed first and the lock is
        // released last. The mapping table and the view are updated outside the lock.
        const juce::ScopedLock lock (databaseLock);
        DatabaseVarnix database (Environment::getDatabaseFile());
        if (database.isOpen())
            read = readMappingRecords (database, records);
    }

    // An unreadable database or an empty set of defaults leaves the current mappings untouched and
    // shows no message.
    if (!read || records.empty())
        return;

    const auto before = mappingRecords();
    auto& mappings = processor.getMidiMappingTable();
    // Emptied first, so assignments of functions that have no stored record do not survive beside
    // the defaults.
    mappings.clear();
    for (const auto& record : records)
        mappings.addMapping (record);

    refreshTable();
    markMappingsEdited (before);
}

bool UIDialogMapping::saveDefaultMappings()
{
    auto& mappings = processor.getMidiMappingTable();

    // An instance with nothing mapped has nothing to offer as defaults: the stored ones
    // stay, or one click in a project without mappings would erase those every new
    // instance starts from.
    if (mappings.countMappedFunctions() < 1)
        return true;

    // Every function's row is written, unmapped ones as empty texts: otherwise "load
    // defaults" would bring back assignments the user had cleared before saving.
    juce::String failure;

    {
        const juce::ScopedLock lock (databaseLock);
        DatabaseVarnix database (Environment::getDatabaseFile());

        if (!database.isOpen())
        {
            failure = "the settings database could not be opened.";
        }
        else
        {
            // The rows are written in one transaction, and commit is reached only when no row has
            // reported an error.
            Database::TransactionGuard transaction (database);

            if (!transaction.isActive())
                failure = database.getLastError();

            // An empty failure text means that all went well so far; the first error ends the
            // loop.
            for (int id = MappingFunction::first; id <= MappingFunction::last && failure.isEmpty(); ++id)
            {
                const auto record = mappings.getFunctionRecord (id);
                const juce::String note = valueText (record.note);
                const juce::String controller = valueText (record.controller);

                // Inserts the function's row, or updates it when the id is already there. The six
                // values follow the question marks: three for the insert, then note, controller
                // and id for the update. A function with note 60 and no controller binds id, "60",
                // "", "60", "", id.
                if (!database.execute (juce::String ("INSERT INTO ") + DatabaseVarnix::mappingsTable
                                           + " (FunctionId, ControllerType, Note, Controller) VALUES(?,0,?,?)"
                                             " ON CONFLICT(FunctionId) DO UPDATE SET Note = ?, Controller = ?"
                                             " WHERE FunctionId = ?;",
                                       { id, note, controller, note, controller, id }, nullptr, nullptr))
                    failure = database.getLastError();
            }

            // The fallback text is needed because an empty failure counts as success: a failed
            // commit without an error text would otherwise be reported as saved.
            if (failure.isEmpty() && !transaction.commit())
                failure = database.getLastError().isNotEmpty() ? database.getLastError()
                                                               : juce::String ("commit failed.");
        }
    }

    if (failure.isEmpty())
        return true;

    // The database and its lock are already released here, so the box does not hold them while it
    // is open.
    showMessageBox ("error when saving defaults.\nerror message:\n" + failure
                        + "\n\nplease try again or contact morvelquintas support.",
                    "error", 3, 0, nullptr);
    return false;
}

//==============================================================================
// Buttons, keys, closing

void UIDialogMapping::buttonClicked (juce::Button* button)
{
    // Saving runs at once, while the other three buttons only open a question and act in its yes
    // handler.
    if (button == saveButton.get())
    {
        // A failed save has already opened its error box, so the notice is held back.
        if (!saveDefaultMappings())
            return;

        savedNotice.show();
    }
    else if (button == loadButton.get())
    {
        showQuestion ("load default mappings?",
                      "loading the global default mappings will overwrite the current instance mappings.\n\ncontinue?",
                      [this] { loadDefaultMappings(); });
    }
    else if (button == clearControllersButton.get())
    {
        showQuestion ("clear controller mappings?",
                      "this will clear your current controller mappings for this instance.\n\ncontinue?",
                      [this] { clearAllMappings (mappingController); });
    }
    else if (button == clearNotesButton.get())
    {
        showQuestion ("clear note mappings?",
                      "this will clear your current note mappings for this instance.\n\ncontinue?",
                      [this] { clearAllMappings (mappingNote); });
    }
}

void UIDialogMapping::showMessageBox (const juce::String& text, const juce::String& title, int icon, int type,
                                      std::function<void (int)> onResult)
{
    // Only one box exists at a time; an older one is dropped together with its unanswered handler.
    messageBox.reset();

    // The box opens over the editor when the context names a parent, otherwise over this dialog.
    auto* parent = messageBoxContext.parent != nullptr ? messageBoxContext.parent : (juce::Component*)this;
    messageBox = std::make_unique<UIMessageBox> (parent, *theme, *skin, text, title, icon, type, 300);
    messageBox->onResult = [this, pending = std::move (onResult)] (int result) mutable
    {
        // The box touches nothing of itself after this call: it goes first (with this
        // closure), so that the answer may open the next box.
        auto answer = std::move (pending);
        // The reset below destroys this closure and the pointer it captured. Only the locals
        // dialog and answer may be used from there on.
        auto* dialog = this;
        dialog->messageBox.reset();
        // Empty for a plain notice such as the save error, where no answer is awaited.
        if (answer)
            answer (result);
    };
    messageBox->show();
}

void UIDialogMapping::showQuestion (const juce::String& title, const juce::String& text, std::function<void()> onYes)
{
    // Only a yes runs the action; with every other result the box just goes away.
    showMessageBox (text, title, 4, 2,
                    [onYes = std::move (onYes)] (int result)
                    {
                        if (result == UIMessageBox::resultYes && onYes)
                            onYes();
                    });
    // Every question here overwrites or clears mappings for good: Return keeps them.
    if (messageBox != nullptr)
        messageBox->setCancelAsDefault();
}

// Handles Escape alone; with shift, ctrl or alt held the key is passed on.
bool UIDialogMapping::keyPressed (const juce::KeyPress& key, juce::Component*)
{
    const auto mods = key.getModifiers();
    if (key.getKeyCode() != juce::KeyPress::escapeKey || mods.isShiftDown() || mods.isCtrlDown() || mods.isAltDown())
        return false;

    // The result decides whether the key counts as used, so when it is false Escape stays
    // available to others.
    return model->stopLearning();
}

// Never refuses to close, but ends a running learn first.
bool UIDialogMapping::canClose()
{
    model->stopLearning();
    return true;
}

void UIDialogMapping::valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier& property)
{
    // The listener hears every property of the state tree; only the contrast mode matters here.
    if (property != StateIds::highContrastMode)
        return;

    contrast = (bool)processor.getStateProperty (StateIds::highContrastMode);
    repaint();
}

// Finds a button by the id it was constructed with, for example "uiClose", and returns null for an
// unknown one. The dialog keeps ownership.
UIBorderButton* UIDialogMapping::getButton (const juce::String& componentId) const
{
    for (auto* b : { saveButton.get(), loadButton.get(), clearControllersButton.get(), clearNotesButton.get(),
                     closeButton.get() })
        if (b->getName() == componentId)
            return b;
    return nullptr;
}
} // namespace varnix
