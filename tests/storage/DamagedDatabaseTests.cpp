// A data folder damaged from outside: a database emptied or stripped of its
// tables, rows holding bytes that are no UTF-8 text, settings that are not
// numbers, a folder where the value file belongs. None of it may crash the
// host, lose a backup or leave the user with wrong settings.

#include "ProductDatabaseTestSupport.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

using storagetest::ProductDatabaseTest;
using storagetest::run;
using storagetest::snapshotFiles;

namespace
{
/** Good backups 1..count, numbered as a rotation that stands at `last`. */
void makeGoodBackups (const juce::File& backupFolder, const juce::File& valueFile, int count, int last)
{
    // Each file's content carries its number, so a backup that is overwritten or swapped with
    // another no longer matches. A failed assert returns from this helper only.
    for (int n = 1; n <= count; ++n)
        ASSERT_TRUE (
            storagetest::writeBytes (backupFolder.getChildFile ("Varnix_" + juce::String (n) + ".bak"),
                                     "good backup " + juce::String (n)));

    // The value file holds the number written last, not the count: with ten files and a 4 in here,
    // the next backup goes to slot 5.
    ASSERT_TRUE (storagetest::writeBytes (valueFile, juce::String (last)));
}
} // namespace

//==============================================================================
TEST_F (ProductDatabaseTest, ADatabaseWithoutItsTablesIsNeverCopiedOverAGoodBackup)
{
    // damage is run on the database file after the good backups are in place, so each row begins
    // from the same sound folder.
    struct Row
    {
        const char* name;
        std::function<void (const juce::File&)> damage;
        bool logsTheDamage; // the file had held tables
    };

    const std::vector<Row> rows {
        { "file missing", [] (const juce::File& file) { file.deleteFile(); }, false },
        // What an open leaves until the first set-up is committed: another start may be
        // making it in this moment, so it is set up without a word of lost tables.
        { "file of 0 bytes",
          [] (const juce::File& file)
          {
              // create() leaves an existing file as it is, so the old one has to go first to get 0
              // bytes.
              file.deleteFile();
              file.create();
          },
          false },
        { "every table dropped",
          [] (const juce::File& file)
          {
              // Declared before the connection, so it is released after the connection has closed.
              // The start-up step below then runs with neither held by this test.
              const juce::ScopedLock lock (databaseLock);
              Database db (file.getFullPathName());
              // Leaves a database file that still opens but has none of these tables, unlike the
              // file of 0 bytes.
              for (const auto* table :
                   { "Settings", "MidiTargetDevices", "MidiTargetParameters", "Mappings", "_health_check" })
                  run (db, "drop table " + juce::String (table) + ";");
          },
          true },
        { "product tables dropped, health check kept",
          [] (const juce::File& file)
          {
              // With _health_check still there, finding that table is not enough to call the
              // database whole; the loss has to be noticed from the product tables.
              const juce::ScopedLock lock (databaseLock);
              Database db (file.getFullPathName());
              for (const auto* table :
                   { "Settings", "MidiTargetDevices", "MidiTargetParameters", "Mappings" })
                  run (db, "drop table " + juce::String (table) + ";");
          },
          true },
    };

    // Every slot of the rotation taken (the next one would be overwritten), and three of
    // ten (the next one is free: its copy would stand as the newest backup).
    for (const auto& row : rows)
    for (const int backups : { 10, 3 })
    {
        SCOPED_TRACE (row.name);
        SCOPED_TRACE (juce::String (backups) + " backups");
        // With ten backups the next slot is 5, which holds a good file. With three it is 4, which
        // is free.
        const int last = backups == 10 ? 4 : 3;
        // The combinations share the fixture's folders, so the database, log and backups of the
        // round before are cleared first. Otherwise the entry count and the snapshots would mix
        // rounds.
        databaseFile.deleteFile();
        logFile().deleteFile();
        backupFolder().deleteRecursively();
        backupFolder().createDirectory();
        makeCurrentDatabase();
        makeGoodBackups (backupFolder(), valueFile(), backups, last);
        row.damage (databaseFile);

        // Taken after the damage and before the start, so any difference found later comes from
        // the start-up step.
        const auto backupsBefore = snapshotFiles (backupFolder());
        varnix::MidiMappingTable mappings;
        const auto settings = runStartupDatabaseStep (mappings);

        // The start goes on with a database set up afresh ...
        ASSERT_TRUE (settings.has_value());
        EXPECT_EQ (settings->at ("velocity_default"), "100");
        {
            // The inner scope closes this connection and frees the lock before the files are
            // compared and the second start runs.
            const juce::ScopedLock lock (databaseLock);
            DatabaseVarnix db (databaseFile.getFullPathName());
            EXPECT_TRUE (db.checkIntegrity());
            // Read from the file and not from the returned settings, which shows that the set-up
            // was written to disk.
            EXPECT_EQ (DatabaseVarnix::readSetting ("db_version", db), "3");
        }

        // ... and every backup and the rotation's number are as they were.
        EXPECT_EQ (snapshotFiles (backupFolder()), backupsBefore);
        // The number must stand still as well: moving it on without a copy would make the rotation
        // skip a slot.
        EXPECT_EQ (valueFile().loadFileAsString(), juce::String (last));

        const auto entries = logEntries();
        // Lost tables give two entries, the loss first and the skipped backup after it. A missing
        // or 0-byte file gives just the second one.
        ASSERT_EQ (entries.size(), row.logsTheDamage ? 2 : 1) << entries.joinIntoString ("\n");
        if (row.logsTheDamage)
        {
            EXPECT_TRUE (entries[0].startsWith ("++|The database file '" + databaseFile.getFullPathName() +
                                                "' was empty or had lost its tables"))
                << entries[0];
        }
        // Indexed from the end, because this entry is the second one for lost tables and the only
        // one otherwise.
        EXPECT_EQ (entries[entries.size() - 1],
                   "++|No backup of a database that holds no settings; the backups in '" +
                       backupFolder().getFullPathName() + "' are kept (DatabaseVarnix.createBackup)");

        // The next start backs up the restored file into the next slot as usual.
        ASSERT_TRUE (runStartupDatabaseStep (mappings).has_value());
        // Shows that the skipped backup did not stall the rotation: 4 moves to 5 and overwrites
        // that slot, 3 moves to 4 and fills a new one.
        EXPECT_EQ (valueFile().loadFileAsString(), juce::String (last + 1));
        // Holds only if nothing changes the database after it was copied, so the order of steps
        // within a start matters here.
        EXPECT_TRUE (backupFile (last + 1).hasIdenticalContentTo (databaseFile));
    }
}

