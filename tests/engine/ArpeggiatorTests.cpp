/*
 * Plays the arpeggiator of a KeyboardState and compares the notes it returns, and the table it
 * picks them from, with sequences worked out by hand. A test stages settings through setters,
 * applies them, presses keys as MIDI messages and then calls nextArpNote, which moves the arpeggio
 * on by one note per call. Position, direction and held keys live in the KeyboardState, so the
 * order of calls matters and table rows start from a fresh object. The ordered modes are checked
 * note by note, while the random ones are checked for properties that hold whatever is drawn.
 */
#include "engine/KeyboardState.h"

#include <gtest/gtest.h>

#include <set>

using namespace varnix;

namespace
{
// These values reach setArpMode as plain integers, so they have to match the numbers the engine
// uses. The enum is unscoped to let them convert without a cast, also in the rows' int fields.
enum ArpMode
{
    up = 2,
    down = 3,
    upDown = 4,
    downUp = 5,
    pendulumUp = 6,
    pendulumDown = 7,
    randomPick = 8,
    randomSkip = 9,
    randomEach = 10,
    playOrder = 11
};

// An arpeggiator set up on the message-thread side, applied as the audio thread would, with
// the given keys pressed one after the other.
struct Arp
{
    KeyboardState keyboard;

    Arp (int arpMode, int range, int octaveMode, std::initializer_list<int> keys)
    {
        // The setters only stage their values. They are applied before the first key goes down, so
        // that each key is handled under the requested mode, range and octave setting.
        keyboard.setKeyboardMode (3);
        keyboard.setArpMode (arpMode);
        keyboard.setArpRange (range);
        keyboard.setOctaveRandomMode (octaveMode);
        keyboard.applyPendingChanges();
        for (const int key : keys)
            keyboard.handleMidiMessage (juce::MidiMessage::noteOn (1, key, (juce::uint8) 100), 0);
    }

    // Each call moves the arpeggio on, so a second play() continues where the first one ended
    // instead of starting over.
    std::vector<int> play (size_t count)
    {
        std::vector<int> notes;
        for (size_t i = 0; i < count; ++i)
            notes.push_back (keyboard.nextArpNote().note);
        return notes;
    }
};

// G4, C4, E4 pressed in that order.
const std::initializer_list<int> chordKeys = { 67, 60, 64 };

// Reads the table in its stored order and skips unoccupied entries. Unlike play(), it leaves the
// arpeggio where it is.
std::vector<int> notesOfPlayTable (const KeyboardState& keyboard)
{
    std::vector<int> notes;
    for (const auto& entry : keyboard.getPlayNotes())
        if (entry.isOccupied())
            notes.push_back (entry.note);
    return notes;
}

// Gives the played notes as one line for the failure message, so that a wrong sequence can be read
// at once.
std::string describe (const std::vector<int>& notes)
{
    std::string text;
    for (const int n : notes)
        text += std::to_string (n) + " ";
    return text;
}
} // namespace

