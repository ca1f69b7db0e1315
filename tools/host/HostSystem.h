#pragma once

#include <juce_core/juce_core.h>

namespace host
{
/** What the host needs of the system it runs on, one form per system (HostSystemLinux.cpp,
    HostSystemWindows.cpp; CMake picks the file); what SharedModule does alike on both is in
    SharedModule.cpp. */

/** The command line's arguments after the program's name, as Unicode text: on Windows
    read from the wide command line, since argv holds the ANSI code page's version of
    it and a non-ASCII path would be lost. */
juce::StringArray commandLineArguments (int argc, char* argv[]);

/** The VST3 module a bundle holds for this system: `Contents/x86_64-linux/X.so` on Linux,
    `Contents/x86_64-win/X.vst3` (a DLL) on Windows. A missing file when there is none. */
juce::File vst3ModuleOf (const juce::File& bundle);

/** What JUCE's VST3 hosting is given for a bundle: the bundle folder on Linux; on Windows,
    where its hosting finds no plug-in in a bundle folder, the module inside. */
juce::String vst3HostingPathOf (const juce::File& bundle);

/** A VST3 module opened by the host itself (for --factory, --instance-on-thread), with the
    entry and exit functions of this system's module contract: ModuleEntry/ModuleExit on
    Linux, InitDll/ExitDll on Windows. */
class SharedModule
{
public:
    SharedModule() = default;
    ~SharedModule();

    /** Opens the module; with onlyIfLoaded, only one that is loaded already (and then takes
        a reference to it). False, with the reason, when it cannot. */
    bool open (const juce::File& module, bool onlyIfLoaded, juce::String& error);
    void close();

    void* find (const char* name) const;

    /** The names of this system's entry and exit functions. */
    static const char* entryName();
    static const char* exitName();

    bool hasEntry() const { return find (entryName()) != nullptr; }
    bool hasExit() const { return find (exitName()) != nullptr; }

    /** Calls the entry function if the module has one; false when it refuses. */
    bool enter();
    /** Calls the exit function if the module has one. */
    void leave();

private:
    void* handle = nullptr;

    JUCE_DECLARE_NON_COPYABLE (SharedModule)
};

/** The host's resident memory in KiB and the heap bytes handed out and not yet given back
    (-1 where the system does not say). */
struct MemoryInUse
{
    juce::int64 residentKiB = -1;
    juce::int64 heapBytes = -1;
};

MemoryInUse memoryInUse();

/** The process's own top-level windows, hidden ones included (the framework's message
    window among them): -1 where the system has no such count (Linux, where windows are the
    X server's). */
int topLevelWindowsOfProcess();
} // namespace host
