#pragma once

#include "theme/Theme.h"
#include "widgets/UIBorderButton.h"

namespace varnix::installer
{
/** The installer's text button (the window's Back / Next / Cancel and the options
    page's "..."): the kit's border button with a colour set for the mouse over it, drawn
    as a frame in the border colour around a face that keeps at least one pixel off the
    edge. Does not toggle on click. */
class InstallerButton : public varnix::UIBorderButton
{
public:
    enum StateIndex
    {
        normalState = 0,
        disabledState = 1,
        downState = 2,
        overState = 3
    };

    InstallerButton (const juce::String& name, varnix::Theme& theme, const juce::String& fontKey);

    void setText (const juce::String& caption) { setTexts (caption, {}); }
    const juce::String& getText() const noexcept { return getCaption(); }

    /** Four theme keys each, in the order normal, disabled, down, over; resolved at once. */
    void setBackColours (const juce::String& normal, const juce::String& disabled, const juce::String& down,
                         const juce::String& over);
    void setBorderColours (const juce::String& normal, const juce::String& disabled, const juce::String& down,
                           const juce::String& over);
    void setFontColours (const juce::String& normal, const juce::String& disabled, const juce::String& down,
                         const juce::String& over);
    /** The colours every button of the wizard has, from the installer's theme. */
    void useWizardColours();

    /** The state the colours are taken from: disabled first; then down for a toggling
        button that is on or a plain button held down; then over; else normal. */
    static StateIndex stateIndexFor (bool enabled, bool togglesOnClick, bool toggledOn, bool heldDown, bool mouseOver);
    StateIndex getShownState() const;

protected:
    void paintButton (juce::Graphics&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

private:
    juce::Colour overBackColour, overBorderColour, overFontColour;
};
} // namespace varnix::installer
