// The stand-alone edition's processor: the block that follows the host's play head,
// the routing of the host's MIDI with MIDI thru, the host chunk through
// getStateInformation and setStateInformation (also off the message thread), the
// host notice through "internal" and the automation-track reset.

#include "AudioRig.h"
#include "ProcessorTestSupport.h"
#include "support/StandaloneRouting.h"

#include "platform/Clock.h"
#include "state/AppSettings.h"
#include "state/PatternSlotTable.h"

#include <functional>
#include <map>
#include <thread>

using namespace varnix;
using namespace varnix::test;

namespace
{
constexpr int note60 = 60;
constexpr int sixteenth = 6000; // samples at 120 bpm, 48 kHz
const std::string allNotesOff = "B0 7B 00";

/** The host's transport, stopped from a given sample on (never when negative). */
struct HostTransport : TransportPlayHead
{
    long long stopAt = -1;
};

/** Drives the stand-alone block the way a VST3 host does: its play head, its MIDI. */
class StandaloneRig : public AudioRig
{
public:
    explicit StandaloneRig (VarnixAudioProcessor& p) : AudioRig (p)
    {
        processor.prepareToPlay (sampleRate, blockSize);
        processor.setPlayHead (&transport);
    }

    ~StandaloneRig() { processor.setPlayHead (nullptr); }

    HostTransport transport;

protected:
    void processBlock() override
    {
        transport.sample = position;
        transport.playing = transport.stopAt < 0 || position < transport.stopAt;
        processor.processBlock (audio, hostMidi);
    }
};

class StandaloneProcessor : public ProcessorTest
{
protected:
    VarnixAudioProcessor& makeStandalone() { return makeProcessor (Edition::standalone); }

    static juce::MidiBuffer midiOf (std::initializer_list<std::vector<juce::uint8>> messages)
    {
        juce::MidiBuffer buffer;
        int s = 0;
        for (auto& bytes : messages)
            buffer.addEvent (bytes.data(), (int)bytes.size(), s++);
        return buffer;
    }

    static std::vector<std::string> hexOf (const juce::MidiBuffer& buffer)
    {
        std::vector<std::string> result;
        for (const auto m : buffer)
            result.push_back (hexBytes (m.data, m.numBytes));
        return result;
    }
};
} // namespace

//==============================================================================
TEST_F (StandaloneProcessor, PlaysTheDefaultPatternOnTheHostsPlayHeadAndStopsWithAllNotesOff)
{
    auto& p = makeStandalone();
    StandaloneRig rig (p);
    rig.transport.stopAt = 2 * 48000 + 512 * 3; // a bar, then a few blocks

    rig.run (2 * 48000 + 512 * 6);

    std::vector<long long> expected;
    for (int k = 0; k < 16; ++k)
        expected.push_back ((long long)k * sixteenth);

    auto notes = rig.noteOnSamples (note60);
    ASSERT_GE (notes.size(), 16u) << describe (rig.output);
    notes.resize (16);
    EXPECT_EQ (notes, expected) << describe (rig.output);

    // The block in which the host stopped: the note-off of the sounding note, then
    // all notes off, both at its first sample; nothing after.
    const long long stopBlock = ((rig.transport.stopAt + 511) / 512) * 512;
    const auto atStop = rig.eventsFrom (stopBlock);
    ASSERT_EQ (atStop.size(), 2u) << describe (rig.output);
    EXPECT_EQ (atStop[0], (OutEvent { stopBlock, "80 3C 00" }));
    EXPECT_EQ (atStop[1], (OutEvent { stopBlock, allNotesOff }));
    EXPECT_EQ ((int)p.isTransportPlaying(), 0);
}

TEST_F (StandaloneProcessor, AnOutputChannelNoInputFillsIsSilentAndTheInputsPassAsTheyCame)
{
    // A host that gives the plug-in no audio input (a MIDI track) hands it output channels
    // from its own scratch memory: the plug-in makes them silent. With the inputs there, the
    // audio passes as it came (the Max device's transport signal among it).
    for (const auto edition : { Edition::standalone, Edition::maxForLive })
    {
        SCOPED_TRACE (edition == Edition::standalone ? "stand-alone" : "Max for Live");
        auto& p = makeProcessor (edition);
        // The plug-in's buses (a stereo input and output, as a host activates them), the
        // input then switched off as such a host does.
        auto layout = p.getBusesLayout();
        ASSERT_EQ (layout.inputBuses.size(), 1);
        ASSERT_EQ (layout.outputBuses.size(), 1);
        layout.inputBuses.getReference (0) = juce::AudioChannelSet::stereo();
        layout.outputBuses.getReference (0) = juce::AudioChannelSet::stereo();
        const auto withInputs = layout;
        layout.inputBuses.getReference (0) = juce::AudioChannelSet::disabled();
        ASSERT_TRUE (p.setBusesLayout (layout));
        ASSERT_EQ (p.getTotalNumInputChannels(), 0);
        ASSERT_EQ (p.getTotalNumOutputChannels(), 2);
        p.prepareToPlay (48000.0, 512);

        juce::AudioBuffer<float> audio (2, 512);
        juce::MidiBuffer midi;
        for (int block = 0; block < 3; ++block)
        {
            for (int channel = 0; channel < 2; ++channel)
                juce::FloatVectorOperations::fill (audio.getWritePointer (channel), -0.35f + 0.1f * (float) channel, 512);
            p.processBlock (audio, midi);
            EXPECT_EQ (audio.getMagnitude (0, 0, 512), 0.0f) << "block " << block;
            EXPECT_EQ (audio.getMagnitude (1, 0, 512), 0.0f) << "block " << block;
        }

        p.releaseResources();
        ASSERT_TRUE (p.setBusesLayout (withInputs));
        p.prepareToPlay (48000.0, 512);
        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < 512; ++i)
                audio.setSample (channel, i, (float) ((i + 7 * channel) % 64) / 128.0f);
        juce::AudioBuffer<float> before (audio);
        p.processBlock (audio, midi);
        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < 512; ++i)
                ASSERT_EQ (audio.getSample (channel, i), before.getSample (channel, i)) << channel << " " << i;
    }
}

TEST_F (StandaloneProcessor, WithoutAPlayHeadNothingPlays)
{
    auto& p = makeStandalone();
    StandaloneRig rig (p);
    p.setPlayHead (nullptr);

    rig.run (48000);
    EXPECT_TRUE (rig.output.empty()) << describe (rig.output);
}

//==============================================================================
// MIDI routing with MIDI thru

