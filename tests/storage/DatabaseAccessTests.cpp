/*
 * Checks the functions that read and write settings, device names and parameter names, and the
 * loading of note and controller mappings, against a real SQLite file. A test usually calls
 * prepare to build the schema and insert rows, calls accessors that take no connection, and then
 * opens a connection of its own to see what was stored. The shared state is the file behind
 * databaseFile and the global databaseLock, which is held while a test has its own connection
 * open. Accessors that return text report an unopenable file as "~~~", while the empty text means
 * there is no row.
 */
#include "ProductDatabaseTestSupport.h"

#include <atomic>
#include <vector>

using storagetest::ProductDatabaseTest;
using storagetest::run;

namespace
{
/** Runs statements on the product database under its lock. */
void prepare (const juce::File& file, const juce::String& sql)
{
    // Declared before the connection, so the connection is closed before the lock is released.
    const juce::ScopedLock lock (databaseLock);
    DatabaseVarnix db (file.getFullPathName());
    // A failed ASSERT leaves this helper and not the calling test, which carries on.
    ASSERT_TRUE (db.initialize());
    // initialize alone leaves schema 1, which has no Mappings table; after the update db_version
    // reads "3".
    ASSERT_TRUE (db.checkDbUpdate());
    if (sql.isNotEmpty())
        run (db, sql);
}

// Counts through a connection of its own. A failed query gives -1, so a missing table cannot pass
// for zero rows.
int parameterRows (const juce::File& file)
{
    const juce::ScopedLock lock (databaseLock);
    Database db (file.getFullPathName());
    return db.selectCount ("MidiTargetParameters", "", "*");
}
} // namespace

TEST_F (ProductDatabaseTest, GetSettingFallsBackOnlyWhenNothingIsKnown)
{
    prepare (databaseFile, "insert into Settings values ('release_info', 'seen');");

    struct Row
    {
        const char* key;
        const char* fallback;
        const char* expected;
    };

    // Covers the order of precedence: a stored row ("seen") beats the fallback, and so does a
    // built-in default ("10" over "5"). The fallback is returned when both are missing.
    const std::vector<Row> rows {
        { "max_backups", "5", "10" },           // the built-in default wins over the fallback
        { "update_version", "0.0.0", "0.0.0" }, // no default, no row
        { "release_info", "none", "seen" },
        { "db_version", "x", "3" },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.key);
        EXPECT_EQ (getSetting (row.key, row.fallback), row.expected);
    }
}

TEST_F (ProductDatabaseTest, SetSettingStoresOneRow)
{
    prepare (databaseFile, {});

    EXPECT_TRUE (setSetting ("global_scale_factor", "60"));
    // The second write must replace the first: the value reads back as "70" and the count below
    // stays at 1.
    EXPECT_TRUE (setSetting ("global_scale_factor", "70"));
    // The quotes must come back unchanged, neither ending the SQL text nor being doubled.
    EXPECT_TRUE (setSetting ("release_info", "Notes for 'this' release"));
    EXPECT_EQ (getSetting ("global_scale_factor", {}), "70");
    EXPECT_EQ (getSetting ("release_info", {}), "Notes for 'this' release");

    const juce::ScopedLock lock (databaseLock);
    Database db (databaseFile.getFullPathName());
    EXPECT_EQ (db.selectCount ("Settings", "Name = 'global_scale_factor'", "Name"), 1);
}

