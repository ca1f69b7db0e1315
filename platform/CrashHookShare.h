#pragma once

// The crash hook the modules of ours in one process share. Each bundle's library links its
// own copy of platform/, and a host may load several of them at once (both VST3 editions,
// the LV2 and the VST3 bundle). They share one block of memory per process, which each
// finds by the system's own naming (CrashHandlerWindows.cpp, CrashHandlerLinux.cpp), so that
//   - the process has one hook of ours at most, whichever module's: the first module with
//     a use installs its own over what the process had, the others only enter their
//     callback;
//   - when the module whose hook is installed loses its last use, the hook of another
//     module with uses takes its place, or what the process had before ours comes back when
//     none has uses, in whatever order modules come and go; only when another hook was set
//     over ours meanwhile does ours stay, in that hook's chain, and its module stays loaded;
//   - a crash is logged once, by the module whose code faulted, or by the first module with
//     a use when the fault lies in no module of ours.
// Only platform/ includes this header.

#include "platform/CrashHandler.h"

#include <atomic>
#include <cstddef>
#include <cstdint>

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
    static constexpr std::uint64_t layoutMark = 0x5658484f4f4b3032ull;
    static constexpr int maxModules = 16;

    std::atomic<std::uint64_t> mark;
    std::atomic<int> lock;                      // held while a module joins or leaves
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
    /** Keeps this module loaded for the rest of the process. */
    void (*keepModuleLoaded)() noexcept;
};

/** The first use of this module: enters its callback, and installs its hook when the
    process has none of ours. */
void joinCrashHook (CrashHookBlock& block, const CrashHookSystem& system, CrashCallback callback) noexcept;

/** This module's last use is gone (or the module is unloaded): its callback leaves the block
    and, when its hook is the one installed, another module's hook with uses or the process's
    own takes its place. False when ours could not be taken out (another hook was set over
    it): the module is then kept loaded. */
bool leaveCrashHook (CrashHookBlock& block, const CrashHookSystem& system) noexcept;

/** At a crash, in whichever module's hook runs: the first crash is logged once, by the
    callback of the module whose code holds the fault's address, else by the first module
    with a callback. No lock, nothing allocated. */
void logCrashOnce (CrashHookBlock& block, std::uintptr_t faultAddress, void* crashInfo) noexcept;
} // namespace platform::system
