// The processor's listener lists, the hand-over of calls from other threads to the
// message thread, the track information and the parameter accessor.

#include "AudioRig.h"

#include <thread>

using namespace varnix;
using namespace varnix::test;

namespace
{
/** Records every call it gets, into a log shared by all recorders of a test, with
    the thread it came on. */
struct CallLog
{
    // Entries stand in the order the calls came in, so a comparison with an expected vector checks
    // the order across recorders as well as the texts.
    std::vector<std::string> calls;
    // Starts true and stays true while the log is empty, so it proves something only together with
    // a check that calls were made.
    bool allOnMessageThread = true;

    void add (const std::string& call)
    {
        calls.push_back (call);
        // One call on another thread turns the flag false for good, since later calls are and-ed
        // with it. clear() on calls does not set it back.
        allOnMessageThread = allOnMessageThread && juce::MessageManager::existsAndIsCurrentThread();
    }
};

// One object implements every listener interface, so the same pointer can sit in several lists at
// once and a single log shows how their calls follow each other.
struct Recorder : VarnixAudioProcessor::HostTansportListener,
                  VarnixAudioProcessor::PatternChangedListener,
                  VarnixAudioProcessor::MappingInfoChangedListener,
                  VarnixAudioProcessor::MidiPingListener,
                  VarnixAudioProcessor::MappingListener,
                  TrackInfo::Listener
{
    Recorder (CallLog& logToUse, std::string nameToUse) : log (logToUse), name (std::move (nameToUse)) {}

    void hostTransportChanged (bool running) override
    {
        // std::to_string turns the bool into an int, so true is logged as "1" and false as "0":
        // recorder a gives "a transport 1".
        log.add (name + " transport " + std::to_string (running));
    }
    void patternChanged (int pattern, bool force) override
    {
        log.add (name + " pattern " + std::to_string (pattern) + " " + std::to_string (force));
    }
    void mappingInfoChanged (int track) override
    {
        log.add (name + " mappinginfo " + std::to_string (track));
    }
    void midiPingChanged (int track) override { log.add (name + " ping " + std::to_string (track)); }
    void noteLearned (int note) override { log.add (name + " note " + std::to_string (note)); }
    void controllerLearned (int controller, int value) override
    {
        log.add (name + " controller " + std::to_string (controller) + " " + std::to_string (value));
    }
    void trackInfoChanged() override { log.add (name + " trackinfo"); }

    // A reference, so the log must outlive the recorder; the tests declare the CallLog first.
    CallLog& log;
    std::string name;
};

/** The add, remove and call operations of one list, so one table can walk all five. */
struct ListOperations
{
    const char* list;
    std::function<void (VarnixAudioProcessor&, Recorder*)> add;
    std::function<void (VarnixAudioProcessor&, Recorder*)> remove;
    std::function<void (VarnixAudioProcessor&)> call;
    const char* callText; // what a recorder logs for the call, after its name
};

// The arguments in each call lambda and its callText belong together. callPatternChangedListeners
// (7, true) makes patternChanged log "pattern 7 1" after the name, so changing one side means
// changing the other.
std::vector<ListOperations> allLists()
{
    using P = VarnixAudioProcessor;
    return {
        { "host transport", [] (P& p, Recorder* r) { p.addHostTransportListener (r); },
          [] (P& p, Recorder* r) { p.removeHostTransportListener (r); },
          [] (P& p) { p.callHostTransportListeners (true); }, "transport 1" },
        { "pattern changed", [] (P& p, Recorder* r) { p.addPatternChangedListener (r); },
          [] (P& p, Recorder* r) { p.removePatternChangedListener (r); },
          [] (P& p) { p.callPatternChangedListeners (7, true); }, "pattern 7 1" },
        { "mapping info", [] (P& p, Recorder* r) { p.addMappingInfoChangedListener (r); },
          [] (P& p, Recorder* r) { p.removeMappingInfoChangedListener (r); },
          [] (P& p) { p.callMappingInfoChangedListeners (3); }, "mappinginfo 3" },
        // Listeners take themselves off the MIDI ping list directly.
        { "midi ping", [] (P& p, Recorder* r) { p.addMidiPingListener (r); },
          [] (P& p, Recorder* r) { p.removeMidiPingListener (r); },
          [] (P& p) { p.callMidiPingListeners (-1); }, "ping -1" },
        // And add themselves to the mapping list and take themselves off it directly.
        { "mapping", [] (P& p, Recorder* r) { p.addMappingListener (r); },
          [] (P& p, Recorder* r) { p.removeMappingListener (r); },
          [] (P& p) { p.callNoteLearnedListeners (64); }, "note 64" },
    };
}

class ProcessorListeners : public AudioProcessorTest
{
};
} // namespace

