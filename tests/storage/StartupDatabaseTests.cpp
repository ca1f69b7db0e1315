#include "ProductDatabaseTestSupport.h"

#if !JUCE_WINDOWS
 #include "support/ProcessesTogether.h"
#endif

#include <sqlite3.h>
#if !JUCE_WINDOWS
 #include <sys/wait.h>
 #include <unistd.h>
#endif

#include <functional>
#include <vector>

using storagetest::ProductDatabaseTest;
using storagetest::run;
using storagetest::settingsRows;
using storagetest::snapshotFiles;

TEST_F (ProductDatabaseTest, TheFirstStartCreatesTheDatabaseButNoBackupOfItsEmptyFile)
{
    EXPECT_FALSE (databaseFile.exists());

    varnix::MidiMappingTable mappings;
    const auto settings = runStartupDatabaseStep (mappings);
    ASSERT_TRUE (settings.has_value());

    EXPECT_EQ (databaseFile, baseFolder().getChildFile ("data/varnix.db"));
    EXPECT_EQ (backupFile (1), baseFolder().getChildFile ("data/backup/Varnix_1.bak"));
    EXPECT_EQ (valueFile(), baseFolder().getChildFile ("data/last_backup_no.val"));
    // The file held only the health-check table: there was nothing to keep.
    EXPECT_EQ (backupFolder().getNumberOfChildFiles (juce::File::findFiles, "*"), 0);
    EXPECT_FALSE (valueFile().exists());

    {
        const juce::ScopedLock lock (databaseLock);
        Database db (databaseFile.getFullPathName());
        for (const auto* table :
             { "Settings", "MidiTargetDevices", "MidiTargetParameters", "Mappings", "_health_check" })
            EXPECT_TRUE (db.tableExists (table)) << table;

        EXPECT_EQ (settingsRows (db),
                   juce::StringArray ({ "current_theme=Default", "db_version=3", "instant_pattern_save=1",
                                        "last_window_bounds=0 0 1092 800", "last_window_scalefactor=1",
                                        "max_backups=10" }));
        EXPECT_TRUE (db.checkIntegrity());
    }

    // Every start-up key was read; what the file lacks reads as its default.
    const auto keys = startupSettingKeys (varnix::Edition::maxForLive);
    EXPECT_EQ (static_cast<int> (settings->size()), keys.size());
    for (const auto& key : keys)
    {
        SCOPED_TRACE (key);
        ASSERT_EQ (settings->count (key), 1u);
        EXPECT_EQ (settings->at (key),
                   DatabaseVarnix::defaultValue (key, key == "instant_pattern_save" ? "1" : ""));
    }
    EXPECT_EQ (settings->at ("velocity_random_max"), "100");
    EXPECT_EQ (settings->at ("update_version"), "");
    EXPECT_EQ (mappings.countMappedFunctions(), 0);
    EXPECT_FALSE (logFile().exists());
}

TEST_F (ProductDatabaseTest, EveryStartAfterTheFirstAddsABackupAndTheNumbersWrapAfterTen)
{
    varnix::MidiMappingTable mappings;
    ASSERT_TRUE (runStartupDatabaseStep (mappings).has_value());

    for (int start = 2; start <= 13; ++start)
    {
        SCOPED_TRACE ("start " + juce::String (start));
        ASSERT_TRUE (runStartupDatabaseStep (mappings).has_value());

        // Each backup holds the file as the start before left it.
        const int expected = (start - 2) % 10 + 1;
        EXPECT_EQ (valueFile().loadFileAsString(), juce::String (expected));
        EXPECT_TRUE (backupFile (expected).hasIdenticalContentTo (databaseFile));
        EXPECT_EQ (backupFolder().getNumberOfChildFiles (juce::File::findFiles, "*"), juce::jmin (start - 1, 10));
    }

    EXPECT_FALSE (backupFile (11).exists());
    EXPECT_FALSE (logFile().exists());
}

