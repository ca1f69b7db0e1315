// How long the thread that sets the Max device edition's "DeviceId" is held by the change:
// the processor as the plug-in builds it (an OscDeviceLink), on the thread that connects at
// once (JUCE's message thread, which built it), the parameter set as a host sets it. Each
// change moves the link to other ports, so every one rebinds the receiver and restarts its
// thread. Prints one line with the median, mean and longest time of the changes.
//
// A plain program rather than a Google Benchmark case, so that the Windows tree builds it
// too and it runs under Wine:
//   build/bench/link/varnix_device_id_bench [changes]
//   scripts/wine-run.sh build-windows/wine-prefix build-windows/bench/link/varnix_device_id_bench.exe
#include "maxlink/OscDeviceLink.h"
#include "platform/EnvironmentVariables.h"
#include "processor/VarnixAudioProcessor.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <numeric>
#include <vector>

int main (int argc, char* argv[])
{
    const int changes = argc > 1 ? juce::jmax (1, std::atoi (argv[1])) : 100;

    const juce::ScopedJuceInitialiser_GUI gui;
    const auto dataRoot = juce::File::getSpecialLocation (juce::File::tempDirectory)
                              .getChildFile ("varnix-device-id-bench-" + juce::Uuid().toString());
    (void)dataRoot.createDirectory();
    platform::setEnvironmentVariable ("VARNIX_DATA_ROOT", dataRoot.getFullPathName());

    {
        VarnixAudioProcessor processor (VarnixAudioProcessor::Edition::maxForLive,
                                      std::make_unique<varnix::OscDeviceLink>());
        auto* parameter = processor.getParameterState().getParameter ("deviceid");

        if (parameter == nullptr)
        {
            std::fprintf (stderr, "no deviceid parameter\n");
            return 1;
        }

        // Ids of their own (ports 2 * id + the first port and the one above), each
        // different from the one before; the first change is not timed.
        auto setId = [&] (int id) { parameter->setValueNotifyingHost (parameter->convertTo0to1 ((float)id)); };
        setId (600);

        std::vector<double> millis;

        for (int i = 0; i < changes; ++i)
        {
            const auto start = std::chrono::steady_clock::now();
            setId (601 + i % 300);
            millis.push_back (std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - start).count());
        }

        auto sorted = millis;
        std::sort (sorted.begin(), sorted.end());
        const double median = sorted.size() % 2 != 0 ? sorted[sorted.size() / 2]
                                                     : (sorted[sorted.size() / 2 - 1] + sorted[sorted.size() / 2]) / 2.0;
        const double mean = std::accumulate (millis.begin(), millis.end(), 0.0) / (double)millis.size();

        std::printf ("DEVICEID_CHANGES changes=%d median_ms=%.3f mean_ms=%.3f max_ms=%.3f total_ms=%.1f\n", changes,
                     median, mean, sorted.back(), std::accumulate (millis.begin(), millis.end(), 0.0));
        std::fflush (stdout);
    }

    (void)dataRoot.deleteRecursively();
    return 0;
}
