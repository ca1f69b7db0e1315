/*
 * Bare MIDI bytes are checked first, against the two functions that parse a channel message and
 * translate the Max device's channel code. Whole blocks then go through processMidiInput on a
 * prepared processor, and the tests compare what the block left behind: the loaded pattern, held
 * notes, bend, stop request, first note-on sample and learned numbers. The fixture stores pattern
 * 2 and sets up the mappings before each block, so a switch can be told from its step velocity as
 * well as from its number. The last tests cover state that spans several blocks and the standalone
 * edition, which takes channels as they come.
 */
#include "ProcessorTestSupport.h"

#include "processor/MidiInputDecoding.h"

#include <functional>
#include <vector>

using namespace varnix;
using namespace varnix::test;

namespace
{
//==============================================================================
// The Max device's channel code, byte for byte

TEST (MidiInputDecoding, TheDeviceChannelCodeDecodesIntoChannelOne)
{
    // Channels in the names count from 1 while the low nibble of the status byte counts from 0, so
    // 0x93 is a note-on (0x9) on channel 4 (3 + 1).
    struct Row
    {
        const char* name;
        ChannelMessage received;
        ChannelMessage expected;
    };

    // Only notes on channels 2, 3 and 4 carry the code. Channel 4 becomes a plain note on channel
    // 1, channel 2 a controller whose number is the note and whose value is the velocity, and
    // channel 3 a pitch bend. The bend takes the velocity as its high seven bits and drops the
    // note, so { 0x92, 33, 64 } gives 64 * 128 + 0 = 8192, the centre. Note-on and note-off are
    // treated alike on channels 2 and 3. Other message kinds on these channels, and other
    // channels, must come through byte for byte.
    const Row rows[] = {
        { "channel 4 note-on", { 0x93, 60, 100 }, { 0x90, 60, 100 } },
        { "channel 4 note-on velocity 127", { 0x93, 0, 127 }, { 0x90, 0, 127 } },
        { "channel 4 note-on velocity 0 is a note-off", { 0x93, 60, 0 }, { 0x80, 60, 0 } },
        { "channel 4 note-off drops its release velocity", { 0x83, 60, 64 }, { 0x80, 60, 0 } },
        { "channel 2 note-on becomes a controller", { 0x91, 7, 99 }, { 0xb0, 7, 99 } },
        { "channel 2 note-off becomes a controller", { 0x81, 7, 0 }, { 0xb0, 7, 0 } },
        { "channel 2 note-off keeps its velocity byte", { 0x81, 7, 20 }, { 0xb0, 7, 20 } },
        { "channel 2 note 123 becomes all notes off", { 0x91, 123, 1 }, { 0xb0, 123, 1 } },
        { "channel 3 velocity 64 is the centre bend", { 0x92, 33, 64 }, { 0xe0, 0, 64 } },
        { "channel 3 velocity 0 is the lowest bend", { 0x82, 33, 0 }, { 0xe0, 0, 0 } },
        { "channel 3 velocity 127", { 0x92, 33, 127 }, { 0xe0, 0, 127 } },
        { "channel 1 note-on unchanged", { 0x90, 60, 100 }, { 0x90, 60, 100 } },
        { "channel 5 note-on unchanged", { 0x94, 60, 100 }, { 0x94, 60, 100 } },
        { "channel 16 note-off unchanged", { 0x8f, 61, 5 }, { 0x8f, 61, 5 } },
        { "channel 4 controller unchanged", { 0xb3, 7, 1 }, { 0xb3, 7, 1 } },
        { "channel 2 pitch bend unchanged", { 0xe1, 1, 2 }, { 0xe1, 1, 2 } },
        { "channel 3 program change unchanged", { 0xc2, 5, 0 }, { 0xc2, 5, 0 } },
        { "channel 4 aftertouch unchanged", { 0xa3, 60, 9 }, { 0xa3, 60, 9 } },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        const auto decoded = decodeDeviceChannelCode (row.received);
        // The three bytes are compared one by one, so a failure shows which of them was decoded
        // wrongly.
        EXPECT_EQ ((int)decoded.status, (int)row.expected.status);
        EXPECT_EQ ((int)decoded.data1, (int)row.expected.data1);
        EXPECT_EQ ((int)decoded.data2, (int)row.expected.data2);
    }
}

TEST (MidiInputDecoding, OnlyWellFormedChannelMessagesAreRead)
{
    // Bytes are kept in a vector because the length is part of the test: a message cut short and
    // one of no bytes at all must be refused too.
    struct Row
    {
        const char* name;
        std::vector<std::uint8_t> bytes;
        bool readable;
        ChannelMessage expected;
    };

    // Program change and channel pressure carry one data byte, so their data2 must read as 0. A
    // data byte with its top bit set, such as 0x80 or 0xff, makes the whole message unreadable.
    // Data without a status byte is refused rather than read as running status, and so are the
    // system messages from 0xf0 upwards.
    const Row rows[] = {
        { "note-on", { 0x90, 60, 100 }, true, { 0x90, 60, 100 } },
        { "program change of two bytes", { 0xc0, 5 }, true, { 0xc0, 5, 0 } },
        { "channel pressure of two bytes", { 0xd3, 77 }, true, { 0xd3, 77, 0 } },
        { "pitch bend", { 0xe0, 0x7f, 0x7f }, true, { 0xe0, 127, 127 } },
        { "note-on cut short", { 0x90, 60 }, false, {} },
        { "controller without data", { 0xb0 }, false, {} },
        { "note number above 127", { 0x90, 0x80, 100 }, false, {} },
        { "velocity above 127", { 0x93, 60, 0xff }, false, {} },
        { "data byte, no status", { 0x3c, 0x64 }, false, {} },
        { "system exclusive", { 0xf0, 0x7e, 0x7f, 0x06, 0x01, 0xf7 }, false, {} },
        { "clock", { 0xf8 }, false, {} },
        { "nothing", {}, false, {} },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        ChannelMessage m;
        // A wrong answer ends the test here, since comparing a message that was not read as
        // expected would say nothing.
        ASSERT_EQ (readChannelMessage (row.bytes.data(), (int)row.bytes.size(), m), row.readable);

        // What m holds after a refusal is left open, so the expected message of an unreadable row
        // is just a filler.
        if (row.readable)
        {
            EXPECT_TRUE (m == row.expected);
        }
    }
}

//==============================================================================
// processMidiInput as the audio thread runs it

struct Event
{
    // Raw bytes instead of a parsed message, so that a row can also send system exclusive or a
    // malformed note.
    std::vector<std::uint8_t> bytes;
    int sample = 0;
};

// Channels run from 1 to 16: on (4, ...) gives 0x90 + 4 - 1 = 0x93. Nothing checks the range, and
// channel 17 would spill into the next message kind, 0xa0.
Event on (int channel, int note, int velocity, int sample = 0)
{
    return { { (std::uint8_t) (0x90 + channel - 1), (std::uint8_t)note, (std::uint8_t)velocity }, sample };
}

// The velocity comes before the sample, so off (4, 60, 30, 3) is a release velocity of 30 at
// sample 3, with status byte 0x83.
Event off (int channel, int note, int velocity = 0, int sample = 0)
{
    return { { (std::uint8_t) (0x80 + channel - 1), (std::uint8_t)note, (std::uint8_t)velocity }, sample };
}

// Sends a real controller message, which the channel code leaves alone. A controller made out of a
// note comes from on (2, ...) or off (2, ...) instead.
Event cc (int channel, int controller, int value, int sample = 0)
{
    return { { (std::uint8_t) (0xb0 + channel - 1), (std::uint8_t)controller, (std::uint8_t)value }, sample };
}

// The buffer keeps events sorted by sample, and events at the same sample in the order they were
// added. Rows that leave the sample at 0 therefore still play their events in list order.
juce::MidiBuffer bufferOf (const std::vector<Event>& events)
{
    juce::MidiBuffer buffer;
    for (const auto& e : events)
        buffer.addEvent (e.bytes.data(), (int)e.bytes.size(), e.sample);
    return buffer;
}

// Only heldNote is tested against this value, and it switches off the checks of channel and
// velocity with it. In another field, such as bendValue, it would be compared as an ordinary
// number and fail.
constexpr int any = -1000; // expectation not checked

/** What a row expects after one block. */
struct Expected
{
    // The table rows fill these fields by position and leave the rest at their defaults, so { 2 }
    // means pattern 2 and otherwise an untouched block. Changing the order of the fields would
    // silently change what the rows mean.
    int patternNumber = 1;
    int heldCount = 0;
    int heldNote = any; // note whose heldNotes entry is checked
    // For a note that has been released, the rows expect channel 0 and velocity 0 in its entry.
    int heldChannel = any;
    int heldVelocity = any;
    // A 14-bit value with 8192 as the centre. A bend made from a channel 3 note has its low seven
    // bits at 0, so its top is 127 * 128 = 16256 and not 16383.
    int bendValue = 8192;
    int stopRequested = 0;
    // 0 stands both for a note-on at sample 0 and for no played note-on at all. Rows that must
    // tell the two apart place the note later: mapped note 36 at sample 6 still expects 0, because
    // it is not played.
    int firstNoteOnSample = 0;
    std::vector<int> learnedNotes {};
    std::vector<int> learnedControllers {};
};

using Preparation = std::function<void (VarnixAudioProcessor&)>;

/** Block 2 is a stored pattern whose step 1 velocity is 33; the engine holds pattern 1,
    edited to velocity 44 since it was cleared, so a switch stores it first. Note 36 is
    mapped to "switch pattern 2" (function 3), controller 20 and controller 123 too; note 40
    to "release latched notes" (21). */
class MidiInputTest : public ProcessorTest
{
protected:
    // The order of the first steps matters: 33 must be in place when pattern 2 is stored, and 44
    // must follow it. Swapped, both patterns would hold the same velocity and a switch could not
    // be seen in the step.
    VarnixAudioProcessor& makeMidiProcessor (Edition edition = Edition::maxForLive)
    {
        auto& p = edition == Edition::maxForLive ? makeReadyProcessor() : makeProcessor (edition);
        set ("1k1", 33);
        p.storePattern (2, false);
        set ("1k1", 44);

        p.getMidiMappingTable().setNoteMapping (36, 3);
        p.getMidiMappingTable().setControllerMapping (20, 3);
        p.getMidiMappingTable().setNoteMapping (40, MappingFunction::releaseLatchedNotes);

        // Setup must leave no trace: pending keyboard changes are applied, both refresh requests
        // are taken and the sent messages are dropped. What a test finds afterwards then comes
        // from its own block.
        p.getKeyboardState().applyPendingChanges();
        p.takeRequest (VarnixAudioProcessor::Request::stateRefresh);
        p.takeRequest (VarnixAudioProcessor::Request::stateRefreshFromLoad);
        sent.clear();
        return p;
    }

