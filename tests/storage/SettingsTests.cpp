/*
 * Checks how settings are read, written and defaulted in the Settings table, and which keys each
 * edition knows. Reads go through DatabaseVarnix::readSetting, which falls back to a built-in
 * default when the table gives no usable text; writes go through writeSetting, which reports
 * failure by its result. The expected vocabulary is kept here as a table and compared with
 * settingsKeyTable and startupSettingKeys for both editions. Tests that open a database take
 * databaseLock first and create the Settings table themselves, unless its absence is the case
 * under test.
 */
#include "ProductDatabaseTestSupport.h"

#include <set>
#include <vector>

using storagetest::ProductDatabaseTest;
using storagetest::run;

namespace
{
struct DefaultRow
{
    // Owned text, since the channel keys are put together at run time; the defaults are literals
    // and can stay plain pointers.
    juce::String key;
    const char* defaultText; // "" for a key without a built-in default
};

// The settings vocabulary with its built-in defaults, written out key by key
// as the product defines it (not derived from the code under test).
std::vector<DefaultRow> productDefaults()
{
    // An empty default is an expectation like the others: noterepeat_random_min must read as empty
    // text even though noterepeat_random_max has "7". A key added to or removed from the product
    // has to be changed here too, or the comparison of the two key sets fails.
    std::vector<DefaultRow> rows {
        { "db_version", "1" },
        { "current_theme", "Default" },
        { "last_window_bounds", "0 0 1092 800" },
        { "last_window_scalefactor", "1" },
        { "max_backups", "10" },
        { "swing_fader_interval", "1" },
        { "octave_random_min", "-2" },
        { "octave_random_max", "2" },
        { "duration_random_min", "0" },
        { "duration_random_max", "100" },
        { "duration_default", "100" },
        { "velocity_random_min", "0" },
        { "velocity_random_max", "100" },
        { "velocity_default", "100" },
        { "swing_random_min", "0" },
        { "swing_random_max", "75" },
        { "divider_random_min", "1" },
        { "divider_random_max", "4" },
        { "noterepeat_random_min", "" },
        { "noterepeat_random_max", "7" },
        { "show_info_text", "1" },
        { "show_track_info", "1" },
        { "update_version", "" },
        { "automation_compensation", "" },
        { "automation_compensation_version", "" },
        { "check_for_update", "0" },
        { "steplength_section_may_exceed_master", "1" },
        { "automation_value_option", "2" },
        { "install_path_plugin", "" },
        { "install_path_max", "" },
        { "release_info", "" },
        { "instant_pattern_save", "0" },
        { "gui_render_mode", "1" },
        { "show_opengl_reset_message", "" },
        { "asked_for_check_for_update", "1" },
        { "global_scale_factor", "100" },
        { "transport_mode", "1" },
        { "keyboard_mode", "1" },
        { "keyboard_scale_mode", "1" },
        { "quantization_mode", "1" },
        { "transpose_mode", "1" },
        { "arp_mode", "2" },
        { "arp_range", "1" },
        { "arp_transport", "1" },
        { "pitchbend_up_range", "12" },
        { "pitchbend_down_range", "-12" },
        { "pitchbend_mode", "1" },
        { "octave_movement", "1" },
        { "latch_mode", "1" },
        { "midi_thru_notes", "0" },
        { "midi_thru_aftertouch", "0" },
        { "midi_thru_pitchbend", "0" },
        { "midi_thru_modwheel", "0" },
        { "midi_thru_cc", "0" },
        { "midi_thru_programchange", "0" },
        { "midi_thru_consumed", "0" },
        { "high_contrast_mode", "0" },
        { "onoff_mouse_mode", "1" },
    };

    // The suffix counts from 1, so the keys run from midi_thru_channel_1 to midi_thru_channel_16.
    // With the 58 keys above this makes 74.
    for (int channel = 1; channel <= 16; ++channel)
        rows.push_back ({ "midi_thru_channel_" + juce::String (channel), "1" });

    return rows;
}

// Used in two ways: stand-alone must know these keys with these defaults (77 keys in all), while
// Max for Live must leave them out of its vocabulary and read them as empty.
const std::vector<DefaultRow> standaloneOnly {
    { "beat_start_threshold", "5" },
    { "sequencer_transport_mode", "1" },
    { "sample_rate", "1" },
};
} // namespace

