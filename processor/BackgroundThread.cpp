#include "processor/BackgroundThread.h"

#include "platform/Clock.h"
#include "engine/SequencerConfig.h"
#include "processor/MidiLearnCapture.h"

namespace varnix
{
BackgroundThread::BackgroundThread (Watched watchedParts)
    : juce::Thread ("BackgroundThread"), watched (watchedParts), events (watchedParts.events)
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
    const int pattern = watched.config.patternNumber.get();

    if (watched.announcedPattern.exchange (pattern) != pattern)
    {
        events.patternToAnnounce = pattern;
        events.requests.raise (Request::announcePattern);
    }

    if (threadShouldExit())
        return false;

    // Numbers the audio thread captured for MIDI learn; the mapping listeners hear them
    // on the message thread, which also empties the capture.
    const auto holdsNumbers = [] (const MidiLearnCapture& capture)
    { return capture.isCapturing() && capture.getCount() > 0; };

    if (holdsNumbers (watched.learnedNotes) || holdsNumbers (watched.learnedControllers))
        events.requests.raise (Request::deliverLearnedNumbers);

    // The stand-alone edition has no device to store settings in.
    if (watched.storesDeviceSettings)
    {
        if (!takeExpiredStamp (events.stamps.midiModeEditTime, Request::storeMidiMode))
            return false;

        if (!takeExpiredStamp (events.stamps.midiThruEditTime, Request::storeMidiThru))
            return false;

        if (!takeExpiredStamp (events.stamps.midiMappingEditTime, Request::storeMidiMapping))
            return false;
    }

    ++roundsCompleted;
    wait (50);
    return !threadShouldExit();
}

bool BackgroundThread::takeExpiredStamp (std::atomic<std::int64_t>& stamp, Request request)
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
        events.requests.raise (request);

    return true;
}
} // namespace varnix
