#include "platform/EnvironmentVariables.h"

#include "platform/Utf8Text.h"

#include <cstdlib>

namespace platform
{
juce::String getEnvironmentVariable (const char* name)
{
    // The bytes come from outside: checked before the framework decodes them.
    const char* value = std::getenv (name);
    return value != nullptr ? textFromOutsideUtf8 (value) : juce::String();
}

bool setEnvironmentVariable (const char* name, const juce::String& value)
{
    return ::setenv (name, value.toRawUTF8(), 1) == 0;
}

bool removeEnvironmentVariable (const char* name)
{
    return ::unsetenv (name) == 0;
}
} // namespace platform
