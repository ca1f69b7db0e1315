#include "Lv2HostWorkerFree.h"

#include <chrono>
#include <future>
#include <thread>

namespace lv2host
{
bool freeInstanceOnWorker (const LilvPlugin* plugin, double sampleRate, const LV2_Feature* const* features,
                           PluginUi& ui, long long sample, int waitMilliseconds, std::ostream& out)
{
    LilvInstance* instance = lilv_plugin_instantiate (plugin, sampleRate, features);
    if (instance == nullptr)
        return false;
    lilv_instance_activate (instance);

    std::promise<void> freed;
    auto done = freed.get_future();
    const auto start = std::chrono::steady_clock::now();
    std::thread worker ([instance, &freed]
    {
        lilv_instance_deactivate (instance);
        lilv_instance_free (instance);
        freed.set_value();
    });

    // The UI thread waits for the worker, running no idle call of the open UI.
    bool idleNeeded = false;
    if (done.wait_for (std::chrono::milliseconds (waitMilliseconds)) != std::future_status::ready)
    {
        // The free waits for this thread: only the UI's idle calls let it finish.
        idleNeeded = true;
        while (done.wait_for (std::chrono::milliseconds (1)) != std::future_status::ready)
            ui.idle();
    }
    const auto waited = std::chrono::duration_cast<std::chrono::milliseconds> (std::chrono::steady_clock::now() - start);
    worker.join();

    out << "FREE_ON_WORKER sample=" << sample << " ui_open=" << (ui.isOpen() ? 1 : 0)
        << " idle_needed=" << (idleNeeded ? 1 : 0) << " waited_ms=" << waited.count() << "\n";
    return true;
}
} // namespace lv2host
