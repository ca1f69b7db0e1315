#include "platform/CrashHandler.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <unistd.h>

// Installing the handler changes the signal handlers of the whole process (and JUCE
// then ends it with SIGKILL), so every test that installs one does so in a child
// process of its own.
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
} // namespace

TEST (PlatformCrashHandler, NothingIsInstalledWhileDisabled)
{
    platform::setCrashHandlerDisabled (true);
    EXPECT_FALSE (platform::installCrashHandler (&firstCallback));
    EXPECT_FALSE (platform::isCrashHandlerInstalled());
    platform::setCrashHandlerDisabled (false);
}

TEST (PlatformCrashHandler, TheEnvironmentVariableKeepsItOut)
{
    ::setenv (platform::noCrashHandlerVariable, "1", 1);
    EXPECT_FALSE (platform::installCrashHandler (&firstCallback));
    EXPECT_FALSE (platform::isCrashHandlerInstalled());
    ::unsetenv (platform::noCrashHandlerVariable);
}

TEST (PlatformCrashHandler, TheFirstCallbackStaysForTheWholeProcess)
{
    GTEST_FLAG_SET (death_test_style, "threadsafe");

    EXPECT_EXIT (
        {
            ::unsetenv (platform::noCrashHandlerVariable);
            if (!platform::installCrashHandler (&firstCallback) ||
                !platform::installCrashHandler (&secondCallback) || !platform::isCrashHandlerInstalled())
                std::_Exit (3);
            std::raise (SIGSEGV);
        },
        ::testing::KilledBySignal (SIGKILL), "crash seen by the first callback");
}