TEST_F (ProductDatabaseTest, AMaxBackupsOutOfRangeRotatesAsTheDefault)
{
    for (const char* stored : { "1e308", "-5", "0" })
    {
        SCOPED_TRACE (stored);
        databaseFile.deleteFile();
        valueFile().deleteFile();
        backupFolder().deleteRecursively();
        backupFolder().createDirectory();

        varnix::MidiMappingTable mappings;
        ASSERT_TRUE (runStartupDatabaseStep (mappings).has_value());
        {
            const juce::ScopedLock lock (databaseLock);
            DatabaseVarnix db (databaseFile.getFullPathName());
            ASSERT_TRUE (DatabaseVarnix::writeSetting ("max_backups", stored, db));
        }

        // Starts 2 to 13: backups 1 to 10, then 1 and 2 again, as with the default of ten.
        for (int start = 2; start <= 13; ++start)
        {
            ASSERT_TRUE (runStartupDatabaseStep (mappings).has_value());
            EXPECT_EQ (valueFile().loadFileAsString(), juce::String ((start - 2) % 10 + 1)) << "start " << start;
        }
        EXPECT_EQ (backupFolder().getNumberOfChildFiles (juce::File::findFiles, "*"), 10);
    }
}

TEST_F (ProductDatabaseTest, StartUpReadsStoredSettingsAndMappings)
{
    makeCurrentDatabase();
    {
        const juce::ScopedLock lock (databaseLock);
        DatabaseVarnix db (databaseFile.getFullPathName());
        ASSERT_TRUE (DatabaseVarnix::writeSetting ("keyboard_mode", "2", db));
        ASSERT_TRUE (DatabaseVarnix::writeSetting ("midi_thru_channel_3", "0", db));
        ASSERT_TRUE (DatabaseVarnix::writeSetting ("update_version", "1.6.2", db));
        run (db,
             "insert into Mappings (FunctionId, Note, Controller, ControllerType) values (5, '60', '', 0);");
    }

    varnix::MidiMappingTable mappings;
    const auto settings = runStartupDatabaseStep (mappings);
    ASSERT_TRUE (settings.has_value());

    EXPECT_EQ (settings->at ("keyboard_mode"), "2");
    EXPECT_EQ (settings->at ("midi_thru_channel_3"), "0");
    EXPECT_EQ (settings->at ("midi_thru_channel_4"), "1");
    EXPECT_EQ (settings->at ("update_version"), "1.6.2");
    EXPECT_EQ (settings->at ("instant_pattern_save"), "1");
    EXPECT_EQ (mappings.getNoteFunction (60), 5);
    EXPECT_EQ (mappings.getFunctionRecord (5).note, 60);
}

TEST_F (ProductDatabaseTest, TheStandaloneEditionReadsItsOwnKeysInItsOwnTree)
{
    Environment::resetForTesting();
    setApplicationIdentity (AppIdentity::forEdition (varnix::Edition::standalone));
    ASSERT_TRUE (startUp());

    // The second start backs up what the first one made.
    varnix::MidiMappingTable mappings;
    ASSERT_TRUE (runStartupDatabaseStep (mappings).has_value());
    const auto settings = runStartupDatabaseStep (mappings);
    ASSERT_TRUE (settings.has_value());

    EXPECT_TRUE (root.get().getChildFile ("Morvelquintas/VarnixVST/data/varnix.db").existsAsFile());
    EXPECT_TRUE (root.get().getChildFile ("Morvelquintas/VarnixVST/data/backup/Varnix_1.bak").existsAsFile());
    EXPECT_EQ (settings->at ("beat_start_threshold"), "5");
    EXPECT_EQ (settings->at ("sequencer_transport_mode"), "1");
    EXPECT_EQ (settings->at ("sample_rate"), "1");
}

