// processBlock as the audio thread runs it, over everything a session throws at it:
// play, stop, transport restarts, MIDI input, audition, a mapped pattern switch, the
// host parameter "pattern" and chaining at the pattern end.
//
// Built with VARNIX_WITH_REALTIME_SANITIZER (clang's -fsanitize=realtime), every
// block runs inside a [[clang::nonblocking]] function, and any allocation, lock or
// blocking call made on the way aborts the run. In other builds the same scenario
// runs as a plain test of what comes out.

#include "AudioRig.h"

#include "engine/MidiMapping.h"

#include <algorithm>
#include <limits>
#include <thread>

#include "support/Nonblocking.h"

using namespace varnix;
using namespace varnix::test;

namespace
{
void processBlockOnAudioThread (VarnixAudioProcessor& processor, juce::AudioBuffer<float>& audio,
                                juce::MidiBuffer& midi) VARNIX_NONBLOCKING
{
    processor.processBlock (audio, midi);
}

void bypassedBlockOnAudioThread (VarnixAudioProcessor& processor, juce::AudioBuffer<float>& audio,
                                 juce::MidiBuffer& midi) VARNIX_NONBLOCKING
{
    processor.processBlockBypassed (audio, midi);
}

/** The parameter's ID comes from the parameter, as in the host's callback: building
    the text here would be the test's own allocation. */
void hostSetsPatternOnAudioThread (VarnixAudioProcessor& processor, const juce::String& parameterId,
                                   float pattern) VARNIX_NONBLOCKING
{
    processor.parameterChanged (parameterId, pattern);
}

/** Its host buffer starts without storage, so the first blocks also take the way
    a host's own small buffer goes: handed back by the first swap, replaced by the
    reserved spare. */
void pingListenersFromAudioThread (VarnixAudioProcessor& processor, int track) VARNIX_NONBLOCKING
{
    processor.callMidiPingListeners (track);
}

/** What JUCE's VST3 wrapper does with the host's parameter changes of a block: the value
    goes to the parameter as the host sent it. */
void hostValueOnAudioThread (juce::AudioProcessorParameter& parameter, float value) VARNIX_NONBLOCKING
{
    parameter.setValue (value);
}

struct PingRecorder : VarnixAudioProcessor::MidiPingListener
{
    void midiPingChanged (int track) override { tracks.push_back (track); }
    std::vector<int> tracks;
};

class RealtimeRig : public AudioRig
{
public:
    using AudioRig::AudioRig;

    long long bypassFrom = -1, bypassUntil = -1; // the host bypasses the plug-in there

protected:
    void processBlock() override
    {
        if (position >= bypassFrom && position < bypassUntil)
            bypassedBlockOnAudioThread (processor, audio, hostMidi);
        else
            processBlockOnAudioThread (processor, audio, hostMidi);
    }
};

class RealtimeProcessBlock : public AudioProcessorTest
{
};

constexpr long long beat = 24000;
constexpr long long bar = 4 * beat;
constexpr int mappedSwitchNote = 50;
} // namespace

TEST_F (RealtimeProcessBlock, AWholeSessionOnTheAudioThread)
{
    auto& p = makeProcessor();
    p.setHostKindForTesting (HostKind::live);
    p.getDeviceSession().setLinkStateForTesting (true, 61, 1, true);
    p.getPlayer().linkReady = 1;

    // Patterns 1..3 filled, each chaining to the next filled one at its end.
    p.getSequencerConfig().nextPattern.set (100);
    for (int pattern = 1; pattern <= 3; ++pattern)
        p.storePattern (pattern, false);
    p.countFilledPatterns();
    ASSERT_EQ (p.getFilledPatternCount(), 3);

    // A note mapped to "switch to pattern 3".
    p.getMidiMappingTable().setNoteMapping (mappedSwitchNote, MappingFunction::firstPatternSwitch + 2);

    PingRecorder pings;
    p.addMidiPingListener (&pings);

    RealtimeRig rig (p, 512);
    std::vector<int> patternsSeen;
    const juce::String patternParameterId ("pattern");

    // The transport: plays from 0 to 2.5 bars, stops, starts again at 3 bars.
    rig.transport.flagAt = [] (long long n) { return n < 2 * bar + 2 * beat || n >= 3 * bar; };

    // Keys and controllers on the input, a mapped switch, all notes off.
    rig.addInput (1000, 0x90, 62, 90);
    rig.addInput (30000, 0x80, 62, 0);
    rig.addInput (40000, 0x93, 64, 100); // the device's note channel
    rig.addInput (41000, 0x93, 64, 0);
    rig.addInput (50000, 0xb0, 1, 64);
    rig.addInput (bar + 1000, 0x90, mappedSwitchNote, 100);
    rig.addInput (bar + 2000, 0x80, mappedSwitchNote, 0);
    rig.addInput (2 * bar, 0xb0, 123, 0);

    std::thread audioThread (
        [&]
        {
            rig.run (bar); // through the first pattern end
            patternsSeen.push_back (p.getSequencerConfig().patternNumber.get());

            rig.run (beat); // the mapped switch
            patternsSeen.push_back (p.getSequencerConfig().patternNumber.get());

            hostSetsPatternOnAudioThread (p, patternParameterId, 1.0f);
            pingListenersFromAudioThread (p, 6);
            patternsSeen.push_back (p.getSequencerConfig().patternNumber.get());

            // Audition while playing: a pitch, then a step.
            p.getSequencerConfig().previewPitch.set (3);
            rig.run (2048);
            p.getSequencerConfig().previewPitch.set (-1);
            rig.run (2048);
            p.getSequencerConfig().previewStep.set (5);
            rig.run (2048);
            p.getSequencerConfig().previewStep.set (0);

            rig.run (3 * bar + beat - rig.position); // stopped, then restarted

            // Stopped again, with an audition.
            rig.transport.flagAt = [] (long long) { return false; };
            rig.run (beat);
            p.getSequencerConfig().previewPitch.set (0);
            rig.run (1024);
            p.getSequencerConfig().previewPitch.set (-1);
            rig.run (1024);

            // Playing from the keys, quantised, restarted when the host transport starts.
            p.getKeyboardState().setTransportMode (2);
            p.getSequencerConfig().quantisationMode.set (1);
            rig.addInput (rig.position + 100, 0x90, 60, 100);
            const long long hostStartsAt = rig.position + beat + beat / 2;
            rig.transport.flagAt = [hostStartsAt] (long long n) { return n >= hostStartsAt; };
            rig.run (3 * beat);
            rig.addInput (rig.position + 100, 0x80, 60, 0);
            rig.run (beat);
        });
    audioThread.join();

    // The pattern end chained from 1 to 2, the mapped note switched to 3, the host
    // parameter back to 1.
    EXPECT_EQ (patternsSeen, (std::vector<int> { 2, 3, 1 }));
    EXPECT_FALSE (rig.noteOnSamples (60).empty()) << describe (rig.output);

    // The stop at 2.5 bars and the one when the keys were let go.
    int stops = 0;
    for (auto& event : rig.output)
        if (event.bytes == "B0 7B 00")
            ++stops;
    EXPECT_GE (stops, 2) << describe (rig.output);

    // The listener call made on the audio thread waited for the message thread.
    EXPECT_TRUE (pings.tracks.empty());
    p.drainRequests();
    EXPECT_EQ (pings.tracks, std::vector<int> { 6 });
    p.removeMidiPingListener (&pings);
}

