/*
 * Reads the X server's root window into an image and sends it pointer and key events through
 * XTEST. A function that reaches the server opens a connection of its own and closes it before it
 * returns, so no display, window or pressed key is carried from one call to the next. Success
 * comes back as a valid image or true; on failure the reason goes into the caller's error string.
 * prepareDisplayForWindows reports nothing and simply returns when no display can be opened.
 */
#include "tools/host/Screen.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <cstdlib>
#include <vector>

namespace host
{
juce::Image grabScreenArea (juce::Rectangle<int> area, juce::String& error)
{
    auto* display = XOpenDisplay (nullptr);
    if (display == nullptr)
    {
        error = "no display (run under xvfb-run)";
        return {};
    }

    XSync (display, False);
    // The area must lie wholly on the root window: X answers a rectangle that reaches outside it
    // with a BadMatch error.
    auto* grabbed =
        XGetImage (display, DefaultRootWindow (display), area.getX(), area.getY(),
                   (unsigned int)area.getWidth(), (unsigned int)area.getHeight(), AllPlanes, ZPixmap);
    juce::Image image;

    if (grabbed == nullptr)
        error = "cannot read the screen";
    else
    {
        image = juce::Image (juce::Image::RGB, area.getWidth(), area.getHeight(), false);
        const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::writeOnly);

        for (int y = 0; y < area.getHeight(); ++y)
            for (int x = 0; x < area.getWidth(); ++x)
            {
                const auto value = XGetPixel (grabbed, x, y);
                // The shifts fit a visual with red in bits 16 to 23, green in 8 to 15 and blue in
                // 0 to 7: a value of 0x336699 gives red 0x33, green 0x66 and blue 0x99.
                pixels.setPixelColour (x, y,
                                       juce::Colour ((juce::uint8) ((value & grabbed->red_mask) >> 16),
                                                     (juce::uint8) ((value & grabbed->green_mask) >> 8),
                                                     (juce::uint8) (value & grabbed->blue_mask)));
            }

        XDestroyImage (grabbed);
    }

    XCloseDisplay (display);
    return image;
}

bool clickOnScreen (int x, int y, juce::String& error)
{
    auto* display = XOpenDisplay (nullptr);
    if (display == nullptr)
    {
        error = "no display (run under xvfb-run)";
        return false;
    }

    int eventBase = 0, errorBase = 0, major = 0, minor = 0;
    const bool clicked = XTestQueryExtension (display, &eventBase, &errorBase, &major, &minor) != 0;

    if (!clicked)
        error = "the X server has no XTEST extension";
    else
    {
        // The motion goes first so that the button events, which carry no position, land at x, y.
        // The -1 stands for the screen the pointer is on.
        XTestFakeMotionEvent (display, -1, x, y, CurrentTime);
        XTestFakeButtonEvent (display, Button1, True, CurrentTime);
        XTestFakeButtonEvent (display, Button1, False, CurrentTime);
        // XSync returns once the server has processed the three requests; without it they could
        // still sit in this connection's buffer.
        XSync (display, False);
    }

    XCloseDisplay (display);
    return clicked;
}

bool typeKeys (const juce::String& keys, juce::String& error)
{
    auto* display = XOpenDisplay (nullptr);
    if (display == nullptr)
    {
        error = "no display (run under xvfb-run)";
        return false;
    }

    int eventBase = 0, errorBase = 0, major = 0, minor = 0;
    std::vector<KeyCode> codes;
    // "+" alone, or at the end ("shift++"), is the plus key itself.
    auto names =
        juce::StringArray::fromTokens (keys.endsWith ("++") ? keys.dropLastCharacters (2) : keys, "+", {});
    // "shift++" loses its last two characters, which leaves "shift", and "plus" is added as the
    // second key.
    if (keys == "+" || keys.endsWith ("++"))
        names.add ("plus");

    for (auto name : names)
    {
        const auto lower = name.toLowerCase();
        // The modifiers are matched in any case of letters; other names go on as given, because X
        // key symbol names are case-sensitive.
        name = lower == "shift"                        ? "Shift_L"
               : lower == "ctrl" || lower == "control" ? "Control_L"
               : lower == "alt"                        ? "Alt_L"
                                                       : name;
        const auto symbol = XStringToKeysym (name.toRawUTF8());
        // A keycode names the key alone, not the modifiers its symbol needs: the caller gives
        // those itself, as in "shift+3".
        const auto code = symbol != NoSymbol ? XKeysymToKeycode (display, symbol) : 0;
        if (code == 0)
        {
            error = "no key " + name;
            // An unknown key empties the whole list, so no part of the combination is typed.
            codes.clear();
            break;
        }
        codes.push_back (code);
    }

    const bool typed =
        !codes.empty() && XTestQueryExtension (display, &eventBase, &errorBase, &major, &minor) != 0;
    if (!typed && error.isEmpty())
        error = "the X server has no XTEST extension";
    if (typed)
    {
        for (const auto code : codes)
            XTestFakeKeyEvent (display, code, True, CurrentTime);
        // Released in reverse order, so that modifiers hold until the end: "shift+3" is Shift
        // down, 3 down, 3 up, Shift up.
        for (auto it = codes.rbegin(); it != codes.rend(); ++it)
            XTestFakeKeyEvent (display, *it, False, CurrentTime);
        XSync (display, False);
    }

    XCloseDisplay (display);
    return typed;
}

void prepareDisplayForWindows()
{
    const char* name = std::getenv ("DISPLAY");
    if (name == nullptr || *name == 0)
        return;

    auto* display = XOpenDisplay (nullptr);
    if (display == nullptr)
        return;

    // The False lets the server create an atom that does not exist yet; one that exists is just
    // looked up, so a repeated call changes nothing.
    for (const char* atom :
         { "WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "WM_CHANGE_STATE", "WM_STATE", "_NET_WM_PING",
           "_NET_WM_STATE", "_NET_WM_STATE_HIDDEN", "_NET_WM_STATE_FULLSCREEN", "_NET_WM_WINDOW_TYPE",
           "_NET_WM_WINDOW_TYPE_NORMAL", "_NET_WM_WINDOW_TYPE_COMBO", "_NET_WM_ALLOWED_ACTIONS",
           "_NET_FRAME_EXTENTS", "_MOTIF_WM_HINTS", "_XEMBED", "_XEMBED_INFO" })
        XInternAtom (display, atom, False);

    XSync (display, False);
    XCloseDisplay (display);
}
} // namespace host
