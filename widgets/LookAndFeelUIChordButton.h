#pragma once

#include "widgets/ControlMixins.h"
#include "widgets/KeyboardFocus.h"
#include "widgets/LookAndFeelBase.h"

namespace varnix
{
/** A text button that shows a chord note as a tile: selected is its toggle state, active its
    UI state. Drawn by LookAndFeelUIChordButton. */
class UIChordButton : public juce::TextButton, public UIStateManager
{
public:
    explicit UIChordButton (const juce::String& name) : juce::TextButton (name) { keepKeysOffButton (*this); }

    void setUIState (bool state) override
    {
        uiState = state ? 1 : 0;
        repaint();
    }

    bool isUIStateActive() const override { return uiState != 0 && isEnabled(); }
};

/** Chord buttons as rounded tiles in the step-chord colours of the theme. One of the
    processor's shared look-and-feel objects; it may be given to UIChordButtons only (any
    other button is drawn as an active one). */
class LookAndFeelUIChordButton : public LookAndFeelBase
{
public:
    LookAndFeelUIChordButton (SkinDrawables* skin, Theme* theme);

    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool shouldDrawButtonAsHighlighted,
                         bool shouldDrawButtonAsDown) override;

    juce::Colour normalColour, normalDisabledColour, selectedColour, selectedDisabledColour;
    juce::Colour normalTextColour, normalDisabledTextColour, selectedTextColour, selectedDisabledTextColour;
};
} // namespace varnix
