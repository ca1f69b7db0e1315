// The processor's side of its state: the host parameters it follows, the edit
// stamps, and single-value access between the engine and the stored form. The
// state tree itself and its way into the engine are the StateBridge's.

#include "processor/VarnixAudioProcessor.h"

#include "platform/Clock.h"
#include "state/EngineValueAccess.h"
#include "state/StateIdentifiers.h"
#include "state/StoredValues.h"

using namespace varnix;

//==============================================================================
void VarnixAudioProcessor::shutdownEngineState()
{
    state.stopListening();
    parameters.removeParameterListener ("deviceid", this);
    parameters.removeParameterListener ("pattern", this);
}

void VarnixAudioProcessor::buildSlotTable()
{
    state.seed();

    // Both adds ignore a listener that is already registered, and a parameter the
    // edition does not have.
    parameters.addParameterListener ("deviceid", this);
    parameters.addParameterListener ("pattern", this);
}

//==============================================================================
void VarnixAudioProcessor::parameterChanged (const juce::String& parameterID, float newValue)
{
    if (parameterID == "pattern")
    {
        const int pattern = (int)newValue;

        // While the host is being told about a stored pattern or a restore, its echo of
        // "pattern" is ignored.
        if (events.stamps.patternSwitchBusy.load() || edition->ignoresPatternParameterEcho()
            || pattern <= 0 || pattern == config.patternNumber.get())
            return;

        if (!PatternStore::isUserPattern (pattern))
            return;

        // Hosts may deliver parameter changes on the audio thread or on a thread of their
        // own, which under the Linux VST3 wrapper is also the one that built the processor.
        // Only JUCE's message thread, where the timers send to the device, loads directly.
        // Elsewhere the cells are loaded and the keyboard, which only the audio thread
        // and the message thread's queue may change, follows at the next block.
        if (isOnMessageManagerThread())
            loadPattern (pattern, true);
        else
            patternLoads.loadPatternFromHostThread (pattern);

        return;
    }

    if (parameterID == "deviceid")
    {
        // Binding sockets and starting the receiver must not run on the audio thread,
        // where some hosts deliver parameter changes: the link follow-up connects then.
        // The thread that built the processor connects at once, as hosts set the id
        // right after building it and may not keep it long enough for the follow-up.
        session.deviceIdChanged (newValue, isOnMessageManagerThread() || isOnConstructionThread());
    }
}

//==============================================================================
float VarnixAudioProcessor::toStoredValue (const juce::Identifier& id, const juce::var& value) noexcept
{
    return varnix::toStoredValue (id, value);
}

juce::var VarnixAudioProcessor::fromStoredValue (const juce::Identifier& id, float stored)
{
    return varnix::fromStoredValue (id, stored);
}

float VarnixAudioProcessor::getValueFor (const juce::Identifier& id, int index, int subIndex) const noexcept
{
    return varnix::getValueFor (config, id, index, subIndex);
}

void VarnixAudioProcessor::setValueFor (const juce::Identifier& id, float stored, int index,
                                        int subIndex) noexcept
{
    state.setEngineValue (id, stored, index, subIndex);
}

juce::var VarnixAudioProcessor::getDefaultValue (const juce::Identifier& id) const
{
    return state.getDefaultValue (id);
}

//==============================================================================
juce::var VarnixAudioProcessor::getStateProperty (const juce::Identifier& id) const
{
    return state.getProperty (id);
}

bool VarnixAudioProcessor::isLoadingPattern() const
{
    return state.isLoadingPattern();
}

void VarnixAudioProcessor::setStatePropertyQuietly (const juce::Identifier& id, const juce::var& value)
{
    state.setQuietly (id, value);
}

void VarnixAudioProcessor::setStoredValueInAllPatterns (const juce::Identifier& id, float value,
                                                        bool alsoFilled, int exceptPattern)
{
    session.setStoredValueInAllPatterns (id, value, alsoFilled, exceptPattern);
}

//==============================================================================
void VarnixAudioProcessor::markPatternEdited() noexcept
{
    stateOutlet.patternEdited();
}

