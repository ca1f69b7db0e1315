#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <cstdint>

namespace platform
{
/** What the process calls when it crashes: the hook passes the exception's information
    (EXCEPTION_POINTERS) on Windows and the signal's (its number, information and context,
    which describeCrash reads) elsewhere. */
using CrashCallback = void (*) (void* crashInfo);

/** Installs the crash callback.

    The hook is process-wide (an unhandled-exception filter on Windows; handlers of
    SIGFPE, SIGILL, SIGSEGV, SIGBUS, SIGABRT and SIGSYS elsewhere) while plug-in
    instances come and go: the first call installs it and later calls change nothing.
    The callback must need no plug-in instance, and since it runs in a process that has
    just crashed (a heap that may be broken, locks that may be held), it allocates nothing
    and takes no lock (writeCrashLog, describeCrash).

    The process belongs to the host: the callback runs once, for the first crash, and
    then the crash goes on to whatever was there before ours (the host's crash
    reporting, or the system's default), as if ours had never been there: on Linux the
    previous handler is called with the signal's own information and context (or the
    default action taken), on Windows our filter returns what the previous filter returns.

    Each call that returns true takes a use of the hook, which its caller gives back
    with releaseCrashHandler() when it goes. Every library of ours in the process (each
    bundle links this code) shares one hook: when the last use in the process is given
    back (and again when a library is unloaded), what was there before ours is put back, in
    whatever order the libraries' uses go; a host may unload the library afterwards, and a
    hook left pointing into it would crash the next crash report. Only when another hook
    was set over ours meanwhile does ours stay in its chain, forwarding without logging,
    and its library keeps itself loaded. A crash is logged once, by the library whose code
    faulted, or by one with a use when the fault lies in none of them.

    Nothing is installed while the hook is disabled: tests and sanitizer runs
    keep their own crash reporting (setCrashHandlerDisabled, or a non-empty
    environment variable VARNIX_NO_CRASH_HANDLER).

    Returns true when a callback is installed, by this call or an earlier one.
    Safe to call from any thread. */
bool installCrashHandler (CrashCallback callback);

/** Gives back a use that installCrashHandler took (see there). Safe to call from any
    thread; without a use taken it does nothing. */
void releaseCrashHandler() noexcept;

/** True while installCrashHandler's callback has a use taken in this library. */
bool isCrashHandlerInstalled() noexcept;

/** Keeps installCrashHandler from installing anything while set.
    For tests only. */
void setCrashHandlerDisabled (bool shouldBeDisabled) noexcept;

/** The crash's own text for the log line, in a buffer of this service (valid until the
    next call), formatted without allocating (the framework's stack walk allocates and can
    hang on a broken heap): on Windows the exception's code and address; elsewhere the
    signal, the instruction's and the fault's address and the stack's frames (each as its
    loaded object's name and offset), all on one line. crashInfo is what the hook hands the
    callback (nullptr: the frames alone). */
const char* describeCrash (void* crashInfo) noexcept;

/** Names the file a crash appends its line to, ahead of any crash: the path is put into
    the system's form in a buffer of this service, so that appendToCrashLogFile needs
    nothing at the crash. An empty path names none. Any thread. */
void setCrashLogFile (const juce::String& path);

/** Appends the bytes to the file setCrashLogFile named and flushes them to disk with the
    system's plain calls (CreateFileW, WriteFile, FlushFileBuffers; open, write, fsync):
    nothing allocated, no lock taken. False when no file is named or it cannot be
    written. For the crash callback. */
bool appendToCrashLogFile (const char* bytes, std::size_t numBytes) noexcept;

/** A local date and time, as a crash line is stamped. */
struct CrashTime
{
    int year = 1970, month = 1, day = 1, hour = 0, minute = 0, second = 0;
};

/** The local date and time of a wall-clock time (milliseconds since 1970, UTC) without
    allocating. */
CrashTime localCrashTime (std::int64_t millisSince1970) noexcept;

/** The environment variable that keeps the crash handler out of a process. */
inline constexpr const char* noCrashHandlerVariable = "VARNIX_NO_CRASH_HANDLER";
} // namespace platform
