#pragma once

#include <cstdint>
#include <vector>

namespace platform
{
/** Whose window the user is working in: the answer to "is another application's window in
    front of ours?", which closes an open popup box when the user switches away. */
enum class ForegroundOwner
{
    none,         // the window system reports no foreground window, or cannot tell its owner
    thisProcess,  // one of ours: owned by this process, or holding one of our windows
    otherProcess, // another application's window is in front
};

/** Asks the window system which window has the user's attention and who owns it.

    On Windows this is the process of the foreground window (GetForegroundWindow,
    GetWindowThreadProcessId) against ours (GetCurrentProcessId). On X11 it is the root
    window's _NET_ACTIVE_WINDOW (set by every current window manager) and that window's
    _NET_WM_PID. A host that runs its plug-ins in a process of its own embeds our windows in
    its own top-level window, so the active window also counts as ours when it is, or holds,
    one of the native windows given (X11 window ids or HWNDs of our peers).

    Without a window manager, a display or libxcb the answer is none. The X connection is
    opened on first use and kept; safe to call from any thread. A test override set with
    setForegroundOwnerOverride() wins. */
ForegroundOwner getForegroundWindowOwner (const std::vector<std::uintptr_t>& ourWindows = {});

/** Makes getForegroundWindowOwner() return the given answer until cleared. For tests only. */
void setForegroundOwnerOverride (ForegroundOwner owner);

/** Makes a program's own top-level window (an HWND) the one the user works in, the keyboard's
    input its (Windows: SetForegroundWindow), for a program's window as it first shows: the
    framework shows a window without activating it and then only brings it to the top, which
    makes it active within its own thread but leaves the system's keys (Alt+F4, Tab, Return)
    with the window that had them (Wine then does not take a click on the window as a reason to
    activate it either). X11: nothing, the window manager decides (false). */
bool bringWindowToForeground (std::uintptr_t nativeWindow);
void clearForegroundOwnerOverride();

/** Whether the window system keeps the native window (an X11 window id or HWND of one of
    our peers) out of sight because the window or one of its ancestors is hidden: a host
    that hides its plug-in window instead of deleting the editor leaves ours unviewable. On
    X11 that is the window's map state (not IsViewable), on Windows IsWindowVisible. False
    while it is shown, and whenever the window system cannot tell (no display, a gone
    window). Safe to call from any thread; a test override wins. */
bool isWindowHidden (std::uintptr_t nativeWindow);

/** Makes isWindowHidden() return the given answer until cleared. For tests only. */
void setWindowHiddenOverride (bool hidden);
void clearWindowHiddenOverride();

/** What the top-level window that holds our embedded native window (an X11 window id) has
    around the window it is embedded in, width and height (a host's menu bar, its window's
    edges): the top-level's size less that window's. The top-level is the ancestor the window
    manager keeps WM_STATE on, or the root window's child without a window manager. False
    where the window is no embedded one (or gone). Taken before the host is asked for a new
    size: a host half-way through one (its top-level grown, its container not yet) would give
    the growth as border. X11 only: on Windows, which builds no LV2 plug-in, false. */
bool getEmbeddingBorder (std::uintptr_t nativeWindow, int& width, int& height);

/** For a host that embeds our native window (an X11 window id) and did not follow the size
    it was asked for (a GTK window keeps its size once shown, unless its content's least size
    grows): resizes the top-level window that holds it (see getEmbeddingBorder) to the size
    asked for (width x height) plus the host's border around it (borderWidth x borderHeight,
    from getEmbeddingBorder before the host was asked), as the user would by dragging the
    top-level's edge. Nothing where the window it is embedded in has the size asked for, or
    the top-level has the size it would be given already (a host that grows its window before
    its container is following), or the window is no embedded one, or (onlyFromWidth above 0)
    the window it is embedded in is not onlyFromWidth x onlyFromHeight: a container the host
    sized otherwise than for the window's last size stays. True where it asked the window
    system for a new size. X11 only: on Windows false. */
bool fitTopLevelWindowToEmbedded (std::uintptr_t nativeWindow, int width, int height, int borderWidth,
                                  int borderHeight, int onlyFromWidth = 0, int onlyFromHeight = 0);

/** Sets a fixed answer for the lifetime of the object (tests). */
struct ScopedWindowHiddenOverride
{
    explicit ScopedWindowHiddenOverride (bool hidden) { setWindowHiddenOverride (hidden); }
    ~ScopedWindowHiddenOverride() { clearWindowHiddenOverride(); }
    ScopedWindowHiddenOverride (const ScopedWindowHiddenOverride&) = delete;
    ScopedWindowHiddenOverride& operator= (const ScopedWindowHiddenOverride&) = delete;
};

/** Sets a fixed answer for the lifetime of the object (tests). */
struct ScopedForegroundOwnerOverride
{
    explicit ScopedForegroundOwnerOverride (ForegroundOwner owner) { setForegroundOwnerOverride (owner); }
    ~ScopedForegroundOwnerOverride() { clearForegroundOwnerOverride(); }
    ScopedForegroundOwnerOverride (const ScopedForegroundOwnerOverride&) = delete;
    ScopedForegroundOwnerOverride& operator= (const ScopedForegroundOwnerOverride&) = delete;
};
} // namespace platform
