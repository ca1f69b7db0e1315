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

    if (installed)
        return true;

    if (isDisabled())
        return false;

    system::installCrashHook (callback);
    installed = true;
    installedFlag = true;
    return true;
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
