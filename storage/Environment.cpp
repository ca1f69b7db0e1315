#include "storage/Environment.h"

#include "platform/DurableFile.h"
#include "platform/SpecialFolders.h"
#include "platform/Utf8Text.h"
#include "storage/AppIdentity.h"

#include <mutex>

namespace
{
struct FolderTree
{
    juce::String baseFolder;
    bool baseFolderValid = false;
    juce::String logFolder, assetFolder, themeFolder, helpFolder, dataFolder, downloadFolder, backupFolder;
    juce::String databaseFile;
    juce::String lastErrorText, lastErrorContext;
};

std::mutex treeLock;

FolderTree& tree() // guarded by treeLock
{
    static FolderTree folders;
    return folders;
}

template <typename Member> auto readField (Member FolderTree::*member)
{
    const std::lock_guard<std::mutex> lock (treeLock);
    return tree().*member;
}
} // namespace

void Environment::initialiseBaseFolder()
{
    const auto identity = getApplicationIdentity();
    const auto appData = platform::getUserApplicationDataFolder();

    // Without an application-data folder (or before the identity is known)
    // there is no base folder: a relative path would put the tree into the
    // host's working directory.
    juce::String base;
    if (juce::File::isAbsolutePath (appData) && identity.companyName.isNotEmpty() &&
        identity.applicationName.isNotEmpty())
    {
        const auto folder =
            juce::File (appData).getChildFile (identity.companyName).getChildFile (identity.applicationName);

        // As in ensureFolder: another process may make it, or its parent, in the same moment.
        if (!folder.exists())
            (void)platform::createFolders (folder, 0777);

        base = folder.getFullPathName();
    }

    const bool valid = base.isNotEmpty() && juce::File (base).exists();

    const std::lock_guard<std::mutex> lock (treeLock);
    tree().baseFolder = base;
    tree().baseFolderValid = valid;
}

void Environment::setBaseFolder (const juce::String& folder)
{
    const bool valid = folder.isNotEmpty() && juce::File::isAbsolutePath (folder) && juce::File (folder).exists();

    const std::lock_guard<std::mutex> lock (treeLock);
    tree().baseFolder = folder;
    tree().baseFolderValid = valid;
}

void Environment::setupFolderPaths (const juce::String& databaseFileName)
{
    const std::lock_guard<std::mutex> lock (treeLock);
    auto& t = tree();

    if (!t.baseFolderValid)
        return;

    const juce::File base (t.baseFolder);
    const auto data = base.getChildFile ("data");

    t.logFolder = base.getChildFile ("log").getFullPathName();
    t.assetFolder = base.getChildFile ("asset").getFullPathName();
    t.themeFolder = base.getChildFile ("theme").getFullPathName();
    t.helpFolder = base.getChildFile ("help").getFullPathName();
    t.dataFolder = data.getFullPathName();
    t.downloadFolder = base.getChildFile ("download").getFullPathName();
    t.backupFolder = data.getChildFile ("backup").getFullPathName();
    t.databaseFile = data.getChildFile (databaseFileName).getFullPathName();
}

bool Environment::ensureFolder (const juce::String& folder)
{
    if (folder.isEmpty() || !juce::File::isAbsolutePath (folder))
        return false;

    const juce::File file (folder);
    if (file.exists())
        return true;

    // Another process starting on the same new data folder may make the folder (or one
    // of its parents) in the same moment: a folder that exists is there, whoever made it.
    // The permissions are those juce::File::createDirectory gives.
    return platform::createFolders (file, 0777).wasOk();
}

bool Environment::checkFilesAndDirectories()
{
    FolderTree t;
    {
        const std::lock_guard<std::mutex> lock (treeLock);
        t = tree();
    }

    if (!t.baseFolderValid)
        return false;

    for (const auto* folder : {&t.logFolder, &t.assetFolder, &t.dataFolder, &t.themeFolder, &t.helpFolder,
                               &t.backupFolder, &t.downloadFolder})
    {
        if (!ensureFolder (*folder))
        {
            const std::lock_guard<std::mutex> lock (treeLock);
            tree().lastErrorText = "path '" + *folder + "' not available and couldn't be created.";
            tree().lastErrorContext = "Environment::checkFilesAndDirectories";
            return false;
        }
    }

    return true;
}

juce::String Environment::getDatabaseFile()
{
    return readField (&FolderTree::databaseFile);
}
juce::String Environment::baseFolder()
{
    return readField (&FolderTree::baseFolder);
}
bool Environment::baseFolderValid()
{
    return readField (&FolderTree::baseFolderValid);
}
juce::String Environment::logFolder()
{
    return readField (&FolderTree::logFolder);
}
juce::String Environment::assetFolder()
{
    return readField (&FolderTree::assetFolder);
}
juce::String Environment::themeFolder()
{
    return readField (&FolderTree::themeFolder);
}
juce::String Environment::helpFolder()
{
    return readField (&FolderTree::helpFolder);
}
juce::String Environment::dataFolder()
{
    return readField (&FolderTree::dataFolder);
}
juce::String Environment::downloadFolder()
{
    return readField (&FolderTree::downloadFolder);
}
juce::String Environment::backupFolder()
{
    return readField (&FolderTree::backupFolder);
}
juce::String Environment::lastErrorText()
{
    return readField (&FolderTree::lastErrorText);
}
juce::String Environment::lastErrorContext()
{
    return readField (&FolderTree::lastErrorContext);
}

void Environment::resetForTesting()
{
    const std::lock_guard<std::mutex> lock (treeLock);
    tree() = FolderTree{};
}

juce::String getValueFilePath()
{
    const auto data = Environment::dataFolder();
    if (data.isEmpty())
        return {};

    return juce::File (data).getChildFile (juce::String (lastBackupNumberKey) + ".val").getFullPathName();
}

juce::String readValueFile()
{
    const auto path = getValueFilePath();
    juce::String content;

    // The file holds a short number. Anything longer, or bytes that are no
    // UTF-8 text, is damage: it reads as no number, without loading a file
    // of any size or handing bad bytes to juce::String.
    constexpr juce::int64 longestContent = 64;

    if (path.isNotEmpty() && juce::File (path).existsAsFile() &&
        juce::File (path).getSize() <= longestContent)
    {
        juce::MemoryBlock bytes;
        if (juce::File (path).loadFileAsData (bytes))
            content =
                platform::textFromOutsideUtf8 (static_cast<const char*> (bytes.getData()), bytes.getSize());
    }

    return valueOrZero (content);
}

juce::String valueOrZero (const juce::String& text)
{
    return text.isEmpty() ? juce::String ("0") : text;
}
