/*
 * Lays radio buttons side by side and paints the gradient, dots, highlights and underline behind
 * them. addTab fills entries and buildTabs makes a button for each, so that one index means the
 * same tab in both lists. A click passes through onTabButtonClicked to onTabSelected. Dots and
 * highlights are read from entries at each paint, while captions and their colours are copied to
 * the buttons and change only with the next buildTabs.
 */
#include "editor/window/UITabControl.h"

namespace varnix
{
UITabControl::UITabControl (const juce::String& componentName, Theme& themeToUse, SkinDrawables& skinToUse,
                            int width, int groupId, int)
    : juce::Component (componentName), theme (themeToUse), skin (skinToUse), tabWidth (width),
      radioGroupId (groupId)
{
    outlineColour = theme.getColour ("backcolor-foundation");
    gradientTop = theme.getColour ("backcolor-main");
    gradientBottom = theme.getColour ("THEME_BACKCOLOR_MAIN_GRADIENT_DARK");
}

UITabControl::~UITabControl()
{
    buttons.clear();
}

void UITabControl::addTab (const TabEntry& entry)
{
    entries.push_back (entry);
}

void UITabControl::buildTabs()
{
    // The selection lives only in the buttons' toggle states, so a rebuild drops it, and no tab is
    // selected until selectTab or a click.
    buttons.clear();

    for (size_t i = 0; i < entries.size(); ++i)
    {
        const auto& entry = entries[i];
        auto button = std::make_unique<UIBorderButton> (getName() + "-" + entry.name, theme, skin,
                                                        "THEME_FONT_DEFAULT", true);
        addAndMakeVisible (*button);
        const auto transparent = juce::Colours::transparentBlack.getARGB();
        button->setBackgroundColours (transparent, transparent, transparent, transparent);
        button->setBorderColours (transparent, transparent, transparent, transparent);
        button->setTextColours (entry.captionColour, entry.captionColour, entry.accentColour,
                                entry.accentColour);
        button->setRadioGroupId (radioGroupId);
        button->setBorderWidth (0.0f);
        button->setTexts (entry.name, {});
        button->setTag ((int)i);
        button->onClick = [this, index = (int)i] { onTabButtonClicked (index); };
        buttons.push_back (std::move (button));
    }

    layoutTabs();
}

void UITabControl::onTabButtonClicked (int index)
{
    // Buttons that the radio group switches off report a click as well; they are off by then and
    // are dropped here, so one change of tab calls onTabSelected once.
    if (index < 0 || index >= (int)buttons.size() || !buttons[(size_t)index]->getToggleState())
        return;

    if (onTabSelected)
        onTabSelected (getSelectedTab());
}

int UITabControl::getSelectedTab() const
{
    for (size_t i = 0; i < buttons.size(); ++i)
        if (buttons[i]->getToggleState())
            return (int)i;
    return -1;
}

void UITabControl::selectTab (int index)
{
    // A stored index can be anything: only a tab that exists is selected.
    if (index < 0 || index >= (int)buttons.size())
        return;

    // A button that is already on does not change and sends nothing, so selecting the current tab
    // again from here stays silent.
    buttons[(size_t)index]->setToggleState (true, juce::sendNotificationSync);
}

TabEntry UITabControl::getTab (int index) const
{
    if (index < 0 || index >= (int)entries.size())
        return {};
    return entries[(size_t)index];
}

// The pointer goes into the entries vector: a later addTab can move the entries and leave it
// dangling. With duplicate names the first entry is found.
TabEntry* UITabControl::findTab (const juce::String& name)
{
    for (auto& entry : entries)
        if (entry.name == name)
            return &entry;
    return nullptr;
}

UIBorderButton* UITabControl::getTabButton (int index) const
{
    if (index < 0 || index >= (int)buttons.size())
        return nullptr;
    return buttons[(size_t)index].get();
}

void UITabControl::layoutTabs()
{
    const auto width = (int)((float)tabWidth * theme.getScale());
    for (size_t k = 0; k < buttons.size(); ++k)
        buttons[k]->setBounds ((int)k * width, 0, width, getHeight());

    // A changed size calls resized, which calls this method again; the second pass computes the
    // same size and ends there. The width is cut per tab: 110 at scale 1.25 gives 137, so five
    // tabs take 685.
    setSize ((int)buttons.size() * width, getHeight());
}

void UITabControl::resized()
{
    dotSize = (int)(4.0f * theme.getScale());
    layoutTabs();
}

void UITabControl::paint (juce::Graphics& g)
{
    const auto s = theme.getScale();
    g.setGradientFill (
        juce::ColourGradient::vertical (gradientTop, 0.0f, gradientBottom, (float)getHeight()));
    g.fillAll();

    for (size_t k = 0; k < entries.size() && k < buttons.size(); ++k)
    {
        const auto& entry = entries[k];
        const auto area = buttons[k]->getBounds().toFloat();

        if (entry.showDot)
        {
            g.setColour (juce::Colour (entry.accentColour));
            g.fillEllipse ((float)entry.dotX * s + area.getX(),
                           area.getHeight() / 2.0f - (float)dotSize / 2.0f, (float)dotSize, (float)dotSize);
        }

        // The highlight is painted over the dot, so an opaque highlight colour hides it.
        if (entry.highlighted)
        {
            g.setColour (juce::Colour (entry.highlightColour));
            g.fillRect (area);
        }

        if (buttons[k]->getToggleState())
        {
            // At height 20 and scale 1, inner is 18 and the line is 2 thick, from y 17 to 19,
            // which leaves the last pixel to the outline.
            const auto inner = juce::jmax (0.0f, area.getHeight() - 2.0f * s);
            const auto thickness = juce::jmin (inner, underlineFactor * s);
            g.setColour (juce::Colour (entry.accentColour));
            g.fillRect (area.getX() + s, area.getY() + s + inner - thickness,
                        juce::jmax (0.0f, area.getWidth() - 2.0f * s), thickness);
        }
    }
}

void UITabControl::paintOverChildren (juce::Graphics& g)
{
    const auto s = theme.getScale();
    g.setColour (outlineColour);
    g.drawRect (getLocalBounds().toFloat(), s);

    if (entries.size() < 2)
        return;

    // Cut to int as in layoutTabs; a width kept as float would move the separators off the tab
    // edges.
    const auto width = (int)((float)tabWidth * s);
    for (int k = 1; k < (int)entries.size(); ++k)
        g.fillRect ((float)(k * width) - s / 2.0f, 0.0f, s, (float)getHeight());
}
} // namespace varnix
