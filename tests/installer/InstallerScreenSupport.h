#pragma once

// What the tests that drive the built installer on the virtual display share, on Linux
// (the program's own window) and under Wine (Wine's desktop window): waiting for what is to
// happen, finding a window by its title, the screen's picture, and the pointer through the
// X server's test extension, as a user's hand moves it.

#include <juce_core/juce_core.h>
#include <juce_graphics/juce_graphics.h>

#include <functional>

#include <X11/Xlib.h>

namespace varnix::installer::test
{
/** Waits for something that is to happen, polling every `pollMs`; true when it did in time.
    The deadline holds on a busy machine: an install copies the bundles while every core may
    be taken by other work (one under a load took more than 20 s). */
bool waitFor (const std::function<bool()>& done, int timeoutMs = 60000, int pollMs = 25);

/** While it lives, X errors about windows that no longer exist are ignored: a walk over
    the window tree meets windows that other programs close under it (the calls on such a
    window then fail and return nothing). Every other error goes to the handler that was
    set before. Requests made in its scope are synced before it ends, so that their errors
    arrive while it is in place. */
class IgnoreVanishedWindows
{
public:
    explicit IgnoreVanishedWindows (Display* displayToSync) : display (displayToSync)
    {
        previous = XSetErrorHandler (&handle);
    }

    ~IgnoreVanishedWindows()
    {
        XSync (display, False);
        XSetErrorHandler (previous);
    }

private:
    static int handle (Display* d, XErrorEvent* error)
    {
        if (error->error_code == BadWindow)
            return 0;
        return previous != nullptr ? previous (d, error) : 0;
    }

    Display* display;
    static inline XErrorHandler previous = nullptr;

    JUCE_DECLARE_NON_COPYABLE (IgnoreVanishedWindows)
};

/** The window with the title (UTF-8) below the given one, itself included, or 0. Windows
    that other programs close during the walk are passed over. */
Window findWindowNamed (Display* display, Window window, const char* name);

/** The picture of the area of a window (the root window: the screen) as the screen shows it. */
juce::Image grabWindow (Display* display, Window window, juce::Rectangle<int> area);

/** Whether both pictures are alike in the area (every second pixel of every second row). */
bool sameArea (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> area);

/** A click of the first button at the screen point: the pointer arrives, then the button
    goes down and up, with the pauses given (none: as fast as the server takes them). */
void clickAt (Display* display, juce::Point<int> screenPoint, int settleMs = 0, int pressMs = 0);
} // namespace varnix::installer::test