// The counterpart to the lost tables: here the data is still present but fails the check, so the
// start must give up and leave the files alone, not set up a new database.
TEST_F (ProductDatabaseTest, ADatabaseThatFailsItsCheckIsNotBackedUp)
{
    makeCurrentDatabase();
    // All ten slots are taken, so a backup made by mistake would replace number 5 and show in the
    // snapshot.
    makeGoodBackups (backupFolder(), valueFile(), 10, 4);
    {
        const juce::ScopedLock lock (databaseLock);
        Database db (databaseFile.getFullPathName());
        // Changes one value and keeps all tables, so the file still opens and can be queried; only
        // the comparison inside the check can notice it.
        run (db, "update _health_check set _code = 'changed' where _selector = 1;");
    }

    // Covers the data folder and not just the backups, so a database that was repaired or replaced
    // would be noticed too.
    const auto before = snapshotFiles (dataFolder());
    varnix::MidiMappingTable mappings;
    // No value means that the start did not go on, whereas lost tables lead to fresh settings.
    EXPECT_FALSE (runStartupDatabaseStep (mappings).has_value());
    EXPECT_EQ (snapshotFiles (dataFolder()), before);
    EXPECT_TRUE (logEntries().contains ("++|checkIntegrity failed (DatabaseVarnix.createBackup)"));
}

