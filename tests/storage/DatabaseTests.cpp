/*
 * Tests the SQLite connection wrapper: opening a file, its health check row, transactions,
 * selects, bound values and the reporting of errors. Each test opens connections on paths in its
 * own data tree, and constructing a Database already sets up the health check table. Results are
 * judged by the returned value, by getLastError and getLastSql, which describe the latest
 * statement, and by the log lines. A failed statement shows as false, a failed value query as
 * "~~~" and a failed count as -1.
 */
#include "DatabaseTestSupport.h"

#include <sqlite3.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

using storagetest::DatabaseTest;
using storagetest::run;

namespace
{
// checkIntegrity logs this query when the stored code is wrong or its row is missing. The expected
// log lines are compared whole, so the text must match to the last character.
constexpr const char* selectHealthCode = "select _code from _health_check where _selector = 1;";

// Three rows chosen for their edge cases: Ann has a NULL nick, and O'Brien has a quote in the
// name. The ages 25, 30 and 41 decide the expected counts and orders in the tests that use this
// table.
void fillPeople (Database& db)
{
    run (db, "create table People (name text, age int, nick text);");
    run (db, "insert into People values ('Ann', 25, null), ('Bob', 30, 'bobby'), ('O''Brien', 41, 'ob');");
}
} // namespace

TEST_F (DatabaseTest, ANewFileGetsTheHealthCheckTableWithOneRow)
{
    // Makes sure that the constructor below is what creates the file.
    ASSERT_FALSE (databaseFile.exists());
    {
        Database db (databaseFile.getFullPathName());
        ASSERT_TRUE (db.isOpen());
        EXPECT_TRUE (databaseFile.existsAsFile());
        EXPECT_TRUE (db.tableExists ("_health_check"));

        // SQLite keeps the text of the statement that created a table, so even a change of spacing
        // between the columns fails here.
        EXPECT_EQ (db.selectValue ("sql", "sqlite_master", "name = '_health_check'", ""),
                   "CREATE TABLE _health_check (_selector integer primary key, _code CHARACTER(90) not null)");
        // The query runs in the constructor; ok and the row count are asserted before the first
        // row is read, as an index into an empty result would be undefined.
        Database::RowsQuery rows ("select _selector, _code from _health_check;", db);
        ASSERT_TRUE (rows.ok);
        ASSERT_EQ (rows.rows.size(), 1u);
        EXPECT_EQ (rows.rows[0].column0, "1");
        EXPECT_EQ (rows.rows[0].column1, Database::getHealthCode());
        EXPECT_TRUE (db.checkIntegrity());
    }

    const auto& code = Database::getHealthCode();
    // SQLite does not enforce the length in CHARACTER(90), so it is checked here.
    EXPECT_EQ (code.length(), 90);
    EXPECT_FALSE (code.containsChar ('\''));
    for (auto c : code)
        EXPECT_TRUE (c > 32 && c < 127) << "not printable: " << static_cast<int> (c);

    // A second connection finds the table and adds nothing.
    Database again (databaseFile.getFullPathName());
    // Still one row: the set-up of a second connection must not insert another.
    EXPECT_EQ (again.selectCount ("_health_check", "", "*"), 1);
    EXPECT_TRUE (again.checkIntegrity());
    EXPECT_FALSE (logFile().exists());
}

