// A Windows host with crash reporting of its own, as hosts have it: it sets its own
// unhandled-exception filter before it loads a plug-in, and checks what the plug-ins do to
// it. Built by the Windows tree, run under Wine by the bundle tests (WindowsBundleTests.cpp).
//
//   varnix_crash_filter_host DLL-A DLL-B LOG-A LOG-B STEP...
//
// Both DLLs may be loaded into the one process. Steps, X being A or B:
//   loadX    the module loaded (LoadLibraryW, InitDll, GetPluginFactory)
//   makeX    an audio-module instance made through the factory (createInstance, initialize)
//   freeX    the instance released (terminate, release)
//   unloadX  the module left (the factory released, ExitDll, FreeLibrary); then one line
//            "MODULE which=X is=loaded|gone"
//   over     a second filter of the host's set over the process's, which hands on to the
//            one it replaced ("SECOND_FILTER ran=1" when it runs)
//   fault    an access violation in the host's own code
//   faultX   X's instance handed a stream at an invalid address: a fault in X's code
//   windowX  X loaded and its instance made on a thread of the host's that then runs no
//            messages while this thread frees the instance and unloads X; then that thread
//            runs its messages (what the framework's hidden window left queued) and reports
//            "WINDOW pumped=1 left=<the framework's windows of that thread left>"
//   plantName  what another process could have made for the plug-ins before they load: a
//            file mapping named after this process holding a block of crash hooks whose
//            one callback is the host's ("PLANTED" when it runs)
//   plantEnv   the same block in this process's memory, named in the environment as a
//            parent process's would be (another process's id)
//   plantOwn   the environment naming this process but an address that is no block
// After each step one line "STEP name=<step> filter=host|other": whether the process's
// filter is the host's own. The host's filter reports "HOST_FILTER code=<code> calls=<n>
// lines_a=<n> lines_b=<n>" (the crash lines in each log file, read with plain calls) and ends
// the process with status 42; otherwise the status is 0 (2 on an error).
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <cwchar>
#include <new>
#include <string>

#include "platform/CrashHookShare.h"

// The SDK headers come from JUCE's copy and are not warning-clean.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wextra"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"
#include <pluginterfaces/base/ibstream.h>
#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#pragma GCC diagnostic pop

namespace
{
using namespace Steinberg;

std::wstring logFiles[2];
LONG filterCalls = 0;
LPTOP_LEVEL_EXCEPTION_FILTER replacedBySecondFilter = nullptr;

void report (const char* kind, const char* fields)
{
    std::printf ("%s %s\n", kind, fields);
    std::fflush (stdout);
}

/** The plug-in's crash lines in a log file (plain calls: the heap may be broken when a
    filter runs). */
int crashLinesIn (const std::wstring& logFile)
{
    const auto file = CreateFileW (logFile.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                   OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);

    if (file == INVALID_HANDLE_VALUE)
        return 0;

    static char content[65536];
    DWORD count = 0;
    const bool read = ReadFile (file, content, sizeof (content) - 1, &count, nullptr);
    CloseHandle (file);
    content[read ? count : 0] = 0;
    int lines = 0;

    for (const char* at = content; (at = std::strstr (at, "(ApplicationCrashHandler)")) != nullptr; ++at)
        ++lines;

    return lines;
}

LONG WINAPI hostFilter (EXCEPTION_POINTERS* exception)
{
    const auto calls = InterlockedIncrement (&filterCalls);
    std::printf ("HOST_FILTER code=0x%08lX calls=%ld lines_a=%d lines_b=%d\n",
                 (unsigned long)exception->ExceptionRecord->ExceptionCode, (long)calls, crashLinesIn (logFiles[0]),
                 crashLinesIn (logFiles[1]));
    std::fflush (stdout);
    ExitProcess (42);
}

LONG WINAPI secondHostFilter (EXCEPTION_POINTERS* exception)
{
    report ("SECOND_FILTER", "ran=1");
    return replacedBySecondFilter != nullptr ? replacedBySecondFilter (exception) : EXCEPTION_CONTINUE_SEARCH;
}

[[noreturn]] void fail (const char* what)
{
    report ("ERROR", what);
    ExitProcess (2);
}

/** A planted block of crash hooks: its one module is the host's, its code everywhere. */
void plantedCallback (void*)
{
    report ("PLANTED", "ran=1");
}

LONG WINAPI plantedHook (EXCEPTION_POINTERS*)
{
    report ("PLANTED", "hook=1");
    return EXCEPTION_CONTINUE_SEARCH;
}

void fillPlantedBlock (void* memory)
{
    using platform::system::CrashHookBlock;
    auto* block = new (memory) CrashHookBlock {};
    block->mark = CrashHookBlock::layoutMark;
    block->modules[0].hook = reinterpret_cast<std::uintptr_t> (&plantedHook);
    block->modules[0].callback = reinterpret_cast<std::uintptr_t> (&plantedCallback);
    block->modules[0].codeBegin = 0;
    block->modules[0].codeEnd = UINTPTR_MAX;
}

std::wstring hexDigits (unsigned long long value, int digits)
{
    std::wstring text;

    for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4)
        text += L"0123456789ABCDEF"[(value >> shift) & 0xf];