TEST_F (ProductDatabaseTest, EveryKeyReadsItsBuiltInDefaultWhenNothingIsStored)
{
    // Both passes use the same database file, which is why the table is created with "if not
    // exists": the second pass finds it already there.
    for (const auto edition : { varnix::Edition::maxForLive, varnix::Edition::standalone })
    {
        const bool standalone = edition == varnix::Edition::standalone;
        SCOPED_TRACE (standalone ? "stand-alone edition" : "Max for Live edition");
        // Set before any default is looked up, because the expected default of the three
        // stand-alone keys depends on the edition.
        setApplicationIdentity (AppIdentity::forEdition (edition));

        auto rows = productDefaults();
        for (const auto& row : standaloneOnly)
            rows.push_back ({ row.key, standalone ? row.defaultText : "" });

        // A database with a Settings table but no rows: every read misses.
        const juce::ScopedLock lock (databaseLock);
        DatabaseVarnix db (databaseFile.getFullPathName());
        run (db, "create table if not exists Settings (Name varchar(50) primary key, Value text null);");

        for (const auto& row : rows)
        {
            SCOPED_TRACE (row.key);
            // The default is asked for directly and then through a read that finds no row; both
            // ways must agree.
            EXPECT_EQ (DatabaseVarnix::defaultValue (row.key, {}), row.defaultText);
            EXPECT_EQ (DatabaseVarnix::readSetting (row.key, db), row.defaultText);
        }

        // The vocabulary in the code is exactly the product's: no key missing, none added.
        std::set<juce::String> expected, actual;
        // Starts again from productDefaults() because rows holds the stand-alone keys in both
        // passes, and they would wrongly be expected for Max for Live.
        for (const auto& row : productDefaults())
            expected.insert (row.key);
        if (standalone)
            for (const auto& row : standaloneOnly)
                expected.insert (row.key);
        for (const auto& info : settingsKeyTable (edition))
            actual.insert (info.key);
        // Sets compare the keys without regard to table order; a key listed twice would not show
        // here.
        EXPECT_EQ (actual, expected);
    }
}

TEST_F (ProductDatabaseTest, ReadSettingGivesTheStoredValueOrTheDefault)
{
    struct Row
    {
        const char* name;
        const char* setUp; // statement run before the read; nullptr: no row
        const char* key;
        const char* expected;
    };

    // A missing row, an empty value and NULL all lead to the default, but "0" is a real value and
    // must be kept. For DB_VERSION the result must be empty: "3" would mean that the lookup
    // ignores case, and "1" that the default table does. The quote is doubled only in the SQL
    // literal, so the key stored and read is it's.
    const std::vector<Row> rows {
        { "missing row", nullptr, "max_backups", "10" },
        { "empty value", "insert into Settings values ('max_backups', '');", "max_backups", "10" },
        { "NULL value", "insert into Settings values ('max_backups', null);", "max_backups", "10" },
        { "stored value", "insert into Settings values ('max_backups', '3');", "max_backups", "3" },
        { "stored 0 is kept", "insert into Settings values ('check_for_update', '0');", "check_for_update",
          "0" },
        { "stored text is kept", "insert into Settings values ('current_theme', 'many');", "current_theme",
          "many" },
        { "no default, missing", nullptr, "update_version", "" },
        { "no default, stored", "insert into Settings values ('update_version', '1.6.0');", "update_version",
          "1.6.0" },
        { "key in capitals is another key", "insert into Settings values ('db_version', '3');", "DB_VERSION",
          "" },
        { "unknown key", nullptr, "no_such_key", "" },
        { "quote in the key", "insert into Settings values ('it''s', 'v');", "it's", "v" },
        { "text outside ASCII", "insert into Settings values ('current_theme', 'Grün ☀');", "current_theme",
          "Grün ☀" },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        // Every case starts from a new file, so no row of an earlier case can answer the read. The
        // previous connection is closed by then, as it went out of scope with the last pass.
        databaseFile.deleteFile();
        // Taken before the database is opened and, being declared first, released only after the
        // database object is destroyed.
        const juce::ScopedLock lock (databaseLock);
        DatabaseVarnix db (databaseFile.getFullPathName());
        run (db, "create table Settings (Name varchar(50) primary key, Value text null);");
        // The statements contain UTF-8 text, and a juce::String made from a plain char pointer
        // expects ASCII, so the encoding is named explicitly here and in the comparison below.
        if (row.setUp != nullptr)
            run (db, juce::CharPointer_UTF8 (row.setUp));

        EXPECT_EQ (DatabaseVarnix::readSetting (juce::CharPointer_UTF8 (row.key), db),
                   juce::String (juce::CharPointer_UTF8 (row.expected)));
    }
}

