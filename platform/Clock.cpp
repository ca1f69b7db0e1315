/*
 * Provides two clocks, the system's date and a steady counter, each with an atomic that can
 * replace its reading. A reader loads that atomic once and asks the real clock only when it holds
 * the value reserved for no override.
 */
#include "platform/Clock.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <limits>

namespace platform
{
namespace
{
    constexpr std::int64_t noOverride = std::numeric_limits<std::int64_t>::min();
    std::atomic<std::int64_t> timeOverride { noOverride }; // written by tests, read by any thread

    // A NaN stands for no override: no counter value is one.
    std::atomic<double> steadyOverride { std::numeric_limits<double>::quiet_NaN() }; // written by tests, read by any thread
} // namespace

std::int64_t currentTimeMillis() noexcept
{
    const auto overridden = timeOverride.load (std::memory_order_relaxed);
    if (overridden != noOverride)
        return overridden;

    using namespace std::chrono;
    return duration_cast<milliseconds> (system_clock::now().time_since_epoch()).count();
}

void setTimeOverrideMillis (std::int64_t millisSince1970) noexcept
{
    // The lowest value is reserved for no override, so a request for it is stored one higher and
    // still fixes the time.
    timeOverride.store (millisSince1970 == noOverride ? noOverride + 1 : millisSince1970,
                        std::memory_order_relaxed);
}

void clearTimeOverride() noexcept
{
    timeOverride.store (noOverride, std::memory_order_relaxed);
}

double steadyTimeMillis() noexcept
{
    const auto overridden = steadyOverride.load (std::memory_order_relaxed);
    if (!std::isnan (overridden))
        return overridden;

    using namespace std::chrono;
    return duration<double, std::milli> (steady_clock::now().time_since_epoch()).count();
}

void setSteadyTimeOverrideMillis (double millis) noexcept
{
    // A NaN would read as no override, so it is stored as 0 and the counter still stands still.
    steadyOverride.store (std::isnan (millis) ? 0.0 : millis, std::memory_order_relaxed);
}

void clearSteadyTimeOverride() noexcept
{
    steadyOverride.store (std::numeric_limits<double>::quiet_NaN(), std::memory_order_relaxed);
}
} // namespace platform
