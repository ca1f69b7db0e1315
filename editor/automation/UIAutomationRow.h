#pragma once

#include "editor/automation/AutomationEditionFacts.h"
#include "editor/automation/MappingTimer.h"
#include "editor/automation/UIAutomationMode.h"
#include "editor/automation/UIAutomationValue.h"
#include "editor/automation/UIMappingInfo.h"
#include "editor/steps/Clipboard.h"
#include "editor/steps/StepWidgets.h"
#include "processor/VarnixAudioProcessor.h"
#include "widgets/ComponentScaler.h"
#include "widgets/CopyPopups.h"
#include "widgets/PopupBox.h"
#include "widgets/UIBorderButton.h"
#include "widgets/UIEditLabel.h"
#include "widgets/UIImageButton.h"
#include "widgets/UIMessageBox.h"
#include "widgets/UINoteLength.h"
#include "widgets/UIPoti.h"

#include <array>
#include <functional>
#include <memory>
#include <vector>

namespace varnix
{
/** One automation track of the current pattern as a line of the automation tab: the on
    switch, the retrigger mode, sixteen step cells, the range, step length, default value and
    note length, the destination (a Live parameter mapped through the Max device, a MIDI
    controller, or CV), the target itself and the track tools.

    It follows the processor's state tree (the properties of its track), the engine's target
    record and play position of its track, and the processor's notices (transport, mapping
    information, MIDI learn ping), which may arrive on any thread and only store a value and
    trigger the asynchronous update. The tools write the engine's cells directly and ask the
    editor for a refresh of the state tree.

    The row places its children itself (NoResizeHandler). Message thread only. */
class UIAutomationRow : public juce::Component,
                        public VarnixAudioProcessor::MappingInfoChangedListener,
                        public VarnixAudioProcessor::HostTansportListener,
                        public VarnixAudioProcessor::MidiPingListener,
                        public UIStateManager,
                        public NoResizeHandler,
                        public MappingTimer,
                        public SequencerTimer,
                        public juce::ValueTree::Listener,
                        public Clipboard::Listener,
                        public juce::AsyncUpdater
{
public:
    static constexpr int live = 0, midi = 1, cv = 2;
    /** Seconds of a learn countdown in Live and MIDI mode, and in any other mode. */
    static constexpr int learnSeconds = 20, otherModeCountdown = 30;

    /** Makes the content of the parameter picker: the parameters the database has for the
        device, with the current one selected; writes the chosen number into result. */
    using ParameterPickerFactory = std::function<std::unique_ptr<juce::Component> (
        Theme&, SkinDrawables&, juce::LookAndFeel&, int* result, int deviceId, int currentParameter)>;

    UIAutomationRow (const juce::String& name, int track, VarnixAudioProcessor& processor, Theme& theme,
                     SkinDrawables& skin, LookAndFeelUIPoti& potLookAndFeel, LookAndFeelUIFader& faderLookAndFeel,
                     juce::LookAndFeel& labelLookAndFeel, ComponentScaler* scaler, StatusBarHandler* statusBarHandler,
                     MessageBoxContext* messageBoxContext);
    ~UIAutomationRow() override;

    /** Set by the editor: the countdown of this row (track from 0) started or stopped. */
    std::function<void (int track0)> onMappingStarted, onMappingStopped;
    /** Set by the editor: open the MIDI controllers dialog with this device selected. */
    std::function<void (int deviceId)> onEditDevice;
    /** Builds the parameter picker's content; the editor's default is the MIDI target
        parameter list. */
    ParameterPickerFactory makeParameterPicker;

    //==============================================================================
    // Derived states (each runs when its inputs change)

    /** The engine's target record of the track has a target: a Live parameter in target
        mode 0, a controller in target mode 1. */
    bool hasTarget() const noexcept;
    void updateStepCellStates();
    void updateDefaultPotState();
    void updateDeleteButton();
    void updateExportButton();
    void updateMapButtonVisibility();
    void updateMapButtonText();
    void updateSaveButton();
    void updateParameterListButton();
    void updateNoteLengthLook();
    void updateEditableState();
    void applyDestinationMode();
    void updateTransportState();
    /** Gives every cell the display mode of the setting automation_value_option. */
    void applyValueOption();
    void placeMappingButtons();

    //==============================================================================
    // Actions

    void startMappingCountdown();
    void stopMappingCountdown();
    bool isCountingDown() const noexcept { return MappingTimer::isTimerRunning(); }
    /** The click on "uiMap": map (Live), ping (MIDI) or nothing (CV). */
    void mapButtonClicked();
    void deleteMappingClicked();
    void controllerStep (int delta);
    void controllerTextChanged();
    void refreshControllerDescription (int deviceId, int controller);
    void saveParameterText();
    void showParameterPicker();
    /** The six track tools: 0 plus, 1 minus, 2 dice, 3 default, 4 left, 5 right. */
    enum Tool
    {
        plusTool,
        minusTool,
        diceTool,
        defaultTool,
        leftTool,
        rightTool
    };
    void applyTool (Tool tool, bool rightButton);
    int getToolIncrement (bool rightButton) const;
    void rangeChanged (bool minimumMoved);
    void applyValueRange();
    /** The lane function: a value (type 1) or value mode (type 2) given to the other cells. */
    void applySetAllToCells (int step, int type, int value);
    void showAutomationCopy (int mode);
    void applyAutomationCopy();
    void showPatternValueCopy();
    void applyPatternValueCopy (const juce::Identifier& id);

    //==============================================================================
    void paint (juce::Graphics&) override;
    void resized() override;

    void mappingInfoChanged (int track0) override;
    void hostTransportChanged (bool running) override;
    void midiPingChanged (int track0) override;
    void handleAsyncUpdate() override;

    void setUIState (bool state) override;
    bool isUIStateActive() const override;
    void applyUIStateToChildren (juce::Component& parent, bool enable) override;

    void mappingTimerCallback (std::int64_t elapsedMilliseconds) override;
    void sequencerTimerCallback() override;

    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override;
    void clipboardChanged (int, int, const juce::String&) override {}
    juce::String getClipboardSourceName() override;

    //==============================================================================
    // Read by the tests, the gallery and the editor.

    int getTrack() const noexcept { return track; }
    int getDestinationMode() const noexcept { return destinationMode; }
    int getRampType() const noexcept { return rampType; }
    int getCellsRight() const noexcept { return cellsRight; }
    bool isSequencerTimerRunning() const noexcept { return SequencerTimer::isTimerRunning(); }
    /** The editor tells the row whether its page is shown: the lamps' timer runs only then,
        and the lamps catch up at once when the page comes back. */
    void setPageShown (bool shown);
    bool isPageShown() const noexcept { return pageShown; }
    UIAutomationValue& getCell (int step) const noexcept { return *cells[(size_t)(step - 1)]; }
    /** The child with this component id; null when there is none. */
    juce::Component* findChild (const juce::String& id) const;
    UIBorderButton& getOnButton() const noexcept { return *onButton; }
    UIBorderButton& getMapButton() const noexcept { return *mapButton; }
    UIBorderButton& getDeleteButton() const noexcept { return *deleteButton; }
    UIImageButton& getExportButton() const noexcept { return *exportButton; }
    UIImageButton& getCopyButton() const noexcept { return *copyButton; }
    UIImageButton& getToolButton (Tool tool) const noexcept;
    UIPoti& getMinPot() const noexcept { return *minPot; }
    UIPoti& getMaxPot() const noexcept { return *maxPot; }
    UIPoti& getLengthPot() const noexcept { return *lengthPot; }
    UIPoti& getDefaultPot() const noexcept { return *defaultPot; }
    UIEditLabel& getControllerLabel() const noexcept { return *ccLabel; }
    UIEditLabel& getControllerInfoLabel() const noexcept { return *ccInfoLabel; }
    UIImageButton& getControllerMinus() const noexcept { return *ccMinus; }
    UIImageButton& getControllerPlus() const noexcept { return *ccPlus; }
    UIImageButton& getSaveButton() const noexcept { return *ccSave; }
    UIBorderButton& getParameterListButton() const noexcept { return *ccDialog; }
    UIAutomationMode& getDestinationSwitch() const noexcept { return *modeSwitch; }
    UIMappingInfo& getMappingInfo() const noexcept { return *mappingInfo; }
    UINoteLength& getNoteLength() const noexcept { return *noteLength; }
    UIResetMode& getResetMode() const noexcept { return *resetMode; }
    PopupBox* getOpenPopup() const noexcept { return openPopup.get(); }
    UIMessageBox* getMessageBox() const noexcept { return messageBox.get(); }
    AutomationCopySelection& getAutomationCopySelection() noexcept { return automationCopySelection; }
    PatternCopySelection& getPatternCopySelection() noexcept { return patternCopySelection; }
    int& getParameterPickerResult() noexcept { return parameterPickerResult; }

private:
    int readInt (const juce::Identifier& id, int fallback = 0) const;
    bool isTrackOn() const;
    int readDestinationMode() const;
    int deviceId() const;
    int controllerNumber() const;
    const AutomationTrackData& engineTrack() const noexcept;
    AutomationTrackData& engineTrack() noexcept;
    const AutomationTrackInfo& engineTarget() const noexcept;
    void requestRefresh();
    void placeCcControls();
    juce::Rectangle<int> area (int x, int y, int w, int h) const;
    void setStatusTexts();
    void resumeMappingCountdown();
    bool isPlayerRunning() const noexcept;
    void updateSequencerTimer();
    void clearPlayLamps();
    void setMapColours (const char* accentEnabled, const char* accentDisabled);
    void showPopup (juce::Component* content, juce::Component& anchor, std::function<void()> onClose);

    void createChildren();
    void createAttachments();
    void connectActions();

    const int track;
    VarnixAudioProcessor& processor;
    juce::ValueTree& state;
    Theme& theme;
    SkinDrawables& skin;
    LookAndFeelUIPoti& potLookAndFeel;
    LookAndFeelUIFader& faderLookAndFeel;
    juce::LookAndFeel& labelLookAndFeel;
    ComponentScaler* scaler;
    StatusBarHandler* statusBarHandler;
    MessageBoxContext* messageBoxContext;
    const AutomationEditionFacts& facts;

    // The identifiers of the track's properties the row listens to.
    const juce::Identifier onId, minId, maxId, lengthId, defaultId, resetId, parameterIdId, modeId, ccId, ccInfoId,
        noteLengthId, numeratorId, denominatorId;

    int destinationMode = midi;

    bool pageShown = true;
    int cellsRight = 0;
    int mappingAreaOffset = 199;
    int parameterPickerResult = -1;
    bool highContrast = false;
    int rampType = 0;
    bool suppressCcEcho = false;

    // Written by the processor's notices (any thread), read by the asynchronous update.
    std::atomic<bool> transportChanged { false };
    std::atomic<int> mappingInfoTrack { -1 };
    std::atomic<int> pingState { -2 };

    AutomationCopySelection automationCopySelection;
    PatternCopySelection patternCopySelection;
    juce::Identifier patternCopyId;
    juce::WeakReference<PopupBox> openPopup;
    std::unique_ptr<UIMessageBox> messageBox;

    juce::Colour textEnabled, textDisabled, textContrast, laneColour, laneGradient, laneDisabled, foundation;

    // Children, in the order they are built.
    std::unique_ptr<UIBorderButton> onButton;
    std::unique_ptr<UIResetMode> resetMode;
    std::unique_ptr<UIPoti> defaultPot;
    std::array<std::unique_ptr<UIAutomationValue>, 16> cells;
    std::unique_ptr<UIImageButton> plusButton, minusButton, diceButton, defaultButton, leftButton, rightButton;
    std::unique_ptr<UIPoti> minPot, maxPot, lengthPot;
    std::unique_ptr<UIBorderButton> mapButton, deleteButton;
    std::unique_ptr<UIImageButton> exportButton, copyButton;
    std::unique_ptr<UIMappingInfo> mappingInfo;
    std::unique_ptr<UINoteLength> noteLength;
    std::unique_ptr<UIAutomationMode> modeSwitch;
    std::unique_ptr<UIImageButton> ccMinus, ccPlus, ccSave;
    std::unique_ptr<UIBorderButton> ccDialog;
    std::unique_ptr<UIEditLabel> ccLabel, ccInfoLabel;

    std::vector<std::unique_ptr<Attachment>> attachments;

    JUCE_DECLARE_NON_COPYABLE (UIAutomationRow)
};
} // namespace varnix
