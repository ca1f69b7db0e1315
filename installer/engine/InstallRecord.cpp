#include "installer/engine/InstallRecord.h"

#include "installer/engine/InstallEngine.h"
#include "storage/DatabaseVarnix.h"
#include "storage/Environment.h"
#include "storage/SettingsKeys.h"

namespace varnix::installer
{
namespace detail
{
    juce::String storedUserLibraryPath()
    {
        if (!Environment::baseFolderValid())
            return {};

        Environment::setupFolderPaths (databaseFileName);
        const juce::File databaseFile (Environment::getDatabaseFile());
        if (!databaseFile.existsAsFile())
            return {};

        const juce::ScopedLock lock (databaseLock);
        DatabaseVarnix database (databaseFile.getFullPathName());
        return database.isOpen() ? DatabaseVarnix::readSetting (SettingsKeys::installPathMax, database) : juce::String();
    }
} // namespace detail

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

    // A plug-in may be starting on the same data folder: a new file is set up whole, as
    // the plug-in's start-up sets it up, and the one that comes second waits and uses it.
    const juce::ScopedLock lock (databaseLock);
    DatabaseVarnix database (Environment::getDatabaseFile(), DatabaseVarnix::FirstSetUp::whole);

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
