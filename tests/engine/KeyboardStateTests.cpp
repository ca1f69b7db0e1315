/*
 * Checks a keyboard that turns MIDI events into note tables, scale lookups, bend amounts and
 * arpeggio steps. Most tests follow one path: setters post changes, applyPendingChanges puts them
 * in force, and the press, release and bend helpers then send messages whose effect is read back
 * through the getters. The order matters, because a setting still pending has no effect on the
 * events that follow it. Many tests run a table of rows with a fresh keyboard for each row, so no
 * state leaks from one case to the next.
 */
#include "engine/KeyboardState.h"

#include <gtest/gtest.h>

using namespace varnix;

namespace
{
// Bit n of a scale mask stands for the note n semitones above the root. 2741 is binary
// 101010110101, so bits 0, 2, 4, 5, 7, 9 and 11 are set.
constexpr int cMajor = 2741;

// Velocity must stay in 1 to 127, since MIDI reads a note-on with velocity 0 as a note-off. The
// sample ends up as the entry's samplePosition.
void press (KeyboardState& keyboard, int note, int velocity = 100, int channel = 1, int sample = 0)
{
    keyboard.handleMidiMessage (juce::MidiMessage::noteOn (channel, note, (juce::uint8) velocity), sample);
}

// Sends on channel 1 whatever channel the key was pressed on. That is enough because a note-off
// finds its entry by note number alone.
void release (KeyboardState& keyboard, int note)
{
    keyboard.handleMidiMessage (juce::MidiMessage::noteOff (1, note), 0);
}

// The wheel value runs from 0 to 16383 with its centre at 8192.
void bend (KeyboardState& keyboard, int value)
{
    keyboard.handleMidiMessage (juce::MidiMessage::pitchWheel (1, value), 0);
}

// The notes of the occupied entries of a table, in table order.
std::vector<int> notesOf (const NoteTable& table)
{
    std::vector<int> notes;
    for (const auto& entry : table)
        if (entry.isOccupied())
            notes.push_back (entry.note);
    return notes;
}

// For checks that care which notes are present and not where they lie in the table. The vector is
// taken by value, so the caller's stays as it was.
std::vector<int> sorted (std::vector<int> notes)
{
    std::sort (notes.begin(), notes.end());
    return notes;
}
} // namespace

TEST (KeyboardState, NoteOnFillsTheEntryOfItsNote)
{
    KeyboardState keyboard;
    press (keyboard, 64, 90, 3, 17);
    press (keyboard, 60, 80, 1, 5);

    // The held table is indexed by note number, so note 64 sits at index 64 whatever the order of
    // the presses.
    const auto& e = keyboard.getHeldNotes()[64];
    EXPECT_EQ (e.note, 64);
    EXPECT_EQ (e.velocity, 90);
    EXPECT_EQ (e.channel, 3);
    EXPECT_EQ (e.samplePosition, 17);
    // Order counts presses from 1. The two keys derived from it and from the note are negative for
    // ordinary values: here 64 - 128 = -64 and 1 - 100000 = -99999.
    EXPECT_EQ (e.order, 1);
    EXPECT_EQ (e.noteKey, 64 - 128);
    EXPECT_EQ (e.orderKey, 1 - 100000);
    EXPECT_EQ (e.filteredNote, 64);
    EXPECT_EQ (e.latched, 0);
    EXPECT_EQ (keyboard.getHeldNotes()[60].order, 2);
    EXPECT_EQ (keyboard.getHeldCount(), 2);
    EXPECT_EQ (keyboard.getKeysDown(), 2);

    // The key was pressed on channel 3 and is released on channel 1, and its entry is still
    // emptied.
    release (keyboard, 64);
    EXPECT_EQ (keyboard.getHeldNotes()[64].note, -1);
    EXPECT_EQ (keyboard.getHeldCount(), 1);
}

