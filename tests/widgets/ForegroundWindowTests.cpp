// "Is another application's window in front of ours?" On Linux against a real X server
// (Xvfb), with a window manager's properties played by the test: the root window's
// _NET_ACTIVE_WINDOW and the windows' _NET_WM_PID. On Windows against the system's own
// foreground window, with windows of this process.

#include "gui/GuiTestSupport.h"

#include "platform/ForegroundWindow.h"

#include <gtest/gtest.h>

using platform::ForegroundOwner;

#if JUCE_WINDOWS
 #include "support/WindowsHeaders.h"
 #include <windows.h>

TEST (ForegroundWindow, TheOverrideIsAnsweredUntilCleared)
{
    platform::ScopedForegroundOwnerOverride front (ForegroundOwner::otherProcess);
    EXPECT_EQ (platform::getForegroundWindowOwner(), ForegroundOwner::otherProcess);
    platform::setForegroundOwnerOverride (ForegroundOwner::thisProcess);
    EXPECT_EQ (platform::getForegroundWindowOwner(), ForegroundOwner::thisProcess);
}

TEST (ForegroundWindow, OurWindowInFrontAndAWindowEmbeddedInItAreOurs)
{
    VARNIX_REQUIRE_DISPLAY();
    const auto top = CreateWindowExW (0, L"STATIC", L"front", WS_POPUP | WS_VISIBLE, 10, 10, 50, 50, nullptr, nullptr,
                                      GetModuleHandleW (nullptr), nullptr);
    ASSERT_NE (top, nullptr);
    const auto embedded = CreateWindowExW (0, L"STATIC", L"editor", WS_CHILD | WS_VISIBLE, 0, 0, 20, 20, top, nullptr,
                                           GetModuleHandleW (nullptr), nullptr);
    ASSERT_NE (embedded, nullptr);

    SetForegroundWindow (top);
    EXPECT_TRUE (varnix::test::pumpMessagesUntil ([&] { return GetForegroundWindow() == top; }))
        << "the window did not come to the front";
    EXPECT_EQ (platform::getForegroundWindowOwner(), ForegroundOwner::thisProcess);
    EXPECT_EQ (platform::getForegroundWindowOwner ({ (std::uintptr_t) embedded }), ForegroundOwner::thisProcess);

    DestroyWindow (embedded);
    DestroyWindow (top);
}
#else
 #include <X11/Xatom.h>
 #include <X11/Xlib.h>

 #include <string>
 #include <unistd.h>

namespace
{
class FakeWindowManager
{
public:
    FakeWindowManager() : display (XOpenDisplay (nullptr))
    {
        if (display != nullptr)
        {
            root = DefaultRootWindow (display);
            activeAtom = XInternAtom (display, "_NET_ACTIVE_WINDOW", False);
            pidAtom = XInternAtom (display, "_NET_WM_PID", False);
        }
    }

    ~FakeWindowManager()
    {
        if (display == nullptr)
            return;
        XDeleteProperty (display, root, activeAtom);
        // Children first: destroying a parent takes its children with it.
        for (auto it = windows.rbegin(); it != windows.rend(); ++it)
            XDestroyWindow (display, *it);
        XSync (display, False);
        XCloseDisplay (display);
    }

    bool isOpen() const { return display != nullptr; }

    Window makeWindow (long pid, Window parent = 0)
    {
        const auto window = XCreateSimpleWindow (display, parent != 0 ? parent : root, 0, 0, 50, 50, 0, 0, 0);
        if (pid >= 0)
            XChangeProperty (display, window, pidAtom, XA_CARDINAL, 32, PropModeReplace, (unsigned char*) &pid, 1);
        windows.push_back (window);
        XSync (display, False);
        return window;
    }

    void setMapped (Window window, bool mapped)
    {
        if (mapped)
            XMapWindow (display, window);
        else
            XUnmapWindow (display, window);
        XSync (display, False);
    }

    /** The window manager's WM_STATE on a top-level window: 0 withdrawn, 1 normal, 3 iconic. */
    void setWmState (Window window, long state)
    {
        const auto atom = XInternAtom (display, "WM_STATE", False);
        const long value[2] = { state, 0 };
        XChangeProperty (display, window, atom, atom, 32, PropModeReplace, (const unsigned char*)value, 2);
        XSync (display, False);
    }

    void setSize (Window window, int width, int height)
    {
        XResizeWindow (display, window, (unsigned) width, (unsigned) height);
        XSync (display, False);
    }

    /** "WxH" as the X server has it. */
    std::string sizeOf (Window window)
    {
        Window rootOfWindow = 0;
        int x = 0, y = 0;
        unsigned width = 0, height = 0, border = 0, depth = 0;
        XSync (display, False);
        if (XGetGeometry (display, window, &rootOfWindow, &x, &y, &width, &height, &border, &depth) == 0)
            return "none";
        return std::to_string (width) + "x" + std::to_string (height);
    }