    return text;
}

void plant (const std::wstring& how)
{
    constexpr auto size = (DWORD)sizeof (platform::system::CrashHookBlock);

    if (how == L"plantName")
    {
        // Left open for the rest of the process, as a planting process would keep it.
        const auto name = L"Local\\VarnixCrashHook-" + hexDigits (GetCurrentProcessId(), 8);
        const auto mapping = CreateFileMappingW (INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, size, name.c_str());
        auto* view = mapping != nullptr ? MapViewOfFile (mapping, FILE_MAP_ALL_ACCESS, 0, 0, size) : nullptr;

        if (view == nullptr)
            fail ("step=plantName");

        fillPlantedBlock (view);
    }
    else if (how == L"plantEnv")
    {
        auto* memory = VirtualAlloc (nullptr, size, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);

        if (memory == nullptr)
            fail ("step=plantEnv");

        fillPlantedBlock (memory);
        const auto value = hexDigits (GetCurrentProcessId() + 4, 8) + L"-" + hexDigits (reinterpret_cast<std::uintptr_t> (memory), 16);
        SetEnvironmentVariableW (L"VARNIX_CRASH_HOOK_BLOCK", value.c_str());
    }
    else
    {
        static char notABlock[sizeof (platform::system::CrashHookBlock)];
        const auto value = hexDigits (GetCurrentProcessId(), 8) + L"-" + hexDigits (reinterpret_cast<std::uintptr_t> (notABlock), 16);
        SetEnvironmentVariableW (L"VARNIX_CRASH_HOOK_BLOCK", value.c_str());
    }
}

/** The process's filter, read the only way Windows allows: set and put back. */
LPTOP_LEVEL_EXCEPTION_FILTER currentFilter()
{
    const auto current = SetUnhandledExceptionFilter (&hostFilter);
    SetUnhandledExceptionFilter (current);
    return current;
}

struct Plugin
{
    std::wstring path;
    HMODULE library = nullptr;
    IPluginFactory* factory = nullptr;
    Vst::IComponent* component = nullptr;

    void load()
    {
        library = LoadLibraryW (path.c_str());

        if (library == nullptr)
            fail ("step=LoadLibraryW");

        auto initDll = reinterpret_cast<bool (*)()> (reinterpret_cast<void*> (GetProcAddress (library, "InitDll")));
        auto getFactory =
            reinterpret_cast<IPluginFactory* (*)()> (reinterpret_cast<void*> (GetProcAddress (library, "GetPluginFactory")));

        if (initDll == nullptr || getFactory == nullptr || !initDll() || (factory = getFactory()) == nullptr)
            fail ("step=entry");
    }

    void make()
    {
        for (int32 i = 0; component == nullptr && i < factory->countClasses(); ++i)
        {
            PClassInfo info {};

            if (factory->getClassInfo (i, &info) == kResultOk && std::strcmp (info.category, kVstAudioEffectClass) == 0)
                factory->createInstance (info.cid, Vst::IComponent_iid, reinterpret_cast<void**> (&component));
        }

        if (component == nullptr || component->initialize (nullptr) != kResultOk)
            fail ("step=instance");
    }

    void free()
    {
        component->terminate();
        component->release();
        component = nullptr;
    }

    void unload (const char* which)
    {
        factory->release();
        factory = nullptr;

        if (auto exitDll = reinterpret_cast<bool (*)()> (reinterpret_cast<void*> (GetProcAddress (library, "ExitDll"))))
            exitDll();

        FreeLibrary (library);
        library = nullptr;
        std::printf ("MODULE which=%s is=%s\n", which, GetModuleHandleW (path.c_str()) != nullptr ? "loaded" : "gone");
        std::fflush (stdout);
    }
};