TEST (KeyboardState, MalformedAndOtherMessagesAreIgnored)
{
    KeyboardState keyboard;
    press (keyboard, 60);

    // Built from raw bytes because the noteOn and noteOff factories mask the note to seven bits,
    // which would turn 200 into the valid note 72. Used as an index, 200 would lie past the 128
    // entries of the table.
    const juce::uint8 noteOnTooHigh[] = { 0x90, 200, 100 };
    const juce::uint8 noteOffTooHigh[] = { 0x80, 200, 0 };
    // The velocity byte is missing, so note 62 must not appear among the held notes.
    const juce::uint8 shortNoteOn[] = { 0x90, 62 };
    keyboard.handleMidiMessage (juce::MidiMessage (noteOnTooHigh, 3), 0);
    keyboard.handleMidiMessage (juce::MidiMessage (noteOffTooHigh, 3), 0);
    keyboard.handleMidiMessage (juce::MidiMessage (shortNoteOn, 2), 0);
    // Controller 64 is the sustain pedal. It does not latch or otherwise touch the held notes.
    keyboard.handleMidiMessage (juce::MidiMessage::controllerEvent (1, 64, 127), 0);
    keyboard.handleMidiMessage (juce::MidiMessage::programChange (1, 5), 0);
    keyboard.handleMidiMessage (juce::MidiMessage::aftertouchChange (1, 60, 100), 0);

    EXPECT_EQ (notesOf (keyboard.getHeldNotes()), (std::vector<int> { 60 }));
    EXPECT_EQ (keyboard.getBendValue(), 8192);
}

TEST (KeyboardState, LatchKeepsReleasedNotesOnlyWhileItApplies)
{
    struct Row
    {
        const char* name;
        int latchMode, transportMode;
        bool transportActive;
        int heldAfterRelease;
    };
    // Latch mode 2 is on and 1 is off. Transport mode 1 lets the latch work only while the host
    // runs; mode 2 lets it work with the transport stopped as well.
    const Row rows[] = {
        { "latch on, sync to host, running", 2, 1, true, 3 },
        { "latch on, sync to host, stopped", 2, 1, false, 0 },
        { "latch on, note on, stopped", 2, 2, false, 3 },
        { "latch off, sync to host, running", 1, 1, true, 0 },
        { "latch off, note on", 1, 2, false, 0 },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        KeyboardState keyboard;
        keyboard.setLatchMode (row.latchMode);
        keyboard.setTransportMode (row.transportMode);
        keyboard.applyPendingChanges();
        // Unlike the setters above, this takes effect at once and needs no applyPendingChanges
        // after it.
        keyboard.setTransportActive (row.transportActive);

        // All three keys go down before the first comes up. Pressing and releasing them one at a
        // time would leave a single note, since a press with all keys up replaces the latched
        // chord.
        for (const int key : { 60, 64, 67 })
            press (keyboard, key);
        for (const int key : { 60, 64, 67 })
            release (keyboard, key);

        EXPECT_EQ (keyboard.getHeldCount(), row.heldAfterRelease);
        // Latched notes count as held but not as keys down, so this is 0 even where three notes
        // remain.
        EXPECT_EQ (keyboard.getKeysDown(), 0);
        EXPECT_EQ (notesOf (keyboard.getHeldNotes()).size(), static_cast<size_t> (row.heldAfterRelease));
    }
}

TEST (KeyboardState, KeyPressedAgainWhileLatchedStaysLatched)
{
    KeyboardState keyboard;
    keyboard.setLatchMode (2);
    keyboard.setTransportMode (2);
    keyboard.applyPendingChanges();

    press (keyboard, 60);
    press (keyboard, 64);
    release (keyboard, 64);
    press (keyboard, 64);

    // Keys down goes to 2 with the two presses, back to 1 with the release, and stays at 1 when
    // the latched 64 is pressed again. Since 60 never came up, that second press adds to the chord
    // and does not replace it.
    EXPECT_EQ (keyboard.getHeldNotes()[64].latched, 1);
    EXPECT_EQ (keyboard.getKeysDown(), 1);
    EXPECT_EQ (keyboard.getHeldCount(), 2);

    // A note-off of a key that is not held latches nothing: pressing it later counts as down.
    release (keyboard, 70);
    EXPECT_EQ (keyboard.getHeldNotes()[70].latched, 0);
}

TEST (KeyboardState, NewKeyAfterLatchedChordReplacesIt)
{
    KeyboardState keyboard;
    keyboard.setLatchMode (2);
    keyboard.setTransportMode (2);
    keyboard.applyPendingChanges();

    for (const int key : { 60, 64, 67 })
        press (keyboard, key);
    for (const int key : { 60, 64, 67 })
        release (keyboard, key);
    ASSERT_EQ (keyboard.getHeldCount(), 3);

    press (keyboard, 62); // all keys up: replaces the chord
    EXPECT_EQ (notesOf (keyboard.getHeldNotes()), (std::vector<int> { 62 }));
    // Replacing the chord also restarts the press count: 62 gets order 1 and not 4.
    EXPECT_EQ (keyboard.getHeldNotes()[62].order, 1);

    press (keyboard, 65); // 62 still down: adds
    EXPECT_EQ (notesOf (keyboard.getHeldNotes()), (std::vector<int> { 62, 65 }));
}

