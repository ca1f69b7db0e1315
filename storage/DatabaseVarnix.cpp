#include "storage/DatabaseVarnix.h"

#include "storage/AppIdentity.h"
#include "storage/Environment.h"
#include "storage/Log.h"
#include "storage/SettingsKeys.h"
#include "storage/TextNumbers.h"

#include <cmath>
#include <limits>

juce::CriticalSection databaseLock;

namespace
{
constexpr const char* insertSetting = "insert into Settings (Name, Value) VALUES (?, ?);";

// One statement, so a write either stores the value or fails: there is no
// separate count that could fail and leave the write guessing.
constexpr const char* upsertSetting = "INSERT INTO Settings (Name, Value) VALUES (?, ?) ON CONFLICT(Name) DO "
                                      "UPDATE SET Value = excluded.Value;";

// The editor's design size, which the stored bounds scale.
constexpr float designWidth = 1092.0f;
constexpr float designHeight = 800.0f;

/** The scale factor the bounds are rescaled by. A factor that cannot give a
    window (0, negative, not a number, or so large that the size leaves the
    integer range) counts as 1: the step must succeed, or every start would
    fail it again and the later steps would never run. */
float usableScaleFactor (float stored)
{
    const auto largest = static_cast<float> (std::numeric_limits<int>::max() / 2);

    if (!std::isfinite (stored) || stored <= 0.0f || designWidth * stored >= largest ||
        designHeight * stored >= largest)
        return 1.0f;

    return stored;
}

/** The smallest integer rectangle containing (0, 0, w, h), as
    "x y width height". The products stay in single precision: the stored
    bounds of existing files were rounded from those. */
juce::String scaledBoundsText (float scale)
{
    const float width = designWidth * scale;
    const float height = designHeight * scale;

    return "0 0 " + juce::String (static_cast<int> (std::ceil (width))) + " " +
           juce::String (static_cast<int> (std::ceil (height)));
}
} // namespace

//==============================================================================
DatabaseVarnix::DatabaseVarnix (const juce::String& databasePath) : Database (databasePath)
{
    upgradeSteps[2] = &DatabaseVarnix::updateToV2;
    upgradeSteps[3] = &DatabaseVarnix::updateToV3;
}

DatabaseVarnix::~DatabaseVarnix()
{
    upgradeSteps.clear();
}

juce::String DatabaseVarnix::createTableStatement (const char* table, const char* columns)
{
    return juce::String ("create table if not exists ") + table + columns;
}

juce::String DatabaseVarnix::backupFileName (int number)
{
    return "Varnix_" + juce::String (number) + ".bak";
}

//==============================================================================
bool DatabaseVarnix::initialize()
{
    const auto fail = [this] (const Query& query)
    {
        rollbackTransaction();
        writeLog (query.error, "DatabaseVarnix.initialize", { query.sql });
        return false;
    };

    bool began = false;

    if (!tableExists (settingsTable))
    {
        if (!beginTransaction())
            return false;
        began = true;

        Query create (createTableStatement (settingsTable, settingsColumns), *this);
        if (!create.ok)
            return fail (create);

        using namespace SettingsKeys;
        for (const auto* key :
             { dbVersion, currentTheme, lastWindowBounds, lastWindowScaleFactor, maxBackups })
        {
            Query insert (insertSetting, *this, { key, defaultValue (key, {}) });
            if (!insert.ok)
                return fail (insert);
        }

        // New installations store edits at once, although the key's default is off.
        Query insert (insertSetting, *this, { instantPatternSave, "1" });
        if (!insert.ok)
            return fail (insert);
    }

    if (!tableExists (devicesTable))
    {
        if (!beginTransaction())
            return false;
        began = true;

        Query create (createTableStatement (devicesTable, devicesColumns), *this);
        if (!create.ok)
            return fail (create);
    }

    if (!tableExists (parametersTable))
    {
        if (!beginTransaction())
            return false;
        began = true;

        Query create (createTableStatement (parametersTable, parametersColumns), *this);
        if (!create.ok)
            return fail (create);
    }

    if (!began)
        return true;

    // A commit that fails leaves the transaction open; end it, so that
    // nothing of this call survives and the next begin starts afresh.
    if (commitTransaction())
        return true;

    rollbackTransaction();
    return false;
}

bool DatabaseVarnix::checkDbUpdate()
{
    // Below 1 only by an edit outside the product: such a file holds at
    // least the first schema, so it is upgraded from there.
    const auto stored = parseLeadingInteger (readSetting (SettingsKeys::dbVersion, *this));
    const auto version = juce::jmax (1, stored);

    for (int target = version + 1; target <= currentSchemaVersion; ++target)
    {
        const auto step = upgradeSteps.find (target);

        if (step == upgradeSteps.end() || !step->second (*this))
        {
            writeLog ("Error updating database to version " + juce::String (target),
                      "DatabaseVarnix.checkDbUpdate", {});
            return false;
        }
    }

    return true;
}

