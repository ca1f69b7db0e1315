#include "storage/DatabaseAccess.h"

#include "storage/AppIdentity.h"
#include "storage/Environment.h"
#include "storage/Log.h"
#include "storage/SettingsKeys.h"
#include "storage/TextNumbers.h"

namespace
{
/** Runs the operation on a fresh connection under databaseLock; the
    failure value when the file cannot be opened. */
template <typename Result, typename Operation>
Result withDatabase (Result failureValue, Operation&& operation)
{
    const juce::ScopedLock lock (databaseLock);
    DatabaseVarnix database (Environment::getDatabaseFile());

    if (!database.isOpen())
        return failureValue;

    return operation (database);
}

juce::String queryFailed()
{
    return Database::queryFailedMarker;
}
} // namespace

juce::String getSetting (const juce::String& key, const juce::String& fallback)
{
    return withDatabase (queryFailed(),
                         [&] (DatabaseVarnix& database)
                         {
                             const auto value = DatabaseVarnix::readSetting (key, database);
                             return value.isEmpty() ? fallback : value;
                         });
}

bool setSetting (const juce::String& key, const juce::String& value)
{
    return withDatabase (false, [&] (DatabaseVarnix& database)
                         { return DatabaseVarnix::writeSetting (key, value, database); });
}

juce::String selectValue (const juce::String& column, const juce::String& table,
                          const juce::String& condition, const juce::String& ordering,
                          const Database::BoundValues& values)
{
    return withDatabase (queryFailed(), [&] (DatabaseVarnix& database)
                         { return database.selectValue (column, table, condition, ordering, values); });
}

juce::String getParameterName (int deviceNumber, int parameterNumber)
{
    return selectValue ("ParameterName", DatabaseVarnix::parametersTable, "DeviceId = ? AND ParameterId = ?",
                        {}, { deviceNumber, parameterNumber });
}

juce::String getDeviceName (int deviceNumber)
{
    return selectValue ("DeviceName", DatabaseVarnix::devicesTable, "DeviceId = ?", {}, { deviceNumber });
}

juce::String setParameterName (int deviceNumber, int parameterNumber, const juce::String& name)
{
    return withDatabase (
        queryFailed(),
        [&] (DatabaseVarnix& database)
        {
            if (name.isEmpty())
            {
                Database::Query remove (
                    "DELETE FROM MidiTargetParameters WHERE DeviceId = ? AND ParameterId = ?", database,
                    { deviceNumber, parameterNumber });
                return remove.error;
            }

            Database::Query upsert (
                "INSERT INTO MidiTargetParameters (DeviceId, ParameterId, ParameterName, "
                "ParameterType) VALUES (?, ?, ?, 0) ON CONFLICT(DeviceId, ParameterId) DO UPDATE "
                "SET ParameterName = ? WHERE DeviceId = ? AND ParameterId = ?",
                database, { deviceNumber, parameterNumber, name, name, deviceNumber, parameterNumber });
            return upsert.error;
        });
}

bool deviceHasParameters (int deviceNumber)
{
    // A count that failed (-1) says nothing about the device; false sends the
    // user to the parameter editor instead of a list that cannot be read.
    return withDatabase (false,
                         [&] (DatabaseVarnix& database)
                         {
                             return database.selectCount (DatabaseVarnix::parametersTable, "DeviceId = ?",
                                                          "DeviceId", { deviceNumber }) > 0;
                         });
}

