// The player's offline render for the MIDI file export: the live tick's steps written into a
// sequence.

#include "engine/SequencerPlayer.h"

#include "engine/SequencerPlayerOutput.h"

namespace varnix
{
// ---- offline render -------------------------------------------------------------------

void SequencerPlayer::renderTick (float phase, juce::MidiMessageSequence& sequence, double tick,
                                  const juce::Array<int>& tracks, bool forceTrackValues)
{
    // Goes straight to playRunningTick, without the stopped check of playTick. Positions, clocks
    // and sounding notes live in the player between calls, so ticks must be rendered in rising
    // order. The track list is borrowed and has to outlive the call.
    ExportOutput out { sequence, tick, tracks.begin(), tracks.size(), forceTrackValues };
    playRunningTick (phase, out);
}

// Plays a single track without notes or sections. The wrap is passed on as a bar end, so it
// restarts tracks in reset mode 1 but not in mode 2.
void SequencerPlayer::renderAutomationTrack (int track, float phase, juce::MidiMessageSequence& sequence,
                                             double tick, bool wrappedNow, bool forceTrackValues)
{
    ExportOutput out { sequence, tick, nullptr, 0, forceTrackValues };
    playAutomationTrack (track, phase, out, wrappedNow, false, false);
}

void SequencerPlayer::writePendingNoteOff (NoteEvent& event, juce::MidiMessageSequence& sequence, int midiChannel,
                                           double tick)
{
    if (config.muteNotes.get() != 0)
        return;
    ExportOutput out { sequence, tick };
    endNoteEvent (event, out, midiChannel);
}

// Uses up a note-off that is still pending, or else ends whatever sounds.
void SequencerPlayer::writeNoteRelease (juce::MidiMessageSequence& sequence, int midiChannel, double tick)
{
    if (config.muteNotes.get() != 0)
        return;
    ExportOutput out { sequence, tick };
    endSoundingNote (out, midiChannel);
}

void SequencerPlayer::writePendingNoteOn (NoteEvent& event, juce::MidiMessageSequence& sequence, int midiChannel,
                                          double tick)
{
    if (config.muteNotes.get() != 0)
        return;
    // Also writes the note-offs of a note still sounding, ahead of the new one.
    ExportOutput out { sequence, tick };
    startNote (event, out, midiChannel);
}
} // namespace varnix
