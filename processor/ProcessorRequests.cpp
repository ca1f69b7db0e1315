// The message thread's side of the processor's requests: the drain loop of
// ProcessorEvents hands each raised request here, and the deferred save of an edited
// pattern, which a request of the editor's timer starts.

#include "processor/VarnixAudioProcessor.h"

#include "processor/HostParameter.h"

#include "state/AppSettings.h"
#include "state/StoredValues.h"

using namespace varnix;

void VarnixAudioProcessor::autoStorePattern()
{
    if (!session.isDeviceLinkReady())
        return;

    events.stamps.patternEditTime = 0;
    const int pattern = config.patternNumber.get();

    if (!isPatternModified (pattern))
        return;

    if (getAppSettings().instantPatternSave.get())
    {
        storePattern (pattern, false);
        countFilledPatterns();
        session.storePatternInDevice (pattern, false, 0);
        session.sendPatternControl();
        callPatternChangedListeners (0, true);
        return;
    }

    // The edit copy: the current state under the pattern it was edited from, kept by
    // the device until the pattern itself is stored.
    storePattern (editBlock, false);
    setStoredValue (editBlock, StateIds::patternNo, toStoredValue (StateIds::patternNo, pattern));
    setStoredValue (editBlock, StateIds::layout,
                    toStoredValue (StateIds::layout, DeviceStoredValue::editCopyLayout));
    session.storePatternInDevice (editBlock, false, DeviceStoredValue::globalSlot);
}

void VarnixAudioProcessor::handleRequest (Request request)
{
    JUCE_ASSERT_MESSAGE_THREAD

    switch (request)
    {
    case Request::connectLink:
    case Request::storeMidiMode:
    case Request::storeMidiThru:
    case Request::storeMidiMapping:
        session.handleRequest (request);
        return;

    case Request::announcePattern:
        if (const int pattern = events.patternToAnnounce.exchange (0); pattern > 0)
        {
            session.announcePattern (pattern);
            callPatternChangedListeners (pattern, false);
        }
        return;

    case Request::deliverLearnedNumbers:
        drainLearnedNumbers ([this] (int note) { callNoteLearnedListeners (note); },
                             [this] (int controller) { callControllerLearnedListeners (controller, 0); });
        return;

    case Request::finishPatternStores:
        patternLoads.finishPatternStores();
        return;

    case Request::learnSweepEnded:
        callMidiPingListeners (-1);
        return;

    case Request::stateRefresh:
        refreshStateTree();
        return;

    case Request::reportHostParameters:
    {
        // No gesture and no edit: a host recording automation would take either for the
        // user's. The host reads every value back instead (the VST3 wrapper of the bundles
        // answers a change of parameter information with restartComponent
        // (kParamValuesChanged): patches/juce-7.0.5/juce_VST3_Wrapper.cpp.patch), once for
        // all of them.
        bool anyKept = false;

        for (auto* parameter : getParameters())
            if (auto* hostParameter = dynamic_cast<HostParameter*> (parameter))
                anyKept = hostParameter->takeKeptValue() || anyKept;

        if (anyKept)
            updateHostDisplay (juce::AudioProcessor::ChangeDetails().withParameterInfoChanged (true));
        return;
    }

    case Request::followPatternInHost:
        edition->followPatternInHost();
        return;

    case Request::stateRefreshFromLoad:
    case Request::startThreads:
    case Request::count:
        return;
    }
}

void VarnixAudioProcessor::drainLearnedNumbers (const std::function<void (int)>& noteLearned,
                                                const std::function<void (int)>& controllerLearned)
{
    auto drain = [] (MidiLearnCapture& capture, const std::function<void (int)>& learned)
    {
        if (!capture.isCapturing() || capture.getCount() == 0)
            return;

        const auto numbers = capture.takeAll();

        if (learned != nullptr)
            for (int i = 0; i < numbers.count; ++i)
                learned (numbers.items[static_cast<size_t> (i)]);
    };

    drain (learnedNotes, noteLearned);
    drain (learnedControllers, controllerLearned);
}
