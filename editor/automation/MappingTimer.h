#pragma once

#include <juce_events/juce_events.h>

#include <cstdint>

namespace varnix
{
/** A millisecond countdown base: a 100 ms timer that tells its owner how long ago it was
    started, by the wall clock (platform::currentTimeMillis, which tests set). A component
    runs it beside its other timers; the automation row counts its learn down with it and
    the mapping table cell its mapping. Message thread only. */
class MappingTimer : public juce::Timer
{
public:
    ~MappingTimer() override { juce::Timer::stopTimer(); }

    /** Stamps the wall clock now and starts the 100 ms ticks; a running count restarts
        from the new stamp. The owner stops it with MappingTimer::stopTimer. */
    void startMappingTimer();

    /** Each tick: the milliseconds since the start (0 when the timer is not running). */
    void timerCallback() override;

    virtual void mappingTimerCallback (std::int64_t elapsedMilliseconds) = 0;

    std::int64_t getMappingStartStamp() const noexcept { return startStamp; }

    static constexpr int tickMilliseconds = 100;

private:
    std::int64_t startStamp = 0;
};
} // namespace varnix
