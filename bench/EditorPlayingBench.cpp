// What an open editor costs the message thread while the host plays: one simulated second
// of playing (120 bpm, the eight automation tracks on) with the editor on a window of its
// own, its page shown (0 the steps, 1 the automation). The clock is simulated: each 10 ms
// the audio blocks of that time run first (not counted), then the message thread's work of
// those 10 ms is done in one call, messageThreadSlice: the asynchronous updates, every
// timer of the editor and of its three pages that is due (as juce::Timer would call them),
// the processor's drain loop, and the paint of whatever was marked for repainting, into an
// image as a host window's peer paints it. No display is needed.
//
// Target: at most 15 M instructions per second of playing on either page, counted with
//   valgrind --tool=callgrind --toggle-collect='*messageThreadSlice*'
//       build/bench/varnix_bench --benchmark_filter=BM_PlayWithEditorOpen
// (one benchmark iteration is one simulated second). The counters report the repaint
// requests and the painted pixels per second.

#include "BenchPlayHead.h"
#include "editor/automation/MappingTimer.h"
#include "editor/window/EditorResources.h"
#include "editor/window/UITimer.h"
#include "editor/window/VarnixAudioProcessorEditor.h"
#include "platform/CrashHandler.h"
#include "platform/SpecialFolders.h"
#include "state/StateIdentifiers.h"
#include "tests/support/HeadlessPeer.h"

#include <benchmark/benchmark.h>

#include <malloc.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <set>
#include <vector>

