// The stand-alone edition's block as the audio thread runs it: the host's play head
// starting, stopping and starting again, a tempo change inside a block, notes and controllers routed through MIDI
// thru, a mapped pattern switch, an audition and a flood of thru events.
//
// Built with VARNIX_WITH_REALTIME_SANITIZER, every block runs inside a
// [[clang::nonblocking]] function, and any allocation, lock or blocking call made on
// the way aborts the run. In other builds the same scenario runs as a plain test of
// what comes out.

#include "AudioRig.h"

#include "support/HostModel.h"
#include "support/Nonblocking.h"

#include <algorithm>
#include <functional>
#include <map>
#include <thread>

using namespace varnix;
using namespace varnix::test;

namespace
{
void runStandaloneBlock (VarnixAudioProcessor& processor, juce::AudioBuffer<float>& audio,
                         juce::MidiBuffer& midi) VARNIX_NONBLOCKING
{
    processor.processBlock (audio, midi);
}

void runBypassedBlock (VarnixAudioProcessor& processor, juce::AudioBuffer<float>& audio,
                       juce::MidiBuffer& midi) VARNIX_NONBLOCKING
{
    processor.processBlockBypassed (audio, midi);
}

class RealtimeStandaloneRig : public AudioRig
{
public:
    explicit RealtimeStandaloneRig (VarnixAudioProcessor& p) : AudioRig (p)
    {
        processor.setPlayHead (&playHead);
    }
    ~RealtimeStandaloneRig() { processor.setPlayHead (nullptr); }

    TransportPlayHead playHead; // stopped in the samples [stopFrom, stopUntil)
    long long stopFrom = -1, stopUntil = -1;
    long long bypassFrom = -1, bypassUntil = -1; // the host bypasses the plug-in there

protected:
    void processBlock() override
    {
        playHead.sample = position;
        playHead.playing = !(position >= stopFrom && position < stopUntil);

        if (position >= bypassFrom && position < bypassUntil)
            runBypassedBlock (processor, audio, hostMidi);
        else
            runStandaloneBlock (processor, audio, hostMidi);
    }
};

class StandaloneRealtime : public AudioProcessorTest
{
};

/** Gives what a modelled host reports for its current block. */
class ModelPlayHead : public juce::AudioPlayHead
{
public:
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setIsPlaying (block->isPlaying);
        if (block->ppq.has_value())
            info.setPpqPosition (*block->ppq);
        if (block->bpm.has_value())
            info.setBpm (*block->bpm);
        info.setIsLooping (block->isLooping);
        if (block->loopPoints.has_value())
            info.setLoopPoints (LoopPoints { block->loopPoints->start, block->loopPoints->end });
        return info;
    }

    const hostmodel::HostBlock* block = nullptr;
};
} // namespace

TEST_F (StandaloneRealtime, ASessionOnTheHostsPlayHeadNeitherAllocatesNorLocks)
{
    auto& p = makeProcessor (VarnixAudioProcessor::Edition::standalone);
    p.storePattern (1, true);
    p.storePattern (2, true);
    p.loadPattern (1);
    p.getMidiMappingTable().addMapping ({ 3, 61, -1 }); // note 61: pattern 2

    for (const char* kind : { "midi-thru-notes", "midi-thru-cc", "midi-thru-pitchbend" })
        p.getStateTree().setProperty (kind, 1, nullptr);

    RealtimeStandaloneRig rig (p);
    rig.stopFrom = 48000;
    rig.stopUntil = 60000;
    // A tempo change inside a block: the count waits for the slower host to catch up.
    rig.playHead.tempoChangeAt = 25856;
    rig.playHead.bpmAfter = 80.0;

    rig.addInput (1000, 0x90, 64, 100);
    rig.addInput (3000, 0x80, 64, 0);
    rig.addInput (5000, 0xe0, 0, 80);
    rig.addInput (7000, 0xb0, 7, 90);
    rig.addInput (30000, 0x90, 61, 100); // the mapped switch to pattern 2
    rig.addInput (50000, 0xb0, 123, 0);

    // A block with more thru events than the output has room for, of every kind that
    // counts against it: note-ons, note-offs, controllers and all notes off.
    for (int i = 0; i < 6000; ++i)
    {
        const juce::uint8 status = i % 4 == 0 ? 0x90 : (i % 4 == 1 ? 0x80 : 0xb0);
        const juce::uint8 data1 = status == 0xb0 ? (i % 8 == 2 ? 123 : 7) : (juce::uint8) (i % 128);
        rig.addInput (70000 + (i % 512), status, data1, (juce::uint8) (i % 100 + 1));
    }

    rig.run (40000);
    p.getSequencerConfig().previewStep.set (3); // audition while playing
    rig.run (40000);
    p.getSequencerConfig().previewStep.set (0);
    rig.run (20000);

    EXPECT_EQ (p.getSequencerConfig().patternNumber.get(), 2);
    EXPECT_FALSE (rig.noteOnSamples (60).empty()) << describe (rig.output);

    // The stop sends all notes off at the first block of the stop, controller 123 from
    // the input passes on.
    int allNotesOff = 0;
    for (auto& event : rig.output)
        allNotesOff += event.bytes == "B0 7B 00" ? 1 : 0;
    EXPECT_GE (allNotesOff, 2) << describe (rig.output);
}

