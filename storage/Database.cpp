/*
 * Wraps one SQLite connection: it opens and closes the file, runs SQL with or without bound
 * values, tracks transactions and checks the file's health. Rows from both execute() forms reach
 * their callbacks through GuardedCallback, and a failure leaves its text in lastError, which a
 * query object copies right after it runs. Query objects built from a statement run it during
 * construction, so their result is ready at once. The flags inTransaction, inUnit and unitUndone
 * decide if a begin, commit or rollback reaches SQLite or joins the transaction already open.
 */
#include "storage/Database.h"

#include "platform/FileAttributes.h"
#include "platform/Utf8Text.h"
#include "storage/Log.h"
#include "storage/TextNumbers.h"

#include <sqlite3.h>

#include <cstring>
#include <exception>

namespace
{
/** A prepared statement that finalises itself. */
class PreparedStatement
{
public:
    PreparedStatement (sqlite3* db, const char* sqlUtf8, const char** tail)
        : result (sqlite3_prepare_v2 (db, sqlUtf8, -1, &statement, tail))
    {
    }

    // Finalising a null statement does nothing, so a failed prepare or an empty text needs no
    // special case.
    ~PreparedStatement() { sqlite3_finalize (statement); }

    // A copy would finalise the same statement twice.
    PreparedStatement (const PreparedStatement&) = delete;
    PreparedStatement& operator= (const PreparedStatement&) = delete;

    sqlite3_stmt* get() const noexcept { return statement; }
    int prepareResult() const noexcept { return result; }

private:
    // Has to be declared before result: members are initialised in this order, and the prepare
    // that yields result writes the handle in here. The other way round, the nullptr default would
    // overwrite it.
    sqlite3_stmt* statement = nullptr;
    int result;
};

/** Carries the caller's row callback through SQLite. An exception must not
    unwind through SQLite's C frames (it would leave the statement and its
    locks behind), so it is caught here, turned into an abort and reported
    by execute() as the statement's error. */
struct GuardedCallback
{
    GuardedCallback (Database::RowCallback callbackToUse, void* contextToUse)
        : callback (callbackToUse), context (contextToUse)
    {
    }

    Database::RowCallback callback;
    void* context;
    bool threw = false;
    // Stays set once a column has been refused, so a statement logs this at most once however many
    // rows it affects.
    bool refusedText = false;
    juce::String exceptionText;
    // Working copy of the row's pointers: refused texts are nulled here, and SQLite's own array
    // stays untouched.
    std::vector<char*> checkedTexts;

