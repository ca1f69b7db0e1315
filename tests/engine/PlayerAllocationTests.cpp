/*
 * Drives the sequencer player and its keyboard through playback, step preview, stop and restart,
 * and requires that this path makes no heap allocation. Each row builds a fresh PlayerRig, whose
 * constructor reserves the MIDI buffer up front, then fills the configuration and holds three
 * keys. Only after that does an AllocationCounter go live, so setup costs are not counted. The two
 * remaining tests check the counter itself with deliberate allocations, because a count of zero
 * proves nothing if the counter cannot see them.
 */
#include "PlayerRig.h"

#include <gtest/gtest.h>

#include "support/AllocationCounter.h"

using namespace varnix;
using namespace varnix::test;

namespace
{
// The context must be the SequencerConfig handed to setPatternEndCallback, as the cast is
// unchecked. Pattern numbers cycle within 1..16: 1 gives 2, and 16 gives 16 % 16 + 1 = 1.
void onPatternEnd (void* context)
{
    auto& config = *static_cast<SequencerConfig*> (context);
    config.patternNumber = config.patternNumber.get() % 16 + 1;
}

} // namespace

TEST (PlayerAllocation, TickAuditionAndStopAllocateNothing)
{
    struct Row
    {
        const char* name;
        int keyboardMode;
        Edition edition;
    };
    const Row rows[] = {
        { "keyboard off", 1, Edition::maxForLive },
        { "transpose", 2, Edition::maxForLive },
        { "arpeggiator", 3, Edition::maxForLive },
        { "chord play", 4, Edition::maxForLive },
        { "stand-alone", 4, Edition::standalone },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        PlayerRig rig (row.edition);
        auto& c = rig.config;
        c.scaleNotes = 2741;
        c.nextPattern = 100;
        c.barCount = 1;
        c.steps[3].onMode = 2;
        c.setConSteps();
        for (int i = 1; i <= stepCount; ++i)
        {
            auto& step = c.steps[i];
            step.divider = 1 + i % 4;
            step.noteRepeat = i % 3;
            step.repeatTransposeMode = 2;
            step.chord[0] = 102;
            step.chord[1] = 97;
            for (int s = 0; s < sectionCount; ++s)
                step.randomFlag (s) = (std::uint8_t) (i % 2);
        }
        for (int t = 0; t < automationTrackCount; ++t)
        {
            // Odd tracks are enabled and write a controller number, even ones a parameter id.
            // Track 2 gets parameter id 2, track 3 gets controller 2.
            c.automationTracks[t].enabled = (std::uint8_t) (t % 2);
            c.automationTargets[t].mode = t % 2;
            (t % 2 == 0 ? c.automationTargets[t].parameterId : c.automationTargets[t].controller) = 1 + t / 2;
            for (int s = 1; s <= stepCount; ++s)
            {
                c.automationTracks[t].values[s] = s * 7 + t;
                c.automationTracks[t].stepModes[s] = s % 3;
            }
        }
        rig.player.setPatternEndCallback ({ onPatternEnd, &c });
        rig.player.linkReady = 1;
        rig.keyboard.setKeyboardMode (row.keyboardMode);
        rig.keyboard.setArpMode (2);
        rig.keyboard.applyPendingChanges();
        for (int note : { 60, 64, 67 })
            rig.keyboard.handleMidiMessage (juce::MidiMessage::noteOn (1, note, (juce::uint8) 100), 0);

        {
            // The scope limits counting to the calls below; the count has to be read before the
            // closing brace ends the counter's life.
            AllocationCounter armed;
            rig.run (0, 2 * samplesPerBar);
            rig.player.startStepPreview (5, rig.midi);
            rig.run (2 * samplesPerBar, 2 * samplesPerBar + 10000);
            rig.player.stopPreview (rig.midi);
            rig.run (2 * samplesPerBar + 10000, 3 * samplesPerBar);
            // Stops repeatedly, so that ticks on an already stopped player are covered too, before
            // playback starts again on a beat boundary.
            for (int i = 0; i < 1000; ++i)
                rig.stop (3 * samplesPerBar + i);
            rig.run (4 * samplesPerBar, 5 * samplesPerBar);
            EXPECT_EQ (armed.count(), 0);
        }
        // Guards against passing because nothing played. It stands outside the counted scope since
        // events() builds a vector.
        EXPECT_GT (rig.events().size(), 100u);
    }
}

TEST (PlayerAllocation, TheCountSeesAnAllocation)
{
    AllocationCounter armed;
    // Through a volatile pointer, so that the compiler cannot elide the new-expression.
    int* volatile p = new int (3);
    // Deleting before the count is read shows that releasing memory does not change it.
    delete p;
    EXPECT_EQ (armed.count(), 1);
}

TEST (PlayerAllocation, TheCountSeesAMidiBufferAndAnArrayGrow)
{
    if (!countsMallocFamily)
        GTEST_SKIP() << mallocNotCountedBecause;

    // Both grow through JUCE's HeapBlock, with malloc and realloc rather than new.
    juce::MidiBuffer midi;
    juce::Array<int> values;

    {
        AllocationCounter armed;
        midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8)100), 0);
        EXPECT_GE (armed.count(), 1);
    }
    {
        AllocationCounter armed;
        for (int i = 0; i < 1000; ++i)
            values.add (i);
        EXPECT_GE (armed.count(), 2); // the first block, then at least one realloc
    }
    {
        AllocationCounter armed;
        void* volatile block = std::calloc (4, 16);
        std::free (block);
        EXPECT_EQ (armed.count(), 1);
    }
}
