#include "platform/SystemCalls.h"

#include "platform/CrashHookShare.h"
#include "platform/CrashLogPath.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <dlfcn.h>
#include <execinfo.h>
#include <fcntl.h>
#include <link.h>
#include <new>
#include <pthread.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <ucontext.h>
#include <unistd.h>

namespace platform::system
{
namespace
{
    // A plug-in is a guest in the host's process: the host (or its crash reporter) may
    // have handlers of its own for these signals. Ours logs and then calls whatever was
    // there before with the signal's own information and context, so the host's crash
    // report (which reads the fault from that context) and project recovery still run and
    // a crash the host causes is reported by the host too. The bundles' libraries of one
    // process share one set of handlers (CrashHookShare.h), found through a memory file of
    // the process, and what was there before ours comes back when the last of their
    // instances goes: lilv's hosts unload the library then, and a handler left pointing into
    // it would turn the host's next crash into a jump to nowhere.
    constexpr int crashSignals[] { SIGFPE, SIGILL, SIGSEGV, SIGBUS, SIGABRT, SIGSYS };
    constexpr int crashSignalCount = (int)(sizeof (crashSignals) / sizeof (crashSignals[0]));
    constexpr const char* blockFileName = "varnix-crash-hook-block";

    struct PreviousActions
    {
        struct sigaction actions[crashSignalCount];
    };

    static_assert (sizeof (PreviousActions) <= sizeof (CrashHookBlock::previous));

    /** What a crash hands the callback (and describeCrash reads). */
    struct SignalCrash
    {
        int signalNumber;
        const siginfo_t* info;
        const void* context;
    };

    CrashHookBlock localBlock; // when the shared one cannot be had
    std::atomic<CrashHookBlock*> sharedBlock { nullptr };
    std::atomic<bool> joined { false };

    PreviousActions& previousIn (CrashHookBlock& block) noexcept
    {
        return *reinterpret_cast<PreviousActions*> (block.previous);
    }

    int indexOf (int signalNumber) noexcept
    {
        for (int i = 0; i < crashSignalCount; ++i)
            if (crashSignals[i] == signalNumber)
                return i;

        return -1;
    }

    std::uintptr_t instructionAddress (const void* context) noexcept
    {
        if (context == nullptr)
            return 0;

        [[maybe_unused]] const auto* machine = &static_cast<const ucontext_t*> (context)->uc_mcontext;
#if defined(__x86_64__)
        return (std::uintptr_t)machine->gregs[REG_RIP];
#elif defined(__aarch64__)
        return (std::uintptr_t)machine->pc;
#else
        return 0;
#endif
    }

    /** Hands the signal to what the process had before ours, as the system would have. */
    void handOn (int signalNumber, siginfo_t* info, void* context, const struct sigaction& previous) noexcept
    {
        const bool withInfo = (previous.sa_flags & SA_SIGINFO) != 0;

        if (!withInfo && (previous.sa_handler == SIG_DFL || previous.sa_handler == SIG_IGN))
        {
            // The default action ends the process (an ignored crash signal would let a fault
            // run on). A fault returned from runs its instruction again and meets it; a signal
            // sent (kill, raise, abort) is sent again with its own information, delivered as
            // soon as this handler returns.
            struct sigaction defaultAction;
            std::memset (&defaultAction, 0, sizeof (defaultAction));
            defaultAction.sa_handler = SIG_DFL;
            sigemptyset (&defaultAction.sa_mask);
            ::sigaction (signalNumber, &defaultAction, nullptr);

            if (info == nullptr || info->si_code <= 0)
            {
                if (info == nullptr
                    || ::syscall (SYS_rt_tgsigqueueinfo, ::getpid(), ::syscall (SYS_gettid), signalNumber, info) != 0)
                    ::syscall (SYS_tgkill, ::getpid(), ::syscall (SYS_gettid), signalNumber);
            }

            return;
        }

        sigset_t before;
        ::pthread_sigmask (SIG_BLOCK, &previous.sa_mask, &before);

        if (withInfo)
            previous.sa_sigaction (signalNumber, info, context);
        else
            previous.sa_handler (signalNumber);

        ::pthread_sigmask (SIG_SETMASK, &before, nullptr);
    }

