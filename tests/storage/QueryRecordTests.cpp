/*
 * Checks what Database::Query, ValueQuery and RowsQuery hold after running SQL on an SQLite file.
 * A record runs its statement while it is constructed, so the tests build one and then read ok,
 * error and the collected value or rows straight away. Every test opens its own Database and
 * creates the tables it needs, or leaves them out to provoke an error. Outcomes are also compared
 * with the last SQL and last error that the Database itself remembers.
 */
#include "DatabaseTestSupport.h"

#include <vector>

using storagetest::DatabaseTest;
using storagetest::run;

namespace
{
// The mapping table as the product database creates it: five columns.
constexpr const char* createMappings = "create table if not exists Mappings (FunctionId int, Note varchar(50) null, "
                                       "Controller varchar(50) null, KeyboardKey varchar(50) null, ControllerType int, "
                                       "primary key (FunctionId));";
} // namespace

TEST_F (DatabaseTest, ValueQueryKeepsColumnZeroOfTheLastRow)
{
    struct Row
    {
        const char* statement;
        bool ok;
        const char* value;
    };

    // Each further row overwrites the value, also across statements in one string: the pair for id
    // 2 and id 1 collects "second", then "first". With "order by id desc" the last row is id 1,
    // and its second column is ignored. No row and a NULL both leave the value empty, so ok is
    // what tells them from the misspelt statement.
    const std::vector<Row> rows{
        {"select v from T where v = 'none';", true, ""},
        {"select v from T order by id;", true, "third"},
        {"select v, id from T order by id desc;", true, "first"},
        {"select null from T;", true, ""},
        {"select count(*) from T;", true, "3"},
        {"select v from T where id = 2; select v from T where id = 1;", true, "first"},
        {"select v frum T;", false, ""},
    };

    Database db (databaseFile.getFullPathName());
    run (db, "create table T (id int, v text);");
    run (db, "insert into T values (1, 'first'), (2, 'second'), (3, 'third');");

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.statement);
        Database::ValueQuery query (row.statement, db);
        EXPECT_EQ (query.ok, row.ok);
        EXPECT_EQ (query.value, row.value);
        EXPECT_EQ (query.sql, row.statement);
        EXPECT_EQ (query.error.isEmpty(), row.ok);
    }
}

TEST_F (DatabaseTest, RowsQueryKeepsTheFirstFourColumnsOfEveryRow)
{
    Database db (databaseFile.getFullPathName());
    run (db, createMappings);
    // Inserted out of order so that the sorting shows: the int column gives 1, 3, 12, where
    // sorting as text would give 1, 12, 3. The mix of null and '' shows that both read back as
    // empty text. The fifth column, ControllerType, has no field in a row and is dropped.
    run (db, "insert into Mappings values (3, '60', '', 'k', 0), (1, null, '7', null, 0), (12, '', '64', '', 1);");

    Database::RowsQuery query ("SELECT * FROM Mappings ORDER BY FunctionId", db);

    ASSERT_TRUE (query.ok);
    ASSERT_EQ (query.rows.size(), 3u);

    struct Expected
    {
        const char *functionId, *note, *controller, *keyboardKey;
    };
    const std::vector<Expected> expected{{"1", "", "7", ""}, {"3", "60", "", "k"}, {"12", "", "64", ""}};

    for (size_t i = 0; i < expected.size(); ++i)
    {
        SCOPED_TRACE (expected[i].functionId);
        EXPECT_EQ (query.rows[i].column0, expected[i].functionId);
        EXPECT_EQ (query.rows[i].column1, expected[i].note);
        EXPECT_EQ (query.rows[i].column2, expected[i].controller);
        EXPECT_EQ (query.rows[i].column3, expected[i].keyboardKey);
    }

    clearQueryRows (query);
    EXPECT_TRUE (query.rows.empty());
}