TEST_F (ProductDatabaseTest, AccessorsReportAFileThatCannotBeOpened)
{
    // The database path names a folder: SQLite cannot open it.
    databaseFile.createDirectory();

    // Neither the built-in default nor the fallback may hide a file that cannot be opened. A
    // missing Settings table is treated differently: the default "10" is still returned then.
    EXPECT_EQ (getSetting ("max_backups", "5"), "~~~");
    EXPECT_FALSE (setSetting ("max_backups", "5"));
    EXPECT_EQ (selectValue ("Value", "Settings", "Name = ?", {}, { "max_backups" }), "~~~");
    EXPECT_EQ (getParameterName (1, 1), "~~~");
    EXPECT_EQ (getDeviceName (1), "~~~");
    // The result is text: empty on success, "~~~" when the file cannot be opened, otherwise
    // SQLite's error message.
    EXPECT_EQ (setParameterName (1, 1, "Cutoff"), "~~~");
    EXPECT_FALSE (deviceHasParameters (1));
    EXPECT_TRUE (databaseFile.isDirectory());
}

TEST_F (ProductDatabaseTest, ParameterNamesAreInsertedRenamedAndRemoved)
{
    prepare (databaseFile, "insert into MidiTargetDevices values (4, 'Synth ''A''', 0, 0);");

    EXPECT_EQ (getParameterName (4, 7), ""); // no row: empty, not "~~~"
    EXPECT_FALSE (deviceHasParameters (4));

    struct Step
    {
        const char* name;
        const char* expectedName;
        int expectedRows;
    };

    // The steps build on one another, as they all write device 4, parameter 7: insert, repeat,
    // rename twice, remove. If the fourth name were pasted into the SQL it would empty the table;
    // as a value it is stored like any other.
    const std::vector<Step> steps {
        { "Cutoff", "Cutoff", 1 },
        { "Cutoff", "Cutoff", 1 }, // the same name twice leaves one row
        { "Res'o\"nance", "Res'o\"nance", 1 },
        { "x'); delete from MidiTargetParameters; --", "x'); delete from MidiTargetParameters; --", 1 },
        { "", "", 0 }, // an empty name removes the row
    };

    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.name);
        EXPECT_EQ (setParameterName (4, 7, step.name), "");
        EXPECT_EQ (getParameterName (4, 7), step.expectedName);
        EXPECT_EQ (parameterRows (databaseFile), step.expectedRows);
        EXPECT_EQ (deviceHasParameters (4), step.expectedRows > 0);
    }

    // The last step left the table empty, so both calls insert. Two parameters of one device must
    // live side by side.
    EXPECT_EQ (setParameterName (4, 7, "Drive"), "");
    EXPECT_EQ (setParameterName (4, 8, "Level"), "");
    EXPECT_EQ (getParameterName (4, 8), "Level");
    // Parameter 8 exists for device 4 only, so the lookup has to match the device as well as the
    // parameter.
    EXPECT_EQ (getParameterName (5, 8), "");
    EXPECT_FALSE (deviceHasParameters (5));

    const juce::ScopedLock lock (databaseLock);
    Database db (databaseFile.getFullPathName());
    EXPECT_EQ (
        db.selectValue ("ParameterType", "MidiTargetParameters", "DeviceId = 4 AND ParameterId = 7", ""),
        "0");
    EXPECT_EQ (getDeviceName (4), "Synth 'A'");
    EXPECT_EQ (getDeviceName (9), "");
}

TEST_F (ProductDatabaseTest, QueriesThatFailAreReportedAsSuch)
{
    // A file without the product tables.
    {
        // Opening a plain Database creates the file with its health check table. The block closes
        // it before the accessors open theirs.
        const juce::ScopedLock lock (databaseLock);
        Database db (databaseFile.getFullPathName());
        ASSERT_TRUE (db.isOpen());
    }

    EXPECT_EQ (getParameterName (1, 2), "~~~");
    EXPECT_EQ (getDeviceName (1), "~~~");
    EXPECT_FALSE (deviceHasParameters (1)); // the count failed: no parameters known
    EXPECT_TRUE (setParameterName (1, 2, "Cutoff").contains ("no such table"));
    EXPECT_FALSE (setSetting ("max_backups", "5"));
    EXPECT_EQ (getSetting ("max_backups", "5"), "10");
}

