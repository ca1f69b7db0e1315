#include "installer/engine/InstallEngine.h"

#include "platform/InstallLocations.h"
#include "platform/SpecialFolders.h"
#include "storage/AppIdentity.h"
#include "storage/DatabaseVarnix.h"
#include "storage/Environment.h"
#include "storage/SettingsKeys.h"

#include <juce_events/juce_events.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <limits>

namespace varnix::installer
{
namespace
{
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

    bool installingFlag = false; // message thread

    juce::File folderFromPath (const juce::String& path)
    {
        // juce::File takes a relative path as relative to the working directory;
        // a shell folder that cannot be named is an empty path, never that.
        return juce::File::isAbsolutePath (path) ? juce::File (path) : juce::File();
    }

    /** The integer value of the leading decimal digits; 0 without digits. */
    std::int32_t leadingNumber (const juce::String& token)
    {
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

        tokens.add (text.substring (start));
        return tokens;
    }

    /** A number token that may end in the beta mark "b" or "B". */
    std::int32_t numberWithBetaMark (const juce::String& token, bool& beta)
    {
        if (token.endsWithChar ('b') || token.endsWithChar ('B'))
        {
            beta = true;
            return leadingNumber (token.dropLastCharacters (1));
        }

        return leadingNumber (token);
    }

    juce::String lastPathComponent (const juce::String& path)
    {
        return path.fromLastOccurrenceOf ("/", false, false);
    }

    /** The framework's rule of writability (an existing path must grant write access,
        a missing one is judged by its nearest existing parent folder, a path without
        any separator is not writable), with the read-only mark counted as well: the
        process may run with rights that let it write anyway. */
    bool isWritable (const juce::File& target)
    {
        if (!juce::File::isAbsolutePath (target.getFullPathName()))
            return false;

        auto existing = target;
        while (!existing.exists())
        {
            const auto parent = existing.getParentDirectory();
            if (parent == existing)
                return false;
            existing = parent;
        }

        return existing.hasWriteAccess() && !platform::isMarkedReadOnly (existing);
    }

    /** Deletes an existing file (not a folder) at the target; a file marked read-only
        is left alone, as Windows leaves it. */
    void deleteExistingFile (const juce::File& target)
    {
        if (!target.existsAsFile())
            return;

        if (platform::isMarkedReadOnly (target) || !target.deleteFile())
            throw string_exception ("Couldn't delete existing file:\n" + target.getFullPathName());
    }

    void extractOnto (const juce::File& target, const PayloadResource& archive)
    {
        try
        {
            unzipToFolder (target, archive.data, archive.size);
        }
        catch (const std::exception& failure)
        {
            throw string_exception ("Couldn't copy new file:\n" + target.getFullPathName() + "\n\nReason:\n" +
                                    juce::String::fromUTF8 (failure.what()));
        }
    }

