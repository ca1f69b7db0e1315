/*
 * Provides a rotary slider that holds what a theme gives it and the look-and-feels that paint it.
 * Painting enters through a drawRotarySlider override and goes on to drawPot, which reads colours,
 * sizes and keys back from the pot's getters. One ArcGeometry, computed per paint, feeds both the
 * value arc and the marker, so they end at the same angle. The pot's UI flag and its enabled state
 * together choose between the two colour sets. The root-note variant paints its note box over the
 * finished pot.
 */
#include "widgets/UIPoti.h"

#include "widgets/UIFader.h"

#include <cmath>

namespace varnix
{
UIPoti::UIPoti (const juce::String& name, Theme* themeToUse, const juce::String& knob,
                const juce::String& knobDisabled, const juce::String& fillKey,
                const juce::String& fillDisabledKey, const juce::String& fillGradientKey,
                const juce::String& fillGradientDisabledKey, int thickness, int inset, int size,
                bool valueText, const juce::String& font)
    : juce::Slider (name), theme (themeToUse), showValueText (valueText), arcThickness (thickness),
      markerInset (inset), markerSize (size), knobKey (knob), knobDisabledKey (knobDisabled), fontKey (font)
{
    setSliderStyle (RotaryVerticalDrag);
    setTextBoxStyle (NoTextBox, true, 0, 0);
    // These parameters do not turn velocity mode on; they let Ctrl, held during a drag, swap to
    // velocity-based dragging.
    setVelocityModeParameters (1.0, 1, 0.0, true, juce::ModifierKeys::ctrlModifier);

    // Colours are resolved once and kept as values, whereas the knob image and the fonts are
    // looked up by key at each paint. The theme is dereferenced here, so it must not be null.
    trackColour = theme->getColour ("fader-trackcolor-enabled");
    trackDisabledColour = theme->getColour ("fader-trackcolor-disabled");
    trackGradientColour = theme->getColour ("THEME_FADER_TRACKCOLOR_GRADIENT_ENABLED");
    trackGradientDisabledColour = theme->getColour ("THEME_FADER_TRACKCOLOR_GRADIENT_DISABLED");
    fillColour = theme->getColour (fillKey);
    fillDisabledColour = theme->getColour (fillDisabledKey);
    fillGradientColour = theme->getColour (fillGradientKey);
    fillGradientDisabledColour = theme->getColour (fillGradientDisabledKey);
    textColour = theme->getColour ("TEXTCOLOR_ENABLED");
    textDisabledColour = theme->getColour ("TEXTCOLOR_DISABLED");
}

UIPoti::~UIPoti() = default;

void UIPoti::setFillColours (const juce::String& fillKey, const juce::String& fillDisabledKey,
                             const juce::String& fillGradientKey, const juce::String& fillGradientDisabledKey)
{
    // These four colours serve the value arc and the marker dot alike, so both change together.
    fillColour = theme->getColour (fillKey);
    fillDisabledColour = theme->getColour (fillDisabledKey);
    fillGradientColour = theme->getColour (fillGradientKey);
    fillGradientDisabledColour = theme->getColour (fillGradientDisabledKey);
    repaint();
}

void UIPoti::updateValueDisplay()
{
    // Slider::setValue does nothing when the constrained value equals the current one. The repaint
    // is what shows a changed valueTextMode, a plain field whose assignment draws nothing.
    setValue (getValue(), juce::sendNotificationAsync);
    repaint();
}

juce::String UIPoti::getValueText() const
{
    const auto v = getValue();

    // Both special texts need an exact match in their own mode: -1 in mode 1 and -0.5 in mode 2
    // are printed as numbers.
    if (valueTextMode == 1 && v == 1.0)
        return "0";

    if (valueTextMode == 2 && v == -1.0)
        return "off";

    return juce::String (v);
}

void UIPoti::setUIState (bool state)
{
    uiState = state ? 1 : 0;
    repaint();
}

bool UIPoti::isUIStateActive() const
{
    // An enabled pot whose flag is off still gets its value arc in drawPot, but in the disabled
    // colours.
    return uiState != 0 && isEnabled();
}

void UIPoti::mouseEnter (const juce::MouseEvent& e)
{
    juce::Slider::mouseEnter (e);
    sendStatusBarInfo();
}

void UIPoti::mouseExit (const juce::MouseEvent& e)
{
    juce::Slider::mouseExit (e);
    clearStatusBarInfo();
}

void UIPoti::mouseDown (const juce::MouseEvent& e)
{
    // Recorded before the base handler, because that may call drag and value listeners
    // synchronously and they can read the flag.
    rightButtonDown = e.mods.isRightButtonDown();
    // Listeners called by the base press may delete the pot. The pointer is then null and the
    // hook, itself a member, is not touched.
    const juce::Component::SafePointer<UIPoti> alive (this);
    juce::Slider::mouseDown (e);

    if (alive != nullptr && onMouseDown)
        onMouseDown (e);
}

void UIPoti::mouseUp (const juce::MouseEvent& e)
{
    // Cleared first, so listeners to the end of the drag already read false.
    rightButtonDown = false;
    // The release ends a drag, whose listeners may rebuild the pot's owner.
    const juce::Component::SafePointer<UIPoti> alive (this);
    juce::Slider::mouseUp (e);

    if (alive != nullptr && onMouseUp)
        onMouseUp (e);
}

// The base handler is not called, so a double-click does nothing unless it is enabled here.
// setValue constrains the value to the slider's range and notifies before it returns.
void UIPoti::mouseDoubleClick (const juce::MouseEvent&)
{
    if (doubleClickEnabled)
        setValue (doubleClickValue, juce::sendNotificationSync);
}

void UIPoti::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    handleFineWheel (*this, e, wheel);
}

