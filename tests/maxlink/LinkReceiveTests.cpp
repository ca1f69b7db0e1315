// The link's receiving side: the peer plays the Max device and sends to the
// plug-in's port; the events must arrive typed, on the message thread, with
// the arguments read as the device's messages define them.

#include "LinkTestSupport.h"

#include "maxlink/OscPacketReader.h"

#include <cstring>
#include <vector>

namespace varnix::test
{
namespace
{
    // An argument that is neither a number nor a text, for the rows that test mistyped values. The
    // size 2 leaves out the literal's terminator.
    juce::OSCArgument blob()
    {
        return juce::OSCArgument (juce::MemoryBlock ("ab", 2));
    }

    // The expected list holds one text per handler call, in order of arrival. An empty list means
    // that the message must be dropped without a call.
    struct MessageRow
    {
        const char* name;
        juce::OSCMessage message;
        juce::StringArray expected;
    };
} // namespace

struct ReceiveTest : LinkFixture
{

    /** Sends each row's message, then a marker, and compares what the handler got. */
    void runRows (const std::vector<MessageRow>& rows)
    {
        // The rows share one link and one handler, so a row also shows that the messages before it
        // left the receiver working.
        for (const auto& row : rows)
        {
            handler.calls.clear();
            // A failed ASSERT leaves runRows but not the test that called it, so code after
            // runRows still runs and must check sizes before it indexes what the handler stored.
            ASSERT_TRUE (peer->send (row.message)) << row.name;
            // Waiting for the marker makes an empty expectation meaningful: the row's message has
            // been dealt with by then and is not merely still on its way.
            ASSERT_TRUE (sync()) << row.name;
            EXPECT_EQ (handler.calls, row.expected) << row.name << ": " << describe (row.message);
        }

        // These counters are not reset between rows, so one check after the loop covers them all.
        // It is not reached when an ASSERT above fails.
        EXPECT_EQ (handler.callsOffMessageThread, 0);
        EXPECT_EQ (handler.promisesBroken, 0);
    }
};

// One well-formed message per selector, with the arguments in the order the device sends them. A
// new selector needs a row here, and its expected text must match what the test handler writes for
// the event.
TEST_F (ReceiveTest, EachSelectorBecomesItsTypedEvent)
{
    // In pattern-change-mode, mute-notes and mute-automation the value is the second number after
    // the selector; the 108 before it does not show up in the event. The last midi-thru value, 5,
    // arrives as 1, so these values are passed on as on or off.
    runRows ({
        { "pattern-change-mode",
          deviceMessage ({ s ("pattern-change-mode"), i (108), i (3) }),
          { "patternChangeMode 3" } },
        { "midi-mode, all 13",
          deviceMessage ({ s ("midi-mode"), i (1), i (2), i (3), i (4), i (5), i (6), i (7), i (8), i (9),
                           i (10), i (11), i (12), i (13) }),
          { "midiMode 13: 1 2 3 4 5 6 7 8 9 10 11 12 13" } },
        { "midi-thru, all 7",
          deviceMessage ({ s ("midi-thru"), i (1), i (0), i (1), i (0), i (1), i (0), i (5) }),
          { "midiThru 7: 1 0 1 0 1 0 1" } },
        { "midi-mapping",
          deviceMessage ({ s ("midi-mapping"), i (2), s ("2;-1;36"), s ("5;64;-1") }),
          { "midiMapping [2;-1;36|5;64;-1]" } },
        { "midi-mapping, count 0", deviceMessage ({ s ("midi-mapping"), i (0) }), { "midiMapping []" } },
        { "mute-notes 1", deviceMessage ({ s ("mute-notes"), i (108), i (1) }), { "muteNotes 1" } },
        { "mute-automation 0",
          deviceMessage ({ s ("mute-automation"), i (108), i (0) }),
          { "muteAutomation 0" } },
        { "midi-cc", deviceMessage ({ s ("midi-cc"), i (2), i (74) }), { "midiCc 2 74" } },
        { "midi-info",
          deviceMessage ({ s ("midi-info"), i (7), s ("Ch 1 CC 74") }),
          { "midiInfo 7 [Ch 1 CC 74]" } },
        { "automation-mode",
          deviceMessage ({ s ("automation-mode"), i (0), i (2) }),
          { "automationMode 0 2" } },
        { "param-init-value",
          deviceMessage ({ s ("param-init-value"), i (3), f (0.5f) }),
          { "paramInitValue 3 0.5" } },
        { "automation-device-id",
          deviceMessage ({ s ("automation-device-id"), i (4), i (12) }),
          { "automationDeviceId 4 12" } },
        { "automation-device-info",
          deviceMessage ({ s ("automation-device-info"), i (5), s ("Operator") }),
          { "automationDeviceInfo 5 [Operator]" } },
        { "trackinfo",
          deviceMessage ({ s ("trackinfo"), s ("\"1-MIDI\""), s ("16711680") }),
          { "trackInfo [1-MIDI] 16711680 ffff0000" } },
        { "enableeditor", deviceMessage ({ s ("enableeditor") }), { "enableEditor" } },
        { "parameterid", deviceMessage ({ s ("parameterid"), i (42) }), { "parameterId 42" } },
        { "parameterinfo",
          deviceMessage ({ s ("parameterinfo"), i (3), i (42), s ("'Filter'"), s ("Freq"), s ("\"Hz\""),
                           f (20.0f), f (20000.0f), f (440.0f), i (0) }),
          { "parameterInfo 3 42 [Filter|Freq|Hz] 20 20000 440 0" } },
        { "sethold 1", deviceMessage ({ s ("sethold"), i (1) }), { "setHold 1" } },
        { "setmute 1", deviceMessage ({ s ("setmute"), i (1) }), { "setMute 1" } },
        { "setpattern", deviceMessage ({ s ("setpattern"), i (9) }), { "setPattern 9" } },
        { "max-version", deviceMessage ({ s ("max-version"), i (60) }), { "maxVersion 60" } },
    });
}

// A wrong type does not drop a message by itself: the argument takes its default and the event is
// still sent. Integer arguments are not converted from floats or texts, so a float 3.0 as the
// track reads as track 0, which is valid and gets through.
TEST_F (ReceiveTest, MissingAndMistypedArgumentsReadAsZeroEmptyOrZeroPointZero)
{
    // The selectors differ in how they read. sethold and setpattern alone still send an event with
    // 0, unlike the four selectors just below. Mute and hold need exactly 1, so 2 is off.
    // param-init-value and the three range numbers of parameterinfo also accept integers and
    // texts. A colour loses its quotes before it is read, and one too long stops at 2147483647, or
    // 7fffffff, which is ffffffff once opaque. A mapping record that is no text stays as an empty
    // entry, so the later ones keep their places.
    runRows ({
        // Selectors that need two arguments ignore a message with the selector alone.
        { "pattern-change-mode alone", deviceMessage ({ s ("pattern-change-mode") }), {} },
        { "midi-cc alone", deviceMessage ({ s ("midi-cc") }), {} },
        { "trackinfo alone", deviceMessage ({ s ("trackinfo") }), {} },
        { "midi-mode alone", deviceMessage ({ s ("midi-mode") }), {} },
        // ...but read a missing second value as 0.
        { "pattern-change-mode without value",
          deviceMessage ({ s ("pattern-change-mode"), i (108) }),
          { "patternChangeMode 0" } },
        { "midi-cc without value", deviceMessage ({ s ("midi-cc"), i (1) }), { "midiCc 1 0" } },
        { "midi-info without text", deviceMessage ({ s ("midi-info"), i (1) }), { "midiInfo 1 []" } },
        { "param-init-value without value",
          deviceMessage ({ s ("param-init-value"), i (1) }),
          { "paramInitValue 1 0" } },
        // Wrong types.
        { "pattern-change-mode float value",
          deviceMessage ({ s ("pattern-change-mode"), i (108), f (3.0f) }),
          { "patternChangeMode 0" } },
        { "midi-cc text value", deviceMessage ({ s ("midi-cc"), i (1), s ("74") }), { "midiCc 1 0" } },
        { "midi-cc float track reads as track 0",
          deviceMessage ({ s ("midi-cc"), f (3.0f), i (74) }),
          { "midiCc 0 74" } },
        { "midi-info int text", deviceMessage ({ s ("midi-info"), i (1), i (5) }), { "midiInfo 1 []" } },
        { "mute-notes float 1", deviceMessage ({ s ("mute-notes"), i (108), f (1.0f) }), { "muteNotes 0" } },
        { "mute-notes 2 is not on", deviceMessage ({ s ("mute-notes"), i (108), i (2) }), { "muteNotes 0" } },
        { "setmute 2 counts as 0", deviceMessage ({ s ("setmute"), i (2) }), { "setMute 0" } },
        { "sethold without value", deviceMessage ({ s ("sethold") }), { "setHold 0" } },
        { "setpattern without value", deviceMessage ({ s ("setpattern") }), { "setPattern 0" } },
        { "max-version as text", deviceMessage ({ s ("max-version"), s ("61") }), { "maxVersion 0" } },
        { "parameterid blob", deviceMessage ({ s ("parameterid"), blob() }), { "parameterId 0" } },
        { "midi-mode with 12 values",
          deviceMessage ({ s ("midi-mode"), i (1), i (2), i (3), i (4), i (5), i (6), i (7), i (8), i (9),
                           i (10), i (11), i (12) }),
          { "midiMode 12: 1 2 3 4 5 6 7 8 9 10 11 12" } },
        { "midi-mode with 14 values, the last ignored",
          deviceMessage ({ s ("midi-mode"), i (1), i (2), i (3), i (4), i (5), i (6), i (7), i (8), i (9),
                           i (10), i (11), i (12), i (13), i (14) }),
          { "midiMode 13: 1 2 3 4 5 6 7 8 9 10 11 12 13" } },
        { "midi-mode mistyped",
          deviceMessage ({ s ("midi-mode"), f (1.0f), s ("2"), i (3) }),
          { "midiMode 3: 0 0 3" } },
        { "midi-thru with 2 values",
          deviceMessage ({ s ("midi-thru"), i (1), f (1.0f) }),
          { "midiThru 2: 1 0" } },
        { "midi-mapping with a non-text record",
          deviceMessage ({ s ("midi-mapping"), i (2), i (7), s ("2;-1;36") }),
          { "midiMapping [|2;-1;36]" } },
        { "param-init-value as int",
          deviceMessage ({ s ("param-init-value"), i (2), i (1) }),
          { "paramInitValue 2 1" } },
        { "param-init-value as text",
          deviceMessage ({ s ("param-init-value"), i (2), s ("2.5") }),
          { "paramInitValue 2 2.5" } },
        { "param-init-value as a word",
          deviceMessage ({ s ("param-init-value"), i (2), s ("high") }),
          { "paramInitValue 2 0" } },
        { "trackinfo with single quotes and no colour",
          deviceMessage ({ s ("trackinfo"), s ("'Bass'") }),
          { "trackInfo [Bass] 0 ff000000" } },
        { "trackinfo quoted colour",
          deviceMessage ({ s ("trackinfo"), s ("Lead"), s ("\"255\"") }),
          { "trackInfo [Lead] 255 ff0000ff" } },
        { "trackinfo colour that is no number",
          deviceMessage ({ s ("trackinfo"), s ("Lead"), s ("red") }),
          { "trackInfo [Lead] 0 ff000000" } },
        { "trackinfo colour too long for an int",
          deviceMessage ({ s ("trackinfo"), s ("Lead"), s ("99999999999999999999") }),
          { "trackInfo [Lead] 2147483647 ffffffff" } },
        { "parameterinfo with text numbers",
          deviceMessage ({ s ("parameterinfo"), i (1), i (7), s ("a"), s ("b"), s ("c"), s ("0"), s ("10.5"),
                           i (5), i (1) }),
          { "parameterInfo 1 7 [a|b|c] 0 10.5 5 1" } },
        { "parameterinfo with the track only",
          deviceMessage ({ s ("parameterinfo"), i (8) }),
          { "parameterInfo 8 0 [||] 0 0 0 0" } },
    });
}

// A track outside the range is dropped, not moved to the nearest valid one, because that would
// change a track the device did not mean.
TEST_F (ReceiveTest, NumbersFromTheNetworkOutsideTheirRangeAreDropped)
{
    // Two numberings are in use: parameterinfo counts tracks from 1 to 8, the other selectors here
    // from 0 to 7. So 8 is valid for parameterinfo and dropped for midi-cc. A missing track reads
    // as 0, which is why parameterinfo without one is dropped.
    runRows ({
        { "midi-cc track 8", deviceMessage ({ s ("midi-cc"), i (8), i (1) }), {} },
        { "midi-cc track -1", deviceMessage ({ s ("midi-cc"), i (-1), i (1) }), {} },
        { "midi-info track 1000000", deviceMessage ({ s ("midi-info"), i (1000000), s ("x") }), {} },
        { "automation-mode track 8", deviceMessage ({ s ("automation-mode"), i (8), i (1) }), {} },
        { "param-init-value track -5", deviceMessage ({ s ("param-init-value"), i (-5), f (0.1f) }), {} },
        { "automation-device-id track 99",
          deviceMessage ({ s ("automation-device-id"), i (99), i (1) }),
          {} },
        { "automation-device-info track min int",
          deviceMessage ({ s ("automation-device-info"), i (std::numeric_limits<int>::min()), s ("x") }),
          {} },
        { "parameterinfo track 0", deviceMessage ({ s ("parameterinfo"), i (0), i (3) }), {} },
        { "parameterinfo track 9", deviceMessage ({ s ("parameterinfo"), i (9), i (3) }), {} },
        { "parameterinfo without track", deviceMessage ({ s ("parameterinfo") }), {} },
        { "track 7 is still fine", deviceMessage ({ s ("midi-cc"), i (7), i (1) }), { "midiCc 7 1" } },
    });
}

TEST_F (ReceiveTest, OtherAddressesAndUnknownSelectorsAreIgnored)
{
    // The incoming address is treated as an OSC pattern, in which a question mark stands for one
    // character, so "/v?rnix" matches. Sharing the first letters is not enough, as "/varnixvst"
    // shows. Selectors are compared with their case, so "setHold" is unknown.
    runRows ({
        { "another word", deviceMessage ({ s ("sethold"), i (1) }, "/other"), {} },
        { "a further level", deviceMessage ({ s ("sethold"), i (1) }, "/varnix/more"), {} },
        { "the edition's other address", deviceMessage ({ s ("sethold"), i (1) }, "/varnixvst"), {} },
        { "a pattern that matches", deviceMessage ({ s ("sethold"), i (1) }, "/v?rnix"), { "setHold 1" } },
        { "a selector that is not a text", deviceMessage ({ i (5), i (1) }), {} },
        { "no arguments at all", deviceMessage ({}), {} },
        { "an unknown selector", deviceMessage ({ s ("setHold"), i (1) }), {} },
        { "an empty selector", deviceMessage ({ s (""), i (1) }), {} },
    });
}

//==============================================================================
TEST_F (ReceiveTest, ParamsOf1059FloatsAreDeliveredWhole)
{
    std::vector<float> cells (1059);
    // The fixed seed gives the same cells on each run, so a failure can be repeated.
    juce::Random random (1059);

    // The random fill comes first and the two cells with a meaning are set after it. A random
    // first cell would usually stand for a pattern number above 16, and the whole message would be
    // dropped.
    for (auto& cell : cells)
        cell = random.nextFloat();

    cells[0] = 0.05f; // "patternno": pattern 5 in stored form
    cells[2] = 0.01f; // "layout" 1: a stored pattern

    juce::OSCMessage message { juce::OSCAddressPattern ("/varnix") };
    message.addString ("params");

    for (auto cell : cells)
        message.addFloat32 (cell);

    // With address, type tags and selector the message takes 8 + 1064 + 8 + 4236 = 5316 bytes, and
    // it has to arrive as one datagram. A smaller receive buffer would cut it.
    ASSERT_TRUE (peer->send (message));
    ASSERT_TRUE (sync());

    EXPECT_EQ (handler.calls, juce::StringArray ({ "params 5 pattern 1059" }));
    // Stops the test before the index below when nothing was delivered.
    ASSERT_EQ (handler.params.size(), 1u);
    // Compared without a tolerance: OSC carries a float as its four bytes, so the cells must come
    // back unchanged.
    EXPECT_EQ (handler.params[0].cells, cells);
}

TEST_F (ReceiveTest, ParamsAreReadAsFarAsTheyGoAndCheckedForPatternNumberAndLayout)
{
    // Builds a params message with the pattern number in cell 0, the layout in cell 2 and 0.25
    // elsewhere. With fewer than three cells the layout argument is never written. The default of
    // -1 for notAFloatAt matches no cell.
    const auto params = [] (int numCells, float patternCell, float layoutCell, int notAFloatAt = -1)
    {
        juce::OSCMessage message { juce::OSCAddressPattern ("/varnix") };
        message.addString ("params");

        for (int c = 0; c < numCells; ++c)
        {
            // Tested before the cell's meaning, so index 0 replaces the pattern number itself with
            // an integer.
            if (c == notAFloatAt)
                message.addInt32 (7);
            else
                message.addFloat32 (c == 0 ? patternCell : (c == 2 ? layoutCell : 0.25f));
        }

        return message;
    };

    // Cell 0 holds the number divided by 100 and must give 1 to 16, otherwise the message is
    // dropped. 0.03f lies slightly below 0.03, so cutting its hundredfold in double precision
    // would give 2, yet the row expects 3. The huge value and the one that is not a number must be
    // refused before a conversion to int, which is undefined for them. A layout of 0.02 means the
    // edit copy; without a third cell it is a stored pattern.
    runRows ({
        { "1059 cells, pattern 16", params (1059, 0.16f, 0.01f), { "params 16 pattern 1059" } },
        { "1058 cells: stored before the octave offset existed",
          params (1058, 0.01f, 0.01f),
          { "params 1 pattern 1058" } },
        { "edit copy of pattern 3", params (1059, 0.03f, 0.02f), { "params 3 edit 1059" } },
        { "1057 cells: the cells that are there", params (1057, 0.05f, 0.01f), { "params 5 pattern 1057" } },
        { "1060 cells: cut at the end of the block",
          params (1060, 0.05f, 0.01f),
          { "params 5 pattern 1059" } },
        { "2 cells: no layout, a stored pattern", params (2, 0.05f, 0.02f), { "params 5 pattern 2" } },
        { "3 cells: the layout is there", params (3, 0.05f, 0.02f), { "params 5 edit 3" } },
        { "1 cell: too short to be read", params (1, 0.05f, 0.01f), {} },
        { "no cells", params (0, 0.05f, 0.01f), {} },
        { "pattern number 0", params (1059, 0.0f, 0.01f), {} },
        { "pattern number 17", params (1059, 0.17f, 0.01f), {} },
        { "pattern number -1", params (1059, -0.01f, 0.01f), {} },
        { "pattern number huge", params (1059, 3.0e30f, 0.01f), {} },
        { "pattern number not a number", params (1059, std::numeric_limits<float>::quiet_NaN(), 0.01f), {} },
        { "pattern number not a float", params (1059, 0.05f, 0.01f, 0), {} },
        { "a cell that is not a float", params (1059, 0.05f, 0.01f, 500), { "params 5 pattern 1059" } },
    });

    // runRows clears the calls but not the params, so these are the blocks delivered by the whole
    // table: 8 of its 16 rows. Index 7 is the last row, the one with an integer in cell 500.
    // Adding or moving a row changes both numbers.
    ASSERT_EQ (handler.params.size(), 8u);
    // The integer 7 reads as 0, not as 7, and the cell before it keeps its 0.25.
    EXPECT_EQ (handler.params[7].cells[500], 0.0f);
    EXPECT_EQ (handler.params[7].cells[499], 0.25f);
}

//==============================================================================
TEST_F (ReceiveTest, BundlesAreUnpackedInOrderNestedOnesToo)
{
    // The inner bundle is filled before it goes into the outer one, which takes a copy; elements
    // added to it later would not be sent.
    juce::OSCBundle inner;
    inner.addElement (deviceMessage ({ s ("sethold"), i (1) }));
    inner.addElement (deviceMessage ({ s ("midi-cc"), i (9), i (1) })); // dropped: track out of range
    inner.addElement (deviceMessage ({ s ("setmute"), i (0) }));

    juce::OSCBundle outer;
    outer.addElement (deviceMessage ({ s ("enableeditor") }));
    outer.addElement (inner);
    outer.addElement (deviceMessage ({ s ("sethold"), i (1) }, "/elsewhere"));
    outer.addElement (deviceMessage ({ s ("setpattern"), i (4) }));

    ASSERT_TRUE (peer->send (outer));
    ASSERT_TRUE (sync());

    // Six messages went out and four arrive, in the order they were written, with the inner ones
    // in the place of their bundle. The bad track and the foreign address drop just their own
    // message, not the rest of the bundle.
    EXPECT_EQ (handler.calls,
               juce::StringArray ({ "enableEditor", "setHold 1", "setMute 0", "setPattern 4" }));
    EXPECT_EQ (handler.callsOffMessageThread, 0);
}

TEST_F (ReceiveTest, BundlesNestedBeyondTheLimitAreDroppedWhole)
{
    // The datagram is written as bytes in one pass: the framework's bundle copies all it
    // holds at every level of nesting, which for thousands of levels costs seconds here and
    // minutes under Wine's heap.
    const auto nested = [] (int depth, int pattern)
    {
        // Writes an OSC string: the text, at least one zero, and a total length that is a multiple
        // of four.
        const auto padded = [] (juce::MemoryOutputStream& out, const char* text)
        {
            const auto length = std::strlen (text);
            out.write (text, length);
            // Stops one byte short of a multiple of four, which leaves room for the terminator.
            // "setpattern" has 10 characters and gets one zero here and one below, 12 bytes in
            // all; ",si" skips the loop and ends at 4.
            for (auto n = length; n % 4 != 3; ++n)
                out.writeByte (0);
            out.writeByte (0); // the terminator, then up to a multiple of four
        };

        juce::MemoryOutputStream message;
        padded (message, LinkMessage::address);
        padded (message, ",si");
        padded (message, "setpattern");
        message.writeIntBigEndian (pattern);

        // Each bundle: "#bundle", the time tag "immediately", then its one element's size
        // and the element, the next bundle in or (innermost) the message.
        std::vector<int> elementSizes { (int)message.getDataSize() };
        // Starts at 1 because the message's own size already serves the innermost bundle. An
        // element that is itself a bundle takes 16 bytes of header and 4 for its size field on top
        // of what it holds: a message of 28 bytes gives 28, 48, 68 and so on.
        for (int level = 1; level < depth; ++level)
            elementSizes.push_back (16 + 4 + elementSizes.back());

        juce::MemoryOutputStream datagram;
        // The sizes were collected from the inside out but the outermost header comes first in the
        // datagram, hence the reverse order. Two levels around 28 bytes are written as 48, then
        // 28, then the message: 68 bytes in all.
        for (auto size = elementSizes.rbegin(); size != elementSizes.rend(); ++size)
        {
            // Eight bytes take in the literal's own terminator, so the seven characters need no
            // further padding.
            datagram.write ("#bundle", 8);
            datagram.writeInt64BigEndian (1);
            datagram.writeIntBigEndian (*size);
        }
        datagram << message.getMemoryBlock();
        return datagram.getMemoryBlock();
    };

    struct Row
    {
        const char* name;
        int depth;
        juce::StringArray expected;
    };

    // The first two rows sit on either side of the limit and take their depth from the constant,
    // while their names are fixed texts; change the names along with the constant. 3000 levels
    // take 60000 bytes plus the message, still below the 65507 bytes an IPv4 UDP datagram can
    // carry.
    const Row rows[] = {
        { "32 levels", OscPacketReader::maxBundleDepth, { "setPattern 2" } },
        { "33 levels", OscPacketReader::maxBundleDepth + 1, {} },
        // As deep as one datagram allows: every level costs 20 bytes.
        { "3000 levels", 3000, {} },
    };

    for (const auto& row : rows)
    {
        handler.calls.clear();
        const auto bytes = nested (row.depth, 2);
        ASSERT_TRUE (peer->sendRaw (bytes.getData(), (int)bytes.getSize())) << row.name;
        // For the rows beyond the limit this also shows that the receiver got through the nesting
        // and still answers.
        ASSERT_TRUE (sync()) << row.name;
        EXPECT_EQ (handler.calls, row.expected) << row.name;
    }
}
} // namespace varnix::test