    // Meant for a processor that starts on pattern 1, as it takes any other number to mean that
    // the block switched patterns.
    static void expectBlock (VarnixAudioProcessor& p, const Expected& expected)
    {
        EXPECT_EQ ((int)p.getSequencerConfig().patternNumber, expected.patternNumber);
        // Checks the cells as well as the number, since a switch that changed only the number
        // would leave 44 here.
        EXPECT_EQ ((int)p.getSequencerConfig().steps[1].velocity, expected.patternNumber == 2 ? 33 : 44);
        // The refresh must be requested when the pattern changed and must stay unrequested when a
        // row switches nothing.
        EXPECT_EQ (p.isRequestRaised (VarnixAudioProcessor::Request::stateRefresh), expected.patternNumber != 1);
        EXPECT_EQ (p.getKeyboardState().getHeldCount(), expected.heldCount);

        // The entry is looked up by note number, so the marker must be ruled out first: cast to
        // size_t, -1000 would index far outside.
        if (expected.heldNote != any)
        {
            const auto& entry = p.getKeyboardState().getHeldNotes()[(size_t)expected.heldNote];
            EXPECT_EQ (entry.channel, expected.heldChannel);
            EXPECT_EQ (entry.velocity, expected.heldVelocity);
        }

        EXPECT_EQ (p.getKeyboardState().getBendValue(), expected.bendValue);
        EXPECT_EQ ((int)p.wasStopRequested(), expected.stopRequested);
        EXPECT_EQ (p.getFirstNoteOnSample(), expected.firstNoteOnSample);

        std::vector<int> notes, controllers;
        // Notes and controllers are collected separately, and the comparison covers order as well
        // as content. In rows where no capture runs, both lists must come back empty.
        p.drainLearnedNumbers ([&] (int n) { notes.push_back (n); },
                               [&] (int c) { controllers.push_back (c); });
        EXPECT_EQ (notes, expected.learnedNotes);
        EXPECT_EQ (controllers, expected.learnedControllers);
    }
};

// The rows also settle which step comes first. The channel code runs before the mappings: note 36
// on channel 4 becomes note 36 on channel 1 and loads pattern 2. Note 20 on channel 2 with
// velocity 1 becomes controller 20 with value 1 and loads it too. Capturing comes before the
// mappings, as note 36 is learned without switching anything. A stop request from controller 120
// or 123 is raised whatever its value, even when the controller is also mapped or being learned.
TEST_F (MidiInputTest, TheMaxForLiveEditionDecodesItsInputAsTheTableSays)
{
    // A lambda that does nothing, not an empty std::function: every row's preparation is called
    // unchecked, and calling an empty one would throw.
    const Preparation none = [] (VarnixAudioProcessor&) {};
    const Preparation holdOn = [] (VarnixAudioProcessor& p) { p.getSequencerConfig().hold.set (1); };
    const Preparation busy = [] (VarnixAudioProcessor& p) { p.getEditStamps().patternSwitchBusy = true; };
    const Preparation learnNotes = [] (VarnixAudioProcessor& p) { p.getLearnedNotes().startCapturing(); };
    const Preparation learnControllers = [] (VarnixAudioProcessor& p)
    { p.getLearnedControllers().startCapturing(); };
    // Gives controller 123 the same function as controller 20, to show that a mapping does not
    // swallow the stop request.
    const Preparation map123 = [] (VarnixAudioProcessor& p) { p.getMidiMappingTable().setControllerMapping (123, 3); };
    // With the latch on, note 60 stays held after its key is released, until note 40 clears it and
    // the count is 0. With the latch off, the same note 40 leaves the pressed key 60 alone and the
    // count stays 1.
    const Preparation latchOn = [] (VarnixAudioProcessor& p)
    {
        p.getKeyboardState().setLatchMode (2);
        p.getKeyboardState().setTransportMode (2); // the latch holds notes without a running transport
        p.getKeyboardState().applyPendingChanges();
    };

    struct Row
    {
        const char* name;
        Preparation prepare;
        // All events of a row arrive in one block, so only the state after the last one is
        // checked. Capturing 60, 60, 62 and 36, for instance, must end as { 60, 62, 36 }, the
        // repeat being left out.
        std::vector<Event> events;
        Expected expected;
    };

    // One row per line reads better than the formatter's layout.
    // Expected: pattern number, held count, a checked note with its channel and velocity, bend
    // value, stop request, first note-on sample, learned notes, learned controllers.
    // clang-format off
    const Row rows[] = {
        // channel code
        { "channel 4 note-on is played on channel 1", none, { on (4, 60, 100, 5) },
          { 1, 1, 60, 1, 100, 8192, 0, 5 } },
        { "channel 4 note-on velocity 0 releases it", none, { on (4, 60, 100, 5), on (4, 60, 0, 9) },
          { 1, 0, 60, 0, 0, 8192, 0, 5 } },
        { "channel 4 note-off releases it", none, { on (4, 60, 100), off (4, 60, 30, 3) },
          { 1, 0, 60, 0, 0, 8192, 0, 0 } },
        { "channel 2 note becomes a mapped controller", none, { on (2, 20, 1) }, { 2 } },
        { "channel 2 note-off becomes controller 20 value 0: nothing", none, { off (2, 20, 0) }, { 1 } },
        { "channel 2 note becomes a learned controller", learnControllers, { off (2, 7, 0) },
          { 1, 0, any, any, any, 8192, 0, 0, {}, { 7 } } },
        { "channel 2 note 123 becomes a stop request", none, { on (2, 123, 0) }, { 1, 0, any, any, any, 8192, 1 } },
        { "channel 3 velocity 64 bends to the centre", none, { on (3, 10, 64) }, { 1, 0, any, any, any, 8192 } },
        { "channel 3 velocity 0 bends fully down", none, { off (3, 10, 0) }, { 1, 0, any, any, any, 0 } },
        { "channel 3 velocity 127 bends to 16256", none, { on (3, 10, 127) }, { 1, 0, any, any, any, 16256 } },
        { "channel 1 note-on is played on channel 1", none, { on (1, 62, 90, 7) },
          { 1, 1, 62, 1, 90, 8192, 0, 7 } },
        { "channel 5 note-on is played on channel 5", none, { on (5, 62, 90, 7) },
          { 1, 1, 62, 5, 90, 8192, 0, 7 } },
        { "channel 16 note-on is played on channel 16", none, { on (16, 63, 91, 2) },
          { 1, 1, 63, 16, 91, 8192, 0, 2 } },
        { "the first note-on's sample counts", none, { on (1, 60, 90, 4), on (1, 64, 90, 11) },
          { 1, 2, 64, 1, 90, 8192, 0, 4 } },

        // mapped notes
        { "mapped note 36 loads pattern 2 and is not played", none, { on (1, 36, 100, 6) }, { 2 } },
        { "mapped note 36 on channel 4 loads pattern 2", none, { on (4, 36, 100) }, { 2 } },
        { "mapped note 36 with hold set does nothing", holdOn, { on (1, 36, 100) }, { 1 } },
        { "mapped note 36 while the pattern slots are busy does nothing", busy, { on (1, 36, 100) }, { 1 } },
        { "mapped note-off reaches the keyboard and finds nothing", none, { on (1, 36, 100), off (1, 36) },
          { 2 } },
        { "release latched notes with the latch on", latchOn,
          { on (1, 60, 100, 1), off (1, 60, 0, 2), on (1, 40, 100, 3) }, { 1, 0, 60, 0, 0, 8192, 0, 1 } },
        { "release latched notes with the latch off keeps a held key", none,
          { on (1, 60, 100, 1), on (1, 40, 100, 3) }, { 1, 1, 60, 1, 100, 8192, 0, 1 } },

        // mapped controllers
        { "controller 20 value 0 is not consumed and switches nothing", none, { cc (1, 20, 0) }, { 1 } },
        { "controller 20 value 1 loads pattern 2", none, { cc (1, 20, 1) }, { 2 } },
        { "controller 20 on channel 9 loads pattern 2", none, { cc (9, 20, 127) }, { 2 } },
        { "controller 20 while the pattern slots are busy does nothing", busy, { cc (1, 20, 1) }, { 1 } },
        { "controller 20 with hold set does nothing", holdOn, { cc (1, 20, 1) }, { 1 } },
        { "unmapped controller 21 does nothing", none, { cc (1, 21, 1) }, { 1 } },

        // stop requests
        { "controller 123 value 0 requests a stop", none, { cc (1, 123, 0) }, { 1, 0, any, any, any, 8192, 1 } },
        { "controller 120 requests a stop", none, { cc (3, 120, 5) }, { 1, 0, any, any, any, 8192, 1 } },
        { "mapped controller 123 switches and requests a stop", map123, { cc (1, 123, 1) },
          { 2, 0, any, any, any, 8192, 1 } },
        { "learned controller 123 requests a stop", learnControllers, { cc (1, 123, 0) },
          { 1, 0, any, any, any, 8192, 1, 0, {}, { 123 } } },
        { "controller 121 requests nothing", none, { cc (1, 121, 0) }, { 1 } },

        // learning
        { "learned notes are captured once each and not played", learnNotes,
          { on (1, 60, 100, 3), on (1, 60, 90, 4), on (4, 62, 80, 5), on (1, 36, 100, 6) },
          { 1, 0, any, any, any, 8192, 0, 0, { 60, 62, 36 } } },
        { "a note-off while learning reaches the keyboard", learnNotes, { on (1, 60, 0), off (1, 61) },
          { 1, 0, any, any, any, 8192, 0, 0, {}, {} } },
        { "learned controllers include controller 0 and value 0", learnControllers,
          { cc (1, 0, 0), cc (1, 20, 1), cc (2, 20, 0), cc (1, 0, 9) },
          { 1, 0, any, any, any, 8192, 0, 0, {}, { 0, 20 } } },
        { "learning controllers leaves notes to the keyboard", learnControllers, { on (1, 60, 100, 2) },
          { 1, 1, 60, 1, 100, 8192, 0, 2 } },

        // not channel messages
        { "system exclusive and clock are ignored", none,
          { { { 0xf0, 0x7e, 0x7f, 0x06, 0x01, 0xf7 }, 0 }, { { 0xf8 }, 1 }, { { 0x90, 0x80, 100 }, 2 } }, { 1 } },
    };
    // clang-format on

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        // Set up anew for each row, so a pattern switch, held note or running capture cannot leak
        // into the next one.
        auto& p = makeMidiProcessor();
        // Runs after the fixture's setup and before the block, so hold, the busy flag, the capture
        // or the latch is already in force when the first event is read.
        row.prepare (p);

        p.processMidiInput (bufferOf (row.events));

        expectBlock (p, row.expected);
    }
}

