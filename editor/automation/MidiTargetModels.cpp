/*
 * Filters, sorts and displays the lists of MIDI devices and controllers. The filter functions
 * split typed text into words and test an entry against them, and sortEntries orders a list in
 * place for a table column. The table models hold no rows of their own: they read and edit the
 * owner's vector through a pointer, so the owner must keep it alive and refresh the table after
 * changing it. A name is either painted by paintCell or shown in a label by
 * refreshComponentForCell, never both.
 */
#include "editor/automation/MidiTargetModels.h"

#include <algorithm>

namespace varnix
{
//==============================================================================
juce::String normaliseFilterText (const juce::String& text)
{
    auto normalised = text;
    // One pass only halves a run, so it repeats until no double space is left: four spaces become
    // two, then one.
    while (normalised.contains ("  "))
        normalised = normalised.replace ("  ", " ");
    return normalised.trim();
}

juce::StringArray filterWords (const juce::String& text)
{
    juce::StringArray words;
    words.addTokens (normaliseFilterText (text), " ", "");
    return words;
}

// Each word may match in a different place: "7 cut" finds id 74 named "Cutoff", the 7 in the id
// and "cut" in the name. An empty word list matches everything.
bool matchesEveryWord (int id, const juce::String& name, const juce::StringArray& words)
{
    const juce::String idText (id);
    for (const auto& word : words)
    {
        const auto trimmed = word.trim();
        if (trimmed.isNotEmpty() && !idText.containsIgnoreCase (trimmed) && !name.containsIgnoreCase (trimmed))
            return false;
    }
    return true;
}

namespace
{
template <typename Entry, typename Key>
void sortByKey (std::vector<Entry>& entries, bool ascending, Key key)
{
    // Descending order swaps the operands instead of negating the result. Equal entries thus still
    // compare as equal, which std::stable_sort requires, and they keep their previous order in
    // both directions.
    std::stable_sort (entries.begin(), entries.end(),
                      [&] (const Entry& a, const Entry& b) { return ascending ? key (a) < key (b) : key (b) < key (a); });
}

bool lessLowerCase (const juce::String& a, const juce::String& b)
{
    return a.toLowerCase().compare (b.toLowerCase()) < 0;
}

// Takes the text through an accessor, so one function serves name and standard name. As the sort
// is stable, sorting by one column and then another keeps the first order among equal texts.
template <typename Entry, typename Text>
void sortByText (std::vector<Entry>& entries, bool ascending, Text text)
{
    std::stable_sort (entries.begin(), entries.end(),
                      [&] (const Entry& a, const Entry& b)
                      { return ascending ? lessLowerCase (text (a), text (b)) : lessLowerCase (text (b), text (a)); });
}
} // namespace

// Sorts the vector in place, so a table showing it needs a refresh afterwards.
void sortEntries (std::vector<MidiDeviceEntry>& entries, int columnId, bool ascending)
{
    if (columnId == 2)
        sortByKey (entries, ascending, [] (const MidiDeviceEntry& e) { return e.deviceId; });
    else if (columnId == DevicesModel::nameColumn)
        sortByText (entries, ascending, [] (const MidiDeviceEntry& e) -> const juce::String& { return e.name; });
}

void sortEntries (std::vector<MidiParameterEntry>& entries, int columnId, bool ascending)
{
    if (columnId == ParametersModel::numberColumn)
        sortByKey (entries, ascending, [] (const MidiParameterEntry& e) { return e.parameterNumber; });
    else if (columnId == ParametersModel::nameColumn)
        sortByText (entries, ascending, [] (const MidiParameterEntry& e) -> const juce::String& { return e.name; });
    else if (columnId == ParametersModel::standardNameColumn)
        sortByText (entries, ascending,
                    [] (const MidiParameterEntry& e) -> const juce::String& { return e.standardName; });
}

//==============================================================================
template <typename Entry>
MidiTargetTableModel<Entry>::MidiTargetTableModel (Theme& themeToUse, SkinDrawables& skinToUse,
                                                   const juce::String& fontKeyToUse, std::vector<Entry>* entriesToShow,
                                                   juce::LookAndFeel* lookAndFeelToUse, bool isEditable,
                                                   bool useAlternateRows)
    : theme (themeToUse),
      skin (skinToUse),
      fontKey (fontKeyToUse),
      entries (entriesToShow),
      lookAndFeel (lookAndFeelToUse),
      editable (isEditable),
      alternateRows (useAlternateRows),
      rowColour (themeToUse.getColour ("TABLE_ROW_BACKCOLOR_NORMAL")),
      alternateRowColour (themeToUse.getColour ("TABLE_ROW_BACKCOLOR_NORMAL_ALT")),
      selectedRowColour (themeToUse.getColour ("TABLE_ROW_BACKCOLOR_SELECTED")),
      textColour (themeToUse.getColour ("TEXTCOLOR_ENABLED")),
      selectedTextColour (themeToUse.getColour ("fontcolor-main-inverted-enabled"))
{
}

template <typename Entry>
int MidiTargetTableModel<Entry>::getNumRows()
{
    return entries != nullptr ? (int)entries->size() : 0;
}

template <typename Entry>
juce::Colour MidiTargetTableModel<Entry>::getRowColour (int row, bool selected) const
{
    if (selected)
        return selectedRowColour;
    // Rows count from 0, so with alternate rows on, rows 1, 3, 5 take the second colour.
    // getRowColourKey has to use the same test, or a label would stand out from its row.
    return alternateRows && (row % 2) == 1 ? alternateRowColour : rowColour;
}

template <typename Entry>
juce::String MidiTargetTableModel<Entry>::getRowColourKey (int row) const
{
    return alternateRows && (row % 2) == 1 ? "TABLE_ROW_BACKCOLOR_NORMAL_ALT" : "TABLE_ROW_BACKCOLOR_NORMAL";
}

template <typename Entry>
void MidiTargetTableModel<Entry>::paintRowBackground (juce::Graphics& g, int row, int, int, bool selected)
{
    g.fillAll (getRowColour (row, selected));
}

template <typename Entry>
juce::Rectangle<int> MidiTargetTableModel<Entry>::getTextArea (int width, int height) const
{
    // The inset follows the theme scale: at 1.5 it is 3 pixels, which leaves 94 of a 100 pixel
    // wide cell. A cell narrower than both insets gets width 0 instead of a negative one.
    const auto inset = (int)(2.0f * theme.getScale());
    return { inset, inset, juce::jmax (0, width - 2 * inset), juce::jmax (0, height - 2 * inset) };
}

template <typename Entry>
void MidiTargetTableModel<Entry>::drawCellText (juce::Graphics& g, const juce::String& text, int width, int height,
                                                bool selected, juce::Justification justification)
{
    g.setFont (theme.getFont (fontKey));
    g.setColour (getTextColour (selected));
    g.drawText (text, getTextArea (width, height), justification, false);
}

// The table hands over ownership of the existing component: it must either come back as the return
// value or be deleted here. Returning nullptr leaves the cell to paintCell.
template <typename Entry>
juce::Component* MidiTargetTableModel<Entry>::refreshComponentForCell (int row, int columnId, bool selected,
                                                                       juce::Component* existing)
{
    if (!editable || columnId != getNameColumn() || !isValidRow (row))
    {
        delete existing;
        return nullptr;
    }

    // The cast gives nullptr both for a cell without a component and for one of another kind;
    // either way a new label is made. A label that fits is reused, which keeps its edit mode and
    // font.
    auto* label = dynamic_cast<UiTableEditLable*> (existing);
    if (label == nullptr)
    {
        delete existing;
        const bool editMode = getLabelEditMode();
        label = new UiTableEditLable (getLabelName(), this, theme, fontKey, editMode);
        label->setFont (theme.getFont (fontKey));
        label->setLookAndFeel (lookAndFeel);
        label->setInputRestrictions (25, {});
        label->setEditable (editMode, editMode, false);
    }

    // The table may reuse a label for another row while scrolling, so cell, text and colours are
    // set on every call and not just when the label is made.
    label->setCell (row, columnId, selected ? 1 : 0);
    // Filling in the text is not an edit, so the label sends no change notification for it.
    label->setText ((*entries)[(size_t)row].name, juce::dontSendNotification);

    const auto rowKey = getRowColourKey (row);
    const juce::String selectedKey ("TABLE_ROW_BACKCOLOR_SELECTED");
    UIEditLabel::ColourKeys keys;
    keys[0] = rowKey;                               // background
    keys[2] = rowKey;                               // background while editing
    keys[7] = "TEXTCOLOR_ENABLED";                  // text while editing
    keys[9] = "fontcolor-main-inverted-enabled";    // highlighted text
    // The background keeps the row's normal colour even when selected; the outline alone marks the
    // selection. On other rows the outline has the background's colour and so does not show.
    keys[11] = selected ? selectedKey : rowKey;     // outline
    keys[13] = selectedKey;                         // outline while editing
    keys[15] = selectedKey;                         // highlight
    keys[17] = "TEXTCOLOR_ENABLED";                 // caret
    label->setColours (keys);

    return label;
}

// A double click arrives as ordinary clicks too, so an owner that wants to react to double clicks
// alone must turn activateOnClick off.
template <typename Entry>
void MidiTargetTableModel<Entry>::cellClicked (int row, int, const juce::MouseEvent&)
{
    if (activateOnClick && onRowActivated)
        onRowActivated (row);
}

template <typename Entry>
void MidiTargetTableModel<Entry>::cellDoubleClicked (int row, int, const juce::MouseEvent&)
{
    if (activateOnDoubleClick && onRowActivated)
        onRowActivated (row);
}

template <typename Entry>
void MidiTargetTableModel<Entry>::returnKeyPressed (int lastSelectedRow)
{
    // The two click flags do not apply here: Return reports the row even when both are off.
    if (onRowActivated)
        onRowActivated (lastSelectedRow);
}

template <typename Entry>
void MidiTargetTableModel<Entry>::setCellText (int columnId, int row, const juce::String& text, UiTableEditLable*)
{
    if (columnId != getNameColumn() || !isValidRow (row))
        return;

    auto& entry = (*entries)[(size_t)row];
    // Closing an editor without a change must not count as an edit, so onNameEdited is called only
    // for a different text.
    if (entry.name == text)
        return;

    // The entry changes before the callback runs, so an owner that reads its list there already
    // finds the new name.
    entry.name = text;
    if (onNameEdited)
        onNameEdited (entryId (entry), text);
}

template <typename Entry>
void MidiTargetTableModel<Entry>::cellLabelClicked (int row, int modifierFlags, UiTableEditLable*)
{
    if (onLabelClicked)
        onLabelClicked (row, modifierFlags);
}

template <typename Entry>
juce::String MidiTargetTableModel<Entry>::getCellText (int columnId, int row)
{
    if (columnId != getNameColumn() || !isValidRow (row))
        return {};
    return (*entries)[(size_t)row].name;
}

// The member definitions stand in this source file, so other files can link only against the
// instantiations made here. A further entry type needs its own line, and an entryId overload for
// setCellText.
template class MidiTargetTableModel<MidiDeviceEntry>;
template class MidiTargetTableModel<MidiParameterEntry>;

//==============================================================================
void DevicesModel::paintCell (juce::Graphics& g, int row, int columnId, int width, int height, bool selected)
{
    // With editable names the label covers this cell, and painting the text as well would draw it
    // twice.
    if (!isValidRow (row) || editable || columnId != nameColumn)
        return;

    drawCellText (g, (*entries)[(size_t)row].name, width, height, selected, juce::Justification::centredLeft);
}

void DevicesModel::selectedRowsChanged (int lastSelectedRow)
{
    if (onSelectionChanged)
        onSelectionChanged (lastSelectedRow);
}

// The name is skipped on editable, not on namesEditable: with namesEditable off the cell still
// holds a label, just one that cannot be edited.
void ParametersModel::paintCell (juce::Graphics& g, int row, int columnId, int width, int height, bool selected)
{
    if (!isValidRow (row))
        return;

    const auto& entry = (*entries)[(size_t)row];
    if (columnId == numberColumn)
        drawCellText (g, juce::String (entry.parameterNumber), width, height, selected,
                      juce::Justification::centredRight);
    else if (columnId == nameColumn && !editable)
        drawCellText (g, entry.name, width, height, selected, juce::Justification::centredLeft);
    else if (columnId == standardNameColumn)
        drawCellText (g, entry.standardName, width, height, selected, juce::Justification::centredLeft);
}
} // namespace varnix
