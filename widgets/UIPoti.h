#pragma once

#include "widgets/ControlMixins.h"
#include "widgets/LookAndFeelBase.h"

#include <functional>

namespace varnix
{
/** The themed rotary control: a vertical-drag rotary slider without a text box, drawn
    by one of the three pot look-and-feels. Fine wheel steps with Ctrl, a double-click
    value and the right-button record as on the fader; two hooks run after the
    framework's own press and release handling, while the pot still exists. */
class UIPoti : public juce::Slider, public UIStateManager, public IntTag, public StatusBarInfo
{
public:
    UIPoti (const juce::String& name, Theme* theme, const juce::String& knobKey,
            const juce::String& knobDisabledKey, const juce::String& fillKey,
            const juce::String& fillDisabledKey, const juce::String& fillGradientKey,
            const juce::String& fillGradientDisabledKey, int arcThickness, int markerInset, int markerSize,
            bool showValueText, const juce::String& fontKey);
    ~UIPoti() override;

    std::function<void (const juce::MouseEvent&)> onMouseDown;
    std::function<void (const juce::MouseEvent&)> onMouseUp;

    /** The unscaled size of the pot, at which the knob image is fetched. */
    void setLayoutSize (int width, int height) noexcept { layoutBounds = { 0, 0, width, height }; }
    juce::Rectangle<int> getLayoutBounds() const noexcept { return layoutBounds; }
    /** Theme keys, in the constructor's order; repaints. */
    void setFillColours (const juce::String& fillKey, const juce::String& fillDisabledKey,
                         const juce::String& fillGradientKey, const juce::String& fillGradientDisabledKey);
    void setDoubleClickReturnEnabled (bool enabled) noexcept { doubleClickEnabled = enabled; }
    void setDoubleClickReturnValue (double value) noexcept { doubleClickValue = value; }
    void updateValueDisplay();

    /** The value as the pot shows it: mode 1 shows 1 as "0", mode 2 shows -1 as "off";
        otherwise the plain number. */
    juce::String getValueText() const;

    void setUIState (bool state) override;
    bool isUIStateActive() const override;

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    void valueChanged() override {}

    bool rightButtonDown = false;
    int valueTextMode = 0;

    // What the look-and-feels draw from.
    Theme* getTheme() const noexcept { return theme; }
    bool showsValueText() const noexcept { return showValueText; }
    int getArcThickness() const noexcept { return arcThickness; }
    int getMarkerInset() const noexcept { return markerInset; }
    int getMarkerSize() const noexcept { return markerSize; }
    const juce::String& getKnobKey (bool active) const noexcept { return active ? knobKey : knobDisabledKey; }
    const juce::String& getFontKey() const noexcept { return fontKey; }
    juce::Colour getTrackColour (bool active) const noexcept
    {
        return active ? trackColour : trackDisabledColour;
    }
    juce::Colour getTrackGradientColour (bool active) const noexcept
    {
        return active ? trackGradientColour : trackGradientDisabledColour;
    }
    juce::Colour getFillColour (bool active) const noexcept
    {
        return active ? fillColour : fillDisabledColour;
    }
    juce::Colour getFillGradientColour (bool active) const noexcept
    {
        return active ? fillGradientColour : fillGradientDisabledColour;
    }
    juce::Colour getTextColour (bool active) const noexcept
    {
        return active ? textColour : textDisabledColour;
    }

private:
    Theme* theme = nullptr;
    juce::Rectangle<int> layoutBounds;
    bool doubleClickEnabled = false;
    bool showValueText = false;
    double doubleClickValue = 0.0;
    int arcThickness = 0;
    int markerInset = 0;
    int markerSize = 0;
    juce::String knobKey, knobDisabledKey, fontKey;
    juce::Colour trackColour, trackDisabledColour, trackGradientColour, trackGradientDisabledColour;
    juce::Colour fillColour, fillDisabledColour, fillGradientColour, fillGradientDisabledColour;
    juce::Colour textColour, textDisabledColour;

    JUCE_DECLARE_NON_COPYABLE (UIPoti)
};

/** The pot with everything: background arc, value arc, knob image, marker dot and the
    optional value text. Draws UIPotis only. */
class LookAndFeelUIPoti : public LookAndFeelBase
{
public:
    LookAndFeelUIPoti (SkinDrawables* skin, Theme* theme);

    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float sliderPosProportional,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider&) override;

    /** The arc geometry of a pot drawn into (x, y, width, height). */
    struct ArcGeometry
    {
        float thickness, radius, centreX, centreY, angle;
    };
    ArcGeometry getArcGeometry (const UIPoti& pot, int x, int y, int width, int height, float position,
                                float startAngle, float endAngle) const;
    /** The marker dot's bounding box. */
    juce::Rectangle<float> getMarkerArea (const UIPoti& pot, const ArcGeometry& arc) const;

protected:
    /** The arcs (the value arc only while the pot is enabled) and, when the pot shows
        one, the value text; knobAndMarker adds the knob image and the dot between. */
    void drawPot (juce::Graphics&, int x, int y, int width, int height, float position, float startAngle,
                  float endAngle, UIPoti& pot, bool knobAndMarker);
};

/** The two arcs and the optional value text, no knob and no dot. */
class LookAndFeelUIPotiPure : public LookAndFeelUIPoti
{
public:
    using LookAndFeelUIPoti::LookAndFeelUIPoti;

    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float sliderPosProportional,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider&) override;
};

/** The full pot with a box in the middle naming the note of its value (letter, sharp
    sign, octave) on a white-key or black-key ground: the editor's root-note control. */
class LookAndFeelUIPotiRootNote : public LookAndFeelUIPoti
{
public:
    LookAndFeelUIPotiRootNote (SkinDrawables* skin, Theme* theme);

    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float sliderPosProportional,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider&) override;

    struct NoteName
    {
        juce::String letter;
        bool sharp = false;
        int octave = 1;
    };
    /** Note 0 is c1, 60 c6, 61 c#6. */
    static NoteName nameOfNote (int note);
    /** The note box of a pot of the given size at the current UI scale. */
    juce::Rectangle<int> getNoteBox (int potWidth, int potHeight) const;

private:
    juce::Colour whiteKeyColour, blackKeyColour, whiteKeyTextColour, blackKeyTextColour;
};
} // namespace varnix
