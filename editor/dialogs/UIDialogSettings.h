#pragma once

#include "processor/VarnixAudioProcessor.h"
#include "widgets/ControlMixins.h"
#include "widgets/LayoutTable.h"
#include "widgets/ScaleFactorHandler.h"
#include "widgets/UIBorderButton.h"
#include "widgets/UICaption.h"
#include "widgets/UIComboBox.h"
#include "widgets/UIDialog.h"
#include "widgets/UIEditLabel.h"
#include "widgets/UIMessageBox.h"
#include "widgets/UIPoti.h"
#include "widgets/UIValueLabel.h"

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace varnix
{
/** The "global settings" dialog: the defaults every instance starts a pattern with
    (random ranges, initial step values, swing fader interval) and the process-wide
    user-interface options, all kept in the product database's Settings table.

    Nothing is stored while the dialog is open, except that the zoom buttons resize the
    editor at once. "close" stores every setting in one transaction and closes the dialog
    only when that worked; a click outside the panel closes it without storing anything.
    The editor reads the change flags and the render-mode choice in its close callback.
    Message thread only. */
class UIDialogSettings : public UIDialog, public juce::ValueTree::Listener
{
public:
    UIDialogSettings (const juce::String& componentName, VarnixAudioProcessor& processor, Theme& theme,
                      SkinDrawables& skin, LookAndFeelUIPoti& potLookAndFeel,
                      LookAndFeelUIEditLabel& editLabelLookAndFeel, MessageBoxContext& owner,
                      std::function<void()> closeCallback, ScaleFactorHandler& scaleFactorHandler,
                      StatusBarHandler& statusBarHandler);
    ~UIDialogSettings() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;
    bool closesOnAnyClick() override { return false; }

    /** Puts the process-wide values into the controls and records them as the values the
        dialog opened with. Reads no database. */
    void loadSettings();
    /** Stores every setting in one transaction; the process-wide values (and the
        processor's automation compensation) change only once it is committed. A failure
        rolls everything back, shows a message box and gives false. */
    bool saveSettings();
    /** Puts the factory values into the scale, swing-interval and pot controls; nothing
        is stored until "close". */
    void resetToDefaults();

    /** The swing pots' ranges and steps follow the chosen swing interval. */
    void updateSwingRanges();
    /** Keeps the compensation field within 0..2048 and never empty. */
    void validateCompensation();
    /** The compensation field is red while it reads 0. */
    void updateCompensationColours();
    void layoutControls();

    bool isRenderModeChanged() const noexcept { return renderModeChanged; }
    bool isGlobalScaleChanged() const noexcept { return globalScaleChanged; }
    int getSelectedRenderMode() const;
    bool isStandaloneEdition() const noexcept { return standalone; }

    /** The control of that component name; null when the dialog has none. */
    juce::Component* findControl (const juce::String& name) const;
    UIPoti* findPot (const juce::String& name) const;
    UIComboBox* findComboBox (const juce::String& name) const;
    UIEditLabel* getCompensationField() const noexcept { return compensation.get(); }
    UIBorderButton* getZoomButton (int index) const;
    UIBorderButton* getCloseButton() const noexcept { return closeButton.get(); }
    UIBorderButton* getResetButton() const noexcept { return resetButton.get(); }
    UIValueLabel* getCurrentZoomLabel() const noexcept { return currentZoom.get(); }
    /** The box of the last failed save; null when none is open. */
    UIMessageBox* getMessageBox() const noexcept { return messageBox.get(); }
    LayoutTable& getLayoutTable() noexcept { return layout; }
    bool isHighContrast() const noexcept { return highContrast; }

    /** A control's value as it is written: a stored text and the process-wide change that
        follows a successful commit. */
    struct PendingSetting
    {
        juce::String key, value;
        std::function<void()> apply;
    };

private:
    void buildLayoutTable();
    void createControls (LookAndFeelUIPoti& potLookAndFeel, LookAndFeelUIEditLabel& editLabelLookAndFeel);
    UIComboBox& addComboBox (const juce::String& name, const std::vector<std::pair<int, juce::String>>& items,
                             LookAndFeelUIPoti& lookAndFeel);
    void styleDialogButton (UIBorderButton& button, const juce::String& caption);
    void installPairing (UIPoti& minPot, UIPoti& maxPot, bool swing);
    void setHelpTexts();
    std::vector<PendingSetting> collectSettings();
    void showSaveFailure();

    juce::Rectangle<int> scaled (juce::Rectangle<int> area) const;
    juce::Rectangle<int> scaledLayout (const juce::String& key);
    int selectedId (const char* name) const;
    int potValue (const char* name) const;

    VarnixAudioProcessor& processor;
    MessageBoxContext& messageBoxOwner;
    ScaleFactorHandler& scaleFactorHandler;
    StatusBarHandler& statusBarHandler;
    const bool standalone;

    bool highContrast = false;
    const int potiSize = 36;
    juce::Colour labelColour, labelContrastColour, headerColour;
    LayoutTable layout;

    std::map<juce::String, int> initialValues;
    bool renderModeChanged = false;
    bool globalScaleChanged = false;

    std::unique_ptr<UIValueLabel> currentZoom;
    std::array<std::unique_ptr<UIBorderButton>, 6> zoomButtons;
    std::vector<std::unique_ptr<UIComboBox>> comboBoxes;
    std::unique_ptr<UIEditLabel> compensation;
    std::vector<std::unique_ptr<UIPoti>> pots;
    std::unique_ptr<UIBorderButton> closeButton, resetButton;
    std::unique_ptr<UICaption> infoText;
    std::unique_ptr<UIMessageBox> messageBox;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (UIDialogSettings)
};
} // namespace varnix