namespace juce
{
// JUCE's own step of its message loop (runDispatchLoopUntil needs modal loops, which the
// plug-in build leaves off).
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace
{
constexpr double sampleRate = 48000.0;
constexpr double bpm = 120.0;
constexpr int sliceMs = 10;
constexpr int samplesPerSlice = (int)(sampleRate * sliceMs / 1000);

/** A window peer without a display: repaint requests gather in a region, which
    performAnyPendingRepaintsNow paints into an image of the window, clipped to it. */
class OffscreenPeer : public varnix::test::HeadlessPeer
{
public:
    using HeadlessPeer::HeadlessPeer;

    void repaint (const juce::Rectangle<int>& area) override
    {
        ++repaintRequests;
        pending.add (area.getIntersection (bounds.withZeroOrigin()));
    }

    void performAnyPendingRepaintsNow() override
    {
        if (pending.isEmpty())
            return;

        if (image.getWidth() != bounds.getWidth() || image.getHeight() != bounds.getHeight())
            image = juce::Image (juce::Image::RGB, bounds.getWidth(), bounds.getHeight(), false);

        for (const auto& r : pending)
            paintedPixels += (double)r.getWidth() * (double)r.getHeight();

        juce::RectangleList<int> region;
        region.swapWith (pending);
        juce::LowLevelGraphicsSoftwareRenderer context (image, {}, region);
        handlePaint (context);
    }

    juce::RectangleList<int> pending;
    juce::Image image;
    double repaintRequests = 0, paintedPixels = 0;
};

class OffscreenWindow : public juce::Component
{
public:
    /** VARNIX_BENCH_REAL_WINDOW=1: a window of the display instead (run under Xvfb). */
    juce::ComponentPeer* createNewPeer (int flags, void* native) override
    {
        if (std::getenv ("VARNIX_BENCH_REAL_WINDOW") != nullptr)
            return juce::Component::createNewPeer (flags, native);
        return new OffscreenPeer (*this, flags);
    }
};

/** The timers and asynchronous updates of the editor and its three pages (shown or not). */
struct MessageThreadWork
{
    std::vector<juce::Timer*> timers;
    std::vector<juce::AsyncUpdater*> updaters;

    void collect (varnix::VarnixAudioProcessorEditor& editor)
    {
        timers.clear();
        updaters.clear();
        std::set<juce::Component*> seen;
        timers.push_back (static_cast<varnix::UITimer*> (&editor));
        timers.push_back (static_cast<varnix::SequencerTimer*> (&editor));
        updaters.push_back (&editor);
        seen.insert (&editor);
        for (auto* child : editor.getChildren())
            visit (*child, seen);
        for (auto* page : { (juce::Component*)editor.getSequencerPage(), (juce::Component*)editor.getAutomationPage(),
                            (juce::Component*)editor.getSettingsPage() })
            if (page != nullptr)
                visit (*page, seen);
    }

    void visit (juce::Component& c, std::set<juce::Component*>& seen)
    {
        if (!seen.insert (&c).second)
            return;

        // A component may run more than one timer, each under a base of its own.
        bool own = false;
        if (auto* t = dynamic_cast<varnix::SequencerTimer*> (&c))
            timers.push_back (t), own = true;
        if (auto* t = dynamic_cast<varnix::UITimer*> (&c))
            timers.push_back (t), own = true;
        if (auto* t = dynamic_cast<varnix::MappingTimer*> (&c))
            timers.push_back (t), own = true;
        if (!own)
            if (auto* t = dynamic_cast<juce::Timer*> (&c))
                timers.push_back (t);
        if (auto* u = dynamic_cast<juce::AsyncUpdater*> (&c))
            updaters.push_back (u);

        for (auto* child : c.getChildren())
            visit (*child, seen);
    }
};

/** The message thread's 10 ms. */
void runMessageThread (MessageThreadWork& work, std::map<juce::Timer*, int>& due, int now,
                       VarnixAudioProcessor& processor, juce::ComponentPeer& peer)
{
    for (auto* updater : work.updaters)
        updater->handleUpdateNowIfNeeded();

    processor.drainRequests();

    for (auto* timer : work.timers)
    {
        if (!timer->isTimerRunning())
        {
            due.erase (timer);
            continue;
        }
        auto [entry, added] = due.try_emplace (timer, now + timer->getTimerInterval());
        if (!added && entry->second <= now)
        {
            entry->second = now + timer->getTimerInterval();
            timer->timerCallback();
        }
    }

    peer.performAnyPendingRepaintsNow();
}

/** The same in the counted second: what callgrind counts. */
[[gnu::noinline]] void messageThreadSlice (MessageThreadWork& work, std::map<juce::Timer*, int>& due, int now,
                                           VarnixAudioProcessor& processor, juce::ComponentPeer& peer)
{
    runMessageThread (work, due, now, processor, peer);
}

/** A started stand-alone instance in a data root of its own, played by a host at 120 bpm
    with the eight automation tracks on, in slices of 10 ms of the simulated clock. */
struct PlayingInstance
{
    PlayingInstance()
        : root (juce::File::getSpecialLocation (juce::File::tempDirectory)
                    .getNonexistentChildFile ("varnix-play-bench-" + juce::String (::getpid()), "", false))
    {
        root.createDirectory();
        ::setenv (platform::dataRootVariable, root.getFullPathName().toRawUTF8(), 1);
        platform::setCrashHandlerDisabled (true);
        processor = std::make_unique<VarnixAudioProcessor> (varnix::Edition::standalone);
        varnix::attachUserInterface (*processor);
        processor->setPlayHead (&host);
        processor->prepareToPlay (sampleRate, samplesPerSlice);
        processor->refreshStateTree();
        for (int t = 1; t <= 8; ++t)
            processor->getStateTree().setProperty (varnix::familyMember (varnix::Family::trackOn, t), 1, nullptr);
    }

    ~PlayingInstance()
    {
        closeEditor();
        processor->setPlayHead (nullptr);
        processor.reset();
        ::unsetenv (platform::dataRootVariable);
        root.deleteRecursively();
    }

    /** The host opens the editor's window and lets it paint. */
    void openEditor()
    {
        editorOwner.reset (processor->createEditor());
        editor = dynamic_cast<varnix::VarnixAudioProcessorEditor*> (editorOwner.get());
        window = std::make_unique<OffscreenWindow>();
        window->setSize (editor->getWidth(), editor->getHeight());
        window->addAndMakeVisible (*editor);
        window->setVisible (true);
        window->addToDesktop (0);
        peer = window->getPeer();
        peer->performAnyPendingRepaintsNow();
        due.clear();
    }

    void closeEditor()
    {
        if (editorOwner == nullptr)
            return;
        window->removeChildComponent (editor);
        window->removeFromDesktop();
        window.reset();
        peer = nullptr;
        editor = nullptr;
        editorOwner.reset();
    }

    /** What the message loop holds now: the real timers' and the asynchronous messages. */
    static void deliverMessages()
    {
        while (juce::dispatchNextMessageOnSystemQueue (true))
        {
        }
    }

    /** 10 ms: the audio blocks, then the message thread's work (counted or not). */
    void runSlice (bool counted)
    {
        audio.clear();
        midi.clear();
        processor->processBlock (audio, midi);
        host.sample += samplesPerSlice;
        now += sliceMs;
        if (editor == nullptr)
        {
            processor->drainRequests();
            return;
        }
        work.collect (*editor);
        if (counted)
            messageThreadSlice (work, due, now, *processor, *peer);
        else
            runMessageThread (work, due, now, *processor, *peer);
    }

    juce::File root;
    varnix::bench::PlayingHost host { bpm, sampleRate };
    std::unique_ptr<VarnixAudioProcessor> processor;
    std::unique_ptr<juce::AudioProcessorEditor> editorOwner;
    varnix::VarnixAudioProcessorEditor* editor = nullptr;
    std::unique_ptr<OffscreenWindow> window;
    juce::ComponentPeer* peer = nullptr;
    juce::AudioBuffer<float> audio { 2, samplesPerSlice };
    juce::MidiBuffer midi;
    MessageThreadWork work;
    std::map<juce::Timer*, int> due;
    int now = 0;
};

void BM_PlayWithEditorOpen (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juceInit;
    PlayingInstance instance;
    instance.processor->getStateTree().setProperty (varnix::StateIds::tabMain, (int)state.range (0), nullptr);
    instance.openEditor();

    // The transport start and its notices: one second not counted.
    for (int n = 0; n < 1000 / sliceMs; ++n)
        instance.runSlice (false);

    auto& offscreen = dynamic_cast<OffscreenPeer&> (*instance.peer);
    offscreen.repaintRequests = offscreen.paintedPixels = 0;
    for (auto _ : state)
        for (int n = 0; n < 1000 / sliceMs; ++n)
            instance.runSlice (true);

    // VARNIX_BENCH_PNG=folder: what the window shows after the second (painted piece by piece)
    // and the same editor painted whole, to compare.
    if (const char* folder = std::getenv ("VARNIX_BENCH_PNG"))
    {
        const auto name = "editor_page" + juce::String (state.range (0));
        juce::Image whole (juce::Image::RGB, instance.editor->getWidth(), instance.editor->getHeight(), true);
        {
            juce::Graphics g (whole);
            instance.window->paintEntireComponent (g, true);
        }
        for (const auto& [image, suffix] : { std::pair { offscreen.image, "" }, std::pair { whole, "_whole" } })
        {
            juce::FileOutputStream out (juce::File (folder).getChildFile (name + suffix + ".png"));
            out.setPosition (0);
            out.truncate();
            juce::PNGImageFormat().writeImageToStream (image, out);
        }
    }

    state.counters["repaints/s"] = offscreen.repaintRequests / (double)state.iterations();
    state.counters["Mpixels/s"] = offscreen.paintedPixels / 1.0e6 / (double)state.iterations();
    if (instance.processor->getPlayer().running.get() == 0)
        state.SkipWithError ("the player did not run");
}
BENCHMARK (BM_PlayWithEditorOpen)->Arg (0)->Arg (1)->Unit (benchmark::kMillisecond)->Iterations (1);

/** The heap in use (glibc's count of allocated bytes, mmapped blocks included). */
double heapInUse()
{
    const auto info = ::mallinfo2();
    return (double)info.uordblks + (double)info.hblkhd;
}

/** The host's resident memory in bytes, from /proc/self/statm. */
double residentBytes()
{
    const auto fields = juce::StringArray::fromTokens (juce::File ("/proc/self/statm").loadFileAsString(), false);
    return fields.size() > 1 ? fields[1].getDoubleValue() * (double)::sysconf (_SC_PAGESIZE) : 0.0;
}

/** Opening and closing the editor while the host plays, as a user who looks in now and then
    does: each cycle opens the window, plays 200 ms with it open (the automation page shown
    every other time) and closes it; the message loop runs between the slices. What the instance keeps per cycle shows as the growth of
    the heap from cycle 20 to the last, per cycle. Target: flat within 1 KiB per cycle over
    300 cycles. Arguments: the number of cycles. */
void BM_OpenAndCloseEditorWhilePlaying (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juceInit;
    PlayingInstance instance;
    int cycles = (int)state.range (0);
    if (const char* text = std::getenv ("VARNIX_BENCH_CYCLES"))
        cycles = juce::jmax (21, std::atoi (text));
    constexpr int settledAfter = 20;
    double heapSettled = 0, residentSettled = 0;

    for (auto _ : state)
    {
        for (int cycle = 1; cycle <= cycles; ++cycle)
        {
            instance.processor->getStateTree().setProperty (varnix::StateIds::tabMain, cycle % 2, nullptr);
            instance.openEditor();
            for (int n = 0; n < 200 / sliceMs; ++n)
            {
                instance.runSlice (false);
                PlayingInstance::deliverMessages();
            }
            instance.closeEditor();
            for (int n = 0; n < 50 / sliceMs; ++n)
            {
                instance.runSlice (false);
                PlayingInstance::deliverMessages();
            }

            if (cycle == settledAfter)
            {
                heapSettled = heapInUse();
                residentSettled = residentBytes();
            }
        }
    }

    const auto counted = (double)(cycles - settledAfter);
    auto& p = *instance.processor;
    if (std::getenv ("VARNIX_BENCH_DIAGNOSE") != nullptr)
    {
        std::printf ("undo units %d, theme keys %d, skin cache %d, tree properties %d, tree children %d, "
                     "listeners %d\n",
                     p.getUndoManager() != nullptr ? p.getUndoManager()->getNumberOfUnitsTakenUpByStoredCommands() : -1,
                     (int)p.getTheme().getValueTable().size(), (int)p.getSkinDrawables().getCache().size(),
                     p.getStateTree().getNumProperties(), p.getStateTree().getNumChildren(),
                     p.getNumListenersForTesting());
    }
    state.counters["heapBytes/cycle"] = (heapInUse() - heapSettled) / counted;
    state.counters["residentBytes/cycle"] = (residentBytes() - residentSettled) / counted;
}
BENCHMARK (BM_OpenAndCloseEditorWhilePlaying)->Arg (100)->Arg (300)->Unit (benchmark::kMillisecond)->Iterations (1);
} // namespace
