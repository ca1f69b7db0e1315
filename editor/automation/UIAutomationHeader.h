#pragma once

#include "editor/automation/UIAutomationDeviceId.h"
#include "processor/VarnixAudioProcessor.h"
#include "widgets/Attachments.h"
#include "widgets/ComponentScaler.h"
#include "widgets/ControlMixins.h"
#include "widgets/UIBorderButton.h"
#include "widgets/UIImageButton.h"
#include "widgets/UIMessageBox.h"
#include "widgets/UITab.h"

#include <atomic>
#include <functional>
#include <memory>

namespace varnix
{
/** The strip above the eight automation rows: a step ruler 1..16 that lights the master
    step while the transport runs, the mute button of the whole automation section, the
    MIDI target device selector of the tracks in MIDI mode with its reset and edit buttons,
    and the drag source that exports every MIDI automation track of the pattern as one
    MIDI file.

    The selector shows while a track is in MIDI mode, reset and edit while a device is
    chosen as well, the export while a track sends a controller. Those rules follow the
    state tree ("automation-mode", "automation-midi-cc", the device id) at once, and the
    processor's mapping-info notices through the asynchronous update.

    Lays its children out for the theme's UI scale on every resize; the editor's
    ComponentScaler moves the header itself. Message thread only; the processor's
    notifications may come from other threads and only store a value and trigger the
    asynchronous update. */
class UIAutomationHeader : public juce::Component,
                           public VarnixAudioProcessor::MappingInfoChangedListener,
                           public VarnixAudioProcessor::HostTansportListener,
                           public SequencerTimer,
                           public juce::ValueTree::Listener,
                           public juce::AsyncUpdater
{
public:
    UIAutomationHeader (const juce::String& componentName, Theme& theme, SkinDrawables& skin,
                        VarnixAudioProcessor& processor, juce::LookAndFeel& lookAndFeel,
                        MessageBoxContext& messageBoxContext, StatusBarHandler* statusBarHandler);
    ~UIAutomationHeader() override;

    /** The edit button, and a "Yes" to the empty-device-list question (with 0): the editor
        opens its MIDI controllers dialog with the device to select first. */
    std::function<void (int deviceId)> onEditDevice;

    //==============================================================================
    void paint (juce::Graphics&) override;
    void resized() override;

    void hostTransportChanged (bool running) override;
    void mappingInfoChanged (int track) override;
    void sequencerTimerCallback() override;
    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override;
    void handleAsyncUpdate() override;

    //==============================================================================
    // Actions (also reached from the buttons).

    /** Clears the device of the automation tracks and the controller names shown for it. */
    void resetDevice();
    /** Hands the selector's device to onEditDevice. */
    void editDevice();
    /** Asks whether to open the device editor, since there is no device to choose. */
    void askToOpenDeviceEditor();
    /** Applies the three visibility rules to the selector, the reset and edit buttons and
        the export button. */
    void updateVisibility();

    //==============================================================================
    // For tests and the gallery.

    UIBorderButton& getMuteButton() const noexcept { return *muteButton; }
    UIAutomationDeviceId& getDeviceSelector() const noexcept { return *deviceSelector; }
    UIBorderButton& getResetButton() const noexcept { return *resetButton; }
    UIBorderButton& getEditButton() const noexcept { return *editButton; }
    UIImageButton& getExportButton() const noexcept { return *exportButton; }
    /** The open empty-device-list question; null when none is open. */
    UIMessageBox* getMessageBox() const noexcept { return messageBox.get(); }
    int getPlayStep() const noexcept { return playStep; }
    /** The editor tells the header whether its page is shown: the ruler's timer runs only
        then, and the ruler catches up at once when the page comes back. */
    void setPageShown (bool shown);
    bool isPageShown() const noexcept { return pageShown; }
    bool isSequencerTimerRunning() const noexcept { return SequencerTimer::isTimerRunning(); }
    bool isMuted() const noexcept { return muted; }
    /** int(35 s) + 16 int(45 s): where the rows' step columns end. */
    int getStepAreaWidth() const noexcept { return stepAreaWidth; }
    /** The ruler cell of step 1..16 (x, width), at the current scale. */
    juce::Rectangle<int> getStepCellBounds (int step) const;

    static constexpr const char* emptyDeviceListText = "the midi device list is empty.\n\nopen the editor to enter one?";
    static constexpr const char* emptyDeviceListTitle = "midi device list empty";

private:
    /** A track 1..8 is in MIDI mode ("automation-mode" 1). */
    bool isTrackInMidiMode (int track) const;
    /** A track 1..8 sends MIDI controllers: the tracks the MIDI export writes. */
    bool isTrackExportable (int track) const;
    int readInt (const juce::Identifier& id) const;
    int getMasterStepLength() const;
    void updateResetAndEditButtons();
    void onExportMouseDown (const juce::MouseEvent&);
    void onExportMouseDrag (const juce::MouseEvent&);
    /** Reset and edit: a one-pixel border, the accent caption; width in design pixels. */
    void styleTextButton (UIBorderButton& button, const juce::String& caption, int width,
                          const juce::String& accentEnabled, const juce::String& accentDisabled);

    Theme& theme;
    SkinDrawables& skin;
    VarnixAudioProcessor& processor;
    MessageBoxContext& messageBoxContext;
    StatusBarHandler* statusBarHandler;

    int playStep = -1;
    bool muted = false;
    bool pageShown = true;
    int stepAreaWidth = 0;
    std::atomic<bool> transportChanged { false };
    std::atomic<int> changedTrack { -1 };

    juce::Colour textEnabledColour, fontEnabledColour, playStepTextColour, backgroundTopColour,
        backgroundBottomColour, foundationColour, playStepColour, mutedAreaColour, mutedPlayStepColour;

    std::unique_ptr<UIBorderButton> muteButton;
    std::unique_ptr<ButtonAttachment> muteAttachment;
    std::unique_ptr<UIAutomationDeviceId> deviceSelector;
    std::unique_ptr<AutomationDeviceIdAttachment> deviceAttachment;
    std::unique_ptr<UIImageButton> exportButton;
    std::unique_ptr<UIBorderButton> resetButton, editButton;
    std::unique_ptr<UIMessageBox> messageBox;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (UIAutomationHeader)
};

/** The automation tab's page: holds the header and the eight rows, carries the value drags
    between the rows' controls, and draws the line that closes the step area on the right
    over its children. */
class UITabAutomation : public UITab
{
public:
    /** The tab id is always 1 (the automation tab); tabIndex is not used. */
    UITabAutomation (const juce::String& componentName, int tabIndex, Theme& theme);

    void paintOverChildren (juce::Graphics&) override;

private:
    Theme& theme;
    juce::Colour foundationColour;
};
} // namespace varnix
