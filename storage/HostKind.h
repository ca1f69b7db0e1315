#pragma once

#include <juce_core/juce_core.h>

/** The kind of program that loaded the plug-in, taken from its executable's
    file name. */
enum class HostKind : int
{
    live = 1,            // the name contains "live"
    max = 2,             // contains "max" (and not "live")
    audioPluginHost = 3, // contains "audiopluginhost" (and neither of the above)
    other = 4
};

/** The host kind of an executable path. Only the file name counts (folders
    named "live" do not); both "\" and "/" separate folders, and the last
    extension is dropped when a name remains before it. */
HostKind hostKindFromExecutablePath (const juce::String& executablePath);

/** The host kind of this process's executable; recomputed on every call. */
HostKind detectHostKind();

/** detectHostKind() of the first call in the process, kept for every later
    call: the Max for Live link and the editor share this one value. Safe to
    call from any thread. */
HostKind cachedHostKind();