TEST_F (StandaloneProcessor, RoutingTable)
{
    struct Row
    {
        const char* name;
        std::vector<const char*> thruOn; // thru flags switched on
        std::vector<juce::uint8> in;
        bool passes;
        int timesOut = 1;   // how often the message reaches the output when it passes
        int channelOff = 0; // a thru channel switched off (1..16), 0 none
        // For a note-off: the plug-in took the key's note-on before (in an earlier call).
        bool keyTaken = true;
    };

    // Note 61 and controller 20 are mapped (to patterns 2 and 4).
    const Row rows[] = {
        { "controller 123 with every thru flag off", {}, { 0xb0, 123, 0 }, true },
        { "controller 120 with every thru flag off", {}, { 0xb5, 120, 0 }, true },
        { "controller 123 on a thru channel that is off", {}, { 0xb2, 123, 0 }, true, 1, 3 },
        { "controller 123 also meets the controller rule: twice",
          { "midi-thru-cc" },
          { 0xb0, 123, 0 },
          true,
          2 },
        { "controller 0 never passes", { "midi-thru-cc", "midi-thru-consumed" }, { 0xb0, 0, 5 }, false },
        { "controller 7 with cc thru", { "midi-thru-cc" }, { 0xb0, 7, 64 }, true },
        { "controller 7 without cc thru", { "midi-thru-notes" }, { 0xb0, 7, 64 }, false },
        { "mod wheel with its own flag", { "midi-thru-modhweel" }, { 0xb0, 1, 64 }, true },
        { "mod wheel is not a cc", { "midi-thru-cc" }, { 0xb0, 1, 64 }, false },
        { "mapped controller is consumed", { "midi-thru-cc" }, { 0xb0, 20, 64 }, false },
        { "mapped controller with consumed thru",
          { "midi-thru-cc", "midi-thru-consumed" },
          { 0xb0, 20, 64 },
          true },
        { "mapped controller value 0 is consumed", { "midi-thru-cc" }, { 0xb0, 20, 0 }, false },
        { "unmapped note-on with notes thru", { "midi-thru-notes" }, { 0x90, 60, 100 }, true },
        { "unmapped note-off with notes thru", { "midi-thru-notes" }, { 0x80, 60, 0 }, true },
        { "note-on without notes thru", { "midi-thru-cc" }, { 0x90, 60, 100 }, false },
        { "mapped note-on is consumed", { "midi-thru-notes" }, { 0x90, 61, 100 }, false },
        { "mapped note-off is consumed", { "midi-thru-notes" }, { 0x80, 61, 0 }, false },
        { "note-off of a key never taken, every thru flag off", {}, { 0x80, 60, 0 }, true, 1, 0, false },
        { "note-on with velocity 0 of a key never taken, every thru flag off", {}, { 0x92, 60, 0 }, true, 1, 0, false },
        { "note-off of a key never taken on a thru channel that is off", { "midi-thru-notes" }, { 0x83, 60, 0 }, true, 1, 4,
          false },
        { "mapped note-off of a key never taken", { "midi-thru-notes" }, { 0x80, 61, 0 }, true, 1, 0, false },
        { "note-off of a key taken with every thru flag off", {}, { 0x80, 60, 0 }, false },
        { "note-off of a key taken on a thru channel that is off", { "midi-thru-notes" }, { 0x83, 60, 0 }, false, 1, 4 },
        { "mapped note-on with consumed thru",
          { "midi-thru-notes", "midi-thru-consumed" },
          { 0x90, 61, 100 },
          true },
        { "poly aftertouch", { "midi-thru-aftertouch" }, { 0xa0, 60, 10 }, true },
        { "channel pressure", { "midi-thru-aftertouch" }, { 0xd0, 10 }, true },
        { "pitch bend", { "midi-thru-pitchbend" }, { 0xe0, 0, 70 }, true },
        { "pitch bend without its flag", { "midi-thru-aftertouch" }, { 0xe0, 0, 70 }, false },
        { "program change", { "midi-thru-programchange" }, { 0xc0, 5 }, true },
        { "note on a thru channel that is off", { "midi-thru-notes" }, { 0x93, 60, 100 }, false, 1, 4 },
        { "note on another channel than the one off", { "midi-thru-notes" }, { 0x93, 60, 100 }, true, 1, 5 },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        auto& p = makeStandalone();
        p.getMidiMappingTable().addMapping ({ 3, 61, -1 });
        p.getMidiMappingTable().addMapping ({ 5, -1, 20 });
        // Nothing to switch to: the routing is what is tested here.
        set ("hold", true);

        for (const char* kind :
             { "midi-thru-notes", "midi-thru-aftertouch", "midi-thru-pitchbend", "midi-thru-modhweel",
               "midi-thru-cc", "midi-thru-programchange", "midi-thru-consumed" })
            set (kind, 0);
        for (int channel = 1; channel <= 16; ++channel)
            set (("midi-thru-channel" + juce::String (channel)).toRawUTF8(),
                 channel == row.channelOff ? 0 : 1);
        for (const char* kind : row.thruOn)
            set (kind, 1);

        const bool noteOff = (row.in[0] & 0xf0) == 0x80 || ((row.in[0] & 0xf0) == 0x90 && row.in[2] == 0);
        juce::MidiBuffer taken;
        if (noteOff && row.keyTaken)
        {
            const juce::uint8 noteOn[] = { (juce::uint8)(0x90 | (row.in[0] & 0x0f)), row.in[1], 100 };
            juce::MidiBuffer before;
            before.addEvent (noteOn, 3, 0);
            routeStandaloneMidi (p, before, taken);
        }

        juce::MidiBuffer in;
        in.addEvent (row.in.data(), (int)row.in.size(), 7);
        juce::MidiBuffer out;
        routeStandaloneMidi (p, in, out);

        int count = 0;
        for (const auto m : out)
        {
            EXPECT_EQ (hexBytes (m.data, m.numBytes), hexBytes (row.in.data(), (int)row.in.size()));
            EXPECT_EQ (m.samplePosition, 7);
            ++count;
        }
        EXPECT_EQ (count, row.passes ? row.timesOut : 0);
    }
}

TEST_F (StandaloneProcessor, MappedNoteSwitchesPatternUnlessHoldOrAHeldPatternSwitch)
{
    auto& p = makeStandalone();
    p.storePattern (1, true);
    p.storePattern (2, true);
    p.loadPattern (1);
    p.getMidiMappingTable().addMapping ({ 3, 61, -1 }); // note 61: pattern 2

    const auto noteOn61 = midiOf ({ { 0x90, 61, 100 } });
    juce::MidiBuffer out;

    // The pattern slots wait for "Save Changes?": the switch would load under them.
    p.getEditStamps().patternSwitchBusy = true;
    routeStandaloneMidi (p, noteOn61, out);
    EXPECT_EQ (p.getSequencerConfig().patternNumber.get(), 1);
    p.getEditStamps().patternSwitchBusy = false;

    set ("hold", true);
    routeStandaloneMidi (p, noteOn61, out);
    EXPECT_EQ (p.getSequencerConfig().patternNumber.get(), 1);
    set ("hold", false);

    routeStandaloneMidi (p, noteOn61, out);
    EXPECT_EQ (p.getSequencerConfig().patternNumber.get(), 2);
}

