/*
 * Reads and changes the MIDI devices and the names given to their controllers, with one short
 * database session per call. Each database function hands a lambda to withDatabase, which supplies
 * the lock, the connection and the answer for a file that does not open. Adding, renaming and
 * deleting count only once their transaction is committed; the reads and the storing of a
 * controller name run without one. The standard names come from a fixed table instead, so
 * templates carry no user names and stored entries carry no standard names; the controller number
 * is what the two have in common.
 */
#include "storage/MidiTargets.h"

#include "storage/DatabaseVarnix.h"
#include "storage/Environment.h"
#include "storage/TextNumbers.h"

#include <map>

namespace midiTargets
{
namespace
{
/** Runs the operation on a fresh connection under databaseLock; the failure value when the
    file cannot be opened. */
template <typename Result, typename Operation>
Result withDatabase (Result failureValue, Operation&& operation)
{
    // Declared before the connection and therefore destroyed after it: the connection closes while
    // the lock is still held.
    const juce::ScopedLock lock (databaseLock);
    DatabaseVarnix database (Environment::getDatabaseFile());

    if (!database.isOpen())
        return failureValue;

    // The connection ends with this call, so an operation must return values of its own and
    // nothing that refers to the database. The type of the failure value decides the return type.
    return operation (database);
}

/** One statement inside its own transaction; true once it is committed. */
bool runInTransaction (Database& database, const juce::String& sql, const Database::BoundValues& values)
{
    Database::TransactionGuard transaction (database);
    if (!transaction.isActive())
        return false;

    Database::Query statement (sql, database, values);
    // A failed statement never reaches commit, so the guard undoes it; a commit that fails also
    // gives false.
    return statement.ok && transaction.commit();
}
} // namespace

juce::String standardControllerName (int controller)
{
    // Built on the first call and only read afterwards.
    static const std::map<int, const char*> names {
        { 1, "modulation" },         { 2, "breath controller" },  { 4, "foot controller" },
        { 5, "portamento time" },    { 6, "data entry (msb)" },   { 7, "volume" },
        { 8, "balance" },            { 10, "pan" },               { 11, "expression" },
        { 64, "sustain" },           { 65, "portamento on/off" }, { 66, "sostenuto " },
        { 67, "soft pedal" },        { 68, "legato" },            { 69, "hold" },
        { 84, "portamento amount" }, { 120, "sounds off" },       { 121, "reset controllers" },
        { 122, "local on/off" },     { 123, "notes off" },        { 124, "omni off" },
        { 125, "omni on" },          { 126, "mono mode" },        { 127, "poly mode" },
    };

    const auto found = names.find (controller);
    return found != names.end() ? juce::String (found->second) : juce::String();
}

std::vector<MidiParameterEntry> makeParameterTemplates()
{
    std::vector<MidiParameterEntry> templates;
    templates.reserve ((size_t)lastController);
    // The entry for controller n sits at index n - 1: volume, controller 7, is at index 6. The
    // reserved size matches the count only because the numbering starts at 1.
    for (int number = firstController; number <= lastController; ++number)
        templates.push_back ({ number, {}, standardControllerName (number) });
    return templates;
}

std::optional<std::vector<MidiDeviceEntry>> readDevices()
{
    // The empty optional is typed in full because it also fixes withDatabase's return type. It
    // stands for failure, whereas a table without rows gives an empty vector.
    return withDatabase (std::optional<std::vector<MidiDeviceEntry>>(),
                         [] (DatabaseVarnix& database) -> std::optional<std::vector<MidiDeviceEntry>>
                         {
                             Database::RowsQuery query (juce::String ("SELECT * FROM ") + DatabaseVarnix::devicesTable
                                                            + " ORDER BY DeviceName",
                                                        database);
                             if (!query.ok)
                                 return std::nullopt;

                             std::vector<MidiDeviceEntry> devices;
                             devices.reserve (query.rows.size());
                             // SELECT * makes this depend on the table's column order: the id
                             // first, then the name. Values are read by position, so a column put
                             // in front of them would shift both.
                             for (const auto& row : query.rows)
                                 devices.push_back ({ parseLeadingInteger (row.column0), row.column1 });
                             return devices;
                         });
}

std::optional<std::vector<MidiParameterEntry>> readParameterNames (int deviceId)
{
    return withDatabase (std::optional<std::vector<MidiParameterEntry>>(),
                         [deviceId] (DatabaseVarnix& database) -> std::optional<std::vector<MidiParameterEntry>>
                         {
                             Database::RowsQuery query (juce::String ("SELECT * FROM ")
                                                            + DatabaseVarnix::parametersTable
                                                            + " WHERE DeviceId = ? ORDER BY ParameterId",
                                                        database, { deviceId });
                             if (!query.ok)
                                 return std::nullopt;

                             std::vector<MidiParameterEntry> parameters;
                             parameters.reserve (query.rows.size());
                             // Column 0 is the device id, already known here, so the number and
                             // name come from columns 1 and 2. Only controllers with a stored row
                             // appear: an entry's position says nothing about its number.
                             for (const auto& row : query.rows)
                                 parameters.push_back ({ parseLeadingInteger (row.column1), row.column2, {} });
                             return parameters;
                         });
}

int countDevices()
{
    return withDatabase (0, [] (DatabaseVarnix& database)
                         { return database.selectCount (DatabaseVarnix::devicesTable, {}, "DeviceId"); });
}

bool deviceExists (int deviceId)
{
    return withDatabase (false,
                         [deviceId] (DatabaseVarnix& database)
                         {
                             // The failure marker "~~~" reads as 0.
                             return parseLeadingInteger (database.selectDeviceCount ("DeviceId", "DeviceId = ?",
                                                                                     { deviceId }))
                                    > 0;
                         });
}

juce::String readDeviceName (int deviceId)
{
    return withDatabase (juce::String(),
                         [deviceId] (DatabaseVarnix& database)
                         {
                             return database.selectValue ("DeviceName", DatabaseVarnix::devicesTable, "DeviceId = ?",
                                                          {}, { deviceId });
                         });
}

// The id is chosen and used under one hold of databaseLock, so no other holder of the lock can
// take it in between. Gaps are not filled: ids 1, 2 and 5 give 6. The highest id is used again
// once its device is deleted: without 5, the next is 3.
int addDevice (const juce::String& name)
{
    return withDatabase (-1,
                         [&name] (DatabaseVarnix& database)
                         {
                             // An empty table gives the empty text and a failed query "~~~": both
                             // read as 0, so the new id is 1 (and an existing device 1 makes the
                             // insert fail rather than overwrite it).
                             const int newId = parseLeadingInteger (database.selectDeviceMax ("DeviceId", {})) + 1;

                             const bool added = runInTransaction (
                                 database,
                                 juce::String ("INSERT INTO ") + DatabaseVarnix::devicesTable
                                     + " (DeviceId, DeviceName, DeviceType, ParameterType) VALUES (?, ?, 0, 0)",
                                 { newId, name });
                             return added ? newId : -1;
                         });
}

bool renameDevice (int deviceId, const juce::String& name)
{
    return withDatabase (false,
                         [&] (DatabaseVarnix& database)
                         {
                             // The values follow the order of the question marks in the statement,
                             // the name before the id. An UPDATE that matches no row is no error
                             // in SQLite, so true does not prove that the device exists.
                             return runInTransaction (database,
                                                      juce::String ("UPDATE ") + DatabaseVarnix::devicesTable
                                                          + " SET DeviceName = ? WHERE DeviceId = ?",
                                                      { name, deviceId });
                         });
}

bool storeParameterName (int deviceId, int controller, const juce::String& name)
{
    return withDatabase (false,
                         [&] (DatabaseVarnix& database)
                         {
                             // One statement covers both cases: storing "Cutoff" and then "Drive"
                             // for device 3, controller 7 leaves a single row named "Drive".
                             // SQLite accepts the ON CONFLICT clause only if the two id columns
                             // together have a unique index or primary key. The six values are
                             // three for the insert, the name again for SET, and the two ids for
                             // WHERE.
                             Database::Query upsert (
                                 juce::String ("INSERT INTO ") + DatabaseVarnix::parametersTable
                                     + " (DeviceId, ParameterId, ParameterName, ParameterType) VALUES (?, ?, ?, 0)"
                                       " ON CONFLICT(DeviceId, ParameterId) DO UPDATE SET ParameterName = ?"
                                       " WHERE DeviceId = ? AND ParameterId = ?",
                                 database, { deviceId, controller, name, name, deviceId, controller });
                             return upsert.ok;
                         });
}

bool deleteDevice (int deviceId)
{
    return withDatabase (false,
                         [deviceId] (DatabaseVarnix& database)
                         {
                             // Opened before the first deletion so that it covers both.
                             Database::TransactionGuard transaction (database);
                             if (!transaction.isActive())
                                 return false;

                             Database::Query device (juce::String ("DELETE FROM ") + DatabaseVarnix::devicesTable
                                                         + " WHERE DeviceId = ?",
                                                     database, { deviceId });
                             if (!device.ok)
                                 return false;

                             // The names must go with the device: addDevice can hand out the same
                             // id again, and the new device would otherwise inherit them. A device
                             // without any stored names passes as well, since deleting no rows is
                             // not an error.
                             Database::Query parameters (juce::String ("DELETE FROM ")
                                                             + DatabaseVarnix::parametersTable + " WHERE DeviceId = ?",
                                                         database, { deviceId });
                             // Without commit the guard rolls both deletions back together.
                             return parameters.ok && transaction.commit();
                         });
}
} // namespace midiTargets
