#pragma once

#include "engine/KeyboardState.h"
#include "engine/SequencerConfig.h"
#include "engine/SequencerPlayer.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstdint>
#include <memory>

namespace varnix
{
/** Ticks per quarter note of an exported file; one beat of the player is one quarter note. */
constexpr int midiExportTicksPerQuarterNote = 960;

/** Copies every cell of a pattern record (steps, probability tables, con steps, automation
    tracks and their targets, whose texts are shared) into destination and returns it. Made
    on the message thread without a lock: a cell the audio thread writes meanwhile is taken
    old or new, each cell whole. */
SequencerConfig& copyPatternRecord (SequencerConfig& destination, const SequencerConfig& source);

/** The export file's name for a wall-clock time: a prefix, the 32 lower-case hexadecimal
    digits of the MD5 of the time in milliseconds written as decimal text (each character
    taken as a 32-bit code point), and ".mid".

    The Max for Live edition writes "VarnixVST_", the stand-alone edition "Varnix_": the
    prefixes look swapped against the plug-in names, but files already handed to hosts and
    peers carry them, so they stay. */
juce::String midiExportFileName (Edition edition, std::int64_t millisSince1970);

/** Renders a pattern offline into a Standard MIDI File (format 1, one track, 960 ticks per
    quarter note, notes and controllers on channel 1, no tempo event) in the temporary
    folder and returns the file's full path, or empty text when no file was written.

    snapshot and keyboard are private copies that the export changes (mute flags, drawn
    values, last automation values, arpeggiator position). bars: passes of the master step
    length. tracks: automation track indices 0..7, written in this order. An empty
    trackName writes no name. forceTrackValues: a disabled track gives its step values
    instead of its default value.

    Runs on the message thread and blocks it for the whole render; the running engine is
    not touched. The wall clock and the temporary folder come from platform/, so tests can
    fix them. */
juce::String writeMidiExportFile (SequencerConfig& snapshot, KeyboardState& keyboard, int bars,
                                  bool includeNotes, juce::Array<int> tracks, const juce::String& trackName,
                                  bool forceTrackValues);

/** The offline render: a private SequencerPlayer over the snapshot and the keyboard copy,
    advanced tick by tick through the player's own playing tick (SequencerPlayer::renderTick),
    so that the export follows the live player's order of work by construction: note clock,
    released note-off, step boundary, automation, note-on. Where the export differs (ticks
    instead of samples, no latency offset, no pattern chaining, no audition, notes always on
    channel 1, output into a MidiMessageSequence, the mute-notes flag alone holding back
    notes, only the listed tracks) the player's offline rules say so. */
class MidiExportRenderer
{
public:
    MidiExportRenderer (SequencerConfig& snapshot, KeyboardState& keyboard);
    ~MidiExportRenderer();

    /** The whole render; the caller owns the sequence. */
    std::unique_ptr<juce::MidiMessageSequence> renderMidiSequence (int bars, bool includeNotes,
                                                                   const juce::Array<int>& tracks,
                                                                   const juce::String& trackName,
                                                                   bool forceTrackValues);

    /** One automation track at one tick; these four delegate to the player's offline
        operations (SequencerPlayer::renderAutomationTrack and its note output). */
    void renderAutomationTrack (int track, float phase, juce::MidiMessageSequence& sequence, double tick,
                                bool wrappedNow, bool forceTrackValues);

    void writePendingNoteOff (NoteEvent& event, juce::MidiMessageSequence& sequence, int midiChannel,
                              double tick);
    void writeNoteRelease (juce::MidiMessageSequence& sequence, int midiChannel, double tick);
    void writePendingNoteOn (NoteEvent& event, juce::MidiMessageSequence& sequence, int midiChannel,
                             double tick);

    /** The step length in ticks of the snapshot's note length: the table entry's beats ×
        960 (index 0: 0), or for the custom length (numerator ÷ denominator) × 3840 in single
        precision, each part raised to 1 when below 1. Truncated. */
    int getExportStepTicks() const noexcept;

    /** Total ticks of a render of this many bars; 0 when the length, the master step length
        or bars is 0 or less. */
    std::int64_t getTotalTicks (int bars) const noexcept;

    SequencerPlayer& getPlayer() noexcept { return *player; }

private:
    SequencerConfig& config;
    KeyboardState& keyboard;
    std::unique_ptr<SequencerPlayer> player;
};
} // namespace varnix
