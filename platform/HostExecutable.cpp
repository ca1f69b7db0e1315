#include "platform/HostExecutable.h"

#include <cstdlib>
#include <mutex>
#include <optional>

namespace platform
{
namespace
{
    std::mutex overrideLock;
    std::optional<juce::String> executableOverride; // guarded by overrideLock
} // namespace

juce::String getHostExecutablePath()
{
    {
        const std::lock_guard<std::mutex> lock (overrideLock);
        if (executableOverride.has_value())
            return *executableOverride;
    }

    if (const char* path = std::getenv (hostExecutableVariable); path != nullptr && *path != 0)
        return juce::String::fromUTF8 (path);

    return juce::File::getSpecialLocation (juce::File::hostApplicationPath).getFullPathName();
}

void setHostExecutableOverride (const juce::String& path)
{
    const std::lock_guard<std::mutex> lock (overrideLock);
    executableOverride = path;
}

void clearHostExecutableOverride()
{
    const std::lock_guard<std::mutex> lock (overrideLock);
    executableOverride.reset();
}
} // namespace platform