TEST (KeyboardState, LatchOffReleasesOnlyALatchedChord)
{
    struct Row
    {
        const char* name;
        bool keepOneKeyDown;
        int heldAfterLatchOff;
    };
    // Turning the latch off clears the notes only if no key is down. With 60 still down, the
    // latched 64 stays too, hence 2.
    const Row rows[] = { { "only latched notes left", false, 0 }, { "a key still down", true, 2 } };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        KeyboardState keyboard;
        keyboard.setLatchMode (2);
        keyboard.setTransportMode (2);
        keyboard.applyPendingChanges();
        press (keyboard, 60);
        press (keyboard, 64);
        release (keyboard, 64);
        if (! row.keepOneKeyDown)
            release (keyboard, 60);

        keyboard.setLatchMode (1);
        keyboard.applyPendingChanges();
        EXPECT_EQ (keyboard.getHeldCount(), row.heldAfterLatchOff);
        EXPECT_EQ (keyboard.getLatchMode(), 1);
    }
}

// Scale mode 2 ignores off-scale notes and mode 3 moves them to the nearest scale note. The root
// is left at its default of 60, so 61 is off the scale.
TEST (KeyboardState, IgnoreOffScaleStoresButDoesNotCountTheNote)
{
    KeyboardState keyboard;
    keyboard.setKeyboardScaleMode (2);
    keyboard.setScaleMask (cMajor);
    keyboard.applyPendingChanges();

    press (keyboard, 60);
    press (keyboard, 61);

    EXPECT_EQ (keyboard.getHeldNotes()[61].velocity, 100);
    // The entry keeps the pressed note and marks it with filteredNote -1, so a later change of
    // scale mode can filter it again. The held count leaves it out, but the key still counts as
    // down.
    EXPECT_EQ (keyboard.getHeldNotes()[61].filteredNote, -1);
    EXPECT_EQ (keyboard.getHeldCount(), 1);
    EXPECT_EQ (keyboard.getKeysDown(), 2);

    // Switching to "to nearest" refilters the held notes.
    keyboard.setKeyboardScaleMode (3);
    keyboard.applyPendingChanges();
    // 60 and 62 are equally near to 61, and a tie goes to the lower note.
    EXPECT_EQ (keyboard.getHeldNotes()[61].filteredNote, 60);
}

TEST (KeyboardState, ScaleOperations)
{
    struct Row
    {
        const char* name;
        int mask, root, note, inScale, snapped;
    };
    // Degrees are counted from the root and wrap below it: note 1 is 59 under root 60, which is
    // degree 1, so it snaps to 0. Mask 0b000010100000 holds degrees 5 and 7, so 61 finds nothing
    // beneath it in its octave and goes up to 65. Mask 4096 sets only bit 12, outside the twelve
    // degrees, and accepts all notes just as 0 does.
    const Row rows[] = {
        { "tie goes down", cMajor, 60, 61, 0, 60 },
        { "F# to F", cMajor, 60, 66, 0, 65 },
        { "root D", cMajor, 62, 63, 0, 62 },
        { "in scale", cMajor, 60, 64, 1, 64 },
        { "below the root's octave", cMajor, 60, 1, 0, 0 },
        { "nothing below: up", 0b000010100000, 60, 61, 0, 65 },
        { "nothing above: next root", 0b000000000101, 60, 71, 0, 72 },
        { "chromatic", 4095, 60, 61, 1, 61 },
        { "mask 0 accepts all", 0, 60, 61, 1, 61 },
        { "mask 4096 accepts all", 4096, 60, 61, 1, 61 },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        KeyboardState keyboard;
        keyboard.setScaleMask (row.mask);
        keyboard.setRootNote (row.root);
        keyboard.applyPendingChanges();
        EXPECT_EQ (keyboard.isInScale (row.note), row.inScale != 0);
        EXPECT_EQ (keyboard.snapToScale (row.note), row.snapped);
    }
}

