#include "platform/SystemCalls.h"

namespace platform::system
{
void installCrashHook (CrashCallback callback)
{
    // JUCE's unhandled-exception filter (SetUnhandledExceptionFilter), which passes the
    // exception's information on.
    juce::SystemStats::setApplicationCrashHandler (callback);
}
} // namespace platform::system
