#pragma once

#include <juce_core/juce_core.h>

namespace host
{
/** Loads the bundle's shared object directly and prints the records of its
    VST3 factory (FACTORY, CLASS and EVENTBUS lines): the parts of the VST3
    identity that JUCE's PluginDescription does not carry. */
bool printFactory (const juce::File& bundle, juce::String& error);

/** What buildInstanceOnThread saw. */
struct ThreadBuildResult
{
    bool started = false;  // false: error says why
    bool finished = false; // the thread had returned within the limit
    bool created = false;  // and the factory had made the instance
    double milliseconds = 0.0;
};

/** As a host that builds its plug-ins on a worker thread: with the bundle's shared object
    already loaded (the host's own instance of it), builds another instance of its audio
    module class through the VST3 factory (createInstance, then initialize) on a thread
    of its own, while the calling thread, the host's message thread, waits for that
    thread without running any message (as a join does), up to limitMs. A finished
    instance is terminated and released again on the calling thread. An unfinished one
    is left to its thread, which is detached: the caller can only end the process. */
ThreadBuildResult buildInstanceOnThread (const juce::File& bundle, int limitMs, juce::String& error);
} // namespace host
