#pragma once

#include "processor/ProcessorEvents.h"

#include <juce_core/juce_core.h>

namespace varnix
{
class MidiLearnCapture;
class SequencerConfig;

/** The processor's low-priority worker, started by the editor's timer once the Max
    device has been answered (in the stand-alone edition, by its first editor). Every 50 ms it notices that the engine moved to another pattern,
    that MIDI learn captured numbers, or that an edited MIDI settings set has
    rested for more than 5000 ms.

    It touches neither the state tree nor a listener list nor the link: it
    reads atomic cells and stamps, clears an expired stamp, and raises the
    processor's requests, which the processor carries out on the message thread
    (the drain loop of ProcessorEvents). The device session owns it. */
class BackgroundThread : public juce::Thread
{
public:
    /** What the thread watches. storesDeviceSettings: a Max device keeps the MIDI
        settings, so their edit stamps are watched too. */
    struct Watched
    {
        ProcessorEvents& events;
        const SequencerConfig& config;
        const MidiLearnCapture& learnedNotes;
        const MidiLearnCapture& learnedControllers;
        /** The pattern last announced; 0 makes the thread announce again. */
        std::atomic<int>& announcedPattern;
        bool storesDeviceSettings;
    };

    explicit BackgroundThread (Watched watched);
    ~BackgroundThread() override;

    void run() override;

    /** A set is stored once its last edit is more than this old. */
    static constexpr std::int64_t editRestMillis = 5000;

    /** Rounds run to their end so far: a test that must show a round changed nothing
        waits for the next ones rather than for a time. */
    std::uint32_t getRoundsCompleted() const noexcept { return roundsCompleted.load(); }

private:
    /** One pass of the loop; false when the thread was asked to exit. */
    bool runOnce();
    /** Clears the stamp and raises the request when the stamp has expired; false
        when the thread was asked to exit. */
    bool takeExpiredStamp (std::atomic<std::int64_t>& stamp, Request request);

    Watched watched;
    ProcessorEvents& events;
    std::atomic<std::uint32_t> roundsCompleted { 0 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BackgroundThread)
};
} // namespace varnix
