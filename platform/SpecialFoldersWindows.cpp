#include "platform/SystemCalls.h"
#include "platform/WindowsCalls.h"

namespace platform::system
{
juce::String userApplicationDataFolder()
{
    return windows::shellFolder (CSIDL_APPDATA);
}

juce::String temporaryFolder()
{
    WCHAR path[MAX_PATH + 2] = {};
    const auto length = GetTempPathW (MAX_PATH + 1, path);
    if (length == 0 || length > MAX_PATH + 1)
        return {};

    return juce::File (juce::String (path)).getFullPathName(); // without the trailing separator
}
} // namespace platform::system
