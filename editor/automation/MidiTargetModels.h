#pragma once

#include "storage/MidiTargets.h"
#include "theme/SkinDrawables.h"
#include "theme/Theme.h"
#include "widgets/UiTableEditLable.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

namespace varnix
{
//==============================================================================
// Filtering and sorting of the device and controller lists (pickers and the MIDI
// controllers dialog).

/** Every run of spaces becomes one space, then white space goes from both ends. */
juce::String normaliseFilterText (const juce::String& text);

/** The words of a filter text: its normalised text split at spaces. */
juce::StringArray filterWords (const juce::String& text);

/** True when every word (trimmed) is empty or occurs, ignoring case, in the id written in
    decimal or in the name. */
bool matchesEveryWord (int id, const juce::String& name, const juce::StringArray& words);

inline int entryId (const MidiDeviceEntry& entry) noexcept { return entry.deviceId; }
inline int entryId (const MidiParameterEntry& entry) noexcept { return entry.parameterNumber; }

/** The entries of the full list that pass the filter, in its order: all of them for an
    empty (or blank) text, else those that match every word. */
template <typename Entry>
std::vector<Entry> filterByEveryWord (const std::vector<Entry>& all, const juce::String& text)
{
    if (all.empty() || text.trim().isEmpty())
        return all;

    const auto words = filterWords (text);
    std::vector<Entry> shown;
    for (const auto& entry : all)
        if (matchesEveryWord (entryId (entry), entry.name, words))
            shown.push_back (entry);
    return shown;
}

/** Sorts by a table column: devices by id (2) or name (3); controllers by number (1), name (2)
    or standard name (3). Names compare lower-cased. Other column ids leave the order. */
void sortEntries (std::vector<MidiDeviceEntry>& entries, int columnId, bool ascending);
void sortEntries (std::vector<MidiParameterEntry>& entries, int columnId, bool ascending);

//==============================================================================
/** What the device and the controller table models share: a list the owner keeps and fills,
    shown row by row with theme colours read once; the name either painted or, when names
    are editable, in a label per row whose edits go into the entry and out through
    onNameEdited. Clicks, double clicks and Return report the row through onRowActivated.
    A model never reads or writes the database. Message thread only. */
template <typename Entry>
class MidiTargetTableModel : public juce::TableListBoxModel, public UiTableTextCallBack
{
public:
    MidiTargetTableModel (Theme& theme, SkinDrawables& skin, const juce::String& fontKey, std::vector<Entry>* entries,
                          juce::LookAndFeel* lookAndFeel, bool editable, bool alternateRows);
    ~MidiTargetTableModel() override = default;

    /** A name label was pressed: the row and the modifier flags of the press. */
    std::function<void (int row, int modifiers)> onLabelClicked;
    /** A name was changed by an edit: the entry's id and its new name. */
    std::function<void (int id, const juce::String& name)> onNameEdited;
    /** Left for per-row delete buttons, which no table declares. */
    std::function<void (int id)> onDeleteClicked;
    std::function<void (int row)> onRowActivated;

    bool activateOnClick = true;
    bool activateOnDoubleClick = true;

    int getNumRows() override;
    void paintRowBackground (juce::Graphics&, int row, int width, int height, bool selected) override;
    juce::Component* refreshComponentForCell (int row, int columnId, bool selected,
                                              juce::Component* existing) override;
    void cellClicked (int row, int columnId, const juce::MouseEvent&) override;
    void cellDoubleClicked (int row, int columnId, const juce::MouseEvent&) override;
    void returnKeyPressed (int lastSelectedRow) override;

    void setCellText (int columnId, int row, const juce::String& text, UiTableEditLable* label) override;
    void cellLabelClicked (int row, int modifierFlags, UiTableEditLable* label) override;
    juce::String getCellText (int columnId, int row) override;

    bool isEditable() const noexcept { return editable; }
    bool hasAlternateRows() const noexcept { return alternateRows; }
    /** The background of a row as painted. */
    juce::Colour getRowColour (int row, bool selected) const;
    /** The theme key of a row's background behind its name label. */
    juce::String getRowColourKey (int row) const;

protected:
    virtual int getNameColumn() const = 0;
    virtual juce::String getLabelName() const = 0;
    /** Whether a label made now can be edited. */
    virtual bool getLabelEditMode() const { return editable; }

    /** The cell's text rectangle and the colour of a row's text. */
    juce::Rectangle<int> getTextArea (int width, int height) const;
    juce::Colour getTextColour (bool selected) const { return selected ? selectedTextColour : textColour; }
    void drawCellText (juce::Graphics&, const juce::String& text, int width, int height, bool selected,
                       juce::Justification justification);

    bool isValidRow (int row) const noexcept { return entries != nullptr && row >= 0 && row < (int)entries->size(); }

    Theme& theme;
    SkinDrawables& skin;
    juce::String fontKey;
    std::vector<Entry>* entries;
    juce::LookAndFeel* lookAndFeel;
    const bool editable;
    const bool alternateRows;

    juce::Colour rowColour, alternateRowColour, selectedRowColour, textColour, selectedTextColour;
};

/** The device list: one row per device, its name in column 3. */
class DevicesModel : public MidiTargetTableModel<MidiDeviceEntry>
{
public:
    using MidiTargetTableModel::MidiTargetTableModel;

    /** The last selected row after a selection change; -1 when none is left. */
    std::function<void (int lastSelectedRow)> onSelectionChanged;

    void paintCell (juce::Graphics&, int row, int columnId, int width, int height, bool selected) override;
    void selectedRowsChanged (int lastSelectedRow) override;

    static constexpr int nameColumn = 3;

protected:
    int getNameColumn() const override { return nameColumn; }
    juce::String getLabelName() const override { return "deviceText"; }
};

/** The controllers of one device: number (column 1), user-given name (2) and standard
    name (3). */
class ParametersModel : public MidiTargetTableModel<MidiParameterEntry>
{
public:
    using MidiTargetTableModel::MidiTargetTableModel;

    /** Whether a name label made from now on can be edited; labels already made keep
        what they were made with. */
    bool namesEditable = true;

    void paintCell (juce::Graphics&, int row, int columnId, int width, int height, bool selected) override;

    static constexpr int numberColumn = 1;
    static constexpr int nameColumn = 2;
    static constexpr int standardNameColumn = 3;

protected:
    int getNameColumn() const override { return nameColumn; }
    juce::String getLabelName() const override { return "parameterTExt"; }
    bool getLabelEditMode() const override { return namesEditable; }
};
} // namespace varnix
