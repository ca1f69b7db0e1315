// The processor's side of its state: the host parameters it follows, the edit
// stamps, and single-value access between the engine and the stored form. The
// state tree itself and its way into the engine are the StateBridge's.

#include "processor/VarnixAudioProcessor.h"

#include "platform/Clock.h"
#include "state/EngineValueAccess.h"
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
        if (events.stamps.patternSwitchBusy.load() || standaloneHost.isHostNoticeBusy() || standaloneHost.areParametersFollowingRestore()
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
            loadPatternCells (pattern, KeyboardHandOver::nextBlock);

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
    if (events.stamps.patternEditTracking.load())
        events.stamps.patternEditTime = platform::currentTimeMillis();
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
bool VarnixAudioProcessor::isSequencerPlaying() const noexcept
{
    // The player's own playing byte belongs to the audio thread; these two cells
    // say the same and may be read from here.
    return transportPlaying.get() != 0 || player.running.get() != 0;
}

//==============================================================================
// What a state change causes beyond the engine. The device session's gates decide
// what leaves the plug-in: the stand-alone edition's session sends nothing.

void VarnixAudioProcessor::StateOutlet::sendDeviceValue (const juce::String& command, int value)
{
    processor.session.sendLinkMessage (LinkMessage::Category::values, command, value);
}

void VarnixAudioProcessor::StateOutlet::storeDevicePreset (const juce::String& name, int index, int value, int base)
{
    processor.session.sendStorePreset (name, index, value, base);
}

void VarnixAudioProcessor::StateOutlet::storeDevicePreset (const juce::String& name, int index,
                                                            const juce::String& text)
{
    processor.session.sendStorePreset (name, index, text);
}

void VarnixAudioProcessor::StateOutlet::sendAutomationMode (int track, int mode)
{
    processor.session.sendAutomationMode (track, mode);
}

void VarnixAudioProcessor::StateOutlet::midiModeEdited()
{
    processor.session.midiModeEdited();
}

void VarnixAudioProcessor::StateOutlet::midiThruEdited()
{
    processor.session.midiThruEdited();
}

void VarnixAudioProcessor::StateOutlet::patternEdited()
{
    processor.markPatternEdited();
}

void VarnixAudioProcessor::StateOutlet::mappingInfoChanged (int track)
{
    processor.callMappingInfoChangedListeners (track);
}

bool VarnixAudioProcessor::StateOutlet::isSequencerPlaying() const noexcept
{
    return processor.isSequencerPlaying();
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