TEST_F (StandaloneProcessor, NoteOffsOfTheBlockInWhichTheHostStartsAreDroppedUnlessTheirNoteOnPassed)
{
    auto& p = makeStandalone();
    StandaloneRig rig (p);
    rig.transport.playing = false;

    // Stopped, notes not passing thru: the plug-in takes keys 50 and 49.
    rig.transport.stopAt = 0;
    rig.addInput (5, 0x90, 50, 100);
    rig.addInput (6, 0x90, 49, 100);
    rig.runBlock();
    EXPECT_TRUE (rig.eventsFrom (0, 512).empty()) << describe (rig.output);

    // Stopped, notes passing thru: a note-off passes through.
    set ("midi-thru-notes", 1);
    rig.addInput (512 + 10, 0x80, 48, 0);
    rig.runBlock();
    EXPECT_EQ (rig.eventsFrom (512, 1024), (std::vector<OutEvent> { { 512 + 10, "80 30 00" } }));

    // The host starts in this block: the note-offs of the keys taken before go nowhere,
    // note-ons pass, and so do the note-offs of the notes that passed in this block (in
    // either form) and of the keys the plug-in never took (a key is a note on a channel).
    rig.transport.stopAt = -1;
    rig.addInput (1024 + 10, 0x80, 50, 0);
    rig.addInput (1024 + 11, 0x90, 49, 0);
    rig.addInput (1024 + 12, 0x90, 52, 90);
    rig.addInput (1024 + 13, 0x91, 53, 90);
    rig.addInput (1024 + 14, 0x81, 52, 0);
    rig.addInput (1024 + 15, 0x80, 52, 0);
    rig.addInput (1024 + 16, 0x91, 53, 0);
    rig.addInput (1024 + 17, 0x80, 51, 0);
    rig.runBlock();
    const auto thru = rig.eventsFrom (1024 + 10, 1024 + 18);
    EXPECT_EQ (thru, (std::vector<OutEvent> { { 1024 + 12, "90 34 5A" },
                                              { 1024 + 13, "91 35 5A" },
                                              { 1024 + 14, "81 34 00" },
                                              { 1024 + 15, "80 34 00" },
                                              { 1024 + 16, "91 35 00" },
                                              { 1024 + 17, "80 33 00" } }))
        << describe (rig.output);
}

TEST_F (StandaloneProcessor, ANoteOffThePlugInNeverSawTheNoteOnOfPassesThrough)
{
    // Thru off (the default). The host deactivates the plug-in (it calls it no more) while
    // a key is down and one is pressed; it activates it again, and both keys are released.
    // The key pressed while the plug-in was not called gets its note-off through; the keys
    // the plug-in did take keep their note-offs, before and after the deactivation.
    auto& p = makeStandalone();
    StandaloneRig rig (p);
    rig.transport.playing = false;
    rig.transport.stopAt = 0;

    rig.addInput (10, 0x90, 64, 100); // taken
    rig.addInput (20, 0x90, 65, 100); // taken, released before the deactivation
    rig.addInput (30, 0x80, 65, 0);
    rig.runBlock();
    EXPECT_TRUE (rig.eventsFrom (0, 512).empty()) << describe (rig.output);

    // Deactivated and activated again: what the host sent meanwhile (a note-on of key 66)
    // went by the plug-in.
    p.releaseResources();
    p.prepareToPlay (48000.0, 512);
    rig.addInput (512 + 10, 0x90, 67, 100); // taken after the activation
    rig.addInput (512 + 20, 0x80, 66, 0);   // never taken
    rig.addInput (512 + 30, 0x80, 67, 0);
    rig.runBlock();
    EXPECT_EQ (rig.eventsFrom (512, 1024), (std::vector<OutEvent> { { 512 + 20, "80 42 00" } })) << describe (rig.output);

    // Key 64 was down through the deactivation: the plug-in cannot know it was not released
    // and pressed again meanwhile, so its note-off passes too; a second note-off of a key
    // passes as well, the key being nobody's by then.
    rig.addInput (1024 + 10, 0x80, 64, 0);
    rig.addInput (1024 + 20, 0x90, 68, 100);
    rig.addInput (1024 + 30, 0x80, 68, 0);
    rig.addInput (1024 + 40, 0x80, 68, 0);
    rig.runBlock();
    EXPECT_EQ (rig.eventsFrom (1024, 1536), (std::vector<OutEvent> { { 1024 + 10, "80 40 00" }, { 1024 + 40, "80 44 00" } }))
        << describe (rig.output);
}

TEST_F (StandaloneProcessor, SystemMessagesNeverReachTheOutput)
{
    auto& p = makeStandalone();
    for (const char* kind : { "midi-thru-notes", "midi-thru-cc", "midi-thru-consumed" })
        set (kind, 1);

    juce::MidiBuffer in;
    const juce::uint8 sysex[] = { 0xf0, 0x7e, 0x01, 0xf7 };
    in.addEvent (sysex, 4, 0);
    const juce::uint8 clock[] = { 0xf8 };
    in.addEvent (clock, 1, 1);

    juce::MidiBuffer out;
    routeStandaloneMidi (p, in, out);
    EXPECT_TRUE (out.isEmpty());
}

TEST_F (StandaloneProcessor, AFloodOfThruEventsDropsNoteOnsFirstAndLeavesNoNoteHanging)
{
    // Thru once stopped at 1,024 events whatever they were: 600 notes on and off in one
    // block left 176 of them hanging. Then it passed up to 6,144 events, of which a host
    // receives only the first 2,048: the note-offs at the end of the block were lost. Now
    // a block carries at most 2,048 events, a note-on goes out only with room for its
    // note-off, and what finds no room is a note-on, whose note-off then stays back too.
    struct Row
    {
        const char* name;
        int notes;        // distinct keys (channel, note), each switched on ...
        int onsPerKey;    // ... this many times, all before the note-offs
        bool allNotesOff; // and a controller 123 at the end of the block
        int onsOut;       // note-ons that go out
        int offsOut;      // note-offs that go out
    };
    const Row rows[] = {
        { "600 notes on and off", 600, 1, false, 600, 600 },
        { "a host's largest block", 1024, 1, false, 1024, 1024 },
        // Room for 1,024 notes and their note-offs; the second round finds none left.
        { "note-ons beyond the room, then their note-offs", 2048, 2, false, 1024, 1024 },
        // The controller 123 keeps its room: 1,023 notes and their note-offs, and one of
        // them struck again (one note-off still ends it).
        { "note-ons beyond the room, then all notes off", 2048, 2, true, 1024, 1023 },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        auto& p = makeStandalone();
        set ("midi-thru-notes", 1);
        StandaloneRig rig (p);
        rig.transport.stopAt = 0; // only the thru events, none of the sequencer's
        rig.runBlock();

        // Keys run over note first, then channel: 2048 keys use every channel.
        auto key = [] (int k) { return std::pair<juce::uint8, juce::uint8> ((juce::uint8) (k / 128), (juce::uint8) (k % 128)); };

        for (int round = 0; round < row.onsPerKey; ++round)
            for (int k = 0; k < row.notes; ++k)
                rig.addInput (512, (juce::uint8) (0x90 | key (k).first), key (k).second, 100);
        for (int k = 0; k < row.notes; ++k)
            rig.addInput (513, (juce::uint8) (0x80 | key (k).first), key (k).second, 0);
        if (row.allNotesOff)
            rig.addInput (514, 0xb0, 123, 0);

        rig.runBlock();

        int ons = 0, offs = 0, stops = 0;
        std::map<std::string, int> sounding; // "channel note" -> note-ons minus note-offs
        for (const auto& e : rig.output)
        {
            if (e.sample < 512)
                continue;
            const auto kind = e.bytes.substr (0, 1);
            const auto keyName = e.bytes.substr (1, 4);
            if (kind == "9")
            {
                ++ons;
                ++sounding[keyName];
            }
            else if (kind == "8")
            {
                ++offs;
                sounding[keyName] = 0;
            }
            else if (e.bytes == allNotesOff)
            {
                ++stops;
            }
        }

        EXPECT_LE (ons + offs + stops, 2048);
        EXPECT_EQ (ons, row.onsOut);
        EXPECT_EQ (offs, row.offsOut);
        if (row.allNotesOff)
        {
            EXPECT_GE (stops, 1);
        }
        for (const auto& [keyName, count] : sounding)
            EXPECT_EQ (count, 0) << "hanging: " << keyName;
        EXPECT_EQ (p.getThruSoundingCountForTesting(), 0);
    }
}