    void handleCrashSignal (int signalNumber, siginfo_t* info, void* context)
    {
        const auto savedErrno = errno;
        auto* block = sharedBlock.load();
        const auto index = indexOf (signalNumber);

        if (block == nullptr || index < 0)
        {
            // Never so while ours is installed; a fault must not run again for ever.
            ::signal (signalNumber, SIG_DFL);
            return;
        }

        const SignalCrash crash { signalNumber, info, context };
        logCrashOnce (*block, instructionAddress (context), const_cast<SignalCrash*> (&crash));

        const auto previous = previousIn (*block).actions[index];
        errno = savedErrno;
        handOn (signalNumber, info, context, previous);
    }

    struct sigaction ourAction (std::uintptr_t hook) noexcept
    {
        struct sigaction action;
        std::memset (&action, 0, sizeof (action));
        action.sa_sigaction = reinterpret_cast<void (*) (int, siginfo_t*, void*)> (hook);
        sigemptyset (&action.sa_mask);
        // On the host's alternate stack if it set one up (a stack overflow leaves no room
        // on the thread's own stack).
        action.sa_flags = SA_SIGINFO | SA_ONSTACK;
        return action;
    }

    bool replaceActions (CrashHookBlock& block, std::uintptr_t expected, std::uintptr_t replacement) noexcept
    {
        auto& previous = previousIn (block);
        const auto ours = ourAction (replacement);

        if (expected == 0)
        {
            for (int i = 0; i < crashSignalCount; ++i)
                ::sigaction (crashSignals[i], &ours, &previous.actions[i]);

            return true;
        }

        // Each signal's action is exchanged in one call, so that a handler another thread sets
        // meanwhile is never overwritten: one that is not the expected one is put back, with
        // the signals already exchanged, and ours stays.
        struct sigaction replaced[crashSignalCount];

        for (int i = 0; i < crashSignalCount; ++i)
        {
            const bool exchanged =
                ::sigaction (crashSignals[i], replacement != 0 ? &ours : &previous.actions[i], &replaced[i]) == 0;

            if (exchanged && (replaced[i].sa_flags & SA_SIGINFO) != 0
                && reinterpret_cast<std::uintptr_t> (replaced[i].sa_sigaction) == expected)
                continue;

            for (int undo = exchanged ? i : i - 1; undo >= 0; --undo)
                ::sigaction (crashSignals[undo], &replaced[undo], nullptr);

            return false;
        }

        return true;
    }