// Follows one switch through both of its halves: the audio thread swaps the cells and raises
// requests, and draining those requests later sends to the device.
TEST_F (MidiInputTest, AMappedSwitchStoresTheEditedPatternAndFlagsTheMessageThread)
{
    auto& p = makeMidiProcessor();

    p.processMidiInput (bufferOf ({ on (1, 36, 100) }));

    EXPECT_EQ ((int)p.getSequencerConfig().patternNumber, 2);
    // 33 was stored in pattern 2 by the fixture, so the cells were loaded within the block itself.
    EXPECT_EQ ((int)p.getSequencerConfig().steps[1].velocity, 33);
    EXPECT_TRUE (p.isRequestRaised (VarnixAudioProcessor::Request::stateRefresh));
    EXPECT_TRUE (p.isRequestRaised (VarnixAudioProcessor::Request::stateRefreshFromLoad));
    // Pattern 1 was edited: its cells were stored before the switch.
    EXPECT_FLOAT_EQ (p.getStoredValue (1, juce::Identifier ("1k1")), 44.0f / 127.0f);
    // Nothing reached the device from the audio thread; the follow-up sends it.
    EXPECT_TRUE (sent.isEmpty());

    // Plays the part of the message thread. The requests must still be raised at this point, which
    // is why the lines above only look at them and do not take them.
    p.drainRequests();
    // Other messages may be sent as well and the order is left open. On a failure the whole list
    // is printed.
    EXPECT_TRUE (sent.contains ("pattern block 1 1059 cells patternno 0.01")) << sent.joinIntoString (" | ");
}