//==============================================================================
LookAndFeelUIPoti::LookAndFeelUIPoti (SkinDrawables* skinToUse, Theme* themeToUse)
    : LookAndFeelBase (skinToUse, themeToUse)
{
}

// The radius is taken to the middle of the stroke, so its outer edge just touches the shorter
// side. A 40 by 40 area with thickness 4 at scale 1 gives radius 18, and the stroke covers 16 to
// 20 around (20, 20).
LookAndFeelUIPoti::ArcGeometry LookAndFeelUIPoti::getArcGeometry (const UIPoti& pot, int x, int y, int width,
                                                                  int height, float position,
                                                                  float startAngle, float endAngle) const
{
    const auto thickness = (float)pot.getArcThickness() * scale;
    return { thickness, (float)juce::jmin (width, height) * 0.5f - thickness * 0.5f,
             (float)x + (float)width * 0.5f, (float)y + (float)height * 0.5f,
             startAngle + position * (endAngle - startAngle) };
}

juce::Rectangle<float> LookAndFeelUIPoti::getMarkerArea (const UIPoti& pot, const ArcGeometry& arc) const
{
    // Arc angles start at the top, while cos and sin start at the right, hence the quarter turn.
    // With angle 0, centre (20, 20), radius 18, inset 6 and size 4 at scale 1, the distance is 12
    // and the box runs from (18, 6) to (22, 10).
    const auto b = arc.angle - juce::MathConstants<float>::halfPi;
    const auto distance = arc.radius - (float)pot.getMarkerInset() * scale;
    const auto diameter = (float)pot.getMarkerSize() * scale;
    return { arc.centreX + std::cos (b) * distance - diameter * 0.5f,
             arc.centreY + std::sin (b) * distance - diameter * 0.5f, diameter, diameter };
}

void LookAndFeelUIPoti::drawPot (juce::Graphics& g, int x, int y, int width, int height, float position,
                                 float startAngle, float endAngle, UIPoti& pot, bool knobAndMarker)
{
    const auto active = pot.isUIStateActive();
    const auto arc = getArcGeometry (pot, x, y, width, height, position, startAngle, endAngle);
    // Butt ends stop the stroke exactly at its angles; rounded or square ends would reach past the
    // value.
    const auto stroke =
        juce::PathStrokeType (arc.thickness, juce::PathStrokeType::curved, juce::PathStrokeType::butt);
    const auto potHeight = (float)pot.getHeight();

    juce::Path background;
    background.addCentredArc (arc.centreX, arc.centreY, arc.radius, arc.radius, 0.0f, startAngle, endAngle,
                              true);
    // The gradient spans the pot's whole height, as does that of the value arc, so the two shade
    // in step at any value.
    g.setGradientFill (juce::ColourGradient (pot.getTrackColour (active), 0.0f, 0.0f,
                                             pot.getTrackGradientColour (active), 0.0f, potHeight, false));
    g.strokePath (background, stroke);

    // A disabled pot shows where its range lies, not a value.
    if (pot.isEnabled() && arc.angle != startAngle)
    {
        juce::Path value;
        value.addCentredArc (arc.centreX, arc.centreY, arc.radius, arc.radius, 0.0f, startAngle, arc.angle,
                             true);
        g.setGradientFill (juce::ColourGradient (pot.getFillColour (active), 0.0f, 0.0f,
                                                 pot.getFillGradientColour (active), 0.0f, potHeight, false));
        g.strokePath (value, stroke);
    }

    if (knobAndMarker)
    {
        // The image is requested at the unscaled layout size, which stays empty until
        // setLayoutSize is called. An invalid image is skipped, but the marker is still drawn.
        const auto& knob = skin->getImage (pot.getKnobKey (active), pot.getLayoutBounds());

        if (knob.isValid())
            g.drawImage (knob, juce::Rectangle<int> (x, y, width, height).toFloat(),
                         juce::RectanglePlacement::stretchToFit);

        const auto marker = getMarkerArea (pot, arc);

        if (!marker.isEmpty())
        {
            // This gradient spans only the dot, so both fill colours show in full wherever the dot
            // stands.
            g.setGradientFill (juce::ColourGradient (pot.getFillColour (active), 0.0f, marker.getY(),
                                                     pot.getFillGradientColour (active), 0.0f,
                                                     marker.getBottom(), false));
            g.fillEllipse (marker);
        }
    }

    if (pot.showsValueText())
    {
        // The text is centred on the pot's local bounds, not on the rectangle passed in for the
        // arcs.
        g.setFont (theme->getFont (pot.getFontKey()));
        g.setColour (pot.getTextColour (active));
        g.drawText (pot.getValueText(), pot.getLocalBounds(), juce::Justification::centred, false);
    }
}

