/*
 * Fills an InstallInfo with default folders, checks the folders chosen, and installs the data
 * folder, device, plug-in and guide into them. setInstallPayload and initInstallDefaults come
 * before runInstallation: the first supplies the bytes, the second the company and product names
 * without which no data path is accepted. runInstallation then calls installFiles, which stages
 * all three files before it commits any, and turns what it throws into errorText. The payload, the
 * names and the installing flag are shared by the whole process.
 */
#include "installer/engine/InstallEngine.h"

#include "installer/engine/InstallJobSupport.h"
#include "installer/engine/InstallLeftovers.h"
#include "installer/engine/InstallRecord.h"
#include "installer/engine/StagedTarget.h"
#include "platform/DurableFile.h"
#include "platform/FileEntry.h"
#include "platform/InstallLocations.h"
#include "platform/SpecialFolders.h"
#include "storage/AppIdentity.h"
#include "storage/Environment.h"

#include <juce_events/juce_events.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <limits>
#include <memory>

namespace varnix::installer
{
using detail::checkReplaceable;
using detail::clearLeftovers;
using detail::commitOnto;
using detail::copyFailedText;
using detail::folderFromPath;
using detail::isWritable;
using detail::reachStep;
using detail::StagedTarget;
using detail::stageOnto;

namespace
{
    // Built on the first call, so it does not depend on the order in which globals are
    // initialised. The setter writes through the returned reference, and getInstallPayload hands
    // out the same object.
    InstallPayload& payloadSlot()
    {
        static InstallPayload payload;
        return payload;
    }

    juce::String& companyNameSlot()
    {
        static juce::String name;
        return name;
    }

    juce::String& productNameSlot()
    {
        static juce::String name;
        return name;
    }

    // A plain bool with no lock, so it must be both set and read on that thread.
    bool installingFlag = false; // message thread

    /** The integer value of the leading decimal digits; 0 without digits. */
    std::int32_t leadingNumber (const juce::String& token)
    {
        // Capped after each digit, so the 64-bit value never exceeds ten times the 32-bit maximum
        // plus 9, however many digits follow. "12x3" gives 12, and "99999999999" gives 2147483647.
        std::int64_t value = 0;

        for (auto p = token.getCharPointer(); !p.isEmpty() && juce::CharacterFunctions::isDigit (*p); ++p)
            value = std::min<std::int64_t> (value * 10 + (*p - '0'), std::numeric_limits<std::int32_t>::max());

        return static_cast<std::int32_t> (value);
    }

    /** Splits at every "." ; empty tokens count. */
    juce::StringArray splitAtDots (const juce::String& text)
    {
        juce::StringArray tokens;
        int start = 0;

        for (int dot = text.indexOfChar ('.'); dot >= 0; dot = text.indexOfChar (start, '.'))
        {
            tokens.add (text.substring (start, dot));
            start = dot + 1;
        }

        // The rest after the last dot, or the whole text when it has none. "1..3" gives "1", ""
        // and "3", and "1.2." ends with an empty token.
        tokens.add (text.substring (start));
        return tokens;
    }

    /** A number token that may end in the beta mark "b" or "B". */
    std::int32_t numberWithBetaMark (const juce::String& token, bool& beta)
    {
        // The flag is only ever set here, not cleared, so parseVersion can pass the same one for
        // two tokens and a mark on either counts. "11b" gives 11 and sets it.
        if (token.endsWithChar ('b') || token.endsWithChar ('B'))
        {
            beta = true;
            return leadingNumber (token.dropLastCharacters (1));
        }

        return leadingNumber (token);
    }

    /** The system's separator: "\\" on Windows, "/" elsewhere. */
    const juce::String& separator()
    {
        static const juce::String text = juce::File::getSeparatorString();
        return text;
    }