TEST_F (StandaloneRealtime, ABypassEndsEveryNoteThenPassesTheHostsMidiAndPlaysOnTheGridAgain)
{
    // Thru of notes on; a note played thru on channel 2 is held when the host bypasses the
    // plug-in with the block at 48,128 (the sixteenth's note of 48,000 sounds then), and the
    // transport plays on. The plug-in plays again from the block at 61,440, off the
    // sixteenths' grid. A second bypass, with nothing sounding, comes while the transport
    // is stopped.
    constexpr long long bypassAt = 94 * 512, playsAgainAt = 120 * 512;
    auto& p = makeProcessor (VarnixAudioProcessor::Edition::standalone);
    p.getStateTree().setProperty ("midi-thru-notes", 1, nullptr);

    RealtimeStandaloneRig rig (p);
    rig.bypassFrom = bypassAt;
    rig.bypassUntil = playsAgainAt;
    rig.addInput (40000, 0x91, 64, 90);
    // While bypassed: the held note's note-off, a controller that thru would not pass, a
    // note on channel 3; they pass as they came.
    rig.addInput (50000, 0x81, 64, 0);
    rig.addInput (52000, 0xb0, 7, 33);
    rig.addInput (54000, 0x92, 70, 80);
    rig.addInput (55000, 0x82, 70, 0);
    rig.run (100000);

    const auto& out = rig.output;
    const auto atBypass = rig.eventsFrom (bypassAt, bypassAt + 1);
    auto has = [&atBypass] (const std::string& bytes)
    {
        return std::find_if (atBypass.begin(), atBypass.end(), [&] (const OutEvent& e) { return e.bytes == bytes; })
               != atBypass.end();
    };
    EXPECT_TRUE (has ("80 3C 00")) << describe (out);
    EXPECT_TRUE (has ("81 40 00")) << describe (out);
    EXPECT_TRUE (has ("B0 7B 00")) << describe (out);
    EXPECT_EQ (p.getThruSoundingCountForTesting(), 0);

    const std::vector<OutEvent> whileBypassed { { 50000, "81 40 00" }, { 52000, "B0 07 21" },
                                                { 54000, "92 46 50" }, { 55000, "82 46 00" } };
    EXPECT_EQ (rig.eventsFrom (bypassAt + 1, playsAgainAt), whileBypassed) << describe (out);

    // Played again: the first note on the next beat (72,000), then every sixteenth.
    std::vector<long long> expected;
    for (long long s = 72000; s < 100000; s += 6000)
        expected.push_back (s);
    std::vector<long long> after;
    for (auto s : rig.noteOnSamples (60))
        if (s >= bypassAt)
            after.push_back (s);
    EXPECT_EQ (after, expected) << describe (out);

    // The transport stops with the block at 100,352 (its note-off and controller 123 there);
    // a bypass from 110,080 with nothing sounding puts out nothing of the plug-in's.
    rig.stopFrom = 100000;
    rig.stopUntil = 200000;
    rig.bypassFrom = 110000;
    rig.bypassUntil = 130000;
    rig.run (40000);
    EXPECT_TRUE (rig.eventsFrom (100352 + 1).empty()) << describe (rig.eventsFrom (100000));
}

//==============================================================================
// MIDI thru under a flood: the host receives at most 2,048 events of a block (JUCE's
// VST3 wrapper passes no more on and drops the rest from the block's end). The blocks run
// on a thread of their own, as a host's audio thread calls them.

namespace
{
constexpr int hostEventLimit = 2048;
constexpr int floodBlockSize = 512;

const char* const everyThruKind[] = { "midi-thru-notes", "midi-thru-aftertouch", "midi-thru-pitchbend",
                                      "midi-thru-modhweel", "midi-thru-cc", "midi-thru-programchange",
                                      "midi-thru-consumed" };

/** One event the host received, at its absolute sample. */
struct Received
{
    long long sample;
    juce::uint8 status, data1, data2;

