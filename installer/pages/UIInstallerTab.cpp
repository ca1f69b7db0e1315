/*
 * Draws a wizard page's title and runs the container that owns the pages and shows one at a time.
 * A page reports a change through notifyStateChanged; the container hears it as a listener and
 * passes it on through onChange, which it also calls after switching pages. Adding a page does not
 * show it, so setCurrentTab has to follow.
 */
#include "installer/pages/UIInstallerTab.h"

namespace varnix::installer
{
UIInstallerTab::UIInstallerTab (const juce::String& name, varnix::Theme& themeToUse, InstallInfo* installInfo,
              const juce::String& pageTitle)
    : varnix::UITab (name, 0),
      theme (themeToUse),
      info (installInfo),
      title (pageTitle),
      titleColour (themeToUse.getColour ("THEME_FONTCOLOR_TABTITLE"))
{
}

void UIInstallerTab::refreshContent()
{
    repaint();
}

void UIInstallerTab::paint (juce::Graphics& g)
{
    g.setFont (theme.getFont ("THEME_FONT_TABTITLE"));
    g.setColour (titleColour);
    g.drawText (title, juce::Rectangle<float> (12.0f, 12.0f, 576.0f, 20.0f), juce::Justification::centred, false);
}

void UIInstallerTab::addListener (Listener* listener)
{
    listeners.add (listener);
}

void UIInstallerTab::removeListener (Listener* listener)
{
    listeners.remove (listener);
}

void UIInstallerTab::notifyStateChanged()
{
    listeners.call ([this] (Listener& l) { l.tabStateChanged (*this); });
}

//==============================================================================
UITabContainer::UITabContainer (varnix::Theme& themeToUse, InstallInfo* installInfo)
    : juce::Component ("uiTabContainer"),
      theme (themeToUse),
      info (installInfo),
      backgroundColour (themeToUse.getColour ("THEME_BACKCOLOR_MAIN"))
{
    setComponentID ("uiTabContainer");
}

UITabContainer::~UITabContainer()
{
    clearTabs();
}

void UITabContainer::addTab (std::unique_ptr<UIInstallerTab> page, bool startsInstall, bool isLastPage)
{
    page->startsInstall = startsInstall;
    page->isLastPage = isLastPage;
    page->removeListener (this); // once
    page->addListener (this);
    pages.push_back (std::move (page));
}

void UITabContainer::setCurrentTab (int index)
{
    // The index starts at -1, so a first call with 0 gets past this test.
    if (index == currentIndex || index < 0 || index >= getNumTabs())
        return;

    // This only detaches the page; the vector still owns it, and it can be shown again.
    if (auto* shown = getCurrentTab())
        removeChildComponent (shown);

    auto* page = pages[(size_t)index].get();
    // Pages get their size only here, so the container needs its own size before a page is shown.
    page->setBounds (0, 0, getWidth(), getHeight());
    page->refreshContent();
    page->setVisible (true);
    addAndMakeVisible (page);

    // Set before onChange, so that the callback finds the new page through getCurrentTab.
    currentIndex = index;

    if (onChange)
        onChange();
}

void UITabContainer::clearTabs()
{
    // Each page is unhooked while it still exists; the vector deletes them afterwards. onChange is
    // not called.
    for (auto& page : pages)
    {
        page->removeListener (this);
        removeChildComponent (page.get());
    }

    pages.clear();
    currentIndex = -1;
}

UIInstallerTab* UITabContainer::getTab (int index) const
{
    return index >= 0 && index < getNumTabs() ? pages[(size_t)index].get() : nullptr;
}

void UITabContainer::paint (juce::Graphics& g)
{
    g.fillAll (backgroundColour);
}

void UITabContainer::tabStateChanged (UIInstallerTab&)
{
    if (onChange)
        onChange();
}
} // namespace varnix::installer
