#pragma once

#include "theme/SkinDrawables.h"
#include "theme/Theme.h"
#include "widgets/UIBorderButton.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

namespace varnix
{
/** One tab of a UITabControl. */
struct TabEntry
{
    /** Draws the small edit dot. */
    bool showDot = false;
    /** Fills the tab with its highlight colour. */
    bool highlighted = false;
    /** The dot's x from the tab's left edge, unscaled. */
    int dotX = 0;
    /** Caption and name of the tab. */
    juce::String name;
    /** Caption colour while not selected. */
    juce::uint32 captionColour = 0;
    /** Caption colour while selected; the dot and the selection underline. */
    juce::uint32 accentColour = 0;
    juce::uint32 highlightColour = 0;
};

/** A row of radio tab buttons of one width, over a vertical gradient, with an underline
    below the selected tab, an optional dot per tab and separators between tabs. The owner
    adds the entries, builds the buttons and hears of a selection through onTabSelected. */
class UITabControl : public juce::Component
{
public:
    /** The last int is not used. */
    UITabControl (const juce::String& componentName, Theme& theme, SkinDrawables& skin, int tabWidth,
                  int radioGroupId, int unused);
    ~UITabControl() override;

    /** Called with the index of the selected tab, also when the selected tab is clicked
        again. */
    std::function<void (int)> onTabSelected;

    /** Appends a copy; takes effect at the next buildTabs. */
    void addTab (const TabEntry& entry);
    /** Makes one button per entry, in order, and lays them out. */
    void buildTabs();
    /** Switches the tab's button on, with notification; an index outside the tabs selects
        nothing. */
    void selectTab (int index);
    /** A copy of the entry; an empty entry for an index outside the tabs. */
    TabEntry getTab (int index) const;
    /** The entry of that name, to set its highlight or dot (repaint afterwards); null when
        there is none. */
    TabEntry* findTab (const juce::String& name);
    int getNumTabs() const noexcept { return (int)entries.size(); }
    /** The index of the first button that is on; -1 when none is. */
    int getSelectedTab() const;
    UIBorderButton* getTabButton (int index) const;

    /** Buttons of int(tab width x scale) side by side; the control takes their width. */
    void layoutTabs();

    void paint (juce::Graphics& g) override;
    void paintOverChildren (juce::Graphics& g) override;
    void resized() override;

private:
    void onTabButtonClicked (int index);

    Theme& theme;
    SkinDrawables& skin;
    int tabWidth;
    int radioGroupId;
    float underlineFactor = 2.0f;
    int dotSize = 4;
    juce::Colour outlineColour, gradientTop, gradientBottom;
    std::vector<TabEntry> entries;
    std::vector<std::unique_ptr<UIBorderButton>> buttons;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (UITabControl)
};
} // namespace varnix
