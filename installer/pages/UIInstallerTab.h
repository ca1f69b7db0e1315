#pragma once

#include "installer/engine/InstallEngine.h"
#include "theme/Theme.h"
#include "widgets/UITab.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

namespace varnix::installer
{
/** One page of the wizard, a tab page of the widget kit: draws its title at the top and
    tells its listeners when what it allows has changed. */
class UIInstallerTab : public varnix::UITab
{
public:
    struct Listener
    {
        virtual ~Listener() = default;
        virtual void tabStateChanged (UIInstallerTab& page) = 0;
    };

    UIInstallerTab (const juce::String& name, varnix::Theme& theme, InstallInfo* info, const juce::String& title);

    /** May the wizard leave the page forwards? */
    virtual bool canContinue() = 0;
    /** Called just before the page is shown. */
    virtual void refreshContent();

    void paint (juce::Graphics&) override;

    void addListener (Listener* listener);
    void removeListener (Listener* listener);
    /** Tells every listener, the last added first. */
    void notifyStateChanged();

    const juce::String& getTitle() const noexcept { return title; }

    bool startsInstall = false; // its Next button installs (and reads "Install")
    bool isLastPage = false;    // the result page

protected:
    varnix::Theme& theme;
    InstallInfo* const info;
    const juce::String title;
    const juce::Colour titleColour;

private:
    juce::ListenerList<Listener> listeners;
};

/** Holds the pages and shows one at a time, sized to itself. */
class UITabContainer : public juce::Component, public UIInstallerTab::Listener
{
public:
    UITabContainer (varnix::Theme& theme, InstallInfo* info);
    ~UITabContainer() override;

    /** Stores the two flags in the page, listens to it and takes it over. */
    void addTab (std::unique_ptr<UIInstallerTab> page, bool startsInstall, bool isLastPage);
    /** Shows the page with this index (which must exist); nothing happens when it
        is shown already. */
    void setCurrentTab (int index);
    /** Stops listening to every page and deletes them. */
    void clearTabs();

    int getCurrentTabIndex() const noexcept { return currentIndex; }
    int getNumTabs() const noexcept { return (int)pages.size(); }
    UIInstallerTab* getTab (int index) const;
    UIInstallerTab* getCurrentTab() const { return getTab (currentIndex); }

    void paint (juce::Graphics&) override;
    void tabStateChanged (UIInstallerTab& page) override;

    /** Called after every page change and every change a page reports. */
    std::function<void()> onChange;

private:
    varnix::Theme& theme;
    InstallInfo* const info;
    const juce::Colour backgroundColour;
    std::vector<std::unique_ptr<UIInstallerTab>> pages;
    int currentIndex = -1;
};
} // namespace varnix::installer
