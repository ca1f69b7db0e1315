#pragma once

namespace platform
{
/** What the process calls when it crashes: JUCE passes the platform's
    exception information on Windows and the signal number elsewhere. */
using CrashCallback = void (*) (void* crashInfo);

/** Installs the crash callback through JUCE's application crash handler hook.

    The hook is process-wide (an unhandled-exception filter on Windows, signal
    handlers elsewhere) while plug-in instances come and go, so it is installed
    once per process: the first call installs it and later calls change
    nothing. The callback must therefore need no plug-in instance.

    Nothing is installed while the hook is disabled: tests and sanitizer runs
    keep their own crash reporting (setCrashHandlerDisabled, or a non-empty
    environment variable VARNIX_NO_CRASH_HANDLER).

    Returns true when a callback is installed, by this call or an earlier one.
    Safe to call from any thread. */
bool installCrashHandler (CrashCallback callback);

/** True once installCrashHandler has installed a callback in this process. */
bool isCrashHandlerInstalled() noexcept;

/** Keeps installCrashHandler from installing anything while set.
    For tests only. */
void setCrashHandlerDisabled (bool shouldBeDisabled) noexcept;

/** The environment variable that keeps the crash handler out of a process. */
inline constexpr const char* noCrashHandlerVariable = "VARNIX_NO_CRASH_HANDLER";
} // namespace platform
