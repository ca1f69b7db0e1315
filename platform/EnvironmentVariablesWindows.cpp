#include "platform/EnvironmentVariables.h"

#include "platform/WindowsCalls.h"

namespace platform
{
juce::String getEnvironmentVariable (const char* name)
{
    // GetEnvironmentVariableW: the value as Unicode text, empty when not set.
    return juce::SystemStats::getEnvironmentVariable (juce::String (name), {});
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
