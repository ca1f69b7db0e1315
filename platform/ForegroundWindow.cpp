/*
 * Passes window questions and requests to the system layer, once the cases that need no system
 * call are settled. Two atomic ints, -1 while unset, can replace the foreground and hidden
 * answers; the other calls have no override. A zero handle is answered with false and does not
 * reach the system layer.
 */
#include "platform/ForegroundWindow.h"

#include "platform/WindowSystemCalls.h"

#include <atomic>

namespace platform
{
namespace
{
    // -1: no override; else the ForegroundOwner value. Written by tests, read by any thread.
    std::atomic<int> ownerOverride { -1 };
    // -1: no override; else 0 (shown) or 1 (hidden).
    std::atomic<int> hiddenOverride { -1 };
} // namespace

ForegroundOwner getForegroundWindowOwner (const std::vector<std::uintptr_t>& ourWindows)
{
    const auto overridden = ownerOverride.load();
    // ForegroundOwner::none is 0 and a valid override, so only a negative value counts as unset.
    if (overridden >= 0)
        return (ForegroundOwner) overridden;

    return system::foregroundWindowOwner (ourWindows);
}

bool bringWindowToForeground (std::uintptr_t nativeWindow)
{
    return nativeWindow != 0 && system::bringWindowToForeground (nativeWindow);
}

void setForegroundOwnerOverride (ForegroundOwner owner)
{
    ownerOverride.store ((int) owner);
}

void clearForegroundOwnerOverride()
{
    ownerOverride.store (-1);
}

bool isWindowHidden (std::uintptr_t nativeWindow)
{
    const auto overridden = hiddenOverride.load();
    // Tested before the handle, so an override of hidden answers true even for window 0.
    if (overridden >= 0)
        return overridden == 1;

    return nativeWindow != 0 && system::isWindowHidden (nativeWindow);
}

bool getEmbeddingBorder (std::uintptr_t nativeWindow, int& width, int& height)
{
    // For window 0 the call is skipped, and width and height keep the caller's values.
    return nativeWindow != 0 && system::getEmbeddingBorder (nativeWindow, width, height);
}

bool fitTopLevelWindowToEmbedded (std::uintptr_t nativeWindow, int width, int height, int borderWidth,
                                  int borderHeight, int onlyFromWidth, int onlyFromHeight)
{
    return nativeWindow != 0
           && system::fitTopLevelWindowToEmbedded (nativeWindow, width, height, borderWidth, borderHeight,
                                                   onlyFromWidth, onlyFromHeight);
}

void setWindowHiddenOverride (bool hidden)
{
    hiddenOverride.store (hidden ? 1 : 0);
}

void clearWindowHiddenOverride()
{
    hiddenOverride.store (-1);
}
} // namespace platform
