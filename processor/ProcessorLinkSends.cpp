// The processor's side of the link to the Max device: connecting on the ports of
// the device id, the requests and answers the device expects, the mapping of
// device parameters and the deferred save of an edited pattern. The gates decide
// what may leave the plug-in; the DeviceLink builds and sends the messages.

#include "processor/VarnixAudioProcessor.h"

#include "processor/BackgroundThread.h"
#include "processor/state/AppSettings.h"
#include "processor/state/StoredValues.h"

using namespace varnix;

//==============================================================================
// Connection

void VarnixAudioProcessor::setDeviceLink (std::unique_ptr<DeviceLink> link)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (deviceLink != nullptr)
        deviceLink->disconnect();

    deviceLink = link != nullptr ? std::move (link) : std::make_unique<DeviceLink>();
    oscConnected = false;
}

bool VarnixAudioProcessor::connectOscLink()
{
    if (!edition->talksToDevice())
        return false;

    if (oscConnected.load())
        disconnectOscLink();

    const bool connected = deviceLink->connect (oscSendPort.load(), oscReceivePort.load());
    oscConnected.exchange (connected);
    return connected;
}

void VarnixAudioProcessor::disconnectOscLink()
{
    deviceLink->disconnect();
    oscConnected.exchange (false);
}

void VarnixAudioProcessor::connectToDevice()
{
    // A failed connect is not reported: every send is dropped until the next "deviceid".
    connectOscLink();
    sendInitAutomationMode();
    sendLoadPresetData();
}

void VarnixAudioProcessor::shutdownLink()
{
    backgroundThread.reset();

    // No message of the device may reach a processor that is being destroyed.
    if (deviceLink != nullptr)
        disconnectOscLink();
}

int VarnixAudioProcessor::getEditCopyPattern() const noexcept
{
    const int layout = (int)fromStoredValue (StateIds::layout, getStoredValue (editBlock, StateIds::layout));
    const int pattern =
        (int)fromStoredValue (StateIds::patternNo, getStoredValue (editBlock, StateIds::patternNo));

    // The edit block's cells can come from the device: a number outside the user
    // patterns names no pattern to load it under.
    return layout == DeviceStoredValue::editCopyLayout && PatternStore::isUserPattern (pattern) ? pattern : 0;
}

//==============================================================================
// Sends

void VarnixAudioProcessor::requestStoredParams()
{
    if (isLinkConnected())
        deviceLink->sendGetStoredValue (DeviceStoredValue::params, DeviceStoredValue::globalSlot);
}

void VarnixAudioProcessor::sendInitAutomationMode()
{
    sendLinkMessage (LinkMessage::Category::mapping, LinkMessage::Command::initAutomationMode);
}

void VarnixAudioProcessor::sendLoadPresetData()
{
    sendLinkMessage (LinkMessage::Category::parameter, LinkMessage::Command::loadPresetData);
}

void VarnixAudioProcessor::sendToggleTransport()
{
    sendLinkMessage (LinkMessage::Category::parameter, LinkMessage::Command::toggleTransport);
}

void VarnixAudioProcessor::sendLoaded()
{
    sendLinkMessage (LinkMessage::Category::values, LinkMessage::Command::loaded, LinkMessage::loadedCode);

    // With instant save an edit never waits in an edit copy, so there is none to ask for.
    if (!getAppSettings().instantPatternSave.get())
        requestStoredParams();

    // From now on the stopped player sends automation values too.
    player.linkReady.set (1);
    deviceValuesLoaded = true;
    events.requests.raise (Request::startThreads);
}

void VarnixAudioProcessor::startMapping (int track)
{
    // 0 ends the device's mapping mode (an automation row stopped its learn).
    if (track < 0 || track > automationTrackCount || !canSendToDevice())
        return;

    // Written before the send: the device's "parameterid" answer reads it.
    mappingTrack = track;
    sendLinkMessage (LinkMessage::Category::mapping, LinkMessage::Command::setMapping, track);
}

