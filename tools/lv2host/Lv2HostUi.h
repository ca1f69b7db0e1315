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

    /** A left click at screen pixel (x, y) through the X server's test extension. */
    bool click (int x, int y);

    /** What the UI wrote since the last call. */
    std::vector<UiMessage> takeMessages();
    /** The size the UI last asked for through the host's resize feature (0 if never). */
    int width() const noexcept { return requestedWidth; }
    int height() const noexcept { return requestedHeight; }

private:
    struct Binary;

    const LilvPlugin* plugin;
    LilvInstance* instance;
    LV2_URID_Map* map;
    LV2_URID_Unmap* unmap;
    std::unique_ptr<Binary> binary;
    void* handle = nullptr;
    unsigned long window = 0;
    std::vector<UiMessage> messages;
    int requestedWidth = 0, requestedHeight = 0;
};
} // namespace lv2host