TEST (Arpeggiator, SequencesOfEveryOrderedMode)
{
    struct Row
    {
        const char* name;
        int mode, range, octaveMode;
        std::vector<int> expected;
    };
    // Up-down repeats its end notes (67, 67) while the pendulum turns without repeating them. Over
    // the full range, the down mode places its copies below the keys: 67, 64, 60 is followed by
    // 55, 52, 48. A spiral finishes the mode's pattern in one octave group before moving on, so
    // pendulum up plays 60, 64, 67, 64 and then 72, 76, 79, 76.
    const Row rows[] = {
        { "up", up, 1, 1, { 60, 64, 67, 60, 64, 67 } },
        { "down", down, 1, 1, { 67, 64, 60, 67, 64, 60 } },
        { "up-down", upDown, 1, 1, { 60, 64, 67, 67, 64, 60, 60, 64, 67, 67 } },
        { "down-up", downUp, 1, 1, { 67, 64, 60, 60, 64, 67, 67, 64, 60, 60 } },
        { "pendulum up", pendulumUp, 1, 1, { 60, 64, 67, 64, 60, 64, 67, 64 } },
        { "pendulum down", pendulumDown, 1, 1, { 67, 64, 60, 64, 67, 64, 60 } },
        { "play order", playOrder, 1, 1, { 67, 60, 64, 67, 60, 64 } },

        { "up, 2 octaves full range", up, 2, 1, { 60, 64, 67, 72, 76, 79, 60 } },
        { "down, 2 octaves full range", down, 2, 1, { 67, 64, 60, 55, 52, 48, 67 } },
        { "up-down, 2 octaves full range", upDown, 2, 1,
          { 60, 64, 67, 72, 76, 79, 79, 76, 72, 67, 64, 60, 60, 64 } },
        { "pendulum up, 2 octaves full range", pendulumUp, 2, 1, { 60, 64, 67, 72, 76, 79, 76, 72, 67, 64, 60, 64 } },
        { "play order, 2 octaves full range", playOrder, 2, 1, { 67, 60, 64, 79, 72, 76, 67 } },

        { "up-down, 2 octaves spiral up", upDown, 2, 2, { 60, 64, 67, 67, 64, 60, 72, 76, 79, 79, 76, 72, 60, 64 } },
        { "pendulum up, 2 octaves spiral up", pendulumUp, 2, 2, { 60, 64, 67, 64, 72, 76, 79, 76, 60, 64 } },
        { "up, 2 octaves spiral up", up, 2, 2, { 60, 64, 67, 72, 76, 79, 60, 64, 67, 72 } },
        { "play order, 3 octaves spiral up", playOrder, 3, 2, { 67, 60, 64, 79, 72, 76, 91, 84, 88, 67, 60, 64 } },

        // Two groups: the up-down spiral alternates like the upward one.
        { "up-down, 2 octaves spiral up-down", upDown, 2, 3,
          { 60, 64, 67, 67, 64, 60, 72, 76, 79, 79, 76, 72, 60, 64 } },
        { "up, 2 octaves spiral up-down", up, 2, 3, { 60, 64, 67, 72, 76, 79, 60, 64, 67, 72 } },
        // Three groups: 0, 1, 2, back down to 1, 0, then up again.
        { "play order, 3 octaves spiral up-down", playOrder, 3, 3,
          { 67, 60, 64, 79, 72, 76, 91, 84, 88, 79, 72, 76, 67, 60, 64, 79, 72, 76, 91, 84, 88 } },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        // A new arpeggiator per row keeps the last note and direction of one row from shifting the
        // start of the next.
        Arp arp (row.mode, row.range, row.octaveMode, chordKeys);
        // The expected list also sets the number of calls. Rows run past the end of their cycle so
        // that the wrap-around is checked too.
        const auto played = arp.play (row.expected.size());
        EXPECT_EQ (played, row.expected) << describe (played);
    }
}

TEST (Arpeggiator, OneHeldKeyStaysOnTheLowestEntry)
{
    struct Row
    {
        const char* name;
        int mode, expected;
    };
    // With range 2 the key 60 also has a copy an octave away. In the down modes that copy is 48,
    // which makes 48 the lowest entry there, while the other modes stay on 60 and never reach 72.
    const Row rows[] = { { "up", up, 60 }, { "down", down, 48 }, { "pendulum down", pendulumDown, 48 },
                         { "random", randomPick, 60 }, { "random skip", randomSkip, 60 } };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        Arp arp (row.mode, 2, 1, { 60 });
        EXPECT_EQ (arp.play (5), std::vector<int> (5, row.expected));
    }
}

TEST (Arpeggiator, NoArpeggioOutsideKeyboardModeThree)
{
    for (const int keyboardMode : { 1, 2, 4 })
    {
        SCOPED_TRACE (keyboardMode);
        // The chord is pressed under mode 3 first, so the test shows that leaving the mode
        // silences the arpeggio even while keys are still held.
        Arp arp (up, 1, 1, chordKeys);
        arp.keyboard.setKeyboardMode (keyboardMode);
        arp.keyboard.applyPendingChanges();
        EXPECT_EQ (arp.keyboard.nextArpNote().note, -1);
    }

    // Mode 3 without a held key gives the same -1, so a caller has to expect that value in the
    // arpeggio mode as well.
    Arp nothingHeld (up, 1, 1, {});
    EXPECT_EQ (nothingHeld.keyboard.nextArpNote().note, -1);
}