TEST_F (ProcessorListeners, EachListIsCalledMostRecentlyAddedFirstAndHoldsAListenerOnce)
{
    for (auto& ops : allLists())
    {
        SCOPED_TRACE (ops.list);
        auto& p = makeProcessor();
        CallLog log;
        Recorder a (log, "a"), b (log, "b"), c (log, "c");

        ops.add (p, &a);
        ops.add (p, &b);
        // Adding a again neither makes a second entry nor moves it to the front. The order stays
        // c, b, a; a move would give c, a, b and a duplicate would give four entries.
        ops.add (p, &a);
        ops.add (p, &c);
        ops.call (p);

        const std::string call = ops.callText;
        EXPECT_EQ (log.calls, (std::vector<std::string> { "c " + call, "b " + call, "a " + call }));

        ops.remove (p, &b);
        ops.remove (p, &b); // not there any more: nothing happens
        log.calls.clear();
        ops.call (p);
        EXPECT_EQ (log.calls, (std::vector<std::string> { "c " + call, "a " + call }));

        // The recorders are locals of this loop pass, so they come off the list before they are
        // destroyed and no pointer to a dead one stays behind.
        ops.remove (p, &a);
        ops.remove (p, &c);
    }
}

TEST_F (ProcessorListeners, AListenerRemovedDuringACallIsNotCalledAfterwards)
{
    auto& p = makeProcessor();
    CallLog log;

    // Changes the listener list from inside a callback, while callPatternChangedListeners is still
    // walking it.
    struct Remover : Recorder
    {
        using Recorder::Recorder;
        void patternChanged (int pattern, bool force) override
        {
            // Logs before removing anything, so the log shows that the remover itself was reached.
            Recorder::patternChanged (pattern, force);

            for (auto* r : toRemove)
                processor->removePatternChangedListener (r);
        }
        // Set after construction, because the inherited constructor takes just the log and the
        // name.
        VarnixAudioProcessor* processor = nullptr;
        std::vector<Recorder*> toRemove;
    };

    Recorder first (log, "first"), second (log, "second");
    Remover remover (log, "remover");
    remover.processor = &p;
    remover.toRemove = { &remover, &first }; // itself, and one not visited yet

    // The list is walked from the newest entry to the oldest, so the visiting order is remover,
    // second, first. That leaves first unvisited when the remover takes it off.
    p.addPatternChangedListener (&first);
    p.addPatternChangedListener (&second);
    p.addPatternChangedListener (&remover);
    p.callPatternChangedListeners (2, false);

    // second is still called although the entry before it vanished during the walk, and first is
    // missing because it went before its turn.
    EXPECT_EQ (log.calls, (std::vector<std::string> { "remover pattern 2 0", "second pattern 2 0" }));

    log.calls.clear();
    // A second round shows that both removals last beyond the call in which they happened.
    p.callPatternChangedListeners (3, false);
    EXPECT_EQ (log.calls, (std::vector<std::string> { "second pattern 3 0" }));

    p.removePatternChangedListener (&second);
}

TEST_F (ProcessorListeners, ANullListenerIsIgnored)
{
    auto& p = makeProcessor();
    p.addHostTransportListener (nullptr);
    p.addPatternChangedListener (nullptr);
    p.addMappingInfoChangedListener (nullptr);
    p.addMidiPingListener (nullptr);
    p.removeHostTransportListener (nullptr);

    p.addMappingListener (nullptr);

    // The count must stay 0 after a null add to each of the five lists, so a null takes up no
    // entry that a later call would have to skip.
    EXPECT_EQ (p.getNumListenersForTesting(), 0);
}