//==============================================================================
// Host chunk

namespace
{
/** Fills pattern blocks with values that survive the chunk's text form exactly. */
void fillPattern (VarnixAudioProcessor& p, int pattern, int seed)
{
    for (int c = 0; c < PatternBlock::numCells; ++c)
        p.getPatternStore().set (pattern, c, (float)((c * 7 + seed) % 2048) / 2048.0f);

    p.getPatternStore().set (pattern, 0, toStoredValue (StateIds::patternNo, pattern));
}
} // namespace

TEST_F (StandaloneProcessor, StateRoundTripGivesBackPatternsMappingsAutomationAndCurrentPattern)
{
    auto& a = makeStandalone();
    // Pattern 9, the current one, as the engine stores it; pattern 3 with cells no
    // engine would write, which the chunk must carry as they are.
    set ("rootnote", 65);
    set ("swing", 30);
    a.storePattern (9, true);
    fillPattern (a, 3, 1);
    a.countFilledPatterns();
    a.loadPattern (9);
    a.getMidiMappingTable().clear();
    a.getMidiMappingTable().addMapping ({ 3, -1, 20 });
    a.getMidiMappingTable().addMapping ({ 21, 64, -1 });
    set ("automation-midi-cc2", 33);
    set ("automation-midi-info2", "Cutoff");
    set ("automation-mode5", 0);
    set ("midi-thru-notes", 1);
    set ("latch-mode", 2);

    const auto blockA3 = blockCells (3);
    const auto blockA9 = blockCells (9);

    juce::MemoryBlock chunk;
    a.getStateInformation (chunk);
    ASSERT_GT (chunk.getSize(), 9u);
    EXPECT_EQ (juce::String ((const char*)chunk.getData(), 4), "VC2!");

    auto& b = makeStandalone();
    b.setStateInformation (chunk.getData(), (int)chunk.getSize());

    EXPECT_EQ (blockCells (3), blockA3);
    EXPECT_EQ (blockCells (9), blockA9);
    EXPECT_EQ (b.getFilledPatternCount(), 2);
    EXPECT_EQ (b.getSequencerConfig().patternNumber.get(), 9);
    EXPECT_EQ (b.getMidiMappingTable().countMappedFunctions(), 2);
    EXPECT_EQ (b.getMidiMappingTable().getControllerFunction (20), 3);
    EXPECT_EQ (b.getMidiMappingTable().getNoteFunction (64), 21);
    EXPECT_EQ ((int)get ("automation-midi-cc2"), 33);
    EXPECT_EQ (get ("automation-midi-info2").toString(), "Cutoff");
    EXPECT_EQ ((int)get ("automation-mode5"), 0);
    EXPECT_EQ ((int)get ("midi-thru-notes"), 1);
    EXPECT_TRUE (b.getMidiThruKindForTesting (0));
    EXPECT_EQ ((int)get ("latch-mode"), 2);

    // Writing again gives the same chunk.
    juce::MemoryBlock again;
    b.getStateInformation (again);
    EXPECT_EQ (again, chunk);
}

namespace
{
/** A cell value of every kind a project holds or a damaged store could hold: whole numbers
    small and large, of either sign, zero of both signs, and fractions of the stored forms. */
float projectCellValue (std::uint32_t r)
{
    const auto n = (std::int32_t) ((r >> 8) % 200001u) - 100000;
    switch (r % 9)
    {
    case 0:  return (float)(n % 25 - 12);          // -12..12
    case 1:  return (float)n;                      // -100000..100000
    case 2:  return (float)n * 1024.0f;            // whole numbers past a million
    case 3:  return (r & 0x100u) != 0 ? 0.0f : -0.0f;
    case 4:  return (float)(n % 128) / 127.0f;     // per 127, either sign
    case 5:  return (float)(n % 1000) / 1000.0f;   // thousandths
    case 6:  return (float)(n % 100) / 100.0f + (float)(n % 7); // hundredths above 1
    case 7:  return (float)n * 1.0e-9f;            // tiny
    default: return (float)(n % 2);                // flags, with -1
    }
}

/** Sixteen stored patterns: each the engine's own pattern after a few edits, then a third of
    its cells overwritten with values of every kind. The same every run. */
void fillSixteenPatternProject (VarnixAudioProcessor& p, const std::function<void (const char*, int)>& set)
{
    std::uint32_t seed = 20261214u;
    for (int pattern = 1; pattern <= 16; ++pattern)
    {
        set ("rootnote", 40 + pattern);
        set ("swing", pattern * 3);
        p.storePattern (pattern, true);

        for (int c = 1; c < PatternBlock::numCells; ++c)
        {
            seed = seed * 1664525u + 1013904223u;
            if ((c + pattern) % 3 == 0)
                p.getPatternStore().set (pattern, c, projectCellValue (seed));
        }
    }
    p.countFilledPatterns();
    p.loadPattern (5);
    p.getMidiMappingTable().clear();
    p.getMidiMappingTable().addMapping ({ 3, -1, 20 });
    p.getMidiMappingTable().addMapping ({ 21, 64, -1 });
}
} // namespace