TEST (KeyboardState, StepsInScale)
{
    struct Row
    {
        const char* name;
        int mask, note, steps, up, down;
    };
    // A walk that cannot finish inside 0 to 127 returns its starting note, not the last note it
    // reached. From 126 one step up gives 127, but two steps would pass the top and give 126
    // again. From an off-scale note the first step lands on the next scale note, so 61 goes to 62
    // or 60.
    const Row rows[] = {
        { "one step from C", cMajor, 60, 1, 62, 59 },
        { "two steps from E", cMajor, 64, 2, 67, 60 },
        { "from off-scale C#", cMajor, 61, 1, 62, 60 },
        { "top: 127 reached, 128 would pass", cMajor, 126, 2, 126, 124 },
        { "top: one step to 127", cMajor, 126, 1, 127, 125 },
        { "bottom", cMajor, 1, 1, 2, 0 },
        { "below 0", cMajor, 1, 2, 4, 1 },
        { "no steps", cMajor, 60, 0, 60, 60 },
        { "negative steps", cMajor, 60, -3, 60, 60 },
        { "chromatic", 4095, 60, 3, 63, 57 },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        KeyboardState keyboard;
        keyboard.setScaleMask (row.mask);
        keyboard.applyPendingChanges();
        EXPECT_EQ (keyboard.stepsUpInScale (row.note, row.steps), row.up);
        EXPECT_EQ (keyboard.stepsDownInScale (row.note, row.steps), row.down);
    }
}

TEST (KeyboardState, PitchBendSemitones)
{
    struct Row
    {
        const char* name;
        int bendMode, upRange, downRange, value, expected;
    };
    // With a range of 12, a semitone takes about 682 wheel steps and the result changes halfway,
    // at 341: 8192 + 341 = 8533 gives 1 and 8532 still gives 0. The down range carries its own
    // sign, so +12 there bends up. With a huge range, one wheel step is at most one semitone: 8200
    // is 8 above the centre and gives 8.
    const Row rows[] = {
        { "centre", 3, 12, -12, 8192, 0 },
        { "one above centre", 3, 12, -12, 8193, 0 },
        { "first semitone", 3, 12, -12, 8533, 1 },
        { "just below the first semitone", 3, 12, -12, 8532, 0 },
        { "full up", 3, 12, -12, 16383, 12 },
        { "full down", 3, 12, -12, 0, -12 },
        { "positive down range bends up", 3, 12, 12, 0, 12 },
        { "two semitones up of 2", 2, 2, -2, 16383, 2 },
        { "bend off", 1, 12, -12, 16383, 0 },
        { "zero range", 3, 0, -12, 16383, 0 },
        { "range beyond the wheel", 3, 100000, -12, 8200, 8 },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        KeyboardState keyboard;
        keyboard.setPitchBendMode (row.bendMode);
        keyboard.setPitchBendUpRange (row.upRange);
        keyboard.setPitchBendDownRange (row.downRange);
        keyboard.applyPendingChanges();
        bend (keyboard, row.value);
        // The wheel position is stored even when bending is off or the range is zero.
        EXPECT_EQ (keyboard.getBendValue(), row.value);
        EXPECT_EQ (keyboard.getPitchBendSemitones(), row.expected);
    }
}

TEST (KeyboardState, ChordPlayTableListsTheDistinctHeldNotes)
{
    KeyboardState keyboard;
    keyboard.setKeyboardMode (4);
    keyboard.applyPendingChanges();
    // Velocity 90 and channel 5 are chosen to differ from the 100 and 1 that the play table gives
    // its entries.
    for (const int key : { 67, 60, 64 })
        press (keyboard, key, 90, 5);

    ASSERT_EQ (keyboard.getPlayCount(), 3);
    const auto& table = keyboard.getPlayNotes();
    const int expected[] = { 60, 64, 67 };
    for (size_t i = 0; i < 3; ++i)
    {
        SCOPED_TRACE (expected[i]);
        EXPECT_EQ (table[i].note, expected[i]);
        EXPECT_EQ (table[i].velocity, 100);
        EXPECT_EQ (table[i].channel, 1);
    }
    // Occupied entries come first in ascending order, and the entry after the last one is empty.
    EXPECT_EQ (table[3].note, -1);
    // Compares addresses: with no chord bend in force, the play table is the list of play notes
    // itself and not a copy.
    EXPECT_EQ (&keyboard.getPlayTable(), &keyboard.getPlayNotes());
    EXPECT_EQ (keyboard.findPlayedNote (64).note, 64);
    // A miss returns an entry whose note is -1.
    EXPECT_EQ (keyboard.findPlayedNote (65).note, -1);
}

