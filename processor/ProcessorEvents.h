#pragma once

#include "processor/ListenerCallQueue.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <cstdint>
#include <functional>

namespace varnix
{
/** Whether the calling thread is JUCE's message thread. Any thread, the audio thread
    included: one atomic read, no lock. Defined with JUCE's message manager
    (patches/juce-7.0.5/juce_MessageManager.cpp.patch), which keeps the id as it moves. */
bool isJuceMessageThread() noexcept;

/** What other threads ask the message thread to do. Raised without a lock or an
    allocation; each one names the thread that raises it and who takes it. */
enum class Request : std::uint32_t
{
    /** Audio thread or a host's thread: "deviceid" changed where sockets must not be
        bound. Taken by the drain loop, which connects the link. */
    connectLink,
    /** Background thread: the engine moved to the pattern in patternToAnnounce. Taken by
        the drain loop: the device and the pattern-changed listeners hear of it. */
    announcePattern,
    /** Background thread: a MIDI learn capture holds numbers. Taken by the drain loop,
        which hands them to the mapping listeners. */
    deliverLearnedNumbers,
    /** Background thread: an edit stamp of the MIDI play settings, MIDI thru or the
        mapping table expired and was cleared. Taken by the drain loop: the set goes to
        the device as the state holds it then. */
    storeMidiMode,
    storeMidiThru,
    storeMidiMapping,
    /** Audio thread or a host's thread: a load stored the patterns in
        patternsStoredOffMessageThread first. Taken by the drain loop: device stores, the
        filled list and the pattern-changed listeners follow. */
    finishPatternStores,
    /** Audio thread: the automation learn sweep ended by itself. Taken by the drain
        loop: the MIDI ping listeners hear -1. */
    learnSweepEnded,
    /** Any thread: a pattern load or an action that wrote engine cells directly changed
        many values. Taken by the editor's timer, which refreshes the state tree; with no
        editor tracking edits, by the drain loop. */
    stateRefresh,
    /** Raised with stateRefresh by a pattern load: the refresh does not count as an edit.
        Taken with stateRefresh. */
    stateRefreshFromLoad,
    /** Message thread (the device answered "enableeditor", or the stand-alone edition
        started up): the editor's timer takes it and starts the worker threads. */
    startThreads,
    /** Audio thread or a host's thread: a host parameter was sent a value that is not a
        number (or infinite) and kept its own. Taken by the drain loop, which tells the
        host the value the parameter holds. */
    reportHostParameters,
    /** Audio thread, a host's thread or the message thread: a load moved the engine to
        another pattern. Taken by the drain loop: under an LV2 host the host parameter
        "pattern" follows (StandaloneHost::showPlayingPatternInHostParameter). */
    followPatternInHost,

    count
};

/** One bit per Request in one atomic word. */
class RequestFlags
{
public:
    /** Any thread; returns whether it was raised already. */
    bool raise (Request r) noexcept
    {
        const auto bit = bitOf (r);
        return (bits.fetch_or (bit) & bit) != 0;
    }

    /** Clears it; returns whether it was raised. */
    bool take (Request r) noexcept
    {
        const auto bit = bitOf (r);
        return (bits.fetch_and (~bit) & bit) != 0;
    }

    bool isRaised (Request r) const noexcept { return (bits.load() & bitOf (r)) != 0; }

    /** Sets or clears it; returns whether it was raised. */
    bool exchange (Request r, bool raised) noexcept { return raised ? raise (r) : take (r); }

private:
    static constexpr std::uint32_t bitOf (Request r) noexcept { return 1u << (std::uint32_t)r; }
    static_assert ((int)Request::count <= 32);

    std::atomic<std::uint32_t> bits { 0 };
};

/** Time stamps of edits (wall-clock ms, 0 = none) and the holds the editor sets. Shared
    by the message thread, the background thread and the audio thread, so every field is
    atomic. */
struct EditStamps
{
    /** Last edit of the current pattern while an editor is open. Message thread stamps
        it, the editor's timer reads and clears it, loads (any thread) clear it. */
    std::atomic<std::int64_t> patternEditTime { 0 };
    /** Last unsaved edit of the MIDI play settings, MIDI thru and MIDI mapping. Stamped
        on the message thread, cleared by the background thread once expired and by a
        closing editor. */
    std::atomic<std::int64_t> midiModeEditTime { 0 };
    std::atomic<std::int64_t> midiThruEditTime { 0 };
    std::atomic<std::int64_t> midiMappingEditTime { 0 };
    /** True while an editor is open: only then are pattern edits time-stamped. Written by
        the editor on the message thread. */
    std::atomic<bool> patternEditTracking { false };
    /** True while the editor's pattern slots load a pattern or wait for a save question:
        the host parameter "pattern" and mapped switches (audio thread) are ignored. */
    std::atomic<bool> patternSwitchBusy { false };
};

/** The processor's events: its listener lists, the requests other threads make of the
    message thread, and the one timer that drains both there.

    The lists are touched on the message thread only. A call made on any other thread
    (the audio thread, the background thread, a host's thread) is queued without a lock
    and reaches the listeners on the message thread; there the lists behave as
    juce::ListenerList: a listener is held once, the most recently added is called first,
    and one removed during a call is not called afterwards. */
class ProcessorEvents
{
public:
    struct HostTansportListener
    {
        virtual ~HostTansportListener() = default;
        virtual void hostTransportChanged (bool running) = 0;
    };

