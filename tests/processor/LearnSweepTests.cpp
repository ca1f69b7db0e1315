// The MIDI learn sweep of an automation track (sendMidiPing): timing at the block
// grain, the bouncing value, the status byte per edition and track, and the end of
// the sweep, which reaches the MIDI ping listeners on the message thread.

#include "AudioRig.h"
#include "ProcessorTestSupport.h"

#include "platform/Clock.h"

#include "support/Nonblocking.h"

using namespace varnix;
using namespace varnix::test;

namespace
{
// Starts a learn sweep on one track, calls sendMidiPing once per block and compares the MIDI bytes
// that come out. The gap between messages follows the block size, since they keep coming while the
// pinned clock stands still; the timed end follows the clock. makeLearningProcessor has to run
// before runBlocks, as it sets up the processor and picks the track. A sweep that ends by itself
// resets the learn track at once, but listeners hear of it in drainRequests.
constexpr std::int64_t startTime = 1700000000000;

/** Built with the realtime sanitizer, any allocation, lock or blocking call in the
    sweep aborts the run. */
void sendMidiPingOnAudioThread (VarnixAudioProcessor& processor, juce::MidiBuffer& midi) VARNIX_NONBLOCKING
{
    midi.clear();
    processor.sendMidiPing (midi);
}

struct PingRecorder : VarnixAudioProcessor::MidiPingListener
{
    void midiPingChanged (int track) override
    {
        calls.push_back (track);
        // Sticky: one call on another thread leaves it false for good. It is also true with no
        // calls at all, so check it together with calls.
        onMessageThread = onMessageThread && juce::MessageManager::existsAndIsCurrentThread();
    }

    std::vector<int> calls;
    bool onMessageThread = true;
};

class LearnSweepTest : public ProcessorTest
{
protected:
    // Lets real time run again even when a test stops at a failed assertion, so the pinned clock
    // does not reach the next test.
    ~LearnSweepTest() override { platform::clearTimeOverride(); }

    VarnixAudioProcessor& makeLearningProcessor (int track, int controller, int minValue, int maxValue,
                                                 int block, Edition edition = Edition::maxForLive)
    {
        auto& p = makeProcessor (edition);
        p.prepareToPlay (44100.0, block);
        p.getSequencerConfig().automationTargets[track].controller.set (controller);
        p.getSequencerConfig().automationTracks[track].minValue.set (minValue);
        p.getSequencerConfig().automationTracks[track].maxValue.set (maxValue);

        // Pinned before the track is chosen, so the sweep's 20 seconds count from startTime.
        platform::setTimeOverrideMillis (startTime);
        p.setLearnTrack (track);
        return p;
    }

    /** Runs blocks; the events each block sent, as hex text. */
    std::vector<std::vector<std::string>> runBlocks (int count)
    {
        std::vector<std::vector<std::string>> blocks;

        for (int b = 0; b < count; ++b)
        {
            juce::MidiBuffer buffer;
            processor->sendMidiPing (buffer);

            std::vector<std::string> events;
            for (const auto event : buffer)
            {
                EXPECT_EQ (event.samplePosition, 0);
                events.push_back (hexBytes (event.data, event.numBytes));
            }

            blocks.push_back (events);
        }

        return blocks;
    }

    static std::vector<int> values (const std::vector<std::vector<std::string>>& blocks)
    {
        std::vector<int> result;
        for (const auto& events : blocks)
            for (const auto& e : events)
                result.push_back (juce::String (e).fromLastOccurrenceOf (" ", false, false).getHexValue32());
        // The text after the last space is the value byte: "83 4A 05" gives 5. A silent block adds
        // nothing and shortens the list.
        return result;
    }
};
} // namespace

