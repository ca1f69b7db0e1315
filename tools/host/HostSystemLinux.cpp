/*
 * Covers the Linux side of argument reading, bundle lookup, module loading and memory counts. The
 * file found by vst3ModuleOf() is what open() expects; the dlopen handle it stores is shared by
 * find(), enter() and close(). Call open() successfully before enter(): without a handle find()
 * gives null, which enter() takes for a module with no entry function and answers with true.
 */
#include "tools/host/HostSystem.h"

#include <dlfcn.h>
#include <malloc.h>

namespace host
{
juce::StringArray commandLineArguments (int argc, char* argv[])
{
    juce::StringArray args;

    for (int i = 1; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));

    return args;
}

juce::File vst3ModuleOf (const juce::File& bundle)
{
    // The first .so whose folder name ends in "-linux" wins. With none, the path is built from the
    // bundle's name and may not exist: Foo.vst3 gives Contents/x86_64-linux/Foo.so.
    for (auto& candidate : bundle.getChildFile ("Contents").findChildFiles (juce::File::findFiles, true, "*.so"))
        if (candidate.getParentDirectory().getFileName().endsWith ("-linux"))
            return candidate;

    return bundle.getChildFile ("Contents/x86_64-linux").getChildFile (bundle.getFileNameWithoutExtension() + ".so");
}

juce::String vst3HostingPathOf (const juce::File& bundle)
{
    return bundle.getFullPathName();
}

bool SharedModule::open (const juce::File& module, bool onlyIfLoaded, juce::String& error)
{
    close();
    // RTLD_NOLOAD returns null instead of loading the file, but a module it does find gains a
    // reference, so close() is due either way.
    handle = dlopen (module.getFullPathName().toRawUTF8(), RTLD_NOW | RTLD_LOCAL | (onlyIfLoaded ? RTLD_NOLOAD : 0));

    if (handle == nullptr)
    {
        const auto* reason = dlerror();
        error = onlyIfLoaded ? "the bundle's shared object is not loaded: " + module.getFullPathName()
                             : "cannot load " + module.getFullPathName() + ": " + juce::String (reason);
    }

    return handle != nullptr;
}

void SharedModule::close()
{
    if (handle != nullptr)
        dlclose (handle);

    handle = nullptr;
}

void* SharedModule::find (const char* name) const
{
    return handle != nullptr ? dlsym (handle, name) : nullptr;
}

const char* SharedModule::entryName()
{
    return "ModuleEntry";
}

const char* SharedModule::exitName()
{
    return "ModuleExit";
}

bool SharedModule::enter()
{
    // The Linux module contract: ModuleEntry gets the module's handle.
    using EntryFunction = bool (*) (void*);
    auto entry = reinterpret_cast<EntryFunction> (find (entryName()));
    return entry == nullptr || entry (handle);
}

MemoryInUse memoryInUse()
{
    MemoryInUse use;
    juce::StringArray status;
    status.addLines (juce::File ("/proc/self/status").loadFileAsString());

    // A line such as "VmRSS:   2048 kB" yields 2048, as the number's parsing stops at the unit.
    for (const auto& line : status)
        if (line.startsWith ("VmRSS:"))
            use.residentKiB = line.fromFirstOccurrenceOf (":", false, false).trim().getLargeIntValue();

    use.heapBytes = (juce::int64)mallinfo2().uordblks;
    return use;
}

int topLevelWindowsOfProcess()
{
    return -1;
}
} // namespace host