TEST_F (DatabaseTest, TransactionsDoNotNestAndEndOnlyWhatIsOpen)
{
    Database db (databaseFile.getFullPathName());
    run (db, "create table T (v int);");

    // Nothing open: nothing to do.
    EXPECT_TRUE (db.commitTransaction());
    EXPECT_TRUE (db.rollbackTransaction());

    // A second begin runs no statement (SQLite would refuse a nested one).
    EXPECT_TRUE (db.beginTransaction());
    // Reports success without opening a second level, so the single rollback below ends the whole
    // transaction and row 1 is gone.
    EXPECT_TRUE (db.beginTransaction());
    EXPECT_TRUE (db.isInTransaction());
    run (db, "insert into T values (1);");
    EXPECT_TRUE (db.rollbackTransaction());
    EXPECT_FALSE (db.isInTransaction());
    EXPECT_EQ (db.selectCount ("T", "", "v"), 0);

    EXPECT_TRUE (db.beginTransaction());
    run (db, "insert into T values (2);");
    EXPECT_TRUE (db.commitTransaction());
    EXPECT_EQ (db.selectCount ("T", "", "v"), 1);

    // A transaction begun with plain SQL is not ours.
    run (db, "begin;");
    // The wrapper answers for transactions begun through beginTransaction, not for SQLite's own
    // state. The commit below therefore does nothing, and the plain rollback succeeds only because
    // SQLite's transaction is still open.
    EXPECT_FALSE (db.isInTransaction());
    EXPECT_TRUE (db.commitTransaction());
    run (db, "rollback;");

    EXPECT_FALSE (logFile().exists());
}

TEST_F (DatabaseTest, AFailedCommitKeepsTheTransactionForTheRollback)
{
    Database db (databaseFile.getFullPathName());
    run (db, "pragma foreign_keys = on;");
    run (db, "create table Parent (id integer primary key);");
    // Deferred means the constraint is checked at the commit. The insert of 7, which has no
    // parent, succeeds and the commit is what fails.
    run (db, "create table Child (parent int references Parent (id) deferrable initially deferred);");

    ASSERT_TRUE (db.beginTransaction());
    run (db, "insert into Child values (7);");

    EXPECT_FALSE (db.commitTransaction());
    EXPECT_TRUE (db.isInTransaction());
    // The failed commit is still the latest statement, so the wrapper has not rolled back behind
    // the caller's back.
    EXPECT_EQ (db.getLastSql(), "commit transaction;");

    EXPECT_TRUE (db.rollbackTransaction());
    EXPECT_FALSE (db.isInTransaction());
    EXPECT_EQ (db.selectCount ("Child", "", "*"), 0);

    // One line for the commit; neither the rollback nor the count adds another.
    EXPECT_EQ (logEntries(), juce::StringArray ("++|FOREIGN KEY constraint failed (Database.commitTransaction)"));
}

TEST_F (DatabaseTest, TransactionGuardRollsBackUnlessCommitted)
{
    Database db (databaseFile.getFullPathName());
    run (db, "create table T (v int);");

    {
        // The guard begins the transaction when it is made. It is declared after db and in an
        // inner block, so its destructor runs while the connection is still open.
        Database::TransactionGuard transaction (db);
        ASSERT_TRUE (transaction.isActive());
        run (db, "insert into T values (1);");
    }
    EXPECT_FALSE (db.isInTransaction());
    EXPECT_EQ (db.selectCount ("T", "", "v"), 0);

    {
        Database::TransactionGuard transaction (db);
        run (db, "insert into T values (2);");
        // After a successful commit the destructor must leave the data alone, as the count of 1
        // below shows.
        EXPECT_TRUE (transaction.commit());
    }
    EXPECT_EQ (db.selectCount ("T", "", "v"), 1);

    // A commit that fails is rolled back when the guard goes.
    run (db, "pragma foreign_keys = on;");
    run (db, "create table Parent (id integer primary key);");
    run (db, "create table Child (parent int references Parent (id) deferrable initially deferred);");
    {
        Database::TransactionGuard transaction (db);
        run (db, "insert into Child values (7);");
        EXPECT_FALSE (transaction.commit());
        // The failed commit leaves the transaction open; it ends when the guard is destroyed at
        // the closing brace.
        EXPECT_TRUE (db.isInTransaction());
    }
    EXPECT_FALSE (db.isInTransaction());
    EXPECT_EQ (db.selectCount ("Child", "", "*"), 0);
}