// The chunk of a full project, compared with the bytes the plug-in wrote when this test
// was made (tests/processor/data). A host keeps these bytes in projects for years: however
// the writer changes, it lays out the same bytes. The current pattern (5) holds the values
// written over its cells after its store, as loaded: nobody edited it, so the save keeps its
// block as it is (the file was written anew once, when a save stopped storing the engine's
// reading of such values over the block: only pattern 5's cells changed). To write the file anew (only when the
// format is meant to change, which it never should):
//   VARNIX_WRITE_GOLDEN_CHUNKS=1 varnix_processor_tests --gtest_filter='*SixteenPatternProject*'
TEST_F (StandaloneProcessor, ASavedSixteenPatternProjectHasTheBytesItWasFirstSavedWith)
{
    auto& p = makeStandalone();
    fillSixteenPatternProject (p, [this] (const char* id, int value) { set (id, value); });
    ASSERT_EQ (p.getFilledPatternCount(), 16);

    juce::MemoryBlock chunk;
    p.getStateInformation (chunk);

    const auto file = juce::File (VARNIX_PROCESSOR_TEST_DATA).getChildFile ("sixteen-pattern-project.chunk");
    if (std::getenv ("VARNIX_WRITE_GOLDEN_CHUNKS") != nullptr)
    {
        ASSERT_TRUE (file.replaceWithData (chunk.getData(), chunk.getSize())) << file.getFullPathName();
    }

    juce::MemoryBlock expected;
    ASSERT_TRUE (file.loadFileAsData (expected)) << file.getFullPathName();
    ASSERT_EQ (chunk.getSize(), expected.getSize());

    const auto* a = static_cast<const char*> (chunk.getData());
    const auto* e = static_cast<const char*> (expected.getData());
    const auto size = expected.getSize();
    for (size_t i = 0; i < size; ++i)
    {
        if (a[i] != e[i])
        {
            const size_t from = i < 60 ? 0 : i - 60;
            FAIL() << "first difference at byte " << i << "\n  expected: "
                   << std::string (e + from, std::min (size - from, (size_t)120))
                   << "\n  actual:   " << std::string (a + from, std::min (size - from, (size_t)120));
        }
    }

    // A restore of the bytes and a save again give the same bytes.
    auto& b = makeStandalone();
    b.setStateInformation (expected.getData(), (int)expected.getSize());
    juce::MemoryBlock again;
    b.getStateInformation (again);
    EXPECT_EQ (again, expected);
}

TEST_F (StandaloneProcessor, InstantSaveStoresTheEditedCurrentPatternIntoTheChunk)
{
    getAppSettings().instantPatternSave.set (true);
    auto& p = makeStandalone();
    p.storePattern (2, true);
    p.loadPattern (2);
    set ("rootnote", 62);

    juce::MemoryBlock chunk;
    p.getStateInformation (chunk);
    EXPECT_EQ (p.getPatternStore().get (2, slotOffsetFor (StateIds::rootNote)),
               toStoredValue (StateIds::rootNote, 62));
    EXPECT_FALSE (p.isPatternModified (2));
    getAppSettings().resetToInitialValues();
}

TEST_F (StandaloneProcessor, WritingTheStateRightAfterAnEditRaisesNoHostNoticeAndAStoredEditStillDoes)
{
    getAppSettings().instantPatternSave.set (true);
    auto& p = makeStandalone();
    p.storePattern (2, true);
    p.loadPattern (2);
    auto& stamp = p.getStandaloneHost().hostNoticeStamp();

    // The host saves on its message thread and on a thread of its own: the chunk takes the
    // edit, and nothing would mark the project changed after the save.
    for (const bool onHostThread : { false, true })
    {
        SCOPED_TRACE (onHostThread ? "host thread" : "message thread");
        const int rootNote = onHostThread ? 64 : 62;
        set ("rootnote", rootNote);
        ASSERT_TRUE (p.isPatternModified (2));
        stamp = 0;

        juce::MemoryBlock chunk;
        if (onHostThread)
            std::thread ([&] { p.getStateInformation (chunk); }).join();
        else
            p.getStateInformation (chunk);
        p.drainRequests();

        EXPECT_GT (chunk.getSize(), 0u);
        EXPECT_EQ (p.getPatternStore().get (2, slotOffsetFor (StateIds::rootNote)),
                   toStoredValue (StateIds::rootNote, rootNote));
        EXPECT_FALSE (p.isPatternModified (2));
        EXPECT_EQ (stamp.load(), 0) << "the state write raised a change notice";
    }

    // An edit stored as the editor stores it is still announced.
    set ("rootnote", 65);
    p.storePattern (2, false);
    EXPECT_GT (stamp.load(), 0);
    getAppSettings().resetToInitialValues();
}

TEST_F (StandaloneProcessor, AfterARestoreTheHostParametersReadTheRestoredPattern)
{
    auto& a = makeStandalone();
    fillPattern (a, 6, 2);
    a.countFilledPatterns();
    a.loadPattern (6);
    juce::MemoryBlock chunk;
    a.getStateInformation (chunk);

    auto& b = makeStandalone();
    auto& parameters = b.getParameterState();
    auto* pattern = parameters.getParameter ("pattern");
    auto* internal = parameters.getParameter ("internal");
    ASSERT_NE (pattern, nullptr);
    ASSERT_NE (internal, nullptr);

    // The host switched to pattern 11 and touched "internal" before loading its project.
    pattern->setValueNotifyingHost (pattern->convertTo0to1 (11.0f));
    internal->setValueNotifyingHost (1.0f);
    ASSERT_EQ (b.getSequencerConfig().patternNumber.get(), 11);

    b.setStateInformation (chunk.getData(), (int)chunk.getSize());

    EXPECT_EQ (b.getSequencerConfig().patternNumber.get(), 6);
    EXPECT_EQ (pattern->convertFrom0to1 (pattern->getValue()), 6.0f);
    EXPECT_EQ (parameters.getRawParameterValue ("pattern")->load(), 6.0f);
    EXPECT_EQ (internal->getValue(), internal->getDefaultValue());

    // The processor hears the host's next choice of pattern 11, which a parameter state
    // still on 11 would swallow.
    pattern->setValueNotifyingHost (pattern->convertTo0to1 (11.0f));
    EXPECT_EQ (b.getSequencerConfig().patternNumber.get(), 11);
}

TEST_F (StandaloneProcessor, ABadChunkLeavesAWorkingInstanceOnPatternOne)
{
    auto& p = makeStandalone();
    fillPattern (p, 4, 3);
    p.countFilledPatterns();
    p.getMidiMappingTable().addMapping ({ 3, 61, -1 });
    set ("midi-thru-notes", 1);
    const auto block4 = blockCells (4);

    const char* chunks[] = { "VC2!\xff\xff\xff\x7f<plugin-values", "VC2!", "XYZ!\x05\0\0\0<a/>\0", "\x01" };

    for (const auto* bytes : chunks)
    {
        SCOPED_TRACE (juce::String::toHexString (bytes, (int)std::strlen (bytes)).toStdString());
        p.setStateInformation (bytes, (int)std::max<size_t> (1, std::strlen (bytes) + 1));

        EXPECT_EQ (p.getSequencerConfig().patternNumber.get(), 1);
        EXPECT_EQ (blockCells (4), block4);
        EXPECT_EQ (p.getMidiMappingTable().getNoteFunction (61), 3); // mappings stay
        EXPECT_EQ ((int)get ("midi-thru-notes"), 0);       // settings take their fallbacks
    }

    // Size 0 changes nothing at all.
    set ("midi-thru-notes", 1);
    p.setStateInformation ("", 0);
    EXPECT_EQ ((int)get ("midi-thru-notes"), 1);

    // And the instance still plays.
    StandaloneRig rig (p);
    rig.run (12000);
    EXPECT_EQ (rig.noteOnSamples (note60).front(), 0) << describe (rig.output);
}

