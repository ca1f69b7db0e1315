/*
 * Exercises the midiTargets functions against a real database file and compares their results with
 * rows read back by separate SQL. The fixture builds a current database before each test; its
 * helpers open their own short connection under databaseLock, so what they see has reached the
 * file. Devices and their controller names live in two tables joined by the device id, and the
 * tests check that ids, names and deletions stay consistent across both. Failures have their own
 * results, such as -1, false, no value or "~~~", kept apart from empty answers.
 */
#include "ProductDatabaseTestSupport.h"

#include "storage/MidiTargets.h"

#if !JUCE_WINDOWS
 #include <fcntl.h>
 #include <unistd.h>
#endif

using storagetest::ProductDatabaseTest;
using storagetest::run;

namespace
{
// The constructor makes the database, so each test body starts with the tables present and no
// devices.
class MidiTargetsTest : public ProductDatabaseTest
{
protected:
    MidiTargetsTest() { makeCurrentDatabase(); }

    void exec (const juce::String& sql)
    {
        // The lock is declared before the connection and so outlives it: the database is closed
        // before another thread can take the lock.
        const juce::ScopedLock lock (databaseLock);
        Database db (databaseFile.getFullPathName());
        run (db, sql);
    }

    /** "id:name" per device row, in id order. */
    juce::StringArray deviceRows()
    {
        const juce::ScopedLock lock (databaseLock);
        Database db (databaseFile.getFullPathName());
        // The two type columns are joined without a separator at the end of each text, so device 2
        // named synth reads "2:synth:00".
        Database::RowsQuery rows ("SELECT DeviceId, DeviceName, DeviceType, ParameterType FROM MidiTargetDevices "
                                  "ORDER BY DeviceId",
                                  db);
        // EXPECT and not ASSERT, because ASSERT returns without a value and cannot be used in a
        // function that returns one.
        EXPECT_TRUE (rows.ok) << rows.error;
        juce::StringArray texts;
        for (const auto& row : rows.rows)
            texts.add (row.column0 + ":" + row.column1 + ":" + row.column2 + row.column3);
        return texts;
    }

    /** "device/controller=name" per parameter row, in key order. */
    juce::StringArray parameterRows()
    {
        const juce::ScopedLock lock (databaseLock);
        Database db (databaseFile.getFullPathName());
        Database::RowsQuery rows (
            "SELECT DeviceId, ParameterId, ParameterName, ParameterType FROM MidiTargetParameters ORDER BY "
            "DeviceId, ParameterId",
            db);
        EXPECT_TRUE (rows.ok) << rows.error;
        juce::StringArray texts;
        for (const auto& row : rows.rows)
            texts.add (row.column0 + "/" + row.column1 + "=" + row.column2);
        return texts;
    }

    bool tableExists (const juce::String& table)
    {
        const juce::ScopedLock lock (databaseLock);
        Database db (databaseFile.getFullPathName());
        return db.tableExists (table);
    }
};

#if !JUCE_WINDOWS
/** The database file refuses writes for the scope: mode r-x, and the right to override
    file permissions dropped, as for the read-only folders of the start-up tests. */
class ReadOnlyFile
{
public:
    // The protection holds as long as this object lives, so the object's scope decides when the
    // file can be written again.
    explicit ReadOnlyFile (const juce::File& file) : protection ({ file }), path (file.getFullPathName()) {}

    bool isEffective() const
    {
        // Opening for writing without creating or truncating tests the permission and leaves the
        // content alone.
        const int fd = ::open (path.toRawUTF8(), O_WRONLY);
        if (fd >= 0)
            ::close (fd);
        return fd < 0;
    }

private:
    storagetest::ScopedWriteProtection protection;
    juce::String path;
};
#endif
} // namespace

TEST_F (MidiTargetsTest, IdsStartAtOneAndFollowTheHighest)
{
    EXPECT_EQ (midiTargets::countDevices(), 0);
    EXPECT_EQ (midiTargets::addDevice (""), 1);
    EXPECT_EQ (midiTargets::addDevice ("synth"), 2);
    // An id set by hand leaves a gap. The next one is 7 + 1 = 8, so neither the count nor the
    // first free number decides.
    exec ("INSERT INTO MidiTargetDevices VALUES (7, 'far', 0, 0);");
    EXPECT_EQ (midiTargets::addDevice ("next"), 8);
    EXPECT_EQ (midiTargets::countDevices(), 4);

    // The highest goes: its id is given again.
    ASSERT_TRUE (midiTargets::deleteDevice (8));
    EXPECT_EQ (midiTargets::addDevice ("again"), 8);

    EXPECT_EQ (deviceRows(), juce::StringArray ({ "1::00", "2:synth:00", "7:far:00", "8:again:00" }));
    // Adding a device names no controller.
    EXPECT_TRUE (parameterRows().isEmpty());
}

