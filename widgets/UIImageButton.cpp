/*
 * Draws the button as one skin image, picked on each paint from the on/off state and the UI state,
 * then fitted into the button by the placement flags.
 */
#include "widgets/UIImageButton.h"

namespace varnix
{
UIImageButton::UIImageButton (const juce::String& name, Theme& themeToUse, SkinDrawables& skinToUse,
                              juce::Rectangle<int> area, bool clickingTogglesState, int placementFlags)
    : UIButton (name, themeToUse, skinToUse), imageArea (area), placement (placementFlags)
{
    setClickingTogglesState (clickingTogglesState);
}

void UIImageButton::setImages (const juce::String& offActive, const juce::String& offInactive,
                               const juce::String& onActive, const juce::String& onInactive)
{
    offActiveImage = offActive;
    offInactiveImage = offInactive;
    onActiveImage = onActive;
    onInactiveImage = onInactive;
}

juce::String UIImageButton::getStateImageKey() const
{
    // A toggling button counts as on by its toggle state, any other only while it is held down, so
    // a push button shows its "on" image just during the press.
    const auto on = getClickingTogglesState() ? getToggleState() : isDown();
    const auto active = isUIStateActive();

    if (on)
        return active ? onActiveImage : onInactiveImage;

    return active ? offActiveImage : offInactiveImage;
}

void UIImageButton::paintButton (juce::Graphics& g, bool, bool)
{
    const auto name = getStateImageKey();

    if (name.isEmpty())
        return;

    // The image is requested at the unscaled size of imageArea; the transform below fits it to the
    // button's real bounds.
    const auto& image = skin->getImage (name, { 0, 0, imageArea.getWidth(), imageArea.getHeight() });

    if (image.isValid() && !g.isClipEmpty())
        g.drawImageTransformed (image, juce::RectanglePlacement (placement).getTransformToFit (
                                           image.getBounds().toFloat(), getLocalBounds().toFloat()));
}
} // namespace varnix
