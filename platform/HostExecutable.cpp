/*
 * Tries three sources in order for the host's path: the override, then the environment variable,
 * then the system layer, with one mutex guarding the override for its reader and both writers.
 */
#include "platform/HostExecutable.h"

#include "platform/EnvironmentVariables.h"
#include "platform/SystemCalls.h"

#include <mutex>
#include <optional>

namespace platform
{
namespace
{
    std::mutex executableOverrideLock;
    std::optional<juce::String> executableOverride; // guarded by executableOverrideLock
} // namespace

juce::String getHostExecutablePath()
{
    {
        const std::lock_guard<std::mutex> lock (executableOverrideLock);
        // Tests whether an override is set, not whether it has text, so an empty path also wins.
        if (executableOverride.has_value())
            return *executableOverride;
    }

    if (const auto path = platform::getEnvironmentVariable (hostExecutableVariable); path.isNotEmpty())
        return path;

    return system::hostExecutablePath();
}

void setHostExecutableOverride (const juce::String& path)
{
    const std::lock_guard<std::mutex> lock (executableOverrideLock);
    executableOverride = path;
}

void clearHostExecutableOverride()
{
    const std::lock_guard<std::mutex> lock (executableOverrideLock);
    executableOverride.reset();
}
} // namespace platform
