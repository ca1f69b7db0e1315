#pragma once

#include "installer/engine/InstallEngine.h"
#include "installer/pages/InstallerButton.h"
#include "installer/pages/UIInstallerTab.h"
#include "installer/theme/InstallerLookAndFeel.h"
#include "theme/Theme.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace varnix::installer
{
/** What the wizard calls of the install engine; tests put a fake in its place. */
struct InstallActions
{
    std::function<void (InstallInfo&)> initDefaults = initInstallDefaults;
    std::function<bool (InstallInfo&)> run = runInstallation;
    std::function<void (InstallInfo&)> storePaths = storeInstallPaths;
};

/** The installer's wizard: header with the versions and logos, the page container
    (agreement, options, result), Back / Next (Install) / Cancel (Finish) and the
    maker's link. 600 x 480, every child at a fixed place. */
class MainComponent : public juce::Component, public juce::Button::Listener
{
public:
    explicit MainComponent (InstallActions actions = {});
    ~MainComponent() override;

    void paint (juce::Graphics&) override;
    void resized() override {}

    void buttonClicked (juce::Button*) override;
    void buttonStateChanged (juce::Button*) override {}

    /** Sets visibility, enabling and captions of the three wizard buttons from the
        current page and the outcome of the last installation. */
    void updateButtons();

    /** The user's request to quit (Cancel, and the system's close request: the close box,
        Alt+F4, a log-off): ignored while an installation runs or the exit question is open;
        after a successful installation the application quits at once; else the exit question
        is asked and only "Yes" quits. */
    void closeRequested();

    /** The wizard is finished: the result page after a successful installation. */
    bool isFinished() const;

    /** The button Return presses on the current page: Next (Install) where it is shown and
        enabled, else Cancel (Finish). */
    InstallerButton& getDefaultButton();

    /** Gives the default button the keyboard focus (each page does as it is shown, and the
        window as it gets the focus itself): the system's keys (Alt+F4) then always reach the
        window through a focused control, and Return presses the page's button. Nothing
        happens while the wizard is not on the screen. */
    void focusDefaultButton();

    /** The header's texts: the installed version's display form or "N/A", and the
        new version. */
    juce::String getCurrentVersionText() const;
    juce::String getNewVersionText() const;

    /** The maker's site: the link button's target, and (without the scheme, which would
        not fit the button) its text and the domain under the logo. */
    static constexpr const char* makerAddress = "https://morvelquintas.com";
    static constexpr const char* makerDomain = "morvelquintas.com";

    InstallInfo& getInstallInfo() noexcept { return installInfo; }
    varnix::Theme& getTheme() noexcept { return *theme; }
    UITabContainer& getContainer() noexcept { return *tabContainer; }
    InstallerButton& getBackButton() noexcept { return *backButton; }
    InstallerButton& getNextButton() noexcept { return *nextButton; }
    InstallerButton& getCancelButton() noexcept { return *cancelButton; }
    juce::HyperlinkButton& getLinkButton() noexcept { return *linkButton; }

private:
    void setUpButton (InstallerButton& button, const juce::String& caption, juce::Rectangle<int> bounds);
    /** After every page change and every change a page reports: the buttons, and the focus
        for a page just shown (or one whose focused control went away). */
    void pageChanged();
    bool asking = false; // the exit question is open
    int shownPage = -1;  // the page whose default button last got the focus

    InstallActions actions;

    std::unique_ptr<UITabContainer> tabContainer;
    std::unique_ptr<InstallerButton> backButton, nextButton, cancelButton;
    std::unique_ptr<juce::HyperlinkButton> linkButton;
    std::unique_ptr<varnix::Theme> theme;
    std::unique_ptr<InstallerLookAndFeel> lookAndFeel;
    std::unique_ptr<juce::Drawable> symbolImage, letteringImage, logoImage;
    InstallInfo installInfo;

    juce::Colour headerBackColour, dividerColour, lightTextColour, darkTextColour;

    struct BadgeStyle
    {
        juce::Colour fill;
        juce::Font font;
    };
    std::optional<BadgeStyle> badgeStyle; // taken from the theme at the first paint

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainComponent)
};
} // namespace varnix::installer