    /** Whether an archive entry belongs to the target: its own name, or a path inside
        it, with no component that is empty (apart from a folder entry's trailing "/"),
        "." or "..". */
    bool isEntryOfTarget (const juce::String& entryName, const juce::String& targetName)
    {
        auto name = entryName.replaceCharacter ('\\', '/');

        if (name.isEmpty() || name.startsWithChar ('/') || (name.length() >= 2 && name[1] == ':'))
            return false;

        if (name.endsWithChar ('/'))
            name = name.dropLastCharacters (1);

        juce::StringArray parts;
        parts.addTokens (name, "/", "");

        if (parts.isEmpty() || parts[0] != targetName)
            return false;

        for (const auto& part : parts)
            if (part.isEmpty() || part == "." || part == "..")
                return false;

        return true;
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

    const auto full = juce::File::isAbsolutePath (path) ? juce::File (path).getFullPathName() : path;
    return full.containsIgnoreCase ("vst3");
}

bool isValidUserLibraryPath (const juce::String& path)
{
    if (path.isEmpty() || !juce::File::isAbsolutePath (path) || !juce::File (path).exists())
        return false;

    return lastPathComponent (path).equalsIgnoreCase ("User Library");
}

juce::String findUserLibraryRoot (const juce::String& path)
{
    if (path.isEmpty() || !path.containsIgnoreCase ("User Library"))
        return path;

    for (auto current = path;;)
    {
        if (lastPathComponent (current).equalsIgnoreCase ("User Library"))
            return current;

        const auto cut = current.lastIndexOfChar ('/');
        if (cut < 0)
            return path;

        const auto shorter = cut == 0 ? juce::String ("/") : current.substring (0, cut);
        if (shorter == current)
            return path; // the root cannot be cut further

        current = shorter;
    }
}

bool isDefaultDataPath (const juce::String& path, int location)
{
    const auto root = location == userLocation ? getUserAppDataFolder() : getCommonAppDataFolder();
    if (root == juce::File() || getCompanyName().isEmpty() || getProductName().isEmpty())
        return false;

    const auto expected = root.getChildFile (getCompanyName()).getChildFile (getProductName());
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
    if (!juce::File::isAbsolutePath (userLibraryPath))
        return false;

    const auto folder = getMaxDeviceFolder (userLibraryPath);
    if (!folder.exists())
        (void)folder.createDirectory();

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

        for (const auto& name : { fileName, olderFileName })
        {
            const auto cacheFile = cacheFolder.getChildFile (name + "info");
            if (cacheFile.existsAsFile())
                (void)cacheFile.deleteFile();
        }
    }
}

//==============================================================================
void unzipToFolder (const juce::File& target, const void* archive, std::size_t size)
{
    if (!isWritable (target))
        throw string_exception ("Access denied.");

    if (archive == nullptr || size == 0)
        throw string_exception ("The installer carries no archive for " + target.getFileName() + ".");

    juce::MemoryInputStream stream (archive, size, false);
    juce::ZipFile zip (stream);

    const auto targetName = target.getFileName();

    if (zip.getNumEntries() == 0)
        throw string_exception ("The archive for " + targetName + " is empty or damaged.");

    // Every entry is checked before anything is written.
    for (int i = 0; i < zip.getNumEntries(); ++i)
    {
        const auto* entry = zip.getEntry (i);

        if (!isEntryOfTarget (entry->filename, targetName) || entry->isSymbolicLink)
            throw string_exception ("The archive holds an entry that is not part of " + targetName + ": " +
                                    entry->filename);
    }

    const auto folder = target.getParentDirectory();
    const auto staging = folder.getNonexistentChildFile ("." + targetName + ".installing", {}, false);

    if (const auto created = staging.createDirectory(); created.failed())
        throw string_exception (created.getErrorMessage());

    const auto fail = [&staging] (const juce::String& reason)
    {
        (void)staging.deleteRecursively();
        throw string_exception (reason);
    };

    for (int i = 0; i < zip.getNumEntries(); ++i)
    {
        const auto result = zip.uncompressEntry (i, staging, juce::ZipFile::OverwriteFiles::yes,
                                                 juce::ZipFile::FollowSymlinks::no);
        if (result.failed())
            fail (result.getErrorMessage());
    }

    const auto staged = staging.getChildFile (targetName);
    if (!staged.exists())
        fail ("The archive holds no " + targetName + ".");

    // The complete new target takes the old one's place; the old one is only
    // removed once the new one is there.
    juce::File previous;
    if (target.exists())
    {
        previous = folder.getNonexistentChildFile ("." + targetName + ".replaced", {}, false);

        if (!target.moveFileTo (previous))
            fail ("Couldn't replace " + target.getFullPathName());
    }

    if (!staged.moveFileTo (target))
    {
        if (previous != juce::File())
            (void)previous.moveFileTo (target);

        fail ("Couldn't move the new " + targetName + " into " + folder.getFullPathName());
    }

    if (previous != juce::File())
        (void)previous.deleteRecursively();

    (void)staging.deleteRecursively();
}

void installFiles (InstallInfo& info, const std::function<void (int percent)>& progress)
{
    constexpr int steps = 4;
    const auto report = [&progress] (int step)
    {
        if (progress)
            progress (100 / steps * step);
    };
    const auto& payload = getInstallPayload();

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
    deleteExistingFile (device);
    extractOnto (device, payload.Varnix_Max_zip);

    if (const auto older = deviceFolder.getChildFile (olderDeviceFileName); older.existsAsFile())
        (void)older.deleteFile();
    report (2);

    // 3. The plug-in.
    const auto pluginFolder = folderFromPath (info.vst3Path);
    if (pluginFolder == juce::File()) // not a full path: nowhere to write to
        throw string_exception ("Couldn't copy new file:\n" + info.vst3Path + "/" + pluginFileName +
                                "\n\nReason:\nAccess denied.");
    const auto plugin = pluginFolder.getChildFile (pluginFileName);
    deleteExistingFile (plugin);
    extractOnto (plugin, payload.Varnix_Win_zip);
    report (3);

    // 4. The quick-start guide.
    const auto help = dataFolder.getChildFile ("help");
    if (!help.exists())
    {
        if (const auto created = help.createDirectory(); created.failed())
            throw string_exception ("Couldn't create help-path:\n" + help.getFullPathName() + "\n\nReason:\n" +
                                    created.getErrorMessage());
    }

    const auto guide = help.getChildFile (guideFileName);
    deleteExistingFile (guide);

    const auto copyFailed = [&guide] (const juce::String& reason)
    { throw string_exception ("Couldn't copy new file:\n" + guide.getFullPathName() + "\n\nReason:\n" + reason); };

    if (!isWritable (guide))
        copyFailed ("No write-access");

    {
        juce::FileOutputStream out (guide, 16384);
        if (out.failedToOpen())
            copyFailed ("Failed to open");

        const auto& pdf = payload.Varnix4Live_Quickstart_Guide_en_pdf;
        const bool written = pdf.size == 0 || out.write (pdf.data, pdf.size);
        out.flush();

        if (!written || out.getStatus().failed())
            copyFailed (out.getStatus().failed() ? out.getStatus().getErrorMessage() : juce::String ("Failed to write"));
    }
    report (4);
}

//==============================================================================
void initInstallDefaults (InstallInfo& info)
{
    setApplicationIdentity (AppIdentity::forEdition (Edition::maxForLive));
    companyNameSlot() = "Morvelquintas";
    productNameSlot() = "Varnix";

    info.newVersion = parseVersion (newVersionText);

    info.location = userLocation;
    const auto candidate = getUserDataFolder();

    if (candidate != juce::File() && candidate.exists())
    {
        setDataFolder (candidate);
        Environment::setupFolderPaths (databaseFileName);
        info.userInstalledVersion = parseVersion ({}); // no record of an installed version is kept
    }

    info.dataPath = candidate.getFullPathName();

    const auto vst3Folder = folderFromPath (platform::getVst3InstallFolder());
    if (vst3Folder != juce::File() && !vst3Folder.exists())
        (void)vst3Folder.createDirectory();

    info.vst3Path = vst3Folder.getFullPathName();
    info.vst3PathValid = isValidVst3Path (info.vst3Path);

    info.userLibraryPath = {};
    info.userLibraryPathValid = isValidUserLibraryPath (info.userLibraryPath);

    setDataFolder (candidate);

    if (Environment::baseFolderValid())
    {
        Environment::setupFolderPaths (databaseFileName);
        const juce::File databaseFile (Environment::getDatabaseFile());

        if (databaseFile.existsAsFile())
        {
            const juce::ScopedLock lock (databaseLock);
            DatabaseVarnix database (databaseFile.getFullPathName());

            if (database.isOpen())
            {
                const auto stored = DatabaseVarnix::readSetting (SettingsKeys::installPathMax, database);
                if (stored.isNotEmpty())
                    info.userLibraryPath = stored;
            }
        }
    }
}

bool runInstallation (InstallInfo& info)
{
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
        const ScopedInstalling installing;
        juce::MouseCursor::showWaitCursor();

        try
        {
            installFiles (info, nullptr);
        }
        catch (const std::exception& failure)
        {
            info.errorText = juce::String::fromUTF8 (failure.what());
            juce::MouseCursor::hideWaitCursor();
            return false;
        }
        catch (const juce::String& failure)
        {
            info.errorText = failure;
            juce::MouseCursor::hideWaitCursor();
            return false;
        }

        removeMaxPluginCache (pluginFileName, olderPluginFileName);
        juce::MouseCursor::hideWaitCursor();
    }

    return true;
}

void storeInstallPaths (InstallInfo& info)
{
    const auto folder = getUserDataFolder();
    if (folder != juce::File() && !folder.exists())
        (void)folder.createDirectory();

    setDataFolder (folder);

    if (!Environment::baseFolderValid())
        return;

    Environment::setupFolderPaths (databaseFileName);
    if (!Environment::checkFilesAndDirectories())
        return;

    const juce::ScopedLock lock (databaseLock);
    DatabaseVarnix database (Environment::getDatabaseFile());

    if (!database.isOpen() || !database.createBackup (Environment::backupFolder()))
        return;

    if (!database.initialize())
        return;

    Database::TransactionGuard transaction (database);
    if (!transaction.isActive())
        return;

    if (DatabaseVarnix::writeSetting (SettingsKeys::installPathPlugin, info.vst3Path, database) &&
        DatabaseVarnix::writeSetting (SettingsKeys::installPathMax, info.userLibraryPath, database))
        (void)transaction.commit();
}
} // namespace varnix::installer