    juce::String lastPathComponent (const juce::String& path)
    {
        // Without a separator this is the whole text; with one at the very end it is empty, so
        // callers pass paths that have no trailing separator.
        return path.fromLastOccurrenceOf (separator(), false, false);
    }
} // namespace

//==============================================================================
void setInstallPayload (const InstallPayload& payload)
{
    payloadSlot() = payload;
}

const InstallPayload& getInstallPayload()
{
    return payloadSlot();
}

void setInstallStepObserver (std::function<void (InstallStep, const juce::File& target)> observer)
{
    detail::stepObserverSlot() = std::move (observer);
}

const juce::String& getCompanyName()
{
    return companyNameSlot();
}

const juce::String& getProductName()
{
    return productNameSlot();
}

bool isInstalling()
{
    return installingFlag;
}

ScopedInstalling::ScopedInstalling()
{
    // A flag and not a count: the end of an inner object would clear it for an outer one, so only
    // one may be alive at a time.
    installingFlag = true;
}

ScopedInstalling::~ScopedInstalling()
{
    installingFlag = false;
}

//==============================================================================
juce::File getUserAppDataFolder()
{
    return folderFromPath (platform::getUserApplicationDataFolder());
}

juce::File getCommonAppDataFolder()
{
    return folderFromPath (platform::getCommonApplicationDataFolder());
}

juce::File getUserDataFolder()
{
    const auto root = getUserAppDataFolder();
    // Empty until initInstallDefaults has set both names. Without this check a missing name would
    // yield a folder further up, shared with other programs.
    if (root == juce::File() || getCompanyName().isEmpty() || getProductName().isEmpty())
        return {};

    return root.getChildFile (getCompanyName()).getChildFile (getProductName());
}

void setDataFolder (const juce::File& folder)
{
    Environment::setBaseFolder (folder.getFullPathName());
}

//==============================================================================
InstallVersion parseVersion (const juce::String& text)
{
    InstallVersion version;

    if (text.isEmpty())
        return version;

    const auto tokens = splitAtDots (text);
    // Fewer than three tokens leave the version as it was constructed: "1.5" is not read as 1.5.0.
    if (tokens.size() < 3)
        return version;

    version.major = leadingNumber (tokens[0]);
    version.minor = leadingNumber (tokens[1]);
    version.patch = numberWithBetaMark (tokens[2], version.beta);

    if (tokens.size() > 3)
        version.build = numberWithBetaMark (tokens[3], version.beta);

    return version;
}

juce::String versionToString (const InstallVersion& version)
{
    if (version.isEmpty())
        return {};

    auto text = juce::String (version.major) + "." + juce::String (version.minor) + "." + juce::String (version.patch);

    if (version.build >= 1)
        text << "." << juce::String (version.build);

    return text;
}

juce::String versionToDisplayString (const InstallVersion& version)
{
    auto text = versionToString (version);

    if (version.beta && text.isNotEmpty())
        text << " (Beta)";

    return text;
}

bool isValidVst3Path (const juce::String& path)
{
    if (path.isEmpty())
        return false;

    // A test of the text alone: "vst3" may stand anywhere in the path, in any case, and the folder
    // need not exist. A relative path is compared as typed, since juce::File expects an absolute
    // one.
    const auto full = juce::File::isAbsolutePath (path) ? juce::File (path).getFullPathName() : path;
    return full.containsIgnoreCase ("vst3");
}

bool isValidUserLibraryPath (const juce::String& path)
{
    if (path.isEmpty() || !juce::File::isAbsolutePath (path) || !juce::File (path).exists())
        return false;

    // Taking the full path name from juce::File drops a trailing separator, which would otherwise
    // make the last component empty.
    return lastPathComponent (juce::File (path).getFullPathName()).equalsIgnoreCase ("User Library");
}

juce::String findUserLibraryRoot (const juce::String& typed)
{
    // A full path in the system's own form: on Windows a path typed with '/' has its
    // separators turned into '\\' (and a trailing one dropped).
    const auto path = juce::File::isAbsolutePath (typed) ? juce::File (typed).getFullPathName() : typed;
    if (path.isEmpty() || !path.containsIgnoreCase ("User Library"))
        return path;

    // Cuts one component at a time from the end: "/music/User Library/Presets" becomes
    // "/music/User Library" and is returned. With "/My User Library 2/x" no component matches, so
    // the loop reaches "/" and gives back the whole path.
    for (auto current = path;;)
    {
        if (lastPathComponent (current).equalsIgnoreCase ("User Library"))
            return current;

        const auto cut = current.lastIndexOf (separator());
        if (cut < 0)
            return path;

        // A cut at position 0 keeps the separator, since the root "/" would otherwise become an
        // empty text.
        const auto shorter = cut == 0 ? separator() : current.substring (0, cut);
        if (shorter == current)
            return path; // the root cannot be cut further

        current = shorter;
    }
}

bool isDefaultDataPath (const juce::String& path, int location)
{
    // Any location other than userLocation is taken as the common folder.
    const auto root = location == userLocation ? getUserAppDataFolder() : getCommonAppDataFolder();
    if (root == juce::File() || getCompanyName().isEmpty() || getProductName().isEmpty())
        return false;

    const auto expected = root.getChildFile (getCompanyName()).getChildFile (getProductName());
    // The data path must be exactly this folder, apart from upper and lower case; a folder inside
    // it is refused.
    return path.equalsIgnoreCase (expected.getFullPathName());
}

juce::File getMaxDeviceFolder (const juce::String& userLibraryPath)
{
    return folderFromPath (userLibraryPath)
        .getChildFile ("Presets")
        .getChildFile ("MIDI Effects")
        .getChildFile ("Max MIDI Effect");
}

bool createMaxDeviceFolder (const juce::String& userLibraryPath)
{
    // Checked here because the folder is otherwise built from the text as it stands. Missing
    // parents are created too, the library folder included, so a caller that wants an existing
    // library must check that first.
    if (!juce::File::isAbsolutePath (userLibraryPath))
        return false;

    const auto folder = getMaxDeviceFolder (userLibraryPath);
    if (!folder.exists())
        (void)folder.createDirectory();

    // The result of createDirectory is dropped above because this answers the question that
    // matters: whether the folder is there now.
    return folder.exists();
}

void removeMaxPluginCache (const juce::String& fileName, const juce::String& olderFileName)
{
    for (const auto& root : { getUserAppDataFolder(), getCommonAppDataFolder() })
    {
        if (root == juce::File())
            continue;

        const auto cacheFolder =
            root.getChildFile ("Cycling '74").getChildFile ("Max 8").getChildFile ("Settings").getChildFile ("VST3s");

        // Each name gets "info" appended, so "X.vst3" is looked up as "X.vst3info" in both
        // application data folders. A file that cannot be removed is passed over and does not fail
        // the installation.
        for (const auto& name : { fileName, olderFileName })
        {
            const auto cacheFile = cacheFolder.getChildFile (name + "info");
            if (cacheFile.existsAsFile())
                (void)platform::removeEntry (cacheFile);
        }
    }
}

//==============================================================================
void unzipToFolder (const juce::File& target, const void* archive, std::size_t size)
{
    // The constructor stages, commit puts the new files in place, and confirm gives up what they
    // replaced. An exception before confirm leaves the object unconfirmed as it goes out of scope.
    StagedTarget staged (target, archive, size);
    staged.commit();
    staged.confirm();
}

// Reports failure only by throwing, and leaves the wording to the exception's text. The two
// oldPlugin flags in info are reset first, so after a failure they do not carry over an earlier
// job's result.
void installFiles (InstallInfo& info, const std::function<void (int percent)>& progress)
{
    constexpr int steps = 4;
    const auto report = [&progress] (int step)
    {
        // The integer division comes first, so the number of steps must divide 100: 4 gives 25,
        // 50, 75 and 100, whereas 3 would end at 99.
        if (progress)
            progress (100 / steps * step);
    };
    const auto& payload = getInstallPayload();
    info.oldPluginHeld = false;
    info.oldPluginKeptByLinks = false;

    // However the job ends, what hosts hold is left to the system's next start, and what an
    // earlier job left to it and is gone by now is taken back (after the staged targets
    // below have put back or removed what they replaced).
    struct Settle
    {
        // Filled as the job goes on, so the destructor handles just the targets that were reached.
        // The object is declared before the staged targets and is therefore destroyed after them.
        juce::Array<juce::File> targets;
        Settle()
        {
            // This list outlives a single job, so entries from an earlier run in the same process
            // must go before this one adds its own.
            detail::heldLeftovers().clear();
            detail::startJobNames();
        }
        ~Settle() { detail::settleRemovalsAtRestart (targets); }
    } settle;

    // 1. The data folder.
    const auto dataFolder = folderFromPath (info.dataPath);
    if (!dataFolder.exists())
    {
        const auto created = dataFolder == juce::File() ? juce::Result::fail ("Not a full path")
                                                        : dataFolder.createDirectory();
        if (created.failed())
            throw string_exception ("Couldn't create data-path:\n" + info.dataPath + "\n\nReason:\n" +
                                    created.getErrorMessage());
    }
    report (1);

    // 2. The Max for Live device.
    if (!createMaxDeviceFolder (info.userLibraryPath))
        throw string_exception ("Couldn't create the path for Varnix's Max for Live device:\n" + info.userLibraryPath);

    const auto deviceFolder = getMaxDeviceFolder (info.userLibraryPath);
    const auto device = deviceFolder.getChildFile (deviceFileName);
    // Listed before the check and the staging, so that the destructor of settle covers this file
    // even when one of them throws.
    settle.targets.add (device);
    checkReplaceable (device);
    const auto newDevice = stageOnto (device, payload.Varnix_Max_zip);

    // 3. The plug-in.
    const auto pluginFolder = folderFromPath (info.vst3Path);
    if (pluginFolder == juce::File()) // not a full path: nowhere to write to
        throw string_exception ("Couldn't copy new file:\n" + info.vst3Path + separator() + pluginFileName +
                                "\n\nReason:\nAccess denied.");
    const auto plugin = pluginFolder.getChildFile (pluginFileName);
    settle.targets.add (plugin);
    checkReplaceable (plugin);
    const auto newPlugin = stageOnto (plugin, payload.Varnix_Win_zip);

    // 4. The quick-start guide.
    const auto help = dataFolder.getChildFile ("help");
    if (!help.exists())
    {
        if (const auto created = help.createDirectory(); created.failed())
            throw string_exception ("Couldn't create help-path:\n" + help.getFullPathName() + "\n\nReason:\n" +
                                    created.getErrorMessage());
    }

    const auto guide = help.getChildFile (guideFileName);
    settle.targets.add (guide);
    checkReplaceable (guide);

    // Does not return: each use below ends the job at that point, so the code after it may assume
    // that the check passed.
    const auto copyFailed = [&guide] (const juce::String& reason)
    { throw string_exception (copyFailedText (guide, reason)); };

    if (!isWritable (guide))
        copyFailed ("No write-access");

    clearLeftovers (guide, false);
    // A file cannot take the place of a folder. Finding that out here, before the first commit,
    // means that neither the device nor the plug-in has been touched yet.
    if (guide.isDirectory())
        copyFailed ("Failed to open");

    platform::StagedFile newGuide (guide);
    if (newGuide.failedToOpen())
        copyFailed ("Failed to open");

    // The cause in words: the guide open in a reader that does not share it is in use.
    const auto guideFailure = [&newGuide]
    {
        // An error number of 0 means that none was recorded; then the staged file's own text is
        // the best there is.
        return newGuide.getFailureError() != 0 ? detail::causeInWords (newGuide.getFailureError())
                                               : newGuide.getFailureReason();
    };
    const auto& pdf = payload.Varnix4Live_Quickstart_Guide_en_pdf;
    // An empty guide in the payload is no error: nothing is written, and the staged file takes its
    // place empty.
    if (pdf.size > 0 && !newGuide.write (pdf.data, pdf.size))
        copyFailed (guideFailure());
    reachStep (InstallStep::staged, guide);

    // All three are complete beside their places: now each takes its place. The
    // device and the bundle keep what they replaced until the guide, the last,
    // is in place too: a failure on the way puts them back as this function
    // unwinds (StagedTarget), so that all three are new or all three as they were.
    commitOnto (device, *newDevice);
    report (2);

    commitOnto (plugin, *newPlugin);
    report (3);

    // The turning point of the job. Until this succeeds neither staged target is confirmed; from
    // here on the old versions are given up, and later trouble is noted in info or ignored instead
    // of being thrown here.
    if (!newGuide.commit())
        copyFailed (guideFailure());
    reachStep (InstallStep::newInPlace, guide);

    (void)newDevice->confirm();
    // "Restart the host" also where a host still runs a version older than the one replaced
    // (held since an earlier install, whose leftover this job could not remove either).
    info.oldPluginHeld = !newPlugin->confirm() || detail::hostHoldsLeftoverOf (plugin);
    info.oldPluginKeptByLinks = newPlugin->replacedKeptForLinks();
    // Removed only now, when the new device is in place, so a failed job leaves the older one
    // usable. A folder of that name is left alone, and a failed removal is ignored.
    if (const auto older = deviceFolder.getChildFile (olderDeviceFileName); older.existsAsFile())
        (void)platform::removeEntry (older);
    report (4);
}

//==============================================================================
void initInstallDefaults (InstallInfo& info)
{
    setApplicationIdentity (AppIdentity::forEdition (Edition::maxForLive));
    // Both names must be set before getUserDataFolder is called below, which returns an empty file
    // without them.
    companyNameSlot() = "Morvelquintas";
    productNameSlot() = "Varnix";

    info.newVersion = parseVersion (newVersionText);

    info.location = userLocation;
    const auto candidate = getUserDataFolder();

    // Only a data folder that already exists has its paths set up here; a missing one is created
    // later by installFiles.
    if (candidate != juce::File() && candidate.exists())
    {
        setDataFolder (candidate);
        Environment::setupFolderPaths (databaseFileName);
        info.userInstalledVersion = parseVersion ({}); // no record of an installed version is kept
    }

    info.dataPath = candidate.getFullPathName();

    const auto vst3Folder = folderFromPath (platform::getVst3InstallFolder());
    // A failure to create it is not reported here; the path is entered all the same, and the check
    // below looks only at its text.
    if (vst3Folder != juce::File() && !vst3Folder.exists())
        (void)vst3Folder.createDirectory();

    info.vst3Path = vst3Folder.getFullPathName();
    info.vst3PathValid = isValidVst3Path (info.vst3Path);

    info.userLibraryPath = {};
    info.userLibraryPathValid = isValidUserLibraryPath (info.userLibraryPath);

    setDataFolder (candidate);

    if (const auto stored = detail::storedUserLibraryPath(); stored.isNotEmpty())
        info.userLibraryPath = stored;
}

bool runInstallation (InstallInfo& info)
{
    // The paths are checked again from their text and not by the flags in info, so what counts is
    // what they say when the job starts. All three checks come before the first change on disk.
    if (!isDefaultDataPath (info.dataPath, info.location))
    {
        info.errorText = "No valid data location:\n\n" + info.dataPath;
        return false;
    }

    if (!isValidVst3Path (info.vst3Path))
    {
        info.errorText = "No valid VST3 plugin path:\n\n" + info.vst3Path;
        return false;
    }

    if (!isValidUserLibraryPath (info.userLibraryPath))
    {
        info.errorText = "No valid Ableton User Library path:\n\n" + info.userLibraryPath;
        return false;
    }

    {
        // The braces limit its life: isInstalling() is true until the block ends, and the early
        // returns from the handlers clear it as well.
        const ScopedInstalling installing;
        juce::MouseCursor::showWaitCursor();
        info.notices.clear();
        // The job's notices are collected in a list shared by the process, so those of an earlier
        // run are dropped first.
        detail::jobNotices().clear();
        const auto takeNotices = [&info] { info.notices.addArray (detail::jobNotices()); detail::jobNotices().clear(); };

        try
        {
            installFiles (info, nullptr);
        }
        catch (const std::exception& failure)
        {
            // The handler runs after installFiles has unwound, so notices added while its objects
            // were destroyed are taken too.
            takeNotices();
            info.errorText = juce::String::fromUTF8 (failure.what());
            juce::MouseCursor::hideWaitCursor();
            return false;
        }
        catch (const juce::String& failure)
        {
            takeNotices();
            info.errorText = failure;
            juce::MouseCursor::hideWaitCursor();
            return false;
        }

        takeNotices();
        if (const auto account = platform::getPerUserFoldersFallbackAccount(); account.isNotEmpty())
            info.notices.add ("The per-user folders used (application data, Documents) are those of the account "
                              + account + ", which runs the installer: those of the user at the desktop could "
                                          "not be read.");
        // Reached only after success: a failed installation returns above and leaves the cache
        // files as they were.
        removeMaxPluginCache (pluginFileName, olderPluginFileName);
        juce::MouseCursor::hideWaitCursor();
    }

    return true;
}
} // namespace varnix::installer
