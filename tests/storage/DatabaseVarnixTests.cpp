/*
 * Runs DatabaseVarnix against SQLite files on disk and checks what it leaves there: tables,
 * settings rows, backups and log entries. The calls build on each other: initialize creates the
 * schema at version 1, checkDbUpdate raises it step by step to 3, and createBackup copies the file
 * under a rotating number. Table-driven tests start each row from a deleted database file, so no
 * row sees the state of the one before. Failures are provoked with SQL objects that refuse a
 * statement or with a simulated full disk, and the tests then check that nothing half-done
 * remains.
 */
#include "ProductDatabaseTestSupport.h"

#include "platform/DurableFile.h"

#include <optional>
#include <vector>

using storagetest::ProductDatabaseTest;
using storagetest::run;
using storagetest::settingsRows;
using storagetest::tableSql;

namespace
{
// What SQLite keeps of the creation statements: the exact column texts.
const std::vector<std::pair<const char*, const char*>> schemaTexts {
    { "Settings", "CREATE TABLE Settings (Name varchar(50) primary key, Value text null)" },
    { "MidiTargetDevices",
      "CREATE TABLE MidiTargetDevices (DeviceId int primary key, DeviceName varchar(50) not "
      "null, DeviceType int not null, ParameterType int not null)" },
    { "MidiTargetParameters",
      "CREATE TABLE MidiTargetParameters (DeviceId int , ParameterId int not null, "
      "ParameterName varchar(50) null, ParameterType int not null, primary key (DeviceId, "
      "ParameterId))" },
    { "Mappings",
      "CREATE TABLE Mappings (FunctionId int, Note varchar(50) null, Controller varchar(50) null, "
      "KeyboardKey varchar(50) null, ControllerType int, primary key (FunctionId))" },
};

// The rows of a new file as "Name=Value", in the order settingsRows is expected to return them;
// the comparison depends on that order. db_version starts at 1 although the current schema is 3,
// so a new file runs through the same upgrade steps as an old one.
const juce::StringArray firstRows { "current_theme=Default",     "db_version=1",
                                    "instant_pattern_save=1",    "last_window_bounds=0 0 1092 800",
                                    "last_window_scalefactor=1", "max_backups=10" };

// Works on its own copy, so firstRows stays as it is. The part before the first "=" must match the
// whole name; if no row has that name, the list comes back unchanged rather than longer.
juce::StringArray withRow (juce::StringArray rows, const juce::String& name, const juce::String& value)
{
    for (auto& row : rows)
        if (row.upToFirstOccurrenceOf ("=", false, false) == name)
            row = name + "=" + value;
    return rows;
}
} // namespace

TEST_F (ProductDatabaseTest, InitializeCreatesTheSchemaWithTheFirstRows)
{
    // Declared before db and therefore released after it: locals are destroyed in reverse order,
    // so the lock is still held while the connection goes away. The other tests keep the same
    // order.
    const juce::ScopedLock lock (databaseLock);
    DatabaseVarnix db (databaseFile.getFullPathName());
    ASSERT_TRUE (db.initialize());
    EXPECT_FALSE (db.isInTransaction());

    for (const auto& [table, sql] : schemaTexts)
    {
        SCOPED_TRACE (table);
        // Mappings must be missing here, because upgrade step 3 creates it, not initialize. The
        // other tables are compared by their full stored text, so a changed column type or spacing
        // fails too.
        EXPECT_EQ (tableSql (db, table), juce::String (juce::String (table) == "Mappings" ? "" : sql));
    }

    EXPECT_EQ (settingsRows (db), firstRows);

    // A second call finds everything in place and changes nothing.
    ASSERT_TRUE (db.initialize());
    EXPECT_EQ (settingsRows (db), firstRows);
    // No log file at all is how a test sees that nothing was reported.
    EXPECT_FALSE (logFile().exists());
}

