#pragma once

#include <cstdint>

namespace platform
{
/** Wall-clock time in milliseconds since 1 January 1970 (UTC).
    Used for time stamps: MIDI learn countdowns, deferred device stores,
    export file names. Safe to call from any thread. */
std::int64_t currentTimeMillis() noexcept;

/** Makes currentTimeMillis() return a fixed value until the override is
    cleared. For tests only. */
void setTimeOverrideMillis (std::int64_t millisSince1970) noexcept;
void clearTimeOverride() noexcept;

/** Sets a fixed time for the lifetime of the object (tests). */
struct ScopedTimeOverride
{
    explicit ScopedTimeOverride (std::int64_t millisSince1970) noexcept { setTimeOverrideMillis (millisSince1970); }
    ~ScopedTimeOverride() { clearTimeOverride(); }
    ScopedTimeOverride (const ScopedTimeOverride&) = delete;
    ScopedTimeOverride& operator= (const ScopedTimeOverride&) = delete;
};

/** Milliseconds of a counter that never goes back and does not follow changes of the
    system's date (its zero is arbitrary): what deadlines and time-outs are measured with,
    the update check's among them. Safe to call from any thread. */
double steadyTimeMillis() noexcept;

/** Makes steadyTimeMillis() return a fixed value until the override is cleared; a test
    moves it on to pass a deadline. For tests only. */
void setSteadyTimeOverrideMillis (double millis) noexcept;
void clearSteadyTimeOverride() noexcept;

/** Stops the steady counter for the lifetime of the object, at its present value unless
    another is given; advance() moves it on (tests). */
class ScopedSteadyTimeOverride
{
public:
    ScopedSteadyTimeOverride() noexcept : ScopedSteadyTimeOverride (steadyTimeMillis()) {}
    explicit ScopedSteadyTimeOverride (double startMillis) noexcept : now (startMillis)
    {
        setSteadyTimeOverrideMillis (now);
    }
    ~ScopedSteadyTimeOverride() { clearSteadyTimeOverride(); }

    void advance (double millis) noexcept
    {
        now += millis;
        setSteadyTimeOverrideMillis (now);
    }
    double get() const noexcept { return now; }

    ScopedSteadyTimeOverride (const ScopedSteadyTimeOverride&) = delete;
    ScopedSteadyTimeOverride& operator= (const ScopedSteadyTimeOverride&) = delete;

private:
    double now;
};
} // namespace platform