    // Static with a void pointer because SQLite takes a plain C function. The pointer is the
    // GuardedCallback itself, whose own context field then goes to the wrapped callback.
    static int call (void* guardedCallback, int columnCount, char** columnTexts, char** columnNames)
    {
        auto& self = *static_cast<GuardedCallback*> (guardedCallback);

        try
        {
            // The callbacks turn column texts into juce::Strings, which trust
            // their input; a column that is no UTF-8 text reads as NULL.
            self.checkedTexts.assign (columnTexts, columnTexts + juce::jmax (0, columnCount));
            for (auto& text : self.checkedTexts)
            {
                if (text != nullptr && !platform::isValidUtf8 (text, std::strlen (text)))
                {
                    text = nullptr;
                    self.refusedText = true;
                }
            }

            // The result goes back unchanged; anything but 0 stops the statement.
            return self.callback (self.context, columnCount, self.checkedTexts.data(), columnNames);
        }
        catch (const std::exception& e)
        {
            self.exceptionText = platform::textFromOutsideUtf8 (e.what(), "exception");
        }
        catch (...)
        {
            self.exceptionText = "unknown exception";
        }

        // Reached only from the catch blocks. The 1 stops the statement, and threw makes execute()
        // report exceptionText in place of SQLite's general abort message.
        self.threw = true;
        return 1;
    }
};

// Tells whether anything but semicolons and white space follows the compiled statement. After
// "select 1; ;" the rest is " ;" and passes; after "select 1; select 2" the letter s fails it. A
// trailing comment fails too, while a null tail passes.
bool onlySeparatorsLeft (const char* tail)
{
    for (; tail != nullptr && *tail != 0; ++tail)
        if (*tail != ';' && !juce::CharacterFunctions::isWhitespace (*tail))
            return false;

    return true;
}

// The index counts from 1, as SQLite numbers its parameters. std::visit picks the overload by the
// type the value currently holds.
int bindValue (sqlite3_stmt* statement, int index, const SqlValue& value)
{
    struct Binder
    {
        sqlite3_stmt* statement;
        int index;

        int operator() (std::nullptr_t) const { return sqlite3_bind_null (statement, index); }
        int operator() (std::int64_t number) const { return sqlite3_bind_int64 (statement, index, number); }
        int operator() (double number) const { return sqlite3_bind_double (statement, index, number); }
        int operator() (const juce::String& text) const
        {
            const auto utf8 = text.toUTF8();
            // sizeInBytes() counts the terminating NUL, which must not become part of the value:
            // "abc" gives 4 and is bound with 3 bytes. SQLITE_TRANSIENT makes SQLite take its own
            // copy, so the String need not outlive this call.
            return sqlite3_bind_text (statement, index, utf8.getAddress(), static_cast<int> (utf8.sizeInBytes() - 1),
                                      SQLITE_TRANSIENT);
        }
    };

    return std::visit (Binder{statement, index}, value.get());
}

juce::String fromSqliteText (const char* text)
{
    return platform::textFromOutsideUtf8 (text);
}

void logRefusedText (const GuardedCallback& guarded, const juce::String& sql)
{
    if (guarded.refusedText)
        writeLog ("A stored text is not valid UTF-8 and reads as empty", "Database.execute", { sql });
}
} // namespace

//==============================================================================
const juce::String& Database::getHealthCode()
{
    // Built on first use and compared in full with the stored row. A changed text would make
    // checkIntegrity() fail on existing files, because initialize() leaves a health table it finds
    // as it is.
    static const juce::String code (
        "KTK(8:7:pcSAO:ogbhn}AS%eI>iqb+/1jRoDpby1A)o^%chYKRH,:uamb#iOlZk2zr)3fG60{:E0~X&->_U;H>8V#T");
    return code;
}

Database::Database (const juce::String& databasePath) : Database (databasePath, OpenOnly {})
{
    // Without a connection there is nothing to set up, and each statement would only fail.
    if (opened)
        initialize();
}

Database::Database (const juce::String& databasePath, OpenOnly)
    : path (databasePath), healthTable (healthTableName), healthCode (getHealthCode())
{
    // Has to come before the open, which asks SQLite to create a missing file; afterwards the
    // answer would no longer tell a new file from an old one.
    fileExistedBeforeOpen = platform::pathExists (path);
    openConnection();
}

Database::~Database()
{
    if (!closeConnection() && handle != nullptr)
    {
        // Only unfinished statements make a close fail; let SQLite free the
        // connection once they are gone rather than leaking it.
        sqlite3_close_v2 (handle);
        handle = nullptr;
        opened = false;
    }
}

bool Database::openConnection()
{
    // Reopening replaces the connection. If the old one cannot be closed, it stays in place and
    // the call fails.
    if (!closeConnection())
        return false;

    // SQLite opens an empty name as a private temporary database: writes
    // would seem to succeed and then vanish with the connection.
    if (path.isEmpty())
        return false;

    // A local handle, so that the members change only once the open has succeeded.
    sqlite3* newHandle = nullptr;
    const auto result =
        sqlite3_open_v2 (path.toRawUTF8(), &newHandle, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);

    if (result != SQLITE_OK)
    {
        sqlite3_close (newHandle); // SQLite hands back a handle even when the open failed
        return false;
    }

    // Another process on the same data folder (two hosts starting at once) may hold the
    // file's lock for a moment: wait for it that long before a statement gives up.
    sqlite3_busy_timeout (newHandle, busyTimeoutMs);

    handle = newHandle;
    opened = true;
    return true;
}

