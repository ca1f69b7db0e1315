/*
 * Opens documents and web addresses through the system layer and names the desktop folder, with
 * overrides that can stand in for the system. Both open calls go through callOverride and reach
 * the system only when it reports that no handler is set. The overrides share one mutex, which is
 * not held during handler or system calls.
 */
#include "platform/ShellOpen.h"

#include "platform/SystemCalls.h"

#include <mutex>
#include <optional>

namespace platform
{
namespace
{
    std::mutex shellOpenOverrideLock;
    ShellOpenOverride shellOverride;                // guarded by shellOpenOverrideLock
    std::optional<juce::String> desktopOverride;    // guarded by shellOpenOverrideLock

    // The handled flag tells a missing handler from one that returned false, so a played failure
    // does not fall through to the real system.
    bool callOverride (const juce::String& target, bool& handled)
    {
        ShellOpenOverride handler;
        {
            const std::lock_guard<std::mutex> lock (shellOpenOverrideLock);
            // Copied so that it can run outside the lock: a handler that sets or clears the
            // override would otherwise deadlock.
            handler = shellOverride;
        }
        handled = static_cast<bool> (handler);
        return handled ? handler (target) : false;
    }

    bool isWebAddress (const juce::String& address)
    {
        return address.startsWithIgnoreCase ("http://") || address.startsWithIgnoreCase ("https://");
    }
} // namespace

bool openDocument (const juce::File& document)
{
    bool handled = false;
    const auto result = callOverride (document.getFullPathName(), handled);
    if (handled)
        return result;

    // Checked after the override, so a handler also receives paths of files that do not exist.
    return document.existsAsFile() && system::openDocument (document);
}

bool openWebAddress (const juce::String& address)
{
    // The address comes from stored data: never hand anything but a web address to the
    // system's opener, which would also start local programs.
    if (!isWebAddress (address))
        return false;

    bool handled = false;
    const auto result = callOverride (address, handled);
    if (handled)
        return result;

    return system::openWebAddress (address);
}

void setShellOpenOverride (ShellOpenOverride handler)
{
    const std::lock_guard<std::mutex> lock (shellOpenOverrideLock);
    shellOverride = std::move (handler);
}

void clearShellOpenOverride()
{
    const std::lock_guard<std::mutex> lock (shellOpenOverrideLock);
    shellOverride = nullptr;
}

juce::String getDesktopFolder()
{
    {
        const std::lock_guard<std::mutex> lock (shellOpenOverrideLock);
        // An override is returned unchecked, even if empty; the system's answer must be an
        // existing absolute folder.
        if (desktopOverride.has_value())
            return *desktopOverride;
    }
    const auto folder = system::desktopFolder();
    return juce::File::isAbsolutePath (folder) && juce::File (folder).isDirectory() ? folder : juce::String();
}

void setDesktopFolderOverride (const juce::String& path)
{
    const std::lock_guard<std::mutex> lock (shellOpenOverrideLock);
    desktopOverride = path;
}

void clearDesktopFolderOverride()
{
    const std::lock_guard<std::mutex> lock (shellOpenOverrideLock);
    desktopOverride.reset();
}
} // namespace platform