// Drops tables from a complete file and calls initialize again. It must recreate the missing ones
// with the same text without treating the file as new, which would put the default settings back.
TEST_F (ProductDatabaseTest, InitializeCreatesOnlyWhatIsMissing)
{
    struct Row
    {
        const char* name;
        const char* drop;
    };

    const std::vector<Row> rows {
        { "parameters missing", "drop table MidiTargetParameters;" },
        { "devices missing", "drop table MidiTargetDevices;" },
        { "both missing", "drop table MidiTargetDevices; drop table MidiTargetParameters;" },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        // The connection of the previous row was destroyed at the end of its pass, so this test no
        // longer has the file open when it is deleted.
        databaseFile.deleteFile();
        const juce::ScopedLock lock (databaseLock);
        DatabaseVarnix db (databaseFile.getFullPathName());
        ASSERT_TRUE (db.initialize());
        // Moves one setting away from its default 10; otherwise a second round of default inserts
        // would leave the same rows and go unnoticed.
        run (db, "update Settings set Value = '7' where Name = 'max_backups';");
        run (db, "insert into MidiTargetDevices values (4, 'Synth', 0, 0);");
        run (db, row.drop);

        ASSERT_TRUE (db.initialize());
        EXPECT_FALSE (db.isInTransaction());
        for (const auto& [table, sql] : schemaTexts)
        {
            if (juce::String (table) != "Mappings")
            {
                EXPECT_EQ (tableSql (db, table), sql) << table;
            }
        }

        // Settings existed: its rows stay as they were.
        EXPECT_EQ (settingsRows (db), withRow (firstRows, "max_backups", "7"));
    }
}

// Shows that initialize is all or nothing: an insert that fails after tables were created must
// take those tables back as well, or the next start would find a Settings table with half its
// rows.
TEST_F (ProductDatabaseTest, AFailingInsertLeavesNoSettingsTable)
{
    const juce::ScopedLock lock (databaseLock);
    DatabaseVarnix db (databaseFile.getFullPathName());

    // A temporary table of the same name catches the unqualified inserts and
    // refuses the third one; the table created in the file must go again.
    run (db, "create temp table Settings (Name text, Value text check (Name <> 'last_window_bounds'));");

    EXPECT_FALSE (db.initialize());
    EXPECT_FALSE (db.isInTransaction());
    // The temporary Settings still exists on this connection, so the empty text speaks for the
    // table in the file itself.
    EXPECT_EQ (tableSql (db, "Settings"), "");
    EXPECT_EQ (tableSql (db, "MidiTargetDevices"), "");
    EXPECT_EQ (tableSql (db, "MidiTargetParameters"), "");

    // A failing statement leaves two entries: first SQLite's message, then the statement with its
    // placeholders, so the bound values do not appear in the second.
    EXPECT_EQ (logEntries(), juce::StringArray ({ "++|CHECK constraint failed: Name <> 'last_window_bounds' "
                                                  "(DatabaseVarnix.initialize)",
                                                  "++|insert into Settings (Name, Value) VALUES (?, ?); "
                                                  "(DatabaseVarnix.initialize)" }));
}

TEST_F (ProductDatabaseTest, UpgradeRescalesTheBoundsByTheStoredFactor)
{
    struct Row
    {
        const char* factor;
        const char* bounds;
        const char* factorAfter;
    };

    const std::vector<Row> rows {
        { "1", "0 0 1092 800", "1" },
        { "1.5", "0 0 1638 1200", "1.5" },
        { "0.9", "0 0 983 720", "0.9" },
        { "0.6", "0 0 656 481", "0.6" },
        { "2", "0 0 2184 1600", "2" },
        // No factor gives a window: the step goes on with 1 and keeps the repaired factor.
        { "0", "0 0 1092 800", "1" },
        { "", "0 0 1092 800", "" },
        { "none", "0 0 1092 800", "1" },
        { "-1.5", "0 0 1092 800", "1" },
        { "1e30", "0 0 1092 800", "1" },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (juce::String ("factor '") + row.factor + "'");
        databaseFile.deleteFile();
        const juce::ScopedLock lock (databaseLock);
        DatabaseVarnix db (databaseFile.getFullPathName());
        ASSERT_TRUE (db.initialize());
        ASSERT_TRUE (DatabaseVarnix::writeSetting ("last_window_scalefactor", row.factor, db));

        EXPECT_TRUE (db.checkDbUpdate());
        EXPECT_FALSE (db.isInTransaction());
        EXPECT_EQ (DatabaseVarnix::readSetting ("last_window_bounds", db), row.bounds);
        // Asks for the column directly instead of through readSetting, which can put a built-in
        // default in place of what is stored.
        EXPECT_EQ (db.selectValue ("Value", "Settings", "Name = 'last_window_scalefactor'", ""),
                   row.factorAfter);
        EXPECT_EQ (DatabaseVarnix::readSetting ("db_version", db), "3");
        // Relies on Mappings being the last entry of schemaTexts. SQLite drops "if not exists"
        // from the text it keeps, so the stored text differs from the statement that step 3 runs.
        EXPECT_EQ (tableSql (db, "Mappings"), schemaTexts.back().second);
        // An unusable factor is repaired silently, unlike a damaged db_version, which is logged.
        EXPECT_FALSE (logFile().exists());
    }
}