bool Database::closeConnection()
{
    // Nothing to close counts as success, so a second call is harmless.
    if (handle == nullptr || !opened)
        return true;

    // When SQLite refuses the close, the connection remains usable, so handle and opened keep
    // their values.
    if (sqlite3_close (handle) != SQLITE_OK)
        return false;

    handle = nullptr;
    opened = false;
    return true;
}

//==============================================================================
bool Database::fail (const juce::String& sql, const juce::String& error)
{
    // The false returned below lets a caller record an error and leave in one statement. A later
    // success does not clear these fields, so they describe the latest failure, not the latest
    // call.
    lastError = error;
    lastSql = sql;
    return false;
}

// sqlite3_exec runs the statements of the text in turn and stops at the first that fails. What
// earlier ones wrote stays, unless a surrounding transaction is rolled back.
bool Database::execute (const juce::String& sql, RowCallback callback, void* context)
{
    if (handle == nullptr)
        return fail (sql, {});

    GuardedCallback guarded{callback, context};
    char* message = nullptr;
    const auto result = sqlite3_exec (handle, sql.toRawUTF8(), callback != nullptr ? &GuardedCallback::call : nullptr,
                                      &guarded, &message);

    // The text has to be taken over before sqlite3_free() releases the message.
    const auto error = guarded.threw ? guarded.exceptionText : fromSqliteText (message);
    sqlite3_free (message);
    logRefusedText (guarded, sql);

    if (result == SQLITE_OK)
        return true;

    return fail (sql, error);
}

// Does step by step what sqlite3_exec does for plain text: prepare, check, bind, then fetch the
// rows. The checks all come before the first step, so a wrong number of values fails with nothing
// executed.
bool Database::execute (const juce::String& sql, const BoundValues& values, RowCallback callback, void* context)
{
    if (handle == nullptr)
        return fail (sql, {});

    const auto utf8 = sql.toUTF8();
    const char* tail = nullptr;
    PreparedStatement statement (handle, utf8.getAddress(), &tail);

    if (statement.prepareResult() != SQLITE_OK)
        return fail (sql, fromSqliteText (sqlite3_errmsg (handle)));

    if (!onlySeparatorsLeft (tail))
        return fail (sql, "only one statement can take bound values");

    // An empty text prepares without an error but yields no statement. With no values that is a
    // success with nothing to do.
    if (statement.get() == nullptr)
        return values.empty() ? true : fail (sql, "bound values without a statement");

    // SQLite reports the highest parameter number, not how often parameters occur: "a=?1 or b=?1"
    // takes one value. Without this check, a parameter left unbound would silently count as NULL.
    const auto expected = sqlite3_bind_parameter_count (statement.get());
    if (expected != static_cast<int> (values.size()))
        return fail (sql, "statement takes " + juce::String (expected) + " bound values, " +
                              juce::String (static_cast<int> (values.size())) + " given");

    // Values count from 0 and parameters from 1, so values[0] goes to parameter 1.
    for (int i = 0; i < expected; ++i)
        if (bindValue (statement.get(), i + 1, values[static_cast<size_t> (i)]) != SQLITE_OK)
            return fail (sql, fromSqliteText (sqlite3_errmsg (handle)));

    GuardedCallback guarded{callback, context};
    const auto columnCount = sqlite3_column_count (statement.get());
    // The spare slot is not written below: it keeps a null at the end of each array and keeps the
    // arrays from being empty when a statement has no columns.
    std::vector<char*> texts (static_cast<size_t> (columnCount) + 1, nullptr);
    std::vector<char*> names (static_cast<size_t> (columnCount) + 1, nullptr);

    // A lambda, so that each way out of the loop still passes the logRefusedText() call below.
    const auto step = [&]
    {
        for (;;)
        {
            const auto result = sqlite3_step (statement.get());

            if (result == SQLITE_DONE)
                return true;

            if (result != SQLITE_ROW)
                return fail (sql, fromSqliteText (sqlite3_errmsg (handle)));

            // Rows nobody wants are still stepped over, because the statement has finished its
            // work only at SQLITE_DONE.
            if (callback == nullptr)
                continue;

            // sqlite3_column_text() has to come before sqlite3_column_bytes(): it may convert the
            // value to UTF-8, and the byte count then belongs to that text. The bytes 61 00 62
            // count as 3 against a strlen of 1, so such a value is passed on as null.
            for (int i = 0; i < columnCount; ++i)
            {
                // SQLite's own exec hands out the same pointers: valid until the next step.
                auto* text = const_cast<char*> (
                    reinterpret_cast<const char*> (sqlite3_column_text (statement.get(), i)));

                // A blob with a NUL inside would be cut short at it: not a text.
                if (text != nullptr &&
                    static_cast<size_t> (sqlite3_column_bytes (statement.get(), i)) != std::strlen (text))
                {
                    text = nullptr;
                    guarded.refusedText = true;
                }

                texts[static_cast<size_t> (i)] = text;
                names[static_cast<size_t> (i)] = const_cast<char*> (sqlite3_column_name (statement.get(), i));
            }

            // Uses the same entry point as the exec path, so exceptions and invalid UTF-8 are
            // handled alike. A callback that stops without throwing leaves no message, hence the
            // general abort text.
            if (GuardedCallback::call (&guarded, columnCount, texts.data(), names.data()) != 0)
                return fail (sql, guarded.threw ? guarded.exceptionText
                                                : juce::String (sqlite3_errstr (SQLITE_ABORT)));
        }
    };

    const bool ok = step();
    logRefusedText (guarded, sql);
    return ok;
}

