#include "platform/WindowSystemCalls.h"
#include "platform/WindowsCalls.h"

namespace platform::system
{
ForegroundOwner foregroundWindowOwner (const std::vector<std::uintptr_t>& ourWindows)
{
    const auto active = GetForegroundWindow();
    if (active == nullptr)
        return ForegroundOwner::none;

    // A host that runs its plug-ins in a process of its own embeds our windows in its
    // own top-level window: that window counts as ours too.
    for (const auto ours : ourWindows)
    {
        const auto window = reinterpret_cast<HWND> (ours);
        if (window != nullptr && (window == active || GetAncestor (window, GA_ROOT) == active))
            return ForegroundOwner::thisProcess;
    }

    DWORD processId = 0;
    GetWindowThreadProcessId (active, &processId);
    if (processId == 0)
        return ForegroundOwner::none; // gone since it was asked for

    return processId == GetCurrentProcessId() ? ForegroundOwner::thisProcess : ForegroundOwner::otherProcess;
}

bool isWindowHidden (std::uintptr_t nativeWindow)
{
    const auto window = reinterpret_cast<HWND> (nativeWindow);
    // IsWindowVisible is false too when an ancestor is hidden.
    return IsWindow (window) && ! IsWindowVisible (window);
}
bool getEmbeddingBorder (std::uintptr_t, int&, int&)
{
    return false; // no LV2 UI on Windows
}

bool fitTopLevelWindowToEmbedded (std::uintptr_t, int, int, int, int, int, int)
{
    return false; // no LV2 UI on Windows: VST3 hosts size their window to the editor themselves
}

bool bringWindowToForeground (std::uintptr_t nativeWindow)
{
    return SetForegroundWindow (reinterpret_cast<HWND> (nativeWindow)) != 0;
}
} // namespace platform::system