TEST_F (LearnSweepTest, OneMessageEveryThirdBlockOf128SamplesAndEveryBlockOf512)
{
    struct Row
    {
        int blockSize;
        std::vector<int> blocksWithMessage; // of the first 12
    };

    // The sample count starts again at each message and carries no remainder. With blocks of 64,
    // the message after block 6 is due at block 12, outside the run. Carrying the 40 samples left
    // over would bring it to block 11, where 704 samples pass 688.
    const Row rows[] = {
        { 128, { 0, 3, 6, 9 } }, // a 344-sample interval
        { 512, { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11 } },
        { 64, { 0, 6 } }, // 384 >= 344 after six blocks
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE ("block size " + std::to_string (row.blockSize));
        auto& p = makeLearningProcessor (2, 74, 0, 127, row.blockSize);
        const auto blocks = runBlocks (12);

        std::vector<int> withMessage;
        for (int b = 0; b < (int)blocks.size(); ++b)
        {
            if (!blocks[(size_t)b].empty())
                withMessage.push_back (b);
            EXPECT_LE (blocks[(size_t)b].size(), 1u);
        }

        EXPECT_EQ (withMessage, row.blocksWithMessage);
        EXPECT_EQ (p.getPlayer().automationLearnActive, 1);
        // Track 2 on the channel of track 3, the controller, the value from 0 upwards.
        EXPECT_EQ (blocks[0], std::vector<std::string> { "83 4A 00" });
    }
}

TEST_F (LearnSweepTest, TheValueBouncesWithinTheTracksRange)
{
    struct Row
    {
        const char* name;
        int minValue, maxValue;
        // A bound is sent twice as the direction turns: 0..3 gives 3, 3, 2 and later 1, 0, 0, 1.
        // The start at 0 is not lifted to the minimum, so 1..2 sends one 0 before it stays in
        // range.
        std::vector<int> values;
    };

    // The value starts at 0 and moves one step per message.
    const Row rows[] = {
        { "0..3", 0, 3, { 0, 1, 2, 3, 3, 2, 1, 0, 0, 1, 2, 3, 3, 2 } },
        { "0..0", 0, 0, { 0, 0, 0, 0, 0, 0 } },
        { "up to 3..3, then that value", 3, 3, { 0, 1, 2, 3, 3, 3, 3, 3 } },
        { "1..2", 1, 2, { 0, 1, 2, 2, 1, 1, 2, 2, 1 } },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        makeLearningProcessor (0, 20, row.minValue, row.maxValue, 512);
        EXPECT_EQ (values (runBlocks ((int)row.values.size())), row.values);
    }
}

TEST_F (LearnSweepTest, TheStatusCarriesTheTrackOrIsAControllerInTheStandaloneEdition)
{
    struct Row
    {
        Edition edition;
        int track;
        std::string first;
    };

    // maxForLive adds track + 1 to 0x80: track 0 gives 81, track 7 gives 88. standalone sends B0,
    // a control change on the first channel, for either track.
    const Row rows[] = {
        { Edition::maxForLive, 0, "81 07 00" },
        { Edition::maxForLive, 7, "88 07 00" },
        { Edition::standalone, 0, "B0 07 00" },
        { Edition::standalone, 5, "B0 07 00" },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE ("track " + std::to_string (row.track));
        // 135 does not fit a 7-bit MIDI data byte; the 128 is dropped and 7 goes out as 07.
        makeLearningProcessor (row.track, 7 + 128, 0, 127, 512, row.edition);
        const auto blocks = runBlocks (2);
        EXPECT_EQ (blocks[0], std::vector<std::string> { row.first });
        EXPECT_EQ (values (blocks), (std::vector<int> { 0, 1 }));
    }
}

