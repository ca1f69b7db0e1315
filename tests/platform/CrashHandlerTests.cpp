#include "platform/CrashHandler.h"

#include "platform/EnvironmentVariables.h"

#include <gtest/gtest.h>

namespace
{
void unusedCallback (void*) {}
} // namespace

TEST (PlatformCrashHandler, NothingIsInstalledWhileDisabled)
{
    platform::setCrashHandlerDisabled (true);
    EXPECT_FALSE (platform::installCrashHandler (&unusedCallback));
    EXPECT_FALSE (platform::isCrashHandlerInstalled());
    platform::setCrashHandlerDisabled (false);
}

TEST (PlatformCrashHandler, TheEnvironmentVariableKeepsItOut)
{
    const platform::ScopedEnvironmentVariable noHandler (platform::noCrashHandlerVariable, "1");
    EXPECT_FALSE (platform::installCrashHandler (&unusedCallback));
    EXPECT_FALSE (platform::isCrashHandlerInstalled());
}

// The Linux form: signal handlers, which the tests below play through. Windows has
// the framework's unhandled-exception filter instead.
#if !JUCE_WINDOWS

#include <csignal>
#include <cstdlib>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

// Installing the handler changes the signal handlers of the whole process, so every test
// that installs one does so in a child process of its own (a death test run as a fresh
// process, so that nothing installed by an earlier test is inherited).
namespace
{
void writeToStandardError (const char* text)
{
    const auto length = std::char_traits<char>::length (text);
    [[maybe_unused]] const auto written = ::write (2, text, length);
}

void firstCallback (void*)
{
    writeToStandardError ("crash seen by the first callback\n");
}

void secondCallback (void*)
{
    writeToStandardError ("crash seen by the second callback\n");
}

int signalSeenByCallback = 0;

void recordingCallback (void* info)
{
    // The crash's text names the signal ("signal 11 (SIGSEGV) ...").
    const char* text = platform::describeCrash (info);
    signalSeenByCallback = std::strncmp (text, "signal ", 7) == 0 ? std::atoi (text + 7) : -1;
    writeToStandardError ("crash logged\n");
}

/** A host's own crash handling, installed before the plug-in loads: it reports and ends
    the process with an exit code of its own. */
void hostHandler (int signalNumber)
{
    writeToStandardError (signalNumber == signalSeenByCallback ? "host handler after the log, same signal\n"
                                                               : "host handler, signal not seen by the log\n");
    std::_Exit (42);
}

const void* expectedFaultAddress = nullptr;

void hostSigInfoHandler (int signalNumber, siginfo_t* info, void*)
{
    // The fault's own information reaches the host's handler, not one a raise made.
    if (expectedFaultAddress != nullptr && (info == nullptr || info->si_addr != expectedFaultAddress))
        writeToStandardError ("host handler without the fault's information\n");
    hostHandler (signalNumber);
}

void installHostHandler (int signalNumber, bool withSigInfo)
{
    struct sigaction action;
    std::memset (&action, 0, sizeof (action));
    sigemptyset (&action.sa_mask);
    if (withSigInfo)
    {
        action.sa_sigaction = hostSigInfoHandler;
        action.sa_flags = SA_SIGINFO;
    }
    else
    {
        action.sa_handler = hostHandler;
    }
    ::sigaction (signalNumber, &action, nullptr);
}

[[noreturn]] void crashWith (int signalNumber, bool realFault)
{
    if (realFault && signalNumber == SIGSEGV)
    {
        // A real fault, not a raised signal: the handler returns into the faulting
        // instruction, which must then meet the restored handler.
        volatile int* nowhere = reinterpret_cast<volatile int*> (0x10);
        expectedFaultAddress = const_cast<int*> (nowhere);
        *nowhere = 1;
    }
    std::raise (signalNumber);
    std::_Exit (3);
}
} // namespace

TEST (PlatformCrashHandler, TheFirstCallbackStaysForTheWholeProcess)
{
    GTEST_FLAG_SET (death_test_style, "threadsafe");

    // Without a handler before ours, the process ends by the signal itself (the default
    // action), not by one of our choosing.
    EXPECT_EXIT (
        {
            platform::removeEnvironmentVariable (platform::noCrashHandlerVariable);
            if (!platform::installCrashHandler (&firstCallback) ||
                !platform::installCrashHandler (&secondCallback) || !platform::isCrashHandlerInstalled())
                std::_Exit (3);
            std::raise (SIGSEGV);
        },
        ::testing::KilledBySignal (SIGSEGV), "crash seen by the first callback");
}

struct HandOnCase
{
    const char* name;
    int signalNumber;
    bool realFault;
    bool hostUsesSigInfo;
};

std::ostream& operator<< (std::ostream& stream, const HandOnCase& c)
{
    return stream << c.name;
}

class CrashHandlerHandsOn : public ::testing::TestWithParam<HandOnCase>
{
};

