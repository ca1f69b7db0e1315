// The display check of the user-interface test programs on Windows (GuiTestMain.cpp): a
// top-level window can be made. Under Wine that needs an X display (without one Wine has
// no window driver and every window fails), which test.sh gives the Windows tree's tests.

#include "support/WindowsHeaders.h"
#include <windows.h>

#include <string>

namespace varnix::test
{
bool prepareDisplay (std::string& reason)
{
    const auto window = CreateWindowExW (0, L"STATIC", L"display check", WS_POPUP, 0, 0, 16, 16, nullptr, nullptr,
                                         GetModuleHandleW (nullptr), nullptr);
    if (window == nullptr)
    {
        reason = "no window can be made (error " + std::to_string (GetLastError()) +
                 "; under Wine: no X display)";
        return false;
    }

    DestroyWindow (window);
    return true;
}
} // namespace varnix::test
