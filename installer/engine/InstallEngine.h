#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <string>

namespace varnix::installer
{
/** One installed or installable version. All four numbers 0 or less: an empty
    version, printed as empty text. */
struct InstallVersion
{
    std::int32_t major = 0;
    std::int32_t minor = 0;
    std::int32_t patch = 0;
    std::int32_t build = 0;
    bool beta = false;

    bool isEmpty() const noexcept { return major <= 0 && minor <= 0 && patch <= 0 && build <= 0; }
};

/** Data location ids of InstallInfo::location. */
enum DataLocation
{
    commonLocation = 1, // all users' application data
    userLocation = 2    // per-user application data
};

/** The wizard's record of the user's choices and of the last installation's
    outcome. One per process, owned by the wizard, shared by pointer with its
    pages. Message thread only. */
struct InstallInfo
{
    std::int32_t location = commonLocation;
    InstallVersion currentVersion;
    InstallVersion newVersion;
    InstallVersion userInstalledVersion;
    InstallVersion commonInstalledVersion;
    juce::String userLibraryPath; // stored as install_path_max
    juce::String vst3Path;        // stored as install_path_plugin
    juce::String dataPath;
    juce::String errorText; // the final text of the last failed installation
    bool vst3PathValid = false;
    bool userLibraryPathValid = false;
    bool overwriteConfirmed = true;
    bool installed = false;
    bool oldPluginHeld = false; // the last installation could not remove the old plug-in:
                                // a host has it loaded and uses it until it restarts
    bool oldPluginKeptByLinks = false; // the old plug-in's folder stays because of links in it:
                                       // a notice says where, and that the next installation
                                       // removes it once the links are gone
    juce::StringArray notices;  // what the last installation did otherwise than asked, for the
                                // user to read (its work folder replaced or not used)
};

/** The install job's failure: its message is the complete text shown to the user. */
class string_exception : public std::exception
{
public:
    explicit string_exception (const juce::String& text) : message (text), utf8 (text.toStdString()) {}