    void keepModuleLoaded() noexcept
    {
        Dl_info info {};

        if (::dladdr (reinterpret_cast<void*> (&handleCrashSignal), &info) != 0 && info.dli_fname != nullptr)
            ::dlopen (info.dli_fname, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
    }

    /** The extent of the loaded object that holds this code: its loaded segments. */
    int findOwnImage (dl_phdr_info* object, std::size_t, void* data)
    {
        auto* system = static_cast<CrashHookSystem*> (data);
        const auto own = reinterpret_cast<std::uintptr_t> (&handleCrashSignal);
        std::uintptr_t begin = UINTPTR_MAX, end = 0;
        bool holdsOwn = false;

        for (int i = 0; i < object->dlpi_phnum; ++i)
        {
            const auto& segment = object->dlpi_phdr[i];

            if (segment.p_type != PT_LOAD)
                continue;

            const auto first = (std::uintptr_t)(object->dlpi_addr + segment.p_vaddr);
            const auto last = first + (std::uintptr_t)segment.p_memsz;
            begin = std::min (begin, first);
            end = std::max (end, last);
            holdsOwn = holdsOwn || (own >= first && own < last);
        }

        if (!holdsOwn)
            return 0;

        system->codeBegin = begin;
        system->codeEnd = end;
        return 1;
    }

    CrashHookSystem thisSystem() noexcept
    {
        CrashHookSystem system {};
        system.ownHook = reinterpret_cast<std::uintptr_t> (&handleCrashSignal);
        system.replaceHook = &replaceActions;
        ::dl_iterate_phdr (&findOwnImage, &system);
        return system;
    }

    /** The process's memory file that names the block, if a module of ours made one. */
    int findBlockFile() noexcept
    {
        auto* folder = ::opendir ("/proc/self/fd");

        if (folder == nullptr)
            return -1;

        int found = -1;
        const auto nameLength = std::strlen (blockFileName);

        while (auto* entry = ::readdir (folder))
        {
            char path[300], target[128];
            std::snprintf (path, sizeof (path), "/proc/self/fd/%s", entry->d_name);
            const auto length = ::readlink (path, target, sizeof (target) - 1);

            if (length <= 0)
                continue;

            target[length] = 0;

            if (std::strncmp (target, "/memfd:", 7) == 0 && std::strncmp (target + 7, blockFileName, nameLength) == 0
                && (target[7 + nameLength] == 0 || target[7 + nameLength] == ' '))
            {
                found = std::atoi (entry->d_name);
                break;
            }
        }

        ::closedir (folder);
        return found;
    }

    /** What the memory file holds: where the block is in the process. */
    struct BlockName
    {
        std::uint64_t mark;
        std::uint64_t address;
    };

    /** The block itself is the process's private memory, never freed (a module may find its
        address as long as the process lives): a child the process forks has a copy of its
        own at the same address, which its modules go on with. The memory file is only
        written once, by the module that makes the block, and read by the others. */
    CrashHookBlock* findOrMakeBlock() noexcept
    {
        BlockName name {};
        const auto found = findBlockFile();

        if (found >= 0)
        {
            // The block must be memory of this process that holds the mark (mincore fails for
            // an address with nothing mapped).
            unsigned char resident = 0;
            const auto page = (std::uintptr_t)::sysconf (_SC_PAGESIZE);

            if (::pread (found, &name, sizeof (name), 0) == (ssize_t)sizeof (name)
                && name.mark == CrashHookBlock::layoutMark && name.address != 0 && page != 0
                && name.address % page == 0
                && ::mincore (reinterpret_cast<void*> (name.address), sizeof (CrashHookBlock), &resident) == 0
                && reinterpret_cast<CrashHookBlock*> (name.address)->mark.load() == CrashHookBlock::layoutMark)
                return reinterpret_cast<CrashHookBlock*> (name.address);

            return nullptr;
        }

        auto* memory = ::mmap (nullptr, sizeof (CrashHookBlock), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);

        if (memory == MAP_FAILED)
            return nullptr;

        auto* block = new (memory) CrashHookBlock {};
        block->mark = CrashHookBlock::layoutMark;
        name = { CrashHookBlock::layoutMark, reinterpret_cast<std::uintptr_t> (block) };
        const auto descriptor = ::memfd_create (blockFileName, MFD_CLOEXEC);

        if (descriptor >= 0 && ::pwrite (descriptor, &name, sizeof (name), 0) == (ssize_t)sizeof (name))
            return block;

        if (descriptor >= 0)
            ::close (descriptor);

        ::munmap (memory, sizeof (CrashHookBlock));
        return nullptr;
    }

    /** Runs while the dynamic loader's list lock is held (dl_iterate_phdr takes it for its
        callbacks): two modules of ours never make two blocks at once. */
    int findOrMakeBlockLocked (dl_phdr_info*, std::size_t, void* result)
    {
        *static_cast<CrashHookBlock**> (result) = findOrMakeBlock();
        return 1;
    }

    std::uint64_t thisThread() noexcept
    {
        return (std::uint64_t)::syscall (SYS_gettid);
    }

    void holdForFork() noexcept
    {
        holdCrashHookForFork (*sharedBlock.load(), thisThread());
    }

    void releaseAfterFork() noexcept
    {
        releaseCrashHookAfterFork (*sharedBlock.load());
    }

    /** The process's shared block, found or made at this module's first need. */
    CrashHookBlock& openBlock() noexcept
    {
        if (auto* block = sharedBlock.load())
            return *block;

        CrashHookBlock* block = nullptr;
        ::dl_iterate_phdr (&findOrMakeBlockLocked, &block);
        sharedBlock = block != nullptr ? block : &localBlock;

        // Undone by the C library when this module is unloaded.
        ::pthread_atfork (&holdForFork, &releaseAfterFork, &releaseAfterFork);
        return *sharedBlock.load();
    }

    /** The library's own end (dlclose, or the process's end): its static objects are
        destroyed before its code goes. */
    struct LeaveOnUnload
    {
        ~LeaveOnUnload()
        {
            if (joined.exchange (false))
                removeCrashHook();
        }
    } leaveOnUnload;
} // namespace

void installCrashHook (CrashCallback callback)
{
    // The first stack walk loads the unwinder, which allocates: done here, not at a crash.
    void* frames[4];
    ::backtrace (frames, 4);

    joinCrashHook (openBlock(), thisSystem(), callback);
    joined = true;
}

bool removeCrashHook() noexcept
{
    joined = false;

    if (leaveCrashHook (openBlock(), thisSystem()))
        return true;

    keepModuleLoaded();
    return false;
}
} // namespace platform::system

namespace platform
{
namespace
{
    // The crash's text: the signal, where it struck and the frames, on one line; a deep
    // stack is cut.
    char crashText[8192];

