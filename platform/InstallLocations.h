#pragma once

#include "platform/FileAttributes.h" // isMarkedReadOnly, for the installer

#include <juce_core/juce_core.h>

namespace platform
{
/** The folders the installer works with besides the per-user application-data
    folder (SpecialFolders.h). Each has a test override that wins while it is set;
    every function returns a full path, or the empty text when the folder cannot
    be named. Safe to call from any thread. */

/** The all-users application-data folder (the known folder ProgramData on Windows,
    JUCE's commonApplicationDataDirectory elsewhere). A non-empty environment variable
    VARNIX_COMMON_DATA_ROOT names it instead, so that a test can run the installer
    program without it touching a system folder. */
juce::String getCommonApplicationDataFolder();
void setCommonApplicationDataOverride (const juce::String& path);
void clearCommonApplicationDataOverride();

/** The user's documents folder (the known folder Documents on Windows; JUCE's
    userDocumentsDirectory elsewhere), of the user setPerUserFoldersOf() names
    (SpecialFolders.h). */
juce::String getDocumentsFolder();
void setDocumentsFolderOverride (const juce::String& path);
void clearDocumentsFolderOverride();

/** The folder a VST3 plug-in is installed into for the hosts to find it: VST3 in the
    common program files folder (the known folder ProgramFilesCommon, Program Files \
    Common Files) on Windows; on Linux the per-user ~/.vst3, which every host searches and
    which needs no administrator rights. */
juce::String getVst3InstallFolder();
void setVst3InstallFolderOverride (const juce::String& path);
void clearVst3InstallFolderOverride();

/** The environment variable that redirects the all-users application-data folder. */
inline constexpr const char* commonDataRootVariable = "VARNIX_COMMON_DATA_ROOT";
} // namespace platform
