#include "platform/SystemCalls.h"

#include "platform/CrashLogPath.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <mutex>
#include <unistd.h>

namespace platform::system
{
namespace
{
    // A plug-in is a guest in the host's process: the host (or its crash reporter) may
    // have handlers of its own for these signals. Ours logs and then hands the signal to
    // whatever was there before, so the host's crash report and project recovery still
    // run and a crash the host causes is reported by the host too.
    constexpr int crashSignals[] { SIGFPE, SIGILL, SIGSEGV, SIGBUS, SIGABRT, SIGSYS };
    constexpr int crashSignalCount = (int)(sizeof (crashSignals) / sizeof (crashSignals[0]));

    CrashCallback crashCallback = nullptr;
    struct sigaction previousActions[crashSignalCount];
    std::atomic<bool> crashHandled { false };

    void restorePreviousHandlers()
    {
        for (int i = 0; i < crashSignalCount; ++i)
        {
            auto previous = previousActions[i];

            // An ignored crash signal would let a fault run on: the default ends the process.
            if ((previous.sa_flags & SA_SIGINFO) == 0 && previous.sa_handler == SIG_IGN)
                previous.sa_handler = SIG_DFL;

            ::sigaction (crashSignals[i], &previous, nullptr);
        }
    }

    void handleCrashSignal (int signalNumber)
    {
        // Only the first crash is logged; a second thread crashing meanwhile, or a fault
        // inside the log itself, goes straight on to the previous handlers.
        if (!crashHandled.exchange (true) && crashCallback != nullptr)
            crashCallback ((void*)(juce::pointer_sized_int)signalNumber);

        restorePreviousHandlers();

        // The signal is blocked while this handler runs: the raised one is delivered to the
        // restored handler as soon as this one returns. A fault returned from re-executes
        // the faulting instruction, which then meets the restored handler as well.
        ::raise (signalNumber);
    }
} // namespace

void installCrashHook (CrashCallback callback)
{
    crashCallback = callback;

    struct sigaction action;
    std::memset (&action, 0, sizeof (action));
    action.sa_handler = handleCrashSignal;
    sigemptyset (&action.sa_mask);
    // On the host's alternate stack if it set one up (a stack overflow leaves no room
    // on the thread's own stack).
    action.sa_flags = SA_ONSTACK;

    for (int i = 0; i < crashSignalCount; ++i)
        ::sigaction (crashSignals[i], &action, &previousActions[i]);
}

bool removeCrashHook() noexcept
{
    // The handlers stay for the process's lifetime.
    return false;
}
} // namespace platform::system

namespace platform
{
namespace
{
    // The backtrace's text with room for a deep stack; a longer one is cut.
    char crashText[32768];

    system::CrashLogPath<char, 4096> crashLogPath;
} // namespace

const char* describeCrash (void*) noexcept
{
    try
    {
        const auto backtrace = juce::SystemStats::getStackBacktrace();
        juce::String (backtrace).copyToUTF8 (crashText, sizeof (crashText));
    }
    catch (...)
    {
        crashText[0] = 0;
    }

    return crashText;
}

void setCrashLogFile (const juce::String& path)
{
    crashLogPath.set (path.toRawUTF8());
}

bool appendToCrashLogFile (const char* bytes, std::size_t numBytes) noexcept
{
    const auto* path = crashLogPath.get();

    if (path == nullptr)
        return false;

    const int descriptor = ::open (path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);

    if (descriptor < 0)
        return false;

    bool written = true;

    while (numBytes > 0)
    {
        const auto count = ::write (descriptor, bytes, numBytes);

        if (count < 0 && errno == EINTR)
            continue;

        if (count <= 0)
        {
            written = false;
            break;
        }

        bytes += count;
        numBytes -= (std::size_t)count;
    }

    ::fsync (descriptor);
    ::close (descriptor);
    return written;
}

CrashTime localCrashTime (std::int64_t millisSince1970) noexcept
{
    const auto seconds = (std::time_t)(millisSince1970 / 1000);
    std::tm fields {};
    CrashTime time;

    if (::localtime_r (&seconds, &fields) != nullptr)
        time = { fields.tm_year + 1900, fields.tm_mon + 1, fields.tm_mday, fields.tm_hour, fields.tm_min, fields.tm_sec };

    return time;
}
} // namespace platform
