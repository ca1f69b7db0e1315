#include "platform/SystemCalls.h"

#include <atomic>
#include <csignal>
#include <cstring>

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
} // namespace platform::system
