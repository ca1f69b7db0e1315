#pragma once

namespace platform
{
/** What the process calls when it crashes: JUCE passes the platform's
    exception information on Windows and the signal number elsewhere. */
using CrashCallback = void (*) (void* crashInfo);

/** Installs the crash callback.

    The hook is process-wide (JUCE's unhandled-exception filter on Windows; handlers of
    SIGFPE, SIGILL, SIGSEGV, SIGBUS, SIGABRT and SIGSYS elsewhere) while plug-in
    instances come and go, so it is installed once per process: the first call
    installs it and later calls change nothing. The callback must therefore need no
    plug-in instance.

    The process belongs to the host: after the callback has run, the signal handlers
    that were there before ours (the host's crash reporting, or the default action)
    are put back and the signal is raised again, so they run as if ours had never
    been there.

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