    void activate (Window window)
    {
        XChangeProperty (display, root, activeAtom, XA_WINDOW, 32, PropModeReplace, (unsigned char*) &window, 1);
        XSync (display, False);
    }

private:
    Display* display;
    Window root = 0;
    Atom activeAtom = 0, pidAtom = 0;
    std::vector<Window> windows;
};
} // namespace

TEST (ForegroundWindow, TheOverrideIsAnsweredUntilCleared)
{
    {
        platform::ScopedForegroundOwnerOverride front (ForegroundOwner::otherProcess);
        EXPECT_EQ (platform::getForegroundWindowOwner(), ForegroundOwner::otherProcess);
        platform::setForegroundOwnerOverride (ForegroundOwner::thisProcess);
        EXPECT_EQ (platform::getForegroundWindowOwner(), ForegroundOwner::thisProcess);
    }
    // Xvfb runs no window manager: nobody names an active window.
    EXPECT_EQ (platform::getForegroundWindowOwner(), ForegroundOwner::none);
}

TEST (ForegroundWindow, TheActiveWindowsProcessDecides)
{
    VARNIX_REQUIRE_DISPLAY();
    FakeWindowManager wm;
    ASSERT_TRUE (wm.isOpen());

    const auto other = wm.makeWindow ((long) getpid() + 1);
    const auto ours = wm.makeWindow ((long) getpid());
    const auto anonymous = wm.makeWindow (-1);

    wm.activate (other);
    EXPECT_EQ (platform::getForegroundWindowOwner(), ForegroundOwner::otherProcess);
    wm.activate (ours);
    EXPECT_EQ (platform::getForegroundWindowOwner(), ForegroundOwner::thisProcess);
    wm.activate (anonymous);
    EXPECT_EQ (platform::getForegroundWindowOwner(), ForegroundOwner::none) << "no owner given: do nothing";
    wm.activate (0);
    EXPECT_EQ (platform::getForegroundWindowOwner(), ForegroundOwner::none);
}

TEST (ForegroundWindow, AHostWindowOfAnotherProcessThatHoldsOurWindowCountsAsOurs)
{
    // Hosts that run plug-ins in a process of their own embed our editor in their window.
    VARNIX_REQUIRE_DISPLAY();
    FakeWindowManager wm;
    const auto host = wm.makeWindow ((long) getpid() + 1);
    const auto frame = wm.makeWindow (-1, host);
    const auto editor = wm.makeWindow (-1, frame);
    const auto unrelated = wm.makeWindow (-1);

    wm.activate (host);
    EXPECT_EQ (platform::getForegroundWindowOwner ({ (std::uintptr_t) editor }), ForegroundOwner::thisProcess);
    EXPECT_EQ (platform::getForegroundWindowOwner ({ (std::uintptr_t) unrelated }), ForegroundOwner::otherProcess);
    EXPECT_EQ (platform::getForegroundWindowOwner ({ (std::uintptr_t) 0x7fffffff }), ForegroundOwner::otherProcess)
        << "a window id that does not exist is no error";
}

TEST (ForegroundWindow, AWindowUnderAHiddenHostWindowIsHiddenAndOneShownIsNot)
{
    // A host that hides its plug-in window (unmaps its own top-level window) and keeps the
    // editor leaves our window mapped but out of sight.
    VARNIX_REQUIRE_DISPLAY();
    FakeWindowManager wm;
    const auto host = wm.makeWindow (-1);
    const auto editor = wm.makeWindow (-1, host);
    wm.setMapped (editor, true);

    EXPECT_TRUE (platform::isWindowHidden ((std::uintptr_t) editor)) << "its host window is not mapped yet";
    wm.setMapped (host, true);
    EXPECT_FALSE (platform::isWindowHidden ((std::uintptr_t) editor));
    wm.setMapped (host, false);
    EXPECT_TRUE (platform::isWindowHidden ((std::uintptr_t) editor));
    wm.setMapped (host, true);
    EXPECT_FALSE (platform::isWindowHidden ((std::uintptr_t) editor));
    wm.setMapped (editor, false);
    EXPECT_TRUE (platform::isWindowHidden ((std::uintptr_t) editor));

    EXPECT_FALSE (platform::isWindowHidden ((std::uintptr_t) 0x7fffffff)) << "a window that does not exist is none hidden";
    EXPECT_FALSE (platform::isWindowHidden (0));
    {
        platform::ScopedWindowHiddenOverride hidden (true);
        EXPECT_TRUE (platform::isWindowHidden ((std::uintptr_t) host));
    }
    EXPECT_FALSE (platform::isWindowHidden ((std::uintptr_t) host));
}

