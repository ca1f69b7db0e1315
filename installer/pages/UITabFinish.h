#pragma once

#include "installer/pages/UIInstallerTab.h"

namespace varnix::installer
{
/** The result of the last installation: a success line, or a failure line with the
    error text below it. */
class UITabFinish : public UIInstallerTab
{
public:
    UITabFinish (const juce::String& name, varnix::Theme& theme, InstallInfo* info, const juce::String& title);

    bool canContinue() override { return true; }
    void refreshContent() override;

    static constexpr const char* successText = "VARNIX was successfully installed on this computer!";
    /** Below the success line when a host still has the old plug-in loaded. */
    static constexpr const char* restartHostText =
        "A program that uses VARNIX (Live or another host) still has the previous version loaded. "
        "Quit and restart it to use the new version.";
    /** After the restart request, when it alone says when the previous version goes: where its
        folder stays because of links, the notice about them says that, once. */
    static constexpr const char* previousVersionRemovedText =
        "The previous version's files are removed when Windows restarts or at the next installation.";
    static constexpr const char* failureText = "VARNIX couldn't be installed due to the following error:";

    /** Where the text box below the line starts, and the lowest its bottom edge may go
        (above the page's own bottom margin). */
    static constexpr int messageTop = 112, messageBottom = 348;

    juce::Label message { "uiMessage" };
    juce::TextEditor installMessage { "uiInstallMessage" };

private:
    const juce::Colour successColour, failureColour;
};
} // namespace varnix::installer
