/*
 * Measures elapsed time from a wall-clock stamp instead of counting ticks, so late ticks do not
 * make the count drift.
 */
#include "editor/automation/MappingTimer.h"

#include "platform/Clock.h"

namespace varnix
{
void MappingTimer::startMappingTimer()
{
    startStamp = platform::currentTimeMillis();
    juce::Timer::startTimer (tickMilliseconds);
}

void MappingTimer::timerCallback()
{
    const auto elapsed = juce::Timer::isTimerRunning() ? platform::currentTimeMillis() - startStamp : 0;
    mappingTimerCallback (elapsed);
}
} // namespace varnix
