#pragma once

#include "widgets/UIButton.h"

namespace varnix
{
/** A button drawn as one of four skin images, chosen by on/off and active/inactive,
    placed in the button by a rectangle placement. */
class UIImageButton : public UIButton
{
public:
    /** imageArea: only its size counts, the unscaled size at which images are fetched. */
    UIImageButton (const juce::String& name, Theme& theme, SkinDrawables& skin,
                   juce::Rectangle<int> imageArea, bool clickingTogglesState, int placement);

    void setImages (const juce::String& offActive, const juce::String& offInactive,
                    const juce::String& onActive, const juce::String& onInactive);

    /** The image name for the current state; empty when none is set for it. */
    juce::String getStateImageKey() const;

    void paintButton (juce::Graphics&, bool shouldDrawButtonAsHighlighted,
                      bool shouldDrawButtonAsDown) override;

private:
    juce::Rectangle<int> imageArea;
    int placement = juce::RectanglePlacement::centred;
    juce::String offActiveImage, offInactiveImage, onActiveImage, onInactiveImage;
};
} // namespace varnix