void LookAndFeelUIPoti::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height,
                                          float position, float startAngle, float endAngle,
                                          juce::Slider& slider)
{
    // The reference cast throws std::bad_cast for a slider that is not a UIPoti.
    drawPot (g, x, y, width, height, position, startAngle, endAngle, dynamic_cast<UIPoti&> (slider), true);
}

void LookAndFeelUIPotiPure::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height,
                                              float position, float startAngle, float endAngle,
                                              juce::Slider& slider)
{
    drawPot (g, x, y, width, height, position, startAngle, endAngle, dynamic_cast<UIPoti&> (slider), false);
}

//==============================================================================
LookAndFeelUIPotiRootNote::LookAndFeelUIPotiRootNote (SkinDrawables* skinToUse, Theme* themeToUse)
    : LookAndFeelUIPoti (skinToUse, themeToUse)
{
    whiteKeyColour = theme->getColour ("THEME_ROOTNOTE_BACKCOLOR_WHITE");
    blackKeyColour = theme->getColour ("THEME_ROOTNOTE_BACKCOLOR_BLACK");
    whiteKeyTextColour = theme->getColour ("THEME_ROOTNOTE_FONTCOLOR_WHITE");
    blackKeyTextColour = theme->getColour ("THEME_ROOTNOTE_FONTCOLOR_BLACK");
}

LookAndFeelUIPotiRootNote::NoteName LookAndFeelUIPotiRootNote::nameOfNote (int note)
{
    // Indexed by pitch class; a sharp shares the letter of the note below it and differs only by
    // the flag. Note 70 has pitch class 10, which is "a" with a sharp, and octave 70 / 12 + 1 = 6.
    static const char* const letters[] = { "c", "c", "d", "d", "e", "f", "f", "g", "g", "a", "a", "b" };
    // The pot's range is 0 to 127; a value below it still names a note instead of
    // reading outside the table.
    const auto pitchClass = ((note % 12) + 12) % 12;
    const auto sharp =
        pitchClass == 1 || pitchClass == 3 || pitchClass == 6 || pitchClass == 8 || pitchClass == 10;
    return { letters[pitchClass], sharp, note / 12 + 1 };
}

juce::Rectangle<int> LookAndFeelUIPotiRootNote::getNoteBox (int potWidth, int potHeight) const
{
    const auto d = theme->getScale();
    const auto boxWidth = (int)(22.0f * d);
    const auto boxHeight = (int)(16.0f * d);
    // At scale 1 the box is 22 by 16, so a 50 by 50 pot places it at (14, 17).
    return { potWidth / 2 - boxWidth / 2, potHeight / 2 - boxHeight / 2, boxWidth, boxHeight };
}

void LookAndFeelUIPotiRootNote::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height,
                                                  float position, float startAngle, float endAngle,
                                                  juce::Slider& slider)
{
    auto& pot = dynamic_cast<UIPoti&> (slider);
    // The pot goes first, since the box has to cover the knob and any value text in the middle.
    drawPot (g, x, y, width, height, position, startAngle, endAngle, pot, true);

    const auto name = nameOfNote ((int)pot.getValue());
    const auto d = theme->getScale();
    const auto box = getNoteBox (pot.getWidth(), pot.getHeight());
    const auto boxF = box.toFloat();

    g.setColour (name.sharp ? blackKeyColour : whiteKeyColour);
    g.fillRoundedRectangle (boxF, 2.0f * scale);

    g.setColour (name.sharp ? blackKeyTextColour : whiteKeyTextColour);
    g.setFont (theme->getFont ("THEME_FONT_DEFAULT"));

    // At scale 1 a sharp note fills the 22 wide box as 9 + 4 + 9, with the sign in the middle. A
    // natural note takes 10 + 10 and leaves a gap of 2.
    const auto side = (name.sharp ? 9.0f : 10.0f) * d;
    const auto letterArea = boxF.withWidth (side);
    const auto octaveArea = boxF.withLeft (boxF.getRight() - side);
    g.drawText (name.letter, letterArea, juce::Justification::centredRight, false);
    g.drawText (juce::String (name.octave), octaveArea, juce::Justification::centredLeft, false);

    if (name.sharp)
    {
        // The sign's area begins where the letter's ends and is cut to a height of 10 at scale 1,
        // centred in the box.
        const auto sharpArea =
            juce::Rectangle<float> (letterArea.getRight(), boxF.getY(), 4.0f * d, boxF.getHeight())
                .withSizeKeepingCentre (4.0f * d, juce::jmin (16.0f * d, 10.0f * d));
        g.setFont (theme->getFont ("THEME_FONT_SCALEKEY_SHARP"));
        g.drawText ("#", sharpArea, juce::Justification::centred, false);
    }
}
} // namespace varnix