TEST_F (MidiInputTest, ASwitchToTheLoadedPatternDoesNothing)
{
    auto& p = makeMidiProcessor();
    // Changes the number only and leaves the cells as they are. Step 1 keeps its 44, so a reload
    // of pattern 2 would show up as 33.
    p.getSequencerConfig().patternNumber.set (2);

    // Tries both routes to the same function, the mapped note and the mapped controller.
    p.processMidiInput (bufferOf ({ on (1, 36, 100), cc (1, 20, 1) }));

    EXPECT_EQ ((int)p.getSequencerConfig().steps[1].velocity, 44);
    EXPECT_FALSE (p.isRequestRaised (VarnixAudioProcessor::Request::stateRefresh));
    // The mapped note is used up even though there was nothing to switch, so it must not end up as
    // a held key.
    EXPECT_EQ (p.getKeyboardState().getHeldCount(), 0);
}

TEST_F (MidiInputTest, TheBlockValuesAreResetEveryBlock)
{
    auto& p = makeMidiProcessor();

    p.processMidiInput (bufferOf ({ on (1, 60, 100, 9), cc (1, 123, 0, 10) }));
    // These two must hold before going on: had the first block set nothing, the zeros checked
    // below would prove no reset.
    ASSERT_EQ ((int)p.wasStopRequested(), 1);
    ASSERT_EQ (p.getFirstNoteOnSample(), 9);

    // An empty block, so the reset cannot depend on an event arriving.
    p.processMidiInput (juce::MidiBuffer());
    EXPECT_EQ ((int)p.wasStopRequested(), 0);
    EXPECT_EQ (p.getFirstNoteOnSample(), 0);
}

