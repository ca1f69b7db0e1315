// The framework's own X connection: its window system's declarations come with the X
// headers (this file is compiled on its own, without the precompiled header, for that).
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#include "platform/WindowSystemCalls.h"

#include <dlfcn.h>

namespace platform::system
{
namespace
{
    /** Xlib's calls the framework's table of them lacks, from the library it loaded. */
    struct Xlib
    {
        using CheckIfEvent = Bool (*) (::Display*, XEvent*, Bool (*) (::Display*, XEvent*, XPointer), XPointer);
        using Sync = int (*) (::Display*, Bool);
        using InternAtom = Atom (*) (::Display*, const char*, Bool);

        Xlib()
        {
            if (auto* library = dlopen ("libX11.so.6", RTLD_LAZY | RTLD_LOCAL | RTLD_NOLOAD))
            {
                checkIfEvent = reinterpret_cast<CheckIfEvent> (dlsym (library, "XCheckIfEvent"));
                sync = reinterpret_cast<Sync> (dlsym (library, "XSync"));
                internAtom = reinterpret_cast<InternAtom> (dlsym (library, "XInternAtom"));
            }
        }

        bool loaded() const { return checkIfEvent != nullptr && sync != nullptr && internAtom != nullptr; }

        CheckIfEvent checkIfEvent = nullptr;
        Sync sync = nullptr;
        InternAtom internAtom = nullptr;
    };

    // X's KeyPress event type, whose name the framework's headers take back (it is also the
    // name of the framework's class).
    constexpr int keyPressEvent = 2;

    struct Dropped
    {
        juce::Array<::Window> windows;
        Atom protocols = None, deleteWindow = None;
    };

    /** A click or key press in one of our windows, or the window manager's request to close
        one (WM_PROTOCOLS with WM_DELETE_WINDOW). */
    Bool isInputToDrop (::Display*, XEvent* event, XPointer argument)
    {
        const auto& dropped = *reinterpret_cast<const Dropped*> (argument);
        if (!dropped.windows.contains (event->xany.window))
            return False;
        switch (event->type)
        {
            case ButtonPress:
            case ButtonRelease:
            case keyPressEvent:
            case KeyRelease:
                return True;
            case ClientMessage:
                return event->xclient.message_type == dropped.protocols && event->xclient.format == 32 &&
                               (Atom) event->xclient.data.l[0] == dropped.deleteWindow
                           ? True
                           : False;
            default:
                return False;
        }
    }
} // namespace

void discardQueuedInput()
{
    auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();
    auto* display = windowSystem != nullptr ? windowSystem->getDisplay() : nullptr;
    static const Xlib xlib;
    if (display == nullptr || !xlib.loaded())
        return;

    Dropped dropped;
    for (int i = 0; i < juce::ComponentPeer::getNumPeers(); ++i)
        if (auto* peer = juce::ComponentPeer::getPeer (i))
            dropped.windows.add ((::Window) peer->getNativeHandle());

    const juce::XWindowSystemUtilities::ScopedXLock lock;
    dropped.protocols = xlib.internAtom (display, "WM_PROTOCOLS", True);
    dropped.deleteWindow = xlib.internAtom (display, "WM_DELETE_WINDOW", True);
    // Everything the server sent before now is in the connection's queue.
    xlib.sync (display, False);
    XEvent event {};
    while (xlib.checkIfEvent (display, &event, isInputToDrop, reinterpret_cast<XPointer> (&dropped)))
    {
    }
}
} // namespace platform::system
