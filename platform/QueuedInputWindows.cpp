#include "platform/WindowSystemCalls.h"

#include "platform/WindowsCalls.h"

namespace platform::system
{
void discardQueuedInput()
{
    // The keys, the mouse over the client area and over the frame (its close box), and the
    // close requests posted to a window (WM_CLOSE, WM_SYSCOMMAND with SC_CLOSE). A PeekMessage
    // that finds nothing reads what the window system has for the thread first (under Wine,
    // the X events of its windows), so the loop ends once nothing is left; bounded all the
    // same, against a pointer that keeps moving.
    struct Range
    {
        UINT first, last;
    };
    constexpr Range ranges[] = { { WM_KEYFIRST, WM_KEYLAST },
                                 { WM_MOUSEFIRST, WM_MOUSELAST },
                                 { WM_NCMOUSEMOVE, WM_NCXBUTTONDBLCLK },
                                 { WM_CLOSE, WM_CLOSE },
                                 { WM_SYSCOMMAND, WM_SYSCOMMAND } };
    MSG message {};
    for (int pass = 0, removed = 1; removed > 0 && pass < 100; ++pass)
    {
        removed = 0;
        for (const auto& range : ranges)
            while (removed < 10000 && PeekMessageW (&message, nullptr, range.first, range.last, PM_REMOVE))
                ++removed;
    }
}
} // namespace platform::system
