#pragma once

#include "widgets/UIButton.h"

#include <array>

namespace varnix
{
/** A flat button painted from colours: background, optional border and a centred
    caption, with a normal and an alternate colour set. Each colour group holds four
    colours: off and active, off and inactive, on and active, on and inactive. */
class UIBorderButton : public UIButton
{
public:
    using ColourGroup = std::array<juce::uint32, 4>;

    UIBorderButton (const juce::String& name, Theme& theme, SkinDrawables& skin, const juce::String& fontKey,
                    bool clickingTogglesState);
    /** The same without a skin: a border button draws no skin image. */
    UIBorderButton (const juce::String& name, Theme& theme, const juce::String& fontKey, bool clickingTogglesState);

    /** The caption, and the caption shown while on (when not empty); repaints. */
    void setTexts (const juce::String& caption, const juce::String& onCaption);
    const juce::String& getCaption() const noexcept { return caption; }
    const juce::String& getOnCaption() const noexcept { return onCaption; }
    /** In design pixels; 0 or less draws no border. */
    void setBorderWidth (float width) { borderWidth = width; }
    float getBorderWidth() const noexcept { return borderWidth; }
    const juce::String& getFontKey() const noexcept { return fontKey; }

    // Colours as ARGB, or as theme keys resolved once, now. None of these repaints.
    void setBackgroundColours (juce::uint32 offActive, juce::uint32 offInactive, juce::uint32 onActive,
                               juce::uint32 onInactive);
    void setBackgroundColourKeys (const juce::String& offActive, const juce::String& offInactive,
                                  const juce::String& onActive, const juce::String& onInactive);
    void setAlternateBackgroundColourKeys (const juce::String& offActive, const juce::String& offInactive,
                                           const juce::String& onActive, const juce::String& onInactive);
    void setBorderColours (juce::uint32 offActive, juce::uint32 offInactive, juce::uint32 onActive,
                           juce::uint32 onInactive);
    void setBorderColourKeys (const juce::String& offActive, const juce::String& offInactive,
                              const juce::String& onActive, const juce::String& onInactive);
    void setAlternateBorderColourKeys (const juce::String& offActive, const juce::String& offInactive,
                                       const juce::String& onActive, const juce::String& onInactive);
    void setTextColours (juce::uint32 offActive, juce::uint32 offInactive, juce::uint32 onActive,
                         juce::uint32 onInactive);
    void setTextColourKeys (const juce::String& offActive, const juce::String& offInactive,
                            const juce::String& onActive, const juce::String& onInactive);
    void setAlternateTextColourKeys (const juce::String& offActive, const juce::String& offInactive,
                                     const juce::String& onActive, const juce::String& onInactive);

    /** Draws from the alternate colour set (the pattern slots switch it). */
    bool alternate = false;

    /** On: the toggle state of a toggling button, the pressed state of any other. */
    bool isOn() const;
    /** 0 off and active, 1 off and inactive, 2 on and active, 3 on and inactive. */
    int getStateIndex() const;
    juce::Colour getStateBackgroundColour() const;
    juce::Colour getStateBorderColour() const;
    juce::Colour getStateTextColour() const;
    juce::String getStateCaption() const;

    void paintButton (juce::Graphics&, bool shouldDrawButtonAsHighlighted,
                      bool shouldDrawButtonAsDown) override;

private:
    ColourGroup fromKeys (const juce::String& offActive, const juce::String& offInactive,
                          const juce::String& onActive, const juce::String& onInactive);

    juce::String caption, onCaption;
    juce::String fontKey;
    float borderWidth = 1.0f;
    ColourGroup background {}, border {}, text {}, alternateBackground {}, alternateBorder {},
        alternateText {};
};
} // namespace varnix
