// The thru of a block whose output is nearly full: what gives way first, and a note-off
// that finds no room at all going out first in the next block. The block's own events are
// stood in for by controllers on channel 16 already in the output.

#include "processor/MidiThruOutput.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace varnix;

namespace
{
struct In
{
    int sample;
    std::vector<juce::uint8> bytes;
};

class ThruRoom : public ::testing::Test
{
protected:
    ThruRoom() { thru.prepare (1 << 16); }

    /** One block: the block's own events fill the output up to `ownEvents`, every input
        event passes the thru switches; returns what thru added, as "sample: hex" texts. */
    std::vector<std::string> block (int ownEvents, const std::vector<In>& input)
    {
        juce::MidiBuffer in, out;
        for (const auto& e : input)
            in.addEvent (e.bytes.data(), (int)e.bytes.size(), e.sample);
        const juce::uint8 own[3] = { 0xbf, 7, 0 };
        for (int i = 0; i < ownEvents; ++i)
            out.addEvent (own, 3, 511);

        thru.beginBlock();
        for (int i = 0; i < (int)input.size(); ++i)
            thru.mark (i, MidiThruOutput::passes);
        thru.writeInto (in, out);

        EXPECT_LE (out.getNumEvents(), std::max (ownEvents, MidiThruOutput::blockCapacity));
        std::vector<std::string> added;
        for (const auto m : out)
            if (m.data[0] != 0xbf)
                added.push_back (std::to_string (m.samplePosition) + ": " +
                                 juce::String::toHexString (m.data, m.numBytes).toUpperCase().toStdString());
        return added;
    }

    static constexpr int full = MidiThruOutput::blockCapacity;
    MidiThruOutput thru;
};
} // namespace

TEST_F (ThruRoom, ControllersGiveWayBeforeNotesThatCameAfterThem)
{
    // Room for ten: three note-ons with room kept for their note-offs, then seven of the
    // controllers that came first.
    std::vector<In> input;
    for (int i = 0; i < 20; ++i)
        input.push_back ({ i, { 0xb0, 7, (juce::uint8)i } });
    for (int k = 0; k < 3; ++k)
        input.push_back ({ 30 + k, { 0x91, (juce::uint8) (60 + k), 100 } });

    const auto added = block (full - 10, input);
    EXPECT_EQ (added, (std::vector<std::string> { "0: B0 07 00", "1: B0 07 01", "2: B0 07 02", "3: B0 07 03",
                                                  "4: B0 07 04", "5: B0 07 05", "6: B0 07 06", "30: 91 3C 64",
                                                  "31: 91 3D 64", "32: 91 3E 64" }));
    EXPECT_EQ (thru.getSoundingCount(), 3);
}

TEST_F (ThruRoom, ANoteOnWithoutRoomForItsNoteOffStaysBackAndTakesItsNoteOffAlong)
{
    // Room for one: the note-on would leave no room for its note-off.
    EXPECT_EQ (block (full - 1, { { 0, { 0x90, 60, 100 } }, { 9, { 0xb0, 7, 1 } } }),
               (std::vector<std::string> { "9: B0 07 01" }));
    EXPECT_EQ (thru.getSoundingCount(), 0);

    // Its note-off, in a later block with room, stays back too; after it, a note-off of that
    // note is one the record never saw, and passes like any other.
    EXPECT_EQ (block (0, { { 0, { 0x80, 60, 0 } } }), (std::vector<std::string> {}));
    EXPECT_EQ (block (0, { { 0, { 0x80, 60, 0 } }, { 1, { 0x80, 61, 0 } } }),
               (std::vector<std::string> { "0: 80 3C 00", "1: 80 3D 00" }));
}

TEST_F (ThruRoom, ANoteOffWithoutRoomGoesOutFirstInTheNextBlock)
{
    EXPECT_EQ (block (0, { { 10, { 0x92, 64, 90 } } }), (std::vector<std::string> { "10: 92 40 5A" }));
    EXPECT_EQ (thru.getSoundingCount(), 1);

    // The block's own events fill it: the note-off is owed, nothing else of thru goes out.
    EXPECT_EQ (block (full, { { 3, { 0xb0, 1, 5 } }, { 20, { 0x82, 64, 0 } } }),
               (std::vector<std::string> {}));
    EXPECT_TRUE (thru.isSounding (3, 64));

    // The next block: first the owed note-off, then this block's thru (a second note-off of
    // the note passes as any note-off the record does not know).
    EXPECT_EQ (block (full - 3, { { 0, { 0xb0, 7, 1 } }, { 4, { 0x82, 64, 0 } } }),
               (std::vector<std::string> { "0: 82 40 00", "0: B0 07 01", "4: 82 40 00" }));
    EXPECT_EQ (thru.getSoundingCount(), 0);
}

