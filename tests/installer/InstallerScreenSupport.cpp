/*
 * Lets tests watch and drive a program from outside through the X server. Tests poll with a timed
 * wait, find windows by title, and copy their pixels to compare one moment with another. Input is
 * synthesized through XTest, and close requests are sent as client messages. The first group of
 * functions works on a connection the caller opens; the later ones share a single connection of
 * their own and do nothing when it can't be opened. Xlib buffers requests, so input ends with an
 * XSync that makes the server process it before the function returns.
 */
#include "installer/InstallerScreenSupport.h"
#include "installer/InstallerXInput.h"

#include <juce_core/juce_core.h>

#include <string>

#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

namespace varnix::installer::test
{
namespace
{
    // Depth first: the window itself is tested before its children, and 0 means no match. A window
    // that vanishes during the walk makes both queries fail and counts as no match, provided the
    // caller holds the error guard, since Xlib's default handler would end the process.
    Window findWindowIn (Display* display, Window window, const char* name)
    {
        // The title is UTF-8 text (JUCE sets it so), which XFetchName does not return.
        XTextProperty title {};
        if (XGetWMName (display, window, &title) != 0 && title.value != nullptr)
        {
            const bool match = std::string (reinterpret_cast<const char*> (title.value), title.nitems) == name;
            XFree (title.value);
            if (match)
                return window;
        }

        Window rootReturn = 0, parent = 0, *children = nullptr;
        unsigned int count = 0;
        Window found = 0;
        if (XQueryTree (display, window, &rootReturn, &parent, &children, &count) != 0)
        {
            for (unsigned int i = 0; i < count && found == 0; ++i)
                found = findWindowIn (display, children[i], name);
            if (children != nullptr)
                XFree (children);
        }
        return found;
    }
} // namespace

// The condition is tested before the clock, so it runs at least once even with a timeout of 0, and
// once more after the last sleep. With 100 ms and a poll of 30, an instant condition is tested at
// about 0, 30, 60, 90 and 120 ms before false is returned. A slow condition is not cut short.
bool waitFor (const std::function<bool()>& done, int timeoutMs, int pollMs)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32)timeoutMs;
    while (!done())
    {
        if (juce::Time::getMillisecondCounter() > end)
            return false;
        juce::Thread::sleep (pollMs);
    }
    return true;
}

Window findWindowNamed (Display* display, Window window, const char* name)
{
    // Held here, outside the recursion, so one guard covers the whole walk.
    const IgnoreVanishedWindows ignore (display);
    return findWindowIn (display, window, name);
}

juce::Image grabWindow (Display* display, Window window, juce::Rectangle<int> area)
{
    juce::Image image (juce::Image::RGB, area.getWidth(), area.getHeight(), true);
    XImage* shot = XGetImage (display, window, area.getX(), area.getY(), (unsigned)area.getWidth(),
                              (unsigned)area.getHeight(), AllPlanes, ZPixmap);
    // A failed capture gives a black image of the requested size, so callers can still read and
    // compare its pixels.
    if (shot == nullptr)
        return image;

    for (int y = 0; y < area.getHeight(); ++y)
        for (int x = 0; x < area.getWidth(); ++x)
        {
            // The shifts expect eight bits per channel with red on top: 0x52FF67 gives red 0x52,
            // green 0xFF and blue 0x67.
            const auto pixel = XGetPixel (shot, x, y);
            image.setPixelAt (x, y,
                              juce::Colour ((juce::uint8)((pixel & shot->red_mask) >> 16),
                                            (juce::uint8)((pixel & shot->green_mask) >> 8),
                                            (juce::uint8)(pixel & shot->blue_mask)));
        }
    XDestroyImage (shot);
    return image;
}

bool sameArea (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> area)
{
    // Every second pixel in both directions is compared, a quarter of the area: 600 x 360 takes
    // 54,000 reads. A difference lying only on skipped pixels goes unnoticed.
    for (int y = area.getY(); y < area.getBottom(); y += 2)
        for (int x = area.getX(); x < area.getRight(); x += 2)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                return false;
    return true;
}

void clickAt (Display* display, juce::Point<int> screenPoint, int settleMs, int pressMs)
{
    XTestFakeMotionEvent (display, -1, screenPoint.x, screenPoint.y, CurrentTime);
    // The server has moved the pointer before the pause begins, so the whole settling time is left
    // for the program to react to it.
    XSync (display, False);
    if (settleMs > 0)
        juce::Thread::sleep (settleMs);
    XTestFakeButtonEvent (display, 1, True, CurrentTime);
    XSync (display, False);
    if (pressMs > 0)
        juce::Thread::sleep (pressMs);
    XTestFakeButtonEvent (display, 1, False, CurrentTime);
    XSync (display, False);
}

//==============================================================================
namespace
{
    /** The test's own connection, opened at the first use. */
    Display* testConnection()
    {
        // Opened once per process; a failed open is remembered as null and not tried again.
        static Display* const display = XOpenDisplay (nullptr);
        return display;
    }
} // namespace

void requestWindowClose (std::uintptr_t window)
{
    auto* display = testConnection();
    if (display == nullptr)
        return;
    XEvent event {};
    event.xclient.type = ClientMessage;
    event.xclient.window = (Window) window;
    event.xclient.message_type = XInternAtom (display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = (long) XInternAtom (display, "WM_DELETE_WINDOW", False);
    event.xclient.data.l[1] = CurrentTime;
    // With an empty event mask the message goes to the client that created the window, which may
    // still ask or refuse.
    XSendEvent (display, (Window) window, False, NoEventMask, &event);
    XSync (display, False);
}

bool giveWindowTheFocus (std::uintptr_t window)
{
    auto* display = testConnection();
    if (display == nullptr)
        return false;
    const IgnoreVanishedWindows ignore (display);
    XWindowAttributes attributes {};
    // The X server rejects focus for a window that is not viewable, so that case is answered here.
    // True means the focus was requested, not that the window kept it.
    if (XGetWindowAttributes (display, (Window) window, &attributes) == 0 || attributes.map_state != IsViewable)
        return false;
    XSetInputFocus (display, (Window) window, RevertToParent, CurrentTime);
    XSync (display, False);
    return true;
}

void movePointerOnScreen (juce::Point<int> screenPoint)
{
    if (auto* display = testConnection())
    {
        XTestFakeMotionEvent (display, -1, screenPoint.x, screenPoint.y, CurrentTime);
        XSync (display, False);
    }
}

void clickOnScreen (juce::Point<int> screenPoint)
{
    if (auto* display = testConnection())
        clickAt (display, screenPoint);
}

void pressKeysOnScreen (std::initializer_list<const char*> keyNames)
{
    auto* display = testConnection();
    if (display == nullptr)
        return;
    for (const auto* name : keyNames)
        XTestFakeKeyEvent (display, XKeysymToKeycode (display, XStringToKeysym (name)), True, CurrentTime);
    // Released in reverse order, so a modifier named first is held throughout: Control_L, a gives
    // Control down, a down, a up, Control up.
    for (auto name = std::rbegin (keyNames); name != std::rend (keyNames); ++name)
        XTestFakeKeyEvent (display, XKeysymToKeycode (display, XStringToKeysym (*name)), False, CurrentTime);
    XSync (display, False);
}
} // namespace varnix::installer::test