#if !JUCE_WINDOWS // write protection by permission bits
TEST_F (ProductDatabaseTest, ADatabaseThatCannotBeUsedIsLeftAsItIs)
{
    struct Row
    {
        const char* name;
        std::function<void()> breakIt;
        std::function<std::vector<juce::File>()> readOnly; // folders that refuse writes during the start
        const char* firstLogEntry;
    };

    const auto none = [] { return std::vector<juce::File>(); };

    // The rows that need read-only folders come last: without a way to make
    // a folder refuse this process's writes, the test stops there.
    const std::vector<Row> rows {
        { "altered health-check row",
          [this]
          {
              const juce::ScopedLock lock (databaseLock);
              Database db (databaseFile.getFullPathName());
              run (db, "update _health_check set _code = 'changed' where _selector = 1;");
          },
          none, "++| (Database.checkIntegrity)" },
        { "not a database file",
          [this] { storagetest::writeBytes (databaseFile, "This is not a database.\n"); }, none,
          "++|file is not a database (Database.beginTransaction)" },
        { "missing data folder",
          [this] { ASSERT_TRUE (dataFolder().moveFileTo (dataFolder().getSiblingFile ("data-moved"))); },
          none, "++|Table _health_check doesn't exists! (Database.checkIntegrity)" },
        { "read-only data folder", [] {}, [this] { return std::vector<juce::File> { dataFolder() }; },
          "++|Backup not written: cannot write" },
        { "read-only backup folder", [] {}, [this] { return std::vector<juce::File> { backupFolder() }; },
          "++|Backup not written: cannot copy" },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        const bool folderMissing = juce::String (row.name) == "missing data folder";

        // A previous run left a database with a stored setting and a mapping.
        dataFolder().getSiblingFile ("data-moved").deleteRecursively();
        dataFolder().deleteRecursively();
        ASSERT_TRUE (startUp());
        {
            varnix::MidiMappingTable firstRun;
            ASSERT_TRUE (runStartupDatabaseStep (firstRun).has_value());
            const juce::ScopedLock lock (databaseLock);
            DatabaseVarnix db (databaseFile.getFullPathName());
            ASSERT_TRUE (DatabaseVarnix::writeSetting ("keyboard_mode", "2", db));
            run (db, "insert into Mappings (FunctionId, Note, Controller, ControllerType) values (5, '60', "
                     "'', 0);");
        }
        row.breakIt();
        logFile().deleteFile();

        const auto tree = folderMissing ? dataFolder().getSiblingFile ("data-moved") : dataFolder();
        const auto before = snapshotFiles (tree);
        ASSERT_FALSE (before.empty());

        std::optional<SettingsTexts> settings;
        varnix::MidiMappingTable mappings;
        mappings.setNoteMapping (40, 3);
        {
            const auto readOnly = row.readOnly();
            storagetest::ScopedWriteProtection protection (readOnly);
            if (!readOnly.empty() && !protection.isEffective())
                GTEST_SKIP() << "this process writes into read-only folders";

            settings = runStartupDatabaseStep (mappings);
        }

        // Nothing read: the caller keeps its values, the mapping table is untouched.
        EXPECT_FALSE (settings.has_value());
        EXPECT_EQ (mappings.getNoteFunction (40), 3);
        EXPECT_EQ (mappings.getNoteFunction (60), 1);
        EXPECT_EQ (mappings.countMappedFunctions(), 1);

        // Database, backups and backup number exactly as they were; no folder made.
        EXPECT_EQ (snapshotFiles (tree), before);
        EXPECT_EQ (dataFolder().exists(), !folderMissing);

        const auto entries = logEntries();
        ASSERT_FALSE (entries.isEmpty());
        EXPECT_TRUE (entries[0].startsWith (row.firstLogEntry)) << entries.joinIntoString ("\n");
        EXPECT_TRUE (entries[entries.size() - 1].endsWith ("(DatabaseVarnix.createBackup)"))
            << entries.joinIntoString ("\n");
    }
}
#endif

