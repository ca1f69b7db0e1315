#pragma once

namespace platform
{
/** How long JUCE's vertical-blank thread on Windows (juce_win32_Windowing.cpp, changed by
    patches/juce-7.0.5/juce_win32_Windowing.cpp.patch) sleeps after one wait for the
    display's vertical blank, before it dispatches the repaints of the windows on that
    display. Kept here, apart from the framework's file, so that a test can check it.

    - The wait failed (an output that cannot wait, as Wine's, whose WaitForVBlank is a
      stub): 16 ms, so that the windows still repaint about 60 times a second.
    - The wait succeeded but returned within a millisecond (a display that is asleep or
      switched off, some remote sessions): 1 ms. Without it the thread, at the highest
      priority, spins and dispatches without end.
    - Otherwise the wait was a real one: none.

    millisTheWaitTook is how long the wait took; JUCE's thread asks after every wait and
    dispatches after the sleep in every case. */
inline int vblankSleepMillis (bool waitSucceeded, double millisTheWaitTook) noexcept
{
    constexpr int withoutVBlankMillis = 16;
    constexpr double shortestVBlankMillis = 1.0;
    constexpr int afterQuickReturnMillis = 1;

    if (!waitSucceeded)
        return withoutVBlankMillis;

    // Also a clock that went back or a NaN: nothing says a real wait happened.
    if (!(millisTheWaitTook >= shortestVBlankMillis))
        return afterQuickReturnMillis;

    return 0;
}
} // namespace platform