//==============================================================================
TEST_F (ProductDatabaseTest, StoredBytesThatAreNoUtf8TextReadAsEmpty)
{
    // juce::String::fromUTF8 sized its buffer by decoding and then copied the
    // raw bytes: an overlong form wrote past the buffer. The reads run in a
    // child process, so that such a write fails this test, not the runner.
    GTEST_FLAG_SET (death_test_style, "threadsafe");

    // Each row is one way for bytes to break the UTF-8 rules, stored behind two good digits.
    struct Row
    {
        const char* name;
        const char* hex; // appended to "64" (0x36 0x34)
    };

    // The good digits matter: a reader that stopped at the first bad byte would return 64, a
    // usable note number, and the damage would pass for a real mapping. The whole text has to read
    // as empty.
    const std::vector<Row> rows {
        { "overlong NUL", "C080" },
        { "overlong letter", "C1B7" },
        { "overlong three-byte form", "E08080" },
        { "overlong four-byte form", "F08FBFBF" },
        { "surrogate half", "EDA080" },
        { "beyond U+10FFFF", "F4908080" },
        { "lead byte F5", "F5808080" },
        { "lone FF", "FF" },
        { "stray continuation byte", "80" },
        { "sequence cut short at the end", "E298" },
        { "continuation missing inside", "C341" },
    };

    makeCurrentDatabase();
    {
        const juce::ScopedLock lock (databaseLock);
        Database db (databaseFile.getFullPathName());
        // The eleven rows take the function numbers 2 to 12, which stay below the 21 of the good
        // row, so the query in the child can tell them apart.
        int function = 2;
        for (const auto& row : rows)
        {
            // Builds an SQLite blob literal, for example X'3634C080', because a quoted text could
            // not carry these bytes through the statement unchanged.
            const juce::String bytes = juce::String ("X'3634") + row.hex + "'";
            run (db, "insert into Mappings values (" + juce::String (function++) + ", " + bytes + ", " +
                         bytes + ", null, 0);");
        }

        // A good row beside them still maps.
        run (db, "insert into Mappings values (21, '70', '71', null, 0);");
        // Both settings end in the overlong pair C0 80. For velocity_default the part before it is
        // 64, a valid velocity, so a text cut short would be accepted in place of the default 100.
        run (db, "insert or replace into Settings values ('current_theme', X'4772C3BC6EC080');");
        run (db, "insert or replace into Settings values ('velocity_default', X'3634C080');");
    }

    // In the threadsafe style the child runs this test again from its top, so the set-up above is
    // repeated there. Expectations that fail in a child are not reported by the parent, so the
    // findings are collected as text, printed to stderr and turned into the exit code. _Exit()
    // ends the child at once, without running destructors or the fixture's clean-up.
    EXPECT_EXIT (
        {
            juce::StringArray problems;
            varnix::MidiMappingTable mappings;
            {
                const juce::ScopedLock lock (databaseLock);
                DatabaseVarnix db (databaseFile.getFullPathName());

                if (!loadMappingsFromDatabase (db, mappings))
                    problems.add ("the mappings were not read");

                Database::RowsQuery query (
                    "select FunctionId, Note, Controller from Mappings where FunctionId "
                    "< 21 order by FunctionId;",
                    db);
                for (const auto& row : query.rows)
                    if (row.column1.isNotEmpty() || row.column2.isNotEmpty())
                        problems.add ("function " + row.column0 + " reads '" + row.column1 + "'");

                if (DatabaseVarnix::readSetting ("current_theme", db) != "Default")
                    problems.add ("current_theme reads " + DatabaseVarnix::readSetting ("current_theme", db));
                if (DatabaseVarnix::readSetting ("velocity_default", db) != "100")
                    problems.add ("velocity_default reads " +
                                  DatabaseVarnix::readSetting ("velocity_default", db));
            }

            if (mappings.getNoteFunction (64) != varnix::MappingFunction::none ||
                mappings.getControllerFunction (64) != varnix::MappingFunction::none)
                problems.add ("bytes that are no text were mapped as 64");
            if (mappings.getNoteFunction (70) != 21 || mappings.getControllerFunction (71) != 21)
                problems.add ("the good row was not mapped");
            if (!logEntries().contains (
                    "++|A stored text is not valid UTF-8 and reads as empty (Database.execute)"))
                problems.add ("nothing was logged");

            std::fputs (problems.joinIntoString ("\n").toRawUTF8(), stderr);
            std::_Exit (problems.isEmpty() ? 0 : 1);
        },
        ::testing::ExitedWithCode (0), "");
}