TEST_F (StandaloneProcessor, ARestoreOffTheMessageThreadWaitsForTheMessageThread)
{
    auto& a = makeStandalone();
    fillPattern (a, 6, 2);
    a.countFilledPatterns();
    a.loadPattern (6);
    set ("midi-thru-cc", 1);
    juce::MemoryBlock chunk;
    a.getStateInformation (chunk);

    auto& b = makeStandalone();
    std::thread host ([&] { b.setStateInformation (chunk.getData(), (int)chunk.getSize()); });
    host.join();

    // Nothing of the tree was touched from the host's thread (the pattern cells were:
    // ARestoreOnAHostsThreadPlaysTheRestoredPatternFromTheFirstBlockWhileTheMessageThreadIsHeld) ...
    EXPECT_EQ ((int)get ("midi-thru-cc"), 0);
    EXPECT_TRUE (b.isPatternFilled (6));

    // ... and a host asking meanwhile gets the state it handed over.
    juce::MemoryBlock meanwhile;
    std::thread asker ([&] { b.getStateInformation (meanwhile); });
    asker.join();
    EXPECT_EQ (meanwhile, chunk);

    b.getStandaloneHost().applyPendingChunk();
    EXPECT_EQ ((int)get ("midi-thru-cc"), 1);
    EXPECT_TRUE (b.isPatternFilled (6));
    EXPECT_EQ (b.getSequencerConfig().patternNumber.get(), 6);
}

TEST_F (StandaloneProcessor, ARestoreOnAHostsThreadPlaysTheRestoredPatternFromTheFirstBlockWhileTheMessageThreadIsHeld)
{
    // The project: pattern 9 on another root note, current; pattern 3 as the chunk carries it.
    auto& a = makeStandalone();
    set ("rootnote", 65);
    a.storePattern (9, true);
    fillPattern (a, 3, 5);
    a.countFilledPatterns();
    a.loadPattern (9);
    set ("midi-thru-cc", 1);
    const auto projectBlock3 = blockCells (3);
    juce::MemoryBlock chunk;
    a.getStateInformation (chunk);

    // What the project plays: two bars of its instance.
    std::vector<OutEvent> projectNotes;
    {
        StandaloneRig rig (a);
        rig.run (4 * 48000);
        projectNotes = rig.output;
    }
    ASSERT_GE (projectNotes.size(), 32u);

    // A new instance, which the host prepared. Its current pattern 3 holds an edit that was
    // never stored: the restore replaces it without storing it over the project's pattern 3.
    auto& b = makeStandalone();
    b.storePattern (3, true);
    b.loadPattern (3);
    set ("rootnote", 62);
    ASSERT_EQ (b.getCurrentPattern(), 3);
    StandaloneRig rig (b);
    auto& notice = b.getStandaloneHost().hostNoticeStamp();
    notice = 0;

    // The host restores on a thread of its own while its message thread, this one, is
    // held: nothing that waits for the message thread runs before the host plays.
    std::thread host ([&] { b.setStateInformation (chunk.getData(), (int)chunk.getSize()); });
    host.join();

    // From the first block on, every note is the project's.
    rig.run (2 * 48000);
    EXPECT_EQ (rig.output, std::vector<OutEvent> (projectNotes.begin(), projectNotes.begin() + (long)rig.output.size()))
        << describe (rig.output);
    EXPECT_EQ (b.getSequencerConfig().patternNumber.get(), 9);
    EXPECT_EQ (blockCells (3), projectBlock3);
    EXPECT_TRUE (b.isPatternFilled (9));
    EXPECT_EQ (b.getFilledPatternCount(), 2);

    // The state tree follows once the message thread runs: the settings arrive, the host
    // parameter names the pattern that plays, and nothing of it is news to the host.
    EXPECT_EQ ((int)get ("midi-thru-cc"), 0);
    b.getStandaloneHost().applyPendingChunk();
    EXPECT_EQ ((int)get ("midi-thru-cc"), 1);
    auto* pattern = b.getParameterState().getParameter ("pattern");
    ASSERT_NE (pattern, nullptr);
    EXPECT_EQ (pattern->convertFrom0to1 (pattern->getValue()), 9.0f);
    EXPECT_EQ (notice.load(), 0);

    // The pattern plays on as it did.
    rig.run (2 * 48000);
    EXPECT_EQ (rig.eventsFrom (0, 4 * 48000), projectNotes) << describe (rig.output);
    EXPECT_EQ (blockCells (3), projectBlock3);
}

TEST_F (StandaloneProcessor, AChunkWrittenOffTheMessageThreadEqualsTheOneWrittenOnIt)
{
    auto& p = makeStandalone();
    fillPattern (p, 2, 9);
    p.countFilledPatterns();
    set ("automation-midi-info3", "Resonance");
    set ("midi-thru-channel7", 0);

    juce::MemoryBlock onMessageThread, offMessageThread;
    p.getStateInformation (onMessageThread);
    std::thread host ([&] { p.getStateInformation (offMessageThread); });
    host.join();

    EXPECT_EQ (offMessageThread, onMessageThread);
}

//==============================================================================
// Host notice, learn time, automation-track reset

TEST_F (StandaloneProcessor, HostNoticeTouchesInternalInOneGesture)
{
    struct Recorder : juce::AudioProcessorParameter::Listener
    {
        void parameterValueChanged (int, float) override { calls.add ("value"); }
        void parameterGestureChanged (int, bool starting) override { calls.add (starting ? "begin" : "end"); }
        juce::StringArray calls;
    };

    auto& p = makeStandalone();
    auto* internal = p.getParameterState().getParameter ("internal");
    ASSERT_NE (internal, nullptr);
    EXPECT_EQ (internal->getParameterIndex(), 0); // "internal" first, then "pattern"
    EXPECT_EQ (p.getParameterState().getParameter ("pattern")->getParameterIndex(), 1);

    Recorder recorder;
    internal->addListener (&recorder);
    p.getStandaloneHost().notifyHostOfStateChange();
    internal->removeListener (&recorder);

    EXPECT_EQ (recorder.calls, juce::StringArray ({ "begin", "value", "end" }));
    EXPECT_FALSE (p.getStandaloneHost().isHostNoticeBusy());
    EXPECT_EQ (internal->getValue(), 0.0f);
}

TEST_F (StandaloneProcessor, StoringAPatternStampsTheHostNotice)
{
    auto& p = makeStandalone();
    p.getStandaloneHost().hostNoticeStamp() = 0;
    p.storePattern (PatternStore::snapshotBlock, false);
    EXPECT_EQ (p.getStandaloneHost().hostNoticeStamp().load(), 0);
    p.storePattern (3, true);
    EXPECT_GT (p.getStandaloneHost().hostNoticeStamp().load(), 0);
}

