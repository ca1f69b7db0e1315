#pragma once

#include "editor/dialogs/BackgroundUpdateCheck.h"
#include "storage/VersionNumber.h"
#include "widgets/ControlMixins.h"
#include "widgets/LayoutTable.h"
#include "widgets/UIBorderButton.h"
#include "widgets/UICaption.h"
#include "widgets/UIDialog.h"
#include "widgets/UIMessageBox.h"

#include <functional>
#include <memory>

namespace varnix
{
/** The information dialog: the version line of the plug-in (and, in the Max for Live
    edition, of the Max device), the online update check with its outcome in a message box,
    and "close". The box opens on the editor and belongs to the dialog: closing the dialog
    removes it too. Message thread only; the update check runs in the background under the
    wait cursor, and its outcome is shown only while the dialog still exists. */
class UIDialogApplicationInformation : public UIDialog
{
public:
    /** maxDeviceVersion is the Max device's version number (0 when unknown); the
        stand-alone edition shows no device version. */
    UIDialogApplicationInformation (const juce::String& componentName, Theme& theme, SkinDrawables& skin,
                                    MessageBoxContext& owner, std::function<void()> closeCallback,
                                    StatusBarHandler& statusBarHandler, int maxDeviceVersion);
    ~UIDialogApplicationInformation() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    bool closesOnAnyClick() override { return false; }

    /** Downloads the version file again and, once that has ended or given up, shows the
        outcome: "error", "update available" (with the question whether to download it) or
        "no update available". A click while the check runs starts nothing more. */
    void runUpdateCheck();

    /** True from a click on "check for available update" until its outcome is shown. */
    bool isCheckRunning() const noexcept { return checkRunning; }

    /** The version line: "ui: <version>  // max: <device version or ???>", in the
        stand-alone edition the plug-in's version alone. */
    static juce::String composeVersionLine (bool standalone, int maxDeviceVersion);

    /** The outcome of a check, as the message box shows it. */
    struct Outcome
    {
        juce::String title, text;
        int type = 0;
        bool offersDownload = false;
    };
    static Outcome describeOutcome (const VersionNumber& available, const VersionNumber& own,
                                    const juce::String& errorText, bool standalone);

    UICaption* getVersionCaption() const noexcept { return versionCaption.get(); }
    UIBorderButton* getCheckButton() const noexcept { return checkButton.get(); }
    UIBorderButton* getCloseButton() const noexcept { return closeButton.get(); }
    UIMessageBox* getMessageBox() const noexcept { return messageBox.get(); }
    LayoutTable& getLayoutTable() noexcept { return layout; }

private:
    void buildLayout();
    void styleButton (UIBorderButton& button, const juce::String& caption, juce::Rectangle<int> area);
    void placeChildren();
    void onCheckEnded (const BackgroundUpdateCheck::Result& result);
    void showWaitState (bool waiting);
    void showBox (const Outcome& outcome);
    void onUpdateAnswer (int result);
    void onMessageBoxClosed (int result);
    /** Forgets the box and deletes it (the box allows that from inside its callback). */
    void discardBox();

    MessageBoxContext& messageBoxOwner;
    StatusBarHandler& statusBarHandler;
    const bool standalone;
    LayoutTable layout;
    juce::String updateDownloadAddress;
    bool checkRunning = false;

    std::unique_ptr<UICaption> versionCaption;
    std::unique_ptr<UIBorderButton> checkButton, closeButton;
    std::unique_ptr<UIMessageBox> messageBox;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (UIDialogApplicationInformation)
};
} // namespace varnix
