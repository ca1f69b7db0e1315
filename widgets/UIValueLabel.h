#pragma once

#include "theme/SkinDrawables.h"
#include "theme/Theme.h"
#include "widgets/ControlMixins.h"

namespace varnix
{
/** The small read-only value display beside a fader or on its own: a number in one of
    four formats, in a theme font, centred on a rounded background. */
class UIValueLabel : public juce::Component, public StatusBarInfo
{
public:
    /** Formats: 1 plain number (100, 2.5), 2 one decimal, 3 two decimals, 4 plain
        number followed by " %"; any other formats as 1. */
    UIValueLabel (const juce::String& name, Theme* theme, SkinDrawables* skin, int formatMode,
                  const juce::String& fontKey);
    ~UIValueLabel() override;

    /** Theme colour keys: background, background disabled, text, text disabled, text
        highlight. No repaint. */
    void setColours (const juce::String& background, const juce::String& backgroundDisabled,
                     const juce::String& textKey, const juce::String& textDisabled,
                     const juce::String& textHighlight);

    void setText (const juce::String& newText);
    const juce::String& getText() const noexcept { return text; }
    void setValue (double value);
    void setIntValue (int value) { setValue (value); }
    /** Puts "+" before positive values from now on; there is no way back. */
    void enablePlusSign() noexcept { showPlusSign = true; }
    void setHighlighted (bool shouldBeHighlighted);
    bool isHighlighted() const noexcept { return highlighted; }
    void setLayoutBounds (juce::Rectangle<int> unscaled) noexcept { layoutBounds = unscaled; }
    juce::Rectangle<int> getLayoutBounds() const noexcept { return layoutBounds; }
    void setJustification (juce::Justification j) noexcept { justification = j.getFlags(); }

    /** The text setValue shows for a value in a format. */
    static juce::String formatValue (double value, int formatMode, bool plusSign);

    /** The text colour for the current state. */
    juce::Colour getCurrentTextColour() const;

    void mouseEnter (const juce::MouseEvent&) override { sendStatusBarInfo(); }
    void mouseExit (const juce::MouseEvent&) override { clearStatusBarInfo(); }
    void paint (juce::Graphics&) override;

    float cornerFactor = 2.0f;

private:
    juce::String text;
    juce::Rectangle<int> layoutBounds;
    Theme* theme = nullptr;
    SkinDrawables* skin = nullptr;
    juce::String fontKey;
    juce::Colour backgroundColour;
    // Stored for themes that give a disabled label a ground of its own; the built-in
    // theme's are transparent, and the label keeps one ground in every state.
    juce::Colour backgroundDisabledColour;
    juce::Colour textColour;
    juce::Colour textDisabledColour;
    juce::Colour textHighlightColour;
    bool showPlusSign = false;
    int formatMode = 1;
    bool highlighted = false;
    int justification = juce::Justification::centred;

    JUCE_DECLARE_NON_COPYABLE (UIValueLabel)
};
} // namespace varnix
