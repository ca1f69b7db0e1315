#include "platform/WindowSystemCalls.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include <dlfcn.h>
#include <unistd.h>
#include <xcb/xcb.h>

namespace platform::system
{
namespace
{
    /** libxcb, loaded when first needed: the plug-ins and tools link no X library (JUCE
        loads its own at run time too), and a machine without one answers none. xcb rather
        than Xlib because xcb hands an X error back with the reply, where Xlib would call the
        process-wide error handler, which belongs to the host. */
    struct Xcb
    {
#define VARNIX_XCB_FUNCTIONS(X)                                                                              \
    X (xcb_connect)                                                                                          \
    X (xcb_connection_has_error)                                                                             \
    X (xcb_disconnect)                                                                                       \
    X (xcb_get_setup)                                                                                        \
    X (xcb_setup_roots_iterator)                                                                             \
    X (xcb_intern_atom)                                                                                      \
    X (xcb_intern_atom_reply)                                                                                \
    X (xcb_get_property)                                                                                     \
    X (xcb_get_property_reply)                                                                               \
    X (xcb_get_property_value)                                                                               \
    X (xcb_get_property_value_length)                                                                        \
    X (xcb_query_tree)                                                                                       \
    X (xcb_query_tree_reply)                                                                                 \
    X (xcb_get_window_attributes)                                                                            \
    X (xcb_get_window_attributes_reply)                                                                      \
    X (xcb_get_geometry)                                                                                     \
    X (xcb_get_geometry_reply)                                                                               \
    X (xcb_configure_window_checked)                                                                         \
    X (xcb_request_check)

#define VARNIX_XCB_MEMBER(name) decltype (&::name) name = nullptr;
        VARNIX_XCB_FUNCTIONS (VARNIX_XCB_MEMBER)
#undef VARNIX_XCB_MEMBER

