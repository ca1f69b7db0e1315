// The plug-in's own UI in varnix_lv2_host: made, idled and deleted as an LV2 host that embeds
// an X11 UI in a window of its own does, with every message the UI writes to the plug-in kept.
#pragma once

#include <lilv/lilv.h>
#include <lv2/urid/urid.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace lv2host
{
/** What the UI wrote through the host's write function: to a port, in a protocol (0 for a
    float), the bytes. */
struct UiMessage
{
    std::uint32_t port = 0;
    std::uint32_t protocol = 0;
    std::vector<std::uint8_t> bytes;
};

class PluginUi
{
public:
    /** Opens the display (DISPLAY) with the window-manager atoms JUCE looks for. False, and a
        reason, without one. */
    static bool prepareDisplay (std::string& reason);

    PluginUi (const LilvPlugin* plugin, LilvInstance* instance, LV2_URID_Map* map, LV2_URID_Unmap* unmap);
    ~PluginUi();
    PluginUi (const PluginUi&) = delete;
    PluginUi& operator= (const PluginUi&) = delete;

    /** Makes the UI in a window of the host's at the screen's top left corner. */
    bool open (std::string& reason);
    /** The UI's idle call, which runs its messages and timers. */
    void idle();
    /** Deletes the UI and the host's window. */
    void close();
    bool isOpen() const noexcept { return handle != nullptr; }

    /** A left click at the UI's pixel (x, y) (its origin on the screen added: (0, 0)
        without a window manager) through the X server's test extension. */
    bool click (int x, int y);
    /** Keys pressed and released through the X server's test extension, as a user types
        them: X key names joined by '+' are held together ("Return", "3", "shift+Tab"). */
    bool key (const std::string& keys);

    /** The host's window sized as a window manager or the user sizes it, the UI's window
        in it following (as suil's wrappers make the embedded window follow the host's). */
    void setWindowSize (int width, int height);
    /** The host's window minimised as the user's minimise button does (ICCCM: the window
        manager is asked to make it iconic), and shown again. */
    void minimise();
    void restore();
    /** The host's window's size now, as the window system has it. False without one. */
    bool windowSize (int& width, int& height) const;
    /** What the window manager says of the host's window (WM_STATE): "normal", "iconic",
        "withdrawn", or "none" without a window manager. */
    std::string managerState() const;
    /** The colour (0xRRGGBB) the screen shows at the UI's pixel (x, y). */
    bool pixel (int x, int y, unsigned long& rgb) const;
    /** A host whose window grows with a size the UI asks for but never shrinks, as a GTK
        window (jalv.gtk3, through suil) does once shown. */
    void setGrowOnly (bool only) noexcept { growOnly = only; }

    /** What the UI wrote since the last call. */
    std::vector<UiMessage> takeMessages();
    /** The size the UI last asked for through the host's resize feature (0 if never). */
    int width() const noexcept { return requestedWidth; }
    int height() const noexcept { return requestedHeight; }

private:
    struct Binary;
    /** Where the UI's pixel (0, 0) is on the screen. */
    void origin (int& x, int& y) const;

    const LilvPlugin* plugin;
    LilvInstance* instance;
    LV2_URID_Map* map;
    LV2_URID_Unmap* unmap;
    std::unique_ptr<Binary> binary;
    void* handle = nullptr;
    unsigned long window = 0, uiWindow = 0;
    bool growOnly = false;
    std::vector<UiMessage> messages;
    int requestedWidth = 0, requestedHeight = 0;
};
} // namespace lv2host