// Processes started with fork().
#if !JUCE_WINDOWS
namespace
{
/** SQLite's default file layer, except that its first sleep (the busy timeout waiting
    for another connection's lock) writes one byte to a pipe first: a process tells so
    that it has found the lock taken and is waiting for it. */
struct WaitSignal
{
    static inline sqlite3_vfs layer {};
    static inline int (*sleep) (sqlite3_vfs*, int) = nullptr;
    static inline int pipe = -1;

    static int sleepAndTell (sqlite3_vfs* vfs, int microseconds)
    {
        if (pipe >= 0)
        {
            const char byte = 'w';
            (void)!::write (pipe, &byte, 1);
            ::close (pipe);
            pipe = -1;
        }

        return sleep (vfs, microseconds);
    }

    /** Makes every connection this process opens from now on use the layer. */
    static void install (int pipeToTell)
    {
        layer = *sqlite3_vfs_find (nullptr);
        sleep = layer.xSleep;
        layer.xSleep = &sleepAndTell;
        layer.zName = "varnix-wait-signal";
        pipe = pipeToTell;
        sqlite3_vfs_register (&layer, 1);
    }
};

/** A process of its own that holds the database's write lock from when it has told so
    through `told` until a byte arrives on `release`. */
pid_t holdWriteLock (const juce::String& path, int told, int release)
{
    const pid_t pid = ::fork();
    if (pid != 0)
        return pid;

    sqlite3* db = nullptr;
    char byte = 0;
    const bool locked = sqlite3_open_v2 (path.toRawUTF8(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK &&
                        sqlite3_exec (db, "begin immediate transaction;", nullptr, nullptr, nullptr) == SQLITE_OK;
    byte = locked ? 'L' : 'F';
    if (::write (told, &byte, 1) != 1 || ::read (release, &byte, 1) != 1)
        ::_exit (2);
    sqlite3_exec (db, "commit;", nullptr, nullptr, nullptr);
    sqlite3_close (db);
    ::_exit (locked ? 0 : 1);
}

/** Starts the product's database step in two processes while a third holds the file's
    write lock, lets go of it once both have found it taken and wait for it, and checks
    that both starts succeeded. */
void runTwoStartsBehindAHeldWriteLock (const juce::File& databaseFile)
{
    int told[2], release[2];
    ASSERT_EQ (::pipe (told), 0);
    ASSERT_EQ (::pipe (release), 0);
    const pid_t holder = holdWriteLock (databaseFile.getFullPathName(), told[1], release[0]);
    ASSERT_GT (holder, 0);
    char byte = 0;
    ASSERT_EQ (::read (told[0], &byte, 1), 1);
    ASSERT_EQ (byte, 'L') << "the holder did not get the lock";

    int waiting[2];
    ASSERT_EQ (::pipe (waiting), 0);
    std::vector<pid_t> starts;
    for (int i = 0; i < 2; ++i)
    {
        const pid_t pid = ::fork();
        if (pid == 0)
        {
            ::close (waiting[0]);
            WaitSignal::install (waiting[1]);
            varnix::MidiMappingTable mappings;
            ::_exit (runStartupDatabaseStep (mappings).has_value() ? 0 : 1);
        }
        ASSERT_GT (pid, 0);
        starts.push_back (pid);
    }

    // The lock goes once both starts wait for it. A start that never waited, and so
    // never tells, ends (having given up or not) and closes its end of the pipe.
    ::close (waiting[1]);
    int waitingStarts = 0;
    while (waitingStarts < 2 && ::read (waiting[0], &byte, 1) == 1)
        ++waitingStarts;
    ::close (waiting[0]);
    EXPECT_EQ (waitingStarts, 2) << "a start did not wait for the lock";
    ASSERT_EQ (::write (release[1], "x", 1), 1);

    for (const pid_t pid : starts)
    {
        int status = 0;
        ASSERT_EQ (::waitpid (pid, &status, 0), pid);
        EXPECT_TRUE (WIFEXITED (status) && WEXITSTATUS (status) == 0) << "a start gave up";
    }
    int holderStatus = 0;
    ::waitpid (holder, &holderStatus, 0);
    for (const int fd : { told[0], told[1], release[0], release[1] })
        ::close (fd);
    }
} // namespace

TEST_F (ProductDatabaseTest, TwoProcessesStartingOnOneDataFolderBothRunEveryStep)
{
    // The previous start left schema 2: both starts upgrade, check and back up.
    makeCurrentDatabase();
    {
        const juce::ScopedLock lock (databaseLock);
        DatabaseVarnix db (databaseFile.getFullPathName());
        ASSERT_TRUE (DatabaseVarnix::writeSetting ("db_version", "2", db));
    }
    logFile().deleteFile();

    // A third process holds the write lock while the two start, and lets go a moment later.
    ASSERT_NO_FATAL_FAILURE (runTwoStartsBehindAHeldWriteLock (databaseFile));

    // Nothing was skipped: no step logged a lock or any other failure, each start backed the
    // file up (two starts racing for the same number may share a slot), the file is upgraded.
    EXPECT_FALSE (logFile().exists()) << logFile().loadFileAsString();
    EXPECT_TRUE (backupFile (1).existsAsFile());
    EXPECT_FALSE (backupFile (3).exists());
    EXPECT_TRUE (valueFile().loadFileAsString() == "1" || valueFile().loadFileAsString() == "2")
        << valueFile().loadFileAsString();
    const juce::ScopedLock lock (databaseLock);
    DatabaseVarnix db (databaseFile.getFullPathName());
    EXPECT_EQ (DatabaseVarnix::readSetting ("db_version", db), "3");
    EXPECT_TRUE (db.checkIntegrity());
}

TEST_F (ProductDatabaseTest, TwoProcessesStartingTogetherForTheFirstTimeMakeTheFirstRowsOnce)
{
    // The file as a first open leaves it, holding only the health-check table.
    {
        const juce::ScopedLock lock (databaseLock);
        Database db (databaseFile.getFullPathName());
        ASSERT_TRUE (db.isOpen());
        ASSERT_FALSE (db.tableExists ("Settings"));
    }
    logFile().deleteFile();

    // A third process holds the write lock until both starts wait for it, so both have
    // found no Settings table before either can make one.
    ASSERT_NO_FATAL_FAILURE (runTwoStartsBehindAHeldWriteLock (databaseFile));

    // The second start found the rows the first had made and went on: nothing failed, only
    // the file that was there before the start (empty of settings) was reported.
    const auto log = logFile().loadFileAsString();
    EXPECT_FALSE (log.contains ("UNIQUE")) << log;
    EXPECT_FALSE (log.contains ("(DatabaseVarnix.initialize)")) << log;

    const juce::ScopedLock lock (databaseLock);
    DatabaseVarnix db (databaseFile.getFullPathName());
    EXPECT_EQ (settingsRows (db),
               juce::StringArray ({ "current_theme=Default", "db_version=3", "instant_pattern_save=1",
                                    "last_window_bounds=0 0 1092 800", "last_window_scalefactor=1",
                                    "max_backups=10" }));
    EXPECT_TRUE (db.checkIntegrity());
}

namespace
{
/** The tables of a file opened read-only (so that opening it changes nothing), or the
    error when it is no database; "integrity=..." ends the list. */
juce::StringArray tablesAndIntegrityOf (const juce::File& file)
{
    juce::StringArray found;
    sqlite3* db = nullptr;

    if (sqlite3_open_v2 (file.getFullPathName().toRawUTF8(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
    {
        found.add ("cannot open: " + juce::String (sqlite3_errmsg (db)));
        sqlite3_close (db);
        return found;
    }

    const auto collect = [] (void* context, int, char** texts, char**)
    {
        static_cast<juce::StringArray*> (context)->add (texts[0] != nullptr ? texts[0] : "NULL");
        return 0;
    };

    juce::StringArray integrity;
    if (sqlite3_exec (db, "select name from sqlite_master where type = 'table' order by name;", collect,
                      &found, nullptr) != SQLITE_OK ||
        sqlite3_exec (db, "pragma integrity_check;", collect, &integrity, nullptr) != SQLITE_OK)
        found.add ("cannot read: " + juce::String (sqlite3_errmsg (db)));

    found.add ("integrity=" + integrity.joinIntoString (","));
    sqlite3_close (db);
    return found;
}

const juce::StringArray wholeDatabase { "Mappings", "MidiTargetDevices", "MidiTargetParameters",
                                        "Settings", "_health_check",     "integrity=ok" };

/** Runs the start-up of the folder tree and of the database, as a plug-in instance does,
    in `count` processes started together on the data root the environment names. True
    when every start read its settings. */
bool startTogether (int count)
{
    const auto start = []
    {
        Environment::resetForTesting();
        resetLogForTesting();
        if (!runStartupFolderStep ("varnix.db"))
            ::_exit (2);

        varnix::MidiMappingTable mappings;
        ::_exit (runStartupDatabaseStep (mappings).has_value() ? 0 : 1);
    };

    return varnix::test::runProcessesTogether (count, start);
}
} // namespace

TEST_F (ProductDatabaseTest, SeveralFirstStartsAtOnceLeaveOneWholeDatabaseAndOnlyWholeBackups)
{
    // Hosts that run each plug-in in a process of its own, opening a project with several
    // instances for the first time: every start finds the data folder empty.
    constexpr int rounds = 12;

    for (const int processes : { 3, 6 })
    {
        int failedRounds = 0;

        for (int round = 0; round < rounds; ++round)
        {
            SCOPED_TRACE (juce::String (processes) + " processes, round " + juce::String (round));
            const auto dataRoot =
                root.get().getChildFile ("together-" + juce::String (processes) + "-" + juce::String (round));
            ASSERT_TRUE (dataRoot.createDirectory().wasOk());
            storagetest::ScopedEnvironmentVariable rootVariable (platform::dataRootVariable,
                                                                 dataRoot.getFullPathName());
            Environment::resetForTesting();
            resetLogForTesting();

            const bool everyStartReadItsSettings = startTogether (processes);

            const auto data = dataRoot.getChildFile ("Morvelquintas/Varnix/data");
            const auto log = dataRoot.getChildFile ("Morvelquintas/Varnix/log/varnix.log");
            const auto backups =
                data.getChildFile ("backup").findChildFiles (juce::File::findFiles, false, "*");
            bool roundFailed = !everyStartReadItsSettings;
            EXPECT_TRUE (everyStartReadItsSettings) << "a start failed or gave up";

            // A start that went well reports nothing: no error, and no word of a file that
            // lost its tables when the file was only being made by another start.
            if (log.exists())
            {
                ADD_FAILURE() << log.loadFileAsString();
                roundFailed = true;
            }

            const auto database = tablesAndIntegrityOf (data.getChildFile ("varnix.db"));
            if (database != wholeDatabase)
            {
                ADD_FAILURE() << "database: " << database.joinIntoString (" ");
                roundFailed = true;
            }

            // The first start backs nothing up; a later one copies what the first made,
            // whole. Two starts may take the same number.
            EXPECT_LE (backups.size(), processes - 1);
            for (const auto& backup : backups)
            {
                const auto tables = tablesAndIntegrityOf (backup);
                if (tables != wholeDatabase)
                {
                    ADD_FAILURE() << backup.getFileName() << ": " << tables.joinIntoString (" ");
                    roundFailed = true;
                }
            }

            if (!backups.isEmpty())
            {
                const auto newest = data.getChildFile ("last_backup_no.val").loadFileAsString();
                EXPECT_TRUE (data.getChildFile ("backup/Varnix_" + newest + ".bak").existsAsFile()) << newest;
            }

            failedRounds += roundFailed ? 1 : 0;
        }

        RecordProperty ("failedRoundsOf" + std::to_string (processes), failedRounds);
        EXPECT_EQ (failedRounds, 0) << "of " << rounds << " rounds with " << processes << " processes";
    }
}
#endif