    struct PatternChangedListener
    {
        virtual ~PatternChangedListener() = default;
        virtual void patternChanged (int pattern, bool force) = 0;
    };

    struct MappingInfoChangedListener
    {
        virtual ~MappingInfoChangedListener() = default;
        virtual void mappingInfoChanged (int track) = 0;
    };

    struct MidiPingListener
    {
        virtual ~MidiPingListener() = default;
        /** -1: the learn sweep ended. */
        virtual void midiPingChanged (int track) = 0;
    };

    struct MappingListener
    {
        virtual ~MappingListener() = default;
        virtual void noteLearned (int /*note*/) {}
        virtual void controllerLearned (int /*controller*/, int /*value*/) {}
    };

    /** Message thread: carries out one request the drain loop took. */
    using RequestHandler = std::function<void (Request)>;

    explicit ProcessorEvents (RequestHandler handlerToUse);
    ~ProcessorEvents();

    /** Starts the drain timer (message thread). */
    void start();
    /** Stops it; nothing is drained afterwards unless drain() is called. */
    void stop();

    /** Message thread: the one drain loop. Makes the listener calls other threads
        queued, in the order queued, then hands every raised request the processor
        drains to the handler, in Request order, then the calls those queued. The
        timer calls it; tests call it directly. */
    void drain();

    //==============================================================================
    void addHostTransportListener (HostTansportListener*);
    void removeHostTransportListener (HostTansportListener*);
    void callHostTransportListeners (bool running);

    void addPatternChangedListener (PatternChangedListener*);
    void removePatternChangedListener (PatternChangedListener*);
    void callPatternChangedListeners (int pattern, bool force);

    void addMappingInfoChangedListener (MappingInfoChangedListener*);
    void removeMappingInfoChangedListener (MappingInfoChangedListener*);
    void callMappingInfoChangedListeners (int track);

    void addMidiPingListener (MidiPingListener*);
    void removeMidiPingListener (MidiPingListener*);
    void callMidiPingListeners (int track);

    void addMappingListener (MappingListener*);
    void removeMappingListener (MappingListener*);
    void callNoteLearnedListeners (int note);
    void callControllerLearnedListeners (int controller, int value);

    /** All listeners of the five lists together. */
    int getNumListeners() const noexcept
    {
        return hostTransportListeners.size() + patternChangedListeners.size() + mappingInfoChangedListeners.size()
               + midiPingListeners.size() + mappingListeners.size();
    }

    //==============================================================================
    RequestFlags requests;
    EditStamps stamps;

    /** Payload of Request::announcePattern; written by the background thread. */
    std::atomic<int> patternToAnnounce { 0 };
    /** Payload of Request::finishPatternStores: bit p, pattern p was stored by a load off
        the message thread and still has to reach the device. */
    std::atomic<std::uint32_t> patternsStoredOffMessageThread { 0 };

    /** Set by processBlock while it runs on the message thread (some hosts render offline
        there): listener calls made then are queued like any audio-thread call. Message
        thread only. */
    bool blockRunsOnMessageThread = false;

    /** The thread JUCE runs timers and messages on. Unlike
        MessageManager::existsAndIsCurrentThread it takes no lock and touches no
        MessageManager, so the audio thread may ask. */
    static bool isOnMessageManagerThread() noexcept { return isJuceMessageThread(); }

private:
    bool canCallListenersNow() const noexcept;
    void queueListenerCall (ListenerCall::Kind kind, int first, int second) noexcept;
    void deliverQueuedCalls();

    juce::ListenerList<HostTansportListener> hostTransportListeners;
    juce::ListenerList<PatternChangedListener> patternChangedListeners;
    juce::ListenerList<MappingInfoChangedListener> mappingInfoChangedListeners;
    juce::ListenerList<MidiPingListener> midiPingListeners;
    juce::ListenerList<MappingListener> mappingListeners;

    /** Written by any thread, read by the message thread. */
    ListenerCallQueue pendingListenerCalls;

    RequestHandler handler;

    /** Calls drain() on the message thread. Declared last: it stops first. */
    struct DrainTimer : private juce::Timer
    {
        explicit DrainTimer (ProcessorEvents& e) : events (e) {}
        ~DrainTimer() override { stopTimer(); }
        void start() { startTimer (20); }
        void stop() { stopTimer(); }
        void timerCallback() override { events.drain(); }
        ProcessorEvents& events;
    };
    DrainTimer drainTimer { *this };

    JUCE_DECLARE_NON_COPYABLE (ProcessorEvents)
};
} // namespace varnix
