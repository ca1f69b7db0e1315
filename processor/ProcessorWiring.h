#pragma once

#include "engine/SequencerPlayer.h"
#include "processor/DeviceSession.h"
#include "processor/PatternLoads.h"
#include "processor/ProcessorEvents.h"
#include "processor/StateBridge.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace varnix
{
/** What a state change causes beyond the engine: device sends (the session's gates decide
    what leaves the plug-in), edit stamps, listener calls. Message thread. */
class ProcessorStateOutlet final : public StateBridge::Outlet
{
public:
    ProcessorStateOutlet (DeviceSession& s, ProcessorEvents& e, const ByteCell& playing, const SequencerPlayer& p) noexcept
        : session (s), events (e), transportPlaying (playing), player (p)
    {
    }

    void sendDeviceValue (const juce::String& command, int value) override;
    void storeDevicePreset (const juce::String& name, int index, int value, int base) override;
    void storeDevicePreset (const juce::String& name, int index, const juce::String& text) override;
    void sendAutomationMode (int track, int mode) override;
    void midiModeEdited() override;
    void midiThruEdited() override;
    void patternEdited() override;
    void mappingInfoChanged (int track) override;
    bool isSequencerPlaying() const noexcept override;

private:
    DeviceSession& session;
    ProcessorEvents& events;
    const ByteCell& transportPlaying;
    const SequencerPlayer& player;
};

/** What the device session asks of the processor's parts. */
class ProcessorSessionOwner final : public DeviceSession::Owner
{
public:
    ProcessorSessionOwner (PatternLoads& loads, const juce::AudioProcessorValueTreeState& state, SequencerPlayer& p) noexcept
        : patternLoads (loads), parameters (state), player (p)
    {
    }

    bool loadPattern (int pattern, bool storeModifiedFirst, int patternNumber) override
    {
        return patternLoads.loadPattern (pattern, storeModifiedFirst, patternNumber);
    }
    int getHostPatternParameter() const override { return readIntegerParameter (parameters, "pattern"); }
    void deviceAnswered() noexcept override { player.linkReady.set (1); }

    /** The current value of an integer host parameter; 0 when there is none with that ID. */
    static int readIntegerParameter (const juce::AudioProcessorValueTreeState& parameters, const juce::String& id);

private:
    PatternLoads& patternLoads;
    const juce::AudioProcessorValueTreeState& parameters;
    SequencerPlayer& player;
};
} // namespace varnix
