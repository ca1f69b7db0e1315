#pragma once

#include "widgets/ControlMixins.h"
#include "widgets/LookAndFeelBase.h"
#include "widgets/UIValueLabel.h"

#include <optional>

namespace varnix
{
/** Wheel handling shared by the fader and the pot: with Ctrl held the wheel deltas are
    quartered, for fine steps; wheel events the slider does not take go on to the
    nearest enabled ancestor, as the framework does. */
void handleFineWheel (juce::Slider& slider, const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel);

/** The themed linear fader: a skin image thumb on a two-colour gradient track, drawn by
    LookAndFeelUIFader. Beyond the framework slider: Shift-move editing (the value
    follows the mouse while it moves with Shift held, no click needed; a Shift press or
    release without movement changes nothing), fine wheel steps with Ctrl,
    a double-click value, and a record of a right-button press for the step editor. */
class UIFader : public juce::Slider, public UIStateManager, public IntTag, public StatusBarInfo
{
public:
    /** orientation: 1 horizontal, 0 vertical with the minimum at the bottom. thumbBounds:
        only its size counts, the thumb in design pixels. */
    UIFader (const juce::String& name, const juce::String& thumbKey, const juce::String& thumbDisabledKey,
             juce::Rectangle<int> thumbBounds, int thumbLength, int orientation, UIValueLabel* valueLabel);
    ~UIFader() override;

    void setLayoutBounds (juce::Rectangle<int> unscaled) noexcept { layoutBounds = unscaled; }
    juce::Rectangle<int> getLayoutBounds() const noexcept { return layoutBounds; }
    void setTrackColours (juce::Colour track, juce::Colour trackDisabled, juce::Colour gradient,
                          juce::Colour gradientDisabled);
    void enableShiftMoveEditing() noexcept { shiftMoveEditing = true; }
    void enableDoubleClickReturn() noexcept { doubleClickEnabled = true; }
    void setDoubleClickReturnValue (double value) noexcept { doubleClickValue = value; }
    /** Sends the current value again and shows it in the linked label. */
    void updateValueDisplay();

    void setUIState (bool state) override;
    bool isUIStateActive() const override;

    void mouseMove (const juce::MouseEvent&) override;
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    void valueChanged() override;

    int getOrientation() const noexcept { return orientation; }
    juce::Rectangle<int> getThumbBounds() const noexcept { return thumbBounds; }
    const juce::String& getThumbKey() const noexcept { return thumbKey; }
    const juce::String& getThumbDisabledKey() const noexcept { return thumbDisabledKey; }
    juce::Colour getTrackColour (bool active) const noexcept
    {
        return active ? trackColour : trackDisabledColour;
    }
    juce::Colour getGradientColour (bool active) const noexcept
    {
        return active ? gradientColour : gradientDisabledColour;
    }

    /** The right mouse button went down on the fader and is not released yet. */
    bool rightButtonDown = false;
    /** While set, Shift-move editing does nothing (the lane's lock). */
    bool locked = false;

private:
    /** True when the event's pointer position differs from the last one seen, which it
        then becomes. */
    bool takePointerMovement (const juce::MouseEvent& e);
    juce::Point<float> screenPositionOf (const juce::MouseEvent& e) const;

    juce::Rectangle<int> layoutBounds;
    int thumbLength = 0;
    juce::Rectangle<int> thumbBounds;
    int orientation = 0;
    juce::String thumbKey, thumbDisabledKey;
    juce::Colour trackColour, trackDisabledColour, gradientColour, gradientDisabledColour;
    bool shiftMoveEditing = false;
    /** Where the pointer was at the last mouse event on the fader (screen pixels): Shift-move
        editing needs the pointer to have moved from there. */
    std::optional<juce::Point<float>> lastPointerPosition;
    UIValueLabel* valueLabel = nullptr;
    double doubleClickValue = 0.0;
    bool doubleClickEnabled = false;

    JUCE_DECLARE_NON_COPYABLE (UIFader)
};

/** Draws UIFaders only: the gradient track over the whole fader and the thumb image at
    the value. Its popup menus use the theme's disabled palette. */
class LookAndFeelUIFader : public LookAndFeelBase
{
public:
    LookAndFeelUIFader (SkinDrawables* skin, Theme* theme);

    void drawLinearSlider (juce::Graphics&, int x, int y, int width, int height, float sliderPos,
                           float minSliderPos, float maxSliderPos, juce::Slider::SliderStyle,
                           juce::Slider&) override;
    int getSliderThumbRadius (juce::Slider&) override;
    juce::Slider::SliderLayout getSliderLayout (juce::Slider&) override;

    /** Where the thumb of a fader at a slider position is drawn. */
    juce::Rectangle<int> getThumbArea (const UIFader& fader, int x, int y, int width, int height,
                                       float sliderPos) const;
};
} // namespace varnix
