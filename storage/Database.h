#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <functional>
#include <variant>
#include <vector>

struct sqlite3;

/** One value bound to a "?" of a statement. Every value that comes from
    outside the program (a setting, a name the user typed, a number from a
    device or a file) travels this way instead of being pasted into SQL. */
class SqlValue
{
public:
    SqlValue() noexcept = default; // NULL
    SqlValue (std::nullptr_t) noexcept {}
    SqlValue (int number) noexcept : value (static_cast<std::int64_t> (number)) {}
    SqlValue (std::int64_t number) noexcept : value (number) {}
    SqlValue (double number) noexcept : value (number) {}
    SqlValue (const juce::String& text) : value (text) {}
    SqlValue (const char* text) : value (juce::String::fromUTF8 (text)) {}

    const std::variant<std::nullptr_t, std::int64_t, double, juce::String>& get() const noexcept { return value; }

private:
    std::variant<std::nullptr_t, std::int64_t, double, juce::String> value;
};

/** The first four column texts of one result row. */
struct QueryRow
{
    juce::String column0, column1, column2, column3;
};

/** One connection to one SQLite file: opened by the constructor, closed by
    the destructor. Failures are results, never exceptions: false, "~~~" for
    a failed value query, -1 for a failed count; the last failure's text and
    statement stay in getLastError() and getLastSql(). Used on one thread at
    a time; users of the product database hold its lock for the object's
    whole life. */
class Database
{
public:
    /** SQLite's exec-callback form: context, column count, column texts
        (nullptr for NULL), column names. Return 0 to go on. */
    using RowCallback = int (*) (void* context, int columnCount, char** columnTexts, char** columnNames);

    /** Values for the "?" placeholders of one statement, in order. */
    using BoundValues = std::vector<SqlValue>;

    struct Query;
    struct ValueQuery;
    struct RowsQuery;
    class TransactionGuard;

    /** The text that the text-returning select operations give when the
        statement failed. */
    static constexpr const char* queryFailedMarker = "~~~";

    /** Name of the health-check table that every file opened through this
        class carries. */
    static constexpr const char* healthTableName = "_health_check";

    /** Opens the file read-write, creating it when missing, and makes sure it
        carries the health-check table. A failed open leaves isOpen() false. */
    explicit Database (const juce::String& databasePath);
    ~Database();

    Database (const Database&) = delete;
    Database& operator= (const Database&) = delete;

    bool isOpen() const noexcept { return opened; }

    /** True when a file was at the path before this object opened it
        (whatever it held): a database file seen for the first time is
        created by the open. */
    bool existedBeforeOpen() const noexcept { return fileExistedBeforeOpen; }

    /** Runs the SQL text (one or more statements) and calls the row callback
        for every result row. A column whose bytes are not well-formed UTF-8
        (a blob, or text written by another program) reaches the callback as
        NULL, and the statement is logged once: the callbacks may then turn
        every text they get into a juce::String safely. */
    bool execute (const juce::String& sql, RowCallback callback, void* context);

    /** Runs one statement with its "?" placeholders bound to the values. */
    bool execute (const juce::String& sql, const BoundValues& values, RowCallback callback, void* context);

    /** Begin, commit and rollback with a simple in-transaction flag; they do
        not nest: a begin inside an open transaction does nothing, and
        commit or rollback without one return true at once. */
    bool beginTransaction();
    bool commitTransaction();
    bool rollbackTransaction();
    bool isInTransaction() const noexcept { return inTransaction; }

    /** Creates the health-check table when missing; true when it exists
        afterwards. */
    bool initialize();

    /** True when the health-check row holds the health code and SQLite's
        integrity check answers "ok"; logs why not otherwise. */
    bool checkIntegrity();

    bool tableExists (const juce::String& tableName);

    /** "SELECT columns FROM table [WHERE condition] [ORDER BY order]", run
        into the record. The texts are pasted as they are: they must be the
        program's own column and table names; values belong in the
        BoundValues overloads, as "?" in the condition. */
    void select (ValueQuery& record, const juce::String& columns, const juce::String& table,
                 const juce::String& condition, const juce::String& order);
    void select (ValueQuery& record, const juce::String& columns, const juce::String& table,
                 const juce::String& condition, const juce::String& order, const BoundValues& values);

    /** Column 0 of the last row (empty without rows), or "~~~" on failure. */
    juce::String selectValue (const juce::String& columns, const juce::String& table, const juce::String& condition,
                              const juce::String& order);
    juce::String selectValue (const juce::String& columns, const juce::String& table, const juce::String& condition,
                              const juce::String& order, const BoundValues& values);

    /** "SELECT COUNT(column) FROM table [WHERE condition]"; -1 on failure. */
    int selectCount (const juce::String& table, const juce::String& condition, const juce::String& column);
    int selectCount (const juce::String& table, const juce::String& condition, const juce::String& column,
                     const BoundValues& values);