TEST_F (ThruRoom, ThruGoesBeforeTheBlocksOwnEventsAtTheSameSampleAndInOrderAroundThem)
{
    juce::MidiBuffer in, out;
    const juce::uint8 cc[3] = { 0xb0, 7, 1 }, note[3] = { 0x90, 60, 100 }, own[3] = { 0x9f, 1, 1 };
    in.addEvent (cc, 3, 0);
    in.addEvent (note, 3, 100);
    in.addEvent (cc, 3, 300);
    out.addEvent (own, 3, 0);
    out.addEvent (own, 3, 100);
    out.addEvent (own, 3, 200);

    thru.beginBlock();
    for (int i = 0; i < 3; ++i)
        thru.mark (i, MidiThruOutput::passes);
    thru.writeInto (in, out);

    std::vector<std::pair<int, int>> order; // sample, status
    for (const auto m : out)
        order.push_back ({ m.samplePosition, m.data[0] });
    EXPECT_EQ (order,
               (std::vector<std::pair<int, int>> {
                   { 0, 0xb0 }, { 0, 0x9f }, { 100, 0x90 }, { 100, 0x9f }, { 200, 0x9f }, { 300, 0xb0 } }));
}

TEST_F (ThruRoom, TheCopyOfAnAllNotesOffEndsTheThruNotesOfItsChannel)
{
    // Two notes sound on channel 1 and one on channel 2; the host's controller 123 on
    // channel 1 goes out and ends that channel's notes behind: they keep no room for
    // note-offs any more, and a later note-off of theirs is nothing thru still owes.
    block (0, { { 0, { 0x90, 60, 100 } }, { 1, { 0x90, 62, 100 } }, { 2, { 0x91, 64, 100 } } });
    ASSERT_EQ (thru.getSoundingCount(), 3);

    juce::MidiBuffer in, out;
    const juce::uint8 allNotesOff[3] = { 0xb0, 123, 0 };
    in.addEvent (allNotesOff, 3, 5);
    thru.beginBlock();
    thru.mark (0, MidiThruOutput::stopCopy);
    thru.writeInto (in, out);
    EXPECT_EQ (out.getNumEvents(), 1);
    EXPECT_EQ (thru.getSoundingCount(), 1);

    // The note that still sounds keeps its room: a full block less one takes no note-on.
    EXPECT_EQ (block (full - 2, { { 0, { 0x90, 70, 100 } } }), (std::vector<std::string> {}));
    EXPECT_EQ (block (full - 3, { { 0, { 0x90, 70, 100 } } }), (std::vector<std::string> { "0: 90 46 64" }));
}

TEST_F (ThruRoom, ACopyOfAnAllNotesOffWithoutRoomGoesOutFirstInTheNextBlock)
{
    // Notes sound on channels 1 and 2; the block's own events fill the next block when the
    // host's controller 123 (channel 1) and 120 (channel 2) come in.
    block (0, { { 0, { 0x90, 60, 100 } }, { 1, { 0x91, 62, 100 } }, { 2, { 0x92, 64, 100 } } });
    ASSERT_EQ (thru.getSoundingCount(), 3);

    juce::MidiBuffer in, out;
    const juce::uint8 allNotesOff[3] = { 0xb0, 123, 0 }, allSoundOff[3] = { 0xb1, 120, 0 };
    const juce::uint8 own[3] = { 0xbf, 7, 0 };
    in.addEvent (allNotesOff, 3, 5);
    in.addEvent (allSoundOff, 3, 6);
    for (int i = 0; i < full; ++i)
        out.addEvent (own, 3, 511);
    thru.beginBlock();
    thru.mark (0, MidiThruOutput::stopCopy);
    thru.mark (1, MidiThruOutput::stopCopy);
    thru.writeInto (in, out);
    EXPECT_EQ (out.getNumEvents(), full);
    EXPECT_EQ (thru.getOwedStopCount(), 2);
    // The copies end their channels' notes when they go out: only channel 3's note still
    // keeps room for a note-off.
    EXPECT_EQ (thru.getSoundingCount(), 1);

    // A block with room for one: the first copy; then the second, before anything else.
    EXPECT_EQ (block (full - 1, { { 3, { 0xb0, 7, 1 } } }), (std::vector<std::string> { "0: B0 7B 00" }));
    EXPECT_EQ (block (full - 3, { { 3, { 0xb0, 7, 1 } } }),
               (std::vector<std::string> { "0: B1 78 00", "3: B0 07 01" }));
    EXPECT_EQ (thru.getOwedStopCount(), 0);
}

