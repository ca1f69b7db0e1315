/*
 * Builds the wizard and turns its button presses into page changes, the installation run and the
 * request to quit. One installInfo links the parts: initDefaults fills it before the pages get its
 * address, the run works on it, and its installed flag, set from the run's result, then decides
 * captions and closing. Changes in the container come back through onChange to pageChanged, which
 * sets the buttons first, as the choice of the control to focus depends on them. The theme is
 * built before everything that refers to it.
 */
#include "installer/window/MainComponent.h"

#include "installer/pages/UITabEULA.h"
#include "installer/pages/UITabFinish.h"
#include "installer/pages/UITabOptions.h"
#include "installer/theme/InstallerTheme.h"
#include "installer/window/QuitRequest.h"
#include "platform/QuestionBox.h"
#include "platform/QueuedInput.h"

#include "InstallerArtwork.h"

namespace varnix::installer
{
namespace
{
    // Gives null when the text is no XML or its root no SVG, and paint then leaves that picture
    // out. The area, in the wizard's coordinates, is kept as the drawable's transform, so paint
    // needs no position.
    std::unique_ptr<juce::Drawable> drawableFromSvg (const char* data, int size, juce::Rectangle<float> area)
    {
        const auto xml = juce::XmlDocument::parse (juce::String::fromUTF8 (data, size));
        auto drawable = xml != nullptr ? juce::Drawable::createFromSVG (*xml) : nullptr;

        if (drawable != nullptr)
            drawable->setTransformToFit (area, juce::RectanglePlacement::stretchToFit);

        return drawable;
    }
} // namespace

MainComponent::MainComponent (InstallActions actionsToUse) : actions (std::move (actionsToUse))
{
    setName ("uiMainComponent");

    theme = std::make_unique<varnix::Theme>();
    loadInstallerTheme (*theme);

    // Questions are the system's own message boxes.
    juce::LookAndFeel::getDefaultLookAndFeel().setUsingNativeAlertWindows (true);

    lookAndFeel = std::make_unique<InstallerLookAndFeel> (*theme);
    // The component does not own what is set here, so the destructor has to take it off before
    // deleting the look and feel.
    setLookAndFeel (lookAndFeel.get());

    // Needed before the artwork, as the logo's left edge comes from getWidth(): 600 - 145 = 455.
    setSize (600, 480);

    if (actions.initDefaults)
        actions.initDefaults (installInfo);

    headerBackColour = theme->getColour ("THEME_BACKCOLOR_ALTERNATIVE");
    dividerColour = theme->getColour ("THEME_DIVIDERCOLOR");
    lightTextColour = theme->getColour ("THEME_FONTCOLOR_MAIN_LIGHT_ENABLED");
    darkTextColour = theme->getColour ("THEME_FONTCOLOR_MAIN_DARK_ENABLED");

    symbolImage = drawableFromSvg (InstallerArtwork::installer_symbol_svg, InstallerArtwork::installer_symbol_svgSize,
                                   { 10.0f, 10.0f, 22.0f, 22.0f });
    letteringImage = drawableFromSvg (InstallerArtwork::installer_lettering_svg,
                                      InstallerArtwork::installer_lettering_svgSize, { 40.0f, 11.0f, 97.0f, 20.0f });
    logoImage = drawableFromSvg (InstallerArtwork::installer_logo_svg, InstallerArtwork::installer_logo_svgSize,
                                 { (float)(getWidth() - 145), 10.0f, 133.0f, 27.0f });

    linkButton = std::make_unique<juce::HyperlinkButton> (makerDomain, juce::URL (makerAddress));
    linkButton->setName ("uiLinkButton");
    addAndMakeVisible (*linkButton);
    linkButton->setBounds (8, 452, 150, 20);
    linkButton->setFont (theme->getFont ("THEME_FONT_DEFAULT_CAPTION"), true, juce::Justification::centred);
    linkButton->setColour (juce::HyperlinkButton::textColourId, theme->getColour ("THEME_FONTCOLOR_LINK"));

    cancelButton = std::make_unique<InstallerButton> ("uiCancel", *theme, "THEME_FONT_BUTTON");
    // The footer begins at 480 - 36 = 444, so a top of 452 and a height of 20 leave 8 pixels above
    // and below each button.
    setUpButton (*cancelButton, "Cancel", { 512, 452, 80, 20 });
    nextButton = std::make_unique<InstallerButton> ("uiNext", *theme, "THEME_FONT_BUTTON");
    setUpButton (*nextButton, "Next", { 408, 452, 80, 20 });
    backButton = std::make_unique<InstallerButton> ("uiBack", *theme, "THEME_FONT_BUTTON");
    setUpButton (*backButton, "Back", { 320, 452, 80, 20 });
    backButton->setEnabled (false);

    tabContainer = std::make_unique<UITabContainer> (*theme, &installInfo);
    addAndMakeVisible (*tabContainer);
    tabContainer->setBounds (0, 84, 600, 360);

    tabContainer->addTab (std::make_unique<UITabEULA> ("UITabEULA", *theme, &installInfo, "End User License Agreement"),
                          false, false);
    tabContainer->addTab (std::make_unique<UITabOptions> ("UITabOptions", *theme, &installInfo, "Installation options"),
                          true, false);
    tabContainer->addTab (std::make_unique<UITabFinish> ("UITabFinish", *theme, &installInfo, "Finish"), false, true);

    if (tabContainer->getNumTabs() > 0)
        tabContainer->setCurrentTab (0);

    // Hooked up after the first page is chosen, so pageChanged cannot run on a half-built wizard;
    // the direct call then sets the buttons for the first time.
    tabContainer->onChange = [this] { pageChanged(); };
    pageChanged();
}

MainComponent::~MainComponent()
{
    // Cut first, since pageChanged uses the buttons and a change reported during the teardown
    // would find them deleted.
    tabContainer->onChange = nullptr;
    for (auto* button : { backButton.get(), nextButton.get(), cancelButton.get() })
        button->removeListener (this);

    backButton.reset();
    nextButton.reset();
    cancelButton.reset();
    // installInfo is declared after the container, so without this reset it would be destroyed
    // first. Here the container and its pages go while the installInfo and the theme they were
    // given still exist.
    tabContainer.reset();

    setLookAndFeel (nullptr);
    lookAndFeel.reset();
    theme.reset();
    symbolImage.reset();
    letteringImage.reset();
    logoImage.reset();
    linkButton.reset();
}

void MainComponent::setUpButton (InstallerButton& button, const juce::String& caption, juce::Rectangle<int> bounds)
{
    addAndMakeVisible (button);
    button.setBounds (bounds);
    button.setBorderWidth (1.0f);
    button.useWizardColours();
    button.setText (caption);
    button.removeListener (this); // once
    button.addListener (this);
}

juce::String MainComponent::getCurrentVersionText() const
{
    return installInfo.currentVersion.isEmpty() ? juce::String ("N/A")
                                                : versionToDisplayString (installInfo.currentVersion);
}

juce::String MainComponent::getNewVersionText() const
{
    return versionToString (installInfo.newVersion);
}

void MainComponent::paint (juce::Graphics& g)
{
    const auto width = getWidth();
    const auto height = getHeight();

    g.setColour (headerBackColour);
    g.fillRect (0, 0, width, std::min (height, 84));
    // At a height of 480 the footer's top is 444 and its divider lies one row lower, at 445, just
    // below the page container.
    const auto footerHeight = std::min (height, 36);
    const auto footerTop = height - footerHeight;
    g.fillRect (0, footerTop, width, footerHeight);

    g.setColour (dividerColour);
    g.fillRect (0, footerTop + 1, width, 1);
    g.fillRect (0, 83, width, 1);

    for (auto* image : { symbolImage.get(), letteringImage.get(), logoImage.get() })
        if (image != nullptr)
            image->draw (g, 1.0f);

    g.setColour (lightTextColour);
    g.setFont (theme->getFont ("THEME_FONT_HEADER"));
    g.drawText ("Current Version:", 10, 38, 95, 20, juce::Justification::centredRight, false);
    g.drawText ("New Version:", 10, 58, 95, 20, juce::Justification::centredRight, false);

    g.setFont (theme->getFont ("THEME_FONT_HEADER_BOLD"));
    g.drawText (getCurrentVersionText(), 110, 38, 100, 20, juce::Justification::centredLeft, false);
    g.drawText (getNewVersionText(), 110, 58, 100, 20, juce::Justification::centredLeft, false);

    if (!badgeStyle)
    {
        auto font = theme->getFont ("THEME_FONT_HEADER_BOLD");
        font.setHeight (18.0f);
        badgeStyle = BadgeStyle { theme->getColour ("THEME_COMBOBOX_BACKCOLOR_ENABLED"), font };
    }

    // At 600 x 480 this is 600 - 510 = 90 wide, with 255 free on both sides, and 50 - 28 = 22
    // high; max keeps a smaller component from giving negative sizes.
    const juce::Rectangle<int> badge (255, 14, std::max (0, width - 510), std::max (0, std::min (height, 50) - 28));
    g.setColour (badgeStyle->fill);
    g.fillRoundedRectangle (badge.toFloat(), 2.0f);
    g.setColour (darkTextColour);
    g.setFont (badgeStyle->font);
    g.drawText ("Installer", badge, juce::Justification::centred, false);

    auto domainFont = theme->getFont ("THEME_FONT_HEADER_BOLD");
    domainFont.setHeight (16.5f);
    domainFont.setStyleFlags (juce::Font::bold | juce::Font::italic);
    g.setColour (lightTextColour);
    g.setFont (domainFont);
    g.drawText (makerDomain, width - 145, 42, 140, 16, juce::Justification::centredLeft, false);
}

// The last page alone is not enough: a failed run can lead there too, and then Back stays and the
// last button still reads "Cancel".
bool MainComponent::isFinished() const
{
    const auto* page = tabContainer->getCurrentTab();
    return page != nullptr && page->isLastPage && installInfo.installed;
}

void MainComponent::updateButtons()
{
    auto* page = tabContainer->getCurrentTab();
    const bool finished = isFinished();

    backButton->setVisible (!finished);
    backButton->setEnabled (tabContainer->getCurrentTabIndex() >= 1 && !finished);
    backButton->setText ("Back");

    nextButton->setVisible (!finished);
    nextButton->setEnabled (page != nullptr && page->canContinue() && !page->isLastPage);
    nextButton->setText (page != nullptr && page->startsInstall ? "Install" : "Next");

    cancelButton->setVisible (true);
    cancelButton->setEnabled (true);
    cancelButton->setText (finished ? "Finish" : "Cancel");
}

// isVisible is the button's own flag, so the choice is right even before the window is on the
// screen. Cancel can be the fallback because updateButtons leaves it visible and enabled in every
// state.
InstallerButton& MainComponent::getDefaultButton()
{
    return nextButton->isVisible() && nextButton->isEnabled() ? *nextButton : *cancelButton;
}

void MainComponent::focusDefaultButton()
{
    auto& button = getDefaultButton();
    // The constructor's call through pageChanged ends here, as nothing is showing yet; MainWindow
    // calls again once it is visible.
    if (button.isShowing())
        button.grabKeyboardFocus();
}

void MainComponent::pageChanged()
{
    updateButtons();

    // A page just shown gives its default button the focus; on a page that stays, a control
    // of the wizard that had it and is gone now (hidden, disabled) hands it to the default
    // button too. Where another window has the focus, it keeps it.
    const auto index = tabContainer->getCurrentTabIndex();
    auto* focused = juce::Component::getCurrentlyFocusedComponent();
    const bool focusGone = focused != nullptr && isParentOf (focused) && (!focused->isShowing() || !focused->isEnabled());
    if (index != shownPage || focusGone)
    {
        // Kept even when no button could take the focus, so later changes on the same page do not
        // pull it from a control in use.
        shownPage = index;
        focusDefaultButton();
    }
}

void MainComponent::buttonClicked (juce::Button* button)
{
    if (button == backButton.get())
    {
        // Needs no lower bound: updateButtons enables Back only from index 1, so the lowest target
        // is 0.
        tabContainer->setCurrentTab (tabContainer->getCurrentTabIndex() - 1);
        return;
    }

    if (button == nextButton.get())
    {
        auto* page = tabContainer->getCurrentTab();
        if (page == nullptr || !page->canContinue())
            return;

        if (page->startsInstall)
        {
            // The loop asks the result page too, so that page has to report canContinue before
            // anything is installed, or the run never starts.
            bool everyPageCanContinue = true;
            for (int i = 0; i < tabContainer->getNumTabs(); ++i)
                everyPageCanContinue = everyPageCanContinue && tabContainer->getTab (i)->canContinue();

            if (everyPageCanContinue)
            {
                // Runs to its end inside the click; an empty run function counts as a failure.
                // Each attempt overwrites installed, so a second try after a failure decides anew.
                installInfo.installed = actions.run ? actions.run (installInfo) : false;

                // The window took no input while the job ran (the system queued it): what the
                // user clicked or pressed meanwhile, the close box above all, goes unanswered
                // as it was then, and the result page shows what happened.
                platform::discardQueuedInput();

                if (installInfo.installed && actions.storePaths)
                    actions.storePaths (installInfo);
            }
        }

        // canContinue is asked again because the run works on the installInfo the pages share.
        // With three pages, index 1 passes 1 < 2 and moves on to the result, after a failed run as
        // well; a page that stays only gets its buttons set anew.
        const auto index = tabContainer->getCurrentTabIndex();
        if (index < tabContainer->getNumTabs() - 1 && page->canContinue())
            tabContainer->setCurrentTab (index + 1);
        else
            updateButtons();
        return;
    }

    if (button == cancelButton.get())
        closeRequested();
}

void MainComponent::closeRequested()
{
    // The asking flag keeps a second close request from opening another question over the first.
    if (isInstalling() || asking)
        return;

    if (installInfo.installed)
    {
        requestApplicationQuit();
        return;
    }

    platform::Question question;
    question.title = "VarnixInstaller";
    question.message = "Exit setup without installation?";

    asking = true;
    platform::askQuestion (question,
                           [safe = juce::Component::SafePointer<MainComponent> (this)] (bool yes)
                           {
                               // The wizard may be gone when the answer comes, and then only the
                               // quit is left to do. The flag is cleared for "Yes" too, so if the
                               // quit is turned down, the next request can ask again.
                               if (safe != nullptr)
                                   safe->asking = false;
                               if (yes)
                                   requestApplicationQuit();
                           });
}
} // namespace varnix::installer
