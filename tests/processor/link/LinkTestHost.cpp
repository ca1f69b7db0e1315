#include "platform/HostExecutable.h"

// The host kind is taken once per process, on first use: these tests run as if Live
// had loaded the plug-in, so the override is in place before any processor exists.
namespace
{
const bool runsInLive = []
{
    platform::setHostExecutableOverride (
        "C:/ProgramData/Ableton/Live 11 Suite/Program/Ableton Live 11 Suite.exe");
    return true;
}();
} // namespace