TEST_F (DatabaseTest, IntegrityCheckFailuresAreLogged)
{
    struct Row
    {
        const char* name;
        const char* damage;
        juce::StringArray log;
    };

    // A wrong code and a missing row both give two lines, the first with an empty message. Without
    // the table the check stops after one. The lower-case row shows that the comparison respects
    // case.
    const std::vector<Row> rows{
        {"changed code",
         "update _health_check set _code = 'someone else' where _selector = 1;",
         {"++| (Database.checkIntegrity)", juce::String ("++|") + selectHealthCode + " (Database.checkIntegrity)"}},
        {"code in other case",
         "update _health_check set _code = lower (_code) where _selector = 1;",
         {"++| (Database.checkIntegrity)", juce::String ("++|") + selectHealthCode + " (Database.checkIntegrity)"}},
        {"row missing",
         "delete from _health_check;",
         {"++| (Database.checkIntegrity)", juce::String ("++|") + selectHealthCode + " (Database.checkIntegrity)"}},
        {"table missing",
         "drop table _health_check;",
         {"++|Table _health_check doesn't exists! (Database.checkIntegrity)"}},
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        // The connection of the turn before is closed by now. Without these two deletions its
        // damage and its log lines would carry over.
        databaseFile.deleteFile();
        logFile().deleteFile();

        Database db (databaseFile.getFullPathName());
        // Passes before the damage, so the failure below can only come from row.damage.
        ASSERT_TRUE (db.checkIntegrity());
        run (db, row.damage);

        EXPECT_FALSE (db.checkIntegrity());
        EXPECT_EQ (logEntries(), row.log);
    }
}

TEST_F (DatabaseTest, IntegrityCheckFindsADamagedFile)
{
    {
        // The block closes the connection, so that the finished file can be edited as plain bytes.
        Database db (databaseFile.getFullPathName());
        run (db, "create table T (id integer primary key, v text);");
        run (db, "with recursive n (i) as (select 1 union all select i + 1 from n where i < 3000) "
                 "insert into T select i, printf ('value %08d', i) from n;");
        run (db, "create index TV on T (v);"); // the index pages come last in the file
    }

    // Overwrite the cells of the index's last leaf page, keeping its header.
    juce::MemoryBlock bytes;
    ASSERT_TRUE (databaseFile.loadFileAsData (bytes));
    // Has to equal the page size of the file, since the loop below finds the last page by counting
    // back from the end.
    const size_t pageSize = 4096;
    ASSERT_GT (bytes.getSize(), 4 * pageSize);
    // SQLite packs cells from the end of a page towards its front, so the last 2048 bytes hold
    // cell content while the header at the start stays readable.
    for (size_t i = bytes.getSize() - pageSize / 2; i < bytes.getSize(); ++i)
        bytes[i] = static_cast<char> ('a' + (i % 7));
    ASSERT_TRUE (databaseFile.replaceWithData (bytes.getData(), bytes.getSize()));

    Database db (databaseFile.getFullPathName());
    // Opening still works, because the damage sits in an index page; the integrity check is what
    // finds it.
    ASSERT_TRUE (db.isOpen());
    EXPECT_FALSE (db.checkIntegrity());

    const auto entries = logEntries();
    ASSERT_FALSE (entries.isEmpty());
    // Only the last line is compared. The ones before it depend on what SQLite finds in the
    // damaged page, and their number is left open.
    EXPECT_EQ (entries[entries.size() - 1], "++|pragma integrity_check; (Database.checkIntegrity)");
}

TEST_F (DatabaseTest, AFileThatIsNoDatabaseIsLeftAlone)
{
    const juce::String content ("this is a text file, not a database\n");
    ASSERT_TRUE (storagetest::writeBytes (databaseFile, content));

    // SQLite looks at the content of a file on first use, not on opening. The error therefore
    // appears when the set-up begins its transaction.
    Database db (databaseFile.getFullPathName());

    EXPECT_FALSE (db.checkIntegrity());
    // The set-up must give up without writing its table into a foreign file.
    EXPECT_EQ (databaseFile.loadFileAsString(), content);
    const auto entries = logEntries();
    ASSERT_GE (entries.size(), 2);
    // The set-up's transaction takes the file's write lock first, and finds no database.
    EXPECT_EQ (entries[0], "++|file is not a database (Database.beginTransaction)");
    EXPECT_EQ (entries[1], "++|Table _health_check doesn't exists! (Database.checkIntegrity)");
}

