// The session with the Max device: connecting on the ports of the device id, the
// gates every send passes, the requests and answers the device expects, the mapping
// of device parameters, the MIDI settings it keeps for the Live set and the
// background thread. The DeviceLink builds and sends the messages themselves.

#include "processor/DeviceSession.h"

#include "platform/Clock.h"
#include "processor/BackgroundThread.h"
#include "processor/StateBridge.h"
#include "state/AppSettings.h"
#include "state/StateIdentifiers.h"
#include "state/StoredValues.h"

using namespace varnix;

namespace
{
// The device counts as ready for stored values from this version on (exclusive).
constexpr int firstReadyDeviceVersion = 60;
} // namespace

bool DeviceSession::isLinkConnected() const noexcept
{
    if (!withDevice)
        return false;

    const auto kind = getHostKind();
    return (kind == HostKind::live || kind == HostKind::max) && oscConnected.load();
}

bool DeviceSession::isDeviceLinkReady() const noexcept
{
    return withDevice && deviceVersion.load() > firstReadyDeviceVersion &&
           getHostKind() == HostKind::live && deviceId.load() > 0;
}

bool DeviceSession::canSendToDevice() const noexcept
{
    return isDeviceLinkReady() || !deviceValuesLoaded.load();
}

void DeviceSession::sendLinkMessage (const juce::String& category, const juce::String& command)
{
    if (isLinkConnected())
        deviceLink->sendMessage (category, command);
}

void DeviceSession::sendLinkMessage (const juce::String& category, const juce::String& command,
                                            int value)
{
    if (isLinkConnected())
        deviceLink->sendMessage (category, command, value);
}

void DeviceSession::sendStorePreset (const juce::String& name, int index, float value)
{
    if (canSendToDevice() && isLinkConnected())
        deviceLink->sendStorePreset (name, index, value);
}

void DeviceSession::sendStorePreset (const juce::String& name, int index, const juce::String& text)
{
    if (canSendToDevice() && isLinkConnected())
        deviceLink->sendStorePreset (name, index, text);
}

void DeviceSession::sendStorePreset (const juce::String& name, int index, int value, int base)
{
    if (canSendToDevice() && isLinkConnected())
        deviceLink->sendStorePreset (name, index, value, base);
}

void DeviceSession::sendAutomationMode (int track0, int mode)
{
    if (!isLinkConnected())
        return;

    // The device's codes: 2 MIDI controller, 3 mode 2, 1 everything else.
    const int code = mode == 1 ? 2 : (mode == 2 ? 3 : 1);
    deviceLink->sendAutomationMode (track0 + 1, code);
}

void DeviceSession::storePatternInDevice (int pattern, bool skipStore, int slot)
{
    if (!PatternStore::isBlock (pattern) || !isDeviceLinkReady() || !isLinkConnected())
        return;

    std::array<float, PatternStore::numCells> cells;

    for (int c = 0; c < PatternStore::numCells; ++c)
        cells[(size_t)c] = parts.bank.store().get (pattern, c);

    deviceLink->sendPatternBlock (slot != 0 ? slot : pattern, skipStore, cells.data(), (int)cells.size());
}

void DeviceSession::deletePatternInDevice (int pattern)
{
    if (isDeviceLinkReady() && isLinkConnected())
        deviceLink->sendDeletePattern (pattern);
}

void DeviceSession::sendPatternControl()
{
    if (!isLinkConnected())
        return;

    int filled[PatternStore::lastUserPattern];
    int count = 0;

    for (int p = PatternStore::firstUserPattern; p <= PatternStore::lastUserPattern; ++p)
        if (parts.bank.store().isFilled (p))
            filled[count++] = p;

    deviceLink->sendPatternControl (filled, count);
}

DeviceSession::DeviceSession (bool deviceAtOtherEnd, Parts partsToUse, Owner& ownerToAsk,
                              std::unique_ptr<DeviceLink> link)
    : withDevice (deviceAtOtherEnd), parts (partsToUse), owner (ownerToAsk)
{
    // Taken here, with the session, so that the link is in place before anything that
    // drains requests through it can run.
    if (link != nullptr)
        deviceLink = std::move (link);

    deviceLink->setMessageHandler (this);
}

DeviceSession::~DeviceSession()
{
    shutdown();
}

//==============================================================================
// Connection

void DeviceSession::setDeviceLink (std::unique_ptr<DeviceLink> link)
{
    // The message thread drains requests through the link: it is replaced there. The
    // plug-in's own link comes with the session's construction instead.
    JUCE_ASSERT_MESSAGE_THREAD

    if (deviceLink != nullptr)
        deviceLink->disconnect();

    deviceLink = link != nullptr ? std::move (link) : std::make_unique<DeviceLink>();
    deviceLink->setMessageHandler (this);
    oscConnected = false;
}

