// The framework's start-up as a plug-in's instances meet it: every instance (its factory
// call, component, controller, editor) holds a juce::ScopedJuceInitialiser_GUI, made and
// dropped on whatever thread the host uses, several at the same moment. The message manager
// must live exactly while one of them does. And the audio thread asks whether it is the
// message thread (a block rendered there queues its listener calls) while a host moves that
// thread: the answer comes without JUCE's lock and without touching the message manager.
// In the ThreadSanitizer tree, a race in either is a failure.

#include "processor/ProcessorEvents.h"
#include "platform/EnvironmentVariables.h"
#include "platform/SpecialFolders.h"
#include "processor/VarnixAudioProcessor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace varnix::test
{
namespace
{
/** Lets a group of threads pass only together, as often as asked. */
class Barrier
{
public:
    explicit Barrier (int threadsToWaitFor) : count (threadsToWaitFor) {}

    void arriveAndWait()
    {
        std::unique_lock<std::mutex> guard (lock);
        const auto generation = passes;

        if (++arrived == count)
        {
            arrived = 0;
            ++passes;
            changed.notify_all();
            return;
        }

        changed.wait (guard, [&] { return passes != generation; });
    }

private:
    const int count;
    std::mutex lock;
    std::condition_variable changed;
    int arrived = 0;
    long passes = 0;
};
} // namespace

TEST (JuceStartUp, InitialisersMadeAndDroppedOnEightThreadsAtOnceKeepTheMessageManagerExactlyWhileOneLives)
{
    ASSERT_EQ (juce::MessageManager::getInstanceWithoutCreating(), nullptr) << "a test before left one";

    constexpr int threads = 8;
    constexpr int rounds = 40;
    Barrier barrier (threads);
    std::atomic<int> missing { 0 };
    std::atomic<int> different { 0 };
    std::atomic<juce::MessageManager*> seen { nullptr };
    std::vector<std::thread> workers;

    for (int t = 0; t < threads; ++t)
        workers.emplace_back (
            [&, t]
            {
                for (int round = 0; round < rounds; ++round)
                {
                    // All made at once...
                    barrier.arriveAndWait();
                    auto initialiser = std::make_unique<juce::ScopedJuceInitialiser_GUI>();
                    auto* manager = juce::MessageManager::getInstanceWithoutCreating();

                    if (manager == nullptr)
                        ++missing;

                    barrier.arriveAndWait();

                    // ...one message manager for all of them...
                    juce::MessageManager* expected = nullptr;
                    if (!seen.compare_exchange_strong (expected, manager) && expected != manager)
                        ++different;

                    // ...and half dropped while the other half are made again, at once.
                    barrier.arriveAndWait();
                    if ((t + round) % 2 == 0)
                    {
                        initialiser.reset();
                        initialiser = std::make_unique<juce::ScopedJuceInitialiser_GUI>();
                    }
                    else
                    {
                        initialiser.reset();
                    }

                    barrier.arriveAndWait();
                    if (initialiser != nullptr && juce::MessageManager::getInstanceWithoutCreating() == nullptr)
                        ++missing;

                    barrier.arriveAndWait();
                    initialiser.reset();
                    barrier.arriveAndWait();

                    if (t == 0)
                    {
                        // All dropped: the count is back at none, the manager gone.
                        if (juce::MessageManager::getInstanceWithoutCreating() != nullptr)
                            ++missing;

                        seen = nullptr;
                    }

                    barrier.arriveAndWait();
                }
            });

    for (auto& worker : workers)
        worker.join();

    EXPECT_EQ (missing.load(), 0) << "a live initialiser without a message manager, or one left behind";
    EXPECT_EQ (different.load(), 0) << "two message managers at once";
    EXPECT_EQ (juce::MessageManager::getInstanceWithoutCreating(), nullptr);
}

TEST (JuceStartUp, TheAudioThreadTellsWhetherItIsTheMessageThreadWhileAHostMovesThatThread)
{
    const juce::ScopedJuceInitialiser_GUI initialiser;
    auto* manager = juce::MessageManager::getInstance();
    std::atomic<bool> moving { true };
    std::atomic<int> wrongAnswers { 0 };

    // Two host threads take the message thread in turn (a host attaching its run loop,
    // the plug-in's own message thread starting again).
    std::vector<std::thread> hosts;
    for (int h = 0; h < 2; ++h)
        hosts.emplace_back (
            [&]
            {
                for (int i = 0; i < 2000; ++i)
                    manager->setCurrentThreadAsMessageThread();
            });

    // The audio thread is never the message thread.
    std::thread audio (
        [&]
        {
            while (moving.load())
                if (ProcessorEvents::isOnMessageManagerThread())
                    ++wrongAnswers;
        });

    for (auto& host : hosts)
        host.join();

    moving = false;
    audio.join();
    EXPECT_EQ (wrongAnswers.load(), 0);

    manager->setCurrentThreadAsMessageThread();
    EXPECT_TRUE (ProcessorEvents::isOnMessageManagerThread());
    bool elsewhere = true;
    std::thread ([&] { elsewhere = ProcessorEvents::isOnMessageManagerThread(); }).join();
    EXPECT_FALSE (elsewhere);
}

TEST (JuceStartUp, WithoutAMessageManagerNoThreadIsTheMessageThread)
{
    ASSERT_EQ (juce::MessageManager::getInstanceWithoutCreating(), nullptr);
    EXPECT_FALSE (ProcessorEvents::isOnMessageManagerThread());

    {
        const juce::ScopedJuceInitialiser_GUI initialiser;
        EXPECT_TRUE (ProcessorEvents::isOnMessageManagerThread()); // made on this thread
    }

    EXPECT_FALSE (ProcessorEvents::isOnMessageManagerThread());
}

TEST (JuceStartUp, EightProcessorsBuiltAtOnceOnEightThreadsPlayAndAreDestroyedOnTheirOwnThreadsOrOnOne)
{
    // As the VST3 wrapper builds them: each instance with a start-up of its own, on the
    // host's thread, then prepared and played there.
    using Edition = VarnixAudioProcessor::Edition;
    const auto dataRoot = juce::File::getSpecialLocation (juce::File::tempDirectory)
                              .getChildFile ("varnix-start-up-test-" + juce::Uuid().toString());
    dataRoot.createDirectory();
    platform::setEnvironmentVariable (platform::dataRootVariable, dataRoot.getFullPathName());

    struct Built
    {
        std::unique_ptr<juce::ScopedJuceInitialiser_GUI> startUp;
        std::unique_ptr<VarnixAudioProcessor> processor;
    };

    // Both editions at once: the bundle tests build each edition alone as well.
    const std::vector<std::vector<Edition>> sets { { Edition::maxForLive, Edition::standalone } };
    constexpr int threads = 8;

    for (const auto& editions : sets)
        for (const bool onOwnThreads : { true, false })
        {
            SCOPED_TRACE (juce::String (editions.size() > 1 ? "mixed" : editions[0] == Edition::standalone ? "VarnixVST" : "Varnix")
                          + (onOwnThreads ? ", destroyed on their own threads" : ", destroyed on one thread"));
            Barrier barrier (threads);
            std::vector<Built> built ((size_t)threads);
            std::atomic<int> played { 0 };
            std::vector<std::thread> workers;

            for (int t = 0; t < threads; ++t)
                workers.emplace_back (
                    [&, t]
                    {
                        auto& mine = built[(size_t)t];
                        barrier.arriveAndWait();
                        mine.startUp = std::make_unique<juce::ScopedJuceInitialiser_GUI>();
                        mine.processor = std::make_unique<VarnixAudioProcessor> (editions[(size_t)t % editions.size()]);
                        mine.processor->prepareToPlay (44100.0, 256);

                        juce::AudioBuffer<float> audio (2, 256);
                        juce::MidiBuffer midi;
                        for (int block = 0; block < 4; ++block)
                        {
                            audio.clear();
                            midi.clear();
                            mine.processor->processBlock (audio, midi);
                        }
                        ++played;

                        barrier.arriveAndWait();
                        if (onOwnThreads)
                        {
                            mine.processor->releaseResources();
                            mine.processor.reset();
                            mine.startUp.reset();
                        }
                    });

            for (auto& worker : workers)
                worker.join();

            for (auto& instance : built)
            {
                if (instance.processor != nullptr)
                    instance.processor->releaseResources();
                instance.processor.reset();
                instance.startUp.reset();
            }

            EXPECT_EQ (played.load(), threads);
            EXPECT_EQ (juce::MessageManager::getInstanceWithoutCreating(), nullptr);
        }

    platform::removeEnvironmentVariable (platform::dataRootVariable);
    dataRoot.deleteRecursively();
}
} // namespace varnix::test
