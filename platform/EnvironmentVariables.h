#pragma once

#include <juce_core/juce_core.h>

namespace platform
{
/** The value of one of the process's environment variables; the empty text when it is
    not set. On Linux the bytes must be well-formed UTF-8 (any others read as not set);
    on Windows the system's wide-character environment is read (GetEnvironmentVariableW),
    so a value with any name of a folder in it comes through whole. Safe from any thread
    while nobody changes the environment. */
juce::String getEnvironmentVariable (const char* name);

/** Sets or removes a variable of the process's environment, which child processes
    inherit (setenv and unsetenv on Linux, SetEnvironmentVariableW on Windows). For tests
    and the test tools: not safe while another thread reads the environment. */
bool setEnvironmentVariable (const char* name, const juce::String& value);
bool removeEnvironmentVariable (const char* name);

/** Sets a variable, or removes it, for the lifetime of the object, then puts back what
    was there before (tests). */
class ScopedEnvironmentVariable
{
public:
    /** Sets the variable to the value. */
    ScopedEnvironmentVariable (const char* variableName, const juce::String& value);
    /** Removes the variable. */
    explicit ScopedEnvironmentVariable (const char* variableName);
    ~ScopedEnvironmentVariable();

    ScopedEnvironmentVariable (const ScopedEnvironmentVariable&) = delete;
    ScopedEnvironmentVariable& operator= (const ScopedEnvironmentVariable&) = delete;

private:
    juce::String name, previous;
    bool wasSet = false;
};
} // namespace platform
