// The stand-alone edition's block as the audio thread runs it: the host's play head
// starting, stopping and starting again, notes and controllers routed through MIDI
// thru, a mapped pattern switch, an audition and a flood of thru events.
//
// Built with VARNIX_WITH_REALTIME_SANITIZER, every block runs inside a
// [[clang::nonblocking]] function, and any allocation, lock or blocking call made on
// the way aborts the run. In other builds the same scenario runs as a plain test of
// what comes out.

#include "AudioRig.h"

#include "support/Nonblocking.h"

using namespace varnix;
using namespace varnix::test;

namespace
{
void runStandaloneBlock (VarnixAudioProcessor& processor, juce::AudioBuffer<float>& audio,
                         juce::MidiBuffer& midi) VARNIX_NONBLOCKING
{
    processor.processBlock (audio, midi);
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

protected:
    void processBlock() override
    {
        playHead.sample = position;
        playHead.playing = !(position >= stopFrom && position < stopUntil);
        runStandaloneBlock (processor, audio, hostMidi);
    }
};

class StandaloneRealtime : public AudioProcessorTest
{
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
