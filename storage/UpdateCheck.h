#pragma once

#include "storage/VersionNumber.h"

#include <juce_core/juce_core.h>

/** Name of the version file in the download folder. Its first line holds the
    newest version the update server offers, as dotted text. */
inline constexpr const char* versionFileName = "version.info";

/** The texts the update check reports through its error text. */
namespace UpdateCheckText
{
inline constexpr const char* serverNotAvailable = "update server not available (no internet connection?!)";
inline constexpr const char* versionNotFound = "version information not found.";
inline constexpr const char* versionNotAvailable = "version information not available.";
} // namespace UpdateCheckText

/** The address of the version file on the update server: the address set by
    setUpdateAddress(), else a non-empty environment variable
    VARNIX_UPDATE_ADDRESS, else the edition's built-in address. */
juce::String getUpdateAddress();

/** Points the update check at another server (tests and test hosts); the
    empty text goes back to the built-in address. */
void setUpdateAddress (const juce::String& address);

/** The web address of the edition's download page. */
juce::String getDownloadPageAddress();

/** The download page the user is offered after an update check; empty until
    the information dialog's update check sets it. Safe from any thread. */
juce::String getUpdateDownloadAddress();
void setUpdateDownloadAddress (const juce::String& address);

/** The version file's full path; empty while the download folder is unknown. */
juce::String getVersionFilePath();

/** Deletes the old version file and downloads the current one from the
    update address. True when it was downloaded completely; on failure the
    error text may be set to one of the UpdateCheckText texts. Blocks for at
    most about five seconds once the server has answered. */
bool checkForUpdate (juce::String& errorText);

/** Downloads the address into the target file. True when the download ended
    without error and the server answered with a success status. A download
    still running after five seconds gives false and leaves the error text as
    it was. */
bool fetchUpdateVersion (const juce::String& address, const juce::File& targetFile, juce::String& errorText);

/** The version in the first line of the version file, or the all-zero record
    when there is no such file. */
VersionNumber readUpdateVersion();
