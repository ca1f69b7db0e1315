#pragma once

#include <juce_events/juce_events.h>

namespace varnix
{
/** The editor's polling timer under a callback of its own name, so that the editor can
    run it beside its SequencerTimer (each is a juce::Timer base of its own). Start and
    stop it as UITimer::startTimer and UITimer::stopTimer. */
class UITimer : public juce::Timer
{
public:
    ~UITimer() override { stopTimer(); }

    virtual void uiTimerCallback() = 0;

private:
    void timerCallback() final { uiTimerCallback(); }
};
} // namespace varnix