    bool isNote() const { return (status & 0xe0) == 0x80; }
    bool isNoteOn() const { return (status & 0xf0) == 0x90 && data2 > 0; }
    int channel() const { return (status & 0x0f) + 1; }
    bool operator== (const Received& o) const
    {
        return sample == o.sample && status == o.status && data1 == o.data1 && data2 == o.data2;
    }
};

std::ostream& operator<< (std::ostream& out, const Received& e)
{
    return out << e.sample << ": " << hexBytes (&e.status, 1) << ' ' << (int)e.data1 << ' ' << (int)e.data2;
}

/** The host's side of a flood: a playing transport, the blocks' input taken in turn from
    a few made beforehand, and of each block's output only what a VST3 host receives. */
class FloodRig : public AudioRig
{
public:
    FloodRig (VarnixAudioProcessor& p, const std::vector<juce::MidiBuffer>& inputsInTurn)
        : AudioRig (p, floodBlockSize), inputs (inputsInTurn)
    {
        processor.setPlayHead (&playHead);
    }
    ~FloodRig() { processor.setPlayHead (nullptr); }

    /** Runs the blocks on a thread of their own. */
    void runOnAudioThread (int blocks)
    {
        std::thread audioThread ([this, blocks] { run ((long long)blocks * blockSize); });
        audioThread.join();
    }

    TransportPlayHead playHead;
    std::vector<int> eventsPerBlock; // as the processor handed them out
    std::vector<Received> received;

protected:
    void processBlock() override
    {
        playHead.sample = position;
        // Appended to the host's buffer as it is: its storage is the one the processor
        // handed over in the last block.
        hostMidi.data.addArray (inputs[(size_t)(position / blockSize) % inputs.size()].data);
        runStandaloneBlock (processor, audio, hostMidi);

        int events = 0;
        for (const auto metadata : hostMidi)
            if (events++ < hostEventLimit && metadata.numBytes <= 3)
                received.push_back ({ position + metadata.samplePosition, metadata.data[0],
                                      metadata.numBytes > 1 ? metadata.data[1] : (juce::uint8)0,
                                      metadata.numBytes > 2 ? metadata.data[2] : (juce::uint8)0 });
        eventsPerBlock.push_back (events);

        // Collected here, with the host's limit: the rig collects nothing more.
        hostMidi.clear();
    }

private:
    const std::vector<juce::MidiBuffer>& inputs;
};

class ThruFlood : public AudioProcessorTest
{
protected:
    VarnixAudioProcessor& makeStandaloneWithThru (bool thruOn)
    {
        auto& p = makeProcessor (VarnixAudioProcessor::Edition::standalone);
        for (const char* kind : everyThruKind)
            p.getStateTree().setProperty (kind, thruOn ? 1 : 0, nullptr);
        for (int channel = 1; channel <= 16; ++channel)
            p.getStateTree().setProperty ("midi-thru-channel" + juce::String (channel), 1, nullptr);
        return p;
    }

    static std::vector<Received> notesOfChannel (const std::vector<Received>& events, int channel)
    {
        std::vector<Received> notes;
        for (const auto& e : events)
            if (e.isNote() && e.channel() == channel)
                notes.push_back (e);
        return notes;
    }
};

/** Every controller on every channel: 2,048 controllers in each block, all at its first
    sample (where many hosts put what arrived live) or spread over it. */
std::vector<juce::MidiBuffer> controllerFlood()
{
    std::vector<juce::MidiBuffer> blocks (2);
    for (int b = 0; b < 2; ++b)
        for (int i = 0; i < 2048; ++i)
            blocks[(size_t)b].addEvent (juce::MidiMessage::controllerEvent (1 + i / 128, i % 128, (i + 64 * b) % 128),
                                        b == 0 ? 0 : i * floodBlockSize / 2048);
    return blocks;
}

/** Every note of channels 2 to 16 on in one block; in the next, 3,000 controllers, then
    all those note-offs; again and again. */
std::vector<juce::MidiBuffer> noteFlood()
{
    std::vector<juce::MidiBuffer> blocks (2);
    for (int channel = 2; channel <= 16; ++channel)
        for (int note = 0; note < 128; ++note)
            blocks[0].addEvent (juce::MidiMessage::noteOn (channel, note, (juce::uint8)100),
                                ((channel - 2) * 128 + note) * floodBlockSize / 1920);

    for (int i = 0; i < 3000; ++i)
        blocks[1].addEvent (juce::MidiMessage::controllerEvent (1 + i % 16, 2 + i % 118, i % 128),
                            i * (floodBlockSize / 2) / 3000);
    for (int channel = 2; channel <= 16; ++channel)
        for (int note = 0; note < 128; ++note)
            blocks[1].addEvent (juce::MidiMessage::noteOff (channel, note),
                                floodBlockSize / 2 + ((channel - 2) * 128 + note) * (floodBlockSize / 2) / 1920);
    return blocks;
}
} // namespace

