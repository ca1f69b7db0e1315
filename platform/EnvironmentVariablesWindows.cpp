#include "platform/EnvironmentVariables.h"

#include "platform/WindowsCalls.h"

#include <vector>

namespace platform
{
juce::String getEnvironmentVariable (const char* name)
{
    const auto wideName = juce::String (name);
    std::vector<WCHAR> value (256, 0);

    for (int attempt = 0; attempt < 4; ++attempt)
    {
        const auto length = GetEnvironmentVariableW (wideName.toWideCharPointer(), value.data(), (DWORD) value.size());
        if (length == 0)
            return {}; // not set, or empty
        if (length < value.size())
            return juce::String (value.data());

        value.assign (length + 1, 0); // the length it needs, terminator included
    }

    return {};
}

bool setEnvironmentVariable (const char* name, const juce::String& value)
{
    return SetEnvironmentVariableW (juce::String (name).toWideCharPointer(), value.toWideCharPointer()) != 0;
}

bool removeEnvironmentVariable (const char* name)
{
    return SetEnvironmentVariableW (juce::String (name).toWideCharPointer(), nullptr) != 0;
}
} // namespace platform