TEST_F (ProductDatabaseTest, AFailingReadGivesTheDefault)
{
    const juce::ScopedLock lock (databaseLock);
    DatabaseVarnix db (databaseFile.getFullPathName()); // no Settings table
    // A failed select gives the caller the same answer as a missing row: "10" for a key with a
    // default, empty text for one without.
    EXPECT_EQ (DatabaseVarnix::readSetting ("max_backups", db), "10");
    EXPECT_EQ (DatabaseVarnix::readSetting ("update_version", db), "");
}

TEST_F (ProductDatabaseTest, WriteSettingInsertsThenUpdatesOneRow)
{
    const juce::ScopedLock lock (databaseLock);
    DatabaseVarnix db (databaseFile.getFullPathName());
    run (db, "create table Settings (Name varchar(50) primary key, Value text null);");

    EXPECT_TRUE (DatabaseVarnix::writeSetting ("velocity_default", "90", db));
    EXPECT_EQ (storagetest::settingsRows (db), juce::StringArray ("velocity_default=90"));

    // Name is the primary key, so a second plain insert would be refused; the write has to change
    // the existing row. Comparing the complete list of rows also shows that no second one
    // appeared.
    EXPECT_TRUE (DatabaseVarnix::writeSetting ("velocity_default", "64", db));
    EXPECT_EQ (storagetest::settingsRows (db), juce::StringArray ("velocity_default=64"));

    // An empty value is stored as it is, and reads as the default again.
    EXPECT_TRUE (DatabaseVarnix::writeSetting ("velocity_default", "", db));
    EXPECT_EQ (storagetest::settingsRows (db), juce::StringArray ("velocity_default="));
    // The row is still there with empty text, yet the read gives the default "100". Writing an
    // empty value therefore works as a reset without deleting anything.
    EXPECT_EQ (DatabaseVarnix::readSetting ("velocity_default", db), "100");
}

TEST_F (ProductDatabaseTest, KeysAndValuesReachTheTableAsTheyAre)
{
    const juce::ScopedLock lock (databaseLock);
    DatabaseVarnix db (databaseFile.getFullPathName());
    run (db, "create table Settings (Name varchar(50) primary key, Value text null);");

    // The quotes, brackets and semicolons would end a literal and begin another statement if the
    // text were joined into the SQL. Passed as values, they are ordinary characters. Two of the
    // keys are outside the vocabulary, which shows that writing and reading do not require a known
    // key.
    const std::vector<std::pair<juce::String, juce::String>> rows {
        { "release_info", "it's \"quoted\"" },
        { "x'); drop table Settings; --", "1" },
        { "release_info2", "'); delete from Settings where ('1' = '1" },
        { "install_path_max", juce::CharPointer_UTF8 ("C:\\Users\\Zoë\\Music") },
    };

    for (const auto& [key, value] : rows)
    {
        SCOPED_TRACE (key);
        EXPECT_TRUE (DatabaseVarnix::writeSetting (key, value, db)) << db.getLastError();
        EXPECT_EQ (DatabaseVarnix::readSetting (key, db), value);
    }

    // Checked after the loop because a drop or delete hidden in one pair could affect rows written
    // before it. The table must still exist and hold one row for each of the four pairs.
    EXPECT_TRUE (db.tableExists ("Settings"));
    EXPECT_EQ (db.selectCount ("Settings", "", "Name"), static_cast<int> (rows.size()));
}

