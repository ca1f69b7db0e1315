// A Linux host with crash handling of its own, as hosts have it: it sets its own handlers
// of the crash signals before it loads a plug-in, and checks what the plug-ins do to them.
// It loads the LV2 library and a VST3 library as a host does (dlopen, the formats' entry
// points), makes and frees instances, unloads and faults in the order it is given; the
// bundle tests run it (tests/bundle/GuestCrashTests.cpp).
//
//   varnix_fault_host LV2-LIBRARY VST3-LIBRARY LOG-A LOG-B STEP...
//
// Steps: loadL loadV (the library loaded, its entry points called), makeL makeV (an
// instance), freeL freeV (the instance freed), unloadL unloadV (the library left and
// closed), fault (an invalid write in the host's own code), faultV (the VST3 component
// handed a stream at an invalid address: a fault in the plug-in's code), forkExit (a child
// forked without exec that ends with exit(), which runs the loaded libraries' own ends, as
// a host's helper child may), forkFault (a forked child that faults in the host's code);
// after a fork step the parent waits for the child and prints "CHILD status=<n>". After
// each step one line "STEP name=<step> handler=host|other": whether the process's SIGSEGV
// handler is the host's own. The host's handler prints "HOST_HANDLER signal=<n> calls=<n>
// same_info=<0|1> lines_a=<n> lines_b=<n>" (the crash lines in each log file, read with
// plain calls; "CHILD_HANDLER" in a forked child) and ends the process with status 42.
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <utility>

#include <lv2/buf-size/buf-size.h>
#include <lv2/core/lv2.h>
#include <lv2/options/options.h>
#include <lv2/urid/urid.h>

// The SDK headers come from JUCE's copy and are not warning-clean.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wextra"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"
#pragma GCC diagnostic ignored "-Wshadow"
#include <pluginterfaces/base/ibstream.h>
#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#pragma GCC diagnostic pop

namespace
{
using namespace Steinberg;

const char* logs[2] {};
std::atomic<int> handlerCalls { 0 };
void* volatile expectedFaultAddress = nullptr;
bool inChild = false;

int countCrashLines (const char* path)
{
    static char content[1 << 16];
    const int file = ::open (path, O_RDONLY);

    if (file < 0)
        return 0;

    const auto got = ::read (file, content, sizeof (content) - 1);
    ::close (file);
    content[got > 0 ? got : 0] = 0;
    int count = 0;

    for (const char* at = content; (at = std::strstr (at, "(ApplicationCrashHandler)")) != nullptr; ++at)
        ++count;

    return count;
}

void hostHandler (int signalNumber, siginfo_t* info, void*)
{
    const int calls = ++handlerCalls;
    const bool sameInfo = info != nullptr && (expectedFaultAddress == nullptr || info->si_addr == expectedFaultAddress);
    char line[256];
    const int length = std::snprintf (line, sizeof (line), "%s signal=%d calls=%d same_info=%d lines_a=%d lines_b=%d\n",
                                      inChild ? "CHILD_HANDLER" : "HOST_HANDLER", signalNumber, calls, sameInfo ? 1 : 0, countCrashLines (logs[0]),
                                      countCrashLines (logs[1]));
    [[maybe_unused]] const auto written = ::write (1, line, (size_t)length);
    ::_exit (42);
}

bool hostHandlerIsTheProcesss()
{
    struct sigaction current;
    ::sigaction (SIGSEGV, nullptr, &current);
    return (current.sa_flags & SA_SIGINFO) != 0 && current.sa_sigaction == hostHandler;
}

[[noreturn]] void fail (const char* what)
{
    std::printf ("ERROR step=%s\n", what);
    std::fflush (stdout);
    std::_Exit (2);
}

// The features JUCE's LV2 client asks for: a URID map and the maximum block length.
std::map<std::string, LV2_URID> uris;

LV2_URID mapUri (LV2_URID_Map_Handle, const char* uri)
{
    const auto found = uris.find (uri);
    return found != uris.end() ? found->second : (uris[uri] = (LV2_URID)uris.size() + 1);
}

struct Lv2Side
{
    void* library = nullptr;
    const LV2_Descriptor* descriptor = nullptr;
    LV2_Handle instance = nullptr;
    std::string bundle;
};

struct Vst3Side
{
    void* library = nullptr;
    IPluginFactory* factory = nullptr;
    Vst::IComponent* component = nullptr;
};

void loadLv2 (Lv2Side& side, const std::string& path)
{
    side.library = ::dlopen (path.c_str(), RTLD_NOW | RTLD_LOCAL);
    auto entry = side.library != nullptr ? reinterpret_cast<const LV2_Descriptor* (*) (uint32_t)> (
                                               ::dlsym (side.library, "lv2_descriptor"))
                                         : nullptr;
    side.descriptor = entry != nullptr ? entry (0) : nullptr;

    if (side.descriptor == nullptr)
        fail ("loadL");

    side.bundle = path.substr (0, path.rfind ('/') + 1);
}

void makeLv2 (Lv2Side& side)
{
    static LV2_URID_Map map { nullptr, mapUri };
    static int32_t maxBlock = 512;
    static LV2_Options_Option options[2] {};
    options[0] = { LV2_OPTIONS_INSTANCE, 0, mapUri (nullptr, LV2_BUF_SIZE__maxBlockLength), sizeof (maxBlock),
                   mapUri (nullptr, "http://lv2plug.in/ns/ext/atom#Int"), &maxBlock };
    static LV2_Feature mapFeature { LV2_URID__map, &map };
    static LV2_Feature boundedFeature { LV2_BUF_SIZE__boundedBlockLength, nullptr };
    static LV2_Feature optionsFeature { LV2_OPTIONS__options, options };
    static const LV2_Feature* features[] { &mapFeature, &boundedFeature, &optionsFeature, nullptr };

    side.instance = side.descriptor->instantiate (side.descriptor, 48000.0, side.bundle.c_str(), features);

    if (side.instance == nullptr)
        fail ("makeL");
}

void loadVst3 (Vst3Side& side, const std::string& path)
{
    side.library = ::dlopen (path.c_str(), RTLD_NOW | RTLD_LOCAL);

    if (side.library == nullptr)
        fail ("loadV");

    auto moduleEntry = reinterpret_cast<bool (*) (void*)> (::dlsym (side.library, "ModuleEntry"));
    auto getFactory = reinterpret_cast<IPluginFactory* (*)()> (::dlsym (side.library, "GetPluginFactory"));

    if (moduleEntry == nullptr || getFactory == nullptr || !moduleEntry (side.library)
        || (side.factory = getFactory()) == nullptr)
        fail ("loadV");
}

void makeVst3 (Vst3Side& side)
{
    for (int32 i = 0; side.component == nullptr && i < side.factory->countClasses(); ++i)
    {
        PClassInfo info {};

        if (side.factory->getClassInfo (i, &info) == kResultOk && std::strcmp (info.category, kVstAudioEffectClass) == 0)
            side.factory->createInstance (info.cid, Vst::IComponent_iid, reinterpret_cast<void**> (&side.component));
    }

    if (side.component == nullptr || side.component->initialize (nullptr) != kResultOk)
        fail ("makeV");
}

[[noreturn]] void faultInTheHost()
{
    std::printf ("FAULT in=host\n");
    std::fflush (stdout);
    auto* nowhere = reinterpret_cast<volatile int*> (0x10);
    expectedFaultAddress = const_cast<int*> (nowhere);
    *nowhere = 1;
    fail ("survived");
}

void unloadVst3 (Vst3Side& side)
{
    side.factory->release();
    side.factory = nullptr;

    if (auto moduleExit = reinterpret_cast<bool (*)()> (::dlsym (side.library, "ModuleExit")))
        moduleExit();

    ::dlclose (side.library);
    side.library = nullptr;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc < 5)
        fail ("usage: varnix_fault_host LV2-LIBRARY VST3-LIBRARY LOG-A LOG-B STEP...");