TEST_F (LearnSweepTest, TheSweepEndsAfter20SecondsAndTheListenersHearItOnTheMessageThread)
{
    auto& p = makeLearningProcessor (4, 30, 0, 127, 512);
    PingRecorder recorder;
    p.addMidiPingListener (&recorder);

    // One millisecond before the end a block still sends; at exactly 20000 the block is already
    // silent.
    platform::setTimeOverrideMillis (startTime + 19999);
    EXPECT_EQ (runBlocks (1)[0].size(), 1u);
    EXPECT_EQ (p.getLearnTrack(), 4);

    platform::setTimeOverrideMillis (startTime + 20000);
    EXPECT_TRUE (runBlocks (1)[0].empty());
    EXPECT_EQ (p.getLearnTrack(), -1);
    EXPECT_EQ (p.getPlayer().automationLearnActive, 0);

    // The audio thread only raised a flag: the listeners hear the end from the
    // message thread's follow-up, once.
    EXPECT_TRUE (recorder.calls.empty());
    p.drainRequests();
    EXPECT_EQ (recorder.calls, std::vector<int> { -1 });
    EXPECT_TRUE (recorder.onMessageThread);

    EXPECT_TRUE (runBlocks (3)[0].empty());
    p.drainRequests();
    EXPECT_EQ (recorder.calls, std::vector<int> { -1 });

    p.removeMidiPingListener (&recorder);
}

TEST_F (LearnSweepTest, AControllerOfZeroEndsTheSweepAtTheNextBlock)
{
    auto& p = makeLearningProcessor (1, 30, 0, 127, 512);
    PingRecorder recorder;
    p.addMidiPingListener (&recorder);

    EXPECT_EQ (runBlocks (1)[0].size(), 1u);
    // The clock has not moved since the start, so the controller alone ends the sweep here. The
    // listeners hear of it the same way as after a timeout.
    p.getSequencerConfig().automationTargets[1].controller.set (0);
    EXPECT_TRUE (runBlocks (1)[0].empty());
    EXPECT_EQ (p.getLearnTrack(), -1);

    p.drainRequests();
    EXPECT_EQ (recorder.calls, std::vector<int> { -1 });
    p.removeMidiPingListener (&recorder);
}

TEST_F (LearnSweepTest, NoTrackNoSweepAndTheEditorCanStopIt)
{
    auto& p = makeLearningProcessor (3, 30, 0, 127, 512);
    PingRecorder recorder;
    p.addMidiPingListener (&recorder);
    EXPECT_EQ (runBlocks (1)[0].size(), 1u);

    p.setLearnTrack (-1);
    EXPECT_TRUE (runBlocks (3)[2].empty());
    EXPECT_EQ (p.getPlayer().automationLearnActive, 0);

    // Numbers that name no track are ignored.
    for (int track : { 8, -2, 100 })
    {
        // Tracks run from 0 to 7 and -1 stands for none, so 8 is the first number past the end.
        p.setLearnTrack (track);
        EXPECT_EQ (p.getLearnTrack(), -1) << track;
    }

    // Stopped by the editor: the editor knows, nothing is announced.
    p.drainRequests();
    EXPECT_TRUE (recorder.calls.empty());
    p.removeMidiPingListener (&recorder);
}

TEST_F (LearnSweepTest, AWholeSweepRunsWithoutAllocatingOrLocking)
{
    auto& p = makeLearningProcessor (6, 30, 0, 127, 128);
    juce::MidiBuffer midi;
    // Reserved outside the checked call: a block adds at most one three-byte message, so the
    // buffer need not grow inside it.
    midi.ensureSize (64);

    int messages = 0;
    for (int block = 0; block < 300; ++block)
    {
        // 20 s in 300 blocks: the last ones run past the end.
        platform::setTimeOverrideMillis (startTime + block * 70);
        sendMidiPingOnAudioThread (p, midi);
        messages += midi.getNumEvents();
    }

    // In integers 20000 / 70 = 285, so blocks 0 to 285 fall within the sweep, the last at 19950
    // ms, and block 286 at 20020 ms ends it. Every third of those 286 blocks sends, rounded up:
    // (286 + 2) / 3 = 96.
    EXPECT_EQ (messages, (20000 / 70 + 1 + 2) / 3);
    EXPECT_EQ (p.getLearnTrack(), -1);
}
