// The processor's listener lists: add, remove and call, and the hand-over of calls
// made on other threads to the message thread.
//
// juce::ListenerList keeps its iteration state in the list itself and takes no real
// lock, so a call running on the background or audio thread while the editor adds or
// removes a listener would corrupt it or reach a listener that is being destroyed.
// Only the message thread therefore ever walks a list; every other thread queues the
// call, and the message thread makes it.

#include "processor/VarnixAudioProcessor.h"

// juce::ListenerList::call links a stack iterator into the list for the length of the
// call and unlinks it before returning; GCC 12 reports that as a dangling pointer.
#if defined(__GNUC__) && !defined(__clang__) && __GNUC__ >= 12
#pragma GCC diagnostic ignored "-Wdangling-pointer"
#endif

using varnix::ListenerCall;

//==============================================================================
void VarnixAudioProcessor::addHostTransportListener (HostTansportListener* listener)
{
    if (listener != nullptr)
        hostTransportListeners.add (listener);
}

void VarnixAudioProcessor::removeHostTransportListener (HostTansportListener* listener)
{
    if (listener != nullptr)
        hostTransportListeners.remove (listener);
}

void VarnixAudioProcessor::callHostTransportListeners (bool running)
{
    if (!canCallListenersNow())
        return queueListenerCall (ListenerCall::Kind::hostTransport, running ? 1 : 0, 0);

    hostTransportListeners.call ([running] (HostTansportListener& l) { l.hostTransportChanged (running); });
}

//==============================================================================
void VarnixAudioProcessor::addPatternChangedListener (PatternChangedListener* listener)
{
    if (listener != nullptr)
        patternChangedListeners.add (listener);
}

void VarnixAudioProcessor::removePatternChangedListener (PatternChangedListener* listener)
{
    if (listener != nullptr)
        patternChangedListeners.remove (listener);
}

void VarnixAudioProcessor::callPatternChangedListeners (int pattern, bool force)
{
    if (!canCallListenersNow())
        return queueListenerCall (ListenerCall::Kind::patternChanged, pattern, force ? 1 : 0);

    patternChangedListeners.call ([pattern, force] (PatternChangedListener& l)
                                  { l.patternChanged (pattern, force); });
}

//==============================================================================
void VarnixAudioProcessor::addMappingInfoChangedListener (MappingInfoChangedListener* listener)
{
    if (listener != nullptr)
        mappingInfoChangedListeners.add (listener);
}

void VarnixAudioProcessor::removeMappingInfoChangedListener (MappingInfoChangedListener* listener)
{
    if (listener != nullptr)
        mappingInfoChangedListeners.remove (listener);
}

void VarnixAudioProcessor::callMappingInfoChangedListeners (int track)
{
    if (!canCallListenersNow())
        return queueListenerCall (ListenerCall::Kind::mappingInfoChanged, track, 0);

    mappingInfoChangedListeners.call ([track] (MappingInfoChangedListener& l)
                                      { l.mappingInfoChanged (track); });
}

//==============================================================================
void VarnixAudioProcessor::addMidiPingListener (MidiPingListener* listener)
{
    if (listener != nullptr)
        midiPingListeners.add (listener);
}

void VarnixAudioProcessor::callMidiPingListeners (int track)
{
    if (!canCallListenersNow())
        return queueListenerCall (ListenerCall::Kind::midiPing, track, 0);

    midiPingListeners.call ([track] (MidiPingListener& l) { l.midiPingChanged (track); });
}

//==============================================================================
void VarnixAudioProcessor::callNoteLearnedListeners (int note)
{
    if (!canCallListenersNow())
        return queueListenerCall (ListenerCall::Kind::noteLearned, note, 0);

    mappingListeners.call ([note] (MappingListener& l) { l.noteLearned (note); });
}

void VarnixAudioProcessor::callControllerLearnedListeners (int controller, int value)
{
    if (!canCallListenersNow())
        return queueListenerCall (ListenerCall::Kind::controllerLearned, controller, value);

    mappingListeners.call ([controller, value] (MappingListener& l)
                           { l.controllerLearned (controller, value); });
}

//==============================================================================
bool VarnixAudioProcessor::canCallListenersNow() const noexcept
{
    return isOnMessageManagerThread() && !blockRunsOnMessageThread;
}

void VarnixAudioProcessor::queueListenerCall (ListenerCall::Kind kind, int first, int second) noexcept
{
    pendingListenerCalls.push ({ kind, first, second });
}

void VarnixAudioProcessor::deliverPendingListenerCalls()
{
    JUCE_ASSERT_MESSAGE_THREAD

    // Each call below would queue itself again.
    if (!canCallListenersNow())
        return;

    ListenerCall call;

    while (pendingListenerCalls.pop (call))
    {
        switch (call.kind)
        {
        case ListenerCall::Kind::hostTransport:
            callHostTransportListeners (call.first != 0);
            break;
        case ListenerCall::Kind::patternChanged:
            callPatternChangedListeners (call.first, call.second != 0);
            break;
        case ListenerCall::Kind::mappingInfoChanged:
            callMappingInfoChangedListeners (call.first);
            break;
        case ListenerCall::Kind::midiPing:
            callMidiPingListeners (call.first);
            break;
        case ListenerCall::Kind::noteLearned:
            callNoteLearnedListeners (call.first);
            break;
        case ListenerCall::Kind::controllerLearned:
            callControllerLearnedListeners (call.first, call.second);
            break;
        }
    }
}

//==============================================================================
int VarnixAudioProcessor::getPatternParameter (const juce::String& parameterId) const
{
    auto* parameter = parameters.getParameter (parameterId);

    if (parameter == nullptr)
        return 0;

    if (auto* integer = dynamic_cast<juce::AudioParameterInt*> (parameter))
        return integer->get();

    return juce::roundToInt (parameter->convertFrom0to1 (parameter->getValue()));
}
