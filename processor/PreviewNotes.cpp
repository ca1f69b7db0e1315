// The audition of steps and pitches. Audio thread: no allocation, no lock.

#include "processor/PreviewNotes.h"

namespace varnix
{
namespace
{
constexpr std::uint8_t auditionVelocity = 100;
} // namespace

void renderPreviewNotes (const SequencerConfig& config, SequencerPlayer& player, juce::MidiBuffer& midi) noexcept
{
    const int step = config.previewStep.get();
    const int pitch = config.previewPitch.get();

    const bool stepAuditioned = player.previewStep > 0;
    const bool pitchAuditioned = player.previewNote >= 0;

    // A running audition of one kind holds a request of the other kind back until
    // it has ended: both share the one audition record, whose note-offs must match
    // the notes that were sent.
    if (step > 0 && !stepAuditioned && !pitchAuditioned)
    {
        player.startStepPreview (step, midi);
        return;
    }

    if (pitch >= 0 && !pitchAuditioned && !stepAuditioned)
    {
        // Released on the player's own channel, where its note was sent.
        if (player.sounding.active != 0)
            player.releaseNote (midi, player.channel, 0);

        auto& record = player.previewNoteRecord;
        record.reset();
        record.active = 1;
        record.velocity = auditionVelocity;
        record.duration = 100.0f;
        player.previewNote = pitch;

        // The record keeps the note number as sent, so the audition's note-off names
        // the same key even when root, octave and pitch leave the MIDI range.
        const int note = config.rootNote.get() + 12 * config.octaveOffset.get() + pitch;
        record.note = note & 0x7f;

        const std::uint8_t noteOn[3] = { 0x90, (std::uint8_t)record.note, auditionVelocity };
        midi.addEvent (noteOn, 3, 0);
        return;
    }

    if ((stepAuditioned && step <= 0) || (pitchAuditioned && pitch < 0))
        player.stopPreview (midi);
}
} // namespace varnix
