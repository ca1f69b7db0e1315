#pragma once

#include "editor/automation/MappingTimer.h"
#include "processor/VarnixAudioProcessor.h"
#include "widgets/UIBorderButton.h"
#include "widgets/UiTableEditLable.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <functional>
#include <map>
#include <vector>

namespace varnix
{
/** What a mapping cell assigns. */
enum MappingOption
{
    mappingNote = 1,
    mappingController = 2,
    mappingKeyboardKey = 3
};

/** The mappable functions by id: 1 "none", 2..17 "switch pattern 1..16", 18..20 the transport
    functions, 21 "release latched notes". Built once, never changed. */
const std::map<int, juce::String>& MappingFunctionList();

/** The name of a function id; empty for an id the list lacks. */
juce::String mappingFunctionName (int functionId);

/** A note number as the note cells show it: sharp names, middle C (60) in octave 3, so 0 is
    "C-2" and 127 "G8"; empty outside 0..127. */
juce::String mappingNoteName (int note);

/** One row of the mapping table (copied by value). */
struct MappingTableRow
{
    int functionId = 0;
    juce::String functionName;
    juce::String note, noteName, controller, keyboardKey;

    /** Writes the value of one option (the note together with its name). */
    void setValue (int option, const juce::String& value);
};

class UiTableCellMapping;

/** How the mapping cells reach their model: text and clicks (UiTableTextCallBack), which row
    the mouse is over, and the learn protocol. The model keeps two lists of its cells: those
    that hear the hovered row and those that hear learn starts, stops and changed mappings. */
class UiTableMappingCallback : public UiTableTextCallBack
{
public:
    struct HoverListener
    {
        virtual ~HoverListener() = default;
        virtual void hoveredRowChanged (int newRow, int oldRow) = 0;
    };

    struct MappingListener
    {
        virtual ~MappingListener() = default;
        virtual void mappingStarted (int row, int columnId) = 0;
        virtual void mappingStopped (int row, int columnId) = 0;
        virtual void mappingsChanged() = 0;
    };

    virtual void startMapping (int option, int columnId, int row, UiTableCellMapping* cell) = 0;
    virtual void stopMapping (int option, int columnId, int row, UiTableCellMapping* cell) = 0;
    virtual void deleteMapping (int option, int columnId, int row, UiTableCellMapping* cell) = 0;

    void addHoverListener (HoverListener* l) { hoverListeners.addIfNotAlreadyThere (l); }
    void removeHoverListener (HoverListener* l) { hoverListeners.removeAllInstancesOf (l); }
    void addMappingListener (MappingListener* l) { mappingListeners.addIfNotAlreadyThere (l); }
    void removeMappingListener (MappingListener* l) { mappingListeners.removeAllInstancesOf (l); }

    /** Tells every cell that the assignments changed (their buttons follow the texts). */
    void callMappingsChanged()
    {
        callEach (mappingListeners, [] (MappingListener& l) { l.mappingsChanged(); });
    }

protected:
    ~UiTableMappingCallback() = default;

    /** Calls every listener of a copy of the list that is still in the list when its turn
        comes: a cell that the call deletes or removes is skipped, never touched. */
    template <typename Listener, typename Call>
    static void callEach (juce::Array<Listener*>& list, Call&& call)
    {
        const auto copy = list;
        for (auto* l : copy)
            if (list.contains (l))
                call (*l);
    }

    juce::Array<HoverListener*> hoverListeners;
    juce::Array<MappingListener*> mappingListeners;
};

/** A table model that keeps the row under the mouse (-1 none). */
class UITableListBoxModel : public juce::TableListBoxModel
{
public:
    virtual void setHoveredRow (int row)
    {
        if (row != hoveredRow)
            hoveredRow = row;
    }
    int getHoveredRow() const noexcept { return hoveredRow; }

protected:
    int hoveredRow = -1;
};

/** A table list that tells its model which row the mouse is over, also while the mouse is
    over a cell or one of its buttons. */
class UITableListBox : public juce::TableListBox
{
public:
    UITableListBox (const juce::String& componentId, juce::TableListBoxModel* model);
    ~UITableListBox() override;

    void mouseMove (const juce::MouseEvent& event) override;
    void mouseExit (const juce::MouseEvent& event) override;

