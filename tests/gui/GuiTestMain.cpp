// The main of the user-interface test programs: JUCE initialised for GUI work on this thread,
// which is then the message thread of every test.
//
// A bare X server without a window manager (Xvfb) lacks the window-manager atoms, and JUCE
// only looks them up if they exist: its windows then fail with BadAtom. They are interned
// here before JUCE opens its own connection; the server runs with -noreset, so they stay.
//
// Without a display the program fails at once with the reason instead of running: many of its
// tests need a window peer, focus or modal state, and a program whose tests all skipped would
// count as a pass. Listing the tests needs no display.

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace varnix::test
{
bool displayAvailable = false;
}

namespace
{
/** Opens the display and interns the atoms; on failure says why in reason. */
bool internWindowManagerAtoms (std::string& reason)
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
} // namespace

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);

    std::string reason;
    varnix::test::displayAvailable = internWindowManagerAtoms (reason);
    if (!varnix::test::displayAvailable && !GTEST_FLAG_GET (list_tests))
    {
        std::fprintf (stderr,
                      "error: no display (%s): these user-interface tests need an X display; run the program "
                      "under tests/gui/run-under-xvfb.sh (ctest and ./test.sh do)\n",
                      reason.c_str());
        return 2;
    }

    const juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}
