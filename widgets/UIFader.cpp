/*
 * Provides a slider that can be set by dragging, by the wheel, by a double click or by moving the
 * pointer with Shift held, and the look-and-feel that lays it out and paints it. New values go
 * through the framework's setValue, whose change hook passes them on to an optional value label.
 * The mouse handlers share the pointer's last screen position, which separates real movement from
 * move events repeated in place. The look-and-feel asks the fader for its thumb size, image keys
 * and colours, and casts every slider it lays out or draws to UIFader.
 */
#include "widgets/UIFader.h"

#include "platform/ModifierKeyState.h"

namespace varnix
{
void handleFineWheel (juce::Slider& slider, const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    if (!platform::heldModifierKeys().isCtrlDown())
    {
        // The qualified call skips the virtual override. UIFader::mouseWheelMove comes straight
        // back to this function, so an unqualified call would recurse without end.
        slider.juce::Slider::mouseWheelMove (e, wheel);
        return;
    }

    // The wheel details arrive as const, so a copy is scaled: with Ctrl held, a deltaY of 0.2
    // reaches the slider as 0.05.
    auto fine = wheel;
    fine.deltaX *= 0.25f;
    fine.deltaY *= 0.25f;
    slider.juce::Slider::mouseWheelMove (e, fine);
}

//==============================================================================
UIFader::UIFader (const juce::String& name, const juce::String& thumb, const juce::String& thumbDisabled,
                  juce::Rectangle<int> thumbSize, int length, int faderOrientation, UIValueLabel* label)
    : juce::Slider (name), thumbLength (length), thumbBounds (thumbSize), orientation (faderOrientation),
      thumbKey (thumb), thumbDisabledKey (thumbDisabled), valueLabel (label)
{
    setSliderStyle (orientation == 0 ? LinearVertical : LinearHorizontal);
    setTextBoxStyle (NoTextBox, true, 0, 0);
    // A plain drag sets the value from the mouse position; with Ctrl held it moves
    // relatively, velocity-sensitive, for fine adjustments.
    setVelocityBasedMode (false);
    setVelocityModeParameters (1.0, 1, 0.0, true, juce::ModifierKeys::ctrlModifier);
    setSliderSnapsToMousePosition (true);

    // All four start as the same colour, which makes the painted gradient flat until
    // setTrackColours is called.
    trackColour = trackDisabledColour = gradientColour = gradientDisabledColour = findColour (trackColourId);
}

UIFader::~UIFader() = default;

void UIFader::setTrackColours (juce::Colour track, juce::Colour trackDisabled, juce::Colour gradient,
                               juce::Colour gradientDisabled)
{
    trackColour = track;
    trackDisabledColour = trackDisabled;
    gradientColour = gradient;
    gradientDisabledColour = gradientDisabled;
}

void UIFader::updateValueDisplay()
{
    // Setting the value the slider already has changes nothing and so notifies nobody. The label
    // is therefore written directly below, which also catches values that were set without a
    // notification.
    setValue (getValue(), juce::sendNotificationAsync);

    if (valueLabel != nullptr)
        valueLabel->setValue (getValue());

    repaint();
}

void UIFader::setUIState (bool state)
{
    // Only the look of the fader depends on this state. The component stays enabled and keeps
    // reacting to the mouse, while the attached label is enabled or disabled along with the state.
    uiState = state ? 1 : 0;

    if (valueLabel != nullptr)
    {
        valueLabel->setEnabled (state);
        valueLabel->repaint();
    }

    repaint();
}

bool UIFader::isUIStateActive() const
{
    return uiState != 0 && isEnabled();
}

juce::Point<float> UIFader::screenPositionOf (const juce::MouseEvent& e) const
{
    // getEventRelativeTo takes a non-const component, hence the cast; the fader itself is not
    // changed.
    return localPointToGlobal (e.getEventRelativeTo (const_cast<UIFader*> (this)).position);
}

bool UIFader::takePointerMovement (const juce::MouseEvent& e)
{
    // Screen coordinates, so that a fader moved under a resting pointer is no movement
    // either.
    const auto position = screenPositionOf (e);
    // With no stored position the event counts as movement. The position is stored on each call,
    // so a second call for the same event would return false.
    const auto moved = !lastPointerPosition.has_value() || *lastPointerPosition != position;
    lastPointerPosition = position;
    return moved;
}

void UIFader::mouseMove (const juce::MouseEvent& e)
{
    // The framework sends the component under the mouse a move at the same position when
    // a modifier key goes down or up: pressing Shift alone (or a Shift shortcut) with the
    // pointer resting on a fader is not a movement and must not edit it.
    const auto moved = takePointerMovement (e);

    // takePointerMovement has already run by now, whatever this test decides, so the stored
    // position is current at the moment Shift goes down.
    if (!(moved && shiftMoveEditing && !locked && isEnabled() && platform::heldModifierKeys().isShiftDown()))
    {
        juce::Slider::mouseMove (e);
        return;
    }

    // The thumb in design pixels, as the step editor has always measured it; the travel
    // is that of the thumb's centre.
    const auto horizontal = orientation == 1;
    const auto thumb = (double)(horizontal ? thumbBounds.getWidth() : thumbBounds.getHeight());
    const auto travel = (double)(horizontal ? getWidth() : getHeight()) - thumb;

    // A fader no longer than its thumb has no travel to follow the mouse along.
    if (travel <= 0.0)
        return;

    // For a vertical fader 120 high with a thumb of 20, travel is 100. A pointer at y = 35 gives
    // (35 - 10) / 100 = 0.25, flipped below to 0.75 because the maximum is at the top. At y = 5
    // the result is 1.05, which the limit brings back to 1.0.
    auto proportion = ((double)(horizontal ? e.position.x : e.position.y) - thumb * 0.5) / travel;

    if (orientation == 0)
        proportion = 1.0 - proportion;

    setValue (proportionOfLengthToValue (juce::jlimit (0.0, 1.0, proportion)), juce::sendNotificationAsync);
}

void UIFader::mouseEnter (const juce::MouseEvent& e)
{
    // Where the pointer came in is where its movement over the fader starts.
    lastPointerPosition = screenPositionOf (e);
    juce::Slider::mouseEnter (e);
    sendStatusBarInfo();
}

void UIFader::mouseExit (const juce::MouseEvent& e)
{
    // A position from an earlier visit must not be compared with the next one.
    lastPointerPosition.reset();
    // The framework's exit removes the value popup, if one is shown.
    juce::Slider::mouseExit (e);
    clearStatusBarInfo();
}

void UIFader::mouseDown (const juce::MouseEvent& e)
{
    // Stored before the framework's handler runs, so that callbacks made from inside it already
    // see the right button's state.
    rightButtonDown = e.mods.isRightButtonDown();
    juce::Slider::mouseDown (e);
}

void UIFader::mouseUp (const juce::MouseEvent& e)
{
    rightButtonDown = false;
    // No move events arrive during a drag, so the position is brought up to date here. Otherwise a
    // repeated move at the release point would pass for movement and, with Shift held, edit the
    // value.
    lastPointerPosition = screenPositionOf (e);
    juce::Slider::mouseUp (e);
}

void UIFader::mouseDoubleClick (const juce::MouseEvent&)
{
    // The framework's own double-click reset is not called, so this value and flag alone decide.
    // Listeners have been told by the time setValue returns.
    if (doubleClickEnabled)
        setValue (doubleClickValue, juce::sendNotificationSync);
}

void UIFader::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    handleFineWheel (*this, e, wheel);
}

