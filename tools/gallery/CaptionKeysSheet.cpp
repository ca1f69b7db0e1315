/*
 * Draws the caption keyboard at four UI scales and sets the enlarged pictures side by side with
 * captions. The work takes two passes, because the sheet's size is known only once the pictures
 * exist. The caller's theme and skin are rescaled for each picture and put back to 1.0 before the
 * captions are drawn.
 */
#include "CaptionKeysSheet.h"

#include "editor/steps/StepCaptionKeyboard.h"
#include "widgets/LookAndFeelBase.h"
#include "widgets/UIScale.h"

namespace varnix::gallery
{
juce::Image captionKeysSheet (Theme& theme, SkinDrawables& skin)
{
    constexpr int magnification = 3;
    constexpr int margin = 12;
    constexpr int captionHeight = 18;
    const float scales[] = { 0.75f, 1.0f, 1.5f, 2.0f };

    std::vector<std::pair<juce::String, juce::Image>> pictures;
    LookAndFeelBase base (&skin, &theme);
    for (const auto scale : scales)
    {
        applyUIScale (scale, skin, { &base }, theme, nullptr);
        UIStepScalePitch keyboard ("uiScalePitch", theme, skin);
        keyboard.setSize ((int)(32.0f * scale), (int)(214.0f * scale));
        // Twelve set bits, one for each key.
        keyboard.setScaleNotes (0xfff);
        pictures.emplace_back ("scale " + juce::String (scale, 2) + ", x3",
                               keyboard.createComponentSnapshot (keyboard.getLocalBounds(), true, 1.0f));
    }
    applyUIScale (1.0f, skin, { &base }, theme, nullptr);

    int width = margin, height = 0;
    for (const auto& [caption, image] : pictures)
    {
        // A column is at least 100 wide to hold its caption: at scale 0.75 the picture takes just
        // 24 * 3 = 72. The drawing loop below must advance by the same amount.
        width += juce::jmax (image.getWidth() * magnification, 100) + margin;
        height = juce::jmax (height, image.getHeight() * magnification);
    }
    juce::Image sheet (juce::Image::ARGB, width, height + captionHeight + 2 * margin, true);
    juce::Graphics g (sheet);
    g.fillAll (theme.getColour ("backcolor-main"));
    // Keeps the enlarged pixels hard-edged instead of blurring them.
    g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);
    g.setFont (theme.getFont ("THEME_FONT_SMALL"));
    int x = margin;
    for (const auto& [caption, image] : pictures)
    {
        g.setColour (theme.getColour ("TEXTCOLOR_DISABLED"));
        g.drawText (caption, x, margin / 2, 100, captionHeight, juce::Justification::centredLeft);
        g.drawImage (image, x, margin + captionHeight, image.getWidth() * magnification,
                     image.getHeight() * magnification, 0, 0, image.getWidth(), image.getHeight());
        x += juce::jmax (image.getWidth() * magnification, 100) + margin;
    }
    return sheet;
}
} // namespace varnix::gallery
