#pragma once

#include "engine/SequencerConfig.h"
#include "processor/ProcessorEvents.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <cstdint>

namespace varnix
{
class ProcessorEdition;

/** The MIDI learn sweep of an automation track: while the user teaches a controller to
    a device or to Live, the track's controller value bounces slowly between the track's
    minimum and maximum, one step per message, one message per 128th of a second at the
    block grain. The edition says what the message looks like.

    The track and its start time are written by the message thread (setTrack, start,
    stop) and by the sweep's end on the audio thread; the start time is written before
    the track. Everything else belongs to the audio thread (render). */
class LearnSweep
{
public:
    /** learnActive: the player's flag that silences the track's own output meanwhile. */
    LearnSweep (const SequencerConfig& engine, std::uint8_t& playerLearnActive, ProcessorEvents& processorEvents,
                const ProcessorEdition& processorEdition) noexcept
        : config (engine), learnActive (playerLearnActive), events (processorEvents), edition (processorEdition)
    {
    }

    /** Starts the sweep of track 0..7 now, or stops it (-1). Others are ignored. */
    void setTrack (int track);
    int getTrack() const noexcept { return learnTrack.load(); }
    /** Any thread: a track is being learned. */
    bool isLearning() const noexcept { return learnTrack.load() >= 0; }
    /** Milliseconds since the running learn started; 0 when none runs. */
    int getElapsedMillis() const noexcept;
    /** The automation row's learn button: starts the sweep of track 0..7 unless it runs,
        and tells the MIDI ping listeners. Message thread. */
    void start (int track);
    /** Ends the learn of this track (or of any, for a negative track). Message thread. */
    void stop (int track);

    /** Audio thread: while a track is being learned, adds its bouncing controller value
        at sample 0; ends the sweep after 20000 ms and raises Request::learnSweepEnded.
        No allocation (the event goes into the reserved output buffer), no lock. */
    void render (juce::MidiBuffer& midi, double sampleRate, int blockSize) noexcept;

private:
    const SequencerConfig& config;
    std::uint8_t& learnActive;
    ProcessorEvents& events;
    const ProcessorEdition& edition;

    std::atomic<int> learnTrack { -1 };
    std::atomic<std::int64_t> learnStartTime { 0 };

    // Audio thread only.
    int pingTrack = -1;
    int pingController = 0;
    int pingValue = 0;
    int pingSampleCount = 0;
    bool pingDirection = false;
    int pingInterval = 0;
    int pingMin = 0;
    int pingMax = 127;

    JUCE_DECLARE_NON_COPYABLE (LearnSweep)
};
} // namespace varnix
