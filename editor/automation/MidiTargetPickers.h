#pragma once

#include "editor/automation/MidiTargetModels.h"
#include "widgets/PopupBox.h"
#include "widgets/UITextBox.h"

#include <memory>
#include <vector>

namespace varnix
{
/** A popup content that picks one entry of a MIDI target table: a filter box above a table
    of the rows read from the database when it was made. The chosen id goes into an int the
    opener owns (set to -1 before opening), then the content closes its box; the opener reads
    the int in the box's close callback. Escape in the filter box closes without a choice.
    Message thread only. */
template <typename Entry, typename Model>
class MidiTargetPicker : public juce::Component,
                         public PopupBoxHandler,
                         public juce::TableHeaderComponent::Listener,
                         public juce::KeyListener
{
public:
    struct Column
    {
        juce::String title;
        int id;
        int width; // unscaled
    };

    /** What differs between the two pickers. */
    struct Layout
    {
        juce::String componentName, filterName, tableName;
        int width; // unscaled
        std::vector<Column> columns;
        int sortColumn;
        /** Unscaled; 0 keeps the look-and-feel's default. */
        int scrollBarThickness;
    };

    ~MidiTargetPicker() override;

    /** Reads the full list from the database; empty when it cannot be read. */
    virtual void loadRows() = 0;
    /** Rebuilds the shown list from the full list: every word must match. */
    void applyFilter (const juce::String& text);

    void tableSortOrderChanged (juce::TableHeaderComponent* header) override;
    void tableColumnsChanged (juce::TableHeaderComponent*) override {}
    void tableColumnsResized (juce::TableHeaderComponent*) override {}
    /** Up and Down typed in the filter box (without Shift, Ctrl or Alt) move the selection. */
    bool keyPressed (const juce::KeyPress& key, juce::Component* origin) override;

    /** Once shown in its box, typing goes to the filter box. */
    void parentHierarchyChanged() override;

    UITextBox& getFilterBox() const noexcept { return *filterBox; }
    juce::TableListBox& getTable() const noexcept { return *table; }
    Model& getModel() const noexcept { return *model; }
    const std::vector<Entry>& getAllRows() const noexcept { return allRows; }
    const std::vector<Entry>& getShownRows() const noexcept { return shownRows; }
    int getRowHeight() const noexcept { return rowHeight; }
    int getFilterHeight() const noexcept { return filterHeight; }

protected:
    MidiTargetPicker (Theme& theme, SkinDrawables& skin, juce::LookAndFeel& lookAndFeel, int* result, Layout layout);

    /** The steps of construction that need the subclass: rows, size, controls, selection. */
    void build (int currentId);

    /** The shown row's id goes to the result, then the box closes; a row outside the list
        does nothing. */
    void chooseRow (int row);
    /** Return in the filter box: the selected row's id, or -1 without one, then close. */
    void chooseSelected();

    Theme& theme;
    SkinDrawables& skin;
    juce::LookAndFeel& lookAndFeel;
    int* result;
    const Layout layout;
    std::vector<Entry> allRows, shownRows;
    int rowHeight = 24;
    int filterHeight = 22;

    std::unique_ptr<UITextBox> filterBox;
    std::unique_ptr<Model> model;
    std::unique_ptr<juce::TableListBox> table;

private:
    JUCE_DECLARE_NON_COPYABLE (MidiTargetPicker)
};

/** Picks a device of MidiTargetDevices (opened by the device selector). */
class PopupContentMidiDevices : public MidiTargetPicker<MidiDeviceEntry, DevicesModel>
{
public:
    PopupContentMidiDevices (Theme& theme, SkinDrawables& skin, juce::LookAndFeel& lookAndFeel, int* result,
                             int currentDeviceId);

    void loadRows() override;

    static constexpr int nameColumn = 3;
};

/** Picks a controller of one device from MidiTargetParameters (opened by an automation row). */
class PopupContentMidiParameters : public MidiTargetPicker<MidiParameterEntry, ParametersModel>
{
public:
    PopupContentMidiParameters (Theme& theme, SkinDrawables& skin, juce::LookAndFeel& lookAndFeel, int* result,
                                int deviceId, int currentParameter);

    void loadRows() override;

    int getDeviceId() const noexcept { return deviceId; }

private:
    int deviceId;
};
} // namespace varnix