// A step runs when its number is above the stored version: 1 runs steps 2 and 3, 2 runs step 3
// alone, and 3 or 7 runs none. A higher version is left as it is, not lowered to 3. Text after the
// leading digits is ignored, so 2.9 counts as 2.
TEST_F (ProductDatabaseTest, UpgradeRunsTheStepsAboveTheStoredVersion)
{
    struct Row
    {
        const char* version;
        bool rescaled; // step 2 ran
        bool mapped;   // step 3 ran
        const char* versionAfter;
    };

    const std::vector<Row> rows {
        { "1", true, true, "3" },
        { "2", false, true, "3" },
        { "3", false, false, "3" },
        { "7", false, false, "7" },
        { "", true, true, "3" },
        { "0", true, true, "3" },
        { "-4", true, true, "3" },
        { "abc", true, true, "3" },
        { "2.9", false, true, "3" },
        // The largest version there is: nothing above it to step to.
        { "2147483647", false, false, "2147483647" },
        // Beyond 32 bits no version was ever written: damage, read as the
        // default 1 (logged), and the steps bring the file to the current version.
        { "99999999999", true, true, "3" },
        { "-99999999999", true, true, "3" },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (juce::String ("db_version '") + row.version + "'");
        const juce::String version (row.version);
        // The contains test covers both signs of the oversized number. The empty, negative and
        // fractional versions are odd but not damaged, so they must leave no log entry.
        const bool damaged = version == "abc" || version.contains ("99999999999");
        logFile().deleteFile();
        databaseFile.deleteFile();
        const juce::ScopedLock lock (databaseLock);
        DatabaseVarnix db (databaseFile.getFullPathName());
        ASSERT_TRUE (db.initialize());
        ASSERT_TRUE (DatabaseVarnix::writeSetting ("db_version", row.version, db));
        // With factor 1 a rescale would give the same bounds; factor 2 turns 1092 800 into 2184
        // 1600 and so shows whether step 2 ran.
        ASSERT_TRUE (DatabaseVarnix::writeSetting ("last_window_scalefactor", "2", db));

        EXPECT_TRUE (db.checkDbUpdate());
        EXPECT_EQ (DatabaseVarnix::readSetting ("last_window_bounds", db),
                   row.rescaled ? "0 0 2184 1600" : "0 0 1092 800");
        EXPECT_EQ (db.tableExists ("Mappings"), row.mapped);
        EXPECT_EQ (DatabaseVarnix::readSetting ("db_version", db), row.versionAfter);

        // Only a version that is no 32-bit number is reported, and only as
        // one that reads as its default: no step failed.
        const auto entries = logEntries();
        EXPECT_EQ (entries.isEmpty(), !damaged) << entries.joinIntoString ("\n");
        // Every entry is checked but not how many there are, so the upgrade may read the damaged
        // version more than once.
        for (const auto& entry : entries)
            EXPECT_TRUE (entry.startsWith ("++|Setting db_version holds '" + version + "'") &&
                         entry.endsWith ("reads as its built-in default (DatabaseVarnix.readSetting)"))
                << entry;
    }
}

// The trigger refuses the bounds update, so step 2 fails. Step 3 must then not run, since a later
// step may not overtake a failed one, and the version has to stay at 1 so that the next start
// repeats step 2.
TEST_F (ProductDatabaseTest, AFailingStepStopsTheUpgrade)
{
    const juce::ScopedLock lock (databaseLock);
    DatabaseVarnix db (databaseFile.getFullPathName());
    ASSERT_TRUE (db.initialize());
    run (db, "create trigger refuseBounds before update on Settings when new.Name = 'last_window_bounds' "
             "begin select raise(abort, 'refused'); end;");

    EXPECT_FALSE (db.checkDbUpdate());
    EXPECT_FALSE (db.isInTransaction());
    EXPECT_FALSE (db.tableExists ("Mappings"));
    // Comparing all rows covers the version and the factor as well as the bounds: the failed step
    // may leave none of its writes behind.
    EXPECT_EQ (settingsRows (db), firstRows);
    EXPECT_EQ (logEntries(),
               juce::StringArray ("++|Error updating database to version 2 (DatabaseVarnix.checkDbUpdate)"));

    // The next start tries again from where it stopped.
    run (db, "drop trigger refuseBounds;");
    EXPECT_TRUE (db.checkDbUpdate());
    EXPECT_EQ (DatabaseVarnix::readSetting ("db_version", db), "3");
    EXPECT_TRUE (db.tableExists ("Mappings"));
}

