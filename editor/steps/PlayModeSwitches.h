#pragma once

#include "editor/steps/StepWidgets.h"
#include "theme/SkinDrawables.h"
#include "theme/Theme.h"
#include "widgets/Attachments.h"
#include "widgets/UIButton.h"

namespace varnix
{
/** The play order of one step section, drawn as a dice image: 2 in order (off), 4 random
    order with repeats possible, 5 random order without the same step twice in a row. A
    click moves 2 → 4 → 5 → 2; any other value shows as off and the next click gives 2. */
class UIPlayMode : public UIButton
{
public:
    struct Listener
    {
        virtual ~Listener() = default;
        virtual void playModeChanged (int value) = 0;
    };

    /** imageArea: only its size counts, the unscaled size at which the images are fetched. */
    UIPlayMode (const juce::String& name, Theme& theme, SkinDrawables& skin, juce::Rectangle<int> imageArea);

    int getValue() const noexcept { return value; }
    /** Always tells the listeners (the last added first), also when the value is unchanged. */
    void setValue (int newValue);
    void addListener (Listener* l) { listeners.add (l); }
    void removeListener (Listener* l) { listeners.remove (l); }

    /** The value a click gives after this one. */
    static int nextValue (int value) noexcept;
    /** The skin image for a value. */
    static juce::String imageNameFor (int value);

    void paintButton (juce::Graphics&, bool, bool) override;
    juce::var getDragValue() override { return value; }

protected:
    using UIButton::clicked;
    void clicked() override;

private:
    int value = 2;
    juce::Rectangle<int> imageArea;
    juce::ListenerList<Listener> listeners;

    JUCE_DECLARE_NON_COPYABLE (UIPlayMode)
};

/** How the on section's per-step probability reads: 1 "rand" (the on state is drawn), 2
    "%" (a percentage), 3 "fix" (every n-th cycle). A click moves 1 → 2 → 3 → 1; any other
    value paints as "rand" and the next click gives 1. */
class UIStepOnProbMode : public UIButton
{
public:
    struct StepProbModeListener
    {
        virtual ~StepProbModeListener() = default;
        virtual void stepProbModeChanged (int value) = 0;
    };

    UIStepOnProbMode (const juce::String& name, Theme& theme, SkinDrawables& skin);

    int getValue() const noexcept { return value; }
    /** Always tells the listeners (the last added first), also when the value is unchanged. */
    void setValue (int newValue);
    void addListener (StepProbModeListener* l) { listeners.add (l); }
    void removeListener (StepProbModeListener* l) { listeners.remove (l); }

    static int nextValue (int value) noexcept;
    static juce::String captionFor (int value);
    /** The colours painted now, by value and look. */
    juce::Colour getFillColour() const;
    juce::Colour getCaptionColour() const;

    void paintButton (juce::Graphics&, bool, bool) override;
    juce::var getDragValue() override { return value; }

protected:
    using UIButton::clicked;
    void clicked() override;

private:
    static int rowFor (int value) noexcept;

    int value = 1;
    juce::ListenerList<StepProbModeListener> listeners;
    // Rows: rand, %, fix; columns: active, inactive.
    juce::Colour fill[3][2], caption[3][2];

    JUCE_DECLARE_NON_COPYABLE (UIStepOnProbMode)
};

/** Binds a play-order button to its "playmode..." property. */
class PlayModeAttachment : public IntButtonAttachment<UIPlayMode, UIPlayMode::Listener>
{
public:
    using IntButtonAttachment::IntButtonAttachment;
    void playModeChanged (int v) override { widgetChanged (v); }
};

/** Binds the probability-mode button to "stepon_prob_mode". */
class StepProbModeAttachment
    : public IntButtonAttachment<UIStepOnProbMode, UIStepOnProbMode::StepProbModeListener>
{
public:
    using IntButtonAttachment::IntButtonAttachment;
    void stepProbModeChanged (int v) override { widgetChanged (v); }
};
} // namespace varnix
