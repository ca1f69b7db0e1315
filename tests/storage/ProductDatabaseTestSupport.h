#pragma once

#include "DatabaseTestSupport.h"

#include "storage/DatabaseAccess.h"
#include "storage/DatabaseVarnix.h"
#include "storage/SettingsKeys.h"

#if !JUCE_WINDOWS
 #include <linux/capability.h>
 #include <sys/stat.h>
 #include <sys/syscall.h>
 #include <unistd.h>
#endif

#include <map>
#include <utility>
#include <vector>

namespace storagetest
{
/** Every regular file below the folder (relative path → bytes), hidden
    ones included, so that a stray temporary file shows too. */
inline std::map<juce::String, juce::MemoryBlock> snapshotFiles (const juce::File& folder)
{
    std::map<juce::String, juce::MemoryBlock> files;

    for (const auto& entry : juce::RangedDirectoryIterator (folder, true, "*", juce::File::findFiles))
    {
        juce::MemoryBlock bytes;
        entry.getFile().loadFileAsData (bytes);
        files[entry.getFile().getRelativePathFrom (folder)] = bytes;
    }

    return files;
}

/** The rows of Settings as "name=value", in name order. */
inline juce::StringArray settingsRows (Database& db)
{
    Database::RowsQuery rows ("select Name, Value from Settings order by Name;", db);
    EXPECT_TRUE (rows.ok) << rows.error;

    juce::StringArray texts;
    for (const auto& row : rows.rows)
        texts.add (row.column0 + "=" + row.column1);
    return texts;
}

/** The CREATE statement SQLite keeps for a table; empty when it is missing. */
inline juce::String tableSql (Database& db, const juce::String& table)
{
    return db.selectValue ("sql", "sqlite_master", "type = 'table' AND name = ?", "", { table });
}

#if !JUCE_WINDOWS // Linux permission bits and capabilities
/** Makes folders read-only for the scope. A process with the right to
    override file permissions (root in a container) would write anyway, so
    that right is dropped from this thread's effective set for the scope and
    given back afterwards; everything the tests run happens on this thread.
    isEffective() tells whether the folders really refuse writes. */
class ScopedWriteProtection
{
public:
    explicit ScopedWriteProtection (std::vector<juce::File> foldersToProtect)
        : folders (std::move (foldersToProtect))
    {
        for (const auto& folder : folders)
        {
            struct stat info
            {
            };
            ::stat (folder.getFullPathName().toRawUTF8(), &info);
            modes.push_back (info.st_mode & 07777);
            ::chmod (folder.getFullPathName().toRawUTF8(), 0555);
        }

        header.version = _LINUX_CAPABILITY_VERSION_3;
        header.pid = 0;
        capabilitiesSaved = ::syscall (SYS_capget, &header, saved) == 0;

        if (capabilitiesSaved)
        {
            __user_cap_data_struct reduced[2] = { saved[0], saved[1] };
            reduced[0].effective &= ~(1u << CAP_DAC_OVERRIDE);
            ::syscall (SYS_capset, &header, reduced);
        }
    }

    ~ScopedWriteProtection()
    {
        if (capabilitiesSaved)
            ::syscall (SYS_capset, &header, saved);

        for (size_t i = 0; i < folders.size(); ++i)
            ::chmod (folders[i].getFullPathName().toRawUTF8(), modes[i]);
    }

    ScopedWriteProtection (const ScopedWriteProtection&) = delete;
    ScopedWriteProtection& operator= (const ScopedWriteProtection&) = delete;

    bool isEffective() const
    {
        for (const auto& folder : folders)
        {
            const auto probe = folder.getChildFile ("write-probe");
            if (probe.create().wasOk())
            {
                probe.deleteFile();
                return false;
            }
        }

        return true;
    }

private:
    std::vector<juce::File> folders;
    std::vector<mode_t> modes;
    __user_cap_header_struct header {};
    __user_cap_data_struct saved[2] {};
    bool capabilitiesSaved = false;
};
#else
/** Marks files and folders read-only for the scope (the read-only attribute). A file so
    marked refuses writes from every process; a folder so marked still takes new files
    (Windows leaves the mark on folders to the shell), which isEffective() reports. */
class ScopedWriteProtection
{
public:
    explicit ScopedWriteProtection (std::vector<juce::File> foldersToProtect)
        : folders (std::move (foldersToProtect))
    {
        for (const auto& folder : folders)
            folder.setReadOnly (true, false);
    }

    ~ScopedWriteProtection()
    {
        for (const auto& folder : folders)
            folder.setReadOnly (false, false);
    }

    ScopedWriteProtection (const ScopedWriteProtection&) = delete;
    ScopedWriteProtection& operator= (const ScopedWriteProtection&) = delete;

    bool isEffective() const
    {
        for (const auto& folder : folders)
        {
            const auto probe = folder.getChildFile ("write-probe");
            if (probe.create().wasOk())
            {
                probe.deleteFile();
                return false;
            }
        }

        return true;
    }

private:
    std::vector<juce::File> folders;
};
#endif

/** A data tree after the folder part of start-up, with the process identity
    of one edition. */
class ProductDatabaseTest : public DatabaseTest
{
protected:
    juce::File dataFolder() const { return juce::File (Environment::dataFolder()); }
    juce::File backupFolder() const { return juce::File (Environment::backupFolder()); }
    juce::File valueFile() const { return juce::File (getValueFilePath()); }
    juce::File backupFile (int number) const
    {
        return backupFolder().getChildFile ("Varnix_" + juce::String (number) + ".bak");
    }

    /** A database as the previous start left it: schema 3, first rows. */
    void makeCurrentDatabase()
    {
        const juce::ScopedLock lock (databaseLock);
        DatabaseVarnix db (databaseFile.getFullPathName());
        ASSERT_TRUE (db.initialize());
        ASSERT_TRUE (db.checkDbUpdate());
    }
};
} // namespace storagetest