TEST_F (ThruFlood, ThePatternPlaysEveryNoteAtItsSampleAndNoThruNoteHangs)
{
    struct Flood
    {
        const char* name;
        std::vector<juce::MidiBuffer> inputs;
        bool everyBlockFull; // else every second one
    };
    const Flood floods[] = { { "controllers on every channel", controllerFlood(), true },
                             { "notes of fifteen channels, then controllers and note-offs", noteFlood(), false } };
    // 3 s at 48 kHz and 120 bpm, 25 sixteenths, ending with a block of note-offs.
    constexpr int blocks = 282;

    for (const auto& flood : floods)
    {
        SCOPED_TRACE (flood.name);

        // What the pattern plays with thru off, where the flood reaches the host not at all:
        // the default pattern's note on every sixteenth.
        std::vector<Received> pattern;
        {
            auto& quiet = makeStandaloneWithThru (false);
            FloodRig quietRig (quiet, flood.inputs);
            quietRig.runOnAudioThread (blocks);
            pattern = notesOfChannel (quietRig.received, 1);
        }
        std::vector<long long> noteOns, sixteenths;
        for (const auto& e : pattern)
            if (e.isNoteOn() && e.data1 == 60)
                noteOns.push_back (e.sample);
        for (int k = 0; k < 25; ++k)
            sixteenths.push_back (k * 6000LL);
        ASSERT_EQ (noteOns, sixteenths);

        auto& p = makeStandaloneWithThru (true);
        FloodRig rig (p, flood.inputs);
        rig.runOnAudioThread (blocks);

        // The pattern's notes as they were, and thru has what is left: as much of the
        // flood as a host takes, never more (which the host would cut from the end).
        EXPECT_EQ (notesOfChannel (rig.received, 1), pattern);
        int blocksNotAsExpected = 0;
        for (size_t b = 0; b < rig.eventsPerBlock.size(); ++b)
        {
            const int events = rig.eventsPerBlock[b];
            const bool full = flood.everyBlockFull || b % 2 == 1;
            blocksNotAsExpected += (full ? events != hostEventLimit : events > hostEventLimit) ? 1 : 0;
        }
        EXPECT_EQ (blocksNotAsExpected, 0);

        // Every thru note-on the host received has its note-off after it.
        std::map<int, bool> sounding; // channel * 128 + note
        int thruNoteOns = 0;
        for (const auto& e : rig.received)
        {
            if (!e.isNote() || e.channel() == 1)
                continue;
            sounding[e.channel() * 128 + e.data1] = e.isNoteOn();
            thruNoteOns += e.isNoteOn() ? 1 : 0;
        }
        for (const auto& [key, on] : sounding)
            EXPECT_FALSE (on) << "hanging: channel " << key / 128 << " note " << key % 128;
        EXPECT_EQ (p.getThruSoundingCountForTesting(), 0);

        if (!flood.everyBlockFull)
        {
            EXPECT_GE (thruNoteOns, 141 * 1000) << "about half of each block of note-ons goes out";
        }
    }
}

// The host's timeline at its worst (the model of hosts: loops with and without their points,
// wobble, stale ramps, runaway and damaged tempos, pre-rolls, blocks of 1 to 8,192 samples,
// bypass): the clock's every path runs without allocating or locking.
TEST_F (StandaloneRealtime, TheModelledHostsTimelinesNeitherAllocateNorLock)
{
    for (const std::uint64_t seed : { 11u, 12u, 13u, 14u })
    {
        const auto timeline = hostmodel::makeTimeline (seed);
        auto& p = makeProcessor (VarnixAudioProcessor::Edition::standalone);
        ModelPlayHead playHead;
        p.setPlayHead (&playHead);
        p.prepareToPlay (timeline.sampleRate, timeline.maxBlockSize);
        juce::AudioBuffer<float> audio (2, timeline.maxBlockSize);
        juce::MidiBuffer midi;
        midi.ensureSize (1 << 16);
        int notes = 0;
        for (const auto& block : timeline.blocks)
        {
            if (block.deactivated)
                continue; // the host does not call the plug-in
            playHead.block = &block;
            audio.setSize (2, block.numSamples, false, false, true);
            midi.clear();
            if (block.bypassed)
                runBypassedBlock (p, audio, midi);
            else
                runStandaloneBlock (p, audio, midi);
            for (const auto metadata : midi)
                notes += metadata.getMessage().isNoteOn() ? 1 : 0;
        }
        p.setPlayHead (nullptr);
        EXPECT_GT (notes, 0) << "seed " << seed;
    }
}
