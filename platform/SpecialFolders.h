#pragma once

#include <juce_core/juce_core.h>

#include <optional>

namespace platform
{
/** The per-user application-data folder, the root of the product's data
    folder tree (SHGetSpecialFolderPathW with CSIDL_APPDATA, without asking the shell
    to create it, on Windows: %APPDATA%; JUCE's userApplicationDataDirectory, ~/.config,
    elsewhere).

    A test override set with setUserApplicationDataOverride() wins; otherwise
    a non-empty environment variable VARNIX_DATA_ROOT names the folder, so
    that tests and test hosts never touch the real user folders (a relative one counts
    from the working folder at each call).

    Returns the full path, or the empty text when the folder cannot be named.
    Safe to call from any thread. */
juce::String getUserApplicationDataFolder();

/** Makes getUserApplicationDataFolder() return the given path (which may be
    empty, to play a system that cannot name the folder) until cleared.
    For tests only. */
void setUserApplicationDataOverride (const juce::String& path);
void clearUserApplicationDataOverride();

/** The user's temporary folder (GetTempPathW on Windows, JUCE's tempDirectory
    elsewhere), where the MIDI file export leaves its files. A test override set
    with setTemporaryFolderOverride() wins. Full path; safe from any thread. */
juce::String getTemporaryFolder();

/** Makes getTemporaryFolder() return the given path until cleared. For tests only. */
void setTemporaryFolderOverride (const juce::String& path);
void clearTemporaryFolderOverride();

/** The environment variable that redirects the application-data folder. */
inline constexpr const char* dataRootVariable = "VARNIX_DATA_ROOT";
} // namespace platform