TEST (Arpeggiator, RandomDrawsFromTheHeldNotesAndTheCurrentOctaveGroup)
{
    Arp arp (randomPick, 2, 2, chordKeys);
    const std::set<int> lower { 60, 64, 67 }, upper { 72, 76, 79 };

    // Each group gives as many notes as it holds, then the spiral moves on.
    for (int call = 0; call < 60; ++call)
    {
        SCOPED_TRACE (call);
        const int note = arp.keyboard.nextArpNote().note;
        // Calls 0 to 2 belong to the lower group, 3 to 5 to the upper and 6 to 8 to the lower
        // again: call 7 gives 7 / 3 = 2, which is even. Only membership is checked, because this
        // mode may draw the same note twice within a group.
        const auto& group = (call / 3) % 2 == 0 ? lower : upper;
        EXPECT_EQ (group.count (note), 1u) << note;
    }
}

TEST (Arpeggiator, RandomSkipNeverRepeatsANote)
{
    struct Row
    {
        const char* name;
        int range, octaveMode;
    };
    const Row rows[] = { { "one octave", 1, 1 }, { "two octaves full range", 2, 1 }, { "two octaves spiral", 2, 2 } };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        Arp arp (randomSkip, row.range, row.octaveMode, chordKeys);
        // No played note equals -1, so the first draw passes the comparison below.
        int previous = -1;
        std::set<int> seen;
        for (int call = 0; call < 300; ++call)
        {
            const int note = arp.keyboard.nextArpNote().note;
            ASSERT_NE (note, previous) << "call " << call;
            previous = note;
            seen.insert (note);
        }
        // Avoiding repeats must not shut out any note: three keys give 3 distinct notes over one
        // octave and 6 over two, in the spiral as well. The 300 draws leave ample room for each of
        // them to turn up.
        EXPECT_EQ (seen.size(), 3u * static_cast<size_t> (row.range));
    }
}

TEST (Arpeggiator, RandomEachPlaysEveryNoteOncePerCycle)
{
    struct Row
    {
        const char* name;
        int range;
        std::set<int> notes;
    };
    const Row rows[] = { { "one octave", 1, { 60, 64, 67 } }, { "two octaves", 2, { 60, 64, 67, 72, 76, 79 } } };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        Arp arp (randomEach, row.range, 1, chordKeys);
        for (int cycle = 0; cycle < 50; ++cycle)
        {
            // A set drops duplicates, so with exactly as many draws as there are notes it can
            // equal the full set only if each note came once. Cycles are counted from the very
            // first draw, so one draw too many or too few would upset the cycles after it.
            std::set<int> played;
            for (size_t i = 0; i < row.notes.size(); ++i)
                played.insert (arp.keyboard.nextArpNote().note);
            ASSERT_EQ (played, row.notes) << "cycle " << cycle;
        }
    }
}