TEST_F (DatabaseTest, SelectOperations)
{
    struct Row
    {
        const char* columns;
        const char* table;
        const char* condition;
        const char* order;
        const char* expected;
    };

    // The empty text stands for both no row and NULL, so a caller cannot tell them apart; "~~~"
    // means the statement failed. With several rows the last one wins: ordered by age that is
    // O'Brien with 41, in descending order Ann with 25.
    const std::vector<Row> rows{
        {"name", "People", "age = 30", "", "Bob"},  {"name", "People", "age > 100", "", ""}, // no row: the empty text
        {"name", "People", "", "age", "O'Brien"},                                            // the last row wins
        {"name", "People", "", "age desc", "Ann"},  {"nick", "People", "name = 'Ann'", "", ""}, // NULL
        {"COUNT(*)", "People", "", "", "3"},        {"name", "Missing", "", "", "~~~"},
        {"name", "People", "age = = 3", "", "~~~"},
    };

    Database db (databaseFile.getFullPathName());
    fillPeople (db);

    for (const auto& row : rows)
    {
        SCOPED_TRACE (juce::String (row.columns) + " / " + row.table + " / " + row.condition + " / " + row.order);
        EXPECT_EQ (db.selectValue (row.columns, row.table, row.condition, row.order), row.expected);
    }

    // Refers to the last entry of the table above, so that entry must stay last. The SQL is built
    // without ORDER BY when the order is empty, and without a closing semicolon.
    EXPECT_EQ (db.getLastSql(), "SELECT name FROM People WHERE age = = 3");
    EXPECT_TRUE (db.getLastError().contains ("syntax error")) << db.getLastError();

    struct CountRow
    {
        const char* table;
        const char* condition;
        const char* column;
        int expected;
    };

    // 0 means that nothing matched and -1 that the query failed. Ages 30 and 41 are above 26,
    // hence 2. The condition "where" gives "WHERE where", a syntax error.
    const std::vector<CountRow> counts{
        {"People", "", "name", 3},          {"People", "age > 26", "name", 2},
        {"People", "", "nick", 2}, // NULLs are not counted
        {"People", "age > 100", "name", 0}, {"Missing", "", "name", -1},
        {"People", "where", "name", -1},
    };

    for (const auto& row : counts)
    {
        SCOPED_TRACE (juce::String (row.table) + " / " + row.condition + " / " + row.column);
        EXPECT_EQ (db.selectCount (row.table, row.condition, row.column), row.expected);
    }
    EXPECT_EQ (db.getLastSql(), "SELECT COUNT(name) FROM People WHERE where");

    // select fills the record passed to it, so the value, the success flag and the SQL stay
    // together.
    Database::ValueQuery record (db);
    db.select (record, "age", "People", "name = 'Bob'", "");
    EXPECT_TRUE (record.ok);
    EXPECT_EQ (record.value, "30");
    EXPECT_EQ (record.sql, "SELECT age FROM People WHERE name = 'Bob'");
}