//==============================================================================
TEST_F (ProductDatabaseTest, ASettingThatIsNotOfItsKindReadsAsItsDefault)
{
    // expected is either the built-in default or the stored text itself, unchanged.
    struct Row
    {
        const char* key;
        const char* stored;
        const char* expected;
    };

    // Limits are tested on both sides where they matter: 127 stays and 128 does not, 50 stays and
    // 49 does not. Accepted text is not tidied up, so '90 ' keeps its space and 2e1 is not
    // rewritten as 20. For max_backups, 3e9 is a number but lies above 2147483647, so it falls
    // back to 10. Some keys have an empty text as their default.
    const std::vector<Row> rows {
        // Whole numbers: no leading number, or one beyond 32 bits.
        { "velocity_default", "abc", "100" },
        { "velocity_default", "", "100" },
        { "velocity_default", "99999999999", "100" },
        { "duration_default", "-", "100" },
        { "arp_mode", "x4", "2" },
        { "pitchbend_down_range", "-99999999999", "-12" },
        { "midi_thru_notes", "on", "0" },
        { "check_for_update", "yes", "0" },
        { "automation_compensation", "many", "" },
        { "sample_rate", "fast", "1" },
        // Outside what the settings make of them.
        { "velocity_default", "128", "100" },
        { "velocity_default", "-1", "100" },
        { "duration_default", "101", "100" },
        { "octave_random_min", "-3", "-2" },
        { "divider_random_max", "0", "4" },
        { "noterepeat_random_min", "8", "" },
        { "max_backups", "0", "10" },
        { "max_backups", "-5", "10" },
        { "max_backups", "1e308", "10" },
        { "max_backups", "3e9", "10" },
        { "velocity_default", "1.5e2", "100" },
        { "swing_fader_interval", "0", "1" },
        { "last_window_scalefactor", "none", "1" },
        { "last_window_scalefactor", "-1.5", "1" },
        { "last_window_scalefactor", "0", "1" },
        // Outside what the dialogs offer: the editor's desktop scale (50 to 100 per cent), the
        // settings dialog's choices and field, the MIDI play and thru dialogs' choices.
        { "last_window_scalefactor", ".5", "1" },
        { "last_window_scalefactor", "1000", "1" },
        { "last_window_scalefactor", "2.01", "1" },
        { "global_scale_factor", "5", "100" },
        { "global_scale_factor", "+5", "100" },
        { "global_scale_factor", "1000", "100" },
        { "global_scale_factor", "2147483647", "100" },
        { "global_scale_factor", "-1", "100" },
        { "global_scale_factor", "abc", "100" },
        { "global_scale_factor", "49", "100" },
        { "global_scale_factor", "101", "100" },
        { "automation_value_option", "3", "2" },
        { "gui_render_mode", "0", "1" },
        { "onoff_mouse_mode", "3", "1" },
        { "show_info_text", "2", "1" },
        { "automation_compensation", "2049", "" },
        { "automation_compensation", "-1", "" },
        { "sequencer_transport_mode", "3", "1" },
        { "keyboard_mode", "5", "1" },
        { "keyboard_scale_mode", "4", "1" },
        { "arp_mode", "1", "2" },
        { "arp_mode", "12", "2" },
        { "arp_range", "0", "1" },
        { "octave_movement", "4", "1" },
        { "pitchbend_mode", "5", "1" },
        { "pitchbend_up_range", "25", "12" },
        { "pitchbend_down_range", "-25", "-12" },
        { "transport_mode", "0", "1" },
        { "midi_thru_channel_3", "-1", "1" },
        { "midi_thru_cc", "7", "0" },
        // Values of their kind stay as they are stored.
        { "velocity_default", "127", "127" },
        { "velocity_default", "0", "0" },
        { "velocity_default", " 90", " 90" },
        { "velocity_default", "90 ", "90 " },
        { "octave_random_min", "-2", "-2" },
        { "pitchbend_down_range", "-24", "-24" },
        { "automation_value_option", "1", "1" },
        { "global_scale_factor", "", "100" },
        { "global_scale_factor", "50", "50" },
        { "global_scale_factor", "75", "75" },
        { "global_scale_factor", "100", "100" },
        { "automation_compensation", "2048", "2048" },
        { "arp_mode", "11", "11" },
        { "pitchbend_up_range", "-24", "-24" },
        { "midi_thru_channel_16", "0", "0" },
        { "max_backups", "2147483647", "2147483647" },
        { "max_backups", "3.7", "3.7" },
        { "max_backups", "2e1", "2e1" },
        { "last_window_scalefactor", "1.5", "1.5" },
        { "last_window_scalefactor", ".75", ".75" },
        { "last_window_scalefactor", "2", "2" },
        { "current_theme", "123", "123" },
        { "update_version", "not a version", "not a version" },
    };

    // The identity is set before startUp(), and the path is asked for after both, so the rows work
    // on the file that Environment names for this edition.
    setApplicationIdentity (AppIdentity::forEdition (varnix::Edition::standalone));
    startUp();
    databaseFile = juce::File (Environment::getDatabaseFile());

    for (const auto& row : rows)
    {
        const auto trace = juce::String (row.key) + " = '" + row.stored + "'";
        SCOPED_TRACE (trace);
        // Cleared for each row, so the entries counted below come from this row's read alone.
        logFile().deleteFile();

        const juce::ScopedLock lock (databaseLock);
        DatabaseVarnix db (databaseFile.getFullPathName());
        ASSERT_TRUE (db.initialize());
        // Writing must accept the bad text, as the check belongs to the read. The database is kept
        // from row to row, and a later row for the same key writes over the earlier value.
        ASSERT_TRUE (DatabaseVarnix::writeSetting (row.key, row.stored, db));

        EXPECT_EQ (DatabaseVarnix::readSetting (row.key, db), juce::String (row.expected));

        // An entry is due only when a stored text was set aside for something else. An empty text
        // also reads as the default, but silently, and a text that is returned as stored gives no
        // entry.
        const bool replaced =
            juce::String (row.stored).isNotEmpty() && juce::String (row.stored) != row.expected;
        const auto entries = logEntries();
        // Exactly one entry, so a single read must not report the same setting twice.
        EXPECT_EQ (entries.size(), replaced ? 1 : 0) << entries.joinIntoString ("\n");
        if (replaced && entries.size() == 1)
        {
            // Compares the start and the end only; the words between them say what was expected
            // and differ with the kind of setting.
            EXPECT_TRUE (
                entries[0].startsWith ("++|Setting " + juce::String (row.key) + " holds '" + row.stored +
                                       "', which is not ") &&
                entries[0].endsWith ("; it reads as its built-in default (DatabaseVarnix.readSetting)"))
                << entries[0];
        }
    }
}