// Two held keys snapped to the same scale note leave one distinct note in the table: the
// repeat-avoiding modes must still return (it is the only note there is).
TEST (Arpeggiator, RandomModesEndOverASingleDistinctNote)
{
    for (const int mode : { randomPick, randomSkip, randomEach })
    {
        SCOPED_TRACE (mode);
        KeyboardState keyboard;
        keyboard.setKeyboardMode (3);
        keyboard.setArpMode (mode);
        keyboard.setKeyboardScaleMode (3);
        keyboard.setScaleMask (2741);
        keyboard.applyPendingChanges();
        keyboard.handleMidiMessage (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
        keyboard.handleMidiMessage (juce::MidiMessage::noteOn (1, 61, (juce::uint8) 100), 0);
        // Both keys count as held although 61 lands on the same note as 60, and the play table
        // keeps that note once. If either count were off, the loop below would not be testing the
        // single-note case, hence the ASSERTs.
        ASSERT_EQ (keyboard.getHeldCount(), 2);
        ASSERT_EQ (keyboard.getPlayCount(), 1);

        for (int call = 0; call < 10; ++call)
            EXPECT_EQ (keyboard.nextArpNote().note, 60) << "call " << call;
    }
}

// Keys near the top: the copies one octave up fall outside 0..127 and octave group 1 is empty.
TEST (Arpeggiator, EmptyOctaveGroupIsSkipped)
{
    struct Row
    {
        const char* name;
        int mode;
    };
    const Row rows[] = { { "random", randomPick }, { "random skip", randomSkip }, { "random each", randomEach },
                         { "up", up },         { "play order", playOrder },    { "pendulum up", pendulumUp } };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        // Range 2 asks for copies at 125 + 12 = 137 and 127 + 12 = 139, both above 127. Octave
        // mode 3 makes the arpeggio move between groups, so it does run into the empty one.
        Arp arp (row.mode, 2, 3, { 125, 127 });
        ASSERT_EQ (arp.keyboard.getGroup (1).count, 0);

        std::set<int> played;
        for (int call = 0; call < 40; ++call)
        {
            const int note = arp.keyboard.nextArpNote().note;
            ASSERT_TRUE (note == 125 || note == 127) << "call " << call << ": " << note;
            played.insert (note);
        }
        EXPECT_EQ (played.size(), 2u) << "the arpeggio got stuck";
    }

    // Skipping the empty group must not cost a call: 127 is followed directly by 125, with no -1
    // and no repeated note in between.
    Arp upArp (up, 2, 3, { 125, 127 });
    EXPECT_EQ (upArp.play (6), (std::vector<int> { 125, 127, 125, 127, 125, 127 }));
}

TEST (Arpeggiator, BuildsOctaveCopiesWithGroupsAndOrders)
{
    // The chord is pressed as 67, 60, 64, so pitch order and play order differ and a mix-up of the
    // two would show in the table.
    Arp arp (up, 3, 2, chordKeys);
    const auto& table = arp.keyboard.getPlayNotes();
    ASSERT_EQ (arp.keyboard.getPlayCount(), 9);

    struct Row
    {
        int note, order, group;
    };
    // Played notes get orders 1..3 in play order, copies k * 3 + that.
    const Row rows[] = { { 60, 2, 0 },  { 64, 3, 0 },  { 67, 1, 0 },  { 72, 5, 1 }, { 76, 6, 1 },
                         { 79, 4, 1 },  { 84, 8, 2 },  { 88, 9, 2 },  { 91, 7, 2 } };
    // Entries are sorted by pitch while order keeps the sequence of key presses. For 72, the first
    // copy of 60, that is 1 * 3 + 2 = 5. The two keys are the note and the order shifted below
    // zero, so 60 has noteKey -68 and orderKey -99998.
    for (size_t i = 0; i < 9; ++i)
    {
        SCOPED_TRACE (rows[i].note);
        EXPECT_EQ (table[i].note, rows[i].note);
        EXPECT_EQ (table[i].order, rows[i].order);
        EXPECT_EQ (table[i].octaveGroup, rows[i].group);
        EXPECT_EQ (table[i].noteKey, rows[i].note - 128);
        EXPECT_EQ (table[i].orderKey, rows[i].order - 100000);
        EXPECT_EQ (table[i].velocity, 100);
    }
    // The entry after the last occupied one holds -1 as its note.
    EXPECT_EQ (table[9].note, -1);

    for (int g = 0; g < 3; ++g)
    {
        SCOPED_TRACE (g);
        // first and last are inclusive positions in the table, not notes: group 1 covers entries 3
        // to 5.
        EXPECT_EQ (arp.keyboard.getGroup (g).first, g * 3);
        EXPECT_EQ (arp.keyboard.getGroup (g).last, g * 3 + 2);
        EXPECT_EQ (arp.keyboard.getGroup (g).count, 3);
    }
    EXPECT_EQ (arp.keyboard.getGroup (3).count, 0);
    // An empty group reports 128 as its first position, so count has to be looked at before first
    // is used as an index.
    EXPECT_EQ (arp.keyboard.getGroup (3).first, 128);
}