bool readMappingRecords (Database& connection, std::vector<varnix::MappingRecord>& records)
{
    records.clear();

    // Only the rows of the functions there are ("none" and 2..21) are fetched: the primary
    // key's index leads straight to them, so a table damaged with any number of other rows
    // costs no more to read than a sound one. A function stored as a number of another kind
    // (5.0) is matched too; one stored as text that is no number ("5x") is not.
    Database::RowsQuery query ("SELECT FunctionId, Note, Controller FROM Mappings WHERE FunctionId >= ? AND "
                               "FunctionId < ? ORDER BY FunctionId",
                               connection, { varnix::MappingFunction::none, varnix::MappingFunction::last + 1 });

    if (!query.ok)
        return false;

    // An empty column is "none"; any other text is read as a decimal integer.
    auto numberOf = [] (const juce::String& text) { return text.isEmpty() ? -1 : parseLeadingInteger (text); };

    int skipped = 0;

    for (const auto& row : query.rows)
    {
        const varnix::MappingRecord record { parseLeadingInteger (row.column0), numberOf (row.column1),
                                             numberOf (row.column2) };

        if (record.functionId == varnix::MappingFunction::none)
            continue;

        // The audio thread looks notes and controllers up in fixed tables: a row with a
        // function or a number the table has no place for is not applied.
        const bool functionKnown = record.functionId >= varnix::MappingFunction::first
                                   && record.functionId <= varnix::MappingFunction::last;
        auto numberFits = [] (int n) { return n >= -1 && n < varnix::MidiMappingTable::mapSize; };

        if (!functionKnown || !numberFits (record.note) || !numberFits (record.controller))
        {
            ++skipped;
            continue;
        }

        records.push_back (record);
    }

    clearQueryRows (query);

    // Every other row is one of a function that does not exist (a text that is no number
    // sorts above every number). Whether there is one takes three seeks in the index,
    // whatever their number; counting them would read them all.
    if (skipped == 0)
    {
        Database::ValueQuery outside ("SELECT EXISTS (SELECT 1 FROM Mappings WHERE FunctionId IS NULL) OR EXISTS "
                                      "(SELECT 1 FROM Mappings WHERE FunctionId < ?) OR EXISTS (SELECT 1 FROM "
                                      "Mappings WHERE FunctionId >= ?)",
                                      connection, { varnix::MappingFunction::none, varnix::MappingFunction::last + 1 });
        skipped = outside.ok && outside.value == "1" ? 1 : 0;
    }

    // One line for all of them: a line per row made each start of a damaged table write
    // megabytes of log.
    if (skipped > 0)
        writeLog ("Stored mapping rows out of range were skipped", "DatabaseVarnix.readMappings", {});

    return true;
}

bool loadMappingsFromDatabase (Database& connection, varnix::MidiMappingTable& mappings)
{
    std::vector<varnix::MappingRecord> records;

    if (!readMappingRecords (connection, records))
        return false;

    for (const auto& record : records)
    {
        if (record.note >= 0)
            mappings.setNoteMapping (record.note, record.functionId);

        if (record.controller >= 0)
            mappings.setControllerMapping (record.controller, record.functionId);
    }

    return true;
}

bool runStartupFolderStep (const juce::String& databaseFileName)
{
    Environment::initialiseBaseFolder();

    if (!Environment::baseFolderValid())
        return false;

    Environment::setupFolderPaths (databaseFileName);

    if (Environment::checkFilesAndDirectories())
        return true;

    // Nothing else ever reads the error.
    writeLog (Environment::lastErrorText(), Environment::lastErrorContext(), {});
    return false;
}

std::optional<SettingsTexts> runStartupDatabaseStep (const juce::StringArray& keys,
                                                     varnix::MidiMappingTable& mappings)
{
    const juce::ScopedLock lock (databaseLock);

    // Several starts may meet on a new data folder (a host that runs each plug-in in a
    // process of its own): the one that comes first sets the file up whole, the others
    // wait for it and use what it made.
    DatabaseVarnix database (Environment::getDatabaseFile(), DatabaseVarnix::FirstSetUp::whole);

    if (!database.createBackup (Environment::backupFolder()))
        return std::nullopt;

    if (!database.isOpen())
    {
        writeLog ("The database could not be opened again after its backup", "DatabaseVarnix.createBackup",
                  {});
        return std::nullopt;
    }

    // Their failures are logged where they happen; whatever the file holds
    // is still read, with built-in defaults for what it lacks.
    database.initialize();
    database.checkDbUpdate();

    SettingsTexts settings;
    for (const auto& key : keys)
        settings[key] = DatabaseVarnix::readSetting (key, database);

    loadMappingsFromDatabase (database, mappings);
    return settings;
}

std::optional<SettingsTexts> runStartupDatabaseStep (varnix::MidiMappingTable& mappings)
{
    return runStartupDatabaseStep (startupSettingKeys (getEdition()), mappings);
}
