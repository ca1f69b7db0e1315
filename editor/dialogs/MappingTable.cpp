/*
 * Backs a table whose rows are functions that can be bound to a MIDI note, a controller or a
 * keyboard key. The list box turns mouse moves into a hovered row on the model, which passes it to
 * the cells so they can show or hide their buttons. A click on a cell's map button starts the
 * countdown, then calls the model, which ends another cell's learn, switches on the matching
 * capture and tells the cells. A learned number returns through an atomic and an async update,
 * which ends the learn through the cell before handing the value to the owner's callback. The
 * cell's running countdown and the model's record of cell, function and option describe the same
 * learn, so end it through the cell's stopLearning(), which clears both.
 */
#include "editor/dialogs/MappingTable.h"

#include "platform/Clock.h"

namespace varnix
{
//==============================================================================
// Functions and rows

const std::map<int, juce::String>& MappingFunctionList()
{
    // A function-local static is filled by the lambda on the first call and then shared, so the
    // returned reference stays valid for later callers.
    static const std::map<int, juce::String> list = []
    {
        std::map<int, juce::String> m;
        m[1] = "none";
        // Ids are the pattern number plus one because id 1 is taken by "none": pattern 1 gets id 2
        // and pattern 16 gets id 17, just below the transport ids.
        for (int pattern = 1; pattern <= 16; ++pattern)
            m[pattern + 1] = "switch pattern " + juce::String (pattern);
        m[18] = "stop transport";
        m[19] = "start transport";
        m[20] = "toggle transport";
        m[21] = "release latched notes";
        return m;
    }();
    return list;
}

juce::String mappingFunctionName (int functionId)
{
    // Uses find() because operator[] would not compile on the const map, and an unknown id must
    // not add an entry.
    const auto& list = MappingFunctionList();
    const auto found = list.find (functionId);
    return found != list.end() ? found->second : juce::String();
}

juce::String mappingNoteName (int note)
{
    if (note < 0 || note > 127)
        return {};
    // The last argument puts note 60 in octave 3, so 61 reads "C#3".
    return juce::MidiMessage::getMidiNoteName (note, true, true, 3);
}

void MappingTableRow::setValue (int option, const juce::String& value)
{
    switch (option)
    {
    case mappingNote:
        note = value;
        // The empty check matters because getIntValue() gives 0 for empty text, and a cleared note
        // would then show the name of note 0, "C-2".
        noteName = value.isEmpty() ? juce::String() : mappingNoteName (value.getIntValue());
        break;
    case mappingController:
        controller = value;
        break;
    case mappingKeyboardKey:
        keyboardKey = value;
        break;
    default:
        break;
    }
}

//==============================================================================
// The list box

UITableListBox::UITableListBox (const juce::String& componentId, juce::TableListBoxModel* model)
    : juce::TableListBox (componentId, model)
{
    // Passing true also delivers the events of nested children; without it the hover would be lost
    // as soon as the mouse is over a cell or button.
    addMouseListener (this, true);
}

UITableListBox::~UITableListBox()
{
    removeMouseListener (this);
}

void UITableListBox::mouseMove (const juce::MouseEvent& event)
{
    // The event may come from a child with its own coordinates, so it is converted to the list's
    // before the row lookup, which gives -1 where there is no row.
    const auto position = event.getEventRelativeTo (this).getPosition();
    const int row = getRowContainingPosition (position.x, position.y);

    // Compares with the model's own row, not lastHoveredRow: the model refuses changes while a
    // learn runs, so the two can differ and a later move tries again. A model of another type
    // simply gets no hover.
    if (auto* model = dynamic_cast<UITableListBoxModel*> (getModel()))
        if (row != model->getHoveredRow())
            model->setHoveredRow (row);

    if (row == lastHoveredRow)
        return;

    // Both the row left behind and the new one need painting, since the hover colour is part of
    // the row background.
    if (lastHoveredRow >= 0)
        repaintRow (lastHoveredRow);
    if (row >= 0)
        repaintRow (row);
    lastHoveredRow = row;
}

void UITableListBox::mouseExit (const juce::MouseEvent& event)
{
    // Moving from the list onto one of its cells is no exit: only leaving the whole list is.
    if (getLocalBounds().contains (event.getEventRelativeTo (this).getPosition()))
        return;

    if (auto* model = dynamic_cast<UITableListBoxModel*> (getModel()))
        model->setHoveredRow (-1);

    if (lastHoveredRow >= 0)
        repaintRow (lastHoveredRow);
    lastHoveredRow = -1;
}

//==============================================================================
// The cell

UiTableCellMapping::UiTableCellMapping (const juce::String& componentId, UiTableMappingCallback* ownerToUse,
                                        Theme& themeToUse, SkinDrawables& skin, int optionToUse,
                                        const juce::String& fontKey, int editMode)
    : UiTableEditLable (componentId, ownerToUse, themeToUse, fontKey, editMode != 0),
      owner (ownerToUse),
      theme (themeToUse),
      option (optionToUse),
      mapButton ("uiMap", themeToUse, skin, fontKey, true),
      deleteButton ("uiDelete", themeToUse, skin, fontKey, false)
{
    // An alpha of 76 out of 255 is about 30 percent, so the row background still shows through the
    // tint of a learning cell.
    startedColour = theme.getColour ("ACCENTCOLOR_2_ENABLED").withAlpha ((juce::uint8)76);
    styleButton (mapButton, "map", true, "ACCENTCOLOR_2_ENABLED", "ACCENTCOLOR_2_DISABLED");
    styleButton (deleteButton, "delete", false, "ACCENTCOLOR_3_ENABLED", "ACCENTCOLOR_3_ENABLED");

    if (owner != nullptr)
    {
        owner->addHoverListener (this);
        owner->addMappingListener (this);
    }
}

UiTableCellMapping::~UiTableCellMapping()
{
    // Leaves the listener lists first, so the stop announced below reaches the other cells but not
    // this one while it is being destroyed.
    if (owner != nullptr)
    {
        owner->removeHoverListener (this);
        owner->removeMappingListener (this);
    }

    // A cell that goes while it learns ends its learn: the capture must not stay on.
    if (isLearning())
    {
        // Does the model's half of stopLearning() only; the button and repaint work is pointless
        // for a cell that is going away.
        countdown.stopTimer();
        if (owner != nullptr)
            owner->stopMapping (option, getColumn(), getRow(), this);
    }

    mapButton.removeListener (this);
    deleteButton.removeListener (this);
}

void UiTableCellMapping::styleButton (UIBorderButton& button, const juce::String& caption, bool toggles,
                                      const char* key1, const char* key2)
{
    button.setClickingTogglesState (toggles);
    button.setBackgroundColourKeys ("backcolor-alternative", "backcolor-alternative", key1, key2);
    button.setBorderColourKeys (key1, key1, key1, key2);
    button.setTextColourKeys (key1, key2, "fontcolor-main-inverted-enabled", "fontcolor-main-inverted-disabled");
    button.setBorderWidth (1.0f);
    button.setTexts (caption, {});
    button.addListener (this);
    button.addMouseListener (this, false);
    // Added without being made visible: updateButtons() decides when a button appears.
    addChildComponent (button);
}

void UiTableCellMapping::resized()
{
    const float s = theme.getScale();
    const int w = getWidth(), h = getHeight();
    const int inset = (int)(4.0f * s);
    const int twiceInset = (int)(8.0f * s);

    // The map button takes the right edge and delete sits to its left. At scale 1 and a 200 by 24
    // cell, map gets x 154, width 42 and delete x 98, width 48, both 16 high. In a cell 80 wide,
    // delete is squeezed to the 30 pixels left over, giving x 4 and width 22; the jmax calls keep
    // sizes from going negative.
    const int m = juce::jmin ((int)(50.0f * s), w);
    mapButton.setBounds (w - m + inset, inset, juce::jmax (m - twiceInset, 0), juce::jmax (h - twiceInset, 0));

    const int d = juce::jmin ((int)(56.0f * s), w - m);
    deleteButton.setBounds (w - m - d + inset, inset, juce::jmax (d - twiceInset, 0), juce::jmax (h - twiceInset, 0));
}

void UiTableCellMapping::paint (juce::Graphics& g)
{
    // The tint goes down before the base class paints, so the text stays on top of it.
    if (isStartedCell())
        g.fillAll (startedColour);

    UiTableEditLable::paint (g);
}

void UiTableCellMapping::updateButtons()
{
    // While another cell learns, this one hides both buttons, hovered or not, so no second learn
    // can be started by a click here.
    if (startedRow >= 0 && startedColumn >= 0 && !isStartedCell())
    {
        mapButton.setVisible (false);
        deleteButton.setVisible (false);
        return;
    }

    // The learning cell keeps its map button even without hover, as it shows the countdown and is
    // the way to cancel. Delete needs a non-blank text and no learn in progress.
    const bool hovered = getRow() == hoveredRow;
    mapButton.setVisible (hovered || isLearning());
    deleteButton.setVisible (hovered && getText().trim().isNotEmpty() && !isLearning());
}

void UiTableCellMapping::buttonClicked (juce::Button* button)
{
    if (button == &mapButton)
    {
        // The countdown decides, not the button's toggle state, which the click has already
        // flipped by the time this runs.
        if (isLearning())
            stopLearning();
        else
            startLearning();
    }
    else if (button == &deleteButton && owner != nullptr)
    {
        owner->deleteMapping (option, getColumn(), getRow(), this);
    }
}

void UiTableCellMapping::startLearning()
{
    if (isLearning())
        return;

    // A start from code (tests, keys) leaves the button as a click would.
    mapButton.setToggleState (true, juce::dontSendNotification);
    // Must run before the owner is called: isLearning() reads this timer, and the model's
    // listeners and callbacks may ask for it.
    countdown.startMappingTimer();

    if (owner != nullptr)
        owner->startMapping (option, getColumn(), getRow(), this);

    updateButtons();
    repaint();
}

void UiTableCellMapping::stopLearning()
{
    if (!isLearning())
        return;

    // Stopping the timer first makes isLearning() false, so a nested call to stopLearning() from
    // the owner's callbacks returns at once.
    countdown.stopTimer();
    mapButton.setTexts ("map", {});
    mapButton.repaint();
    mapButton.setToggleState (false, juce::dontSendNotification);

    // Goes before updateButtons(), because the model's broadcast resets the started row and column
    // which that method reads.
    if (owner != nullptr)
        owner->stopMapping (option, getColumn(), getRow(), this);

    updateButtons();
    repaint();
}

void UiTableCellMapping::runCountdownTick()
{
    if (isLearning())
        mappingTimerCallback (platform::currentTimeMillis() - countdown.getMappingStartStamp());
}

void UiTableCellMapping::mappingTimerCallback (std::int64_t elapsedMs)
{
    // Integer division rounds down: after 100 ms, 19900 ms are left and the caption is "19s";
    // after 19500 ms it is "0s"; at 20000 ms nothing is left and the learn ends.
    const auto left = learnLimitMs - elapsedMs;

    if (left > 0)
        mapButton.setTexts (juce::String (left / 1000) + "s", {});
    else
        stopLearning();
}

void UiTableCellMapping::hoveredRowChanged (int newRow, int oldRow)
{
    // Stored even when the change concerns other rows, since later updateButtons() calls compare
    // against it. Only cells in the row entered or left have buttons to change.
    hoveredRow = newRow;
    if (getRow() == newRow || getRow() == oldRow)
        updateButtons();
}

void UiTableCellMapping::mappingStarted (int row, int columnId)
{
    startedRow = row;
    startedColumn = columnId;
    // The learning cell skips this because startLearning() updates its buttons itself right after
    // the broadcast.
    if (!isStartedCell())
        updateButtons();
    repaint();
}

void UiTableCellMapping::mappingStopped (int row, int columnId)
{
    startedRow = -1;
    startedColumn = -1;
    // The cell that stopped is skipped here too; stopLearning() finishes its buttons afterwards.
    if (!(row == getRow() && columnId == getColumn()))
        updateButtons();
    repaint();
}

void UiTableCellMapping::mappingsChanged()
{
    updateButtons();
}

//==============================================================================
// The model

TableModelMappings::TableModelMappings (VarnixAudioProcessor& processorToUse, Theme& themeToUse,
                                        SkinDrawables& skinToUse, const juce::String& fontKeyToUse,
                                        std::vector<MappingTableRow>* rowsToShow, juce::LookAndFeel* lookAndFeelToUse,
                                        StatusBarHandler* statusBarHandlerToUse)
    : processor (processorToUse),
      theme (themeToUse),
      skin (skinToUse),
      fontKey (fontKeyToUse),
      rows (rowsToShow),
      lookAndFeel (lookAndFeelToUse),
      statusBarHandler (statusBarHandlerToUse)
{
    rowColour = theme.getColour ("TABLE_ROW_BACKCOLOR_NORMAL");
    rowAltColour = theme.getColour ("TABLE_ROW_BACKCOLOR_NORMAL_ALT");
    hoverColour = theme.getColour ("backcolor-main");
    textColour = theme.getColour ("TEXTCOLOR_ENABLED");
    // Registered last, when the members are set, because learned numbers may arrive on another
    // thread.
    processor.addMappingListener (this);
}

TableModelMappings::~TableModelMappings()
{
    // Unregistering comes before the cancel, so no late number can trigger a new update after the
    // pending one has been dropped.
    processor.removeMappingListener (this);
    cancelPendingUpdate();
    // A learn still running when the table goes (the window closes) ends here.
    processor.getLearnedNotes().stopCapturing();
    processor.getLearnedControllers().stopCapturing();
}

int TableModelMappings::getNumRows()
{
    return rows != nullptr ? (int)rows->size() : 0;
}

int TableModelMappings::functionIdOfRow (int row) const
{
    // The result 0 means "no function"; it is not in the function list, and the learn code tests
    // for it before assigning a value.
    if (rows == nullptr || row < 0 || row >= (int)rows->size())
        return 0;
    return (*rows)[(size_t)row].functionId;
}

void TableModelMappings::paintRowBackground (juce::Graphics& g, int row, int, int, bool)
{
    // Hover wins over the stripes; otherwise rows 1, 3, 5 and so on take the alternate colour. The
    // selection does not affect the background.
    if (row == hoveredRow)
        g.fillAll (hoverColour);
    else
        g.fillAll (alternatingRows && (row % 2) == 1 ? rowAltColour : rowColour);
}

void TableModelMappings::paintCell (juce::Graphics& g, int row, int columnId, int width, int height, bool)
{
    // Only the function name is drawn here; columns 3, 5 and 6 are covered by cell components.
    if (columnId != 2 || rows == nullptr || row < 0 || row >= (int)rows->size())
        return;

    const int inset = (int)(2.0f * theme.getScale());
    g.setFont (theme.getFont (fontKey));
    g.setColour (textColour);
    g.drawText ((*rows)[(size_t)row].functionName, inset, inset, width - 2 * inset, height - 2 * inset,
                juce::Justification::centredLeft, false);
}

juce::Component* TableModelMappings::refreshComponentForCell (int row, int columnId, bool selected,
                                                              juce::Component* existing)
{
    int option = 0;
    const char* id = nullptr;

    switch (columnId)
    {
    case 3:
        option = mappingController;
        id = "controller";
        break;
    case 5:
        option = mappingNote;
        id = "note";
        break;
    case 6:
        option = mappingKeyboardKey;
        id = "keyboardKey";
        break;
    default:
        // The framework deletes a component it held for this column.
        return nullptr;
    }

    // A null or foreign component gives null here and is replaced below; a mapping cell is reused.
    auto* cell = dynamic_cast<UiTableCellMapping*> (existing);

    // A learning cell that the list now reuses for another row or function ends its learn
    // first: its value must never go to a function other than the one that started it.
    if (cell != nullptr && cell->isLearning()
        && (cell->getRow() != row || functionIdOfRow (row) != learningFunctionId))
        cell->stopLearning();

    if (cell == nullptr)
    {
        // The existing component is this method's to dispose of when it returns a different one;
        // deleting null does nothing.
        delete existing;
        cell = new UiTableCellMapping (id, this, theme, skin, option, fontKey, editMode);
        cell->setFont (theme.getFont (fontKey));
        cell->setLookAndFeel (lookAndFeel);
        cell->setEditable (false, false, false);
        cell->setWantsKeyboardFocus (false);
    }

    // Must follow the stopLearning() above, which reports the cell's row to the model: moving the
    // cell first would announce the stop for the new row.
    cell->setCell (row, columnId, selected ? 1 : 0);

    if (rows != nullptr && row >= 0 && row < (int)rows->size())
    {
        const auto& r = (*rows)[(size_t)row];
        // The note cell shows the name, such as "C3", while getCellText() gives the number. No
        // notification is sent, so a refresh does not count as an edit.
        cell->setText (option == mappingNote ? r.noteName : (option == mappingController ? r.controller : r.keyboardKey),
                       juce::dontSendNotification);
    }

    cell->setColours ({ "THEME_COLOR_TRANSPARENT", "", "THEME_COLOR_TRANSPARENT", "", "", "", "", "TEXTCOLOR_ENABLED",
                        "", "TEXTCOLOR_ENABLED", "", "THEME_COLOR_TRANSPARENT", "", "THEME_COLOR_TRANSPARENT", "",
                        "THEME_COLOR_TRANSPARENT", "", "TEXTCOLOR_ENABLED", "" });
    // Row and text may both have changed, so the buttons are worked out again.
    cell->mappingsChanged();
    return cell;
}

void TableModelMappings::selectedRowsChanged (int lastRowSelected)
{
    if (onSelectionChanged)
        onSelectionChanged (lastRowSelected);
}

void TableModelMappings::setHoveredRow (int row)
{
    // The hover freezes while a learn runs.
    if (isLearning() || row == hoveredRow)
        return;

    const int old = hoveredRow;
    // Set before the broadcast so that a listener asking the model sees the new row. Going from
    // row 2 to row 5 sends (5, 2), and the cells of those two rows react.
    hoveredRow = row;
    callEach (hoverListeners, [row, old] (HoverListener& l) { l.hoveredRowChanged (row, old); });
}

juce::String TableModelMappings::getCellText (int columnId, int row)
{
    if (rows == nullptr || row < 0 || row >= (int)rows->size())
        return {};

    const auto& r = (*rows)[(size_t)row];
    switch (columnId)
    {
    case 3:
        return r.controller;
    case 4:
    case 5:
        // Gives the note as stored, not its name, so the text has the form that setCellText()
        // compares and writes.
        return r.note;
    case 6:
        return r.keyboardKey;
    default:
        return {};
    }
}

void TableModelMappings::setCellText (int columnId, int row, const juce::String& text, UiTableEditLable*)
{
    if (rows == nullptr || row < 0 || row >= (int)rows->size())
        return;

    auto& r = (*rows)[(size_t)row];
    int option = 0;
    const juce::String* current = nullptr;

    switch (columnId)
    {
    case 3:
        option = mappingController;
        current = &r.controller;
        break;
    case 5:
        option = mappingNote;
        current = &r.note;
        break;
    case 6:
        option = mappingKeyboardKey;
        current = &r.keyboardKey;
        break;
    default:
        return;
    }

    // Unchanged text is not reported, so the owner hears only real edits.
    if (*current == text)
        return;

    // The row is updated before the owner is told. Text set this way uses the same callback as a
    // learned number.
    r.setValue (option, text);
    if (onMappingLearned)
        onMappingLearned (r.functionId, option, text);
}

void TableModelMappings::cellLabelClicked (int row, int modifierFlags, UiTableEditLable*)
{
    if (onCellClicked)
        onCellClicked (row, juce::ModifierKeys (modifierFlags));
}

MidiLearnCapture* TableModelMappings::captureFor (int option)
{
    if (option == mappingNote)
        return &processor.getLearnedNotes();
    if (option == mappingController)
        return &processor.getLearnedControllers();
    // A keyboard key has no MIDI capture; its learn still runs the countdown and the callbacks.
    return nullptr;
}

void TableModelMappings::startMapping (int option, int columnId, int row, UiTableCellMapping* cell)
{
    // One learn at a time: a start from another cell ends the running one first.
    if (auto* running = learningCell.getComponent(); running != nullptr && running != cell)
        running->stopLearning();

    // Recorded after the running learn has ended, because that end comes back through
    // stopMapping() and clears these fields. The same order keeps the old learn from switching off
    // a capture it shares with the new one.
    learningCell = cell;
    learningFunctionId = functionIdOfRow (row);
    learningOption = option;

    if (auto* capture = captureFor (option))
        capture->startCapturing(); // empties it first

    callEach (mappingListeners, [row, columnId] (UiTableMappingCallback::MappingListener& l) { l.mappingStarted (row, columnId); });

    if (onMappingStarted)
        onMappingStarted (learningFunctionId, option, cell);
}

void TableModelMappings::stopMapping (int option, int columnId, int row, UiTableCellMapping* cell)
{
    if (auto* capture = captureFor (option))
        capture->stopCapturing();

    // Read before the fields are cleared. The id fixed at the start is preferred, as the row may
    // show another function by now; the row lookup serves a cell that is not the recorded one.
    const int functionId = cell == learningCell.getComponent() && learningFunctionId != 0 ? learningFunctionId
                                                                                          : functionIdOfRow (row);
    if (cell == learningCell.getComponent())
    {
        learningCell = nullptr;
        learningFunctionId = 0;
        learningOption = 0;
    }

    // Sent after the fields are cleared, so listeners already find the model idle and a callback
    // may start a new learn.
    callEach (mappingListeners, [row, columnId] (UiTableMappingCallback::MappingListener& l) { l.mappingStopped (row, columnId); });

    if (onMappingStopped)
        onMappingStopped (functionId, option, cell);
}

void TableModelMappings::deleteMapping (int option, int, int row, UiTableCellMapping* cell)
{
    // Only reports the request; the row keeps its value until the owner changes it.
    if (onMappingDeleted)
        onMappingDeleted (functionIdOfRow (row), option, cell);
}

bool TableModelMappings::stopLearning()
{
    if (auto* cell = learningCell.getComponent())
    {
        // Going through the cell stops its countdown and resets its button, and stopMapping() then
        // clears the model's fields.
        cell->stopLearning();
        return true;
    }

    // The cell went without ending its learn: the captures still must not stay on.
    if (learningOption != 0)
    {
        if (auto* capture = captureFor (learningOption))
            capture->stopCapturing();
        learningFunctionId = 0;
        learningOption = 0;
    }

    return false;
}

void TableModelMappings::noteLearned (int note)
{
    // Stored before the trigger so the update finds it. If several numbers arrive before the
    // update runs, the last one wins.
    pendingNote.store (note);
    triggerAsyncUpdate();
}

void TableModelMappings::controllerLearned (int controller, int)
{
    pendingController.store (controller);
    triggerAsyncUpdate();
}

void TableModelMappings::handleAsyncUpdate()
{
    auto deliver = [this] (std::atomic<int>& pending, MidiLearnCapture& capture, int option)
    {
        // Takes the number and marks the slot empty in one step, so a number stored meanwhile is
        // kept for the next update. As -1 means empty, note or controller 0 is still valid.
        const int value = pending.exchange (-1);
        if (value < 0)
            return;

        capture.stopCapturing();

        auto* cell = learningCell.getComponent();
        // A number for another kind than the learning cell's (or with no learn running) is dropped.
        if (cell == nullptr || learningOption != option)
            return;

        // Copied first because stopLearning() leads to stopMapping(), which resets
        // learningFunctionId to 0; read afterwards, the check below would drop the value.
        const int functionId = learningFunctionId;
        cell->stopLearning();
        learningCell = nullptr;

        if (functionId != 0 && onMappingLearned)
            onMappingLearned (functionId, option, juce::String (value));
    };

    // With both kinds pending, only the one matching the learn is applied. If a note learn ends
    // here, the controller number finds no learning cell and is dropped.
    deliver (pendingNote, processor.getLearnedNotes(), mappingNote);
    deliver (pendingController, processor.getLearnedControllers(), mappingController);
}
} // namespace varnix