// Starts at version 2 so that step 3 is the one step to run. Its failure must not raise the
// version, or the table would be missing for good, as later starts would skip the step.
TEST_F (ProductDatabaseTest, AFailingStepThreeKeepsVersionTwo)
{
    const juce::ScopedLock lock (databaseLock);
    DatabaseVarnix db (databaseFile.getFullPathName());
    ASSERT_TRUE (db.initialize());
    ASSERT_TRUE (DatabaseVarnix::writeSetting ("db_version", "2", db));
    // An index holds the name: "if not exists" covers only tables, so the creation fails.
    run (db, "create table Other (a int); create index Mappings on Other (a);");

    EXPECT_FALSE (db.checkDbUpdate());
    EXPECT_FALSE (db.isInTransaction());
    EXPECT_EQ (DatabaseVarnix::readSetting ("db_version", db), "2");

    const auto entries = logEntries();
    // The entries go from cause to effect: SQLite's message, the statement, then the step that
    // failed. The exact count comes first because the lines below index into the list.
    ASSERT_EQ (entries.size(), 3);
    EXPECT_EQ (entries[0], "++|there is already an index named Mappings (DatabaseVarnix.updateToV3)");
    EXPECT_EQ (entries[1], "++|create table if not exists Mappings (FunctionId int, Note varchar(50) null, "
                           "Controller varchar(50) null, KeyboardKey varchar(50) null, ControllerType int, "
                           "primary key (FunctionId)); (DatabaseVarnix.updateToV3)");
    EXPECT_EQ (entries[2], "++|Error updating database to version 3 (DatabaseVarnix.checkDbUpdate)");
}

// The next number is the last one plus 1, or 1 once that exceeds max_backups: 9 gives 10, 10 gives
// 1, and 7 with a limit of 4 gives 8, hence 1. An unusable last number counts as none, so -3 leads
// to 1 and not to -2.
TEST_F (ProductDatabaseTest, BackupNumbersRotateThroughMaxBackups)
{
    struct Row
    {
        const char* name;
        const char* maxBackups;    // nullptr: no row
        const char* valueFileText; // nullptr: no value file
        int expected;
    };

    const std::vector<Row> rows {
        { "no value file", nullptr, nullptr, 1 },
        { "empty value file", nullptr, "", 1 },
        { "after 3", nullptr, "3", 4 },
        { "after 9", nullptr, "9", 10 },
        { "after the last", nullptr, "10", 1 },
        { "max_backups lowered below the last", "4", "7", 1 },
        { "max_backups 3 after 2", "3", "2", 3 },
        // Below 1 every start would overwrite backup 1: read as the default 10.
        { "max_backups 0", "0", "1", 2 },
        { "max_backups not a number", "many", "4", 5 },
        { "negative number", nullptr, "-3", 1 },
        { "not a number", nullptr, "abc", 1 },
        { "number with a line end", nullptr, "5\r\n", 6 },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        databaseFile.deleteFile();
        backupFolder().deleteRecursively();
        backupFolder().createDirectory();
        valueFile().deleteFile();

        const juce::ScopedLock lock (databaseLock);
        DatabaseVarnix db (databaseFile.getFullPathName());
        ASSERT_TRUE (db.initialize());
        // Without a value the row written by initialize stays, so the limit is 10.
        if (row.maxBackups != nullptr)
        {
            ASSERT_TRUE (DatabaseVarnix::writeSetting ("max_backups", row.maxBackups, db));
        }
        if (row.valueFileText != nullptr)
        {
            ASSERT_TRUE (storagetest::writeBytes (valueFile(), row.valueFileText));
        }

        ASSERT_TRUE (db.createBackup (backupFolder().getFullPathName()));

        EXPECT_TRUE (backupFile (row.expected).existsAsFile());
        EXPECT_EQ (backupFolder().getNumberOfChildFiles (juce::File::findFiles, "*"),
                   1); // no stray staging file
        // The value file holds the bare number of the backup just written, without a line end; the
        // next backup counts on from it.
        EXPECT_EQ (valueFile().loadFileAsString(), juce::String (row.expected));
        EXPECT_TRUE (backupFile (row.expected).hasIdenticalContentTo (databaseFile));
    }
}

