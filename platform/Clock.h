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
} // namespace platform