    logs[0] = argv[3];
    logs[1] = argv[4];

    struct sigaction action;
    std::memset (&action, 0, sizeof (action));
    sigemptyset (&action.sa_mask);
    action.sa_sigaction = hostHandler;
    action.sa_flags = SA_SIGINFO;

    for (const int signalNumber : { SIGSEGV, SIGBUS, SIGABRT, SIGFPE, SIGILL, SIGSYS })
        ::sigaction (signalNumber, &action, nullptr);

    Lv2Side lv2;
    Vst3Side vst3;

    for (int i = 5; i < argc; ++i)
    {
        const std::string step = argv[i];

        if (step == "loadL")
            loadLv2 (lv2, argv[1]);
        else if (step == "loadV")
            loadVst3 (vst3, argv[2]);
        else if (step == "makeL")
            makeLv2 (lv2);
        else if (step == "makeV")
            makeVst3 (vst3);
        else if (step == "freeL")
            lv2.descriptor->cleanup (std::exchange (lv2.instance, nullptr));
        else if (step == "freeV")
        {
            vst3.component->terminate();
            vst3.component->release();
            vst3.component = nullptr;
        }
        else if (step == "unloadL")
        {
            ::dlclose (lv2.library);
            lv2 = {};
        }
        else if (step == "unloadV")
            unloadVst3 (vst3);
        else if (step == "fault")
            faultInTheHost();
        else if (step == "forkExit" || step == "forkFault")
        {
            std::fflush (stdout);
            const auto child = ::fork();

            if (child < 0)
                fail ("fork");

            if (child == 0)
            {
                inChild = true;

                if (step == "forkFault")
                    faultInTheHost();

                std::exit (0);
            }

            int status = 0;
            ::waitpid (child, &status, 0);
            std::printf ("CHILD status=%d\n", WIFEXITED (status) ? WEXITSTATUS (status) : 128 + WTERMSIG (status));
        }
        else if (step == "faultV")
        {
            std::printf ("FAULT in=plugin\n");
            std::fflush (stdout);
            vst3.component->setState (reinterpret_cast<IBStream*> (0x10));
            fail ("survived");
        }
        else
            fail (step.c_str());

        std::printf ("STEP name=%s handler=%s\n", step.c_str(), hostHandlerIsTheProcesss() ? "host" : "other");
        std::fflush (stdout);
    }

    return 0;
}
