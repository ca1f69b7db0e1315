#include "processor/BackgroundThread.h"

#include "platform/Clock.h"
#include "processor/VarnixAudioProcessor.h"

namespace varnix
{
BackgroundThread::BackgroundThread (VarnixAudioProcessor& processorToServe)
    : juce::Thread ("BackgroundThread"), processor (processorToServe)
{
}

BackgroundThread::~BackgroundThread()
{
    // The loop checks after every step and sleep, so this returns within one sleep.
    stopThread (5000);
}

void BackgroundThread::run()
{
    while (!threadShouldExit())
        if (!runOnce())
            return;
}

bool BackgroundThread::runOnce()
{
    // Pattern follow: chaining, a mapped switch or a load moved the engine on.
    const int pattern = processor.config.patternNumber.get();

    if (processor.announcedPattern.exchange (pattern) != pattern)
        processor.patternToAnnounce = pattern;

    if (threadShouldExit())
        return false;

    // Numbers the audio thread captured for MIDI learn; the mapping listeners hear them
    // on the message thread, which also empties the capture.
    const auto holdsNumbers = [] (const MidiLearnCapture& capture)
    { return capture.isCapturing() && capture.getCount() > 0; };

    if (holdsNumbers (processor.learnedNotes) || holdsNumbers (processor.learnedControllers))
        processor.learnedNumbersWaiting = true;

    // The stand-alone edition has no device to store settings in.
    if (processor.getEdition() == Edition::maxForLive)
    {
        if (!takeExpiredStamp (processor.midiModeEditTime, processor.midiModeStoreRequested))
            return false;

        if (!takeExpiredStamp (processor.midiThruEditTime, processor.midiThruStoreRequested))
            return false;

        if (!takeExpiredStamp (processor.midiMappingEditTime, processor.midiMappingStoreRequested))
            return false;
    }

    wait (50);
    return !threadShouldExit();
}

bool BackgroundThread::takeExpiredStamp (std::atomic<std::int64_t>& stamp, std::atomic<bool>& request)
{
    const auto editedAt = stamp.load();

    if (editedAt <= 0 || platform::currentTimeMillis() - editedAt <= editRestMillis)
        return true;

    wait (10);

    if (threadShouldExit())
        return false;

    // Only the stamp that expired is cleared: an edit made meanwhile starts a new rest.
    // Cleared whether or not the device is ready, so an edit made while the link is down
    // is not sent later.
    auto expected = editedAt;

    if (stamp.compare_exchange_strong (expected, 0))
        request = true;

    return true;
}
} // namespace varnix