TEST_F (ProcessorListeners, CallsFromOtherThreadsReachTheListenersOnTheMessageThreadInOrder)
{
    auto& p = makeProcessor();
    CallLog log;
    Recorder r (log, "r");

    p.addHostTransportListener (&r);
    p.addPatternChangedListener (&r);
    p.addMappingInfoChangedListener (&r);
    p.addMidiPingListener (&r);
    p.addMappingListener (&r);

    // The calls go to five different lists, and the sixth, the controller call, shares the mapping
    // list with the note call. Their order here is the one expected after the drain.
    std::thread other (
        [&p]
        {
            p.callPatternChangedListeners (4, false);
            p.callNoteLearnedListeners (61);
            p.callControllerLearnedListeners (20, 0);
            p.callMidiPingListeners (2);
            p.callMappingInfoChangedListeners (5);
            p.callHostTransportListeners (false);
        });
    other.join();

    // Must come before drainRequests, which delivers the calls. The join above ensures that all
    // six were made and that reading the log here does not race with the other thread.
    EXPECT_TRUE (log.calls.empty()) << "a call reached a listener on the calling thread";

    p.drainRequests();

    // Same sequence as the calls in the thread, across all the lists: delivery grouped by list
    // would put the two mapping calls elsewhere only by chance, so the kinds must share one order.
    const std::vector<std::string> expected = {
        "r pattern 4 0", "r note 61", "r controller 20 0", "r ping 2", "r mappinginfo 5", "r transport 0",
    };
    EXPECT_EQ (log.calls, expected);
    EXPECT_TRUE (log.allOnMessageThread);

    // A second drain with nothing new queued must deliver nothing, which shows that the first one
    // took the calls out.
    log.calls.clear();
    p.drainRequests();
    EXPECT_TRUE (log.calls.empty()) << "a queued call was made twice";

    p.removeHostTransportListener (&r);
    p.removePatternChangedListener (&r);
    p.removeMappingInfoChangedListener (&r);
    p.removeMidiPingListener (&r);
    p.removeMappingListener (&r);
}

TEST_F (ProcessorListeners, ACallQueuedForAListenerRemovedMeanwhileDoesNotReachIt)
{
    auto& p = makeProcessor();
    CallLog log;
    Recorder stays (log, "stays");
    // Held by pointer so that the test can destroy it before the queue is drained.
    auto goes = std::make_unique<Recorder> (log, "goes");

    p.addMidiPingListener (&stays);
    p.addMidiPingListener (goes.get());

    std::thread audio ([&p] { p.callMidiPingListeners (1); });
    audio.join();

    p.removeMidiPingListener (goes.get());
    // The listener is gone while the ping is still queued. The drain must therefore use the list
    // as it is then; a list captured when the call was made would lead to a destroyed object.
    goes.reset();
    p.drainRequests();

    EXPECT_EQ (log.calls, (std::vector<std::string> { "stays ping 1" }));
    p.removeMidiPingListener (&stays);
}

