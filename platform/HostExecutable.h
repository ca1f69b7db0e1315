#pragma once

#include <juce_core/juce_core.h>

namespace platform
{
/** Full path of the executable of the process that loaded us (the host), as
    GetModuleFileNameW with no module handle gives it on Windows and
    /proc/self/exe on Linux.

    A test override set with setHostExecutableOverride() wins; otherwise a
    non-empty environment variable VARNIX_HOST_EXECUTABLE is returned as it
    stands, so that a plug-in loaded by a test host can be told which host it
    runs in. Safe to call from any thread. */
juce::String getHostExecutablePath();

/** Makes getHostExecutablePath() return the given path until cleared.
    For tests only. */
void setHostExecutableOverride (const juce::String& path);
void clearHostExecutableOverride();

/** The environment variable that names the host executable for test hosts. */
inline constexpr const char* hostExecutableVariable = "VARNIX_HOST_EXECUTABLE";
} // namespace platform