TEST_P (CrashHandlerHandsOn, AHandlerInstalledBeforeOursRunsAfterOurLog)
{
    GTEST_FLAG_SET (death_test_style, "threadsafe");
    const auto c = GetParam();

    EXPECT_EXIT (
        {
            platform::removeEnvironmentVariable (platform::noCrashHandlerVariable);
            installHostHandler (c.signalNumber, c.hostUsesSigInfo);
            if (!platform::installCrashHandler (&recordingCallback))
                std::_Exit (3);
            crashWith (c.signalNumber, c.realFault);
        },
        ::testing::ExitedWithCode (42), "crash logged\nhost handler after the log, same signal\n");
}

TEST_P (CrashHandlerHandsOn, WithoutAHandlerBeforeOursTheDefaultActionEndsTheProcess)
{
    GTEST_FLAG_SET (death_test_style, "threadsafe");
    const auto c = GetParam();

    EXPECT_EXIT (
        {
            platform::removeEnvironmentVariable (platform::noCrashHandlerVariable);
            // A signal ignored before ours does not let the crash run on.
            if (c.signalNumber == SIGBUS)
                std::signal (SIGBUS, SIG_IGN);
            if (!platform::installCrashHandler (&recordingCallback))
                std::_Exit (3);
            crashWith (c.signalNumber, c.realFault);
        },
        ::testing::KilledBySignal (c.signalNumber), "crash logged\n");
}

INSTANTIATE_TEST_SUITE_P (
    Signals, CrashHandlerHandsOn,
    ::testing::Values (HandOnCase { "a real segmentation fault", SIGSEGV, true, false },
                       HandOnCase { "a raised SIGSEGV to a sigaction handler", SIGSEGV, false, true },
                       HandOnCase { "an abort", SIGABRT, false, false },
                       HandOnCase { "a bus error", SIGBUS, false, true },
                       HandOnCase { "a floating-point exception", SIGFPE, false, false }),
    [] (const auto& info) { return std::to_string (info.index); });

#endif

#if !JUCE_WINDOWS
namespace
{
struct sigaction replacedByHostOverOurs;

void hostHandlerOverOurs (int signalNumber, siginfo_t* info, void* context)
{
    writeToStandardError ("host handler over ours\n");
    replacedByHostOverOurs.sa_sigaction (signalNumber, info, context);
}

bool hostHandlerIsTheProcesss (int signalNumber)
{
    struct sigaction current;
    ::sigaction (signalNumber, nullptr, &current);
    return (current.sa_flags & SA_SIGINFO) != 0 && current.sa_sigaction == hostSigInfoHandler;
}
} // namespace

// The last use given back: the host's handlers are the process's again (a host may unload the
// library next), and a crash then goes to the host alone, with nothing of ours logged.
TEST (PlatformCrashHandler, TheLastUseGivenBackPutsTheHostsHandlersBack)
{
    GTEST_FLAG_SET (death_test_style, "threadsafe");

    EXPECT_EXIT (
        {
            platform::removeEnvironmentVariable (platform::noCrashHandlerVariable);
            for (const int signalNumber : { SIGSEGV, SIGBUS, SIGABRT, SIGFPE, SIGILL, SIGSYS })
                installHostHandler (signalNumber, true);
            if (!platform::installCrashHandler (&recordingCallback) || !platform::installCrashHandler (&recordingCallback)
                || hostHandlerIsTheProcesss (SIGSEGV))
                std::_Exit (3);
            platform::releaseCrashHandler();
            if (hostHandlerIsTheProcesss (SIGSEGV) || !platform::isCrashHandlerInstalled())
                std::_Exit (4);
            platform::releaseCrashHandler();
            for (const int signalNumber : { SIGSEGV, SIGBUS, SIGABRT, SIGFPE, SIGILL, SIGSYS })
                if (!hostHandlerIsTheProcesss (signalNumber))
                    std::_Exit (5);
            crashWith (SIGSEGV, true);
        },
        ::testing::ExitedWithCode (42), "^host handler, signal not seen by the log\n$");
}

// A handler the host sets over ours calls ours in its chain: ours stays when the last use goes,
// forwarding without a log, and the library keeps itself loaded.
TEST (PlatformCrashHandler, AHandlerSetOverOursKeepsOursInItsChainWithoutALog)
{
    GTEST_FLAG_SET (death_test_style, "threadsafe");

    EXPECT_EXIT (
        {
            platform::removeEnvironmentVariable (platform::noCrashHandlerVariable);
            installHostHandler (SIGSEGV, true);
            if (!platform::installCrashHandler (&recordingCallback))
                std::_Exit (3);
            struct sigaction over;
            std::memset (&over, 0, sizeof (over));
            sigemptyset (&over.sa_mask);
            over.sa_sigaction = hostHandlerOverOurs;
            over.sa_flags = SA_SIGINFO;
            ::sigaction (SIGSEGV, &over, &replacedByHostOverOurs);
            platform::releaseCrashHandler();
            struct sigaction current;
            ::sigaction (SIGSEGV, nullptr, &current);
            if (current.sa_sigaction != hostHandlerOverOurs)
                std::_Exit (4);
            crashWith (SIGSEGV, true);
        },
        ::testing::ExitedWithCode (42), "^host handler over ours\nhost handler, signal not seen by the log\n$");
}
#endif