TEST_F (ProcessorListeners, TrackInfoTakesNameAndColourThenTellsItsListeners)
{
    auto& p = makeProcessor();
    auto& info = p.getTrackInfo();

    // Before any track information arrives the colour is 0, fully transparent, unlike the opaque
    // black that a sent 0 gives below.
    EXPECT_EQ (info.trackName, juce::String());
    EXPECT_EQ (info.colourValue, 0);
    EXPECT_EQ (info.colour.getARGB(), 0u);

    CallLog log;
    Recorder r (log, "r");
    info.listeners.add (&r);

    struct Row
    {
        const char* name;
        std::int32_t sent;
        juce::uint32 argb;
    };

    // The alpha byte is replaced by ff whatever was sent: 0x80123456 becomes 0xff123456. The cast
    // is there because that value is above the largest std::int32_t and is held as a negative
    // number.
    const Row rows[] = {
        { "no alpha sent", 0x00ff8040, 0xffff8040u },
        { "half alpha sent", (std::int32_t)0x80123456u, 0xff123456u },
        { "zero", 0, 0xff000000u },
    };

    for (auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        log.calls.clear();
        info.setTrackInfo ("Bass", row.sent);

        EXPECT_EQ (info.trackName, juce::String ("Bass"));
        // colourValue keeps the number exactly as sent; only colour gets the opaque alpha.
        EXPECT_EQ (info.colourValue, row.sent);
        EXPECT_EQ (info.colour.getARGB(), row.argb);
        EXPECT_EQ (log.calls, (std::vector<std::string> { "r trackinfo" }));
    }

    info.listeners.remove (&r);
}

TEST_F (ProcessorListeners, PatternParameterReadsTheHostParameter)
{
    struct Row
    {
        const char* name;
        VarnixAudioProcessor::Edition edition;
        const char* id;
        int value; // set, unless negative
        int expected;
    };

    // The row without a parameter needs a negative value, as the set step below asserts that the
    // parameter exists. Its expected result is 0, while an untouched pattern reads 1.
    const Row rows[] = {
        { "pattern at its default", VarnixAudioProcessor::Edition::maxForLive, "pattern", -1, 1 },
        { "pattern set", VarnixAudioProcessor::Edition::maxForLive, "pattern", 9, 9 },
        { "device id set", VarnixAudioProcessor::Edition::maxForLive, "deviceid", 42, 42 },
        { "no such parameter", VarnixAudioProcessor::Edition::maxForLive, "nothing", -1, 0 },
        { "stand-alone pattern", VarnixAudioProcessor::Edition::standalone, "pattern", 16, 16 },
    };

    for (auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        auto& p = makeProcessor (row.edition);

        if (row.value >= 0)
        {
            auto* parameter = p.getParameterState().getParameter (row.id);
            ASSERT_NE (parameter, nullptr);
            // A host sets parameters in the range 0 to 1, so 9 is converted first, and
            // getPatternParameter must give the whole number 9 back.
            parameter->setValueNotifyingHost (parameter->convertTo0to1 ((float)row.value));
        }

        EXPECT_EQ (p.getPatternParameter (row.id), row.expected);
    }
}

TEST (ListenerCallQueue, KeepsEachProducersOrderAndDropsWhatDoesNotFit)
{
    ListenerCallQueue queue;
    constexpr int producers = 4;
    // The four shares must fill the queue exactly for the refused push below, so the capacity has
    // to be divisible by producers.
    constexpr int perProducer = (int)ListenerCallQueue::capacity / producers;

    std::vector<std::thread> threads;
    for (int t = 0; t < producers; ++t)
        threads.emplace_back (
            [&queue, t]
            {
                for (int i = 0; i < perProducer; ++i)
                    EXPECT_TRUE (queue.push ({ ListenerCall::Kind::midiPing, t, i }));
            });

    for (auto& thread : threads)
        thread.join();

    // Pushed after the joins, when no thread can make room. Its -1 would also fail the range check
    // below if it had been stored.
    EXPECT_FALSE (queue.push ({ ListenerCall::Kind::midiPing, -1, -1 })) << "a full queue took a call";

    // The number expected next from each producer. Calls of different producers may interleave in
    // any way, but each producer's own must come out as 0, 1, 2 and so on.
    std::vector<int> next (producers, 0);
    ListenerCall call;
    int popped = 0;

    while (queue.pop (call))
    {
        // Asserted rather than expected, because first is used as an index into next.
        ASSERT_GE (call.first, 0);
        ASSERT_LT (call.first, producers);
        EXPECT_EQ (call.second, next[(size_t)call.first]++) << "producer " << call.first;
        ++popped;
    }

    EXPECT_EQ (popped, producers * perProducer);
    EXPECT_TRUE (queue.push ({ ListenerCall::Kind::midiPing, 0, 0 })) << "room again once emptied";
}
