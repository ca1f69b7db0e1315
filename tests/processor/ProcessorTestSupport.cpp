#include "platform/HostExecutable.h"

// The host kind is taken once per process, on first use. The processor tests
// run as if Live had loaded the plug-in, so the override is in place before any
// test (and any other code) asks for it. Tests of other hosts use the
// processor's own host-kind hook.
namespace
{
const bool runsInLive = []
{
    platform::setHostExecutableOverride (
        "C:/ProgramData/Ableton/Live 11 Suite/Program/Ableton Live 11 Suite.exe");
    return true;
}();
} // namespace
