#pragma once

#include "editor/steps/StepWidgets.h"
#include "theme/SkinDrawables.h"
#include "theme/Theme.h"
#include "widgets/Attachments.h"
#include "widgets/UIValueButton.h"

namespace varnix
{
/** What a UIPlayMode tells of each value it is given (UIPlayMode::Listener). */
struct PlayModeButtonListener
{
    virtual ~PlayModeButtonListener() = default;
    virtual void playModeChanged (int value) = 0;
};

/** The play order of one step section, drawn as a dice image: 2 in order (off), 4 random
    order with repeats possible, 5 random order without the same step twice in a row. A
    click moves 2 → 4 → 5 → 2; any other value shows as off and the next click gives 2.
    Every value given is told, also the one it holds. */
class UIPlayMode : public UIValueButton<PlayModeButtonListener, &PlayModeButtonListener::playModeChanged>
{
public:
    using Listener = PlayModeButtonListener;

    /** imageArea: only its size counts, the unscaled size at which the images are fetched. */
    UIPlayMode (const juce::String& name, Theme& theme, SkinDrawables& skin, juce::Rectangle<int> imageArea);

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
    juce::Rectangle<int> imageArea;

    JUCE_DECLARE_NON_COPYABLE (UIPlayMode)
};

/** What a UIStepOnProbMode tells of each value it is given (UIStepOnProbMode::StepProbModeListener). */
struct StepOnProbModeButtonListener
{
    virtual ~StepOnProbModeButtonListener() = default;
    virtual void stepProbModeChanged (int value) = 0;
};

/** How the on section's per-step probability reads: 1 "rand" (the on state is drawn), 2
    "%" (a percentage), 3 "fix" (every n-th cycle). A click moves 1 → 2 → 3 → 1; any other
    value paints as "rand" and the next click gives 1. Every value given is told, also the
    one it holds. */
class UIStepOnProbMode
    : public UIValueButton<StepOnProbModeButtonListener, &StepOnProbModeButtonListener::stepProbModeChanged>
{
public:
    using StepProbModeListener = StepOnProbModeButtonListener;

    UIStepOnProbMode (const juce::String& name, Theme& theme, SkinDrawables& skin);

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

    // Rows: rand, %, fix; columns: active, inactive.
    juce::Colour fill[3][2], caption[3][2];

    JUCE_DECLARE_NON_COPYABLE (UIStepOnProbMode)
};
/** Binds a play-order button to its "playmode..." property. */
class PlayModeAttachment : public ValueButtonAttachment<UIPlayMode, UIPlayMode::Listener>
{
public:
    using ValueButtonAttachment::ValueButtonAttachment;
    void playModeChanged (int v) override { widgetChanged (v); }
};

/** Binds the probability-mode button to "stepon_prob_mode". */
class StepProbModeAttachment
    : public ValueButtonAttachment<UIStepOnProbMode, UIStepOnProbMode::StepProbModeListener>
{
public:
    using ValueButtonAttachment::ValueButtonAttachment;
    void stepProbModeChanged (int v) override { widgetChanged (v); }
};
} // namespace varnix
