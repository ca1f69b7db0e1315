// The MIDI learn sweep of an automation track: while the user teaches a controller
// to a device or to Live, the track's controller value bounces slowly between the
// track's minimum and maximum, one step per message, one message per 128th of a
// second at the block grain.
//
// sendMidiPing runs on the audio thread: no allocation (the event goes into the
// reserved output buffer), no lock, no listener call. The end of a sweep raises
// Request::learnSweepEnded; the message thread tells the listeners.

#include "processor/VarnixAudioProcessor.h"

#include "platform/Clock.h"

#include <algorithm>

using namespace varnix;

namespace
{
constexpr std::int64_t learnSweepMillis = 20000;
constexpr double pingIntervalSeconds = 0.0078125; // a 128th of a second
} // namespace

void VarnixAudioProcessor::setLearnTrack (int track)
{
    if (track != -1 && (track < 0 || track >= automationTrackCount))
        return;

    // The start time first: the audio thread reads it after it has seen the track.
    if (track >= 0)
        learnStartTime.store (platform::currentTimeMillis());

    learnTrack.store (track);
}

void VarnixAudioProcessor::sendMidiPing (juce::MidiBuffer& midi) noexcept
{
    const int track = learnTrack.load();

    if (track < 0 || track >= automationTrackCount)
    {
        player.automationLearnActive = 0;
        return;
    }

    pingController = config.automationTargets[track].controller.get();
    pingTrack = track;

    const auto elapsed = platform::currentTimeMillis() - learnStartTime.load();

    if (elapsed >= learnSweepMillis || pingController == 0)
    {
        player.automationLearnActive = 0;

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
    player.automationLearnActive = 1;

    if (pingSampleCount >= pingInterval)
        pingSampleCount = 0;

    if (pingSampleCount == 0)
    {
        edition->addLearnPing (midi, pingTrack, pingController, pingValue);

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
