/*
 * Shows a filter box above a table and reports the id of the row the user picks. A derived
 * constructor calls build, which loads allRows through loadRows, filters them into shownRows and
 * sets up the controls. The model reads shownRows by pointer, so filtering and sorting change that
 * vector in place and then refresh the table. A choice writes the id through result and then calls
 * closeBox; the caller must keep the result pointer valid until then.
 */
#include "editor/automation/MidiTargetPickers.h"

namespace varnix
{
// Only stores its arguments. The derived constructor has to call build itself, because loadRows is
// supplied by the derived class, which does not exist yet while this constructor runs.
template <typename Entry, typename Model>
MidiTargetPicker<Entry, Model>::MidiTargetPicker (Theme& themeToUse, SkinDrawables& skinToUse,
                                                  juce::LookAndFeel& lookAndFeelToUse, int* resultToWrite,
                                                  Layout layoutToUse)
    : theme (themeToUse), skin (skinToUse), lookAndFeel (lookAndFeelToUse), result (resultToWrite),
      layout (std::move (layoutToUse))
{
}

template <typename Entry, typename Model>
MidiTargetPicker<Entry, Model>::~MidiTargetPicker()
{
    // The listeners are removed while filter box and header still exist, so neither can call back
    // into a half-destroyed picker.
    if (filterBox != nullptr)
        filterBox->removeKeyListener (this);
    if (table != nullptr)
    {
        table->getHeader().removeListener (this);
        // The look and feel belongs to the caller, so the table lets go of it before it is
        // destroyed.
        table->setLookAndFeel (nullptr);
    }
    // The table asks its model while it goes: it goes first.
    table.reset();
    filterBox.reset();
    model.reset();
    allRows.clear();
    shownRows.clear();
    closeBox = nullptr;
}

template <typename Entry, typename Model>
void MidiTargetPicker<Entry, Model>::build (int currentId)
{
    const auto s = theme.getScale();
    setName (layout.componentName);
    rowHeight = (int)(24.0f * s);

    // Rows are loaded before anything is sized, because the height below depends on their number.
    loadRows();
    applyFilter ({});

    const int width = (int)((float)layout.width * s);
    filterHeight = (int)(22.0f * s);
    // The extra row is the header, and 15 rows including it are the limit; longer lists scroll. At
    // scale 1, 5 entries give 6 * 24 + 22 = 166 pixels, and 14 or more give 382.
    const int visibleRows = juce::jmin ((int)allRows.size() + 1, 15);
    const int height = (int)((float)visibleRows * 24.0f * s) + filterHeight;
    setSize (width, height);

    filterBox = std::make_unique<UITextBox> (layout.filterName, theme, "THEME_FONT_DEFAULT");
    filterBox->setBounds (0, 0, width, filterHeight);
    filterBox->setColour (juce::TextEditor::backgroundColourId, theme.getColour ("THEME_CONTROL_BACKGROUND_ENABLED"));
    filterBox->setColour (juce::TextEditor::outlineColourId, theme.getColour ("THEME_CONTROL_BORDERCOLOR_ENABLED"));
    filterBox->setColour (juce::TextEditor::focusedOutlineColourId,
                          theme.getColour ("THEME_CONTROL_BORDERCOLOR_ENABLED"));
    filterBox->setColour (juce::TextEditor::textColourId, theme.getColour ("THEME_CONTROL_FONTCOLOR_ENABLED"));
    filterBox->setColour (juce::CaretComponent::caretColourId, theme.getColour ("THEME_CONTROL_FONTCOLOR_ENABLED"));
    filterBox->setJustification (juce::Justification::topLeft);
    filterBox->setInputRestrictions (50);
    filterBox->setTextToShowWhenEmpty (" filter", theme.getColour ("fontcolor-light-light-enabled"));
    addAndMakeVisible (*filterBox);
    filterBox->addKeyListener (this);
    // The handler uses the table, which is created further down, so nothing in between may change
    // the filter text with a notification.
    filterBox->onTextChange = [this]
    {
        applyFilter (filterBox->getText());
        table->updateContent();
        table->repaint();
    };
    filterBox->onReturnKey = [this] { chooseSelected(); };
    // Escape closes without touching result, so the caller finds the value it put there.
    filterBox->onEscapeKey = [this]
    {
        if (closeBox)
            closeBox();
    };

    // Names are read-only here and rows do not alternate in colour. The model keeps the address of
    // shownRows, so that vector may be refilled but must not be replaced by another object.
    model = std::make_unique<Model> (theme, skin, "THEME_FONT_DEFAULT", &shownRows, &lookAndFeel, false, false);
    model->onRowActivated = [this] (int row) { chooseRow (row); };

    table = std::make_unique<juce::TableListBox> (layout.tableName, model.get());
    table->setBounds (0, filterHeight, width, height - filterHeight);
    table->setColour (juce::ListBox::backgroundColourId, theme.getColour ("TABLE_BACKCOLOR"));
    table->setColour (juce::ListBox::outlineColourId, theme.getColour ("THEME_CONTROL_BORDERCOLOR_ENABLED"));
    table->setOutlineThickness (0);
    table->setLookAndFeel (&lookAndFeel);
    table->setHeaderHeight (rowHeight);
    table->setRowHeight (juce::jmax (1, rowHeight));
    // A thickness of 0 in the layout keeps the scroll bar's default width.
    if (layout.scrollBarThickness > 0)
        table->getViewport()->setScrollBarThickness ((int)((float)layout.scrollBarThickness * s));
    addAndMakeVisible (*table);

    auto& header = table->getHeader();
    header.setColour (juce::TableHeaderComponent::textColourId, theme.getColour ("fontcolor-main-inverted-enabled"));
    const int flags = juce::TableHeaderComponent::visible | juce::TableHeaderComponent::sortable;
    // Columns can be dragged down to 30 pixels; -1 sets no upper limit.
    for (const auto& column : layout.columns)
        header.addColumn (column.title, column.id, (int)((float)column.width * s), 30, -1, flags);
    header.setSortColumnId (layout.sortColumn, true);
    header.addListener (this);
    table->updateContent();

    // Starts on the first row, or on none when the list is empty. With ids 1, 7 and 10, a
    // currentId of 7 selects row 1, while 0 or an unknown id stays on row 0.
    int selected = shownRows.empty() ? -1 : 0;
    if (currentId > 0)
        for (size_t i = 0; i < shownRows.size(); ++i)
            if (entryId (shownRows[i]) == currentId)
                selected = (int)i;
    if (selected >= 0)
        table->selectRow (selected);
}

template <typename Entry, typename Model>
void MidiTargetPicker<Entry, Model>::applyFilter (const juce::String& text)
{
    // Filters from the full list each time, so deleting a character brings back the rows it had
    // hidden.
    shownRows = filterByEveryWord (allRows, text);
}

template <typename Entry, typename Model>
void MidiTargetPicker<Entry, Model>::tableSortOrderChanged (juce::TableHeaderComponent* header)
{
    if (table == nullptr || header != &table->getHeader())
        return;

    // Column id 0 means that the header has no sort column, so the order stays as it is.
    const int column = header->getSortColumnId();
    if (column == 0)
        return;

    const bool ascending = header->isSortedForwards();
    // Both lists are sorted: shownRows for the display now, allRows so that the next filter result
    // comes out in the same order.
    sortEntries (allRows, column, ascending);
    sortEntries (shownRows, column, ascending);
    table->updateContent();
    table->repaint();
}

// Lets the arrow keys move the table selection while the focus stays in the filter box. As a key
// listener it sees the key before the box does; false passes it on.
template <typename Entry, typename Model>
bool MidiTargetPicker<Entry, Model>::keyPressed (const juce::KeyPress& key, juce::Component* origin)
{
    if (origin != filterBox.get() || table == nullptr)
        return false;

    const auto mods = key.getModifiers();
    // Arrows with a modifier stay with the text box, for example Shift to select text.
    if (mods.isShiftDown() || mods.isCtrlDown() || mods.isAltDown())
        return false;

    const int rows = table->getNumRows();
    const int selected = table->getSelectedRow();

    if (key.isKeyCode (juce::KeyPress::downKey))
    {
        // Without a selection, Down goes to the first row. On the last of 3 rows, next is 3 and
        // the selection stays.
        const int next = selected < 0 ? 0 : selected + 1;
        if (rows > 0 && next < rows)
            table->selectRow (next);
        // The key counts as handled even at the end of the list, or the box would move its caret.
        return true;
    }

    if (key.isKeyCode (juce::KeyPress::upKey))
    {
        if (rows > 0 && selected > 0)
            table->selectRow (selected - 1);
        return true;
    }

    return false;
}

template <typename Entry, typename Model>
void MidiTargetPicker<Entry, Model>::parentHierarchyChanged()
{
    // The box shows itself (and takes the focus as it goes modal) after adding its content:
    // the filter box asks for the focus once that has happened.
    juce::Component::SafePointer<juce::Component> box (filterBox.get());
    // The picker can be gone before the message is delivered, so the lambda holds a safe pointer
    // to the box and does not capture this.
    juce::MessageManager::callAsync (
        [box]
        {
            if (box != nullptr && box->isShowing())
                box->grabKeyboardFocus();
        });
}

// A row outside the list is ignored: the box stays open and result keeps its value. chooseSelected
// differs, as it always closes.
template <typename Entry, typename Model>
void MidiTargetPicker<Entry, Model>::chooseRow (int row)
{
    if (row < 0 || row >= (int)shownRows.size())
        return;

    if (result != nullptr)
        *result = entryId (shownRows[(size_t)row]);
    if (closeBox)
        closeBox();
}

template <typename Entry, typename Model>
void MidiTargetPicker<Entry, Model>::chooseSelected()
{
    const int row = table != nullptr ? table->getSelectedRow() : -1;
    // Return with no row selected, for example when the filter matches nothing, writes -1, which
    // the caller can tell from Escape. result is written before closeBox so that the value is
    // there when the box closes.
    if (result != nullptr)
        *result = row >= 0 && row < (int)shownRows.size() ? entryId (shownRows[(size_t)row]) : -1;
    if (closeBox)
        closeBox();
}

// The template's members are defined in this source file, so each pair of entry and model needs
// its instantiation here.
template class MidiTargetPicker<MidiDeviceEntry, DevicesModel>;
template class MidiTargetPicker<MidiParameterEntry, ParametersModel>;

//==============================================================================
PopupContentMidiDevices::PopupContentMidiDevices (Theme& theme, SkinDrawables& skin, juce::LookAndFeel& lookAndFeel,
                                                  int* result, int currentDeviceId)
    : MidiTargetPicker (theme, skin, lookAndFeel, result,
                        { "PopupContentMidiDevices", "uiFilterDevices", "uiListDevices", 200,
                          { { "device", nameColumn, 180 } }, nameColumn, 10 })
{
    build (currentDeviceId);
}

void PopupContentMidiDevices::loadRows()
{
    // If the read yields nothing, the list stays empty and the box shows just the filter and the
    // header.
    allRows.clear();
    if (auto devices = midiTargets::readDevices())
        allRows = std::move (*devices);
}

PopupContentMidiParameters::PopupContentMidiParameters (Theme& theme, SkinDrawables& skin,
                                                        juce::LookAndFeel& lookAndFeel, int* result, int device,
                                                        int currentParameter)
    : MidiTargetPicker (theme, skin, lookAndFeel, result,
                        { "PopupContentMidiParameters", "uiFilter", "uiTable", 230,
                          { { "#cc", ParametersModel::numberColumn, 42 },
                            { "parameter", ParametersModel::nameColumn, 180 } },
                          ParametersModel::numberColumn, 0 }),
      deviceId (device)
{
    // Has to come after the initialiser list: loadRows reads deviceId, which is set only once the
    // base class is constructed.
    build (currentParameter);
}

void PopupContentMidiParameters::loadRows()
{
    allRows.clear();
    if (auto parameters = midiTargets::readParameterNames (deviceId))
        allRows = std::move (*parameters);
}
} // namespace varnix