bool DeviceSession::connectOscLink()
{
    if (!withDevice)
        return false;

    // The link drops its current connection itself; a receiver already on the port stays.
    const bool connected = deviceLink->connect (oscSendPort.load(), oscReceivePort.load());
    oscConnected.exchange (connected);
    return connected;
}

void DeviceSession::disconnectOscLink()
{
    deviceLink->disconnect();
    oscConnected.exchange (false);
}

void DeviceSession::connectToDevice()
{
    // A failed connect is not reported: every send is dropped until the next "deviceid".
    connectOscLink();
    sendInitAutomationMode();
    sendLoadPresetData();
}

void DeviceSession::shutdown()
{
    backgroundThread.reset();

    // No message of the device may reach a processor that is being destroyed.
    if (deviceLink != nullptr)
        disconnectOscLink();
}

int DeviceSession::getEditCopyPattern() const noexcept
{
    const int layout = (int)fromStoredValue (StateIds::layout, parts.bank.getStoredValue (PatternStore::editBlock, StateIds::layout));
    const int pattern =
        (int)fromStoredValue (StateIds::patternNo, parts.bank.getStoredValue (PatternStore::editBlock, StateIds::patternNo));

    // The edit block's cells can come from the device: a number outside the user
    // patterns names no pattern to load it under.
    return layout == DeviceStoredValue::editCopyLayout && PatternStore::isUserPattern (pattern) ? pattern : 0;
}

void DeviceSession::deviceIdChanged (float newValue, bool connectHere)
{
    if (!withDevice)
        return;

    // Limited to the parameter's range first, so the port conversion is defined.
    const auto ports = linkPortsForDeviceId (newValue);
    deviceId = (int)juce::jlimit (0.0f, (float)LinkMessage::maxDeviceId, newValue);
    oscSendPort = ports.send;
    oscReceivePort = ports.receive;

    if (connectHere)
        connectToDevice();
    else
        parts.events.requests.raise (Request::connectLink);
}

//==============================================================================
// Sends

void DeviceSession::requestStoredParams()
{
    if (isLinkConnected())
        deviceLink->sendGetStoredValue (DeviceStoredValue::params, DeviceStoredValue::globalSlot);
}

void DeviceSession::sendInitAutomationMode()
{
    sendLinkMessage (LinkMessage::Category::mapping, LinkMessage::Command::initAutomationMode);
}

void DeviceSession::sendLoadPresetData()
{
    sendLinkMessage (LinkMessage::Category::parameter, LinkMessage::Command::loadPresetData);
}

void DeviceSession::sendToggleTransport()
{
    sendLinkMessage (LinkMessage::Category::parameter, LinkMessage::Command::toggleTransport);
}

void DeviceSession::sendLoaded()
{
    sendLinkMessage (LinkMessage::Category::values, LinkMessage::Command::loaded, LinkMessage::loadedCode);

    // With instant save an edit never waits in an edit copy, so there is none to ask for.
    if (!getAppSettings().instantPatternSave.get())
        requestStoredParams();

    // From now on the stopped player sends automation values too.
    owner.deviceAnswered();
    deviceValuesLoaded = true;
    parts.events.requests.raise (Request::startThreads);
}

void DeviceSession::startMapping (int track)
{
    // 0 ends the device's mapping mode (an automation row stopped its learn).
    if (track < 0 || track > automationTrackCount || !canSendToDevice())
        return;

    // Written before the send: the device's "parameterid" answer reads it.
    mappingTrack = track;
    sendLinkMessage (LinkMessage::Category::mapping, LinkMessage::Command::setMapping, track);
}

void DeviceSession::deleteMapping (int track)
{
    if (track < 1 || track > automationTrackCount || !isDeviceLinkReady())
        return;

    const int i = track - 1;
    auto& target = parts.config.automationTargets[i];
    const auto& defaultValueId = familyMember (Family::trackDefaultValue, track);

    if (target.parameterId.get() > 0)
    {
        sendLinkMessage (LinkMessage::Category::mapping, LinkMessage::Command::deleteMapping, track);
        sendStorePreset (DevicePreset::paramInitValue, i, 0.0f);
        setStoredValueInAllPatterns (defaultValueId, 0.0f, true, parts.config.patternNumber.get());
        setStateFromDevice (defaultValueId, 0.0);
    }

    parts.config.automationTracks[i].option.set (0);
    target.parameterId.set (0);

    for (auto& text : target.parameterTexts)
        text.clear();

    target.parameterMin.set (0.0f);
    target.parameterMax.set (1.0f);
    setStateFromDevice (familyMember (Family::trackParameterId, track), 0);
    // The listeners take tracks counted from 0, as every other notice of the processor.
    parts.events.callMappingInfoChangedListeners (i);
}

