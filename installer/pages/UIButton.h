#pragma once

#include "theme/Theme.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

namespace varnix::installer
{
/** The installer's themed text button (the window's Back / Next / Cancel and the
    options page's "..."). It paints itself: one state index picks the fill, border
    and caption colours. Does not toggle on click. */
class UIButton : public juce::Button
{
public:
    enum StateIndex
    {
        normalState = 0,
        disabledState = 1,
        downState = 2,
        overState = 3
    };

    UIButton (const juce::String& name, varnix::Theme& theme, const juce::String& fontKey);

    void setText (const juce::String& caption);
    const juce::String& getText() const noexcept { return text; }

    /** Four theme keys each, in the order normal, disabled, down, over; resolved at once. */
    void setBackColours (const juce::String& normal, const juce::String& disabled, const juce::String& down,
                         const juce::String& over);
    void setBorderColours (const juce::String& normal, const juce::String& disabled, const juce::String& down,
                           const juce::String& over);
    void setFontColours (const juce::String& normal, const juce::String& disabled, const juce::String& down,
                         const juce::String& over);

    /** The state the colours are taken from: disabled first; then down for a toggling
        button that is on or a plain button held down; then over; else normal. */
    static StateIndex stateIndexFor (bool enabled, bool togglesOnClick, bool toggledOn, bool heldDown, bool mouseOver);
    StateIndex getStateIndex() const;

    juce::Colour getBackColour (StateIndex state) const { return backColours[(size_t)state]; }
    juce::Colour getBorderColour (StateIndex state) const { return borderColours[(size_t)state]; }
    juce::Colour getFontColour (StateIndex state) const { return fontColours[(size_t)state]; }

    const juce::String fontKey;
    float borderWidth = 1.0f; // unscaled pixels
    float cornerSize = 0.0f;  // unscaled pixels

protected:
    void paintButton (juce::Graphics&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

private:
    using ColourSet = std::array<juce::Colour, 4>;
    ColourSet resolve (const juce::String& normal, const juce::String& disabled, const juce::String& down,
                       const juce::String& over) const;

    varnix::Theme& theme;
    juce::String text;
    ColourSet backColours {}, borderColours {}, fontColours {};
};
} // namespace varnix::installer
