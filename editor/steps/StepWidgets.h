#pragma once

#include "theme/SkinDrawables.h"
#include "theme/Theme.h"
#include "widgets/Attachments.h"
#include "widgets/ControlMixins.h"
#include "widgets/UIValueButton.h"

#include <functional>

namespace varnix
{
/** A lamp that shows whether a lane's play position is on this step. Only painted, never
    clicked: its owner writes lit, atSecondPosition and muted and repaints it when one of
    them changed. */
class UIStepIndicator : public juce::Component, public UIStateManager
{
public:
    UIStepIndicator (const juce::String& name, const juce::Colour& litColour, const juce::Colour& offColour,
                     const juce::Colour& disabledColour, const juce::Colour& litGradientColour,
                     const juce::Colour& secondColour, const juce::Colour& secondPositionColour,
                     const juce::Colour& mutedOffColour, const juce::Colour& mutedLitColour);
    ~UIStepIndicator() override;

    void paint (juce::Graphics&) override;

    void setUIState (bool state) override;
    bool isUIStateActive() const override;

    bool lit = false;
    bool drawsGradient = false;
    bool drawsSecondColour = false;
    bool atSecondPosition = false;
    bool muted = false;

    const juce::Colour litColour, litGradientColour, offColour, disabledColour, secondColour,
        secondPositionColour, mutedOffColour, mutedLitColour;

    /** The colour the lamp's body is filled with now (before the second-position cover);
        transparent when it paints nothing. */
    juce::Colour getBodyColour() const;

    JUCE_DECLARE_NON_COPYABLE (UIStepIndicator)
};

/** What a UIResetMode tells of each value it is given (UIResetMode::Listener). */
struct ResetModeButtonListener
{
    virtual ~ResetModeButtonListener() = default;
    virtual void resetModeChanged (int value) = 0;
};

/** When a section or an automation track goes back to its first step: 0 never, 1 at each
    bar, 2 at each pattern change. Drawn as one of six skin images. Every value given is told,
    also the one it holds. */
class UIResetMode : public UIValueButton<ResetModeButtonListener, &ResetModeButtonListener::resetModeChanged>
{
public:
    using Listener = ResetModeButtonListener;

    UIResetMode (const juce::String& name, Theme& theme, SkinDrawables& skin, juce::Rectangle<int> imageArea);

    /** The skin image for the current value and look. */
    juce::String getImageName() const;

    void paintButton (juce::Graphics&, bool, bool) override;

protected:
    using UIButton::clicked;
    void clicked() override;

private:
    juce::Rectangle<int> imageArea;
};

/** What a UIStepMode tells of each value it is given (UIStepMode::StepModeListener). */
struct StepModeButtonListener
{
    virtual ~StepModeButtonListener() = default;
    virtual void stepModeChanged (int value) = 0;
};

/** A step's mode: 1 "on", 2 "con" (tied to the step before), anything else "off", drawn as
    a coloured box with its text. Left and right clicks step through the modes by the
    global setting onoff_mouse_mode. The value it holds is not told again. */
class UIStepMode : public UIValueButton<StepModeButtonListener, &StepModeButtonListener::stepModeChanged>
{
public:
    using StepModeListener = StepModeButtonListener;

    UIStepMode (const juce::String& name, Theme& theme, SkinDrawables& skin);

    /** The value a click gives under a mouse mode (1 or 2) with the left or right button. */
    static int nextValue (int value, int mouseMode, bool rightButton) noexcept;

    static juce::String textFor (int value);
    juce::Colour getFillColour (bool active) const;
    juce::Colour getBorderColour (bool active) const;
    juce::Colour getTextColour (bool active) const;

    void paintButton (juce::Graphics&, bool, bool) override;
    juce::var getDragValue() override { return value; }

protected:
    using UIButton::clicked;
    void clicked (const juce::ModifierKeys& modifiers) override;

private:
    // Rows: on, con, off; columns: active, inactive.
    juce::Colour fill[3][2], border[3][2], text[3][2];
};

/** What a UITransposeMode tells of each value it is given (UITransposeMode::Listener). */
struct TransposeModeButtonListener
{
    virtual ~TransposeModeButtonListener() = default;
    virtual void transposeModeChanged (int value) = 0;
};

/** The note-repeat transposition of a step: 1 off, 2 up, 3 down; six skin images. Every
    value given is told, also the one it holds. */
class UITransposeMode
    : public UIValueButton<TransposeModeButtonListener, &TransposeModeButtonListener::transposeModeChanged>
{
public:
    using Listener = TransposeModeButtonListener;

    UITransposeMode (const juce::String& name, Theme& theme, SkinDrawables& skin,
                     juce::Rectangle<int> imageArea);

    juce::String getImageName() const;

    void paintButton (juce::Graphics&, bool, bool) override;
    juce::var getDragValue() override { return value; }

protected:
    using UIButton::clicked;
    void clicked() override;

private:
    juce::Rectangle<int> imageArea;
};

/** What a UITransposeStart tells of each value it is given (UITransposeStart::TransposeStartListener). */
struct TransposeStartButtonListener
{
    virtual ~TransposeStartButtonListener() = default;
    virtual void transposeStartChanged (int value) = 0;
};

/** After how many repeated notes the note-repeat transposition starts: 0 to maximum, shown
    as "0", "+1", "+2". The value it holds is not told again. */
class UITransposeStart
    : public UIValueButton<TransposeStartButtonListener, &TransposeStartButtonListener::transposeStartChanged>
{
public:
    using TransposeStartListener = TransposeStartButtonListener;

    UITransposeStart (const juce::String& name, Theme& theme, SkinDrawables& skin, int maximum);

    /** The fill and border of the values 1 and above, from two theme keys. */
    void setAccentColours (const juce::String& enabledKey, const juce::String& disabledKey);

    static juce::String textFor (int value);
    juce::Colour getFillColour (bool active) const;
    juce::Colour getBorderColour (bool active) const;
    juce::Colour getTextColour (bool active) const;

    void paintButton (juce::Graphics&, bool, bool) override;

protected:
    using UIButton::clicked;
    void clicked() override;

private:
    int maximum = 2;
    // Rows: zero, counting; columns: active, inactive.
    juce::Colour fill[2][2], border[2][2], text[2][2];
};
//==============================================================================
class ResetModeAttachment : public ValueButtonAttachment<UIResetMode, UIResetMode::Listener>
{
public:
    using ValueButtonAttachment::ValueButtonAttachment;
    void resetModeChanged (int v) override { widgetChanged (v); }
};

class StepModeAttachment : public ValueButtonAttachment<UIStepMode, UIStepMode::StepModeListener>
{
public:
    using ValueButtonAttachment::ValueButtonAttachment;
    void stepModeChanged (int v) override { widgetChanged (v); }
};

class TransposeModeAttachment : public ValueButtonAttachment<UITransposeMode, UITransposeMode::Listener>
{
public:
    using ValueButtonAttachment::ValueButtonAttachment;
    void transposeModeChanged (int v) override { widgetChanged (v); }
};

class TransposeStartAttachment
    : public ValueButtonAttachment<UITransposeStart, UITransposeStart::TransposeStartListener>
{
public:
    using ValueButtonAttachment::ValueButtonAttachment;
    void transposeStartChanged (int v) override { widgetChanged (v); }
};
} // namespace varnix
