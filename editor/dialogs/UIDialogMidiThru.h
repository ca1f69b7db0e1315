#pragma once

#include "editor/dialogs/DialogStyling.h"

#include "processor/VarnixAudioProcessor.h"
#include "widgets/Attachments.h"
#include "widgets/LayoutTable.h"
#include "widgets/UIBorderButton.h"
#include "widgets/UIDialog.h"
#include "widgets/UIImageButton.h"
#include "widgets/UIMessageBox.h"
#include "widgets/UIValueLabel.h"

#include <array>
#include <memory>

namespace varnix
{
/** The "midi thru settings" dialog: which kinds of incoming MIDI events the instance passes
    on unchanged. One checkbox per kind, bound to its state property (the stand-alone edition
    shows a seventh, "consumed by varnix"); "all" and "none" switch the six common kinds;
    "save as defaults" stores the seven kind flags as global settings, "load defaults" copies
    the process-wide defaults back. The 16 channel flags are not edited here. Message thread. */
class UIDialogMidiThru : public UIDialog, public juce::ValueTree::Listener, public juce::Button::Listener
{
public:
    static constexpr int numKinds = 7;

    /** area: unscaled x, y, width and height; the height is replaced by the layout. */
    UIDialogMidiThru (const juce::String& componentId, VarnixAudioProcessor& processor, Theme& theme,
                      SkinDrawables& skin, MessageBoxContext& owner, std::function<void()> closeCallback,
                      StatusBarHandler* statusBarHandler, juce::Rectangle<int> area);
    ~UIDialogMidiThru() override;

    void mouseDown (const juce::MouseEvent& event) override;
    void mouseUp (const juce::MouseEvent& event) override;
    void paint (juce::Graphics& g) override;
    void resized() override;

    bool closesOnAnyClick() override { return false; }
    int getDialogX() override;
    int getDialogY() override;
    int getDialogWidth() override { return area.getWidth(); }
    int getDialogHeight() override { return area.getHeight(); }

    void buttonClicked (juce::Button* button) override;
    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;

    /** Stores the seven kind flags as global settings in one transaction and, only once it
        is committed, as the process-wide defaults. On failure nothing is stored, the defaults
        stay, an error box shows and the result is false. */
    bool saveDefaults();
    /** Copies the process-wide defaults of the seven kind flags into the state tree. */
    void loadDefaults();
    /** Notes, aftertouch, pitch bend, mod wheel, controller and program change; never
        "consumed" and never a channel. */
    void setAllEventKinds (bool on);
    void buildLayoutTable();
    void placeControls();
    void applyContrastMode();

    //==============================================================================
    // Read access for tests and pictures.
    UIImageButton* getCheckbox (int kind) const noexcept { return checkboxes[(size_t)kind].get(); }
    UIValueLabel* getCaption (int kind) const noexcept { return captions[(size_t)kind].get(); }
    UIBorderButton* getActionButton (const juce::String& componentId) const;
    const LayoutTable& getLayout() const noexcept { return layout; }
    bool isSavedShown() const noexcept { return savedNotice.isShown(); }
    bool showsConsumed() const noexcept { return withConsumed; }
    UIMessageBox* getMessageBox() const noexcept { return messageBox.get(); }

    static constexpr int margin = 20, column = 150, gap = 8;

private:
    void styleCheckbox (UIImageButton& checkbox);
    void styleCaption (UIValueLabel& caption, const juce::String& text);
    void styleActionButton (UIBorderButton& button, const juce::String& caption);
    void setStatusTexts();
    bool isShown (int kind) const noexcept { return kind < numKinds - 1 || withConsumed; }
    juce::Rectangle<int> scaled (juce::Rectangle<int> r) const;

    VarnixAudioProcessor& processor;
    StatusBarHandler* statusBarHandler;
    MessageBoxContext& messageBoxContext;
    juce::Rectangle<int> area;
    LayoutTable layout;
    const bool withConsumed;

    bool contrast = false;
    SavedNotice savedNotice { *this };
    /** The caption whose press is waiting for its release; -1 none. */
    int pressedCaption = -1;

    juce::Colour textColour, contrastColour, savedColour, captionBackground;

    std::array<std::unique_ptr<UIImageButton>, numKinds> checkboxes;
    std::array<std::unique_ptr<UIValueLabel>, numKinds> captions;
    std::unique_ptr<UIBorderButton> saveButton, loadButton, allButton, noneButton;
    std::unique_ptr<UIMessageBox> messageBox;
    // Declared after the controls: they go first.
    std::array<std::unique_ptr<ButtonAttachment>, numKinds> attachments;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (UIDialogMidiThru)
};
} // namespace varnix