TEST (ForegroundWindow, AWindowInAMinimisedTopLevelWindowIsNotHidden)
{
    // A window manager unmaps the top-level window it minimises and marks it iconic
    // (WM_STATE); one the host withdraws it marks withdrawn. The editor sits in a frame of
    // the host's, in the top-level; the host may also make the editor's own window the
    // top-level.
    VARNIX_REQUIRE_DISPLAY();
    FakeWindowManager wm;
    const auto top = wm.makeWindow (-1);
    const auto frame = wm.makeWindow (-1, top);
    const auto editor = wm.makeWindow (-1, frame);
    wm.setMapped (editor, true);
    wm.setMapped (frame, true);
    wm.setMapped (top, true);
    wm.setWmState (top, 1);
    ASSERT_FALSE (platform::isWindowHidden ((std::uintptr_t)editor));

    struct Case
    {
        const char* what;
        long state;
        bool frameMapped;
        bool hidden;
    };
    for (const auto& c : { Case { "minimised", 3, true, false }, Case { "withdrawn", 0, true, true },
                           Case { "unmapped, still marked normal", 1, true, true },
                           Case { "minimised, the host's frame unmapped too", 3, false, true } })
    {
        SCOPED_TRACE (c.what);
        wm.setWmState (top, c.state);
        wm.setMapped (frame, c.frameMapped);
        wm.setMapped (top, false);
        EXPECT_EQ (platform::isWindowHidden ((std::uintptr_t)editor), c.hidden);
        wm.setMapped (frame, true);
        wm.setMapped (top, true);
        wm.setWmState (top, 1);
    }

    const auto ownTop = wm.makeWindow (-1);
    wm.setWmState (ownTop, 3);
    EXPECT_FALSE (platform::isWindowHidden ((std::uintptr_t)ownTop))
        << "the editor's own minimised top-level";
    wm.setWmState (ownTop, 0);
    EXPECT_TRUE (platform::isWindowHidden ((std::uintptr_t)ownTop));
}
TEST (ForegroundWindow, AHostThatFollowsLateEndsAtTheAskedSizePlusItsBorderNeverTwiceTheGrowth)
{
    // A GTK host (jalv.gtk3): its window holds a menu bar of 25 pixels above the container the
    // UI is embedded in. The UI asks for a new size; the border is taken then. A quarter second
    // later the host may have done nothing, or (late, under load) grown its window and not yet
    // its container: the fit gives the window the size asked for plus the border, whichever
    // it is; a window given the growth a second time showed 150 % after a click on 125 %.
    // Without a window manager a window's configure request is carried out as it is made.
    VARNIX_REQUIRE_DISPLAY();
    FakeWindowManager wm;
    const auto top = wm.makeWindow (-1);
    const auto container = wm.makeWindow (-1, top);
    const auto ui = wm.makeWindow (-1, container);
    wm.setWmState (top, 1);

    struct Case
    {
        const char* what;
        int askedWidth, askedHeight;
        int topWidth, topHeight;             // the host's window when the fit comes
        int containerWidth, containerHeight; // its container then
        bool fits;
        const char* topAfter;
    };
    // From 100 % (1092 x 800 in a window of 1092 x 825).
    for (const auto& c : {
             Case { "125 %, the host did nothing", 1365, 1000, 1092, 825, 1092, 800, true, "1365x1025" },
             Case { "125 %, the window grown, the container not yet", 1365, 1000, 1365, 1025, 1092, 800, false,
                    "1365x1025" },
             Case { "125 %, the window grown part of the way", 1365, 1000, 1200, 900, 1092, 800, true, "1365x1025" },
             Case { "75 %, the host did nothing", 819, 600, 1092, 825, 1092, 800, true, "819x625" },
             Case { "75 %, the window shrunk, the container not yet", 819, 600, 819, 625, 1092, 800, false,
                    "819x625" },
             Case { "125 %, the host followed", 1365, 1000, 1365, 1025, 1365, 1000, false, "1365x1025" },
             Case { "a container the host sized otherwise", 1365, 1000, 1200, 925, 1200, 900, false, "1200x925" },
         })
    {
        SCOPED_TRACE (c.what);
        wm.setSize (top, 1092, 825);
        wm.setSize (container, 1092, 800);
        wm.setSize (ui, 1092, 800);

        // As the UI asks.
        int borderWidth = -1, borderHeight = -1;
        ASSERT_TRUE (platform::getEmbeddingBorder ((std::uintptr_t) ui, borderWidth, borderHeight));
        EXPECT_EQ (borderWidth, 0);
        EXPECT_EQ (borderHeight, 25);
        wm.setSize (ui, c.askedWidth, c.askedHeight);

        // What the host did meanwhile.
        wm.setSize (top, c.topWidth, c.topHeight);
        wm.setSize (container, c.containerWidth, c.containerHeight);

        EXPECT_EQ (platform::fitTopLevelWindowToEmbedded ((std::uintptr_t) ui, c.askedWidth, c.askedHeight,
                                                          borderWidth, borderHeight, 1092, 800),
                   c.fits);
        EXPECT_EQ (wm.sizeOf (top), c.topAfter);
    }

    int width = 0, height = 0;
    EXPECT_FALSE (platform::getEmbeddingBorder ((std::uintptr_t) top, width, height)) << "no embedded window";
    EXPECT_FALSE (platform::getEmbeddingBorder ((std::uintptr_t) 0x7fffffff, width, height)) << "a gone window";
    EXPECT_FALSE (platform::fitTopLevelWindowToEmbedded ((std::uintptr_t) 0x7fffffff, 1365, 1000, 0, 25));
}
#endif