//==============================================================================
bool Database::beginTransaction()
{
    // A begin inside an open transaction joins it. Begins are not counted, so outside a unit the
    // first commit or rollback ends the transaction for everyone who joined.
    if (inTransaction)
        return true;

    // A unit that was rolled back inside has failed: nothing more of its work may be
    // written, not even outside a transaction.
    if (unitUndone)
        return fail ("begin immediate transaction;", "the transaction was rolled back");

    // Immediate: the write lock is taken (waiting as above) when the transaction begins,
    // not when its first write comes, which another process's reader could refuse at once.
    if (!execute ("begin immediate transaction;", nullptr, nullptr))
    {
        writeLog (lastError, "Database.beginTransaction", {});
        return false;
    }

    // Set only after SQLite accepted the begin; after a failed one, a commit or rollback finds
    // nothing open and sends nothing.
    inTransaction = true;
    return true;
}

// Shared end of commits and rollbacks, told apart by the first six characters of the SQL. With no
// transaction open it reports success without sending anything.
bool Database::endTransaction (const char* sql, const char* context)
{
    if (!inTransaction)
        return true;

    // Inside a unit a commit is held back to its end; a rollback ends it undone.
    const bool commits = std::strncmp (sql, "commit", 6) == 0;
    if (inUnit && commits)
        return true;

    // Set before the rollback is sent, so the unit counts as failed even if that statement errors.
    // Once the rollback has gone through, a later commit in the same work finds no transaction and
    // returns true, yet runAsOneUnit() still returns false.
    if (inUnit)
        unitUndone = true;

    if (!execute (sql, nullptr, nullptr))
    {
        writeLog (lastError, context, {});
        return false;
    }

    // Cleared only on success: after a failed commit the transaction counts as open, and a
    // rollback can still be sent.
    inTransaction = false;
    return true;
}

