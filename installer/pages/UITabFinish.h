#pragma once

#include "installer/pages/UITab.h"

namespace varnix::installer
{
/** The result of the last installation: a success line, or a failure line with the
    error text below it. */
class UITabFinish : public UITab
{
public:
    UITabFinish (const juce::String& name, varnix::Theme& theme, InstallInfo* info, const juce::String& title);

    bool canContinue() override { return true; }
    void refreshContent() override;

    static constexpr const char* successText = "VARNIX was successfully installed on this  computer!";
    static constexpr const char* failureText = "VARNIX couldn't be installed due to the following error:";

    juce::Label message { "uiMessage" };
    juce::TextEditor installMessage { "uiInstallMessage" };

private:
    const juce::Colour successColour, failureColour;
};
} // namespace varnix::installer
