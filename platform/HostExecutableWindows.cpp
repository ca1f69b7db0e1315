#include "platform/SystemCalls.h"
#include "platform/WindowsCalls.h"

#include <vector>

namespace platform::system
{
juce::String hostExecutablePath()
{
    // The executable of the process, not this DLL: no module handle. A path longer than
    // the buffer comes back cut short, so the buffer grows until it fits.
    for (DWORD size = MAX_PATH + 1; size <= 32768 * 2; size *= 2)
    {
        std::vector<WCHAR> path (size, 0);
        const auto length = GetModuleFileNameW (nullptr, path.data(), size);
        if (length == 0)
            return {};
        if (length < size)
            return juce::String (path.data());
    }
    return {};
}
} // namespace platform::system