// Runs the work in one transaction and returns true only if the work returned true, nothing in it
// rolled back and the final commit succeeded. Methods that begin and commit by themselves can be
// called from the work: their begins join this transaction and their commits are held back. An
// exception from the work is passed on after the rollback.
bool Database::runAsOneUnit (const std::function<bool()>& work)
{
    // The assertion speaks up only in debug builds; the test after it refuses the nested call in
    // release builds as well.
    jassert (!inTransaction && !inUnit);
    if (inTransaction || inUnit)
        return false;

    // Exclusive: from the begin on, other connections can neither write nor read the
    // file, so nobody sees the work half done; a begin that finds another connection's
    // unit (or any write) under way waits for it, as every statement does.
    if (!execute ("begin exclusive transaction;", nullptr, nullptr))
    {
        writeLog (lastError, "Database.beginTransaction", {});
        return false;
    }

    inTransaction = true;
    inUnit = true;
    unitUndone = false;

    bool worked = false;
    try
    {
        worked = work();
    }
    catch (...)
    {
        // Cleared before the rollback: with inUnit still set, endTransaction() would set
        // unitUndone again, and beginTransaction() would go on refusing after the unit is over.
        inUnit = false;
        unitUndone = false;
        rollbackTransaction();
        throw;
    }

    // From here a commit reaches SQLite and is no longer held back.
    inUnit = false;
    // Kept in a local because the member has to be reset for the next transaction before the
    // outcome is decided.
    const bool undone = unitUndone;
    unitUndone = false;

    // If the work has already rolled back, the commit is skipped and the rollback below has
    // nothing left to end.
    if (worked && !undone && commitTransaction())
        return true;

    // A commit that fails leaves the transaction open: end it, keeping nothing.
    rollbackTransaction();
    return false;
}

bool Database::commitTransaction()
{
    return endTransaction ("commit transaction;", "Database.commitTransaction");
}

bool Database::rollbackTransaction()
{
    return endTransaction ("rollback transaction;", "Database.rollbackTransaction");
}

//==============================================================================
bool Database::initialize()
{
    // First asked without a transaction, so opening a file that is already set up takes no write
    // lock.
    if (tableExists (healthTable))
        return true;

    // A return before the commit leaves the undoing to the guard, which removes table and row
    // together. Otherwise a table without its row could remain, and the test above would take it
    // for a finished set-up.
    TransactionGuard transaction (*this);
    if (!transaction.isActive())
        return false;

    // Asked again under the write lock: another connection (two hosts opening a new data
    // folder at once) may have made the table while this one waited for the lock.
    if (tableExists (healthTable))
        return transaction.commit();

    // The length in CHARACTER(n) is only declared; SQLite does not enforce it.
    const auto create = "create table if not exists " + healthTable +
                        " (_selector integer primary key, _code CHARACTER(" + juce::String (healthCode.length()) +
                        ") not null);";
    if (!execute (create, nullptr, nullptr))
    {
        writeLog (lastError, "Database.initialize", {create});
        return false;
    }

    // A table name cannot be a bound parameter, so it is joined into the text. The code is bound
    // and needs no escaping. Row 1 is the one checkIntegrity() reads.
    const auto insert = "INSERT INTO " + healthTable + " (_selector, _code) VALUES (1, ?);";
    if (!execute (insert, { healthCode }, nullptr, nullptr))
    {
        writeLog (lastError, "Database.initialize", {insert});
        return false;
    }

    return transaction.commit();
}

// Goes from the cheap tests to the costly one and stops at the first that fails, logging it.
bool Database::checkIntegrity()
{
    if (!tableExists (healthTable))
    {
        writeLog ("Table " + healthTable + " doesn't exists!", "Database.checkIntegrity", {});
        return false;
    }

    const auto selectCode = "select _code from " + healthTable + " where _selector = 1;";
    ValueQuery code (selectCode, *this);
    // A missing row leaves the value empty and fails here just like a differing code. The log
    // entry has an error text only if the query itself failed.
    if (code.value != healthCode)
    {
        writeLog (code.ok ? juce::String() : code.error, "Database.checkIntegrity", {selectCode});
        return false;
    }

    const juce::String integrityCheck ("pragma integrity_check;");
    ValueQuery integrity (integrityCheck, *this);
    // An intact file yields the single row "ok", a damaged one yields rows that describe the
    // problems. The scan covers the whole database, so its time grows with the file.
    if (integrity.value != "ok")
    {
        writeLog (integrity.ok ? juce::String() : integrity.error, "Database.checkIntegrity", {integrityCheck});
        return false;
    }

    return true;
}

