/*
 * Paints a button from one skin image and one caption colour, both picked by its current state.
 * The paint routine asks two virtual getters for them, so a subclass decides the look without
 * drawing anything. The setters here only store values and request no repaint.
 */
#include "widgets/UITextButton.h"

namespace varnix
{
UIThemeButton::UIThemeButton (const juce::String& name, Theme& themeToUse, SkinDrawables& skinToUse,
                              const juce::String& captionFontKey)
    : UIButton (name, themeToUse, skinToUse), fontKey (captionFontKey)
{
}

void UIThemeButton::paintButton (juce::Graphics& g, bool, bool)
{
    const auto bounds = getLocalBounds();
    const auto& image = skin->getImage (getStateImageKey(), drawableArea);

    // An invalid image is skipped, yet the caption below is still drawn. Stretching ignores the
    // aspect ratio: a 100 x 20 image on a 200 x 60 button grows 2 times across and 3 times down.
    if (image.isValid() && !g.isClipEmpty())
        g.drawImageTransformed (image,
                                juce::RectanglePlacement (juce::RectanglePlacement::stretchToFit)
                                    .getTransformToFit (image.getBounds().toFloat(), bounds.toFloat()));

    if (caption.isNotEmpty())
    {
        g.setFont (theme->getFont (fontKey));
        g.setColour (getStateTextColour());
        g.drawText (caption, bounds, juce::Justification::centred, true);
    }
}

UITextButton::UITextButton (const juce::String& name, Theme& themeToUse, SkinDrawables& skinToUse,
                            const juce::String& captionFontKey)
    : UIThemeButton (name, themeToUse, skinToUse, captionFontKey)
{
}

void UITextButton::setImages (const juce::String& normal, const juce::String& disabled,
                              const juce::String& down)
{
    normalImage = normal;
    disabledImage = disabled;
    downImage = down;
}

void UITextButton::setTextColours (juce::uint32 normal, juce::uint32 disabled, juce::uint32 down)
{
    normalTextColour = normal;
    disabledTextColour = disabled;
    downTextColour = down;
}

juce::String UITextButton::getStateImageKey() const
{
    if (!isUIStateActive())
        return disabledImage;

    return isDown() ? downImage : normalImage;
}

juce::Colour UITextButton::getStateTextColour() const
{
    // Tested in the same order as in getStateImageKey, inactive before pressed, so image and
    // caption agree.
    if (!isUIStateActive())
        return juce::Colour (disabledTextColour);

    return juce::Colour (isDown() ? downTextColour : normalTextColour);
}
} // namespace varnix