// Draining hands numbers over only while the capture runs. Stopping it neither delivers nor loses
// what was caught.
TEST_F (MidiInputTest, LearnedNumbersWaitWhileTheCaptureIsOff)
{
    auto& p = makeMidiProcessor();
    p.getLearnedNotes().startCapturing();
    p.processMidiInput (bufferOf ({ on (1, 50, 100) }));
    p.getLearnedNotes().stopCapturing();

    std::vector<int> notes;
    auto collect = [&] (int n) { notes.push_back (n); };
    p.drainLearnedNumbers (collect, nullptr);
    // Note 50 is withheld but not lost, as the count of 1 shows.
    EXPECT_TRUE (notes.empty());
    EXPECT_EQ (p.getLearnedNotes().getCount(), 1);

    // Off: the next note is played, not captured.
    p.processMidiInput (bufferOf ({ on (1, 51, 100) }));
    EXPECT_EQ (p.getKeyboardState().getHeldCount(), 1);
    EXPECT_EQ (p.getLearnedNotes().getCount(), 1);

    // A new capture starts empty.
    p.getLearnedNotes().startCapturing();
    // Note 50 was still waiting when the capture started again. The result of 52 alone shows that
    // starting discarded it.
    p.processMidiInput (bufferOf ({ on (1, 52, 100) }));
    p.drainLearnedNumbers (collect, nullptr);
    EXPECT_EQ (notes, std::vector<int> { 52 });
}