void VarnixAudioProcessor::markMidiModeEdited() noexcept
{
    events.stamps.midiModeEditTime = platform::currentTimeMillis();
}

void VarnixAudioProcessor::markMidiThruEdited() noexcept
{
    events.stamps.midiThruEditTime = platform::currentTimeMillis();
}

bool VarnixAudioProcessor::getMidiThruKindForTesting (int kind) const noexcept
{
    return kind >= 0 && kind < 7 && state.getMidiThru().kinds[kind] != 0;
}

bool VarnixAudioProcessor::getMidiThruChannelForTesting (int channel) const noexcept
{
    return channel >= 1 && channel <= 16 && state.getMidiThru().channels[channel - 1] != 0;
}

//==============================================================================
// What a state change causes beyond the engine. The device session's gates decide
// what leaves the plug-in: the stand-alone edition's session sends nothing.

void ProcessorStateOutlet::sendDeviceValue (const juce::String& command, int value)
{
    session.sendLinkMessage (LinkMessage::Category::values, command, value);
}

void ProcessorStateOutlet::storeDevicePreset (const juce::String& name, int index, int value, int base)
{
    session.sendStorePreset (name, index, value, base);
}

void ProcessorStateOutlet::storeDevicePreset (const juce::String& name, int index, const juce::String& text)
{
    session.sendStorePreset (name, index, text);
}

void ProcessorStateOutlet::sendAutomationMode (int track, int mode)
{
    session.sendAutomationMode (track, mode);
}

void ProcessorStateOutlet::midiModeEdited()
{
    session.midiModeEdited();
}

void ProcessorStateOutlet::midiThruEdited()
{
    session.midiThruEdited();
}

void ProcessorStateOutlet::patternEdited()
{
    if (events.stamps.patternEditTracking.load())
        events.stamps.patternEditTime = platform::currentTimeMillis();
}

void ProcessorStateOutlet::mappingInfoChanged (int track)
{
    events.callMappingInfoChangedListeners (track);
}

bool ProcessorStateOutlet::isSequencerPlaying() const noexcept
{
    // The player's own playing byte belongs to the audio thread; these two cells
    // say the same and may be read from here.
    return transportPlaying.get() != 0 || player.running.get() != 0;
}

int ProcessorSessionOwner::readIntegerParameter (const juce::AudioProcessorValueTreeState& parameters,
                                                 const juce::String& id)
{
    auto* parameter = parameters.getParameter (id);

    if (parameter == nullptr)
        return 0;

    return juce::roundToInt (parameter->convertFrom0to1 (parameter->getValue()));
}

//==============================================================================
std::array<int, 7> VarnixAudioProcessor::getMidiThruValues() const
{
    return state.getMidiThruValues();
}

std::array<int, 13> VarnixAudioProcessor::getMidiModeValues() const
{
    return state.getMidiModeValues();
}

//==============================================================================
// Automation-track reset (message thread)

void VarnixAudioProcessor::resetAutomationTrack (int track)
{
    if (track < 1 || track > automationTrackCount)
        return;

    auto& target = config.automationTargets[track - 1];

    // The processor's own listener must not hear these: the engine side is cleared here.
    auto setQuietly = [this] (const juce::Identifier& id, const juce::var& value)
    { state.setQuietly (id, value); };

    if (target.parameterId.get() >= 1)
    {
        const auto& defaultValueId = familyMember (Family::trackDefaultValue, track);
        const int cell = slotOffsetFor (defaultValueId);
        const int current = config.patternNumber.get();

        for (int p = PatternStore::firstUserPattern; p <= PatternStore::lastUserPattern; ++p)
            if (!bank.store().isFilled (p) || p != current)
                bank.store().set (p, cell, 0.0f);

        setQuietly (defaultValueId, 0.0);
    }

    config.automationTracks[track - 1].option.set (0);
    target.parameterId.set (0);

    for (auto& text : target.parameterTexts)
        text = {};

    target.parameterMin.set (0.0f);
    target.parameterMax.set (1.0f);

    setQuietly (familyMember (Family::trackParameterId, track), 0);

    // The listeners take 0-based tracks, as everywhere in the processor.
    callMappingInfoChangedListeners (track - 1);
}
