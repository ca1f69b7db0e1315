// The message thread edits the state while a second thread does what the audio
// thread does with the same processor: plain reads of the engine cells, the
// keyboard's queue, pattern loads at a pattern end. Built with
// VARNIX_WITH_THREAD_SANITIZER, ThreadSanitizer reports any unsynchronised access;
// without it the test still checks that both sides made progress and that the
// engine ends in the state the last edits gave it.

#include "AudioRig.h"
#include "ProcessorTestSupport.h"

#include <atomic>
#include <thread>
#include <vector>

using namespace varnix;
using namespace varnix::test;

namespace
{
using ThreadSafetyTest = ProcessorTest;

TEST_F (ThreadSafetyTest, StateEditsWhileTheAudioThreadReadsAndLoadsPatterns)
{
    auto& p = makeReadyProcessor();

    p.loadPattern (2);
    set ("nextpattern", 100);
    p.storePattern (2, false);
    p.loadPattern (5);
    p.refreshStateTree();
    set ("nextpattern", 100);
    p.storePattern (5, false);
    p.countFilledPatterns();

    std::atomic<bool> stop { false };
    std::atomic<int> audioRounds { 0 };
    std::atomic<std::int64_t> checksum { 0 };

    std::thread audioThread (
        [&]
        {
            std::int64_t sum = 0;
            int round = 0;

            while (!stop.load())
            {
                // What the player reads every sample.
                for (int step = 1; step <= stepCount; ++step)
                    sum += p.getSequencerConfig().steps[step].velocity.get() + p.getSequencerConfig().steps[step].onMode.get() +
                           p.getSequencerConfig().steps[step].chord[0].get();

                for (int section = 0; section < sectionCount; ++section)
                    sum += p.getSequencerConfig().sectionStepLength[section].get();

                sum += p.getSequencerConfig().masterStepLength.get() + p.getSequencerConfig().mute.get() + p.getSequencerConfig().rootNote.get() +
                       p.getSequencerConfig().nextPattern.get() + p.getSequencerConfig().conSteps[0].get();

                p.getKeyboardState().applyPendingChanges();
                sum += p.getKeyboardState().getKeyboardMode() + p.getKeyboardState().getRootNote();

                // Pattern end and a mapped pattern switch.
                p.advanceToNextPattern();
                p.loadPatternFromAudioThread (++round % 2 == 0 ? 2 : 5);

                audioRounds.fetch_add (1);
            }

            checksum = sum;
        });

    for (int i = 0; i < 400; ++i)
    {
        set (familyMember (Family::stepVelocity, i % stepCount + 1), i % 128);
        set ("steplength", i % stepCount + 1);
        set ("mute", i % 2 == 0);
        set ("keyboard-mode", 2 + i % 2);
        set ("rootnote", 40 + i % 24);
        set (familyMember (Family::stepChordSlot, i % stepCount + 1, 1), 100 + i % 12);

        if (i % 20 == 0)
        {
            p.storePattern (2, false);
            p.isPatternModified (5);
            p.countFilledPatterns();
            p.drainRequests();
            p.refreshStateTree();
        }
    }

    // Progress, not time: the second thread must have run through its loop.
    while (audioRounds.load() < 50)
        std::this_thread::yield();

    stop = true;
    audioThread.join();
    p.drainRequests();

    EXPECT_GE (audioRounds.load(), 50);
    EXPECT_NE (checksum.load(), 0);

    // Single-threaded again: after the refresh that follows a load, edits land
    // where they belong.
    p.refreshStateTree();
    set ("1k3", 77);
    set ("steplength", (int)p.getSequencerConfig().masterStepLength.get() % 16 + 1);
    EXPECT_EQ ((int)p.getSequencerConfig().steps[3].velocity, 77);
    EXPECT_EQ ((int)p.getSequencerConfig().masterStepLength, (int)get ("steplength"));
    EXPECT_TRUE ((int)p.getSequencerConfig().patternNumber == 2 || (int)p.getSequencerConfig().patternNumber == 5);
}
// A host restores projects on a thread of its own (the pattern cells go into the bank and
// the engine there, the rest waits for the message thread) while the audio thread plays and
// another host thread asks for the state; the message thread reads what is handed over.
TEST_F (ThreadSafetyTest, HostRestoresOnTheirOwnThreadWhileTheAudioThreadPlays)
{
    // Two projects: pattern 4 current in one, pattern 11 in the other.
    std::vector<juce::MemoryBlock> projects;
    for (const auto& [pattern, rootNote] : { std::pair { 4, 50 }, std::pair { 11, 70 } })
    {
        auto& source = makeProcessor (Edition::standalone);
        set ("rootnote", rootNote);
        source.storePattern (pattern, true);
        source.countFilledPatterns();
        source.loadPattern (pattern);
        projects.emplace_back();
        source.getStateInformation (projects.back());
    }
    const auto lastBlock = [&]
    {
        auto& source = makeProcessor (Edition::standalone);
        source.setStateInformation (projects[1].getData(), (int)projects[1].getSize());
        return blockCells (11);
    }();

    auto& p = makeProcessor (Edition::standalone);
    TransportPlayHead transport;
    p.prepareToPlay (48000.0, 512);
    p.setPlayHead (&transport);

    std::atomic<bool> stop { false }, hostDone { false };
    std::atomic<int> audioBlocks { 0 }, stateRequests { 0 };
    constexpr int restores = 40;

    std::thread audioThread (
        [&]
        {
            juce::AudioBuffer<float> audio (2, 512);
            juce::MidiBuffer midi;
            midi.ensureSize (4096);
            for (long long sample = 0; !stop.load(); sample += 512)
            {
                transport.sample = sample;
                midi.clear();
                p.processBlock (audio, midi);
                audioBlocks.fetch_add (1);
            }
        });

    std::thread host (
        [&]
        {
            for (int i = 0; i < restores; ++i)
            {
                const auto& chunk = projects[(size_t)(i % 2)];
                p.setStateInformation (chunk.getData(), (int)chunk.getSize());
            }
            hostDone = true;
        });

    std::thread asker (
        [&]
        {
            while (!hostDone.load())
            {
                juce::MemoryBlock state;
                p.getStateInformation (state);
                stateRequests.fetch_add (1);
            }
        });

    while (!hostDone.load())
    {
        p.getStandaloneHost().applyPendingChunk();
        p.drainRequests();
        std::this_thread::yield();
    }

    host.join();
    asker.join();

    // Progress, not time: the audio thread played while the host restored.
    while (audioBlocks.load() < 50)
        std::this_thread::yield();

    stop = true;
    audioThread.join();
    p.getStandaloneHost().applyPendingChunk();
    p.drainRequests();
    p.setPlayHead (nullptr);

    EXPECT_GT (stateRequests.load(), 0);
    EXPECT_EQ (p.getCurrentPattern(), 11);
    EXPECT_EQ (blockCells (11), lastBlock);
    EXPECT_EQ ((int)p.getSequencerConfig().rootNote.get(), (int)get ("rootnote"));
}
} // namespace
