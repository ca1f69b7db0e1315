// The processor's listener lists and the requests to the message thread.
//
// juce::ListenerList keeps its iteration state in the list itself and takes no real
// lock, so a call running on the background or audio thread while the editor adds or
// removes a listener would corrupt it or reach a listener that is being destroyed.
// Only the message thread therefore ever walks a list; every other thread queues the
// call, and the message thread makes it.

#include "processor/ProcessorEvents.h"

// juce::ListenerList::call links a stack iterator into the list for the length of the
// call and unlinks it before returning; GCC 12 reports that as a dangling pointer.
#if defined(__GNUC__) && !defined(__clang__) && __GNUC__ >= 12
#pragma GCC diagnostic ignored "-Wdangling-pointer"
#endif

namespace varnix
{
ProcessorEvents::ProcessorEvents (RequestHandler handlerToUse) : handler (std::move (handlerToUse)) {}

ProcessorEvents::~ProcessorEvents()
{
    drainTimer.stop();
}

void ProcessorEvents::start()
{
    drainTimer.start();
}

void ProcessorEvents::stop()
{
    drainTimer.stop();
}

void ProcessorEvents::drain()
{
    JUCE_ASSERT_MESSAGE_THREAD

    // Each call below would queue itself again.
    if (!canCallListenersNow())
        return;

    deliverQueuedCalls();

    for (std::uint32_t r = 0; r < (std::uint32_t)Request::count; ++r)
    {
        const auto request = (Request)r;

        // The editor's timer takes these itself, in its own order of work. Without an
        // editor the tree still has to follow the engine, or a later write of a value
        // the tree holds from before a load would not reach the engine.
        if (request == Request::startThreads || request == Request::stateRefreshFromLoad)
            continue;

        if (request == Request::stateRefresh && stamps.patternEditTracking.load())
            continue;

        if (requests.take (request))
        {
            if (request == Request::stateRefresh)
                requests.take (Request::stateRefreshFromLoad);

            if (handler != nullptr)
                handler (request);
        }
    }

    deliverQueuedCalls();
}

//==============================================================================
void ProcessorEvents::addHostTransportListener (HostTansportListener* listener)
{
    if (listener != nullptr)
        hostTransportListeners.add (listener);
}

void ProcessorEvents::removeHostTransportListener (HostTansportListener* listener)
{
    if (listener != nullptr)
        hostTransportListeners.remove (listener);
}

void ProcessorEvents::callHostTransportListeners (bool running)
{
    if (!canCallListenersNow())
        return queueListenerCall (ListenerCall::Kind::hostTransport, running ? 1 : 0, 0);

    hostTransportListeners.call ([running] (HostTansportListener& l) { l.hostTransportChanged (running); });
}

//==============================================================================
void ProcessorEvents::addPatternChangedListener (PatternChangedListener* listener)
{
    if (listener != nullptr)
        patternChangedListeners.add (listener);
}

void ProcessorEvents::removePatternChangedListener (PatternChangedListener* listener)
{
    if (listener != nullptr)
        patternChangedListeners.remove (listener);
}

void ProcessorEvents::callPatternChangedListeners (int pattern, bool force)
{
    if (!canCallListenersNow())
        return queueListenerCall (ListenerCall::Kind::patternChanged, pattern, force ? 1 : 0);

    patternChangedListeners.call ([pattern, force] (PatternChangedListener& l)
                                  { l.patternChanged (pattern, force); });
}

//==============================================================================
void ProcessorEvents::addMappingInfoChangedListener (MappingInfoChangedListener* listener)
{
    if (listener != nullptr)
        mappingInfoChangedListeners.add (listener);
}

void ProcessorEvents::removeMappingInfoChangedListener (MappingInfoChangedListener* listener)
{
    if (listener != nullptr)
        mappingInfoChangedListeners.remove (listener);
}

void ProcessorEvents::callMappingInfoChangedListeners (int track)
{
    if (!canCallListenersNow())
        return queueListenerCall (ListenerCall::Kind::mappingInfoChanged, track, 0);

    mappingInfoChangedListeners.call ([track] (MappingInfoChangedListener& l) { l.mappingInfoChanged (track); });
}

//==============================================================================
void ProcessorEvents::addMidiPingListener (MidiPingListener* listener)
{
    if (listener != nullptr)
        midiPingListeners.add (listener);
}

void ProcessorEvents::removeMidiPingListener (MidiPingListener* listener)
{
    if (listener != nullptr)
        midiPingListeners.remove (listener);
}

void ProcessorEvents::callMidiPingListeners (int track)
{
    if (!canCallListenersNow())
        return queueListenerCall (ListenerCall::Kind::midiPing, track, 0);

    midiPingListeners.call ([track] (MidiPingListener& l) { l.midiPingChanged (track); });
}

//==============================================================================
void ProcessorEvents::addMappingListener (MappingListener* listener)
{
    if (listener != nullptr)
        mappingListeners.add (listener);
}

void ProcessorEvents::removeMappingListener (MappingListener* listener)
{
    if (listener != nullptr)
        mappingListeners.remove (listener);
}

void ProcessorEvents::callNoteLearnedListeners (int note)
{
    if (!canCallListenersNow())
        return queueListenerCall (ListenerCall::Kind::noteLearned, note, 0);

    mappingListeners.call ([note] (MappingListener& l) { l.noteLearned (note); });
}

void ProcessorEvents::callControllerLearnedListeners (int controller, int value)
{
    if (!canCallListenersNow())
        return queueListenerCall (ListenerCall::Kind::controllerLearned, controller, value);

    mappingListeners.call ([controller, value] (MappingListener& l) { l.controllerLearned (controller, value); });
}

//==============================================================================
bool ProcessorEvents::canCallListenersNow() const noexcept
{
    return isOnMessageManagerThread() && !blockRunsOnMessageThread;
}

void ProcessorEvents::queueListenerCall (ListenerCall::Kind kind, int first, int second) noexcept
{
    pendingListenerCalls.push ({ kind, first, second });
}

void ProcessorEvents::deliverQueuedCalls()
{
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
} // namespace varnix
