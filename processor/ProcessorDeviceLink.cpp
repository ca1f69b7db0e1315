// The processor's side of the sends to the Max device: the gates every send
// passes and the senders the pattern store and the state handling use. The
// messages themselves are built by the DeviceLink.

#include "processor/VarnixAudioProcessor.h"

using namespace varnix;

namespace
{
// The device counts as ready for stored values from this version on (exclusive).
constexpr int firstReadyDeviceVersion = 60;
} // namespace

// Needs an edition with a device, Live or Max as the host, and an open OSC connection. The
// device's version and id don't count here, so under Max this can pass while isDeviceLinkReady(),
// which demands Live, fails.
bool VarnixAudioProcessor::isLinkConnected() const noexcept
{
    if (!edition->talksToDevice())
        return false;

    const auto kind = getHostKind();
    return (kind == HostKind::live || kind == HostKind::max) && oscConnected.load();
}

bool VarnixAudioProcessor::isDeviceLinkReady() const noexcept
{
    // The version bound is exclusive: 60 fails, 61 passes. An id of 0 or below counts as no
    // device.
    return edition->talksToDevice() && deviceVersion.load() > firstReadyDeviceVersion &&
           getHostKind() == HostKind::live && deviceId.load() > 0;
}

// False only once the device's values are loaded while the link isn't ready. Before that load it
// is true even with no connection, so the sendStorePreset overloads test isLinkConnected() as
// well.
bool VarnixAudioProcessor::canSendToDevice() const noexcept
{
    return isDeviceLinkReady() || !deviceValuesLoaded.load();
}

void VarnixAudioProcessor::sendLinkMessage (const juce::String& category, const juce::String& command)
{
    if (isLinkConnected())
        deviceLink->sendMessage (category, command);
}

void VarnixAudioProcessor::sendLinkMessage (const juce::String& category, const juce::String& command,
                                            int value)
{
    if (isLinkConnected())
        deviceLink->sendMessage (category, command, value);
}

void VarnixAudioProcessor::sendStorePreset (const juce::String& name, int index, float value)
{
    if (canSendToDevice() && isLinkConnected())
        deviceLink->sendStorePreset (name, index, value);
}

void VarnixAudioProcessor::sendStorePreset (const juce::String& name, int index, const juce::String& text)
{
    if (canSendToDevice() && isLinkConnected())
        deviceLink->sendStorePreset (name, index, text);
}

void VarnixAudioProcessor::sendStorePreset (const juce::String& name, int index, int value, int base)
{
    if (canSendToDevice() && isLinkConnected())
        deviceLink->sendStorePreset (name, index, value, base);
}

void VarnixAudioProcessor::sendAutomationMode (int track0, int mode)
{
    if (!isLinkConnected())
        return;

    // The device's codes: 2 MIDI controller, 3 mode 2, 1 everything else.
    const int code = mode == 1 ? 2 : (mode == 2 ? 3 : 1);
    // Tracks count from 0 here and from 1 in the message: track0 0 with mode 1 goes out as track
    // 1, code 2.
    deviceLink->sendAutomationMode (track0 + 1, code);
}

// Sends all cells of one pattern as a block. A slot of 0 files it under its own number; otherwise
// pattern 3 with slot 7 sends the cells of 3 as 7. Unlike the preset sends, it has no exception
// for values not loaded yet.
void VarnixAudioProcessor::storePatternInDevice (int pattern, bool skipStore, int slot)
{
    if (!PatternStore::isBlock (pattern) || !isDeviceLinkReady() || !isLinkConnected())
        return;

    // Left uninitialised because the loop below writes every cell before the send.
    std::array<float, PatternStore::numCells> cells;

    for (int c = 0; c < PatternStore::numCells; ++c)
        cells[(size_t)c] = bank.store().get (pattern, c);

    deviceLink->sendPatternBlock (slot != 0 ? slot : pattern, skipStore, cells.data(), (int)cells.size());
}

void VarnixAudioProcessor::deletePatternInDevice (int pattern)
{
    if (isDeviceLinkReady() && isLinkConnected())
        deviceLink->sendDeletePattern (pattern);
}

// Sends the complete list of filled user patterns, in ascending order, and not just a change. With
// none filled, a count of 0 still goes out.
void VarnixAudioProcessor::sendPatternControl()
{
    if (!isLinkConnected())
        return;

    // User patterns run from 1, so lastUserPattern entries hold them even when all are filled.
    // Only the first count entries are ever set.
    int filled[PatternStore::lastUserPattern];
    int count = 0;

    for (int p = PatternStore::firstUserPattern; p <= PatternStore::lastUserPattern; ++p)
        if (bank.store().isFilled (p))
            filled[count++] = p;

    deviceLink->sendPatternControl (filled, count);
}

//==============================================================================
void VarnixAudioProcessor::setDeviceLinkForTesting (std::unique_ptr<DeviceLink> link)
{
    // Null installs a plain DeviceLink, since the senders use the pointer without a check.
    deviceLink = link != nullptr ? std::move (link) : std::make_unique<DeviceLink>();
}

// Sets only the stored half of the gates: edition and host kind still decide, so they can stay
// closed with connected true.
void VarnixAudioProcessor::setLinkStateForTesting (bool connected, int version, int id,
                                                   bool valuesLoaded) noexcept
{
    oscConnected = connected;
    deviceVersion = version;
    deviceId = id;
    deviceValuesLoaded = valuesLoaded;
}
