#pragma once

#include "editor/automation/MidiTargetModels.h"
#include "processor/VarnixAudioProcessor.h"
#include "widgets/ControlMixins.h"
#include "widgets/LayoutTable.h"
#include "widgets/UIBorderButton.h"
#include "widgets/UIDialog.h"
#include "widgets/UIImageButton.h"
#include "widgets/UIMessageBox.h"
#include "widgets/UITextBox.h"

#include <memory>
#include <vector>

namespace varnix
{
/** "midi cc target settings": the dialog that keeps the MIDI target devices of the product
    database. On the left the devices (filter, table, add and remove); on the right the
    controllers 1..127 of the selected device, whose names the user types into the table.
    Every edit goes to the database at once; a deleted device is announced to every device
    selector. The highlighted device, the names shown and the device names are stored for
    are always the same device, also across a sort. Message thread only. */
class UIDialogMidiControllers : public UIDialog,
                                public juce::ValueTree::Listener,
                                public juce::TableHeaderComponent::Listener,
                                private juce::Timer
{
public:
    UIDialogMidiControllers (const juce::String& componentName, VarnixAudioProcessor& processor, Theme& theme,
                             SkinDrawables& skin, juce::LookAndFeel& tableLookAndFeel, MessageBoxContext& context,
                             std::function<void()> closeCallback, StatusBarHandler* statusBarHandler,
                             int initialDeviceId);
    ~UIDialogMidiControllers() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    bool closesOnAnyClick() override { return false; }

    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;
    void tableSortOrderChanged (juce::TableHeaderComponent* header) override;
    void tableColumnsChanged (juce::TableHeaderComponent*) override {}
    void tableColumnsResized (juce::TableHeaderComponent*) override {}

    // Database operations
    /** Reads every device into the full list (kept as it was when the file cannot be read)
        and builds the 127 controller templates anew. */
    void loadDevices();
    /** The names of the device's controllers into the templates; nothing for no device. */
    void loadParameterNames (int deviceId);
    /** Adds a device (id 0) or renames one; the device's id, or -1 when nothing was stored. */
    int storeDevice (int deviceId, const juce::String& name);
    /** Names one controller of the selected device; nothing without a selected device. */
    void storeParameterName (int parameterNumber, const juce::String& name);
    /** Asks before a deletion; the answer goes to deleteDevice. */
    void confirmDeleteDevice (int deviceId);
    void deleteDevice (int deviceId, int answer);

    // Selection and filters
    /** Shows the device's controllers (none for 0). */
    void selectDevice (int deviceId, bool clearFilter);
    /** Selects the device's row, or the first row when it is not shown. */
    void selectDeviceRow (int deviceId);
    /** The device in the selected row; 0 when none. */
    int getSelectedDeviceId() const;
    void filterDevices (const juce::String& text);
    /** Only the first word counts, matched in the number or the name. */
    void filterParameters (const juce::String& text);

    void buildLayoutTable();
    void placeControls();
    void setupTableListBox (juce::TableListBox& table);
    void styleCloseButton (UIBorderButton& button, juce::Rectangle<int> area);

    // For the window and tests
    const std::vector<MidiDeviceEntry>& getAllDevices() const noexcept { return allDevices; }
    const std::vector<MidiDeviceEntry>& getShownDevices() const noexcept { return shownDevices; }
    const std::vector<MidiParameterEntry>& getParameterTemplates() const noexcept { return parameterTemplates; }
    const std::vector<MidiParameterEntry>& getShownParameters() const noexcept { return shownParameters; }
    /** The device whose controllers are shown; 0 when none. */
    int getShownDeviceId() const noexcept { return shownDeviceId; }
    UITextBox& getDeviceFilter() const noexcept { return *deviceFilter; }
    UITextBox& getParameterFilter() const noexcept { return *parameterFilter; }
    juce::TableListBox& getDeviceTable() const noexcept { return *deviceTable; }
    juce::TableListBox& getParameterTable() const noexcept { return *parameterTable; }
    DevicesModel& getDevicesModel() const noexcept { return *devicesModel; }
    ParametersModel& getParametersModel() const noexcept { return *parametersModel; }
    UIImageButton& getAddButton() const noexcept { return *addButton; }
    UIImageButton& getRemoveButton() const noexcept { return *removeButton; }
    UIBorderButton& getCloseButton() const noexcept { return *closeButton; }
    UIMessageBox* getQuestionBox() const noexcept { return questionBox.get(); }
    LayoutTable& getLayoutTable() noexcept { return layout; }
    bool isContrastOn() const noexcept { return contrast; }
    juce::Colour getCaptionColour() const noexcept { return contrast ? contrastCaptionColour : captionColour; }

    static constexpr const char* title = "midi cc target settings";

private:
    void timerCallback() override;

    void deviceFilterChanged();
    void deviceSelectionChanged (int row);
    void parameterFilterChanged();
    void addDeviceClicked();
    void updateRemoveButton();
    /** After a sort: the row of the device whose controllers are shown is selected again. */
    void reselectShownDevice();
    int rowOfShownDevice (int deviceId) const;

    VarnixAudioProcessor& processor;
    StatusBarHandler* statusBarHandler;
    juce::LookAndFeel& tableLookAndFeel;
    MessageBoxContext& messageBoxContext;
    LayoutTable layout;

    std::vector<MidiDeviceEntry> allDevices, shownDevices;
    std::vector<MidiParameterEntry> parameterTemplates, shownParameters;

    bool contrast = false;
    bool firstPaint = true;
    /** Set while the dialog selects a row itself, so that the selection handler leaves the
        shown controllers alone. */
    bool reselecting = false;
    int shownDeviceId = 0;
    juce::Colour titleColour, captionColour, contrastCaptionColour;

    std::unique_ptr<UITextBox> deviceFilter, parameterFilter;
    std::unique_ptr<DevicesModel> devicesModel;
    std::unique_ptr<ParametersModel> parametersModel;
    std::unique_ptr<juce::TableListBox> deviceTable, parameterTable;
    std::unique_ptr<UIImageButton> addButton, removeButton;
    std::unique_ptr<UIBorderButton> closeButton;
    std::unique_ptr<UIMessageBox> questionBox;

    JUCE_DECLARE_NON_COPYABLE (UIDialogMidiControllers)
};
} // namespace varnix
