#include "platform/CrashHandler.h"

#include <juce_core/juce_core.h>

#include "platform/EnvironmentVariables.h"
#include "platform/SystemCalls.h"

#include <atomic>
#include <mutex>

namespace platform
{
namespace
{
    std::mutex installLock;
    bool installed = false; // guarded by installLock
    int uses = 0;           // guarded by installLock: installCrashHandler calls not yet given back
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

    if (uses == 0 || --uses > 0)
        return;

    if (installed && system::removeCrashHook())
    {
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