        bool load()
        {
            library = dlopen ("libxcb.so.1", RTLD_LAZY | RTLD_LOCAL);
            if (library == nullptr)
                return false;
#define VARNIX_XCB_LOAD(name)                                                                                          \
    name = reinterpret_cast<decltype (name)> (dlsym (library, #name));                                                 \
    if (name == nullptr)                                                                                               \
        return false;
            VARNIX_XCB_FUNCTIONS (VARNIX_XCB_LOAD)
#undef VARNIX_XCB_LOAD
            return true;
        }

        void* library = nullptr;
    };

    class ActiveWindowQuery
    {
    public:
        ~ActiveWindowQuery()
        {
            if (connection != nullptr)
                xcb.xcb_disconnect (connection);
        }

        ForegroundOwner query (const std::vector<std::uintptr_t>& ourWindows)
        {
            const std::lock_guard<std::mutex> guard (lock);
            if (! connect())
                return ForegroundOwner::none;

            const auto active = readWindowProperty (root, activeWindowAtom);
            if (active == XCB_WINDOW_NONE)
                return ForegroundOwner::none;

            for (const auto ours : ourWindows)
                if (isOrHolds (active, (xcb_window_t) ours))
                    return ForegroundOwner::thisProcess;

            std::uint32_t pid = 0;
            if (! readCardinalProperty (active, pidAtom, pid))
                return ForegroundOwner::none; // a window that does not say whose it is
            return pid == (std::uint32_t) getpid() ? ForegroundOwner::thisProcess : ForegroundOwner::otherProcess;
        }

        bool isHidden (xcb_window_t window)
        {
            const std::lock_guard<std::mutex> guard (lock);
            connect(); // without a window manager too: the map state needs none
            if (connection == nullptr || xcb.xcb_connection_has_error (connection) != 0)
                return false;

            // Unmapped, or mapped under an unmapped ancestor (a host's hidden window) ...
            const auto state = mapState (window); // -1: a gone window, none hidden
            if (state == XCB_MAP_STATE_VIEWABLE || state < 0)
                return false;
            // ... unless it is, or lies in, a minimised top-level window: the window manager
            // unmaps an iconic window, and the user has only put it aside.
            return !isMinimisedTopLevelOrIn (window);
        }

        bool embeddingBorder (xcb_window_t window, int& width, int& height)
        {
            const std::lock_guard<std::mutex> guard (lock);
            connect();
            if (connection == nullptr || xcb.xcb_connection_has_error (connection) != 0)
                return false;

            const auto parent = parentOf (window);
            int parentWidth = 0, parentHeight = 0, topWidth = 0, topHeight = 0;
            if (parent == XCB_WINDOW_NONE || parent == root || !sizeOf (parent, parentWidth, parentHeight)
                || !sizeOf (topLevelOf (parent), topWidth, topHeight))
                return false;
            width = std::max (0, topWidth - parentWidth);
            height = std::max (0, topHeight - parentHeight);
            return true;
        }

        bool fitTopLevel (xcb_window_t window, int width, int height, int borderWidth, int borderHeight,
                          int onlyFromWidth, int onlyFromHeight)
        {
            const std::lock_guard<std::mutex> guard (lock);
            connect();
            if (connection == nullptr || xcb.xcb_connection_has_error (connection) != 0)
                return false;

            const auto parent = parentOf (window);
            int parentWidth = 0, parentHeight = 0;
            if (width < 1 || height < 1 || parent == XCB_WINDOW_NONE || parent == root ||
                !sizeOf (parent, parentWidth, parentHeight))
                return false;
            if (width == parentWidth && height == parentHeight)
                return false;
            if (onlyFromWidth > 0 && (parentWidth != onlyFromWidth || parentHeight != onlyFromHeight))
                return false;

            // The size the top-level takes where the host follows: the size asked for and the
            // border it had then. Not the top-level's size now plus what the container lacks: a
            // host that grows its window before its container (GTK, late) has the growth in
            // both, and the window would grow by it twice.
            const auto top = topLevelOf (parent);
            int topWidth = 0, topHeight = 0;
            if (!sizeOf (top, topWidth, topHeight))
                return false;
            const auto newWidth = width + std::max (0, borderWidth),
                       newHeight = height + std::max (0, borderHeight);
            if (newWidth == topWidth && newHeight == topHeight)
                return false; // the host is following: its container comes next

            // A window manager gets this as the configure request of its client, as from the
            // application itself.
            // Checked, so that an error (the window gone meanwhile) is taken here and not left
            // queued on a connection that reads no events.
            const std::uint32_t size[] = { (std::uint32_t)newWidth, (std::uint32_t)newHeight };
            const auto cookie = xcb.xcb_configure_window_checked (
                connection, top, XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, size);
            auto* error = xcb.xcb_request_check (connection, cookie);
            const bool asked = error == nullptr;
            std::free (error);
            return asked;
        }

    private:
        /** The top-level window that holds the window: the window manager's client window
            (WM_STATE), else the root's child. */
        xcb_window_t topLevelOf (xcb_window_t window)
        {
            if (wmStateAtom == XCB_ATOM_NONE)
                wmStateAtom = internAtom ("WM_STATE");
            auto top = window;
            for (int depth = 0; depth < 64; ++depth)
            {
                std::uint32_t state = 0;
                if (wmStateAtom != XCB_ATOM_NONE && readProperty (top, wmStateAtom, wmStateAtom, state))
                    break;
                const auto above = parentOf (top);
                if (above == XCB_WINDOW_NONE || above == root)
                    break;
                top = above;
            }
            return top;
        }

        xcb_window_t parentOf (xcb_window_t window)
        {
            auto* reply =
                xcb.xcb_query_tree_reply (connection, xcb.xcb_query_tree (connection, window), nullptr);
            const auto parent = reply != nullptr ? reply->parent : (xcb_window_t)XCB_WINDOW_NONE;
            std::free (reply);
            return parent;
        }

        bool sizeOf (xcb_window_t window, int& width, int& height)
        {
            auto* reply =
                xcb.xcb_get_geometry_reply (connection, xcb.xcb_get_geometry (connection, window), nullptr);
            if (reply == nullptr)
                return false;
            width = reply->width;
            height = reply->height;
            std::free (reply);
            return true;
        }

        /** The window's map state, or -1 for a gone window. */
        int mapState (xcb_window_t window)
        {
            auto cookie = xcb.xcb_get_window_attributes (connection, window);
            auto* reply = xcb.xcb_get_window_attributes_reply (connection, cookie, nullptr); // null for a gone window
            const int state = reply != nullptr ? (int)reply->map_state : -1;
            std::free (reply);
            return state;
        }

        /** Whether the window's top-level window (itself or the ancestor the window manager
            keeps WM_STATE on, ICCCM 4.1.3.1) is iconic, every window below it mapped. A
            top-level that is withdrawn, or normal but unmapped, is hidden; so is a window
            with an unmapped ancestor below the top-level. */
        bool isMinimisedTopLevelOrIn (xcb_window_t window)
        {
            if (wmStateAtom == XCB_ATOM_NONE)
                wmStateAtom = internAtom ("WM_STATE"); // made by the first window manager
            if (wmStateAtom == XCB_ATOM_NONE)
                return false;

            constexpr std::uint32_t iconicState = 3;
            for (int depth = 0; depth < 64 && window != XCB_WINDOW_NONE && window != root; ++depth)
            {
                std::uint32_t state = 0;
                if (readProperty (window, wmStateAtom, wmStateAtom, state))
                    return state == iconicState;
                if (mapState (window) == XCB_MAP_STATE_UNMAPPED)
                    return false; // hidden below the top-level: by the host, not the user

                auto* reply =
                    xcb.xcb_query_tree_reply (connection, xcb.xcb_query_tree (connection, window), nullptr);
                if (reply == nullptr)
                    return false;
                window = reply->parent;
                std::free (reply);
            }
            return false; // no top-level the window manager looks after
        }

        bool connect()
        {
            if (connection != nullptr && xcb.xcb_connection_has_error (connection) != 0)
            {
                // The server went away (or never answered): try again from scratch.
                xcb.xcb_disconnect (connection);
                connection = nullptr;
                wmStateAtom = XCB_ATOM_NONE;
            }
            if (connection != nullptr)
                return activeWindowAtom != XCB_ATOM_NONE;

            if (! loaded)
            {
                loaded = true;
                available = xcb.load();
            }
            const char* display = std::getenv ("DISPLAY");
            if (! available || display == nullptr || *display == 0)
                return false;

            connection = xcb.xcb_connect (nullptr, nullptr);
            if (xcb.xcb_connection_has_error (connection) != 0)
                return false;

            root = xcb.xcb_setup_roots_iterator (xcb.xcb_get_setup (connection)).data->root;
            // Only if they exist: without a window manager there is no active window.
            activeWindowAtom = internAtom ("_NET_ACTIVE_WINDOW");
            pidAtom = internAtom ("_NET_WM_PID");
            return activeWindowAtom != XCB_ATOM_NONE;
        }

        xcb_atom_t internAtom (const char* name)
        {
            auto cookie = xcb.xcb_intern_atom (connection, 1, (std::uint16_t) std::strlen (name), name);
            auto* reply = xcb.xcb_intern_atom_reply (connection, cookie, nullptr);
            const auto atom = reply != nullptr ? reply->atom : (xcb_atom_t) XCB_ATOM_NONE;
            std::free (reply);
            return atom;
        }

        bool readProperty (xcb_window_t window, xcb_atom_t property, xcb_atom_t type, std::uint32_t& value)
        {
            if (property == XCB_ATOM_NONE)
                return false;
            auto cookie = xcb.xcb_get_property (connection, 0, window, property, type, 0, 1);
            auto* reply = xcb.xcb_get_property_reply (connection, cookie, nullptr); // null for a gone window
            bool found = false;
            if (reply != nullptr && reply->format == 32 && xcb.xcb_get_property_value_length (reply) >= 4)
            {
                std::memcpy (&value, xcb.xcb_get_property_value (reply), sizeof (value));
                found = true;
            }
            std::free (reply);
            return found;
        }

        xcb_window_t readWindowProperty (xcb_window_t window, xcb_atom_t property)
        {
            std::uint32_t value = XCB_WINDOW_NONE;
            return readProperty (window, property, XCB_ATOM_WINDOW, value) ? value : (std::uint32_t)XCB_WINDOW_NONE;
        }

        bool readCardinalProperty (xcb_window_t window, xcb_atom_t property, std::uint32_t& value)
        {
            return readProperty (window, property, XCB_ATOM_CARDINAL, value);
        }

        /** Whether the window is the candidate or one of its ancestors. */
        bool isOrHolds (xcb_window_t active, xcb_window_t candidate)
        {
            for (int depth = 0; depth < 64 && candidate != XCB_WINDOW_NONE && candidate != root; ++depth)
            {
                if (candidate == active)
                    return true;
                auto* reply = xcb.xcb_query_tree_reply (connection, xcb.xcb_query_tree (connection, candidate), nullptr);
                if (reply == nullptr)
                    return false;
                candidate = reply->parent;
                std::free (reply);
            }
            return false;
        }

        std::mutex lock;
        Xcb xcb;
        bool loaded = false, available = false;
        xcb_connection_t* connection = nullptr;
        xcb_window_t root = XCB_WINDOW_NONE;
        xcb_atom_t activeWindowAtom = XCB_ATOM_NONE, pidAtom = XCB_ATOM_NONE, wmStateAtom = XCB_ATOM_NONE;
    };
} // namespace

static ActiveWindowQuery& windowQuery()
{
    static ActiveWindowQuery query;
    return query;
}

ForegroundOwner foregroundWindowOwner (const std::vector<std::uintptr_t>& ourWindows)
{
    return windowQuery().query (ourWindows);
}

bool isWindowHidden (std::uintptr_t nativeWindow)
{
    return windowQuery().isHidden ((xcb_window_t) nativeWindow);
}

bool getEmbeddingBorder (std::uintptr_t nativeWindow, int& width, int& height)
{
    return windowQuery().embeddingBorder ((xcb_window_t)nativeWindow, width, height);
}

bool fitTopLevelWindowToEmbedded (std::uintptr_t nativeWindow, int width, int height, int borderWidth,
                                  int borderHeight, int onlyFromWidth, int onlyFromHeight)
{
    return windowQuery().fitTopLevel ((xcb_window_t)nativeWindow, width, height, borderWidth, borderHeight,
                                      onlyFromWidth, onlyFromHeight);
}

bool bringWindowToForeground (std::uintptr_t)
{
    return false; // the window manager gives the focus to a window it maps
}
} // namespace platform::system