// Follows one connection through backup, upgrade and second backup. The backup has to come before
// checkDbUpdate, as it is the copy that still has the old schema.
TEST_F (ProductDatabaseTest, TheBackupHoldsTheFileAsItWasAndTheConnectionGoesOn)
{
    const juce::ScopedLock lock (databaseLock);
    DatabaseVarnix db (databaseFile.getFullPathName());

    // A file without settings holds nothing worth a backup: none is written.
    ASSERT_TRUE (db.createBackup (backupFolder().getFullPathName()));
    EXPECT_EQ (backupFolder().getNumberOfChildFiles (juce::File::findFiles, "*"), 0);

    // The connection goes on on the same file.
    ASSERT_TRUE (db.isOpen());
    ASSERT_TRUE (db.initialize());
    ASSERT_TRUE (db.createBackup (backupFolder().getFullPathName()));
    ASSERT_TRUE (backupFile (1).existsAsFile());
    // Compared before the upgrade, because from then on the live file differs from this copy.
    EXPECT_TRUE (backupFile (1).hasIdenticalContentTo (databaseFile));
    EXPECT_TRUE (db.checkDbUpdate());
    EXPECT_EQ (DatabaseVarnix::readSetting ("db_version", db), "3");

    // The first backup holds the file as it was (schema 1); the next overwrites nothing
    // and holds the new schema.
    ASSERT_TRUE (db.createBackup (backupFolder().getFullPathName()));
    ASSERT_TRUE (backupFile (2).existsAsFile());
    {
        // Opened as a plain Database, with neither initialize nor checkDbUpdate called, so the
        // tables found are those that were copied.
        Database first (backupFile (1).getFullPathName());
        EXPECT_TRUE (first.checkIntegrity());
        EXPECT_TRUE (first.tableExists ("Settings"));
        EXPECT_FALSE (first.tableExists ("Mappings"));
    }
    Database second (backupFile (2).getFullPathName());
    EXPECT_TRUE (second.checkIntegrity());
    EXPECT_TRUE (second.tableExists ("Mappings"));
    EXPECT_FALSE (logFile().exists());
}

