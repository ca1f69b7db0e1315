// What SharedModule does the same way on every system; opening, finding and entering are
// in HostSystemLinux.cpp and HostSystemWindows.cpp.

#include "tools/host/HostSystem.h"

namespace host
{
SharedModule::~SharedModule()
{
    close();
}

void SharedModule::leave()
{
    // Both systems' exit functions (ModuleExit, ExitDll) take nothing.
    using ExitFunction = bool (*)();
    if (auto exit = reinterpret_cast<ExitFunction> (find (exitName())))
        exit();
}
} // namespace host