bool Database::tableExists (const juce::String& tableName)
{
    // COUNT yields a row even without a match, so "0" means no such table. The name is compared
    // with case. A failed query also reads as no table.
    ValueQuery count ("SELECT COUNT(name) FROM sqlite_master WHERE type='table' AND name=?;", *this, {tableName});
    return count.ok && parseLeadingInteger (count.value) > 0;
}

//==============================================================================
juce::String Database::buildSelect (const juce::String& columns, const juce::String& table,
                                    const juce::String& condition, const juce::String& order)
{
    // The parts are joined as given, without quoting. Columns "name", table "t" and condition
    // "id=?" give "SELECT name FROM t WHERE id=?", with the value for the ? passed separately.
    auto statement = "SELECT " + columns + " FROM " + table;

    if (condition.isNotEmpty())
        statement << " WHERE " << condition;

    if (order.isNotEmpty())
        statement << " ORDER BY " << order;

    return statement;
}

void Database::select (ValueQuery& record, const juce::String& columns, const juce::String& table,
                       const juce::String& condition, const juce::String& order)
{
    select (record, columns, table, condition, order, {});
}

void Database::select (ValueQuery& record, const juce::String& columns, const juce::String& table,
                       const juce::String& condition, const juce::String& order, const BoundValues& values)
{
    jassert (&record.database == this); // the record runs on its own connection
    record.sql = buildSelect (columns, table, condition, order);
    record.values = values;
    // A query that finds no row does not call collectValue(), so without this a reused record
    // would keep its former value.
    record.value.clear();
    record.run (&ValueQuery::collectValue);
}

juce::String Database::selectValue (const juce::String& columns, const juce::String& table,
                                    const juce::String& condition, const juce::String& order)
{
    return selectValue (columns, table, condition, order, {});
}

juce::String Database::selectValue (const juce::String& columns, const juce::String& table,
                                    const juce::String& condition, const juce::String& order, const BoundValues& values)
{
    ValueQuery record (*this);
    select (record, columns, table, condition, order, values);
    // The marker stands for a failed query only; a query without a row returns an empty string.
    return record.ok ? record.value : juce::String (queryFailedMarker);
}

int Database::selectCount (const juce::String& table, const juce::String& condition, const juce::String& column)
{
    return selectCount (table, condition, column, {});
}

int Database::selectCount (const juce::String& table, const juce::String& condition, const juce::String& column,
                           const BoundValues& values)
{
    // COUNT(*) counts rows, whereas COUNT of a column leaves out the rows where that column is
    // NULL.
    auto statement = "SELECT COUNT(" + column + ") FROM " + table;

    if (condition.isNotEmpty())
        statement << " WHERE " << condition;

    ValueQuery record (statement, *this, values);
    // -1 keeps a failed query apart from a count of zero.
    return record.ok ? parseLeadingInteger (record.value) : -1;
}

//==============================================================================
Database::Query::Query (const juce::String& statement, Database& databaseToUse)
    : Query (NotRun{}, statement, databaseToUse)
{
    run (nullptr);
}

Database::Query::Query (const juce::String& statement, Database& databaseToUse, BoundValues valuesToBind)
    : Query (NotRun{}, statement, databaseToUse, std::move (valuesToBind))
{
    run (nullptr);
}