TEST_F (StandaloneProcessor, EveryEditOfASettingTheChunkCarriesStampsTheHostNotice)
{
    // Each setting of the instance as the editor's controls write it: into the state tree,
    // with the undo manager. Only the stand-alone edition keeps them in the host's project.
    for (const auto edition : { Edition::standalone, Edition::maxForLive })
    {
        SCOPED_TRACE (edition == Edition::standalone ? "VarnixVST" : "Varnix");
        auto& p = makeProcessor (edition);
        auto tree = p.getStateTree();
        auto& stamp = p.getStandaloneHost().hostNoticeStamp();
        EXPECT_EQ (stamp.load(), 0);

        std::vector<juce::Identifier> carried;
        for (int i = 0; i < tree.getNumProperties(); ++i)
            if (StandaloneHost::isChunkProperty (tree.getPropertyName (i)))
                carried.push_back (tree.getPropertyName (i));
        // The 41 named settings and the five target properties of each of the 8 tracks.
        ASSERT_EQ (carried.size(), 81u);

        std::int64_t now = 1'800'000'000'000;
        for (const auto& id : carried)
        {
            SCOPED_TRACE (id.toString());
            stamp = 0;
            const platform::ScopedTimeOverride clock (++now);
            const auto before = tree[id];
            tree.setProperty (id, before.isString() ? juce::var (before.toString() + "7") : juce::var ((int)before + 1),
                              p.getUndoManager());
            EXPECT_EQ (stamp.load(), edition == Edition::standalone ? now : 0);

            // Setting it back changes the chunk again.
            stamp = 0;
            tree.setProperty (id, before, p.getUndoManager());
            EXPECT_EQ (tree[id].toString(), before.toString());
            EXPECT_EQ (stamp.load(), edition == Edition::standalone ? now : 0);
        }
    }
}

TEST_F (StandaloneProcessor, ClearingAStoredPatternStampsTheHostNotice)
{
    struct Case
    {
        Edition edition;
        bool stored;
        std::int64_t expected;
    };
    constexpr std::int64_t now = 1'800'000'000'000;
    const Case cases[] {
        { Edition::standalone, true, now },
        { Edition::standalone, false, 0 }, // nothing the host keeps goes
        { Edition::maxForLive, true, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.edition == Edition::standalone ? "VarnixVST" : "Varnix") + (c.stored ? ", stored" : ", empty"));
        auto& p = makeProcessor (c.edition);
        if (c.stored)
        {
            if (c.edition == Edition::maxForLive)
                p.getDeviceSession().setLinkStateForTesting (true, 61, 1, true); // a device takes stores
            p.storePattern (4, false);
            ASSERT_GT (p.getStoredValue (4, StateIds::patternNo), 0.0f);
        }
        p.getStandaloneHost().hostNoticeStamp() = 0;

        const platform::ScopedTimeOverride clock (now);
        p.clearPattern (4);
        EXPECT_EQ (p.getStoredValue (4, StateIds::patternNo), 0.0f);
        EXPECT_EQ (p.getStandaloneHost().hostNoticeStamp().load(), c.expected);
    }
}

TEST_F (StandaloneProcessor, ARestoreAndAPatternValueEditLeaveTheHostNoticeAlone)
{
    // An instance whose settings, mappings and patterns differ from a new one's.
    auto& source = makeStandalone();
    set (StateIds::hold, true);
    set (StateIds::midiThruNotes, 1);
    set (familyMember (Family::automationMode, 3), 2);
    set (familyMember (Family::automationMidiInfo, 3), "cutoff");
    source.getMidiMappingTable().setNoteMapping (60, 3);
    set (StateIds::swing, 41);
    source.storePattern (2, true);
    source.loadPattern (2);
    juce::MemoryBlock chunk;
    source.getStateInformation (chunk);

    auto& p = makeStandalone();
    auto& stamp = p.getStandaloneHost().hostNoticeStamp();
    ASSERT_EQ (stamp.load(), 0);

    // The host hands its own state back: nothing to tell it.
    p.setStateInformation (chunk.getData(), (int)chunk.getSize());
    ASSERT_TRUE ((bool)p.getStateTree()[StateIds::hold]);
    ASSERT_EQ (p.getStateTree()[familyMember (Family::automationMidiInfo, 3)].toString(), "cutoff");
    ASSERT_EQ (p.getMidiMappingTable().getNoteFunction (60), 3);
    ASSERT_EQ (p.getCurrentPattern(), 2);
    EXPECT_EQ (stamp.load(), 0);

    // A pattern value edit is announced by its store, not before.
    set (StateIds::swing, 12);
    EXPECT_EQ (stamp.load(), 0);
}

TEST_F (StandaloneProcessor, LearnStartAndStopTellTheMidiPingListeners)
{
    struct Recorder : VarnixAudioProcessor::MidiPingListener
    {
        void midiPingChanged (int track) override { tracks.push_back (track); }
        std::vector<int> tracks;
    };

    auto& p = makeStandalone();
    Recorder recorder;
    p.addMidiPingListener (&recorder);

    EXPECT_EQ (p.getLearnElapsedMillis(), 0);

    const platform::ScopedTimeOverride startedAt (1'700'000'000'000);
    p.startAutomationLearn (2);
    EXPECT_EQ (p.getLearnTrack(), 2);
    EXPECT_EQ (p.getLearnElapsedMillis(), 0);
    platform::setTimeOverrideMillis (1'700'000'001'234);
    EXPECT_EQ (p.getLearnElapsedMillis(), 1234);

    p.stopAutomationLearn (5); // another track: nothing happens
    EXPECT_EQ (p.getLearnTrack(), 2);

    p.stopAutomationLearn (2);
    EXPECT_EQ (p.getLearnTrack(), -1);
    EXPECT_EQ (p.getLearnElapsedMillis(), 0);

    p.removeMidiPingListener (&recorder);
    EXPECT_EQ (recorder.tracks, (std::vector<int> { 2, -1 }));
}

TEST_F (StandaloneProcessor, ResetAutomationTrackClearsTheLiveParameterTarget)
{
    auto& p = makeStandalone();
    p.storePattern (1, true);
    p.storePattern (2, true);
    p.loadPattern (2);

    const auto& defaultId = familyMember (Family::trackDefaultValue, 4);
    const int cell = slotOffsetFor (defaultId);
    for (int pattern = 1; pattern <= 16; ++pattern)
        p.getPatternStore().set (pattern, cell, 0.5f);

    auto& target = p.getSequencerConfig().automationTargets[3];
    target.parameterId.set (12);
    target.parameterTexts[0] = "Device";
    target.parameterMin.set (0.2f);
    target.parameterMax.set (0.8f);
    p.getSequencerConfig().automationTracks[3].option.set (12);

    p.resetAutomationTrack (4);

    for (int pattern = 1; pattern <= 16; ++pattern)
        EXPECT_EQ (p.getPatternStore().get (pattern, cell), pattern == 2 ? 0.5f : 0.0f) << pattern;

    EXPECT_EQ (target.parameterId.get(), 0);
    EXPECT_TRUE (target.parameterTexts[0].isEmpty());
    EXPECT_EQ (target.parameterMin.get(), 0.0f);
    EXPECT_EQ (target.parameterMax.get(), 1.0f);
    EXPECT_EQ (p.getSequencerConfig().automationTracks[3].option.get(), 0);
    EXPECT_EQ ((double)get ("1x4"), 0.0);
    EXPECT_EQ ((int)get ("1w4"), 0);

    // Track numbers outside 1..8 are ignored.
    p.resetAutomationTrack (0);
    p.resetAutomationTrack (9);
}

