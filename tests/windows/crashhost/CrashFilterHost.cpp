// A Windows host with crash reporting of its own, as hosts have it: it sets its own
// unhandled-exception filter before it loads a plug-in, and checks what the plug-in does to
// it. Built by the Windows tree, run under Wine by the bundle tests (WindowsBundleTests.cpp).
//
//   varnix_crash_filter_host BUNDLE-DLL LOG-FILE MODE
//
// It loads the module (LoadLibraryW, InitDll), makes one audio-module instance through the
// factory (createInstance, initialize) and prints whether the process's filter is still its
// own. Then, by MODE:
//   fault   an access violation: its filter reports (HOST_FILTER, with whether the log file
//           already holds the plug-in's crash line) and ends the process with status 42.
//   unload  the instance released (terminate, release), the module left (ExitDll,
//           FreeLibrary); after each step whether its filter is the process's again.
//   over    a second filter of its own set over the plug-in's, which hands on to the one
//           it replaced; the instance released and the module freed as with unload, then
//           the same fault: the chain still reaches the plug-in's filter and its own.
// Each check is one line "KIND key=value ..."; the status is 0 unless the filter ended it.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

// The SDK headers come from JUCE's copy and are not warning-clean.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wextra"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"
#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#pragma GCC diagnostic pop

namespace
{
using namespace Steinberg;

std::wstring logFile;
LPTOP_LEVEL_EXCEPTION_FILTER replacedBySecondFilter = nullptr;

void report (const char* kind, const char* fields)
{
    std::printf ("%s %s\n", kind, fields);
    std::fflush (stdout);
}

/** Whether the log file holds a crash line of the plug-in (plain calls: the heap may be
    broken when a filter runs). */
bool logHoldsCrashLine()
{
    const auto file = CreateFileW (logFile.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                   OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);

    if (file == INVALID_HANDLE_VALUE)
        return false;

    static char content[65536];
    DWORD count = 0;
    const bool read = ReadFile (file, content, sizeof (content) - 1, &count, nullptr);
    CloseHandle (file);
    content[read ? count : 0] = 0;
    return std::strstr (content, "(ApplicationCrashHandler)") != nullptr;
}

LONG WINAPI hostFilter (EXCEPTION_POINTERS* exception)
{
    std::printf ("HOST_FILTER code=0x%08lX log_written=%d\n", (unsigned long)exception->ExceptionRecord->ExceptionCode,
                 logHoldsCrashLine() ? 1 : 0);
    std::fflush (stdout);
    ExitProcess (42);
}

LONG WINAPI secondHostFilter (EXCEPTION_POINTERS* exception)
{
    report ("SECOND_FILTER", "ran=1");
    return replacedBySecondFilter != nullptr ? replacedBySecondFilter (exception) : EXCEPTION_CONTINUE_SEARCH;
}

/** The process's filter, read the only way Windows allows: set and put back. */
LPTOP_LEVEL_EXCEPTION_FILTER currentFilter()
{
    const auto current = SetUnhandledExceptionFilter (&hostFilter);
    SetUnhandledExceptionFilter (current);
    return current;
}

[[noreturn]] void fault()
{
    report ("FAULT", "at=now");
    *static_cast<volatile int*> (nullptr) = 1;
    report ("FAULT", "survived=1");
    ExitProcess (3);
}

int fail (const char* what)
{
    report ("ERROR", what);
    return 2;
}
} // namespace

int main()
{
    int argc = 0;
    auto** argv = CommandLineToArgvW (GetCommandLineW(), &argc);

    if (argv == nullptr || argc != 4)
        return fail ("usage=\"varnix_crash_filter_host BUNDLE-DLL LOG-FILE fault|unload|over\"");

    const std::wstring module = argv[1];
    logFile = argv[2];
    const std::wstring mode = argv[3];

    SetUnhandledExceptionFilter (&hostFilter);

    auto library = LoadLibraryW (module.c_str());

    if (library == nullptr)
        return fail ("step=LoadLibraryW");

    using EntryFunction = bool (*)();
    using FactoryFunction = IPluginFactory* (*)();
    auto initDll = reinterpret_cast<EntryFunction> (reinterpret_cast<void*> (GetProcAddress (library, "InitDll")));
    auto exitDll = reinterpret_cast<EntryFunction> (reinterpret_cast<void*> (GetProcAddress (library, "ExitDll")));
    auto getFactory =
        reinterpret_cast<FactoryFunction> (reinterpret_cast<void*> (GetProcAddress (library, "GetPluginFactory")));

    if (initDll == nullptr || exitDll == nullptr || getFactory == nullptr || !initDll())
        return fail ("step=entry");

    auto* factory = getFactory();
    Vst::IComponent* component = nullptr;

    for (int32 i = 0; factory != nullptr && component == nullptr && i < factory->countClasses(); ++i)
    {
        PClassInfo info {};

        if (factory->getClassInfo (i, &info) == kResultOk && std::strcmp (info.category, kVstAudioEffectClass) == 0)
            factory->createInstance (info.cid, Vst::IComponent_iid, reinterpret_cast<void**> (&component));
    }

    if (component == nullptr || component->initialize (nullptr) != kResultOk)
        return fail ("step=instance");

    report ("FILTER", currentFilter() == &hostFilter ? "when=instance is=host" : "when=instance is=other");

    if (mode == L"fault")
        fault();

    if (mode == L"over")
    {
        replacedBySecondFilter = SetUnhandledExceptionFilter (&secondHostFilter);
        report ("SECOND_FILTER", replacedBySecondFilter != &hostFilter ? "over=plugin" : "over=host");
    }

    component->terminate();
    component->release();
    report ("FILTER", currentFilter() == &hostFilter ? "when=released is=host" : "when=released is=other");

    factory->release();
    exitDll();
    FreeLibrary (library);
    report ("FILTER", currentFilter() == &hostFilter ? "when=unloaded is=host" : "when=unloaded is=other");
    report ("MODULE", GetModuleHandleW (module.c_str()) != nullptr ? "when=unloaded is=loaded" : "when=unloaded is=gone");

    if (mode == L"over")
        fault();

    LocalFree (argv);
    return 0;
}
