// The Max for Live edition's side of the processor's variation points.

#include "processor/MaxForLiveEdition.h"

#include "processor/HostParameter.h"
#include "processor/VarnixAudioProcessor.h"
#include "state/AppSettings.h"

#include <algorithm>

namespace varnix
{
namespace
{
// The device slot of the edit copy.
constexpr int editCopySlot = 108;
} // namespace

juce::AudioProcessorValueTreeState::ParameterLayout MaxForLiveEdition::createParameterLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    layout.add (HostParameter::integer (juce::ParameterID { "deviceid", 0 }, "DeviceId", 0, 1000, 0));
    layout.add (HostParameter::integer (juce::ParameterID { "pattern", 0 }, "Pattern", 0, 100, 1));
    return layout;
}

void MaxForLiveEdition::processBlock (juce::AudioBuffer<float>& audio, juce::MidiBuffer& midi) noexcept
{
    processor.processBlockMaxForLive (audio, midi);
}

void MaxForLiveEdition::stopForBypass (juce::MidiBuffer& output) noexcept
{
    processor.stopMaxForLiveForBypass (output);
}

void MaxForLiveEdition::addLearnPing (juce::MidiBuffer& midi, int track, int controller, int value) const noexcept
{
    // A note-off status whose channel carries the track: the Max device decodes it.
    // Data bytes stay within 7 bits whatever the track's range holds.
    const juce::uint8 event[3] = { (juce::uint8) (0x80 | std::min (track + 1, 15)), (juce::uint8) (controller & 0x7f),
                                   (juce::uint8) std::clamp (value, 0, 127) };
    midi.addEvent (event, 3, 0);
}

bool MaxForLiveEdition::mayStoreUserPattern() const noexcept
{
    // What the device keeps waits for a ready device.
    return processor.session.isDeviceLinkReady();
}

void MaxForLiveEdition::patternStored (int block, bool announced)
{
    if (!announced)
        return;

    processor.session.storePatternInDevice (block, false, 0);
    processor.session.sendPatternControl();

    if (!getAppSettings().instantPatternSave.get())
        processor.session.deletePatternInDevice (editCopySlot);
}

bool MaxForLiveEdition::storesBeforeLoad (int, int current, PatternBank::Comparer comparer) noexcept
{
    // In this order: the modified test takes the snapshot either way.
    return processor.bank.isModified (current, comparer) && processor.session.isDeviceLinkReady();
}

void MaxForLiveEdition::storedBeforeLoad (int current)
{
    processor.session.storePatternInDevice (current, false, 0);
    processor.session.sendPatternControl();
}

void MaxForLiveEdition::storedOffMessageThread (std::uint32_t patterns)
{
    for (int p = PatternStore::firstUserPattern; p <= PatternStore::lastUserPattern; ++p)
        if ((patterns & (1u << p)) != 0)
            processor.session.storePatternInDevice (p, false, 0);

    processor.session.sendPatternControl();
}
} // namespace varnix
