/*
 * Checks the wall clock and the steady counter, each first as it really runs and then held by a
 * scoped override, which must give the real time back when it ends.
 */
#include "platform/Clock.h"

#include <gtest/gtest.h>

#include <chrono>

TEST (PlatformClock, ReportsMillisecondsSince1970)
{
    using namespace std::chrono;
    const auto before = duration_cast<milliseconds> (system_clock::now().time_since_epoch()).count();
    const auto now = platform::currentTimeMillis();
    const auto after = duration_cast<milliseconds> (system_clock::now().time_since_epoch()).count();

    // Equality is allowed, as the readings may fall into the same millisecond.
    EXPECT_LE (before, now);
    EXPECT_LE (now, after);
    EXPECT_GT (now, 1600000000000LL); // after September 2020
}

TEST (PlatformClock, OverrideIsReturnedUntilCleared)
{
    {
        platform::ScopedTimeOverride fixed (123456789);
        EXPECT_EQ (platform::currentTimeMillis(), 123456789);
        EXPECT_EQ (platform::currentTimeMillis(), 123456789);

        // Zero is a time like any other here and does not mean that the override is off.
        platform::setTimeOverrideMillis (0);
        EXPECT_EQ (platform::currentTimeMillis(), 0);
    }
    EXPECT_GT (platform::currentTimeMillis(), 1600000000000LL);
}

TEST (PlatformClock, TheSteadyCounterNeverGoesBackAndCanBeHeldAndMovedOn)
{
    const auto first = platform::steadyTimeMillis();
    const auto second = platform::steadyTimeMillis();
    EXPECT_LE (first, second);

    {
        platform::ScopedSteadyTimeOverride held (5000.0);
        EXPECT_EQ (platform::steadyTimeMillis(), 5000.0);
        held.advance (4999.5);
        // 5000 + 4999.5 is exact in a double, so comparing for equality is sound.
        EXPECT_EQ (platform::steadyTimeMillis(), 9999.5);
        // The wall clock is not held with it.
        EXPECT_GT (platform::currentTimeMillis(), 1600000000000LL);
    }
    // The counter must not have fallen behind a reading taken before it was held.
    EXPECT_GE (platform::steadyTimeMillis(), second);
    EXPECT_NE (platform::steadyTimeMillis(), 9999.5);
}
