#pragma once

// The crash hook the modules of ours in one process share. Each bundle's library links its
// own copy of platform/, and a host may load several of them at once (both VST3 editions,
// the LV2 and the VST3 bundle). They share one block of the process's own memory, never
// freed, which the first module makes and the others find through a mark the process
// alone holds (CrashHandlerWindows.cpp, CrashHandlerLinux.cpp): no other process can
// plant or change it, and a child a host forks has a copy of its own. So
//   - the process has one hook of ours at most, whichever module's: the first module with
//     a use installs its own over what the process had, the others only enter their
//     callback;
//   - when the module whose hook is installed loses its last use, the hook of another
//     module with uses takes its place, or what the process had before ours comes back when
//     none has uses, in whatever order modules come and go; only when another hook was set
//     over ours meanwhile does ours stay, in that hook's chain, and its module stays loaded;
//   - a crash is logged once, by the module whose code faulted, or by the first module with
//     a use when the fault lies in no module of ours.
// Only platform/ includes this header (and the test host that checks what another process
// can plant), so it needs nothing but the standard library.

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace platform
{
/** As CrashHandler.h declares it. */
using CrashCallback = void (*) (void* crashInfo);
} // namespace platform

namespace platform::system
{
/** A module of ours in the shared block. */
struct CrashModule
{
    std::atomic<std::uintptr_t> hook;       // the module's hook function; 0: a free entry
    std::atomic<std::uintptr_t> callback;   // its crash callback (CrashCallback)
    std::atomic<std::uintptr_t> codeBegin;  // its image
    std::atomic<std::uintptr_t> codeEnd;
};

/** The block the modules share. All zero is its empty state, as the system hands out fresh
    shared memory. The layout is fixed by layoutMark: a module of another layout (another
    version of the product) finds a mark that is not its own and keeps a block of its own. */
struct CrashHookBlock
{
    static constexpr std::uint64_t layoutMark = 0x5658484f4f4b3033ull;
    static constexpr int maxModules = 16;

    std::atomic<std::uint64_t> mark;
    std::atomic<int> lock;                      // held while a module joins or leaves, or the process forks
    std::atomic<std::uint64_t> forkHolder;      // the thread that holds it across a fork
    std::atomic<int> forkHolds;                 // how many modules' fork preparations hold it
    std::atomic<int> crashClaimed;              // the first crash's log is taken
    std::atomic<std::uintptr_t> installedHook;  // the hook of ours the process has, or 0
    CrashModule modules[maxModules];
    // What the process had before ours, in the system's form (a filter; the signals' actions).
    alignas (16) unsigned char previous[2048];
};

/** What the system file gives the shared logic. */
struct CrashHookSystem
{
    /** This module's hook function. */
    std::uintptr_t ownHook;
    /** This module's image. */
    std::uintptr_t codeBegin, codeEnd;
    /** Makes `replacement` the process's hook when the process's is `expected`: with
        expected 0 ours goes over whatever the process has, which is kept in the block; with
        replacement 0 what was kept comes back. False, with nothing changed, when the
        process's hook is not `expected`. */
    bool (*replaceHook) (CrashHookBlock& block, std::uintptr_t expected, std::uintptr_t replacement) noexcept;
};

/** The first use of this module: enters its callback, and installs its hook when the
    process has none of ours. */
void joinCrashHook (CrashHookBlock& block, const CrashHookSystem& system, CrashCallback callback) noexcept;

/** This module's last use is gone (or the module is unloaded): its callback leaves the block
    and, when its hook is the one installed, another module's hook with uses or the process's
    own takes its place. False when ours could not be taken out (another hook was set over
    it): the caller then keeps the module loaded, after this has returned (keeping a module
    loaded takes the system loader's lock, which a thread unloading another module of ours
    holds while it waits for the block). */
bool leaveCrashHook (CrashHookBlock& block, const CrashHookSystem& system) noexcept;

/** Around a fork: the block is held by the forking thread from before the fork until after
    it in both processes, so that the child's copy is never caught half changed (the thread
    that was changing it does not exist in the child). Each module of ours prepares for the
    fork on its own; the forking thread's holds nest. */
void holdCrashHookForFork (CrashHookBlock& block, std::uint64_t forkingThread) noexcept;
void releaseCrashHookAfterFork (CrashHookBlock& block) noexcept;

/** At a crash, in whichever module's hook runs: the first crash is logged once, by the
    callback of the module whose code holds the fault's address, else by the first module
    with a callback. No lock, nothing allocated. */
void logCrashOnce (CrashHookBlock& block, std::uintptr_t faultAddress, void* crashInfo) noexcept;
} // namespace platform::system