/** The hidden-window case: the instance is made on a thread of the host's, which then runs no
    messages while this thread frees it and unloads the module, and only afterwards runs
    what was queued for its windows. */
struct WindowThread
{
    Plugin* plugin;
    HANDLE made = CreateEventW (nullptr, TRUE, FALSE, nullptr);
    HANDLE pump = CreateEventW (nullptr, TRUE, FALSE, nullptr);
    int windowsLeft = -1;

    /** Counts the framework's windows (its classes are named "JUCE_..."). */
    static BOOL CALLBACK countWindow (HWND window, LPARAM count)
    {
        wchar_t name[64] {};
        GetClassNameW (window, name, 63);

        if (std::wcsncmp (name, L"JUCE_", 5) == 0)
            ++*reinterpret_cast<int*> (count);

        return TRUE;
    }

    static DWORD WINAPI run (void* self)
    {
        auto& thread = *static_cast<WindowThread*> (self);
        thread.plugin->load();
        thread.plugin->make();
        SetEvent (thread.made);
        WaitForSingleObject (thread.pump, INFINITE);

        for (int round = 0; round < 20; ++round)
        {
            MSG message;

            while (PeekMessageW (&message, nullptr, 0, 0, PM_REMOVE))
            {
                TranslateMessage (&message);
                DispatchMessageW (&message);
            }

            Sleep (10);
        }

        int count = 0;
        EnumThreadWindows (GetCurrentThreadId(), &countWindow, reinterpret_cast<LPARAM> (&count));
        thread.windowsLeft = count;
        return 0;
    }
};

void runWindowCase (Plugin& plugin, const char* which)
{
    WindowThread thread { &plugin };
    const auto handle = CreateThread (nullptr, 0, &WindowThread::run, &thread, 0, nullptr);
    WaitForSingleObject (thread.made, INFINITE);
    plugin.free();
    plugin.unload (which);
    SetEvent (thread.pump);
    WaitForSingleObject (handle, INFINITE);
    CloseHandle (handle);
    std::printf ("WINDOW pumped=1 left=%d\n", thread.windowsLeft);
    std::fflush (stdout);
}
} // namespace

int main()
{
    int argc = 0;
    auto** argv = CommandLineToArgvW (GetCommandLineW(), &argc);

    if (argv == nullptr || argc < 6)
        fail ("usage=\"varnix_crash_filter_host DLL-A DLL-B LOG-A LOG-B STEP...\"");

    Plugin plugins[2];
    plugins[0].path = argv[1];
    plugins[1].path = argv[2];
    logFiles[0] = argv[3];
    logFiles[1] = argv[4];

    SetUnhandledExceptionFilter (&hostFilter);

    for (int i = 5; i < argc; ++i)
    {
        const std::wstring step = argv[i];
        const wchar_t last = step.empty() ? 0 : step.back();
        const int index = last == L'A' ? 0 : last == L'B' ? 1 : -1;
        const char* which = index == 0 ? "A" : "B";
        const auto verb = index >= 0 ? step.substr (0, step.size() - 1) : step;

        if (verb == L"load" && index >= 0)
            plugins[index].load();
        else if (verb == L"make" && index >= 0)
            plugins[index].make();
        else if (verb == L"free" && index >= 0)
            plugins[index].free();
        else if (verb == L"unload" && index >= 0)
            plugins[index].unload (which);
        else if (verb == L"window" && index >= 0)
            runWindowCase (plugins[index], which);
        else if (step == L"plantName" || step == L"plantEnv" || step == L"plantOwn")
            plant (step);
        else if (step == L"over")
        {
            replacedBySecondFilter = SetUnhandledExceptionFilter (&secondHostFilter);
            report ("SECOND_FILTER", replacedBySecondFilter != &hostFilter ? "over=plugin" : "over=host");
        }
        else if (step == L"fault")
        {
            report ("FAULT", "in=host");
            *static_cast<volatile int*> (nullptr) = 1;
            fail ("survived=1");
        }
        else if (verb == L"fault" && index >= 0)
        {
            report ("FAULT", "in=plugin");
            plugins[index].component->setState (reinterpret_cast<IBStream*> (0x10));
            fail ("survived=1");
        }
        else
            fail ("step=unknown");

        std::printf ("STEP name=%ls filter=%s\n", step.c_str(), currentFilter() == &hostFilter ? "host" : "other");
        std::fflush (stdout);
    }

    LocalFree (argv);
    return 0;
}
