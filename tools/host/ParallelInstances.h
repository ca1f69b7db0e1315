#pragma once

#include <juce_core/juce_core.h>

namespace host
{
/** Where --parallel-instances destroys what its threads built. */
enum class ParallelDestroy
{
    onMessageThread, // the host's message thread, one instance after the other
    onOwnThreads     // each builder thread its own instance, all at the same moment
};

/** What runParallelInstances saw. */
struct ParallelResult
{
    bool started = false; // false: error says why
    int roundsDone = 0;
    int failedBuilds = 0; // instances the factory did not make or initialise
    double slowestRoundMs = 0.0;
    // The process's top-level windows once the bundles are loaded, before the first round,
    // and after the last round's instances are gone (-1: the system has no count).
    int windowsBefore = -1;
    int windowsAfter = -1;
};

/** As a host that builds its plug-ins on worker threads, several at the same moment: each
    round starts `instances` threads that build one instance each through the VST3 factory
    at once (component and controller: createInstance, initialize, connect; then the audio
    setup, activation and a few blocks of processing). The bundles' shared objects are
    loaded once for the whole run; the threads take the bundles in turn, so two bundles give
    a mixed round. Then the instances are destroyed (terminate, release) as `destroy` says.
    The calling thread is the host's message thread: it runs its message loop all the while
    (JUCE's dispatch loop, whatever it waits for). A round that takes longer than limitMs
    is a hang: a PARALLEL_HANG line is printed and the process ends with hangExitCode at
    once (the threads, or the message thread, wait inside the plug-in, which cannot be
    unloaded under them). */
ParallelResult runParallelInstances (const juce::Array<juce::File>& bundles, int rounds, int instances,
                                     ParallelDestroy destroy, int limitMs, int hangExitCode, juce::String& error);
} // namespace host
