/*
 * Two buttons that step through three values on a click. A click sends the held value through
 * nextValue into the inherited setValue, and painting derives the look from the held value, so
 * neither class keeps a second copy of its state. Values outside a cycle fall into the last branch
 * of each mapping, which gives them a defined look and a way back into the cycle.
 */
#include "editor/steps/PlayModeSwitches.h"

namespace varnix
{
UIPlayMode::UIPlayMode (const juce::String& name, Theme& themeToUse, SkinDrawables& skinToUse,
                        juce::Rectangle<int> area)
    : UIValueButton (name, themeToUse, skinToUse, 2, true), imageArea (area)
{
}

int UIPlayMode::nextValue (int current) noexcept
{
    // 5 shares the last branch with values outside the cycle: a stored 3 paints as off, and the
    // first click moves it to 2 with no visible change.
    return current == 2 ? 4 : current == 4 ? 5 : 2;
}

juce::String UIPlayMode::imageNameFor (int v)
{
    switch (v)
    {
    case 4:
        return "BUTTON_STEPRANDOMIZE_MODE1";
    case 5:
        return "BUTTON_STEPRANDOMIZE_MODE2";
    default:
        return "BUTTON_STEPRANDOMIZE_OFF";
    }
}

void UIPlayMode::clicked()
{
    setValue (nextValue (value));
}

void UIPlayMode::paintButton (juce::Graphics& g, bool, bool)
{
    // With nothing to redraw, the image lookup is skipped.
    if (g.isClipEmpty())
        return;

    const auto name = imageNameFor (value);
    const auto& image = skin->getImage (name, { 0, 0, imageArea.getWidth(), imageArea.getHeight() });
    if (!image.isValid())
        return;

    // Drawn at the size the skin rendered it for the scale, centred, never stretched.
    const juce::RectanglePlacement placement (juce::RectanglePlacement::centred |
                                              juce::RectanglePlacement::doNotResize);
    g.drawImageTransformed (
        image, placement.getTransformToFit (image.getBounds().toFloat(), getLocalBounds().toFloat()));
}

//==============================================================================
UIStepOnProbMode::UIStepOnProbMode (const juce::String& name, Theme& themeToUse, SkinDrawables& skinToUse)
    : UIValueButton (name, themeToUse, skinToUse, 1, true)
{
    // Row order must match rowFor: value 1 takes accent 5, value 2 accent 4 and value 3 accent 6.
    const char* fills[3][2] = { { "ACCENTCOLOR_5_ENABLED", "ACCENTCOLOR_5_DISABLED" },
                                { "ACCENTCOLOR_4_ENABLED", "ACCENTCOLOR_4_DISABLED" },
                                { "ACCENTCOLOR_6_ENABLED", "ACCENTCOLOR_6_DISABLED" } };
    for (int row = 0; row < 3; ++row)
    {
        // Colours are looked up once here, so painting just indexes the arrays.
        fill[row][0] = themeToUse.getColour (fills[row][0]);
        fill[row][1] = themeToUse.getColour (fills[row][1]);
        caption[row][0] = themeToUse.getColour ("fontcolor-main-inverted-enabled");
        caption[row][1] = themeToUse.getColour ("fontcolor-main-inverted-disabled");
    }
}

int UIStepOnProbMode::nextValue (int current) noexcept
{
    return current == 1 ? 2 : current == 2 ? 3 : 1;
}

int UIStepOnProbMode::rowFor (int v) noexcept
{
    // Unknown values give row 0, which keeps the index inside the three rows of the colour arrays.
    return v == 2 ? 1 : v == 3 ? 2 : 0;
}

juce::String UIStepOnProbMode::captionFor (int v)
{
    return v == 2 ? "%" : v == 3 ? "fix" : "rand";
}

juce::Colour UIStepOnProbMode::getFillColour() const
{
    // Value 2 on an inactive button reads fill[1][1], the ACCENTCOLOR_4_DISABLED colour.
    return fill[rowFor (value)][isUIStateActive() ? 0 : 1];
}

juce::Colour UIStepOnProbMode::getCaptionColour() const
{
    return caption[rowFor (value)][isUIStateActive() ? 0 : 1];
}

void UIStepOnProbMode::clicked()
{
    setValue (nextValue (value));
}

void UIStepOnProbMode::paintButton (juce::Graphics& g, bool, bool)
{
    g.setFont (theme->getFont ("THEME_FONT_DEFAULT"));
    // The fill goes first, since it covers the whole button and would hide the caption.
    g.setColour (getFillColour());
    g.fillRect (getLocalBounds());
    g.setColour (getCaptionColour());
    g.drawText (captionFor (value), getLocalBounds(), juce::Justification::centred, false);
}
} // namespace varnix