    int getLastHoveredRow() const noexcept { return lastHoveredRow; }

private:
    int lastHoveredRow = -1;
};

/** A note or controller cell: the assigned value, and on hover a "map" button (MIDI learn with
    a 20-second countdown) and a "delete" button. A cell is learning exactly while its
    countdown runs. */
class UiTableCellMapping : public UiTableEditLable,
                           public juce::Button::Listener,
                           public UiTableMappingCallback::HoverListener,
                           public UiTableMappingCallback::MappingListener
{
public:
    static constexpr std::int64_t learnLimitMs = 20000;

    UiTableCellMapping (const juce::String& componentId, UiTableMappingCallback* owner, Theme& theme,
                        SkinDrawables& skin, int option, const juce::String& fontKey, int editMode);
    ~UiTableCellMapping() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void buttonClicked (juce::Button* button) override;
    void hoveredRowChanged (int newRow, int oldRow) override;
    void mappingStarted (int row, int columnId) override;
    void mappingStopped (int row, int columnId) override;
    void mappingsChanged() override;

    /** One countdown step: the caption shows the whole seconds left; at 20 s the learn stops. */
    void mappingTimerCallback (std::int64_t elapsedMs);
    /** Runs a countdown step now with the wall clock's elapsed time (the timer does it every
        100 ms; tests call it with the clock set). */
    void runCountdownTick();

    void startLearning();
    /** Does nothing while the cell is not learning. */
    void stopLearning();
    bool isLearning() const noexcept { return countdown.isTimerRunning(); }

    int getOption() const noexcept { return option; }
    UIBorderButton& getMapButton() noexcept { return mapButton; }
    UIBorderButton& getDeleteButton() noexcept { return deleteButton; }
    bool isStartedCell() const noexcept { return startedRow == getRow() && startedColumn == getColumn(); }

private:
    struct Countdown : MappingTimer
    {
        explicit Countdown (UiTableCellMapping& c) : cell (c) {}
        void mappingTimerCallback (std::int64_t elapsedMs) override { cell.mappingTimerCallback (elapsedMs); }
        UiTableCellMapping& cell;
    };

    void updateButtons();
    void styleButton (UIBorderButton& button, const juce::String& caption, bool toggles, const char* key1,
                      const char* key2);

    UiTableMappingCallback* owner;
    Theme& theme;
    int option;
    int hoveredRow = -1;
    int startedRow = -1, startedColumn = -1;
    UIBorderButton mapButton, deleteButton;
    Countdown countdown { *this };
    juce::Colour startedColour;
};

/** The model of the mapping table: paints the rows, makes the cells, keeps the hovered row,
    switches the processor's note or controller capture for a learn and hands learned values
    to its owner. It changes no assignment itself.

    Learned numbers arrive through the processor's mapping listeners (the background thread's
    drain); they only store the number in an atomic and trigger the asynchronous update, which
    applies the last one on the message thread. */
class TableModelMappings : public UITableListBoxModel,
                           public UiTableMappingCallback,
                           public VarnixAudioProcessor::MappingListener,
                           public juce::AsyncUpdater
{
public:
    TableModelMappings (VarnixAudioProcessor& processor, Theme& theme, SkinDrawables& skin,
                        const juce::String& fontKey, std::vector<MappingTableRow>* rows,
                        juce::LookAndFeel* lookAndFeel, StatusBarHandler* statusBarHandler);
    ~TableModelMappings() override;

    int getNumRows() override;
    void paintRowBackground (juce::Graphics& g, int row, int width, int height, bool selected) override;
    void paintCell (juce::Graphics& g, int row, int columnId, int width, int height, bool selected) override;
    juce::Component* refreshComponentForCell (int row, int columnId, bool selected,
                                              juce::Component* existing) override;
    void cellClicked (int, int, const juce::MouseEvent&) override {}
    void cellDoubleClicked (int, int, const juce::MouseEvent&) override {}
    void selectedRowsChanged (int lastRowSelected) override;
    void returnKeyPressed (int) override {}

    void setHoveredRow (int row) override;

    void setCellText (int columnId, int row, const juce::String& text, UiTableEditLable* label) override;
    void cellLabelClicked (int row, int modifierFlags, UiTableEditLable* label) override;
    juce::String getCellText (int columnId, int row) override;
    void startMapping (int option, int columnId, int row, UiTableCellMapping* cell) override;
    void stopMapping (int option, int columnId, int row, UiTableCellMapping* cell) override;
    void deleteMapping (int option, int columnId, int row, UiTableCellMapping* cell) override;

    void noteLearned (int note) override;
    void controllerLearned (int controller, int unused) override;
    void handleAsyncUpdate() override;

    /** Ends a running learn (Escape, closing the dialog, a new filter); true when one ran. */
    bool stopLearning();
    UiTableCellMapping* getLearningCell() const noexcept { return learningCell.getComponent(); }
    bool isLearning() const noexcept { return learningCell != nullptr; }

    /** The function id of a row of the filtered list; 0 outside it. */
    int functionIdOfRow (int row) const;

    std::function<void (int row, juce::ModifierKeys mods)> onCellClicked;
    std::function<void (int lastRowSelected)> onSelectionChanged;
    std::function<void (int functionId, int option, const juce::String& value)> onMappingLearned;
    std::function<void (int functionId, int option, UiTableCellMapping* cell)> onMappingDeleted;
    std::function<void (int functionId, int option, UiTableCellMapping* cell)> onMappingStopped;
    std::function<void (int functionId, int option, UiTableCellMapping* cell)> onMappingStarted;

private:
    MidiLearnCapture* captureFor (int option);

    VarnixAudioProcessor& processor;
    Theme& theme;
    SkinDrawables& skin;
    juce::String fontKey;
    std::vector<MappingTableRow>* rows;
    juce::LookAndFeel* lookAndFeel;
    StatusBarHandler* statusBarHandler;
    bool alternatingRows = true;
    int editMode = 0;
    juce::Colour rowColour, rowAltColour, hoverColour, textColour;

    /** The cell whose learn runs; a safe pointer, so a cell the list discarded is never used. */
    juce::Component::SafePointer<UiTableCellMapping> learningCell;
    /** The function the running learn assigns to, fixed when it starts. */
    int learningFunctionId = 0;
    int learningOption = 0;
    // Written by the thread that delivers learned numbers, read by the async update.
    std::atomic<int> pendingNote { -1 };
    std::atomic<int> pendingController { -1 };
};
} // namespace varnix
