#pragma once

#include "processor/MidiInputDecoding.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <cstdint>
#include <vector>

namespace varnix
{
/** What of the host's MIDI passes thru into a block's output, when the block is full.

    A block carries out at most `blockCapacity` events: JUCE's VST3 wrapper hands a host
    no more than that (Steinberg's validator allows no more), and drops the rest from the
    end of the block, where the plug-in's own notes would be. So the block's own events
    (the sequencer's notes, chords and automation controllers, the stop's note-offs and
    controller 123, the audition, the learn sweep) are written first and never give way;
    thru has the room they leave, and within it gives way in this order:

    1. Never: the note-off of a thru note whose note-on went out (the record of sounding
       thru notes says which), whatever the thru switches say now; a copy of an incoming
       controller 123 or 120. One that finds no room at all is owed, and goes out first
       in the next block that has room (the controller copies before the note-offs).
    2. A note-on goes out only while the room left holds it and a note-off for every thru
       note then sounding; one that cannot go out takes its note-off with it.
    3. Controllers, pressure, pitch bend, program changes, and note-offs of notes this
       record never saw go out, in the order they came, in whatever room is left.

    The room is blockCapacity events less the block's own, or less where the host gives
    its output in bytes (LV2: setHostOutputBytes) and they hold fewer.

    The routing marks each input event (by its index in the host's buffer) while it
    decodes the block; writeInto decides and writes after the block's own events are in
    the output. Audio thread only, after prepare: nothing allocates, locks or waits. */
class MidiThruOutput
{
public:
    /** The most events one block carries out to the host: what JUCE's VST3 client hands
        over (the rest it drops from the block's end). An LV2 host's buffer is sized in
        bytes by the host; the same count keeps both formats alike. */
    static constexpr int blockCapacity = 2048;
    /** The bytes an event of this many MIDI bytes takes in an LV2 host's output: an atom
        event (time stamp, atom header) of 16 bytes and the bytes padded to 8. */
    static constexpr int atomEventBytes (int midiBytes) noexcept { return 16 + ((midiBytes + 7) & ~7); }
    /** The bytes a block's blockCapacity events take in an LV2 host's output (every event
        of the block's output is a channel message of at most 3 bytes). */
    static constexpr int largestAtomEventBytes = blockCapacity * (16 + 8);
    /** Input events of one block that the routing can mark. Past them only the note-offs
        of sounding thru notes pass. */
    static constexpr int maxMarkedEvents = 1 << 15;

    enum Mark : std::uint8_t
    {
        /** The thru switches let the event pass. */
        passes = 1,
        /** A controller 123 or 120: a copy goes out whatever the switches say. */
        stopCopy = 2,
    };

    /** prepareToPlay, on whichever thread the host calls it, before the blocks: room to
        move an output of this many bytes. */
    void prepare (size_t outputBytes);

    /** Before a block, where the host gives its output in bytes (LV2): the bytes its
        output holds for the block's MIDI events, as atom events. Negative: the host
        counts events (VST3), blockCapacity alone limits. Kept until set again. */
    void setHostOutputBytes (int bytes) noexcept { hostOutputBytes = bytes; }

    /** Start of a block: no input event marked yet. */
    void beginBlock() noexcept
    {
        markedCount = 0;
        stopCopies = 0;
    }

    /** The routing's verdict on the input event at this index (buffer order, counting
        every event). Events never marked pass only as note-offs of sounding thru notes. */
    void mark (int index, std::uint8_t marks) noexcept;

    /** Adds the thru of the block to output, which holds the block's own events. At a
        sample both have, thru goes first, as the input came before the block's playing.
        input must be the buffer the routing marked. */
    void writeInto (const juce::MidiBuffer& input, juce::MidiBuffer& output) noexcept
    {
        // Most blocks bring nothing in and owe nothing: they cost a test here, no call.
        if (input.data.isEmpty() && owedCount == 0 && owedStopCount == 0)
            return;

        writeChosen (input, output);
    }

    /** The plug-in is bypassed: a note-off for every thru note sounding (owed ones
        included) and the controller copies still owed go into output at sample 0, and the
        record starts empty. output must have room for them (the block's reserve for thru). */
    void endSoundingNotes (juce::MidiBuffer& output) noexcept;

    /** A bypassed block: the host passed these events by the plug-in as they came. Its
        notes sound behind the plug-in as thru notes do: the note-off of each goes out when
        the host sends it, in this block or in a block played after the bypass, whatever the
        thru switches say; a controller 123 or 120 that passed ends its channel's notes. */
    void notePassedBy (const juce::MidiBuffer& passed) noexcept;

    /** Thru notes whose note-on went out and whose note-off has not (owed ones included). */
    int getSoundingCount() const noexcept { return soundingCount + owedCount; }
    /** Copies of an incoming controller 123 or 120 that found no room yet. */
    int getOwedStopCount() const noexcept { return owedStopCount; }
    bool isSounding (int channel, int note) const noexcept;

private:
    /** writeInto for a block that brings something in or owes something. */
    void writeChosen (const juce::MidiBuffer& input, juce::MidiBuffer& output) noexcept;
    /** The events thru may add to output in this block. */
    int roomIn (const juce::MidiBuffer& output) const noexcept;
    /** Decides every thru event of the block; returns how many go out. */
    int choose (const juce::MidiBuffer& input, int room) noexcept;
    /** How many owed controller copies and note-offs go out now, at the block's first
        sample (the copies first). */
    int chooseOwed (int room) noexcept;
    /** A controller copy (123 or 120) on the channel that found no room: it goes out
        first in the next block that has some, and ends the channel's thru notes there. */
    void oweStopCopy (int channelIndex, int controller) noexcept;
    void endChannel (int channelIndex) noexcept;
    /** Calls add (samplePosition, bytes, numBytes) for every event thru puts out in this
        block, in order: the owed controller copies and note-offs first, then the chosen
        input events. */
    template <typename Add>
    void forEachChosen (const juce::MidiBuffer& input, Add&& add) const noexcept;
    void write (const juce::MidiBuffer& input, juce::MidiBuffer& output) noexcept;

    std::array<std::uint8_t, maxMarkedEvents> marks {};
    int markedCount = 0;
    int stopCopies = 0;

    // Per input event, set by choose: the stop controller's copy goes out, the event
    // itself goes out as thru.
    static constexpr std::uint8_t chosenCopy = 4, chosenThru = 8;

    KeySet sounding {}; // note-on went out, note-off not yet
    KeySet lost {};     // note-on dropped: its note-off goes with it
    KeySet owed {};     // note-off due but found no room
    int soundingCount = 0;
    int owedCount = 0;
    std::array<std::int16_t, blockCapacity> owedKeys {}; // those going out in this block
    int owedKeysNow = 0;

    // Owed controller copies: per channel, bit 0 a controller 123, bit 1 a controller 120.
    std::array<std::uint8_t, 16> owedStops {};
    int owedStopCount = 0;
    std::array<std::uint8_t, 32> owedStopsNow {}; // channel * 2 + bit, going out in this block
    int owedStopsNowCount = 0;

    int hostOutputBytes = -1;

    std::vector<std::uint8_t> scratch; // the block's own events while thru is merged in
};

static_assert (MidiThruOutput::largestAtomEventBytes == MidiThruOutput::blockCapacity * MidiThruOutput::atomEventBytes (3));
} // namespace varnix
