#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <map>
#include <vector>

namespace varnix
{
/** Remembers where the editor's named components were laid out at one UI scale and
    places them all again for another scale in one pass. Components that place
    themselves (NoResizeHandler) are skipped. Recorded components must outlive the
    scaler's use: it never checks that they still exist. */
class ComponentScaler
{
public:
    ComponentScaler() = default;

    /** The scale the components are laid out at now; called once, before recording. */
    void setScale (float scale);
    /** Records the current bounds of the parent's named children, once per parent. */
    void addComponent (juce::Component& parent);
    /** Places every recorded component for the new scale; nothing when it is the
        current one. */
    void rescale (float newScale);

    float getCurrentScale() const noexcept { return currentScale; }
    const std::map<juce::Component*, juce::Rectangle<int>>& getRecordedBounds() const noexcept
    {
        return recordedBounds;
    }

private:
    std::map<juce::Component*, juce::Rectangle<int>> recordedBounds;
    std::vector<juce::Component*> registeredParents;
    float currentScale = 1.0f;
    float recordedScale = 1.0f;
    float ratio = 1.0f;

    JUCE_DECLARE_NON_COPYABLE (ComponentScaler)
};

/** A timer with a callback of its own name, so that a component can run it beside
    other timers of its own: such a component starts and stops this one as
    SequencerTimer::startTimer and SequencerTimer::stopTimer. */
class SequencerTimer : public juce::Timer
{
public:
    ~SequencerTimer() override { stopTimer(); }

    virtual void sequencerTimerCallback() = 0;

private:
    void timerCallback() final { sequencerTimerCallback(); }
};
} // namespace varnix