// Each event would leave a different trace if it were decoded: note 60 would be held on channel 1,
// note 20 would act as controller 20 and load pattern 2, and the channel 3 event would bend to 0.
// Here notes 60 and 20 are simply held, which makes the count 2.
TEST_F (MidiInputTest, TheStandaloneEditionHasNoChannelCode)
{
    auto& p = makeMidiProcessor (Edition::standalone);

    p.processMidiInput (bufferOf ({ on (4, 60, 100, 3), on (2, 20, 1), on (3, 10, 0) }));

    EXPECT_EQ (p.getKeyboardState().getHeldCount(), 2); // the channel 3 note had velocity 0: a note-off
    EXPECT_EQ (p.getKeyboardState().getHeldNotes()[60].channel, 4);
    EXPECT_EQ (p.getKeyboardState().getBendValue(), 8192);
    EXPECT_EQ ((int)p.getSequencerConfig().patternNumber, 1);
}

TEST_F (MidiInputTest, TheStandaloneEditionSwitchesWhileThePatternSlotsAreBusy)
{
    auto& p = makeMidiProcessor (Edition::standalone);
    // The same flag that blocks a mapped switch in the Max for Live edition, where the pattern
    // stays at 1.
    p.getEditStamps().patternSwitchBusy = true;

    p.processMidiInput (bufferOf ({ on (1, 36, 100) }));

    EXPECT_EQ ((int)p.getSequencerConfig().patternNumber, 2);
}
} // namespace
