// A second instance of the plug-in freed on a worker thread while the UI of the first is
// open, the host's UI thread waiting for the worker (varnix_lv2_host --free-on-worker).
#pragma once

#include "Lv2HostUi.h"

#include <lilv/lilv.h>
#include <lv2/core/lv2.h>

#include <ostream>

namespace lv2host
{
/** Makes and activates another instance of the plug-in on this thread (the host's UI
    thread), then deactivates and frees it on a worker thread while this one waits for the
    worker as a host's UI thread does: without running the UI's idle calls, up to
    waitMilliseconds. Only if the worker is not done by then does it idle the UI until it is.
    Prints "FREE_ON_WORKER sample=S ui_open=0|1 idle_needed=0|1 waited_ms=T".
    False where the instance cannot be made. */
bool freeInstanceOnWorker (const LilvPlugin* plugin, double sampleRate, const LV2_Feature* const* features,
                           PluginUi& ui, long long sample, int waitMilliseconds, std::ostream& out);
} // namespace lv2host
