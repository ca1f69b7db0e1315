#pragma once

#include "installer/engine/InstallEngine.h"

namespace varnix::installer
{
/** The three parts the program carries: the Max device's archive, the plug-in
    bundle's archive and the quick-start guide, embedded when it is built. */
InstallPayload embeddedPayload();
} // namespace varnix::installer