TEST (KeyboardState, TransposeOrderFollowsTransposeMode)
{
    struct Row
    {
        const char* name;
        int transposeMode;
        std::vector<int> expected;
    };
    const Row rows[] = { { "highest first", 1, { 67, 64, 60 } }, { "latest first", 2, { 64, 60, 67 } } };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        KeyboardState keyboard;
        keyboard.setTransposeMode (row.transposeMode);
        keyboard.applyPendingChanges();
        // This press order is neither ascending nor descending, so the two modes give different
        // results and neither can match by chance.
        for (const int key : { 67, 60, 64 })
            press (keyboard, key);
        EXPECT_EQ (notesOf (keyboard.getSortedNotes()), row.expected);
    }
}

// C-E-G held in chord play with the bend walking the chord along its own intervals.
TEST (KeyboardState, ChordBendWalksTheChord)
{
    struct Row
    {
        const char* name;
        int bendValue;
        std::vector<int> expected;
    };
    // Each bent semitone is one step of the walk, which drops a note at one end and adds one at
    // the other, reusing the chord's intervals 4 and 3 in turn. Going up, 67 + 4 = 71 and then 71
    // + 3 = 74; going down, 60 - 3 = 57 and then 57 - 4 = 53.
    const Row rows[] = {
        { "+1: E-G-B", 8533, { 64, 67, 71 } },
        { "+2: G-B-D", 9556, { 67, 71, 74 } },
        { "-1: A-C-E", 7510, { 57, 60, 64 } },
        { "-2: F-A-C", 6828, { 53, 57, 60 } },
        { "centre: no walk", 8192, { 60, 64, 67 } },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        KeyboardState keyboard;
        keyboard.setKeyboardMode (4);
        keyboard.setPitchBendMode (4);
        keyboard.applyPendingChanges();
        for (const int key : { 60, 64, 67 })
            press (keyboard, key);
        bend (keyboard, row.bendValue);

        EXPECT_EQ (notesOf (keyboard.getPlayTable()), row.expected);
        // The bend goes to a separate table, so the unbent chord is still there when the wheel
        // returns to the centre.
        EXPECT_EQ (notesOf (keyboard.getPlayNotes()), (std::vector<int> { 60, 64, 67 }));
    }
}

TEST (KeyboardState, ChordBendStaysInsideTheTableAndTheNoteRange)
{
    struct Row
    {
        const char* name;
        std::vector<int> keys;
        int bendValue;
    };
    // Notes 4 to 123 fill 120 of the 128 entries, which leaves little room for a walk in either
    // direction.
    std::vector<int> manyKeys;
    for (int n = 4; n < 124; ++n)
        manyKeys.push_back (n);

    const Row rows[] = {
        { "high chord up 24", { 116, 120, 123 }, 16383 },
        { "low chord down 24", { 2, 5, 9 }, 0 },
        { "nearly full table up 24", manyKeys, 16383 },
        { "nearly full table down 24", manyKeys, 0 },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        KeyboardState keyboard;
        keyboard.setKeyboardMode (4);
        keyboard.setPitchBendMode (4);
        keyboard.setPitchBendUpRange (24);
        keyboard.setPitchBendDownRange (-24);
        keyboard.applyPendingChanges();
        for (const int key : row.keys)
            press (keyboard, key);
        bend (keyboard, row.bendValue);
        // Without a real bend the untouched chord would pass the checks below and prove nothing.
        ASSERT_NE (keyboard.getPitchBendSemitones(), 0);

        const auto bent = notesOf (keyboard.getPlayTable());
        EXPECT_EQ (bent.size(), row.keys.size()) << "the chord lost or gained notes";
        for (const int note : bent)
        {
            EXPECT_GE (note, 0);
            EXPECT_LE (note, 127);
        }
    }

    // A chord that can walk a little before the top: it walks as far as the range allows.
    KeyboardState keyboard;
    keyboard.setKeyboardMode (4);
    keyboard.setPitchBendMode (4);
    keyboard.setPitchBendUpRange (24);
    keyboard.applyPendingChanges();
    for (const int key : { 112, 116, 119 })
        press (keyboard, key);
    bend (keyboard, 16383);
    // The intervals are 4 and 3, so the walk adds 123 and then 126. The next note would be 130,
    // above 127, so it stops after two of the 24 steps.
    EXPECT_EQ (sorted (notesOf (keyboard.getPlayTable())), (std::vector<int> { 119, 123, 126 }));
}

