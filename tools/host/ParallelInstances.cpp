/*
 * Stress-tests VST3 bundles by building, briefly playing and destroying many instances at once,
 * round after round. The modules are opened once and outlive all rounds; in each round every
 * thread waits at a common gate, builds one instance and reports back, while the message thread
 * keeps dispatching messages so that plug-in code waiting on it can go on. Destruction then
 * happens on the message thread or, through a second gate, on the building threads. A watchdog
 * thread ends the whole process if a round exceeds its time limit.
 */
#include "tools/host/ParallelInstances.h"
#include "tools/host/EditorSnapshot.h"
#include "tools/host/HostSystem.h"
#include "tools/host/Output.h"
#include "tools/host/Vst3Interfaces.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace host
{
namespace
{
    using namespace Steinberg;
    using Clock = std::chrono::steady_clock;

    /** A bundle's module, loaded and entered for the whole run. */
    struct Module
    {
        SharedModule shared;
        IPluginFactory* factory = nullptr;
        TUID componentClass {};
        // Set only when enter() succeeded, so that the exit function is not called for a module
        // that refused its entry.
        bool entered = false;

        // The factory's code lies in the module, so it is released before the exit function runs.
        // The shared member is destroyed after this body, so the module is still loaded for both
        // calls.
        ~Module()
        {
            if (factory != nullptr)
                factory->release();

            if (entered)
                shared.leave();
        }
    };

    // Opens the module, enters it, gets its factory and notes the first class in the audio effect
    // category. On failure the Module keeps what it has acquired, and its destructor gives that
    // back.
    bool openModule (const juce::File& bundle, Module& module, juce::String& error)
    {
        if (! module.shared.open (vst3ModuleOf (bundle), false, error))
        {
            error = "cannot load the module of " + bundle.getFullPathName() + ": " + error;
            return false;
        }

        using FactoryFunction = IPluginFactory* (*)();
        auto getFactory = reinterpret_cast<FactoryFunction> (module.shared.find ("GetPluginFactory"));

        // The system's module contract: its entry function before the factory, its exit after.
        if (getFactory == nullptr || ! (module.entered = module.shared.enter()))
        {
            error = bundle.getFullPathName() + " has no usable GetPluginFactory";
            return false;
        }

        module.factory = getFactory();

        // A null factory skips the loop and ends in the same error as a factory without an audio
        // class.
        for (int32 i = 0; module.factory != nullptr && i < module.factory->countClasses(); ++i)
        {
            PClassInfo info {};

            if (module.factory->getClassInfo (i, &info) == kResultOk && juce::String (info.category) == kVstAudioEffectClass)
            {
                std::copy (std::begin (info.cid), std::end (info.cid), std::begin (module.componentClass));
                return true;
            }
        }

        error = bundle.getFullPathName() + ": the factory has no audio module class";
        return false;
    }

    /** One instance as a host holds it. */
    struct Instance
    {
        Vst::IComponent* component = nullptr;
        Vst::IAudioProcessor* processor = nullptr;
        Vst::IEditController* controller = nullptr;
        Vst::IConnectionPoint* componentPoint = nullptr;
        Vst::IConnectionPoint* controllerPoint = nullptr;
        bool active = false;

        // Runs on a worker thread. A false return leaves the interfaces obtained so far in the
        // members, so destroy() is needed after a failed build too.
        bool build (Module& module)
        {
            auto& factory = *module.factory;

            if (factory.createInstance (module.componentClass, Vst::IComponent::iid, reinterpret_cast<void**> (&component)) != kResultOk
                || component == nullptr || component->initialize (nullptr) != kResultOk)
                return false;

            TUID controllerClass {};

            // A separate controller class is required: a component that names none counts as a
            // failed build.
            if (component->getControllerClassId (controllerClass) != kResultOk
                || factory.createInstance (controllerClass, Vst::IEditController::iid, reinterpret_cast<void**> (&controller)) != kResultOk
                || controller == nullptr || controller->initialize (nullptr) != kResultOk)
                return false;

            // Connection points are optional, so the results are not checked; a missing one leaves
            // its pointer null and the two halves unconnected.
            component->queryInterface (Vst::IConnectionPoint::iid, reinterpret_cast<void**> (&componentPoint));
            controller->queryInterface (Vst::IConnectionPoint::iid, reinterpret_cast<void**> (&controllerPoint));

            if (componentPoint != nullptr && controllerPoint != nullptr)
            {
                componentPoint->connect (controllerPoint);
                controllerPoint->connect (componentPoint);
            }

            return play();
        }

        /** The audio set-up and a few blocks, as a host starts playing: processBlock runs on
            this thread, which is not the plug-in's message thread. */
        bool play()
        {
            if (component->queryInterface (Vst::IAudioProcessor::iid, reinterpret_cast<void**> (&processor)) != kResultOk
                || processor == nullptr)
                return false;

            constexpr int32 blockSize = 256;
            Vst::ProcessSetup setup { Vst::kRealtime, Vst::kSample32, blockSize, 44100.0 };

            // The set-up has to come before setActive(true), as VST3 allows it only while the
            // component is inactive.
            if (processor->setupProcessing (setup) != kResultOk)
                return false;

            // Every audio bus gets channels of its own.
            std::vector<std::vector<float>> channels;
            std::vector<std::vector<float*>> channelPointers[2];
            std::vector<Vst::AudioBusBuffers> buses[2];

            for (auto direction : { Vst::kInput, Vst::kOutput })
            {
                const auto count = component->getBusCount (Vst::kAudio, direction);

                for (int32 b = 0; b < count; ++b)
                {
                    Vst::BusInfo info {};
                    component->getBusInfo (Vst::kAudio, direction, b, info);
                    std::vector<float*> pointers;

                    for (int32 c = 0; c < info.channelCount; ++c)
                    {
                        // Growing the outer vector moves the inner ones without moving their
                        // samples, so the pointers taken from data() stay valid.
                        channels.emplace_back ((size_t)blockSize, 0.0f);
                        pointers.push_back (channels.back().data());
                    }

                    channelPointers[direction].push_back (std::move (pointers));
                }
            }

            // The bus structures point into channelPointers, which is complete by now and is not
            // changed again before the last process call.
            for (auto direction : { Vst::kInput, Vst::kOutput })
                for (auto& pointers : channelPointers[direction])
                {
                    Vst::AudioBusBuffers bus {};
                    bus.numChannels = (int32)pointers.size();
                    bus.channelBuffers32 = pointers.data();
                    buses[direction].push_back (bus);
                }

            if (component->setActive (true) != kResultOk)
                return false;

            // Tells destroy() to deactivate the component. It is set only after setActive
            // succeeded, so the component exists whenever it is true.
            active = true;
            processor->setProcessing (true);

            // Four blocks of 256 samples are 1024 samples, about 23 ms of audio at 44100 Hz. The
            // data carries no events, parameter changes or process context, so those pointers are
            // null.
            for (int block = 0; block < 4; ++block)
            {
                Vst::ProcessData data {};
                data.processMode = Vst::kRealtime;
                data.symbolicSampleSize = Vst::kSample32;
                data.numSamples = blockSize;
                data.numInputs = (int32)buses[Vst::kInput].size();
                data.numOutputs = (int32)buses[Vst::kOutput].size();
                data.inputs = buses[Vst::kInput].data();
                data.outputs = buses[Vst::kOutput].data();
                processor->process (data);
            }

            processor->setProcessing (false);
            return true;
        }

        // Takes down in reverse what build() set up: deactivate, disconnect, release the extra
        // interfaces, then terminate the controller before the component. The null checks let it
        // handle an instance whose build stopped partway.
        void destroy()
        {
            if (active)
                component->setActive (false);

            // The same condition as for connecting, and done while both pointers are still held.
            if (componentPoint != nullptr && controllerPoint != nullptr)
            {
                componentPoint->disconnect (controllerPoint);
                controllerPoint->disconnect (componentPoint);
            }

            for (auto** point : { &componentPoint, &controllerPoint })
                if (*point != nullptr)
                    std::exchange (*point, nullptr)->release();

            if (processor != nullptr)
                std::exchange (processor, nullptr)->release();

            if (controller != nullptr)
            {
                controller->terminate();
                std::exchange (controller, nullptr)->release();
            }

            if (component != nullptr)
            {
                component->terminate();
                std::exchange (component, nullptr)->release();
            }
        }
    };

    /** Counts threads through a phase; the message thread waits for it with its loop running. */
    struct Phase
    {
        std::mutex lock;
        std::condition_variable changed;
        int done = 0;
        // Stays true once set, so a thread that arrives after release() passes straight through.
        bool go = false;

        // Counting under the lock keeps the notification from falling between the waiter's check
        // of done and its wait.
        void finishOne()
        {
            const std::lock_guard<std::mutex> guard (lock);
            ++done;
            changed.notify_all();
        }

        void release()
        {
            const std::lock_guard<std::mutex> guard (lock);
            go = true;
            changed.notify_all();
        }

        void waitForRelease()
        {
            std::unique_lock<std::mutex> guard (lock);
            changed.wait (guard, [this] { return go; });
        }

        /** Message thread: runs the message loop until `count` threads are through. */
        void waitForAll (int count)
        {
            for (;;)
            {
                // Dispatched without the lock, so a message handler that takes long does not hold
                // up threads in finishOne().
                dispatchPendingMessages();
                std::unique_lock<std::mutex> guard (lock);

                if (done >= count)
                    return;

                // The wait is kept to 1 ms because a new message does not signal this condition;
                // the timeout brings the loop back to dispatching.
                changed.wait_for (guard, std::chrono::milliseconds (1));
            }
        }
    };

    /** Ends the process when a round takes longer than the limit: its threads, or the
        message thread itself, wait inside the plug-in, which cannot be unloaded under them. */
    class Watchdog
    {
    public:
        Watchdog (int limitMsToUse, int exitCodeToUse) : limitMs (limitMsToUse), exitCode (exitCodeToUse)
        {
            // Started in the body, once all members are initialised, since watch() uses them at
            // once.
            thread = std::thread ([this] { watch(); });
        }

        // Joins outside the lock, because watch() must take it again to see finished and leave its
        // loop.
        ~Watchdog()
        {
            {
                const std::lock_guard<std::mutex> guard (lock);
                finished = true;
            }
            changed.notify_all();
            thread.join();
        }

        void startRound (int round) { enter (round, "build"); }
        void enter (int round, const char* phase)
        {
            const std::lock_guard<std::mutex> guard (lock);
            currentRound = round;
            // Only the pointer is stored, so phase has to outlive the watchdog's use of it; the
            // callers pass string literals.
            currentPhase = phase;

            // Only the build phase restarts the clock, so the limit covers build and destruction
            // together: with 30000 ms, a build of 20 s leaves 10 s for the rest.
            if (std::string (phase) == "build")
                roundStart = Clock::now();
        }

    private:
        void watch()
        {
            std::unique_lock<std::mutex> guard (lock);

            while (!finished)
            {
                // Wakes about every 50 ms, so a hang is noticed slightly after the limit. The lock
                // is free while it waits, which lets enter() update the round.
                changed.wait_for (guard, std::chrono::milliseconds (50));

                // The round is -1 until the first one starts, and no limit applies before that.
                if (currentRound >= 0 && Clock::now() - roundStart > std::chrono::milliseconds (limitMs))
                {
                    printLine ("PARALLEL_HANG round=" + juce::String (currentRound + 1) + " phase=" + currentPhase);
                    // _Exit neither flushes streams nor runs destructors, so the line would be
                    // lost without this flush.
                    std::cout.flush();
                    std::_Exit (exitCode);
                }
            }
        }

        const int limitMs, exitCode;
        std::mutex lock;
        std::condition_variable changed;
        bool finished = false;
        int currentRound = -1;
        const char* currentPhase = "";
        Clock::time_point roundStart;
        std::thread thread;
    };
} // namespace

// Needs at least one bundle, since instances are dealt out modulo the number of modules. If a
// bundle cannot be opened, it returns with started not set here and the reason in error, and the
// modules opened before it are closed again.
ParallelResult runParallelInstances (const juce::Array<juce::File>& bundles, int rounds, int instances,
                                     ParallelDestroy destroy, int limitMs, int hangExitCode, juce::String& error)
{
    ParallelResult result;
    std::vector<std::unique_ptr<Module>> modules;

    for (auto& bundle : bundles)
    {
        modules.push_back (std::make_unique<Module>());

        if (!openModule (bundle, *modules.back(), error))
            return result;
    }

    result.started = true;
    // Counted after the modules were entered, so windows made by their entry functions are not
    // taken for leftovers of instances. Where the system has no count, both values are -1.
    result.windowsBefore = topLevelWindowsOfProcess();
    std::atomic<int> failedBuilds { 0 };
    // Declared after the modules and so destroyed before them: their release and unloading are no
    // longer under the time limit.
    Watchdog watchdog (limitMs, hangExitCode);

    for (int round = 0; round < rounds; ++round)
    {
        const auto start = Clock::now();
        watchdog.startRound (round);
        Phase started, built, destroyed;
        // Sized once and not resized, as the threads hold references to its elements.
        std::vector<Instance> held ((size_t)instances);
        std::vector<std::thread> threads;

        for (int i = 0; i < instances; ++i)
            threads.emplace_back (
                [&, i, module = modules[(size_t)i % modules.size()].get()]
                {
                    auto& instance = held[(size_t)i];

                    // All of them at the same moment.
                    started.waitForRelease();

                    if (!instance.build (*module))
                        ++failedBuilds;

                    // Reported after a failed build as well; otherwise waitForAll() would never
                    // reach its count.
                    built.finishOne();

                    // The thread ends here, but the instance lives on in held for the message
                    // thread to destroy.
                    if (destroy != ParallelDestroy::onOwnThreads)
                        return;

                    // All of them at the same moment.
                    destroyed.waitForRelease();
                    instance.destroy();
                    destroyed.finishOne();
                });

        // Opened only when all threads have been created, so the early ones do not get ahead while
        // the others are still being started.
        started.release();
        built.waitForAll (instances);
        watchdog.enter (round, "destroy");

        if (destroy == ParallelDestroy::onOwnThreads)
        {
            // This phase serves twice: as the gate that starts destruction and as the count of
            // threads that finished it.
            destroyed.release();
            destroyed.waitForAll (instances);
        }
        else
        {
            for (auto& instance : held)
                instance.destroy();

            // Runs what the destroyed instances posted to the message thread, so that it falls
            // within this round's time.
            dispatchPendingMessages();
        }

        // The threads use this round's phases and instances by reference, so they must be over
        // before those go out of scope.
        for (auto& thread : threads)
            thread.join();

        // The time spans creating the threads to joining them, not just the plug-in's own work.
        result.slowestRoundMs =
            juce::jmax (result.slowestRoundMs, std::chrono::duration<double, std::milli> (Clock::now() - start).count());
        result.roundsDone = round + 1;
    }

    result.failedBuilds = failedBuilds.load();
    // What the last instances left to the message thread (a window's own destruction
    // among it) runs before the count.
    dispatchPendingMessages();
    // The modules are still loaded at this point, as they were for the first count, so the two can
    // be compared.
    result.windowsAfter = topLevelWindowsOfProcess();
    return result;
}
} // namespace host
