#include "storage/DatabaseVarnix.h"

#include "platform/DurableFile.h"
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
constexpr const char* backupPrefix = "Varnix_";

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

/** At most 40 characters of a stored text, control characters shown as
    "?", so that a damaged value cannot break the log's lines. */
juce::String printableExcerpt (const juce::String& text)
{
    auto excerpt = text.substring (0, 40);
    for (int i = 0; i < excerpt.length(); ++i)
        if (excerpt[i] < 0x20 || excerpt[i] == 0x7f)
            excerpt = excerpt.replaceSection (i, 1, "?");

    return text.length() > 40 ? excerpt + "..." : excerpt;
}

/** True when the rotation stands at a number or the folder holds a backup of any number. */
bool anyBackupIn (const juce::File& folder, int last)
{
    const juce::String prefix (backupPrefix);
    return last >= 1 || !folder.findChildFiles (juce::File::findFiles, false, prefix + "*.bak").isEmpty();
}

juce::String describeKind (const SettingsKeyInfo& info)
{
    if (info.kind == SettingKind::decimal)
        return info.decimalMaximum < std::numeric_limits<double>::max()
                   ? "a number from " + juce::String (info.decimalMinimum) + " to " + juce::String (info.decimalMaximum)
                   : juce::String ("a number above 0");

    if (info.minimum == std::numeric_limits<int>::min() && info.maximum == std::numeric_limits<int>::max())
        return "a whole number";

    if (info.maximum == std::numeric_limits<int>::max())
        return "a whole number from " + juce::String (info.minimum);

    return "a whole number from " + juce::String (info.minimum) + " to " + juce::String (info.maximum);
}
} // namespace

//==============================================================================
DatabaseVarnix::DatabaseVarnix (const juce::String& databasePath, FirstSetUp firstSetUp)
    : Database (databasePath, OpenOnly {})
{
    upgradeSteps[2] = &DatabaseVarnix::updateToV2;
    upgradeSteps[3] = &DatabaseVarnix::updateToV3;

    if (!opened)
        return;

    if (firstSetUp == FirstSetUp::whole)
        setUpWhole();
    else
        Database::initialize();
}

void DatabaseVarnix::setUpWhole()
{
    // The usual start: a file set up before. Settings and the health-check table are
    // made in one unit, so finding both means finding the file whole.
    if (tableExists (settingsTable) && tableExists (healthTable))
        return;

    runAsOneUnit (
        [this]
        {
            // Asked again under the lock: another start on the same data folder may have
            // set the file up while this one waited for it. Then only a health-check
            // table that is missing is made, as for any file.
            if (tableExists (settingsTable))
                return Database::initialize();

            // SQLite counts every change of a file's schema. A file whose count is 0 never
            // held a table: an open has just created it (new, or being made by another
            // start that has not taken the lock yet) or a set-up of it was rolled back.
            // One with changes had held tables and has lost them.
            foundWithoutTables = parseLeadingInteger (ValueQuery ("pragma schema_version;", *this).value) > 0;
            const juce::File backups (Environment::backupFolder());
            const auto maximum = parseLeadingInteger (defaultValue (SettingsKeys::maxBackups, {}));
            backupsBeforeSetUp = anyBackupIn (backups, lastBackupNumber (backups, maximum));
            setUpNow = Database::initialize() && initialize() && checkDbUpdate();
            return setUpNow;
        });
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
    return backupPrefix + juce::String (number) + ".bak";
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
    }

    // Asked again under the write lock: another process starting at the same moment
    // (a host loading two instances, or two hosts) may have made the table and its
    // first rows while this one waited for the lock. Its rows are the same defaults.
    if (began && !tableExists (settingsTable))
    {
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

    // A file of this version or a newer program's: nothing to do. Checked
    // before the loop, whose first target would overflow past INT_MAX.
    if (version >= currentSchemaVersion)
        return true;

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

    // The stored text itself, not readSetting's: a factor that is no number
    // is repaired below rather than only read as the default.
    const auto storedText =
        database.selectValue ("Value", settingsTable, "Name = ?", {}, { lastWindowScaleFactor });
    const auto stored =
        storedText == queryFailedMarker
            ? 1.0f
            : static_cast<float> (defaultValue (lastWindowScaleFactor, storedText).getDoubleValue());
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

    const auto valueFilePath = getValueFilePath();
    if (!juce::File::isAbsolutePath (valueFilePath) || !juce::File::isAbsolutePath (backupFolder) ||
        !juce::File::isAbsolutePath (path))
    {
        writeLog ("The data folder is not known; no backup written", context, {});
        return false;
    }

    const juce::File valueFile (valueFilePath);
    const juce::File folder (backupFolder);
    const auto last = lastBackupNumber (folder, maximum);
    const auto number = last >= maximum || last < 1 ? 1 : last + 1;
    const auto target = folder.getChildFile (backupFileName (number));

    // A file without the Settings table holds nothing of the user's: it was
    // created just now (the first start), or it had lost its tables and start-up
    // is about to set it up afresh with defaults; the same holds for a file that
    // this connection has just set up whole. There is nothing in it worth a
    // backup, and its copy must neither take the place of a backup that may be
    // the only good one left nor stand as the newest backup before them: no
    // backup is written and the number stays as it is.
    if (setUpNow || !tableExists (settingsTable))
    {
        if (setUpNow ? foundWithoutTables : existedBeforeOpen())
            writeLog ("The database file '" + path +
                          "' was empty or had lost its tables; it is set up afresh with built-in defaults",
                      context, {});

        // Of a file set up just now only the backups that were there before count: a
        // backup another start took since then is a copy of what this one made.
        if (setUpNow ? backupsBeforeSetUp : anyBackupIn (folder, last))
            writeLog ("No backup of a database that holds no settings; the backups in '" +
                          folder.getFullPathName() + "' are kept",
                      context, {});

        return true;
    }

    // The number is staged first: a data folder that cannot take it cannot
    // take the database's journal either, and no backup is touched.
    platform::StagedFile stagedNumber (valueFile);
    if (!stagedNumber.writeText (valueOrZero (juce::String (number))))
    {
        writeLog ("Backup not written: cannot write '" + valueFile.getFullPathName() + "'", context, {});
        return false;
    }

    const bool wasOpened = opened;
    if (wasOpened && handle != nullptr)
        closeConnection();

    // Both files replace their old versions only once they are complete and
    // on the disk: a full disk leaves the old backup and the old number.
    platform::StagedFile stagedBackup (target);
    const bool copied = stagedBackup.writeContentOf (juce::File (path)) && stagedBackup.commit();
    const bool numbered = copied && stagedNumber.commit();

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

    // The backup is there; the next start finds its number from the backup
    // folder instead (lastBackupNumber), so the rotation goes on.
    if (!numbered)
        writeLog ("Backup written but its number not kept: cannot write '" + valueFile.getFullPathName() +
                      "'",
                  context, {});

    return true;
}