TEST_F (ProductDatabaseTest, MappingRowsReachTheMappingTable)
{
    prepare (databaseFile,
             "insert into Mappings (FunctionId, Note, Controller, KeyboardKey, ControllerType) values "
             "(5, '60', '', null, 0),"
             "(1, '61', '62', null, 0),"   // "none": ignored
             "(7, '', '7', null, 0),"      // controller only
             "(9, null, null, 'k', 0),"    // nothing mapped
             "(12, '200', '-1', null, 0)," // out of range: no map entry
             "(18, '36', '20', null, 0);");

    struct Row
    {
        int number;
        bool isNote;
        std::int32_t function;
    };

    // Numbers without a mapping read as function 1. Note 7 stays there because function 7 has a
    // controller only. Note 127 would give 12 if 200 were clamped, and note 0 would give 9 if NULL
    // were read as 0.
    const std::vector<Row> rows {
        { 60, true, 5 },  { 61, true, 1 },   { 62, false, 1 }, { 7, false, 7 },  { 7, true, 1 },
        { 36, true, 18 }, { 20, false, 18 }, { 0, true, 1 },   { 127, true, 1 },
    };

    varnix::MidiMappingTable mappings;
    {
        const juce::ScopedLock lock (databaseLock);
        DatabaseVarnix db (databaseFile.getFullPathName());
        EXPECT_TRUE (loadMappingsFromDatabase (db, mappings));
    }

    for (const auto& row : rows)
    {
        SCOPED_TRACE ((row.isNote ? "note " : "controller ") + juce::String (row.number));
        EXPECT_EQ (row.isNote ? mappings.getNoteFunction (row.number)
                              : mappings.getControllerFunction (row.number),
                   row.function);
    }

    // The same mappings seen from the function's side, where -1 stands for no note or no
    // controller.
    EXPECT_EQ (mappings.getFunctionRecord (5).note, 60);
    EXPECT_EQ (mappings.getFunctionRecord (5).controller, -1);
    EXPECT_EQ (mappings.getFunctionRecord (9).note, -1);
}