// Each row makes createBackup fail at another point and compares the data folder before and after.
// The number is written before the copy, so a copy that fails must also bring the old number back.
TEST_F (ProductDatabaseTest, ABackupThatCannotBeWrittenChangesNothing)
{
    // The rotation stands at 10 of 10, so the backup goes to slot 1, which
    // holds a good older backup that must survive every failure.
    struct Row
    {
        const char* name;
        std::function<void()> breakIt;
        std::int64_t bytesBeforeFullDisk; // -1: the disk has room; lastByte: all but the copy's last byte
        const char* logMessage;
    };

    // Stands for a budget that depends on the size of the database file, which is known only
    // inside the loop. It differs from -1, which means no simulated failure.
    constexpr std::int64_t lastByte = -2;

    const std::vector<Row> rows {
        { "backup folder missing", [this] { backupFolder().deleteRecursively(); }, -1,
          "Backup not written: cannot copy" },
        { "disk full before the number", [] {}, 0, "Backup not written: cannot write" },
        // The number "1" is one byte; the copy then runs out of room.
        { "disk full at the first byte of the copy", [] {}, 1, "Backup not written: cannot copy" },
        { "disk full inside the copy", [] {}, 1 + 5000, "Backup not written: cannot copy" },
        { "disk full at the last byte of the copy", [] {}, lastByte, "Backup not written: cannot copy" },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        databaseFile.deleteFile();
        valueFile().deleteRecursively();
        logFile().deleteFile();
        backupFolder().deleteRecursively();
        backupFolder().createDirectory();
        makeCurrentDatabase();
        ASSERT_TRUE (storagetest::writeBytes (valueFile(), "10"));
        ASSERT_TRUE (storagetest::writeBytes (backupFile (1), "an older, good backup"));
        // Keeps the budget of 1 + 5000 bytes inside the copy; with a smaller file the copy would
        // fit and the row would test nothing.
        ASSERT_GT (databaseFile.getSize(), 5001);
        // Runs before the snapshot, so a folder removed here counts as the starting state and not
        // as a change made by createBackup.
        row.breakIt();

        const auto before = storagetest::snapshotFiles (dataFolder());
        const juce::ScopedLock lock (databaseLock);
        DatabaseVarnix db (databaseFile.getFullPathName());

        {
            // Stays empty for rows with room on the disk. Its scope ends right after the backup
            // attempt, so the checks below run without the simulated failure.
            std::optional<platform::ScopedWriteFailure> fullDisk;
            // One byte goes to the number "1" and the copy gets the rest: for a file of 20480
            // bytes the budget is 20480, which leaves 20479 for the copy, one too few.
            if (row.bytesBeforeFullDisk == lastByte)
                fullDisk.emplace (1 + databaseFile.getSize() - 1);
            else if (row.bytesBeforeFullDisk >= 0)
                fullDisk.emplace (row.bytesBeforeFullDisk);

            EXPECT_FALSE (db.createBackup (backupFolder().getFullPathName()));
        }

        EXPECT_TRUE (db.isOpen());
        EXPECT_EQ (DatabaseVarnix::readSetting ("db_version", db), "3");

        const auto entries = logEntries();
        ASSERT_EQ (entries.size(), 1);
        EXPECT_TRUE (entries[0].startsWith (juce::String ("++|") + row.logMessage)) << entries[0];
        EXPECT_TRUE (entries[0].endsWith ("(DatabaseVarnix.createBackup)")) << entries[0];

        // Old backup, old number, and no half-written file left behind.
        EXPECT_EQ (storagetest::snapshotFiles (dataFolder()), before);
    }

    // With room again the same connection writes the backup.
    const juce::ScopedLock lock (databaseLock);
    // Continues from the files of the last row: the number is still 10 and slot 1 holds the older
    // backup, which this successful run may now replace.
    DatabaseVarnix db (databaseFile.getFullPathName());
    EXPECT_TRUE (db.createBackup (backupFolder().getFullPathName()));
    EXPECT_TRUE (backupFile (1).hasIdenticalContentTo (databaseFile));
    EXPECT_EQ (valueFile().loadFileAsString(), "1");
}

// Three results must stay apart: "~~~" for a query that fails, "0" for the count of an empty
// table, and an empty text for its maximum, since SQL's max over no rows is null.
TEST_F (ProductDatabaseTest, DeviceCountAndMaximum)
{
    const juce::ScopedLock lock (databaseLock);
    DatabaseVarnix db (databaseFile.getFullPathName());
    EXPECT_EQ (db.selectDeviceCount ("DeviceId", ""), "~~~"); // no table yet
    ASSERT_TRUE (db.initialize());

    EXPECT_EQ (db.selectDeviceCount ("DeviceId", ""), "0");
    EXPECT_EQ (db.selectDeviceMax ("DeviceId", ""), "");
    run (db, "insert into MidiTargetDevices values (3, 'A', 0, 0), (8, 'B''s', 0, 0);");
    EXPECT_EQ (db.selectDeviceCount ("DeviceId", ""), "2");
    EXPECT_EQ (db.selectDeviceMax ("DeviceId", ""), "8");
    EXPECT_EQ (db.selectDeviceCount ("DeviceId", "DeviceId = ?", { 3 }), "1");
    // The quote is doubled in the SQL literal above but not here, because a bound value is passed
    // as it is.
    EXPECT_EQ (db.selectDeviceCount ("DeviceId", "DeviceName = ?", { "B's" }), "1");
    EXPECT_EQ (db.selectDeviceMax ("DeviceId", "DeviceId < ?", { 5 }), "3");
}

// The steps are keyed by the version they lead to, and the highest key must equal
// currentSchemaVersion. A new step therefore changes the count, the last key and that constant
// together, as well as the version "3" expected by the upgrade tests.
TEST_F (ProductDatabaseTest, TheUpgradeTableHoldsExactlyTwoSteps)
{
    const juce::ScopedLock lock (databaseLock);
    DatabaseVarnix db (databaseFile.getFullPathName());
    const auto& steps = db.getUpgradeSteps();
    ASSERT_EQ (steps.size(), 2u);
    EXPECT_EQ (steps.begin()->first, 2);
    EXPECT_EQ (steps.rbegin()->first, 3);
    EXPECT_EQ (DatabaseVarnix::currentSchemaVersion, 3);
}
