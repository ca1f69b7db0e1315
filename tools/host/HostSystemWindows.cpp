/*
 * Covers the Windows side of argument reading, bundle lookup, module loading, memory counts and
 * window counts. The DLL path from vst3ModuleOf() serves both JUCE's hosting and
 * SharedModule::open(), whose HMODULE is kept as a plain pointer for find(), enter() and close().
 * As on Linux, enter() also returns true when nothing is open, so the result of open() has to be
 * checked first.
 */
#include "tools/host/HostSystem.h"

#include <windows.h>
#include <malloc.h>
#include <psapi.h>
#include <shellapi.h>

namespace host
{
juce::StringArray commandLineArguments (int, char*[])
{
    juce::StringArray args;
    int count = 0;

    // The array is one block owned by the caller, hence the LocalFree after the copies are made.
    // If the split fails, the list stays empty.
    if (auto* wide = CommandLineToArgvW (GetCommandLineW(), &count))
    {
        for (int i = 1; i < count; ++i)
            args.add (juce::String (wide[i]));

        LocalFree (wide);
    }

    return args;
}

juce::File vst3ModuleOf (const juce::File& bundle)
{
    // The DLL has the bundle's full name, extension included: Foo.vst3 gives
    // Contents/x86_64-win/Foo.vst3. Whether it exists is left to the caller.
    return bundle.getChildFile ("Contents/x86_64-win").getChildFile (bundle.getFileName());
}

juce::String vst3HostingPathOf (const juce::File& bundle)
{
    return vst3ModuleOf (bundle).getFullPathName();
}

bool SharedModule::open (const juce::File& module, bool onlyIfLoaded, juce::String& error)
{
    close();
    const auto path = module.getFullPathName();
    HMODULE loaded = nullptr;

    if (onlyIfLoaded)
    {
        // A reference of our own to the module that is loaded already, released by close().
        if (GetModuleHandleExW (0, path.toWideCharPointer(), &loaded) == 0)
            loaded = nullptr;
    }
    else
    {
        loaded = LoadLibraryW (path.toWideCharPointer());
    }

    if (loaded == nullptr)
        error = onlyIfLoaded ? "the bundle's DLL is not loaded: " + path
                             : "cannot load " + path + ": error " + juce::String ((int)GetLastError());

    handle = loaded;
    return handle != nullptr;
}

void SharedModule::close()
{
    if (handle != nullptr)
        FreeLibrary (static_cast<HMODULE> (handle));

    handle = nullptr;
}

void* SharedModule::find (const char* name) const
{
    return handle != nullptr ? reinterpret_cast<void*> (GetProcAddress (static_cast<HMODULE> (handle), name))
                             : nullptr;
}

const char* SharedModule::entryName()
{
    return "InitDll";
}

const char* SharedModule::exitName()
{
    return "ExitDll";
}

bool SharedModule::enter()
{
    // The Windows module contract: InitDll takes nothing.
    using EntryFunction = bool (*)();
    auto entry = reinterpret_cast<EntryFunction> (find (entryName()));
    return entry == nullptr || entry();
}

MemoryInUse memoryInUse()
{
    MemoryInUse use;
    PROCESS_MEMORY_COUNTERS counters {};

    if (GetProcessMemoryInfo (GetCurrentProcess(), &counters, sizeof (counters)) != 0)
        use.residentKiB = (juce::int64)(counters.WorkingSetSize / 1024);

    // The C runtime's heap, block by block: what malloc has handed out and not taken back.
    _HEAPINFO entry {};
    juce::int64 used = 0;
    int status = 0;

    // The zeroed entry makes _heapwalk begin at the first block; each call then moves it on by
    // one. Free blocks are passed over.
    while ((status = _heapwalk (&entry)) == _HEAPOK)
        if (entry._useflag == _USEDENTRY)
            used += (juce::int64)entry._size;

    // Any other status means that the walk broke off early, so the partial sum is dropped and
    // heapBytes stays -1.
    if (status == _HEAPEND || status == _HEAPEMPTY)
        use.heapBytes = used;

    return use;
}

int topLevelWindowsOfProcess()
{
    int count = 0;

    // EnumWindows visits the top-level windows of every process, so each is matched by its process
    // id. Returning TRUE keeps the enumeration going.
    EnumWindows (
        [] (HWND window, LPARAM counted) -> BOOL
        {
            DWORD process = 0;
            GetWindowThreadProcessId (window, &process);

            if (process == GetCurrentProcessId())
                ++*reinterpret_cast<int*> (counted);

            return TRUE;
        },
        reinterpret_cast<LPARAM> (&count));

    return count;
}
} // namespace host