TEST_F (ProductDatabaseTest, AWriteThatCannotBeStoredReportsFailure)
{
    struct Row
    {
        const char* name;
        const char* setUp;
    };

    // The second case needs both triggers: max_backups has a row and so meets the update trigger,
    // while update_version has none and meets the insert trigger. The row is inserted before the
    // triggers exist, since they would refuse it too. In the first case "select 1;" merely gives
    // run() a valid statement and leaves the table missing.
    const std::vector<Row> rows {
        { "no Settings table", "select 1;" },
        { "write refused by the file",
          "create table Settings (Name varchar(50) primary key, Value text null);"
          "insert into Settings values ('max_backups', '10');"
          "create trigger refuse before update on Settings begin select raise(abort, 'refused'); end;"
          "create trigger refuseNew before insert on Settings begin select raise(abort, 'refused'); end;" },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        databaseFile.deleteFile();
        const juce::ScopedLock lock (databaseLock);
        DatabaseVarnix db (databaseFile.getFullPathName());
        run (db, row.setUp);

        EXPECT_FALSE (DatabaseVarnix::writeSetting ("max_backups", "5", db));
        EXPECT_FALSE (DatabaseVarnix::writeSetting ("update_version", "2.0.0", db));
        // "10" is the built-in default in the first case and the stored row in the second. Either
        // way the refused "5" must not show.
        EXPECT_EQ (DatabaseVarnix::readSetting ("max_backups", db), "10");
        EXPECT_EQ (DatabaseVarnix::readSetting ("update_version", db), "");
    }
}

// Pins the order by checking the size and selected positions, so a key inserted or moved within
// the list shifts the entries after it and fails here. The sixteen channel keys fill positions 37
// to 52.
TEST_F (ProductDatabaseTest, StartUpKeysFollowTheProcessWideSettingsOrder)
{
    const auto maxForLive = startupSettingKeys (varnix::Edition::maxForLive);
    ASSERT_EQ (maxForLive.size(), 64);
    EXPECT_EQ (maxForLive[0], "swing_fader_interval");
    EXPECT_EQ (maxForLive[22], "show_opengl_reset_message");
    EXPECT_EQ (maxForLive[23], "global_scale_factor");
    EXPECT_EQ (maxForLive[37], "midi_thru_channel_1");
    EXPECT_EQ (maxForLive[52], "midi_thru_channel_16");
    EXPECT_EQ (maxForLive[60], "high_contrast_mode");
    EXPECT_EQ (maxForLive[61], "onoff_mouse_mode");
    EXPECT_EQ (maxForLive[62], "automation_compensation");
    EXPECT_EQ (maxForLive[63], "update_version");
    EXPECT_FALSE (maxForLive.contains ("beat_start_threshold"));

    auto standalone = startupSettingKeys (varnix::Edition::standalone);
    // The three extra keys are those of standaloneOnly, placed among the shared ones and not at
    // the end. The two at 23 and 24 take the place that global_scale_factor has in the other list,
    // directly after show_opengl_reset_message if the shared keys keep their order.
    ASSERT_EQ (standalone.size(), maxForLive.size() + 3);
    EXPECT_EQ (standalone[23], "sample_rate");
    EXPECT_EQ (standalone[24], "beat_start_threshold");
    EXPECT_EQ (standalone[63], "sequencer_transport_mode");

    // Every key read at start-up belongs to the vocabulary.
    for (const auto& key : standalone)
    {
        SCOPED_TRACE (key);
        // Stays false unless some entry of the stand-alone table matches. That list is the one
        // checked because it also contains the keys that Max for Live lacks.
        bool known = false;
        for (const auto& info : settingsKeyTable (varnix::Edition::standalone))
            known = known || info.key == key;
        EXPECT_TRUE (known);
    }
}
