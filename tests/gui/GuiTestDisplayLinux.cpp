// The display check of the user-interface test programs on X (GuiTestMain.cpp).
//
// A bare X server without a window manager (Xvfb) lacks the window-manager atoms, and JUCE
// only looks them up if they exist: its windows then fail with BadAtom. They are interned
// here before JUCE opens its own connection; the server runs with -noreset, so they stay.

#include <X11/Xlib.h>

#include <cstdlib>
#include <string>

namespace varnix::test
{
/** Opens the display and interns the atoms; on failure says why in reason. */
bool prepareDisplay (std::string& reason)
{
    const char* name = std::getenv ("DISPLAY");
    if (name == nullptr || *name == 0)
    {
        reason = "DISPLAY is not set";
        return false;
    }

    auto* display = XOpenDisplay (nullptr);
    if (display == nullptr)
    {
        reason = std::string ("cannot open the display \"") + name + "\"";
        return false;
    }

    const char* atoms[] = { "WM_PROTOCOLS",
                            "WM_TAKE_FOCUS",
                            "WM_DELETE_WINDOW",
                            "WM_CHANGE_STATE",
                            "WM_STATE",
                            "_NET_WM_PING",
                            "_NET_WM_STATE",
                            "_NET_WM_STATE_HIDDEN",
                            "_NET_WM_STATE_FULLSCREEN",
                            "_NET_WM_WINDOW_TYPE",
                            "_NET_WM_WINDOW_TYPE_NORMAL",
                            "_NET_WM_WINDOW_TYPE_COMBO",
                            "_NET_WM_ALLOWED_ACTIONS",
                            "_NET_FRAME_EXTENTS",
                            "_MOTIF_WM_HINTS" };
    for (const char* atom : atoms)
        XInternAtom (display, atom, False);

    XSync (display, False);
    XCloseDisplay (display);
    return true;
}
} // namespace varnix::test
