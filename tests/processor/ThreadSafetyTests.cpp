// The message thread edits the state while a second thread does what the audio
// thread does with the same processor: plain reads of the engine cells, the
// keyboard's queue, pattern loads at a pattern end. Built with
// VARNIX_WITH_THREAD_SANITIZER, ThreadSanitizer reports any unsynchronised access;
// without it the test still checks that both sides made progress and that the
// engine ends in the state the last edits gave it.

#include "ProcessorTestSupport.h"

#include <atomic>
#include <thread>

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
} // namespace