    system::CrashLogPath<char, 4096> crashLogPath;

    struct TextOut
    {
        char* out;
        char* end;

        void text (const char* t) noexcept
        {
            while (*t != 0 && out < end)
                *out++ = *t++;
        }

        void number (unsigned long long value, unsigned base) noexcept
        {
            char digits[24];
            int count = 0;

            do
            {
                digits[count++] = "0123456789abcdef"[value % base];
                value /= base;
            } while (value != 0);

            if (base == 16)
                text ("0x");

            while (count > 0 && out < end)
                *out++ = digits[--count];
        }
    };

    const char* signalName (int signalNumber) noexcept
    {
        switch (signalNumber)
        {
            case SIGFPE: return "SIGFPE";
            case SIGILL: return "SIGILL";
            case SIGSEGV: return "SIGSEGV";
            case SIGBUS: return "SIGBUS";
            case SIGABRT: return "SIGABRT";
            case SIGSYS: return "SIGSYS";
            default: return "signal";
        }
    }

    /** The loaded object an address lies in, from the loader's list read without its lock
        (a crash may have struck while a thread holds it): the one loaded highest below. */
    void appendFrame (TextOut& out, std::uintptr_t address) noexcept
    {
        const link_map* best = nullptr;

        for (auto* object = _r_debug.r_map; object != nullptr; object = object->l_next)
            if ((std::uintptr_t)object->l_addr <= address && (best == nullptr || object->l_addr > best->l_addr))
                best = object;

        if (best == nullptr)
        {
            out.number (address, 16);
            return;
        }

        const char* name = best->l_name != nullptr && best->l_name[0] != 0 ? best->l_name : program_invocation_name;
        const char* base = name;

        for (const char* c = name; *c != 0; ++c)
            if (*c == '/')
                base = c + 1;

        out.text (base);
        out.text ("+");
        out.number (address - (std::uintptr_t)best->l_addr, 16);
    }
} // namespace

const char* describeCrash (void* crashInfo) noexcept
{
    // Nothing allocated and no lock taken: the crash may have struck inside malloc.
    TextOut out { crashText, crashText + sizeof (crashText) - 1 };
    const auto* crash = static_cast<const system::SignalCrash*> (crashInfo);

    if (crash != nullptr)
    {
        out.text ("signal ");
        out.number ((unsigned)crash->signalNumber, 10);
        out.text (" (");
        out.text (signalName (crash->signalNumber));
        out.text (")");

        if (const auto at = system::instructionAddress (crash->context))
        {
            out.text (" at ");
            appendFrame (out, at);
        }

        if (crash->info != nullptr && crash->signalNumber != SIGABRT)
        {
            out.text (" address ");
            out.number ((std::uintptr_t)crash->info->si_addr, 16);
        }

        out.text (";");
    }
    else
    {
        out.text ("crash;");
    }

    void* frames[64];
    const auto count = ::backtrace (frames, 64);
    out.text (" frames:");

    for (int i = 0; i < count; ++i)
    {
        out.text (" ");
        appendFrame (out, (std::uintptr_t)frames[i]);
    }

    *out.out = 0;
    return crashText;
}

void setCrashLogFile (const juce::String& path)
{
    crashLogPath.set (path.toRawUTF8());
}

bool appendToCrashLogFile (const char* bytes, std::size_t numBytes) noexcept
{
    const auto* path = crashLogPath.get();

    if (path == nullptr)
        return false;

    const int descriptor = ::open (path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);

    if (descriptor < 0)
        return false;

    bool written = true;

    while (numBytes > 0)
    {
        const auto count = ::write (descriptor, bytes, numBytes);

        if (count < 0 && errno == EINTR)
            continue;

        if (count <= 0)
        {
            written = false;
            break;
        }

        bytes += count;
        numBytes -= (std::size_t)count;
    }

    ::fsync (descriptor);
    ::close (descriptor);
    return written;
}

CrashTime localCrashTime (std::int64_t millisSince1970) noexcept
{
    const auto seconds = (std::time_t)(millisSince1970 / 1000);
    std::tm fields {};
    CrashTime time;

    if (::localtime_r (&seconds, &fields) != nullptr)
        time = { fields.tm_year + 1900, fields.tm_mon + 1, fields.tm_mday, fields.tm_hour, fields.tm_min, fields.tm_sec };

    return time;
}
} // namespace platform