void UIFader::valueChanged()
{
    // Runs for each change made with a notification, so the label follows drags, wheel steps and
    // Shift moves alike.
    if (valueLabel != nullptr)
        valueLabel->setValue (getValue());
}

//==============================================================================
LookAndFeelUIFader::LookAndFeelUIFader (SkinDrawables* skinToUse, Theme* themeToUse)
    : LookAndFeelBase (skinToUse, themeToUse)
{
    popupBackgroundColour = theme->getColour ("COMBOBOX_POPUP_BACKCOLOR_DISABLED");
    popupHighlightColour = theme->getColour ("COMBOBOX_POPUP_BACKCOLOR_SELECTED_DISABLED");
    popupSeparatorColour = theme->getColour ("COMBOBOX_POPUP_BORDERCOLOR_DISABLED");
    popupBorderColour = theme->getColour ("COMBOBOX_POPUP_BORDERCOLOR_DISABLED");
    popupTextColour = theme->getColour ("COMBOBOX_POPUP_FONTCOLOR_DISABLED");
    popupInactiveTextColour = theme->getColour ("COMBOBOX_POPUP_FONTCOLOR_DISABLED");
    popupHighlightedTextColour = theme->getColour ("COMBOBOX_POPUP_FONTCOLOR_SELECTED_DISABLED");
    popupTickedTextColour = theme->getColour ("COMBOBOX_POPUP_FONTCOLOR_AKTIV_DISABLED");
}

