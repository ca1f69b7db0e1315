#pragma once

#include "installer/pages/UIInstallerTab.h"

namespace varnix::installer
{
/** The end-user agreement: the text in a scrolling, read-only editor. Nothing has
    to be read or ticked: Next is available at once. */
class UITabEULA : public UIInstallerTab
{
public:
    UITabEULA (const juce::String& name, varnix::Theme& theme, InstallInfo* info, const juce::String& title);

    bool canContinue() override { return true; }

    juce::TextEditor& getLicenseText() noexcept { return licenseText; }

    /** The embedded agreement text. */
    static juce::String agreementText();

    /** The most the agreement's box may take below the title. */
    static constexpr int boxHeight = 298;

private:
    juce::TextEditor licenseText { "uiLicenseText" };
};
} // namespace varnix::installer