void VarnixAudioProcessor::deleteMapping (int track)
{
    if (track < 1 || track > automationTrackCount || !isDeviceLinkReady())
        return;

    const int i = track - 1;
    auto& target = config.automationTargets[i];
    const auto& defaultValueId = familyMember (Family::trackDefaultValue, track);

    if (target.parameterId.get() > 0)
    {
        sendLinkMessage (LinkMessage::Category::mapping, LinkMessage::Command::deleteMapping, track);
        sendStorePreset (DevicePreset::paramInitValue, i, 0.0f);
        setStoredValueInAllPatterns (defaultValueId, 0.0f, true, config.patternNumber.get());
        setStateFromDevice (defaultValueId, 0.0);
    }

    config.automationTracks[i].option.set (0);
    target.parameterId.set (0);

    for (auto& text : target.parameterTexts)
        text.clear();

    target.parameterMin.set (0.0f);
    target.parameterMax.set (1.0f);
    setStateFromDevice (familyMember (Family::trackParameterId, track), 0);
    callMappingInfoChangedListeners (track);
}

void VarnixAudioProcessor::autoStorePattern()
{
    if (!isDeviceLinkReady())
        return;

    events.stamps.patternEditTime = 0;
    const int pattern = config.patternNumber.get();

    if (!isPatternModified (pattern))
        return;

    if (getAppSettings().instantPatternSave.get())
    {
        storePattern (pattern, false);
        countFilledPatterns();
        storePatternInDevice (pattern, false, 0);
        sendPatternControl();
        callPatternChangedListeners (0, true);
        return;
    }

    // The edit copy: the current state under the pattern it was edited from, kept by
    // the device until the pattern itself is stored.
    storePattern (editBlock, false);
    setStoredValue (editBlock, StateIds::patternNo, toStoredValue (StateIds::patternNo, pattern));
    setStoredValue (editBlock, StateIds::layout,
                    toStoredValue (StateIds::layout, DeviceStoredValue::editCopyLayout));
    storePatternInDevice (editBlock, false, DeviceStoredValue::globalSlot);
}

//==============================================================================
// Background thread and the requests of other threads

void VarnixAudioProcessor::startWorkerThreads()
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (backgroundThread != nullptr)
        return;

    backgroundThread = std::make_unique<BackgroundThread> (*this);
    backgroundThread->startThread (juce::Thread::Priority::background);
}

bool VarnixAudioProcessor::isBackgroundThreadRunning() const noexcept
{
    return backgroundThread != nullptr && backgroundThread->isThreadRunning();
}

std::uint32_t VarnixAudioProcessor::getBackgroundRoundsCompleted() const noexcept
{
    return backgroundThread != nullptr ? backgroundThread->getRoundsCompleted() : 0;
}

void VarnixAudioProcessor::handleRequest (Request request)
{
    JUCE_ASSERT_MESSAGE_THREAD

    switch (request)
    {
    case Request::connectLink:
        connectToDevice();
        return;

    case Request::announcePattern:
        if (const int pattern = events.patternToAnnounce.exchange (0); pattern > 0)
        {
            // The device already knows a pattern it selected through the host parameter.
            if (edition->talksToDevice() && getPatternParameter ("pattern") != pattern)
                sendLinkMessage (LinkMessage::Category::values, LinkMessage::Command::setPattern, pattern);

            callPatternChangedListeners (pattern, false);
        }
        return;

    case Request::deliverLearnedNumbers:
        drainLearnedNumbers ([this] (int note) { callNoteLearnedListeners (note); },
                             [this] (int controller) { callControllerLearnedListeners (controller, 0); });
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

    case Request::finishPatternStores:
        finishPatternStores();
        return;

    case Request::learnSweepEnded:
        callMidiPingListeners (-1);
        return;

    case Request::stateRefresh:
        refreshStateTree();
        return;

    case Request::stateRefreshFromLoad:
    case Request::startThreads:
    case Request::count:
        return;
    }
}