TEST_F (ThruRoom, AHostsOutputInBytesLimitsTheRoomByWhatItsOwnEventsLeave)
{
    // The host holds 10 events' bytes; the block's own two 3-byte events take two of them.
    const int eventBytes = MidiThruOutput::atomEventBytes (3);
    EXPECT_EQ (eventBytes, 24);
    EXPECT_EQ (MidiThruOutput::largestAtomEventBytes, full * 24);
    thru.setHostOutputBytes (10 * eventBytes + eventBytes - 1);

    std::vector<In> input;
    for (int i = 0; i < 20; ++i)
        input.push_back ({ i, { 0xb0, 7, (juce::uint8)i } });
    EXPECT_EQ (block (2, input).size(), 8u);

    // A sounding note keeps its note-off's room; with none left it is owed, and goes out
    // when the host's bytes have room again.
    EXPECT_EQ (block (2, { { 0, { 0x90, 60, 100 } } }), (std::vector<std::string> { "0: 90 3C 64" }));
    thru.setHostOutputBytes (2 * eventBytes);
    EXPECT_EQ (block (2, { { 1, { 0x80, 60, 0 } } }), (std::vector<std::string> {}));
    EXPECT_EQ (thru.getSoundingCount(), 1);
    thru.setHostOutputBytes (3 * eventBytes);
    EXPECT_EQ (block (2, {}), (std::vector<std::string> { "0: 80 3C 00" }));
    EXPECT_EQ (thru.getSoundingCount(), 0);

    // Negative: the host counts events, the block's capacity alone limits.
    thru.setHostOutputBytes (-1);
    EXPECT_EQ (block (full - 5, input).size(), 5u);
}

TEST_F (ThruRoom, NotesThatPassedTheBypassedPlugInByGetTheirNoteOffsUnmarked)
{
    // While bypassed the host passed these by: a note on channel 2 and one on channel 3, one
    // struck twice, one ended there, and a controller 123 on channel 4 that ends its note.
    juce::MidiBuffer passed;
    const std::vector<In> bypassed { { 0, { 0x91, 40, 100 } }, { 1, { 0x92, 41, 100 } }, { 2, { 0x92, 41, 90 } },
                                     { 3, { 0x92, 42, 100 } }, { 4, { 0x82, 42, 0 } },   { 5, { 0x93, 43, 100 } },
                                     { 6, { 0xb3, 123, 0 } },  { 7, { 0xf8 } } };
    for (const auto& e : bypassed)
        passed.addEvent (e.bytes.data(), (int) e.bytes.size(), e.sample);
    thru.notePassedBy (passed);
    EXPECT_EQ (thru.getSoundingCount(), 2);

    // Played again, nothing passes thru (no event is marked): only the note-offs of the notes
    // that passed by go out, once each, a note-off on velocity 0 too.
    juce::MidiBuffer in, out;
    const std::vector<In> played { { 0, { 0x81, 40, 0 } }, { 3, { 0x92, 41, 0 } }, { 5, { 0x82, 42, 0 } },
                                   { 6, { 0x83, 43, 0 } }, { 8, { 0x81, 40, 0 } } };
    for (const auto& e : played)
        in.addEvent (e.bytes.data(), (int) e.bytes.size(), e.sample);
    thru.beginBlock();
    thru.writeInto (in, out);

    std::vector<std::string> added;
    for (const auto m : out)
        added.push_back (std::to_string (m.samplePosition) + ": " +
                         juce::String::toHexString (m.data, m.numBytes).toUpperCase().toStdString());
    EXPECT_EQ (added, (std::vector<std::string> { "0: 81 28 00", "3: 92 29 00" }));
    EXPECT_EQ (thru.getSoundingCount(), 0);
}