TEST_F (DatabaseTest, BoundValuesStayValues)
{
    Database db (databaseFile.getFullPathName());
    fillPeople (db);

    EXPECT_EQ (db.selectValue ("age", "People", "name = ?", "", {"O'Brien"}), "41");
    // Pasted into the SQL, this text would make the condition true for every row. As a bound value
    // it is a name nobody has.
    EXPECT_EQ (db.selectValue ("age", "People", "name = ?", "", {"x' OR '1'='1"}), "");
    EXPECT_EQ (db.selectCount ("People", "age > ?", "name", {26}), 2);
    // Values are bound to the question marks in the order given.
    EXPECT_EQ (db.selectCount ("People", "name = ? OR name = ?", "name", {"Ann", "Bob"}), 2);

    EXPECT_TRUE (db.tableExists ("People"));
    EXPECT_FALSE (db.tableExists ("Missing"));
    // Pasted in, this name would match other tables and give true.
    EXPECT_FALSE (db.tableExists ("People' OR name <> '"));

    // The quote after \xab also ends the hex escape; a letter from a to f there would be taken as
    // part of it.
    const juce::String name = juce::String::fromUTF8 ("Zo\xc3\xab'; drop table People; --");
    // 5,000,000,000 is above the 32-bit limit of 2,147,483,647 and must not be cut. nullptr is
    // stored as NULL.
    ASSERT_TRUE (db.execute ("insert into People (name, age, nick) values (?, ?, ?);",
                             {name, std::int64_t{5000000000}, nullptr}, nullptr, nullptr));
    EXPECT_TRUE (db.tableExists ("People"));
    EXPECT_EQ (db.selectValue ("age", "People", "name = ?", "", {name}), "5000000000");
    // quote() turns NULL into the text "NULL", which a plain select would return as the empty
    // text.
    EXPECT_EQ (db.selectValue ("quote (nick)", "People", "name = ?", "", {name}), "NULL");
    EXPECT_EQ (db.selectValue ("typeof (?)", "People", "", "", {2.5}), "real");

    struct BadRow
    {
        const char* sql;
        Database::BoundValues values;
        const char* error;
    };

    // The number of values must match the question marks exactly, and only one statement is
    // accepted, although execute without values runs several. The last row gets its message from
    // SQLite.
    const std::vector<BadRow> bad{
        {"select ? + ?;", {1}, "statement takes 2 bound values, 1 given"},
        {"select ?;", {1, 2}, "statement takes 1 bound values, 2 given"},
        {"select ?; select 2;", {1}, "only one statement can take bound values"},
        {"select from where ?;", {1}, "syntax error"},
    };

    for (const auto& row : bad)
    {
        SCOPED_TRACE (row.sql);
        EXPECT_FALSE (db.execute (row.sql, row.values, nullptr, nullptr));
        EXPECT_TRUE (db.getLastError().contains (row.error)) << db.getLastError();
        // The SQL is remembered even when the statement is refused before it runs.
        EXPECT_EQ (db.getLastSql(), row.sql);
    }
}

TEST_F (DatabaseTest, AnExceptionInARowCallbackFailsTheStatement)
{
    // SQLite is C code that an exception must not unwind through. The wrapper has to turn it into
    // a failed statement with the exception's text as the last error.
    const Database::RowCallback throwing = [] (void*, int, char**, char**) -> int
    { throw std::runtime_error ("callback gave up"); };

    Database db (databaseFile.getFullPathName());
    fillPeople (db);

    EXPECT_FALSE (db.execute ("select name from People;", throwing, nullptr));
    EXPECT_EQ (db.getLastError(), "callback gave up");
    EXPECT_EQ (db.getLastSql(), "select name from People;");

    // The overload with bound values needs the same protection. An age above 0 matches all three
    // rows; with no match the callback would never be called.
    EXPECT_FALSE (db.execute ("select name from People where age > ?;", {0}, throwing, nullptr));
    EXPECT_EQ (db.getLastError(), "callback gave up");

    // The connection is still fine.
    EXPECT_EQ (db.selectCount ("People", "", "*"), 3);
}