int DatabaseVarnix::lastBackupNumber (const juce::File& backupFolder, int maximum)
{
    const auto stored = readValueFile();

    if (juce::CharacterFunctions::isDigit (stored.trimStart()[0]))
    {
        const auto number = parseLeadingInteger (stored);
        if (number >= 1 && number <= maximum)
            return number;
    }

    // No usable value file (missing, damaged, a folder in its place, or a
    // number outside the rotation): the newest backup of the rotation tells
    // where it stands, so that it goes on instead of overwriting backup 1 at
    // every start.
    int newest = 0;
    juce::Time newestTime;
    const juce::String prefix (backupPrefix);

    for (const auto& entry :
         juce::RangedDirectoryIterator (backupFolder, false, prefix + "*.bak", juce::File::findFiles))
    {
        const auto digits =
            entry.getFile().getFileNameWithoutExtension().fromFirstOccurrenceOf (prefix, false, false);
        if (digits.isEmpty() || !digits.containsOnly ("0123456789") || digits[0] == '0' ||
            digits.length() > 10)
            continue;

        const auto number = parseLeadingInteger (digits);
        if (number < 1 || number > maximum)
            continue;

        const auto time = entry.getModificationTime();
        if (newest == 0 || time > newestTime || (time == newestTime && number > newest))
        {
            newest = number;
            newestTime = time;
        }
    }

    return newest;
}

//==============================================================================
juce::String DatabaseVarnix::readSetting (const juce::String& key, Database& database)
{
    ValueQuery record (database);
    database.select (record, "Value", settingsTable, "Name = ?", {}, { key });

    auto stored = record.ok ? record.value : juce::String();

    if (stored.isNotEmpty())
    {
        const auto* info = findSettingsKey (getEdition(), key);

        if (info != nullptr && !isOfSettingKind (*info, stored))
        {
            // Once per process: every instance's start reads it again.
            writeLogOnce (key + "=" + juce::String::toHexString (stored.hashCode64()),
                          "Setting " + key + " holds '" + printableExcerpt (stored) + "', which is not " +
                              describeKind (*info) + "; it reads as its built-in default",
                          "DatabaseVarnix.readSetting");
            stored.clear();
        }
    }

    return defaultValue (key, stored);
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
