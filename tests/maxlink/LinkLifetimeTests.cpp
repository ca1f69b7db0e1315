// Links made, moved between ports and destroyed on several threads at once, while a device
// sends to the ports they hold and give up: every destructor ends, and each port is free
// again once its link is gone. A host that unloads the plug-in waits for these destructors.

#include "LinkTestSupport.h"

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <thread>

namespace varnix::test
{
namespace
{
    constexpr int numThreads = 8;
    constexpr int roundsPerThread = 12;
    constexpr int idsPerThread = 3;
    constexpr float firstId = 400.0f;

    OscDeviceLink::Ports portsOf (int thread, int n)
    {
        return OscDeviceLink::portsForDeviceId (firstId + (float)(thread * idsPerThread + n % idsPerThread));
    }

    /** What each thread reached, for the report should one hang. */
    struct Progress
    {
        std::atomic<int> round { 0 };
        std::atomic<int> step { 0 };
    };

    enum Step
    {
        making = 1,
        changing,
        destroying,
        checkingPorts,
        finished
    };

    /** One thread's rounds: a link connected, moved over its thread's ids (back to the one it
        left now and then), disconnected and connected again, then destroyed at once after a
        change, its receiver woken and not yet changed over. Meanwhile the device side sends to
        every port of the thread, also to ports no one holds (the sockets then get the
        "port unreachable" answers a Windows socket reports on its next read). */
    ::testing::AssertionResult runRounds (int thread, Progress& progress)
    {
        std::atomic<bool> stop { false };
        std::thread device (
            [&]
            {
                juce::DatagramSocket socket (false);
                (void)socket.bindToPort (0, LinkMessage::host);
                const char datagram[] = "/varnix\0,ss\0\0values\0\0noise\0\0\0";

                for (int n = 0; !stop.load(); ++n)
                {
                    (void)socket.write (LinkMessage::host, portsOf (thread, n).receive, datagram, (int)sizeof (datagram) - 1);
                    std::this_thread::sleep_for (std::chrono::microseconds (200));
                }
            });

        auto result = ::testing::AssertionSuccess();

        for (int round = 0; round < roundsPerThread && result; ++round)
        {
            progress.round = round;
            progress.step = making;
            auto link = std::make_unique<OscDeviceLink>();

            progress.step = changing;
            const int changes = 1 + round % 4;

            for (int c = 0; c < changes && result; ++c)
            {
                const auto ports = portsOf (thread, round + c);

                if (!link->connect (ports.send, ports.receive))
                    result = ::testing::AssertionFailure() << "thread " << thread << " round " << round
                                                           << ": no connection on port " << ports.receive;
                else
                    link->sendMessage ("values", "change", c);
            }

            if (round % 3 == 1)
            {
                link->disconnect();
                const auto ports = portsOf (thread, round);

                if (!link->connect (ports.send, ports.receive))
                    result = ::testing::AssertionFailure() << "thread " << thread << " round " << round
                                                           << ": no connection after a disconnect";
            }

            if (round % 2 == 0)
            {
                // Destroyed right after a change: the receiver has a change pending.
                const auto ports = portsOf (thread, round + changes);
                (void)link->connect (ports.send, ports.receive);
            }

            progress.step = destroying;
            link.reset();

            // Every port of the thread is free again: the receiver closed its sockets before
            // the destructor returned.
            progress.step = checkingPorts;

            for (int n = 0; n < idsPerThread && result; ++n)
            {
                juce::DatagramSocket probe (false);
                probe.setEnablePortReuse (false);

                if (!probe.bindToPort (portsOf (thread, n).receive, LinkMessage::host))
                    result = ::testing::AssertionFailure() << "thread " << thread << " round " << round << ": port "
                                                           << portsOf (thread, n).receive << " still held";
            }
        }

        progress.step = finished;
        stop = true;
        device.join();
        return result;
    }
} // namespace

TEST (LinkLifetimeTest, LinksMovedAndDestroyedOnEightThreadsAllEndAndFreeTheirPorts)
{
    const juce::ScopedJuceInitialiser_GUI juceInitialiser;

    std::array<Progress, numThreads> progress;
    std::vector<std::future<::testing::AssertionResult>> results;

    for (int t = 0; t < numThreads; ++t)
        results.push_back (std::async (std::launch::async, [t, &progress] { return runRounds (t, progress[(size_t)t]); }));

    // A destructor that never returns cannot be joined: after a minute (the rounds take well
    // under a second) the test reports where each thread is and ends the program.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes (1);

    for (int t = 0; t < numThreads; ++t)
    {
        if (results[(size_t)t].wait_until (deadline) != std::future_status::ready)
        {
            for (int u = 0; u < numThreads; ++u)
                std::fprintf (stderr, "thread %d: round %d, step %d\n", u, progress[(size_t)u].round.load(),
                              progress[(size_t)u].step.load());

            ADD_FAILURE() << "a thread did not finish its rounds within a minute (step 3: the link's destructor)";
            std::fflush (nullptr);
            std::_Exit (EXIT_FAILURE);
        }
    }

    for (auto& result : results)
        EXPECT_TRUE (result.get());
}
} // namespace varnix::test
