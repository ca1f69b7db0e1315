#pragma once

#include "installer/pages/InstallerButton.h"
#include "installer/pages/UIInstallerTab.h"
#include "platform/FolderChooser.h"

namespace varnix::installer
{
/** The rows of the options page: cut from the top of (12, 50, 576, 298), the intro
    first, each row taking only what is left once the area runs out. */
struct OptionsLayout
{
    juce::Rectangle<int> intro, pluginCaption, pluginRow, pluginInfo, maxCaption, maxRow, maxInfo, dataCaption,
        dataRow;

    /** The intro strip is the intro text's height plus 20, at most 298. */
    static OptionsLayout forIntroHeight (int introStripHeight);
};

/** The install options: the VST3 folder and the data folder as the defaults give
    them, the Live User Library as the user chooses it, each checked. Install is
    allowed once both the VST3 folder and the User Library pass their checks. */
class UITabOptions : public UIInstallerTab
{
public:
    UITabOptions (const juce::String& name, varnix::Theme& theme, InstallInfo* info, const juce::String& title);

    bool canContinue() override;
    void paint (juce::Graphics&) override;

    void checkVst3Path();
    void checkUserLibraryPath();
    void checkDataLocation();
    void chooseUserLibraryPath();
    void openFolderChooser (const juce::String& currentText, juce::TextEditor& field, const juce::String& title,
                            const juce::File& defaultFolder, std::function<void()> followUp);

    static constexpr const char* introText =
        "VARNIX consists of two components - a MaxForLive midi effect device and a VST3 plugin. Please choose the "
        "corresponding paths if they haven't already been correctly assigned.";
    static constexpr const char* noValidVst3Text = "No valid VST3 path!";
    static constexpr const char* invalidUserLibraryText =
        "The selected User Library Path is invalid! Please check for the right path in the Live Preferences.";
    static constexpr const char* chooseUserLibraryText =
        "Please choose the path to your Live User Library! (can be found in the Live Preferences)";

    /** Installing the new version would go back from the installed one (the numbers
        compared in order; the beta mark takes no part; equal is not older). */
    static bool isOlder (const InstallVersion& newVersion, const InstallVersion& installed);

    int getIntroStripHeight() const noexcept { return layout.intro.getHeight(); }
    const OptionsLayout& getLayout() const noexcept { return layout; }
    /** The intro text as the page draws it at the top of its intro strip. */
    const juce::TextLayout& getIntroLayout() const noexcept { return introLayout; }

    juce::Label captionPlugin { "uiCaptionPlugin" }, pluginInfo { "uiPluginInfo" }, captionMax { "uiCaptionMax" },
        maxInfo { "uiMaxInfo" }, captionData { "uiCaptionData" };
    juce::TextEditor pluginPath { "uiPluginPath" }, maxPath { "uiMaxPath" }, dataPath { "uiDataPath" };
    InstallerButton maxPathChooser;
    juce::ComboBox dataLocation { "uiDataLocation" };

private:
    void setUpCaption (juce::Label& label, const juce::String& text, juce::Rectangle<int> bounds);
    void setUpMessage (juce::Label& label, juce::Rectangle<int> bounds);
    void setUpPathField (juce::TextEditor& field, const juce::String& text, juce::Rectangle<int> bounds);

    juce::TextLayout introLayout;
    OptionsLayout layout;
    std::unique_ptr<platform::FolderChooserSession> folderChooser;
    bool overwriteQuestionOpen = false;
};
} // namespace varnix::installer