    const char* what() const noexcept override { return utf8.c_str(); }
    const juce::String& getMessage() const noexcept { return message; }

private:
    juce::String message;
    std::string utf8;
};

//==============================================================================
// The payload the installer carries, each part known by its start and exact length.

struct PayloadResource
{
    const void* data = nullptr;
    std::size_t size = 0;
};

struct InstallPayload
{
    PayloadResource Varnix_Max_zip;                      // one entry: "=(Varnix)=.amxd"
    PayloadResource Varnix_Win_zip;                      // the "Varnix.vst3" bundle folder (a file on Windows)
    PayloadResource Varnix4Live_Quickstart_Guide_en_pdf; // stored as it is
};

/** The payload the install job writes; the program sets its embedded one at start,
    tests a payload of their own. Empty until set. Message thread. */
void setInstallPayload (const InstallPayload& payload);
const InstallPayload& getInstallPayload();

//==============================================================================
// Process-wide values (message thread)

/** The folder names below an application-data root: "Morvelquintas" and "Varnix"
    once initInstallDefaults has run. */
const juce::String& getCompanyName();
const juce::String& getProductName();

/** True while runInstallation's job runs: quit requests and Cancel are ignored. */
bool isInstalling();

/** Sets isInstalling() for its lifetime (runInstallation's job; tests that play one). */
class ScopedInstalling
{
public:
    ScopedInstalling();
    ~ScopedInstalling();
    ScopedInstalling (const ScopedInstalling&) = delete;
    ScopedInstalling& operator= (const ScopedInstalling&) = delete;
};

/** The texts the engine uses. */
inline constexpr const char* newVersionText = "1.5.11";
inline constexpr const char* pluginFileName = "Varnix.vst3";
inline constexpr const char* olderPluginFileName = "Varnix_Fx.vst3";
inline constexpr const char* deviceFileName = "=(Varnix)=.amxd";
inline constexpr const char* olderDeviceFileName = "-=(VARNIX)=-.amxd";
inline constexpr const char* guideFileName = "Varnix4Live_Quickstart_Guide_en.pdf";
inline constexpr const char* databaseFileName = "varnix.db";

//==============================================================================
// Folders

juce::File getUserAppDataFolder();
juce::File getCommonAppDataFolder();
/** getUserAppDataFolder() / company / product; a null file without an
    application-data folder. */
juce::File getUserDataFolder();
/** Sets the data folder tree's base folder; valid when non-empty and existing. */
void setDataFolder (const juce::File& folder);

//==============================================================================
// Versions and path checks

InstallVersion parseVersion (const juce::String& text);
juce::String versionToString (const InstallVersion& version);
juce::String versionToDisplayString (const InstallVersion& version);

/** Name test only: the path contains "vst3" in any letter case; it need not exist. */
bool isValidVst3Path (const juce::String& path);
/** An existing file or folder whose last path component is "User Library" in any
    letter case. */
bool isValidUserLibraryPath (const juce::String& path);
/** The "User Library" ancestor of the path (the path itself when its last component
    is one); the path unchanged when it has no such component. A full path is read and
    returned in the system's own form: on Windows one typed with '/' is recognised. */
juce::String findUserLibraryRoot (const juce::String& path);
/** The path is the data folder of that location (2 per-user, else all users). */
bool isDefaultDataPath (const juce::String& path, int location);
/** The device folder below the User Library: "Presets" / "MIDI Effects" /
    "Max MIDI Effect"; created when missing. True when it exists afterwards. */
bool createMaxDeviceFolder (const juce::String& userLibraryPath);
juce::File getMaxDeviceFolder (const juce::String& userLibraryPath);

/** Deletes Max 8's cache files of both plug-in names under both application-data
    roots; reports nothing. */
void removeMaxPluginCache (const juce::String& fileName, const juce::String& olderFileName);

//==============================================================================
// The install job

/** Extracts the archive onto the target (a file, or a bundle folder), in the
    target's folder. Throws string_exception with the reason.

    Only the archive's entries for the target are accepted: an entry named like
    the target or lying inside it. An entry with an absolute path, with ".." or
    "." among its components, a link, or any other name refuses the whole archive
    before anything is written.

    What an interrupted earlier run left beside the target goes first (an old
    bundle it had set aside goes back into place when no bundle took it; a link or
    anything else it did not make under one of its names is removed as it is,
    never followed nor moved into place). The new
    content is then written beside the target under a name no host or Live takes
    for a plug-in or a device (a bundle's content right inside a hidden staging
    folder, in the installer's work folder under the all-users application-data
    folder where that lies on the target's volume, so that no host finds a partial
    or an old plug-in while the job runs or after it stopped), every write checked and every entry checked against the archive's
    length and CRC-32, and put on the disk; only then does it take the old one's
    place: a file in one rename, a bundle by swapping the two folders in one step
    (where the file system cannot, and always on Windows, which has no such call, the
    old one is first moved aside and the new one renamed into its place, both renames
    on the disk before the next step; an interrupted job's next run puts the old one
    back). So a failed
    extraction, a full disk or a damaged archive leaves an installed target as it
    was, and a host never finds the plug-in missing. The files are dated at the install; a bundle's
    shared library under Contents/<architecture>-linux is rwxr-xr-x, other files
    rw-r--r-- and folders rwxr-xr-x, less the umask. */
void unzipToFolder (const juce::File& target, const void* archive, std::size_t size);

/** The points of the install job at which a crash or a power cut may stop it. */
enum class InstallStep
{
    entryWritten, // one more entry of a bundle archive is complete in its staging folder
    staged,       // the target's new content is complete and on the disk beside it
    oldSetAside,  // the installed bundle has been moved aside for the new one (only where
                  // the file system cannot swap the two folders in one step)
    newInPlace    // the new content has the target's name
};

/** Called at every step of the job with the target it concerns; tests stop the
    job there as a crash would. Empty: nothing is called. Message thread. */
void setInstallStepObserver (std::function<void (InstallStep, const juce::File& target)> observer);

/** The four steps: data folder, Max device, plug-in, guide; the callback gets 25,
    50, 75 and 100 after them. Throws string_exception with the final text.

    The device file, the bundle and the guide are all three written and checked
    beside their places before any of them takes its place: a job that fails
    while writing (a full disk, a damaged payload) leaves an installed device,
    bundle and guide exactly as they were, so a device never meets a plug-in of
    another version. Then each takes its place, the guide last; when one cannot,
    those that already did are put back, so a failed job leaves all three as
    they were. oldPluginHeld tells afterwards whether the old plug-in stays until
    the host that has it loaded restarts. */
void installFiles (InstallInfo& info, const std::function<void (int percent)>& progress);

/** Presets the record and the process-wide values. */
void initInstallDefaults (InstallInfo& info);

/** Checks the paths, runs the job and clears Max's cache; on failure sets
    errorText and returns false. */
bool runInstallation (InstallInfo& info);

/** Stores vst3Path and userLibraryPath in the product database; reports nothing. */
void storeInstallPaths (InstallInfo& info);
} // namespace varnix::installer