TEST_F (RealtimeProcessBlock, ABypassEndsTheNotesThenPassesTheHostsMidiAndStartsOnTheBeatAgain)
{
    // The device's transport plays throughout; a held key and the sixteenth's note of 48,000
    // sound when the host bypasses the plug-in with the block at 48,128. It plays again from
    // the block at 61,440, in the middle of a beat.
    constexpr long long bypassAt = 94 * 512, playsAgainAt = 120 * 512;
    auto& p = makeProcessor();
    RealtimeRig rig (p, 512);
    rig.transport.flagAt = [] (long long) { return true; };
    rig.bypassFrom = bypassAt;
    rig.bypassUntil = playsAgainAt;
    rig.addInput (30000, 0x90, 62, 90);
    rig.addInput (50000, 0x80, 62, 0); // while bypassed: passes as it came
    rig.addInput (52000, 0xb0, 7, 33);

    std::thread audioThread ([&] { rig.run (100000); });
    audioThread.join();

    const auto atBypass = rig.eventsFrom (bypassAt, bypassAt + 1);
    EXPECT_NE (std::find (atBypass.begin(), atBypass.end(), OutEvent { bypassAt, "80 3C 00" }), atBypass.end())
        << describe (rig.output);
    EXPECT_NE (std::find (atBypass.begin(), atBypass.end(), OutEvent { bypassAt, "B0 7B 00" }), atBypass.end())
        << describe (rig.output);
    EXPECT_EQ (p.getKeyboardState().getHeldCount(), 0);

    const std::vector<OutEvent> whileBypassed { { 50000, "80 3E 00" }, { 52000, "B0 07 21" } };
    EXPECT_EQ (rig.eventsFrom (bypassAt + 1, playsAgainAt), whileBypassed) << describe (rig.output);

    // Played again from the start of the next beat (72,000), as after a transport start.
    std::vector<long long> expected, after;
    for (long long s = 72000; s < 100000; s += 6000)
        expected.push_back (s);
    for (auto s : rig.noteOnSamples (60))
        if (s >= bypassAt)
            after.push_back (s);
    EXPECT_EQ (after, expected) << describe (rig.output);
}

TEST_F (RealtimeProcessBlock, AHostValueThatIsNoNumberIsKeptWithoutAllocatingOrLocking)
{
    for (const auto edition : { VarnixAudioProcessor::Edition::maxForLive, VarnixAudioProcessor::Edition::standalone })
    {
        auto& p = makeProcessor (edition);
        RealtimeRig rig (p, 512);
        rig.run (2048);

        for (auto* parameter : p.getParameters())
        {
            const auto value = parameter->getValue();

            for (const auto bad : { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                                    -std::numeric_limits<float>::infinity() })
            {
                hostValueOnAudioThread (*parameter, bad);
                rig.runBlock();
                EXPECT_EQ (parameter->getValue(), value) << parameter->getName (100) << " = " << bad;
            }
        }

        // Only the message thread reports the kept values to the host.
        p.drainRequests();
    }
}

TEST_F (RealtimeProcessBlock, TheSanitizerCatchesAnAllocationOnTheAudioPath)
{
#if VARNIX_REALTIME_CHECKED
    // What processBlock would do with an output buffer that was never reserved.
    struct Unreserved
    {
        static void addNote (juce::MidiBuffer& midi) VARNIX_NONBLOCKING
        {
            const juce::uint8 noteOn[3] = { 0x90, 60, 100 };
            midi.addEvent (noteOn, 3, 0);
        }
    };

    GTEST_FLAG_SET (death_test_style, "threadsafe");
    juce::MidiBuffer neverReserved;
    EXPECT_DEATH (Unreserved::addNote (neverReserved), "RealtimeSanitizer");
#else
    GTEST_SKIP() << "built without the realtime sanitizer";
#endif
}