TEST_F (MidiTargetsTest, NamesAreStoredExactlyAndNeverChangeAStatement)
{
    // Each text would end a string literal early or alter the statement if it were pasted into the
    // SQL; the others check non-ASCII text, a question mark that must not act as a placeholder,
    // and the empty name.
    const juce::StringArray names { "O'Brien", "x'); DROP TABLE MidiTargetDevices; --",
                                    "\"; DROP TABLE MidiTargetParameters; --", "''",
                                    juce::String::fromUTF8 ("Zo\xc3\xab ?"), "" };

    for (const auto& name : names)
    {
        SCOPED_TRACE (name);
        const int id = midiTargets::addDevice (name);
        ASSERT_GT (id, 0);
        EXPECT_EQ (midiTargets::readDeviceName (id), name);

        // The added mark makes the new name differ from the old one, so a rename that did nothing
        // would be noticed.
        ASSERT_TRUE (midiTargets::renameDevice (id, name + "!"));
        EXPECT_EQ (midiTargets::readDeviceName (id), name + "!");

        ASSERT_TRUE (midiTargets::storeParameterName (id, 74, name));
        const auto stored = midiTargets::readParameterNames (id);
        ASSERT_TRUE (stored.has_value());
        // The same controller number is stored for every device, yet each reads back just one
        // entry because its device id is new.
        ASSERT_EQ (stored->size(), 1u);
        EXPECT_EQ ((*stored)[0].name, name);
    }

    for (const auto* table : { "MidiTargetDevices", "MidiTargetParameters", "Settings", "Mappings" })
        EXPECT_TRUE (tableExists (table)) << table;
    // One device for each name: none was lost, and no statement added or removed another.
    EXPECT_EQ (midiTargets::countDevices(), names.size());
}

TEST_F (MidiTargetsTest, AControllerNameIsInsertedThenReplacedAndAnEmptyNameKeepsTheRow)
{
    ASSERT_EQ (midiTargets::addDevice ("a"), 1);
    ASSERT_EQ (midiTargets::addDevice ("b"), 2);

    EXPECT_TRUE (midiTargets::storeParameterName (1, 7, "level"));
    // The same device and controller again: the name is replaced and no second row appears. Device
    // 2 with the same number keeps its own row.
    EXPECT_TRUE (midiTargets::storeParameterName (1, 7, "gain"));
    EXPECT_TRUE (midiTargets::storeParameterName (2, 7, "other"));
    EXPECT_TRUE (midiTargets::storeParameterName (1, 3, ""));

    EXPECT_EQ (parameterRows(), juce::StringArray ({ "1/3=", "1/7=gain", "2/7=other" }));

    const auto first = midiTargets::readParameterNames (1);
    ASSERT_TRUE (first.has_value());
    ASSERT_EQ (first->size(), 2u);
    // Controller 3 was stored last but comes first, since the names are read in order of their
    // numbers.
    EXPECT_EQ ((*first)[0].parameterNumber, 3);
    EXPECT_EQ ((*first)[1].parameterNumber, 7);
    EXPECT_EQ ((*first)[1].name, "gain");
}

TEST_F (MidiTargetsTest, DeletingADeviceTakesItsNamesAndNothingElse)
{
    ASSERT_EQ (midiTargets::addDevice ("a"), 1);
    ASSERT_EQ (midiTargets::addDevice ("b"), 2);
    ASSERT_TRUE (midiTargets::storeParameterName (1, 1, "x"));
    ASSERT_TRUE (midiTargets::storeParameterName (1, 2, "y"));
    // Shares controller number 1 with the device about to go, so a deletion that matched on the
    // number alone would take this row too.
    ASSERT_TRUE (midiTargets::storeParameterName (2, 1, "z"));

    ASSERT_TRUE (midiTargets::deleteDevice (1));

    EXPECT_EQ (deviceRows(), juce::StringArray ({ "2:b:00" }));
    EXPECT_EQ (parameterRows(), juce::StringArray ({ "2/1=z" }));
    EXPECT_FALSE (midiTargets::deviceExists (1));
    EXPECT_TRUE (midiTargets::deviceExists (2));
}

TEST_F (MidiTargetsTest, AFailedSecondDeletionBringsTheDeviceBack)
{
    ASSERT_EQ (midiTargets::addDevice ("a"), 1);
    ASSERT_TRUE (midiTargets::storeParameterName (1, 5, "p"));
    // The trigger makes the deletion of the controller names fail. The device row must then still
    // be there, which holds only if both deletions succeed or fail together.
    exec ("create trigger refuse before delete on MidiTargetParameters begin select raise(abort, 'refused'); end;");

    EXPECT_FALSE (midiTargets::deleteDevice (1));

    EXPECT_EQ (deviceRows(), juce::StringArray ({ "1:a:00" }));
    EXPECT_EQ (parameterRows(), juce::StringArray ({ "1/5=p" }));
}