TEST_F (DatabaseTest, RowsQueryFailureKeepsTheMessage)
{
    Database db (databaseFile.getFullPathName());

    Database::RowsQuery broken ("SELECT * FROM Mappings ORDER BY FunctionId", db);
    EXPECT_FALSE (broken.ok);
    EXPECT_EQ (broken.error, "no such table: Mappings");
    EXPECT_TRUE (broken.rows.empty());
    EXPECT_EQ (db.getLastSql(), "SELECT * FROM Mappings ORDER BY FunctionId");

    // Rows that came before the failure stay; users read them only when ok.
    Database::RowsQuery partly ("select 1, 2, 3, 4; select * from Missing;", db);
    // One failing statement makes the whole record not ok, although the select before it ran and
    // delivered its row.
    EXPECT_FALSE (partly.ok);
    EXPECT_EQ (partly.rows.size(), 1u);
}

TEST_F (DatabaseTest, ShortRowsReadMissingColumnsAsEmpty)
{
    Database db (databaseFile.getFullPathName());

    Database::RowsQuery twoColumns ("select 'a', 'b';", db);
    ASSERT_TRUE (twoColumns.ok);
    ASSERT_EQ (twoColumns.rows.size(), 1u);
    EXPECT_EQ (twoColumns.rows[0].column0, "a");
    EXPECT_EQ (twoColumns.rows[0].column1, "b");
    EXPECT_EQ (twoColumns.rows[0].column2, "");
    EXPECT_EQ (twoColumns.rows[0].column3, "");

    // SQLite never hands a row without columns to a callback, but a caller
    // of the callbacks might.
    Database::ValueQuery value ("select 'kept';", db);
    ASSERT_EQ (value.value, "kept");
    // Calls the callback as SQLite would, but with zero columns and null arrays, which it must not
    // dereference. Such a row still replaces "kept" with empty text. The returned 0 tells SQLite
    // to go on; another value would abort the query.
    EXPECT_EQ (Database::ValueQuery::collectValue (static_cast<Database::Query*> (&value), 0, nullptr, nullptr), 0);
    EXPECT_EQ (value.value, "");

    char text[] = "only";
    char* texts[] = {text};
    // The callback appends to the rows already collected, so the count goes from 1 to 2 and the
    // new row is at index 1.
    EXPECT_EQ (collectRowCallback (twoColumns, 1, texts), 0);
    ASSERT_EQ (twoColumns.rows.size(), 2u);
    EXPECT_EQ (twoColumns.rows[1].column0, "only");
    EXPECT_EQ (twoColumns.rows[1].column1, "");
}

TEST_F (DatabaseTest, TextOutsideAsciiReadsBackUnchanged)
{
    // The literal is split after \x9f because a hex escape takes in every hex digit that follows:
    // the letter e would otherwise become part of it.
    const auto text = juce::String::fromUTF8 ("Gr\xc3\xbc\xc3\x9f"
                                              "e \xe2\x99\xab \xf0\x9f\x8e\xb9 \xe6\x97\xa5\xe6\x9c\xac");

    Database db (databaseFile.getFullPathName());
    run (db, "create table Settings (Name varchar(50) primary key, Value text null);");
    Database::Query insert ("insert into Settings (Name, Value) values (?, ?);", db, {"device_name", text});
    ASSERT_TRUE (insert.ok) << insert.error;

    Database::ValueQuery value ("select Value from Settings where Name = 'device_name';", db);
    EXPECT_EQ (value.value, text);

    Database::RowsQuery rows ("select Name, Value from Settings;", db);
    ASSERT_EQ (rows.rows.size(), 1u);
    EXPECT_EQ (rows.rows[0].column1, text);

    // The text also has to match as a bound value inside a condition, not just survive being read
    // back.
    EXPECT_EQ (db.selectCount ("Settings", "Value = ?", "Name", {text}), 1);
}

TEST_F (DatabaseTest, PlainQueryReportsItsOutcome)
{
    Database db (databaseFile.getFullPathName());

    Database::Query create ("create table T (v int);", db);
    EXPECT_TRUE (create.ok);
    EXPECT_EQ (create.error, juce::String());

    // The same statement fails the second time because it lacks "if not exists". The message must
    // appear both in the record and in the Database.
    Database::Query again ("create table T (v int);", db);
    EXPECT_FALSE (again.ok);
    EXPECT_EQ (again.error, "table T already exists");
    EXPECT_EQ (db.getLastError(), "table T already exists");
    EXPECT_EQ (db.getLastSql(), "create table T (v int);");
}
