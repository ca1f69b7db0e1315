/*
 * Loads a plug-in's UI library, embeds the UI in a plain X11 window of the host's and drives it as
 * a user or window manager would. prepareDisplay() belongs before the rest, as it checks the one X
 * connection they share; open() makes library, window and UI, and close() takes them down. What
 * the UI sends back, port writes and gestures alike, collects in one queue until takeMessages()
 * empties it. Clicks and keys go through the X server, so their effect shows only once the UI has
 * processed its events.
 */
#include "Lv2HostUi.h"

#include <lv2/instance-access/instance-access.h>
#include <lv2/options/options.h>
#include <lv2/ui/ui.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <dlfcn.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace lv2host
{
namespace
{
/** The host's one connection to the display, for its windows and its clicks. */
Display* hostDisplay()
{
    // Opened at the first call and kept from then on. A failure is kept as well, so DISPLAY has to
    // be right before that call.
    static Display* const display = XOpenDisplay (nullptr);
    return display;
}
} // namespace

/** The UI's library, opened once more (the plug-in's is the same file) and its descriptor. */
struct PluginUi::Binary
{
    void* library = nullptr;
    const LV2UI_Descriptor* descriptor = nullptr;
    const LV2UI_Idle_Interface* idle = nullptr;

    ~Binary()
    {
        if (library != nullptr)
            dlclose (library);
    }
};

bool PluginUi::prepareDisplay (std::string& reason)
{
    const char* name = std::getenv ("DISPLAY");
    if (name == nullptr || *name == 0 || hostDisplay() == nullptr)
    {
        reason = "no display (run under xvfb-run)";
        return false;
    }

    // A bare X server has no window manager: JUCE uses these atoms only where they exist.
    for (const char* atom :
         { "WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "WM_CHANGE_STATE", "WM_STATE", "_NET_WM_PING",
           "_NET_WM_STATE", "_NET_WM_STATE_HIDDEN", "_NET_WM_STATE_FULLSCREEN", "_NET_WM_WINDOW_TYPE",
           "_NET_WM_WINDOW_TYPE_NORMAL", "_NET_WM_WINDOW_TYPE_COMBO", "_NET_WM_ALLOWED_ACTIONS",
           "_NET_FRAME_EXTENTS", "_MOTIF_WM_HINTS", "_XEMBED", "_XEMBED_INFO" })
        XInternAtom (hostDisplay(), atom, False);

    XSync (hostDisplay(), False);
    return true;
}

PluginUi::PluginUi (const LilvPlugin* p, LilvInstance* i, LV2_URID_Map* m, LV2_URID_Unmap* u)
    : plugin (p), instance (i), map (m), unmap (u)
{
}

PluginUi::~PluginUi()
{
    close();
}

bool PluginUi::open (std::string& reason)
{
    if (handle != nullptr)
        return true;

    LilvUIs* uis = lilv_plugin_get_uis (plugin);
    const LilvUI* ui = nullptr;
    LILV_FOREACH (uis, it, uis)
        ui = ui == nullptr ? lilv_uis_get (uis, it) : ui;

    if (ui == nullptr)
    {
        lilv_uis_free (uis);
        reason = "the plug-in has no UI";
        return false;
    }

    // URI and paths are copied out of the nodes before lilv_uis_free(), because the nodes go with
    // the collection. The parsed paths are allocations of their own, each released with
    // lilv_free().
    const std::string uiUri = lilv_node_as_uri (lilv_ui_get_uri (ui));
    char* path = lilv_file_uri_parse (lilv_node_as_uri (lilv_ui_get_binary_uri (ui)), nullptr);
    char* bundle = lilv_file_uri_parse (lilv_node_as_uri (lilv_ui_get_bundle_uri (ui)), nullptr);
    lilv_uis_free (uis);

    binary = std::make_unique<Binary>();
    binary->library = dlopen (path, RTLD_NOW);
    lilv_free (path);

    using DescriptorFunction = const LV2UI_Descriptor* (*) (uint32_t);
    const auto find = binary->library != nullptr
                          ? reinterpret_cast<DescriptorFunction> (dlsym (binary->library, "lv2ui_descriptor"))
                          : nullptr;

    // One library can describe several UIs: indices are tried from 0 until the URI matches or a
    // null descriptor ends the list. Without a library or entry point the loop does not run, and
    // that ends in the same check below as a URI not found.
    for (uint32_t index = 0; find != nullptr && binary->descriptor == nullptr; ++index)
    {
        const auto* candidate = find (index);
        if (candidate == nullptr)
            break;
        if (uiUri == candidate->URI)
            binary->descriptor = candidate;
    }

    if (binary->descriptor == nullptr)
    {
        lilv_free (bundle);
        binary.reset();
        reason = "the UI's library has no descriptor for " + uiUri;
        return false;
    }

    if (binary->descriptor->extension_data != nullptr)
        binary->idle = static_cast<const LV2UI_Idle_Interface*> (binary->descriptor->extension_data (LV2_UI__idleInterface));

    // The host's window the UI goes into, at the screen's top left corner (no window manager
    // moves it): the UI's own pixels are the screen's.
    auto* display = hostDisplay();
    window = XCreateSimpleWindow (display, DefaultRootWindow (display), 0, 0, 1092, 800, 0, 0, 0);
    XMapWindow (display, window);
    // The server must know the window before the UI is given its id: a UI with an X connection of
    // its own could otherwise name a window that does not exist yet.
    XSync (display, False);

    // Static, since the UI may call through this struct long after open() has returned.
    static LV2UI_Resize resize {};
    resize.handle = this;
    resize.ui_resize = [] (LV2UI_Feature_Handle ui, int width, int height)
    {
        auto* self = static_cast<PluginUi*> (ui);
        // The request is kept as asked, before growOnly changes it: with a window of 1000 x 700
        // and a request for 800 x 750, width() and height() give 800 and 750 while the window
        // becomes 1000 x 750.
        self->requestedWidth = width;
        self->requestedHeight = height;
        if (self->growOnly)
        {
            int current = 0, currentHeight = 0;
            if (self->windowSize (current, currentHeight))
            {
                width = std::max (width, current);
                height = std::max (height, currentHeight);
            }
        }
        XResizeWindow (hostDisplay(), self->window, (unsigned)std::max (width, 1), (unsigned)std::max (height, 1));
        XFlush (hostDisplay());
        return 0;
    };

    // A gesture is a message from the UI as well: it is kept with the port's index and the
    // protocol ~0u, its byte the grab (1) or the release (0).
    static LV2UI_Touch touch {};
    touch.handle = this;
    touch.touch = [] (LV2UI_Feature_Handle ui, uint32_t port, bool grabbed)
    { static_cast<PluginUi*> (ui)->messages.push_back ({ port, ~0u, { (std::uint8_t)(grabbed ? 1 : 0) } }); };

    static LV2_Options_Option noOptions[] = { { LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr } };

    const LV2_Feature mapFeature { LV2_URID__map, map };
    const LV2_Feature unmapFeature { LV2_URID__unmap, unmap };
    const LV2_Feature parentFeature { LV2_UI__parent, reinterpret_cast<void*> (window) };
    const LV2_Feature instanceFeature { LV2_INSTANCE_ACCESS_URI, lilv_instance_get_handle (instance) };
    const LV2_Feature idleFeature { LV2_UI__idleInterface, nullptr };
    const LV2_Feature resizeFeature { LV2_UI__resize, &resize };
    const LV2_Feature touchFeature { LV2_UI__touch, &touch };
    const LV2_Feature optionsFeature { LV2_OPTIONS__options, noOptions };
    const LV2_Feature* features[] = { &mapFeature,  &unmapFeature,  &parentFeature, &instanceFeature, &idleFeature,
                                      &resizeFeature, &touchFeature, &optionsFeature, nullptr };

    LV2UI_Widget widget = nullptr;
    // The UI may write to ports while it is still being made; those messages are kept too, as the
    // controller is this object and its queue exists already. The bytes are copied, since the UI's
    // buffer need not outlive the call.
    handle = binary->descriptor->instantiate (
        binary->descriptor, lilv_node_as_uri (lilv_plugin_get_uri (plugin)), bundle,
        [] (LV2UI_Controller controller, uint32_t port, uint32_t size, uint32_t protocol, const void* data)
        {
            const auto* bytes = static_cast<const std::uint8_t*> (data);
            static_cast<PluginUi*> (controller)->messages.push_back ({ port, protocol, { bytes, bytes + size } });
        },
        this, &widget, features);
    lilv_free (bundle);
    // For an X11 UI the widget pointer is not an address but the id of the UI's own window, which
    // setWindowSize() needs.
    uiWindow = (unsigned long)widget;

    if (handle == nullptr)
    {
        reason = "the UI could not be made";
        XDestroyWindow (display, window);
        window = 0;
        binary.reset();
        return false;
    }

    XSync (display, False);
    return true;
}

void PluginUi::idle()
{
    if (handle != nullptr && binary->idle != nullptr)
        binary->idle->idle (handle);
}

// Can be called twice or after a failed open(), as each step tests whether there is something to
// undo. The order matters: the UI goes while its parent window still exists, and the library last,
// since cleanup() runs code in it. Messages not yet taken stay in the queue.
void PluginUi::close()
{
    if (handle != nullptr)
    {
        binary->descriptor->cleanup (handle);
        handle = nullptr;
    }

    if (window != 0)
    {
        XDestroyWindow (hostDisplay(), window);
        XSync (hostDisplay(), False);
        window = 0;
    }
    uiWindow = 0;

    binary.reset();
}

bool PluginUi::click (int x, int y)
{
    auto* display = hostDisplay();
    int eventBase = 0, errorBase = 0, major = 0, minor = 0;
    if (display == nullptr || !XTestQueryExtension (display, &eventBase, &errorBase, &major, &minor))
        return false;

    int left = 0, top = 0;
    origin (left, top);
    // Screen -1 stands for the one the pointer is on. The move comes first, as the button events
    // carry no position of their own.
    XTestFakeMotionEvent (display, -1, left + x, top + y, CurrentTime);
    XTestFakeButtonEvent (display, 1, True, CurrentTime);
    XTestFakeButtonEvent (display, 1, False, CurrentTime);
    XSync (display, False);
    return true;
}

bool PluginUi::key (const std::string& keys)
{
    auto* display = hostDisplay();
    int eventBase = 0, errorBase = 0, major = 0, minor = 0;
    if (display == nullptr || !XTestQueryExtension (display, &eventBase, &errorBase, &major, &minor))
        return false;

    std::vector<KeyCode> codes;
    // Runs with start equal to the size as well, so that an empty text, or one ending in a
    // separator such as "shift+", yields an empty name and fails.
    for (std::size_t start = 0; start <= keys.size();)
    {
        // With "ctrl++" the search from 1 finds the '+' at 4 and gives ctrl; the next name starts
        // at 5, the search from 6 finds nothing, and the second '+' is the key.
        auto end = keys.find ('+', start + 1); // a lone "+" is the key itself
        if (end == std::string::npos)
            end = keys.size();
        auto name = keys.substr (start, end - start);
        for (const auto& alias : { std::pair<const char*, const char*> { "shift", "Shift_L" },
                                   { "ctrl", "Control_L" },
                                   { "control", "Control_L" },
                                   { "alt", "Alt_L" } })
            if (name == alias.first)
                name = alias.second;
        auto symbol = XStringToKeysym (name.c_str());
        if (symbol == NoSymbol && name.size() == 1)
            symbol = (KeySym)(unsigned char)name[0];
        const auto code = symbol != NoSymbol ? XKeysymToKeycode (display, symbol) : 0;
        // Left before a single key is pressed, so an unknown name does not leave a modifier held
        // down.
        if (code == 0)
            return false;
        codes.push_back (code);
        start = end + 1;
    }

    for (const auto code : codes)
        XTestFakeKeyEvent (display, code, True, CurrentTime);
    for (auto it = codes.rbegin(); it != codes.rend(); ++it)
        XTestFakeKeyEvent (display, *it, False, CurrentTime);
    XSync (display, False);
    return true;
}

void PluginUi::origin (int& x, int& y) const
{
    x = y = 0;
    ::Window child = 0;
    if (window != 0)
        XTranslateCoordinates (hostDisplay(), window, DefaultRootWindow (hostDisplay()), 0, 0, &x, &y,
                               &child);
}

void PluginUi::setWindowSize (int width, int height)
{
    if (window == 0)
        return;
    XResizeWindow (hostDisplay(), window, (unsigned)std::max (width, 1), (unsigned)std::max (height, 1));
    if (uiWindow != 0)
        XResizeWindow (hostDisplay(), uiWindow, (unsigned)std::max (width, 1),
                       (unsigned)std::max (height, 1));
    XSync (hostDisplay(), False);
}

// XIconifyWindow only sends a message that a window manager acts on. XSync waits for the server,
// not for the manager, so managerState() may still give the old state right after this.
void PluginUi::minimise()
{
    if (window == 0)
        return;
    XIconifyWindow (hostDisplay(), window, DefaultScreen (hostDisplay()));
    XSync (hostDisplay(), False);
}

void PluginUi::restore()
{
    if (window == 0)
        return;
    XMapRaised (hostDisplay(), window);
    XSync (hostDisplay(), False);
}

bool PluginUi::windowSize (int& width, int& height) const
{
    ::Window root = 0;
    int x = 0, y = 0;
    unsigned w = 0, h = 0, border = 0, depth = 0;
    if (window == 0 || !XGetGeometry (hostDisplay(), window, &root, &x, &y, &w, &h, &border, &depth))
        return false;
    width = (int)w;
    height = (int)h;
    return true;
}

std::string PluginUi::managerState() const
{
    auto* display = hostDisplay();
    const auto atom = XInternAtom (display, "WM_STATE", True);
    if (window == 0 || atom == None)
        return "none";

    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::string state = "none";
    if (XGetWindowProperty (display, window, atom, 0, 2, False, atom, &type, &format, &count, &after,
                            &data) == Success &&
        data != nullptr && format == 32 && count >= 1)
    {
        // Xlib hands out items of format 32 as long, even where long has 64 bits. The value 1
        // gives "normal", 3 "iconic" and others "withdrawn".
        const auto value = reinterpret_cast<const long*> (data)[0];
        state = value == NormalState ? "normal" : value == IconicState ? "iconic" : "withdrawn";
    }
    if (data != nullptr)
        XFree (data);
    return state;
}

// Reads the root window, so the result is what the screen shows there, another window on top
// included. x and y are checked against the screen, not the window. On false, rgb is left alone.
bool PluginUi::pixel (int x, int y, unsigned long& rgb) const
{
    // An unmapped window (minimised, or not shown again yet) has no pixels on the screen.
    XWindowAttributes attributes {};
    if (window == 0 || !XGetWindowAttributes (hostDisplay(), window, &attributes) ||
        attributes.map_state != IsViewable)
        return false;
    int left = 0, top = 0;
    origin (left, top);
    // A point off the screen (a window manager moving the window as it shows it again) is
    // none: X refuses to read it.
    auto* display = hostDisplay();
    const auto screenX = left + x, screenY = top + y;
    if (screenX < 0 || screenY < 0 || screenX >= DisplayWidth (display, DefaultScreen (display)) ||
        screenY >= DisplayHeight (display, DefaultScreen (display)))
        return false;
    auto* image = XGetImage (display, DefaultRootWindow (display), screenX, screenY, 1, 1, AllPlanes, ZPixmap);
    if (image == nullptr)
        return false;
    // Keeps the lower 24 bits: 0xff336699 becomes 0x336699. No channel is moved, so 0xRRGGBB
    // relies on a visual with red in the high byte.
    rgb = XGetPixel (image, 0, 0) & 0xffffff;
    XDestroyImage (image);
    return true;
}

// The swap hands over the messages in their order of arrival and leaves an empty queue, so each is
// returned once.
std::vector<UiMessage> PluginUi::takeMessages()
{
    std::vector<UiMessage> taken;
    taken.swap (messages);
    return taken;
}
} // namespace lv2host