    const juce::String& getLastError() const noexcept { return lastError; }
    const juce::String& getLastSql() const noexcept { return lastSql; }
    const juce::String& getPath() const noexcept { return path; }

    /** The fixed text of the health-check row; the same in every deliverable,
        as they share one database file. */
    static const juce::String& getHealthCode();

    /** How long a statement waits for another process's lock on the file
        (SQLite's busy timeout) before it fails with "database is locked". */
    static constexpr int busyTimeoutMs = 5000;

protected:
    /** Opens the file like the public constructor but leaves its health-check table to
        the derived class, which may make it together with its own tables. */
    struct OpenOnly
    {
    };
    Database (const juce::String& databasePath, OpenOnly);

    /** Runs the work in one exclusive transaction, so that other connections, in this
        process or another, see the file as it was before or as the work left it, never
        in between: their statements wait for it under the busy timeout. Inside, begin and
        commit do not end it (commits are held back to the end) and a rollback ends it
        undone. True when the work succeeded and was committed; false (logged by the
        transaction operations) when the lock could not be had, the work failed or the
        commit failed, and then nothing of it is kept. Not inside another transaction. */
    bool runAsOneUnit (const std::function<bool()>& work);

    /** Opens `path` read-write, creating it when missing, into `handle` and
        sets `opened` from the result; the handle of a failed open is
        released. Does not run initialize(). */
    bool openConnection();

    /** Closes the connection when it is open; true when it is closed now. */
    bool closeConnection();

    juce::String lastError;
    juce::String lastSql;
    juce::String path;
    sqlite3* handle = nullptr;
    bool opened = false;
    bool inTransaction = false;
    bool fileExistedBeforeOpen = false;
    bool inUnit = false;     // runAsOneUnit is running its work
    bool unitUndone = false; // ... and a rollback inside it has ended the transaction
    juce::String healthTable;
    juce::String healthCode;

private:
    bool fail (const juce::String& sql, const juce::String& error);
    bool endTransaction (const char* sql, const char* context);
    static juce::String buildSelect (const juce::String& columns, const juce::String& table,
                                     const juce::String& condition, const juce::String& order);
};

/** A statement with its outcome; the plain form runs without a row callback
    as soon as it is built. */
struct Database::Query
{
    /** Runs the statement at once. */
    Query (const juce::String& statement, Database& databaseToUse);

    /** Runs the statement at once with its "?" placeholders bound. */
    Query (const juce::String& statement, Database& databaseToUse, BoundValues valuesToBind);

    /** Runs the statement with the row callback, this record as context. */
    void run (RowCallback callback);

    bool ok = false;
    juce::String error;
    Database& database;
    juce::String sql;
    BoundValues values;

protected:
    struct NotRun
    {
    };
    Query (NotRun, const juce::String& statement, Database& databaseToUse, BoundValues valuesToBind = {});
};

/** A query whose value is the text of column 0 of the last row it returned
    (empty when no row came back or the column is NULL). */
struct Database::ValueQuery : public Database::Query
{
    ValueQuery (const juce::String& statement, Database& databaseToUse);
    ValueQuery (const juce::String& statement, Database& databaseToUse, BoundValues valuesToBind);

    /** A record that has not run yet, for Database::select to fill. */
    explicit ValueQuery (Database& databaseToUse);

    static int collectValue (void* context, int columnCount, char** columnTexts, char** columnNames);

    juce::String value;
};

/** A query that keeps the first four columns of every row, in order. Rows
    collected before a failure stay; read them only when `ok` is true. */
struct Database::RowsQuery : public Database::Query
{
    RowsQuery (const juce::String& statement, Database& databaseToUse);
    RowsQuery (const juce::String& statement, Database& databaseToUse, BoundValues valuesToBind);

    std::vector<QueryRow> rows;
};

int rowsQueryCallback (void* context, int columnCount, char** columnTexts, char** columnNames);

/** Appends a row of the first four column texts; columns the row does not
    have read as the empty text. */
int collectRowCallback (Database::RowsQuery& query, int columnCount, char** columnTexts);

void clearQueryRows (Database::RowsQuery& query);

/** Begins a transaction and rolls it back when destroyed uncommitted.
    Transactions do not nest (see Database::beginTransaction): a guard made
    inside an open transaction shares it, so its commit or rollback ends the
    outer one, as the explicit calls would. */
class Database::TransactionGuard
{
public:
    explicit TransactionGuard (Database& databaseToUse);
    ~TransactionGuard();

    TransactionGuard (const TransactionGuard&) = delete;
    TransactionGuard& operator= (const TransactionGuard&) = delete;

    /** True when the begin succeeded. */
    bool isActive() const noexcept { return begun; }

    /** Commits; when the commit fails the destructor rolls back. */
    bool commit();

private:
    Database& database;
    bool begun = false;
    bool committed = false;
};
