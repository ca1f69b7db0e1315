#pragma once

#include "storage/VersionNumber.h"

#include <juce_core/juce_core.h>

#include <atomic>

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

/** How long an update check may take from its start, connecting included. */
inline constexpr int updateCheckTimeoutMs = 5000;

/** The most a version file may hold; a longer answer is no version information. */
inline constexpr juce::int64 largestVersionFile = 1 << 20;

/** When a running update check gives up: at a moment of the steady millisecond counter
    (platform::steadyTimeMillis), or earlier once another thread sets the stop flag. */
struct UpdateCheckDeadline
{
    double endMs = 0.0;
    const std::atomic<bool>* stop = nullptr;

    /** The usual deadline: updateCheckTimeoutMs from now. */
    static UpdateCheckDeadline fromNow (int timeoutMs = updateCheckTimeoutMs, const std::atomic<bool>* stop = nullptr);

    bool hasPassed() const noexcept;
    int remainingMs() const noexcept;
};

/** Deletes the old version file and downloads the current one from the
    update address. True when it was downloaded completely; on failure the
    error text may be set to one of the UpdateCheckText texts. Blocks the
    calling thread until the download has ended or the deadline has passed
    (the connection is part of the download); a stopped download is then
    waited for, which the framework keeps short. */
bool checkForUpdate (juce::String& errorText, const UpdateCheckDeadline& deadline);
bool checkForUpdate (juce::String& errorText);

/** Downloads the address into the target file. True when the download ended
    without error, the server answered with a success status and the answer
    fits largestVersionFile. A download still running at the deadline gives
    false and leaves the error text as it was; the target file then holds
    nothing of it. */
bool fetchUpdateVersion (const juce::String& address, const juce::File& targetFile, juce::String& errorText,
                         const UpdateCheckDeadline& deadline);
bool fetchUpdateVersion (const juce::String& address, const juce::File& targetFile, juce::String& errorText);

/** The version in the first line of the version file, or the all-zero record
    when there is no such file. */
VersionNumber readUpdateVersion();