#if !JUCE_WINDOWS // write protection by permission bits
TEST_F (MidiTargetsTest, AReadOnlyFileRefusesEveryWriteAndKeepsItsRows)
{
    // The rows have to be written before the protection starts.
    ASSERT_EQ (midiTargets::addDevice ("a"), 1);
    ASSERT_TRUE (midiTargets::storeParameterName (1, 5, "p"));

    {
        // The inner block ends the protection before the rows are read back for the final
        // comparison.
        ReadOnlyFile readOnly (databaseFile);
        // Some processes may write in spite of the mode bits; the refusals below would then not
        // occur, so the test is skipped.
        if (!readOnly.isEffective())
            GTEST_SKIP() << "this process writes into read-only files";

        EXPECT_EQ (midiTargets::addDevice ("b"), -1);
        EXPECT_FALSE (midiTargets::renameDevice (1, "renamed"));
        EXPECT_FALSE (midiTargets::storeParameterName (1, 5, "q"));
        EXPECT_FALSE (midiTargets::deleteDevice (1));

        // Reading still works.
        const auto devices = midiTargets::readDevices();
        ASSERT_TRUE (devices.has_value());
        EXPECT_EQ (devices->size(), 1u);
    }

    EXPECT_EQ (deviceRows(), juce::StringArray ({ "1:a:00" }));
    EXPECT_EQ (parameterRows(), juce::StringArray ({ "1/5=p" }));
}
#endif

TEST_F (MidiTargetsTest, AnUnreadableHighestIdGivesOneAndAnExistingOneRefusesTheAdd)
{
    ASSERT_EQ (midiTargets::addDevice ("a"), 1);
    // A text id sorts above every number: MAX reads "zz", which is no number.
    exec ("INSERT INTO MidiTargetDevices VALUES ('zz', 'text id', 0, 0);");

    // The unreadable maximum counts as 0, which gives id 1. Device "a" already has it, so the
    // insert is refused and the result is -1.
    EXPECT_EQ (midiTargets::addDevice ("b"), -1);
    EXPECT_EQ (midiTargets::countDevices(), 2);
}

TEST_F (MidiTargetsTest, DevicesComeInNameOrderAsTheDatabaseComparesThem)
{
    // Names are compared by character code: "A" (65) sorts before "a" (97), which sorts before "b"
    // (98). The expected ids are therefore 2, 3, 1, unlike the order of insertion.
    exec ("INSERT INTO MidiTargetDevices VALUES (1, 'beta', 0, 0), (2, 'Alpha', 0, 0), (3, 'alpha', 0, 0);");

    const auto devices = midiTargets::readDevices();
    ASSERT_TRUE (devices.has_value());
    ASSERT_EQ (devices->size(), 3u);
    EXPECT_EQ ((*devices)[0].deviceId, 2);
    EXPECT_EQ ((*devices)[1].deviceId, 3);
    EXPECT_EQ ((*devices)[2].deviceId, 1);
    EXPECT_EQ ((*devices)[2].name, "beta");

    EXPECT_EQ (midiTargets::readDeviceName (3), "alpha");
    // An id that does not exist reads as an empty name, the same as a device stored without one;
    // deviceExists tells the two apart.
    EXPECT_EQ (midiTargets::readDeviceName (9), "");
}

TEST_F (MidiTargetsTest, MissingTablesReadAsFailures)
{
    exec ("DROP TABLE MidiTargetDevices; DROP TABLE MidiTargetParameters;");

    // No value means that the query failed; a table without rows would give an empty list.
    EXPECT_FALSE (midiTargets::readDevices().has_value());
    EXPECT_FALSE (midiTargets::readParameterNames (1).has_value());
    // -1 keeps a failed count apart from the 0 of an empty table.
    EXPECT_EQ (midiTargets::countDevices(), -1);
    EXPECT_FALSE (midiTargets::deviceExists (1));
    // This text marks a failed read, whereas an unknown id in an intact table gives "".
    EXPECT_EQ (midiTargets::readDeviceName (1), "~~~");
    EXPECT_EQ (midiTargets::addDevice ("a"), -1);
}

TEST (MidiTargetTemplates, HoldTheControllersWithTheirStandardNames)
{
    const auto templates = midiTargets::makeParameterTemplates();
    // Controllers 1 to 127; number 0 has no entry.
    ASSERT_EQ (templates.size(), 127u);

    int named = 0;
    for (size_t i = 0; i < templates.size(); ++i)
    {
        // Index and controller number differ by one: index 65 holds controller 66.
        EXPECT_EQ (templates[i].parameterNumber, (int)i + 1);
        // The name starts empty even where a standard name exists; the two are separate fields.
        EXPECT_TRUE (templates[i].name.isEmpty());
        named += templates[i].standardName.isNotEmpty() ? 1 : 0;
    }

    // The other 103 entries have an empty standard name, as controller 3 at index 2 does.
    EXPECT_EQ (named, 24);
    EXPECT_EQ (templates[0].standardName, "modulation");
    EXPECT_EQ (templates[2].standardName, "");
    // The trailing space belongs to the stored text, and the comparison is exact.
    EXPECT_EQ (templates[65].standardName, "sostenuto ");
    EXPECT_EQ (templates[126].standardName, "poly mode");
}