TEST (KeyboardState, SettingsWaitForTheAudioThread)
{
    KeyboardState keyboard;
    keyboard.setKeyboardMode (3);
    keyboard.setArpMode (2);
    keyboard.setRootNote (62);
    // The getters still give the defaults, because the setters have only posted their values.
    EXPECT_EQ (keyboard.getKeyboardMode(), 2);
    EXPECT_EQ (keyboard.getArpMode(), 1);
    EXPECT_EQ (keyboard.getRootNote(), 60);

    keyboard.applyPendingChanges();
    EXPECT_EQ (keyboard.getKeyboardMode(), 3);
    EXPECT_EQ (keyboard.getArpMode(), 2);
    EXPECT_EQ (keyboard.getRootNote(), 62);

    // Out-of-range arpeggio ranges are ignored.
    for (const int range : { 0, 5, -1, 1000 })
        keyboard.setArpRange (range);
    keyboard.applyPendingChanges();
    // The default 1 remains. Clamping would have left the upper limit, since 1000 was the last
    // value posted.
    EXPECT_EQ (keyboard.getArpRange(), 1);
}

TEST (KeyboardState, SettingsSurviveAFullQueue)
{
    KeyboardState keyboard;
    keyboard.setLatchMode (2);
    keyboard.setTransportMode (2);
    keyboard.applyPendingChanges();
    // Leaves one latched note with no key down, so the release requested below has something to
    // clear.
    press (keyboard, 60);
    release (keyboard, 60);
    ASSERT_EQ (keyboard.getHeldCount(), 1);

    // Far more changes than the queue holds, as when the host does not process for a while.
    for (int i = 0; i < 3 * KeyboardSettingQueue::capacity; ++i)
        keyboard.setRootNote (i % 100);
    // Posted when the queue is already full. The release and the settings after it must still
    // arrive, each setting with its latest value.
    keyboard.requestReleaseHeldNotes();
    keyboard.setRootNote (65);
    keyboard.setScaleMask (1453);
    keyboard.setArpRange (3);

    keyboard.applyPendingChanges();
    EXPECT_EQ (keyboard.getRootNote(), 65);
    EXPECT_EQ (keyboard.getScaleMask(), 1453);
    EXPECT_EQ (keyboard.getArpRange(), 3);
    EXPECT_EQ (keyboard.getHeldCount(), 0);
    EXPECT_EQ (keyboard.getKeyboardMode(), 2) << "a setting never posted keeps its value";

    // The queue works normally afterwards.
    keyboard.setRootNote (50);
    keyboard.applyPendingChanges();
    EXPECT_EQ (keyboard.getRootNote(), 50);
}

TEST (KeyboardState, ReleaseForgetsEverythingAndResetsTheArpeggio)
{
    KeyboardState keyboard;
    keyboard.setKeyboardMode (3);
    keyboard.setArpMode (2);
    keyboard.setLatchMode (2);
    keyboard.setTransportMode (2);
    keyboard.applyPendingChanges();
    for (const int key : { 60, 64 })
        press (keyboard, key);
    // Steps the arpeggio once, so there is a position for the release to reset. Going up, it
    // starts at the lowest note.
    keyboard.nextArpNote();
    ASSERT_EQ (keyboard.getLastNote(), 60);

    // Neither key has come up and the latch is on, yet all notes are cleared and the press count
    // starts again from 1.
    keyboard.releaseHeldNotes();
    EXPECT_EQ (keyboard.getHeldCount(), 0);
    EXPECT_TRUE (notesOf (keyboard.getHeldNotes()).empty());
    EXPECT_EQ (keyboard.getLastNote(), -1);

    press (keyboard, 62);
    EXPECT_EQ (keyboard.getHeldNotes()[62].order, 1);

    // From the message thread the release waits for the audio thread.
    keyboard.requestReleaseHeldNotes();
    EXPECT_EQ (keyboard.getHeldCount(), 1);
    keyboard.applyPendingChanges();
    EXPECT_EQ (keyboard.getHeldCount(), 0);
}

TEST (KeyboardState, CopyKeepsTheStateButNotPendingChanges)
{
    KeyboardState keyboard;
    keyboard.setKeyboardMode (3);
    keyboard.setArpMode (2);
    keyboard.applyPendingChanges();
    for (const int key : { 60, 64 })
        press (keyboard, key);
    // Left pending on purpose: the copy must not pick it up when it applies its own changes.
    keyboard.setArpMode (3);

    KeyboardState copy (keyboard);
    copy.applyPendingChanges();
    EXPECT_EQ (copy.getArpMode(), 2);
    // Stepping the copy must not move the original, whose last note is still -1 below.
    EXPECT_EQ (copy.nextArpNote().note, 60);
    EXPECT_EQ (keyboard.getLastNote(), -1);
}
