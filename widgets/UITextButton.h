#pragma once

#include "widgets/UIButton.h"

namespace varnix
{
/** A button drawn as one skin image per state, stretched over the button, with an
    optional centred caption. */
class UIThemeButton : public UIButton
{
public:
    UIThemeButton (const juce::String& name, Theme& theme, SkinDrawables& skin, const juce::String& fontKey);

    void setText (const juce::String& text) { caption = text; }
    const juce::String& getText() const noexcept { return caption; }

    /** The skin image for the current state. */
    virtual juce::String getStateImageKey() const = 0;
    /** The caption colour for the current state. */
    virtual juce::Colour getStateTextColour() const = 0;

    void paintButton (juce::Graphics&, bool shouldDrawButtonAsHighlighted,
                      bool shouldDrawButtonAsDown) override;

protected:
    juce::String caption;
    juce::String fontKey;
};

/** A theme button with three images and caption colours: normal, disabled (the UI
    state inactive) and down (pressed while active). */
class UITextButton : public UIThemeButton
{
public:
    UITextButton (const juce::String& name, Theme& theme, SkinDrawables& skin, const juce::String& fontKey);

    void setImages (const juce::String& normal, const juce::String& disabled, const juce::String& down);
    /** Caption colours as ARGB: normal, disabled, down. */
    void setTextColours (juce::uint32 normal, juce::uint32 disabled, juce::uint32 down);

    juce::String getStateImageKey() const override;
    juce::Colour getStateTextColour() const override;

private:
    juce::String normalImage, disabledImage, downImage;
    juce::uint32 normalTextColour = 0, disabledTextColour = 0, downTextColour = 0;
};
} // namespace varnix
