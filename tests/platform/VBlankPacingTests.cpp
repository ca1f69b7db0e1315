#include "platform/VBlankPacing.h"

#include <gtest/gtest.h>

#include <limits>

// The framework's vertical-blank thread on Windows sleeps after a wait that failed or
// returned at once, and not after a real one.
TEST (VBlankPacing, SleepsAfterAFailedOrQuickWaitOnly)
{
    struct Row
    {
        const char* what;
        bool waitSucceeded;
        double millisTheWaitTook;
        int sleepMillis;
    };

    const Row rows[] = {
        { "a failed wait (Wine)", false, 16.7, 16 },
        { "a failed wait at once", false, 0.0, 16 },
        { "a 60 Hz vertical blank", true, 16.7, 0 },
        { "a 240 Hz vertical blank", true, 4.2, 0 },
        { "exactly a millisecond", true, 1.0, 0 },
        { "a display that is asleep: at once", true, 0.0, 1 },
        { "a display that is asleep: almost at once", true, 0.999, 1 },
        { "a clock that went back", true, -5.0, 1 },
        { "no time known", true, std::numeric_limits<double>::quiet_NaN(), 1 },
    };

    for (const auto& row : rows)
        EXPECT_EQ (platform::vblankSleepMillis (row.waitSucceeded, row.millisTheWaitTook), row.sleepMillis) << row.what;
}