TEST (Arpeggiator, NewKeyContinuesFromTheLastNoteAndReleaseResets)
{
    Arp arp (up, 1, 1, { 60, 67 });
    // Playing both notes leaves 67 as the last note, which is the state that the key added next
    // has to cope with.
    EXPECT_EQ (arp.play (2), (std::vector<int> { 60, 67 }));

    arp.keyboard.handleMidiMessage (juce::MidiMessage::noteOn (1, 64, (juce::uint8) 100), 0);
    // 64 joins the running cycle: after 67 the arpeggio wraps to 60 and then takes the new note in
    // its place by pitch.
    EXPECT_EQ (arp.play (3), (std::vector<int> { 60, 64, 67 }));

    for (const int key : { 60, 64, 67 })
        arp.keyboard.handleMidiMessage (juce::MidiMessage::noteOff (1, key), 0);
    // With the last key released, the note and the direction return to their starting values, so
    // the next chord does not continue from the old one.
    EXPECT_EQ (arp.keyboard.getLastNote(), -1);
    EXPECT_EQ (arp.keyboard.getDirection(), 1);

    for (const int key : { 64, 60 })
        arp.keyboard.handleMidiMessage (juce::MidiMessage::noteOn (1, key, (juce::uint8) 100), 0);
    EXPECT_EQ (arp.play (3), (std::vector<int> { 60, 64, 60 }));
}

// With "ignore off-scale" an off-scale key pressed before an in-scale one must not push the
// in-scale key out of the arpeggio.
TEST (Arpeggiator, RejectedKeyDoesNotHideALaterKey)
{
    KeyboardState keyboard;
    keyboard.setKeyboardMode (3);
    keyboard.setArpMode (up);
    keyboard.setKeyboardScaleMode (2);
    keyboard.setScaleMask (2741);
    keyboard.applyPendingChanges();
    for (const int key : { 60, 61, 64 })
        keyboard.handleMidiMessage (juce::MidiMessage::noteOn (1, key, (juce::uint8) 100), 0);

    // In this scale mode the rejected 61 does not even count as held. In mode 3, used in the
    // single-note test above, the off-scale key is held and merged instead.
    EXPECT_EQ (keyboard.getHeldCount(), 2);
    EXPECT_EQ (keyboard.getPlayCount(), 2);
    std::vector<int> played;
    for (int i = 0; i < 4; ++i)
        played.push_back (keyboard.nextArpNote().note);
    EXPECT_EQ (played, (std::vector<int> { 60, 64, 60, 64 }));
}

// "To nearest" can snap a key near the top above 127: that note has no entry to go to.
TEST (Arpeggiator, NoteSnappedAboveTheTopIsLeftOut)
{
    KeyboardState keyboard;
    keyboard.setKeyboardMode (3);
    keyboard.setArpMode (up);
    keyboard.setArpRange (2);
    keyboard.setKeyboardScaleMode (3);
    keyboard.setRootNote (0);
    // 127 = 10 * 12 + 7. Going down, the nearest allowed note is 120, 7 away; going up, it is 131,
    // only 4 away, so the search leaves the MIDI range.
    keyboard.setScaleMask (1 | (1 << 11)); // 127 is degree 7: the nearest scale note is 131
    keyboard.applyPendingChanges();
    keyboard.handleMidiMessage (juce::MidiMessage::noteOn (1, 127, (juce::uint8) 100), 0);
    keyboard.handleMidiMessage (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);

    // The held key keeps its snapped value of 131 even though no table entry can be made for it.
    // This confirms that the case under test has really been reached.
    ASSERT_EQ (keyboard.getHeldNotes()[127].filteredNote, 131);
    EXPECT_EQ (keyboard.getPlayCount(), 2);
    EXPECT_EQ (notesOfPlayTable (keyboard), (std::vector<int> { 60, 72 }));
    for (int call = 0; call < 4; ++call)
    {
        const int note = keyboard.nextArpNote().note;
        EXPECT_TRUE (note == 60 || note == 72) << note;
    }
}