// Stores the statement without running it. Derived classes come through here and call run() in
// their own bodies, because their callbacks write to members such as value and rows, which do not
// exist yet while the base is being constructed.
Database::Query::Query (NotRun, const juce::String& statement, Database& databaseToUse, BoundValues valuesToBind)
    : database (databaseToUse), sql (statement), values (std::move (valuesToBind))
{
}

void Database::Query::run (RowCallback callback)
{
    // The plain form keeps SQLite's exec semantics (several statements in
    // one text); bound values need a prepared statement.
    ok = values.empty() ? database.execute (sql, callback, this) : database.execute (sql, values, callback, this);
    // Copied now because lastError belongs to the connection and the next failing statement
    // overwrites it.
    error = ok ? juce::String() : database.getLastError();
}

Database::ValueQuery::ValueQuery (const juce::String& statement, Database& databaseToUse)
    : Query (NotRun{}, statement, databaseToUse)
{
    run (&collectValue);
}

Database::ValueQuery::ValueQuery (const juce::String& statement, Database& databaseToUse, BoundValues valuesToBind)
    : Query (NotRun{}, statement, databaseToUse, std::move (valuesToBind))
{
    run (&collectValue);
}

// Left unrun: select() fills in the statement and values and then runs it.
Database::ValueQuery::ValueQuery (Database& databaseToUse) : Query (NotRun{}, {}, databaseToUse) {}

int Database::ValueQuery::collectValue (void* context, int columnCount, char** columnTexts, char**)
{
    // run() passed its this as a Query pointer, so the void pointer has to become a Query again
    // before it is cast down to the derived class.
    auto& query = *static_cast<ValueQuery*> (static_cast<Query*> (context));
    // Each row overwrites the one before: rows "a" and "b" leave "b". Only the first column is
    // kept.
    query.value = columnCount > 0 ? fromSqliteText (columnTexts[0]) : juce::String();
    return 0;
}

Database::RowsQuery::RowsQuery (const juce::String& statement, Database& databaseToUse)
    : Query (NotRun{}, statement, databaseToUse)
{
    run (&rowsQueryCallback);
}

Database::RowsQuery::RowsQuery (const juce::String& statement, Database& databaseToUse, BoundValues valuesToBind)
    : Query (NotRun{}, statement, databaseToUse, std::move (valuesToBind))
{
    run (&rowsQueryCallback);
}

int rowsQueryCallback (void* context, int columnCount, char** columnTexts, char**)
{
    auto& query = *static_cast<Database::RowsQuery*> (static_cast<Database::Query*> (context));
    return collectRowCallback (query, columnCount, columnTexts);
}

int collectRowCallback (Database::RowsQuery& query, int columnCount, char** columnTexts)
{
    const auto column = [columnCount, columnTexts] (int index)
    { return index < columnCount ? fromSqliteText (columnTexts[index]) : juce::String(); };

    // Each row is stored as four texts: with two columns the last two are empty, and a fifth
    // column is dropped.
    query.rows.push_back ({column (0), column (1), column (2), column (3)});
    return 0;
}

void clearQueryRows (Database::RowsQuery& query)
{
    // Only the rows go; the statement and its outcome in ok and error stay.
    while (!query.rows.empty())
        query.rows.pop_back();
}

//==============================================================================
Database::TransactionGuard::TransactionGuard (Database& databaseToUse)
    : database (databaseToUse), begun (databaseToUse.beginTransaction())
{
}

// Also covers an exception passing through the scope. A guard that joined an open transaction
// counts as begun too, so leaving it uncommitted rolls back the whole transaction, or marks the
// surrounding unit as undone.
Database::TransactionGuard::~TransactionGuard()
{
    if (begun && !committed)
        database.rollbackTransaction();
}

bool Database::TransactionGuard::commit()
{
    // A repeated call after a success returns true without sending anything; without a begin the
    // answer is false.
    if (!begun || committed)
        return committed;

    // Stays false when the commit fails, so the destructor still rolls back.
    committed = database.commitTransaction();
    return committed;
}