//==============================================================================
// Hostile pattern values

namespace
{
juce::MemoryBlock framedChunk (const juce::String& text)
{
    juce::MemoryBlock chunk;
    {
        juce::MemoryOutputStream out (chunk, false);
        out.writeInt (0x21324356); // "VC2!"
        out.writeInt ((int)text.getNumBytesAsUTF8());
        out.write (text.toRawUTF8(), text.getNumBytesAsUTF8());
        out.writeByte (0);
    }
    return chunk;
}

/** A chunk whose current pattern 2 holds `cellText` in every cell. */
juce::MemoryBlock chunkWithPatternTwoOf (const juce::String& cellText)
{
    juce::String text ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <plugin-values patternno=\"2\" "
                       "parametercount=\"1059\"");
    for (int c = 0; c < PatternBlock::numCells; ++c)
        text << " ptr:2:" << c << "=\"" << cellText << "\"";
    return framedChunk (text + " patterns=\"2\"/>");
}

int noteOnsBetween (const std::vector<OutEvent>& events, long long from, long long to)
{
    int count = 0;
    for (const auto& e : events)
        if (e.sample >= from && e.sample < to && e.bytes.rfind ("90", 0) == 0 && e.bytes.substr (6) != "00")
            ++count;
    return count;
}
} // namespace

TEST_F (StandaloneProcessor, APatternOfZeroOrUnreadableCellsNeverStopsThePlayer)
{
    // Cells of 0 (as a chunk holding "nan", "abc" or nothing at all reads them) once gave
    // every step a divider of 0: the note clock never took a step time again, ran ahead
    // of the host by a step per sample, and stayed silent through later good patterns
    // until the host restarted its transport.
    for (const char* cellText : { "0", "nan", "abc", "-1e30" })
    {
        SCOPED_TRACE (cellText);
        auto& p = makeStandalone();
        p.storePattern (3, true); // a good pattern to come back to
        StandaloneRig rig (p);
        rig.run (4 * sixteenth);
        ASSERT_EQ (noteOnsBetween (rig.output, 0, 4 * sixteenth), 4) << describe (rig.output);

        const auto chunk = chunkWithPatternTwoOf (cellText);
        p.setStateInformation (chunk.getData(), (int)chunk.getSize());
        ASSERT_EQ (p.getSequencerConfig().patternNumber.get(), 2);
        for (int step = 1; step <= stepCount; ++step)
            EXPECT_GE (p.getSequencerConfig().steps[step].divider.get(), 1);
        rig.run (8 * sixteenth);

        // The next good pattern plays at once, on the host's sixteenths.
        p.loadPattern (3);
        const long long from = rig.position;
        rig.run (8 * sixteenth);
        EXPECT_GE (noteOnsBetween (rig.output, from, rig.position), 7) << describe (rig.eventsFrom (from));
    }
}

TEST_F (StandaloneProcessor, HugeValuesInTheCurrentPatternPlayInsideTheMidiRange)
{
    // An octave, transpose or root note near the int limits once overflowed the note sum on
    // the audio thread (the sanitizer run reports it); now they are saturated on the way in.
    struct Row
    {
        const char* id;
        const char* value;
    };
    const Row rows[] = {
        { "1g", "1e30" }, { "1g", "-1e30" }, { "1g", "2147483647" }, { "octave-offset", "1e30" },
        { "transpose", "-1e30" }, { "rootnote", "2147483647" }, { "1d", "1e30" }, { "2l", "1e30" },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (juce::String (row.id) + " = " + row.value);
        auto& p = makeStandalone();
        StandaloneRig rig (p);
        rig.run (sixteenth);

        // Through the state tree, as a host or the device would write it.
        const bool family = juce::String (row.id).length() == 2;
        const float huge = juce::String (row.value).getFloatValue();
        if (family)
            for (int step = 1; step <= stepCount; ++step)
                set (familyMember (recogniseIdentifier (juce::String (row.id) + "1").family, step), huge);
        else
            set (row.id, huge);

        const long long from = rig.position;
        rig.run (8 * sixteenth);
        EXPECT_GE (noteOnsBetween (rig.output, from, rig.position), 7) << describe (rig.eventsFrom (from));
        const auto& config = p.getSequencerConfig();
        auto size = [] (const IntCell& cell) { return std::llabs ((long long)cell.get()); };
        EXPECT_LE (size (config.octaveOffset), 10);
        EXPECT_LE (size (config.steps[1].octave), 10);
        EXPECT_LE (size (config.transpose), 127);
        EXPECT_LE (size (config.rootNote), 127);
        EXPECT_LE (size (config.steps[1].pitch), 127);
        EXPECT_LE (size (config.steps[1].repeatTransposeStep), 127);
    }
}

TEST_F (StandaloneProcessor, AnAutomationTrackKeepsSendingItsControllerAfterARestore)
{
    // The edition has no Live mapping: a fresh instance's tracks aim at MIDI controllers
    // in the tree as in the engine, so the chunk carries that destination.
    getAppSettings().instantPatternSave.set (true);
    auto& a = makeStandalone();
    for (int track = 1; track <= 8; ++track)
        EXPECT_EQ ((int)get (("automation-mode" + juce::String (track)).toRawUTF8()), 1) << track;

    set ("1q1", true);
    set ("automation-midi-cc1", 74);
    set ("1r1_1", 109.0);

    auto controllerAtStart = [] (VarnixAudioProcessor& p)
    {
        StandaloneRig rig (p);
        rig.run (2048);
        for (const auto& event : rig.output)
            if (event.sample == 0 && event.bytes.rfind ("B0 4A", 0) == 0)
                return event.bytes;
        return std::string ("none: ") + describe (rig.output);
    };

    EXPECT_EQ (controllerAtStart (a), "B0 4A 6D");

    juce::MemoryBlock chunk;
    a.getStateInformation (chunk);
    auto& b = makeStandalone();
    b.setStateInformation (chunk.getData(), (int)chunk.getSize());

    EXPECT_EQ (b.getSequencerConfig().automationTargets[0].mode.get(), 1);
    EXPECT_EQ (controllerAtStart (b), "B0 4A 6D");
    getAppSettings().resetToInitialValues();
}