void DeviceSession::setStoredValueInAllPatterns (const juce::Identifier& id, float value, bool alsoFilled,
                                                 int exceptPattern)
{
    parts.bank.setStoredValueInAllPatterns (id, value, alsoFilled, exceptPattern,
                                            [this] (int p) { storePatternInDevice (p, true, 0); });
}

void DeviceSession::setStateFromDevice (const juce::Identifier& id, const juce::var& value)
{
    parts.state.setQuietly (id, value);
}

//==============================================================================
// The MIDI settings that belong to the Live set rather than to a pattern: the mapping
// table, the MIDI thru kinds and the MIDI play values. Each set is read from the state
// tree (or the mapping table) on the message thread at the moment it is sent, so the
// device always receives one consistent set.

void DeviceSession::midiModeEdited() noexcept
{
    // Only a Max device stores the MIDI settings: nothing else waits for the stamp.
    if (withDevice)
        parts.events.stamps.midiModeEditTime = platform::currentTimeMillis();
}

void DeviceSession::midiThruEdited() noexcept
{
    if (withDevice)
        parts.events.stamps.midiThruEditTime = platform::currentTimeMillis();
}

juce::StringArray DeviceSession::getMappingRecords()
{
    juce::StringArray records;

    for (auto function = MappingFunction::first; function <= MappingFunction::last; ++function)
    {
        auto record = parts.midiMapping.getFunctionRecord (function);

        if (record.note >= 0 || record.controller >= 0)
        {
            record.functionId = function;
            records.add (formatMappingRecord (record));
        }
    }

    return records;
}

void DeviceSession::storeMidiMapping()
{
    if (isDeviceLinkReady() && isLinkConnected())
        deviceLink->sendStoreMidiMapping (parts.midiMapping.countMappedFunctions(), getMappingRecords());
}

void DeviceSession::storeMidiThru()
{
    if (isDeviceLinkReady() && isLinkConnected())
        deviceLink->sendStoreMidiThru (parts.state.getMidiThruValues());
}

void DeviceSession::storeMidiMode()
{
    if (isDeviceLinkReady() && isLinkConnected())
        deviceLink->sendStoreMidiMode (parts.state.getMidiModeValues());
}

void DeviceSession::sendMidiThruParameter (bool force)
{
    if (!force && !isDeviceLinkReady())
        return;

    if (isLinkConnected())
        deviceLink->sendMidiThruParameter (parts.state.getMidiThruValues());
}

//==============================================================================
// Requests the drain loop hands over

void DeviceSession::announcePattern (int pattern)
{
    // The device already knows a pattern it selected through the host parameter.
    if (withDevice && owner.getHostPatternParameter() != pattern)
        sendLinkMessage (LinkMessage::Category::values, LinkMessage::Command::setPattern, pattern);
}

void DeviceSession::handleRequest (Request request)
{
    JUCE_ASSERT_MESSAGE_THREAD

    switch (request)
    {
    case Request::connectLink:
        connectToDevice();
        return;

    // Read and sent here, so each set reaches the device as the tree holds it now.
    case Request::storeMidiMode:
        storeMidiMode();
        return;

    case Request::storeMidiThru:
        storeMidiThru();
        sendMidiThruParameter (false);
        return;

    case Request::storeMidiMapping:
        storeMidiMapping();
        return;

    default:
        return;
    }
}

//==============================================================================
// Background thread

void DeviceSession::startWorkerThreads()
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (backgroundThread != nullptr)
        return;

    backgroundThread = std::make_unique<BackgroundThread> (BackgroundThread::Watched {
        parts.events, parts.config, parts.learnedNotes, parts.learnedControllers, announcedPattern, withDevice });
    backgroundThread->startThread (juce::Thread::Priority::background);
}

bool DeviceSession::isBackgroundThreadRunning() const noexcept
{
    return backgroundThread != nullptr && backgroundThread->isThreadRunning();
}

std::uint32_t DeviceSession::getBackgroundRoundsCompleted() const noexcept
{
    return backgroundThread != nullptr ? backgroundThread->getRoundsCompleted() : 0;
}

//==============================================================================
void DeviceSession::setDeviceLinkForTesting (std::unique_ptr<DeviceLink> link)
{
    deviceLink = link != nullptr ? std::move (link) : std::make_unique<DeviceLink>();
}

void DeviceSession::setLinkStateForTesting (bool connected, int version, int id,
                                                   bool valuesLoaded) noexcept
{
    oscConnected = connected;
    deviceVersion = version;
    deviceId = id;
    deviceValuesLoaded = valuesLoaded;
}

