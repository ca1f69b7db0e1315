#pragma once

#include "editor/automation/UIAutomationDeviceId.h"
#include "processor/VarnixAudioProcessor.h"
#include "widgets/Attachments.h"
#include "widgets/ComponentScaler.h"
#include "widgets/UIBorderButton.h"
#include "widgets/UIImageButton.h"
#include "widgets/UIMessageBox.h"
#include "widgets/UITab.h"

#include <atomic>
#include <functional>
#include <memory>

namespace varnix
{
/** The strip above the eight automation rows: the step ruler 1..16 that lights the master
    step while the transport runs, the mute of the whole automation section, the MIDI target
    device of the tracks in MIDI mode with its reset and edit buttons, and the export of all
    MIDI automation tracks of the pattern. The device controls show only while a track is in
    MIDI mode. Message thread only; the processor's notices only store and trigger the
    asynchronous update. */
class UIAutomationHeader : public juce::Component,
                           public VarnixAudioProcessor::MappingInfoChangedListener,
                           public VarnixAudioProcessor::HostTansportListener,
                           public SequencerTimer,
                           public juce::ValueTree::Listener,
                           public juce::AsyncUpdater
{
public:
    UIAutomationHeader (const juce::String& name, Theme& theme, SkinDrawables& skin, VarnixAudioProcessor& processor,
                        juce::LookAndFeel& lookAndFeel, MessageBoxContext* messageBoxContext,
                        StatusBarHandler* statusBarHandler);
    ~UIAutomationHeader() override;

    /** Set by the editor: opens the MIDI controllers dialog with this device (0: none). */
    std::function<void (int deviceId)> onEditDevice;

    /** Shows the device controls and the export by what the tracks send to. */
    void updateVisibility();
    void resetClicked();

    void paint (juce::Graphics&) override;
    void resized() override;
    void mappingInfoChanged (int track0) override;
    void hostTransportChanged (bool running) override;
    void sequencerTimerCallback() override;
    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override;
    void handleAsyncUpdate() override;

    UIBorderButton& getMuteButton() const noexcept { return *muteButton; }
    UIAutomationDeviceId& getDeviceSelector() const noexcept { return *selector; }
    UIBorderButton& getResetButton() const noexcept { return *resetButton; }
    UIBorderButton& getEditButton() const noexcept { return *editButton; }
    UIImageButton& getExportButton() const noexcept { return *exportButton; }
    UIMessageBox* getMessageBox() const noexcept { return messageBox.get(); }
    int getPlayStep() const noexcept { return playStep; }
    bool isTimerRunningForTesting() const noexcept { return SequencerTimer::isTimerRunning(); }

private:
    void showEmptyListQuestion();
    int deviceIdProperty() const;

    Theme& theme;
    VarnixAudioProcessor& processor;
    juce::ValueTree& state;
    MessageBoxContext* messageBoxContext;
    StatusBarHandler* statusBarHandler;
    SkinDrawables& skin;

    int playStep = -1;
    bool muted = false;
    int stepAreaWidth = 0;
    std::atomic<bool> transportChanged { false };
    std::atomic<int> changedTrack { -1 };

    juce::Colour textColour, numberColour, lightNumberColour, ground, groundGradient, foundation, playLight,
        muteTint, mutePlayLight;

    std::unique_ptr<UIBorderButton> muteButton;
    std::unique_ptr<ButtonAttachment> muteAttachment;
    std::unique_ptr<UIAutomationDeviceId> selector;
    std::unique_ptr<AutomationDeviceIdAttachment> selectorAttachment;
    std::unique_ptr<UIImageButton> exportButton;
    std::unique_ptr<UIBorderButton> resetButton, editButton;
    std::unique_ptr<UIMessageBox> messageBox;

    JUCE_DECLARE_NON_COPYABLE (UIAutomationHeader)
};

/** The automation tab page: the drag container of the rows' value drags, the catch-all
    target of drops, and the vertical line right of the step area over its children. It owns
    the header; the editor adds the rows. */
class UITabAutomation : public UITab
{
public:
    /** The tab id is always 1; the index is not used. */
    UITabAutomation (const juce::String& name, int tabIndex, Theme& theme);
    ~UITabAutomation() override;

    /** Takes the header and shows it (at the top, the editor places it). */
    void setHeader (std::unique_ptr<UIAutomationHeader> newHeader);
    UIAutomationHeader* getHeader() const noexcept { return header.get(); }

    void paintOverChildren (juce::Graphics&) override;

private:
    Theme& theme;
    juce::Colour foundation;
    std::unique_ptr<UIAutomationHeader> header;
};
} // namespace varnix
