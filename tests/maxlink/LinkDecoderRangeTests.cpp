// Numbers from the network at the ends of their type: every integer the decoder
// checks or computes with, at the smallest and largest 32-bit values and just
// inside and outside its range. Called on the decoder directly, so each row shows
// exactly which messages reach the handler. Built with -fsanitize=undefined, an
// overflow in a check fails here at once instead of happening to work.

#include "LinkTestSupport.h"

#include <limits>

namespace varnix::test
{
namespace
{
    constexpr int intMin = std::numeric_limits<int>::min();
    constexpr int intMax = std::numeric_limits<int>::max();

    // Each call uses a fresh handler, so the returned list holds what this one message caused and
    // nothing from an earlier row. An empty list means that no call was recorded for the message.
    juce::StringArray decode (const juce::OSCMessage& message)
    {
        RecordingHandler handler;
        LinkMessageDecoder::handleMessage (message, handler);
        // Checked here, so every row of the first table gets it without asking. The second test
        // builds its own handler and doesn't go through this check.
        EXPECT_EQ (handler.promisesBroken, 0) << describe (message);
        return handler.calls;
    }

    // The count leaves out the selector: 8 gives the string and then 8 floats. The layout is the
    // third float, so with fewer than 3 cells layoutCell is not sent at all.
    juce::OSCMessage params (int numCells, float patternCell, float layoutCell)
    {
        juce::OSCMessage message { juce::OSCAddressPattern ("/varnix") };
        message.addString ("params");

        // The filler differs from cell to cell (1.5 in cell 1, 3.5 in cell 3), so a shifted or
        // swapped cell shows up. Halves of this size are exact in a float, which lets the cells be
        // compared with ==.
        for (int c = 0; c < numCells; ++c)
            message.addFloat32 (c == 0 ? patternCell : (c == 2 ? layoutCell : 0.5f + (float)c));

        return message;
    }
} // namespace

TEST (LinkDecoderRanges, IntegersAtTheEndsOfTheirTypeAreCheckedWithoutOverflow)
{
    struct Row
    {
        const char* name;
        juce::OSCMessage message;
        // Empty where the decoder must drop the message without calling the handler.
        juce::StringArray expected;
    };

    // Only the track varies and the other arguments stay valid, so a dropped message can only be
    // due to the track.
    const auto parameterInfo = [] (int track)
    {
        return deviceMessage (
            { s ("parameterinfo"), i (track), i (5), s ("a"), s ("b"), s ("c"), f (0), f (1), f (1), i (1) });
    };

    // Tracks 1 to 8 pass; 0 and 9 are the nearest values outside. The smallest int and its
    // neighbour are separate rows because track - 1 overflows for the first only. The colour
    // -2147483649 is one below the int range and has to arrive as the smallest int. In the params
    // rows 0.05 stands for pattern 5; a pattern out of range drops the message, while a layout
    // that is huge or not a number doesn't. Converting such floats to int is undefined, so they
    // need a range check first.
    const Row rows[] = {
        { "parameterinfo, smallest int", parameterInfo (intMin), {} },
        { "parameterinfo, smallest int + 1", parameterInfo (intMin + 1), {} },
        { "parameterinfo, -1", parameterInfo (-1), {} },
        { "parameterinfo, 0", parameterInfo (0), {} },
        { "parameterinfo, 1", parameterInfo (1), { "parameterInfo 1 5 [a|b|c] 0 1 1 1" } },
        { "parameterinfo, 8", parameterInfo (8), { "parameterInfo 8 5 [a|b|c] 0 1 1 1" } },
        { "parameterinfo, 9", parameterInfo (9), {} },
        { "parameterinfo, largest int", parameterInfo (intMax), {} },
        { "midi-cc, smallest int", deviceMessage ({ s ("midi-cc"), i (intMin), i (1) }), {} },
        { "midi-cc, largest int", deviceMessage ({ s ("midi-cc"), i (intMax), i (1) }), {} },
        { "midi-cc, extreme values pass as they are",
          deviceMessage ({ s ("midi-cc"), i (0), i (intMin) }),
          { "midiCc 0 " + juce::String (intMin) } },
        { "automation-mode, smallest int", deviceMessage ({ s ("automation-mode"), i (intMin), i (1) }), {} },
        { "param-init-value, largest int",
          deviceMessage ({ s ("param-init-value"), i (intMax), f (1) }),
          {} },
        { "automation-device-id, smallest int",
          deviceMessage ({ s ("automation-device-id"), i (intMin), i (1) }),
          {} },
        { "midi-info, largest int", deviceMessage ({ s ("midi-info"), i (intMax), s ("x") }), {} },
        { "automation-device-info, smallest int",
          deviceMessage ({ s ("automation-device-info"), i (intMin), s ("x") }),
          {} },
        { "setpattern, smallest int",
          deviceMessage ({ s ("setpattern"), i (intMin) }),
          { "setPattern " + juce::String (intMin) } },
        { "trackinfo, a colour below the int range",
          deviceMessage ({ s ("trackinfo"), s ("t"), s ("-2147483649") }),
          { "trackInfo [t] " + juce::String (intMin) + " ff000000" } },
        { "params, pattern number far beyond the store", params (8, 3.0e38f, 0.01f), {} },
        { "params, pattern number far below the store", params (8, -3.0e38f, 0.01f), {} },
        { "params, layout far beyond its range", params (8, 0.05f, 3.0e38f), { "params 5 pattern 8" } },
        { "params, layout not a number",
          params (8, 0.05f, std::numeric_limits<float>::quiet_NaN()),
          { "params 5 pattern 8" } },
    };

    for (const auto& row : rows)
        EXPECT_EQ (decode (row.message), row.expected) << row.name;

    // The setpattern row above shows the number reaching the handler unchanged, so this conversion
    // has to cope with both ends of the type itself.
    EXPECT_EQ (patternForSetPattern (intMin), 1);
    EXPECT_EQ (patternForSetPattern (intMax), 0);
}

TEST (LinkDecoderRanges, ParamsCarryTheCellsThatAreGivenAndNothingPastTheBlock)
{
    struct Row
    {
        const char* name;
        int arguments;     // after the selector
        int expectedCells; // -1: the message is ignored
    };

    // Fewer than 2 values are ignored, 2 to 1059 arrive in full, and anything longer is cut to
    // 1059 rather than refused. The row with 2 has no layout cell and must still be delivered.
    const Row rows[] = {
        { "selector alone", 0, -1 },
        { "one value: fewer than the message needs", 1, -1 },
        { "two values", 2, 2 },
        { "a few values", 7, 7 },
        { "all but the octave offset", 1058, 1058 },
        { "a whole block", 1059, 1059 },
        { "one past the block", 1060, 1059 },
        { "far past the block", 4000, 1059 },
    };

    for (const auto& row : rows)
    {
        RecordingHandler handler;
        LinkMessageDecoder::handleMessage (params (row.arguments, 0.07f, 0.01f), handler);

        if (row.expectedCells < 0)
        {
            EXPECT_TRUE (handler.params.empty()) << row.name;
            continue;
        }

        // An assertion that ends the test, since the lines below index the first entry and would
        // read past an empty list.
        ASSERT_EQ (handler.params.size(), 1u) << row.name;
        const auto& cells = handler.params[0].cells;
        ASSERT_EQ ((int)cells.size(), row.expectedCells) << row.name;
        EXPECT_EQ (handler.params[0].patternNumber, 7) << row.name;

        // Each cell is the argument that carried it, in order.
        for (int c = 3; c < (int)cells.size(); ++c)
            ASSERT_EQ (cells[(size_t)c], 0.5f + (float)c) << row.name << ", cell " << c;
    }
}
} // namespace varnix::test
