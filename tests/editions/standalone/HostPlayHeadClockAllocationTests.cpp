/*
 * Feeds 2000 host blocks through readHostPosition and advance for each transport setting, and
 * requires that the whole run makes no heap allocation while still producing events.
 */
#include "engine/HostPlayHeadClock.h"

#include "engine/PlayerRig.h"

#include <gtest/gtest.h>

#include "support/AllocationCounter.h"

using namespace varnix;

TEST (HostPlayHeadClockRealtime, BlocksDoNotAllocate)
{
    for (int setting : { 1, 2 })
    {
        SequencerConfig config (Edition::standalone);
        KeyboardState keyboard;
        SequencerPlayer player (config, &keyboard);
        HostPlayHeadClock clock (player, keyboard);
        test::setDefaultPattern (config);
        juce::MidiBuffer output;
        // Reserved before counting starts, so that adding events in the loop need not grow the
        // buffer.
        output.ensureSize (1 << 16);
        clock.prepare (48000.0, 512, setting);

        // Starts off the beat, a loop, a tempo change, a backward step and a stop.
        juce::AudioPlayHead::PositionInfo info;
        info.setBpm (120.0);
        info.setIsPlaying (true);
        info.setIsLooping (true);
        info.setLoopPoints (juce::AudioPlayHead::LoopPoints { 4.0, 8.0 });

        int outputEvents = 0;
        // Created after setup, because construction and prepare may allocate.
        varnix::test::AllocationCounter window;
        double ppq = 3.5;
        for (int b = 0; b < 2000; ++b)
        {
            if (b == 700)
                info.setBpm (97.0);
            if (b == 900)
                ppq -= 0.1;
            info.setIsPlaying (b < 1500 || b > 1600);
            info.setPpqPosition (ppq);

            output.clear();
            clock.readHostPosition (juce::Optional<juce::AudioPlayHead::PositionInfo> (info));
            clock.advance (512, output, {});
            outputEvents += output.getNumEvents();

            // The position stands still while stopped; otherwise a block at 120 BPM adds 512 * 120
            // / 60 / 48000, about 0.0213 beats.
            if (b < 1500 || b > 1600)
                ppq += 512.0 * *info.getBpm() / 60.0 / 48000.0;
            // Subtracting the loop length keeps the overshoot: 8.01 becomes 4.01.
            if (ppq >= 8.0)
                ppq -= 4.0;
        }
        EXPECT_EQ (window.count(), 0) << "setting " << setting;
        // Without this, a silent clock would pass the allocation check.
        EXPECT_GT (outputEvents, 100) << "setting " << setting;
    }
}
