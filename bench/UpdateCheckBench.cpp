// How long an update check runs on once its deadline has passed: the time a stopped
// download takes to end (the framework's cancel, then the download thread leaving). The
// tests hold the steady counter and check only that the check then ends; the figure is
// measured here, against our own server on 127.0.0.1.
//   build/bench/varnix_bench --benchmark_filter=UpdateCheck

#include "platform/Clock.h"
#include "storage/UpdateCheck.h"
#include "tests/storage/LocalHttpServer.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <future>

namespace
{
void UpdateCheckEndsAfterItsDeadline (benchmark::State& state)
{
    ::setenv ("no_proxy", "127.0.0.1,localhost", 1);
    const auto dripping = state.range (0) != 0;
    storagetest::LocalHttpServer server;
    storagetest::LocalHttpServer::Reply reply { 200, "1.6.2\nand more\n" };
    if (dripping)
        reply.byteIntervalMs = 1000; // a body one byte a second
    else
        reply.silent = true; // no answer at all
    server.setReply ("/version.info", reply);
    const auto address = server.addressOf ("/version.info");
    const auto target = juce::File::createTempFile (".info");
    constexpr int deadlineMs = 1500;

    for (auto _ : state)
    {
        platform::ScopedSteadyTimeOverride clock;
        const auto requests = server.requestedPaths().size();
        juce::String error;
        const auto deadline = UpdateCheckDeadline::fromNow (deadlineMs);
        auto check = std::async (std::launch::async,
                                 [&] { return fetchUpdateVersion (address, target, error, deadline); });
        while (server.requestedPaths().size() <= requests)
            juce::Thread::sleep (1);

        const auto passed = std::chrono::steady_clock::now();
        clock.advance (deadlineMs);
        benchmark::DoNotOptimize (check.get());
        state.SetIterationTime (std::chrono::duration<double> (std::chrono::steady_clock::now() - passed).count());
    }
    target.deleteFile();
}
} // namespace

BENCHMARK (UpdateCheckEndsAfterItsDeadline)
    ->ArgName ("dripping")
    ->Arg (0)
    ->Arg (1)
    ->UseManualTime()
    ->Unit (benchmark::kMillisecond)
    ->Iterations (5);
