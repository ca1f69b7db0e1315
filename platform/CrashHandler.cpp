/*
 * Counts this library's uses of the crash hook, and runs the block through which the modules of a
 * process share one hook. The first use taken calls system::installCrashHook and the last one
 * released system::removeCrashHook; on Linux these lead back to joinCrashHook and leaveCrashHook
 * below. Both change the block under its spin lock, while logCrashOnce runs in the crash itself
 * and reads it without.
 */
#include "platform/CrashHandler.h"

#include <juce_core/juce_core.h>

#include "platform/CrashHookShare.h"
#include "platform/EnvironmentVariables.h"
#include "platform/SystemCalls.h"

#include <atomic>
#include <mutex>
#include <thread>

namespace platform
{
namespace
{
    std::mutex installLock;
    bool installed = false; // guarded by installLock
    int uses = 0;           // guarded by installLock: installCrashHandler calls not yet given back
    // Copy of installed that isCrashHandlerInstalled can read without installLock.
    std::atomic<bool> installedFlag { false };
    std::atomic<bool> disabled { false };

    bool isDisabled()
    {
        return disabled.load() ||
               platform::getEnvironmentVariable (noCrashHandlerVariable).isNotEmpty();
    }
} // namespace

bool installCrashHandler (CrashCallback callback)
{
    if (callback == nullptr)
        return isCrashHandlerInstalled();

    const std::lock_guard<std::mutex> lock (installLock);

    if (!installed)
    {
        // Asked only while nothing is installed: once the hook is in, disabling does not stop
        // further uses from being taken.
        if (isDisabled())
            return false;

        system::installCrashHook (callback);
        installed = true;
        installedFlag = true;
    }

    ++uses;
    return true;
}

void releaseCrashHandler() noexcept
{
    const std::lock_guard<std::mutex> lock (installLock);

    // A release without a use returns before the decrement, so the count stays at 0. From 2 uses,
    // the first release leaves 1 and the hook stays; the second removes it.
    if (uses == 0 || --uses > 0)
        return;

    if (installed)
    {
        // Out of the process's hook, or kept in a chain set over it with the module kept
        // loaded: either way this module's callback has left, and a later use enters again.
        system::removeCrashHook();
        installed = false;
        installedFlag = false;
    }
}

bool isCrashHandlerInstalled() noexcept
{
    return installedFlag.load();
}

void setCrashHandlerDisabled (bool shouldBeDisabled) noexcept
{
    disabled = shouldBeDisabled;
}
} // namespace platform

namespace platform::system
{
namespace
{
    /** The block's lock: modules of ours join and leave rarely, and on whatever thread. */
    void acquire (CrashHookBlock& block) noexcept
    {
        while (block.lock.exchange (1, std::memory_order_acquire) != 0)
            std::this_thread::yield();
    }

    void release (CrashHookBlock& block) noexcept
    {
        block.lock.store (0, std::memory_order_release);
    }

    class BlockLock
    {
    public:
        explicit BlockLock (CrashHookBlock& blockToLock) noexcept : block (blockToLock) { acquire (block); }
        ~BlockLock() { release (block); }

    private:
        CrashHookBlock& block;
    };

    CrashModule* entryOf (CrashHookBlock& block, std::uintptr_t hook) noexcept
    {
        for (auto& module : block.modules)
            if (module.hook.load() == hook)
                return &module;

        return nullptr;
    }

    bool hasCallback (const CrashModule& module) noexcept
    {
        return module.hook.load() != 0 && module.callback.load() != 0;
    }
} // namespace

void joinCrashHook (CrashHookBlock& block, const CrashHookSystem& system, CrashCallback callback) noexcept
{
    const BlockLock lock (block);
    auto* entry = entryOf (block, system.ownHook);

    if (entry == nullptr)
        entry = entryOf (block, 0);

    if (entry != nullptr)
    {
        // The hook is written last: logCrashOnce skips a slot whose hook is 0, so a free slot is
        // not used before its range and callback are in.
        entry->codeBegin = system.codeBegin;
        entry->codeEnd = system.codeEnd;
        entry->callback = reinterpret_cast<std::uintptr_t> (callback);
        entry->hook = system.ownHook;
    }

    if (block.installedHook.load() == 0 && system.replaceHook (block, 0, system.ownHook))
    {
        block.crashClaimed = 0;
        block.installedHook = system.ownHook;
    }
}

bool leaveCrashHook (CrashHookBlock& block, const CrashHookSystem& system) noexcept
{
    const BlockLock lock (block);

    if (auto* entry = entryOf (block, system.ownHook))
    {
        entry->callback = 0;
        entry->hook = 0;
    }

    if (block.installedHook.load() != system.ownHook)
        return true;

    // Another module's hook takes over while it has uses: its code stays while they last.
    std::uintptr_t replacement = 0;

    for (auto& module : block.modules)
        if (hasCallback (module) && module.hook.load() != system.ownHook)
            replacement = replacement != 0 ? replacement : module.hook.load();

    // Only success changes installedHook. After a refusal it still names this module's hook, so a
    // later join fills a slot again without installing a second time.
    if (system.replaceHook (block, system.ownHook, replacement))
    {
        block.installedHook = replacement;
        return true;
    }

    // A hook set over ours calls ours in its chain: ours stays, forwarding, and so must its code.
    return false;
}

void holdCrashHookForFork (CrashHookBlock& block, std::uint64_t forkingThread) noexcept
{
    // The lock is not recursive, so a second hold by the forking thread is only counted. With two
    // modules forkHolds reaches 2, and the second release frees the lock.
    if (block.forkHolds.load() > 0 && block.forkHolder.load() == forkingThread)
    {
        ++block.forkHolds;
        return;
    }

    // Kept across the fork, so that the child does not start with a lock held by a thread it does
    // not have.
    acquire (block);
    block.forkHolder = forkingThread;
    block.forkHolds = 1;
}

void releaseCrashHookAfterFork (CrashHookBlock& block) noexcept
{
    if (block.forkHolds.load() <= 0 || --block.forkHolds > 0)
        return;

    block.forkHolder = 0;
    release (block);
}

void logCrashOnce (CrashHookBlock& block, std::uintptr_t faultAddress, void* crashInfo) noexcept
{
    // Claimed before the callback runs, so a second crash, even one inside the callback, logs
    // nothing.
    if (block.crashClaimed.exchange (1) != 0)
        return;

    std::uintptr_t chosen = 0;

    for (auto& module : block.modules)
        if (hasCallback (module) && faultAddress >= module.codeBegin.load() && faultAddress < module.codeEnd.load())
            chosen = module.callback.load();

    // Reached with chosen still 0 when the fault lies in no listed module's code: the first slot
    // with a callback logs it.
    for (auto& module : block.modules)
        if (chosen == 0 && hasCallback (module))
            chosen = module.callback.load();

    if (chosen != 0)
        reinterpret_cast<CrashCallback> (chosen) (crashInfo);
}
} // namespace platform::system