juce::Rectangle<int> LookAndFeelUIFader::getThumbArea (const UIFader& fader, int x, int y, int width,
                                                       int height, float sliderPos) const
{
    // The thumb is stored unscaled and its scaled size is cut to whole pixels: 20 by 41 at scale
    // 1.5 becomes 30 by 61. sliderPos places its centre along the travel; across it the thumb sits
    // in the middle.
    const auto tw = (int)((float)fader.getThumbBounds().getWidth() * scale);
    const auto th = (int)((float)fader.getThumbBounds().getHeight() * scale);

    const auto centre = fader.isHorizontal() ? juce::Point<float> (sliderPos, (float)y + (float)height * 0.5f)
                                             : juce::Point<float> ((float)x + (float)width * 0.5f, sliderPos);
    return juce::Rectangle<float> ((float)tw, (float)th).withCentre (centre).toNearestInt();
}

void LookAndFeelUIFader::drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height,
                                           float sliderPos, float, float, juce::Slider::SliderStyle,
                                           juce::Slider& slider)
{
    // The reference cast throws std::bad_cast for a slider of another class, so this look-and-feel
    // must be set on UIFader objects only.
    auto& fader = dynamic_cast<UIFader&> (slider);
    const auto active = fader.isUIStateActive();

    // The gradient runs from top to bottom for horizontal faders too, and fills the whole
    // component rather than just the slider area passed in.
    g.setGradientFill (juce::ColourGradient (fader.getGradientColour (active), 0.0f, 0.0f,
                                             fader.getTrackColour (active), 0.0f, (float)fader.getHeight(),
                                             false));
    g.fillRect (fader.getLocalBounds());

    const auto thumb = getThumbArea (fader, x, y, width, height, sliderPos);
    const auto& image = skin->getImage (active ? fader.getThumbKey() : fader.getThumbDisabledKey(),
                                        { 0, 0, thumb.getWidth(), thumb.getHeight() });

    if (image.isValid())
        g.drawImage (image, thumb.toFloat(), juce::RectanglePlacement::stretchToFit);
}

int LookAndFeelUIFader::getSliderThumbRadius (juce::Slider& slider)
{
    const auto& fader = dynamic_cast<const UIFader&> (slider);
    const auto size =
        fader.getOrientation() == 1 ? fader.getThumbBounds().getWidth() : fader.getThumbBounds().getHeight();
    // Half the thumb's extent along the travel, rounded down: 41 at scale 1.5 gives 30.75, so 30.
    return (int)((float)size * scale * 0.5f);
}

juce::Slider::SliderLayout LookAndFeelUIFader::getSliderLayout (juce::Slider& slider)
{
    // The travel is shortened by half a thumb at both ends, which keeps the thumb inside the
    // component at the minimum and maximum. With a height of 200 and r = 30, the slider area
    // starts at 30 and is 140 long; a fader shorter than its thumb gets a length of 0, not a
    // negative one.
    const auto r = getSliderThumbRadius (slider);
    juce::Slider::SliderLayout layout;

    if (slider.isHorizontal())
        layout.sliderBounds = { r, 0, juce::jmax (0, slider.getWidth() - 2 * r), slider.getHeight() };
    else
        layout.sliderBounds = { 0, r, slider.getWidth(), juce::jmax (0, slider.getHeight() - 2 * r) };

    return layout;
}
} // namespace varnix
