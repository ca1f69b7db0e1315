#pragma once

#include "engine/KeyboardState.h"
#include "engine/SequencerPlayer.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <ostream>
#include <vector>

namespace varnix::test
{
constexpr int samplesPerBeat = 24000; // 120 bpm at 48 kHz
constexpr int samplesPerStep = samplesPerBeat / 4;
constexpr int samplesPerBar = 4 * samplesPerBeat;

/** One MIDI message the player wrote, with its sample position. */
struct MidiEvent
{
    int sample = 0;
    int status = 0;
    int data1 = 0;
    int data2 = 0;

    // Notes play on channel 1; automation values use note-off statuses on channels 2..16.
    bool isNoteOn() const { return status == 0x90 && data2 > 0; }
    bool isNoteOff() const { return status == 0x80 || (status == 0x90 && data2 == 0); }
    bool operator== (const MidiEvent& other) const
    {
        return sample == other.sample && status == other.status && data1 == other.data1 && data2 == other.data2;
    }
};

inline std::ostream& operator<< (std::ostream& out, const MidiEvent& e)
{
    return out << "{" << e.sample << ": " << std::hex << e.status << std::dec << " " << e.data1 << " " << e.data2
               << "}";
}

/** The pattern the processor's default values give: every step on, pitch 0, duration 100,
    velocity 100, root note 24, octave offset 3, sixteenth notes. Its note is 60. */
inline void setDefaultPattern (SequencerConfig& config)
{
    config.rootNote = 24;
    config.octaveOffset = 3;
    config.noteLength = 5;
    for (int i = 1; i <= stepCount; ++i)
    {
        auto& step = config.steps[i];
        step.onMode = 1;
        step.pitch = 0;
        step.duration = 100;
        step.velocity = 100;
    }
}

inline std::vector<MidiEvent> eventsOf (const juce::MidiBuffer& midi)
{
    std::vector<MidiEvent> events;
    for (const auto metadata : midi)
    {
        const auto* data = metadata.data;
        events.push_back ({ metadata.samplePosition, data[0], metadata.numBytes > 1 ? data[1] : 0,
                            metadata.numBytes > 2 ? data[2] : 0 });
    }
    return events;
}

/** A player on the default pattern with its keyboard (keyboard mode 1: off), driven at
    120 bpm and 48 kHz the way the processor's free-running clock drives it. */
struct PlayerRig
{
    explicit PlayerRig (Edition edition = Edition::maxForLive) : PlayerRig (EnginePolicy::forEdition (edition)) {}

    explicit PlayerRig (const EnginePolicy& policy) : config (policy), player (config, &keyboard)
    {
        setDefaultPattern (config);
        keyboard.setKeyboardMode (1);
        keyboard.applyPendingChanges();
        midi.ensureSize (1 << 20);
        player.running = 1;
    }

    float phaseAt (int sample) const { return (float) (sample % samplesPerBeat) / (float) samplesPerBeat; }

    /** Ticks samples from..to-1. */
    void run (int from, int to)
    {
        for (int i = from; i < to; ++i)
            player.tick (phaseAt (i), midi, i);
    }

    void stop (int sample) { player.tick (-1.0f, midi, sample); }

    std::vector<MidiEvent> events() const { return eventsOf (midi); }

    std::vector<MidiEvent> noteEvents() const
    {
        std::vector<MidiEvent> notes;
        for (const auto& e : events())
            if (e.isNoteOn() || e.isNoteOff())
                notes.push_back (e);
        return notes;
    }

    std::vector<int> noteOnNotes() const
    {
        std::vector<int> notes;
        for (const auto& e : events())
            if (e.isNoteOn())
                notes.push_back (e.data1);
        return notes;
    }

    SequencerConfig config;
    KeyboardState keyboard;
    SequencerPlayer player;
    juce::MidiBuffer midi;
};

inline MidiEvent noteOn (int sample, int note, int velocity = 100) { return { sample, 0x90, note, velocity }; }
inline MidiEvent noteOff (int sample, int note) { return { sample, 0x80, note, 0 }; }

/** Notes still sounding after the events: every note-on must be ended by a note-off of the
    same number. A note-off without a sounding note is tolerated. */
inline std::vector<int> hangingNotes (const std::vector<MidiEvent>& events)
{
    std::vector<int> counts (128, 0);
    for (const auto& e : events)
    {
        if (e.isNoteOn())
            ++counts[(size_t) e.data1];
        else if (e.isNoteOff() && counts[(size_t) e.data1] > 0)
            --counts[(size_t) e.data1];
    }
    std::vector<int> hanging;
    for (int n = 0; n < 128; ++n)
        if (counts[(size_t) n] > 0)
            hanging.push_back (n);
    return hanging;
}
} // namespace varnix::test