TEST_F (ProductDatabaseTest, DamagedMappingRowsAreSkippedWithOneLogLineAndTheGoodRowsStillLoad)
{
    // Ten thousand rows of functions that do not exist, on both sides of the real ones and
    // as text, around three good rows and one whose note is out of range.
    prepare (databaseFile,
             "with recursive n(i) as (select 1 union all select i + 1 from n where i < 9994) "
             "insert into Mappings (FunctionId, Note, Controller, ControllerType) "
             "select case when i % 2 = 0 then 21 + i else -i end, '60', '', 0 from n;"
             "insert into Mappings (FunctionId, Note, Controller, ControllerType) values "
             "(0, '61', '', 0), ('5x', '62', '', 0), (null, '63', '', 0), (1, '64', '', 0),"
             "(3, '40', '', 0), (8, '', '12', 0), (21, '127', '', 0), (9, '128', '', 0);");
    // Drops what was logged so far, so that the lines compared below come from the load.
    logFile().deleteFile();

    varnix::MidiMappingTable mappings;
    {
        const juce::ScopedLock lock (databaseLock);
        DatabaseVarnix db (databaseFile.getFullPathName());
        // 9,994 generated rows plus the 8 listed ones. Odd i gives -1 to -9993 and even i gives 23
        // to 10015, so none hits a function from 1 to 21.
        ASSERT_EQ (db.selectCount ("Mappings", "", "*"), 10002);
        EXPECT_TRUE (loadMappingsFromDatabase (db, mappings));
    }

    EXPECT_EQ (mappings.getNoteFunction (40), 3);
    EXPECT_EQ (mappings.getControllerFunction (12), 8);
    EXPECT_EQ (mappings.getNoteFunction (127), 21);
    // Functions 3, 8 and 21. The row of function 1 is valid but maps nothing, so it is neither
    // counted nor reported.
    EXPECT_EQ (mappings.countMappedFunctions(), 3);
    for (const int note : { 60, 61, 62, 63, 64 })
        EXPECT_EQ (mappings.getNoteFunction (note), varnix::MappingFunction::none) << note;

    // One line for all the others: the 9,994 of functions that do not exist, function 0,
    // "5x", NULL and the note 128 of function 9.
    EXPECT_EQ (logEntries(),
               juce::StringArray ("++|Stored mapping rows out of range were skipped (DatabaseVarnix.readMappings)"));

    // Any one of them alone is reported too.
    for (const char* row : { "(null, '63', '', 0)", "(0, '61', '', 0)", "(22, '61', '', 0)", "('5x', '62', '', 0)",
                             "(9, '128', '', 0)", "(10, '', '-2', 0)" })
    {
        SCOPED_TRACE (row);
        logFile().deleteFile();
        const juce::ScopedLock lock (databaseLock);
        DatabaseVarnix db (databaseFile.getFullPathName());
        // Replaces the rows of the turn before. The good row comes along to show that a bad one
        // does not stop the load.
        run (db, "delete from Mappings; insert into Mappings (FunctionId, Note, Controller, ControllerType) "
                 "values (3, '40', '', 0), " + juce::String (row) + ";");
        varnix::MidiMappingTable one;
        EXPECT_TRUE (loadMappingsFromDatabase (db, one));
        EXPECT_EQ (one.getNoteFunction (40), 3);
        EXPECT_EQ (logEntries().size(), 1) << logEntries().joinIntoString ("\n");
    }

    // Good rows alone report nothing.
    logFile().deleteFile();
    const juce::ScopedLock lock (databaseLock);
    DatabaseVarnix db (databaseFile.getFullPathName());
    // The last turn left functions 3 and 10. A row with a NULL function would survive this
    // condition, so such a row must not come last in the list above.
    run (db, "delete from Mappings where FunctionId <> 3;");
    varnix::MidiMappingTable good;
    EXPECT_TRUE (loadMappingsFromDatabase (db, good));
    EXPECT_TRUE (logEntries().isEmpty()) << logEntries().joinIntoString ("\n");
}

TEST_F (ProductDatabaseTest, MappingsWithoutTheirTableLeaveTheTableAsItWas)
{
    varnix::MidiMappingTable mappings;
    // Set beforehand, so that a load which cleared the table before failing would be noticed.
    mappings.setNoteMapping (40, 3);

    const juce::ScopedLock lock (databaseLock);
    DatabaseVarnix db (databaseFile.getFullPathName());
    ASSERT_TRUE (db.initialize()); // schema 1: no Mappings yet

    EXPECT_FALSE (loadMappingsFromDatabase (db, mappings));
    EXPECT_EQ (mappings.getNoteFunction (40), 3);
    EXPECT_EQ (mappings.countMappedFunctions(), 1);
}

TEST_F (ProductDatabaseTest, TheDatabaseLockIsRecursiveAndSharedByThreads)
{
    const juce::ScopedLock outer (databaseLock);
    {
        // The holder may take it again: an accessor called under the lock.
        const juce::ScopedLock inner (databaseLock);
        // Takes the lock at a third level; a lock that is not recursive would hang here.
        prepare (databaseFile, {});
        EXPECT_TRUE (setSetting ("max_backups", "4"));
    }

    // -1 means no answer yet, 0 that the lock was refused, 1 that it was taken.
    std::atomic<int> otherThreadGotIt { -1 };
    // The attempt needs another thread, because the holder's own would succeed. The lambda refers
    // to a local variable, so the loop below must wait for its answer before the test may end.
    juce::Thread::launch ([&] { otherThreadGotIt = databaseLock.tryEnter() ? 1 : 0; });
    while (otherThreadGotIt.load() < 0)
        juce::Thread::yield();

    EXPECT_EQ (otherThreadGotIt.load(), 0);
}
