// The MIDI learn sweep of an automation track (see LearnSweep.h). render runs on the
// audio thread: no allocation, no lock, no listener call. The end of a sweep raises
// Request::learnSweepEnded; the message thread tells the listeners.

#include "processor/LearnSweep.h"

#include "processor/ProcessorEdition.h"

#include "platform/Clock.h"

#include <algorithm>

using namespace varnix;

namespace
{
constexpr std::int64_t learnSweepMillis = 20000;
constexpr double pingIntervalSeconds = 0.0078125; // a 128th of a second
} // namespace

void LearnSweep::setTrack (int track)
{
    if (track != -1 && (track < 0 || track >= automationTrackCount))
        return;

    // The start time first: the audio thread reads it after it has seen the track.
    if (track >= 0)
        learnStartTime.store (platform::currentTimeMillis());

    learnTrack.store (track);
}

void LearnSweep::render (juce::MidiBuffer& midi, double sampleRate, int blockSize) noexcept
{
    const int track = learnTrack.load();

    if (track < 0 || track >= automationTrackCount)
    {
        learnActive = 0;
        return;
    }

    pingController = config.automationTargets[track].controller.get();
    pingTrack = track;

    const auto elapsed = platform::currentTimeMillis() - learnStartTime.load();

    if (elapsed >= learnSweepMillis || pingController == 0)
    {
        learnActive = 0;

        // A learn the editor started meanwhile on another track stays.
        int expected = track;
        if (learnTrack.compare_exchange_strong (expected, -1))
            learnStartTime.store (0);

        events.requests.raise (Request::learnSweepEnded);
        return;
    }

    pingMin = config.automationTracks[track].minValue.get();
    pingMax = config.automationTracks[track].maxValue.get();
    pingInterval = (int)(sampleRate * pingIntervalSeconds);
    learnActive = 1;

    if (pingSampleCount >= pingInterval)
        pingSampleCount = 0;

    if (pingSampleCount == 0)
    {
        edition.addLearnPing (midi, pingTrack, pingController, pingValue);

        if (pingDirection)
        {
            if (--pingValue < pingMin)
            {
                pingDirection = false;
                pingValue = pingMin;
            }
        }
        else if (++pingValue > pingMax)
        {
            pingDirection = true;
            pingValue = pingMax;
        }
    }

    pingSampleCount += blockSize;
}

int LearnSweep::getElapsedMillis() const noexcept
{
    if (learnTrack.load() < 0)
        return 0;

    // The countdown needs only a 32-bit span; unsigned arithmetic wraps without overflow.
    const auto now = (std::uint32_t)platform::currentTimeMillis();
    const auto start = (std::uint32_t)learnStartTime.load();
    return (int)(now - start);
}

void LearnSweep::start (int track)
{
    if (track >= 0 && track != learnTrack.load())
        setTrack (track);

    events.callMidiPingListeners (track);
}

void LearnSweep::stop (int track)
{
    if (track >= 0 && track != learnTrack.load())
        return;

    setTrack (-1);
    learnStartTime.store (0);
    events.callMidiPingListeners (-1);
}

