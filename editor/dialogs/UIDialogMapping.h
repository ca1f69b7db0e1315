#pragma once

#include "editor/dialogs/DialogStyling.h"

#include "editor/dialogs/MappingTable.h"
#include "widgets/LayoutTable.h"
#include "widgets/UIBorderButton.h"
#include "widgets/UIDialog.h"
#include "widgets/UIMessageBox.h"
#include "widgets/UITextBox.h"

#include <memory>
#include <vector>

namespace varnix
{
/** The "mapping settings" dialog: incoming notes and controller numbers assigned to the
    mappable functions (switch to pattern 1..16, release latched notes) by MIDI learn in its
    table, single assignments deleted, all notes or all controllers cleared, and the
    assignments saved as or loaded from the global default mappings. It works on the
    processor's MidiMappingTable directly, on the message thread. */
class UIDialogMapping : public UIDialog,
                        public juce::Button::Listener,
                        public juce::ValueTree::Listener,
                        public juce::TableHeaderComponent::Listener,
                        public juce::KeyListener
{
public:
    /** owner: the editor's message-box context (questions and errors open over the editor). */
    UIDialogMapping (const juce::String& componentId, VarnixAudioProcessor& processor, Theme& theme,
                     SkinDrawables& skin, juce::LookAndFeel& lookAndFeel, MessageBoxContext& owner,
                     std::function<void()> closeCallback, StatusBarHandler* statusBarHandler);
    ~UIDialogMapping() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    /** Never vetoes; ends a running learn first. */
    bool canClose() override;
    bool closesOnAnyClick() override { return false; }

    void buttonClicked (juce::Button* button) override;
    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;
    void tableColumnsChanged (juce::TableHeaderComponent*) override {}
    void tableColumnsResized (juce::TableHeaderComponent*) override {}
    void tableSortOrderChanged (juce::TableHeaderComponent*) override {}
    bool keyPressed (const juce::KeyPress& key, juce::Component* origin) override;

    void reloadRows();
    void refreshTable();
    void applyFilter (const juce::String& text);
    /** A learned note (option 1) or controller (option 2): asks first when another function
        has it. */
    void assignMapping (int functionId, int option, int value);
    bool applyMapping (int functionId, int option, int value, int displacedFunctionId);
    bool clearMapping (int functionId, int option);
    void clearAllMappings (int option);
    /** Replaces the instance's assignments by the stored defaults when there are any. */
    void loadDefaultMappings();
    /** Stores all 20 functions' assignments as the defaults, in one transaction; false, with
        an error box, when a statement or the commit fails. With nothing mapped it writes
        nothing and leaves the stored defaults as they are (true). */
    bool saveDefaultMappings();
    /** The assignments of every function, in id order: what the host chunk carries of them. */
    std::vector<MappingRecord> mappingRecords();
    /** After a change of the assignments from `before`: the Max device stores them, the
        stand-alone edition's host hears of them when they differ. */
    void markMappingsEdited (const std::vector<MappingRecord>& before);
    void setRowValue (int functionId, int option, int value);

    //==============================================================================
    // Read access for tests and pictures.
    const std::vector<MappingTableRow>& getRows() const noexcept { return rows; }
    const std::vector<MappingTableRow>& getFilteredRows() const noexcept { return filteredRows; }
    UITableListBox& getTable() noexcept { return *table; }
    TableModelMappings& getModel() noexcept { return *model; }
    UITextBox& getFilterBox() noexcept { return *filterBox; }
    UIBorderButton* getButton (const juce::String& componentId) const;
    UIMessageBox* getMessageBox() const noexcept { return messageBox.get(); }
    bool isSavedShown() const noexcept { return savedNotice.isShown(); }
    const LayoutTable& getLayout() const noexcept { return layout; }

private:
    void showQuestion (const juce::String& title, const juce::String& text, std::function<void()> onYes);
    void showMessageBox (const juce::String& text, const juce::String& title, int icon, int type,
                         std::function<void (int)> onResult);
    juce::Rectangle<int> scaled (juce::Rectangle<int> r) const;
    void afterAssignmentChange();

    VarnixAudioProcessor& processor;
    StatusBarHandler* statusBarHandler;
    juce::LookAndFeel& lookAndFeel;
    MessageBoxContext& messageBoxContext;

    std::vector<MappingTableRow> rows, filteredRows;
    LayoutTable layout;
    bool firstPaint = true;
    SavedNotice savedNotice { *this };
    bool contrast = false;
    juce::Colour titleColour, savedColour;

    std::unique_ptr<UITextBox> filterBox;
    std::unique_ptr<TableModelMappings> model;
    std::unique_ptr<UITableListBox> table;
    std::unique_ptr<UIBorderButton> saveButton, loadButton, clearControllersButton, clearNotesButton, closeButton;
    std::unique_ptr<UIMessageBox> messageBox;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (UIDialogMapping)
};
} // namespace varnix