// Checks the same rule through the whole start-up step, which returns the settings as a map
// instead of reading one key.
TEST_F (ProductDatabaseTest, TheStartUpReadsDamagedSettingsAsTheirDefaults)
{
    makeCurrentDatabase();
    {
        const juce::ScopedLock lock (databaseLock);
        DatabaseVarnix db (databaseFile.getFullPathName());
        // The three values fail for different reasons: no number at all, a number beyond the
        // setting's limit of 100, and one too large for 32 bits.
        ASSERT_TRUE (DatabaseVarnix::writeSetting ("velocity_default", "loud", db));
        ASSERT_TRUE (DatabaseVarnix::writeSetting ("duration_default", "1000", db));
        ASSERT_TRUE (DatabaseVarnix::writeSetting ("velocity_random_max", "99999999999", db));
    }

    varnix::MidiMappingTable mappings;
    const auto settings = runStartupDatabaseStep (mappings);
    // Bad settings are no reason to stop the start; only the values themselves are replaced.
    ASSERT_TRUE (settings.has_value());
    EXPECT_EQ (settings->at ("velocity_default"), "100");
    EXPECT_EQ (settings->at ("duration_default"), "100");
    EXPECT_EQ (settings->at ("velocity_random_max"), "100");
}

// With the number unusable, the next slot has to be worked out from the backup files that are
// there.
TEST_F (ProductDatabaseTest, AValueFileThatGivesNoNumberContinuesTheRotationFromTheBackups)
{
    struct Row
    {
        const char* name;
        std::function<void (const juce::File&)> damage;
        bool numberKept; // the value file can be written again
    };

    // The rows cover a number that cannot be read, one that is out of range and one that cannot
    // even be written back. 99 is a proper number, but it lies above the default limit of ten
    // backups.
    const std::vector<Row> rows {
        { "folder in place of the value file",
          [] (const juce::File& file)
          {
              file.deleteFile();
              file.createDirectory();
              // A folder with something in it cannot be removed by a plain delete, so the obstacle
              // stays in place through all three starts.
              file.getChildFile ("keep").create();
          },
          false },
        { "value file deleted", [] (const juce::File& file) { file.deleteFile(); }, true },
        { "not a number", [] (const juce::File& file) { storagetest::writeBytes (file, "abc"); }, true },
        { "no UTF-8 text", [] (const juce::File& file) { file.replaceWithData ("\xc0\x80\x37", 3); }, true },
        { "a number past max_backups", [] (const juce::File& file) { storagetest::writeBytes (file, "99"); },
          true },
        { "a large file",
          [] (const juce::File& file)
          { storagetest::writeBytes (file, juce::String::repeatedString ("7", 100000)); },
          true },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        databaseFile.deleteFile();
        // Recursive, because the folder row leaves a folder with a file in it where the next row
        // needs a plain file.
        valueFile().deleteRecursively();
        backupFolder().deleteRecursively();
        backupFolder().createDirectory();
        logFile().deleteFile();
        makeCurrentDatabase();
        // The damage comes while the backup folder is still empty, so the first start has nothing
        // to go by and must begin with backup 1.
        row.damage (valueFile());

        // Three starts: each writes the next backup, none overwrites backup 1 again.
        varnix::MidiMappingTable mappings;
        // One start would not be enough. Where the number can be written, later starts read a good
        // value again; where the folder blocks it, each start has to find the newest backup anew.
        for (int start = 1; start <= 3; ++start)
        {
            SCOPED_TRACE ("start " + juce::String (start));
            ASSERT_TRUE (runStartupDatabaseStep (mappings).has_value());
            // The count equals the number of starts: if backup 1 were written twice, the second
            // start would still find one file.
            EXPECT_EQ (backupFolder().getNumberOfChildFiles (juce::File::findFiles, "*"), start);
            EXPECT_TRUE (backupFile (start).hasIdenticalContentTo (databaseFile));

            // Files written within one second must still tell which is newest.
            backupFile (start).setLastModificationTime (juce::Time (2020, 0, 1, 0, start));

            // The folder row has no value file to read back. For the others the first start
            // already replaces the bad content with 1.
            if (row.numberKept)
            {
                EXPECT_EQ (valueFile().loadFileAsString(), juce::String (start));
            }
        }

        const auto entries = logEntries();
        // The log is kept over the three starts, so the folder row gathers one entry per start. A
        // bad number that could be replaced is put right without an entry.
        EXPECT_EQ (entries.size(), row.numberKept ? 0 : 3) << entries.joinIntoString ("\n");
        for (const auto& entry : entries)
            EXPECT_TRUE (entry.startsWith ("++|Backup written but its number not kept")) << entry;
    }
}