TEST_F (DatabaseTest, AFileThatCannotBeOpenedFailsEveryStatement)
{
    struct Row
    {
        const char* name;
        juce::String path;
    };

    // Three ways to fail: SQLite creates no missing folders, cannot open a folder as a file, and
    // must not be handed an empty path.
    const std::vector<Row> rows{
        {"missing folder", databaseFile.getSiblingFile ("nowhere").getChildFile ("x.db").getFullPathName()},
        {"a folder", databaseFile.getParentDirectory().getFullPathName()},
        {"no path", {}}, // SQLite would open a throw-away temporary database
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        Database db (row.path);

        EXPECT_FALSE (db.isOpen());
        EXPECT_FALSE (db.execute ("create table T (v int);", nullptr, nullptr));
        // Without a connection there is no SQLite message, so the error text is empty while the
        // SQL is still recorded.
        EXPECT_EQ (db.getLastError(), juce::String());
        EXPECT_EQ (db.getLastSql(), "create table T (v int);");
        EXPECT_EQ (db.selectValue ("1", "T", "", ""), "~~~");
        EXPECT_EQ (db.selectCount ("T", "", "*"), -1);
        EXPECT_FALSE (db.tableExists ("_health_check"));
        EXPECT_FALSE (db.checkIntegrity());
        // Nothing is open, so there is nothing to commit and that counts as success; beginning a
        // transaction does need a connection.
        EXPECT_TRUE (db.commitTransaction());
        EXPECT_FALSE (db.beginTransaction());
        EXPECT_FALSE (db.isInTransaction());
    }

    EXPECT_FALSE (databaseFile.getSiblingFile ("nowhere").exists());
}

TEST_F (DatabaseTest, AFailedOpenReleasesItsConnection)
{
    {
        // Opened and closed before the baseline is taken, so that memory SQLite allocates once on
        // first use is not mistaken for a leak.
        Database good (databaseFile.getFullPathName());
        ASSERT_GT (sqlite3_memory_used(), 0) << "SQLite keeps no memory statistics";
    }

    const auto before = sqlite3_memory_used();
    // SQLite usually hands out a connection object even when opening fails, and it must be closed.
    // Each one forgotten would raise the total.
    for (int i = 0; i < 10; ++i)
    {
        Database bad (databaseFile.getSiblingFile ("nowhere").getChildFile ("x.db").getFullPathName());
        EXPECT_FALSE (bad.isOpen());
    }
    EXPECT_EQ (sqlite3_memory_used(), before);
}

TEST_F (DatabaseTest, TheHealthCheckRowIsWrittenWithABoundValue)
{
    // Gives the test the connection, to watch the statements SQLite runs.
    struct WatchedDatabase : public Database
    {
        using Database::Database;
        sqlite3* connection() const noexcept { return handle; }
    };

    WatchedDatabase db (databaseFile.getFullPathName());
    // The constructor has already written the row, so the table is dropped to make initialize
    // write it again under the trace.
    ASSERT_TRUE (run (db, "drop table _health_check;"));

    std::vector<std::string> statements;
    sqlite3_trace_v2 (
        db.connection(), SQLITE_TRACE_STMT,
        [] (unsigned, void* context, void* statement, void*) -> int
        {
            // sqlite3_sql gives the text as prepared, before values are bound.
            static_cast<std::vector<std::string>*> (context)->push_back (
                sqlite3_sql (static_cast<sqlite3_stmt*> (statement)));
            return 0;
        },
        &statements);

    ASSERT_TRUE (db.initialize());
    // Ends the trace while statements still exists: it is declared after db and destroyed first,
    // so closing the connection could otherwise write to a dead vector.
    sqlite3_trace_v2 (db.connection(), 0, nullptr, nullptr);

    // rfind with position 0 tests whether the text starts with INSERT, in upper case. The
    // assertion below keeps the end iterator from being dereferenced.
    const auto insert = std::find_if (statements.begin(), statements.end(),
                                      [] (const std::string& sql) { return sql.rfind ("INSERT", 0) == 0; });
    ASSERT_NE (insert, statements.end());
    // The question mark shows that the code was bound; pasted into the SQL it would appear here.
    EXPECT_EQ (*insert, "INSERT INTO _health_check (_selector, _code) VALUES (1, ?);");
    EXPECT_TRUE (db.checkIntegrity());
}