bool DatabaseVarnix::updateToV2 (Database& database)
{
    using namespace SettingsKeys;

    const auto stored = static_cast<float> (readSetting (lastWindowScaleFactor, database).getDoubleValue());
    const auto scale = usableScaleFactor (stored);

    TransactionGuard transaction (database);
    if (!transaction.isActive())
        return false;

    // The editor reads the factor too; keep the repaired one.
    if (scale != stored && !writeSetting (lastWindowScaleFactor, "1", database))
        return false;

    if (!writeSetting (lastWindowBounds, scaledBoundsText (scale), database))
        return false;

    if (!writeSetting (dbVersion, "2", database))
        return false;

    return transaction.commit();
}

bool DatabaseVarnix::updateToV3 (Database& database)
{
    TransactionGuard transaction (database);
    if (!transaction.isActive())
        return false;

    Query create (createTableStatement (mappingsTable, mappingsColumns), database);
    if (!create.ok)
    {
        const auto error = create.error;
        database.rollbackTransaction();
        writeLog (error, "DatabaseVarnix.updateToV3", { create.sql });
        return false;
    }

    if (!writeSetting (SettingsKeys::dbVersion, "3", database))
        return false;

    return transaction.commit();
}

//==============================================================================
bool DatabaseVarnix::createBackup (const juce::String& backupFolder)
{
    const juce::String context ("DatabaseVarnix.createBackup");

    if (!checkIntegrity())
    {
        writeLog ("checkIntegrity failed", context, {});
        return false;
    }

    const auto maximum = parseLeadingInteger (readSetting (SettingsKeys::maxBackups, *this));
    const auto last = parseLeadingInteger (readValueFile());

    // Numbers beyond the rotation (a lowered max_backups, an edited value
    // file) start it again instead of growing without end.
    const auto number = (last >= maximum || last < 1) ? 1 : last + 1;

    const auto valueFilePath = getValueFilePath();
    if (!juce::File::isAbsolutePath (valueFilePath) || !juce::File::isAbsolutePath (backupFolder) ||
        !juce::File::isAbsolutePath (path))
    {
        writeLog ("The data folder is not known; no backup written", context, {});
        return false;
    }

    const juce::File valueFile (valueFilePath);
    const auto target = juce::File (backupFolder).getChildFile (backupFileName (number));

    // The number goes first: a data folder that cannot take it cannot take
    // the database's journal either, and no backup is touched.
    juce::TemporaryFile stagedNumber (valueFile, juce::TemporaryFile::useHiddenFile);
    if (!stagedNumber.getFile().appendText (valueOrZero (juce::String (number)), false, false, nullptr))
    {
        writeLog ("Backup not written: cannot write '" + valueFile.getFullPathName() + "'", context, {});
        return false;
    }

    const bool wasOpened = opened;
    if (wasOpened && handle != nullptr)
        closeConnection();

    juce::TemporaryFile stagedBackup (target, juce::TemporaryFile::useHiddenFile);
    const bool copied = juce::File (path).copyFileTo (stagedBackup.getFile()) &&
                        stagedBackup.overwriteTargetFileWithTemporary();

    bool numbered = false;
    if (copied)
        numbered = stagedNumber.overwriteTargetFileWithTemporary();

    // A close that failed left the connection as it was; otherwise open it
    // again on the same file (the health-check table is there already).
    if (wasOpened && !opened)
        openConnection();

    if (!copied)
    {
        writeLog ("Backup not written: cannot copy '" + path + "' to '" + target.getFullPathName() + "'",
                  context, {});
        return false;
    }

    if (!numbered)
    {
        writeLog ("Backup written but its number not kept: cannot write '" + valueFile.getFullPathName() +
                      "'",
                  context, {});
        return false;
    }

    return true;
}

//==============================================================================
juce::String DatabaseVarnix::readSetting (const juce::String& key, Database& database)
{
    ValueQuery record (database);
    database.select (record, "Value", settingsTable, "Name = ?", {}, { key });

    return defaultValue (key, record.ok ? record.value : juce::String());
}

bool DatabaseVarnix::writeSetting (const juce::String& key, const juce::String& value, Database& database)
{
    Query upsert (upsertSetting, database, { key, value });
    return upsert.ok;
}

juce::String DatabaseVarnix::defaultValue (const juce::String& key, const juce::String& storedValue)
{
    if (storedValue.isNotEmpty())
        return storedValue;

    for (const auto& info : settingsKeyTable (getEdition()))
        if (info.key == key)
            return info.defaultText != nullptr ? juce::String (info.defaultText) : storedValue;

    return storedValue;
}

//==============================================================================
juce::String DatabaseVarnix::selectDeviceCount (const juce::String& column, const juce::String& condition,
                                                const BoundValues& values)
{
    return selectValue ("COUNT(" + column + ")", devicesTable, condition, {}, values);
}

juce::String DatabaseVarnix::selectDeviceMax (const juce::String& column, const juce::String& condition,
                                              const BoundValues& values)
{
    return selectValue ("MAX(" + column + ")", devicesTable, condition, {}, values);
}
