#pragma once

#include "storage/Database.h"

#include <functional>
#include <map>

/** The one lock around every open, use and close of the product database.
    Process-wide and recursive: every plug-in instance in the host process
    shares it, and the thread that holds it may take it again. Take it with a
    juce::ScopedLock before constructing a DatabaseVarnix and keep it until
    the object is gone. Other processes (another host, the installer) are
    kept apart only by SQLite's own file locking. */
extern juce::CriticalSection databaseLock;

/** The product database: global settings, MIDI target devices and their
    parameters, and the MIDI mappings, in one SQLite file shared by the
    Max for Live edition and the installer (the stand-alone edition keeps a
    file of the same schema in its own folder tree).

    No connection stays open: hold databaseLock, construct, use, destroy.
    Construction never fails; test isOpen() before querying. */
class DatabaseVarnix : public Database
{
public:
    /** The newest schema version; kept in the setting db_version. */
    static constexpr int currentSchemaVersion = 3;

    static constexpr const char* settingsTable = "Settings";
    static constexpr const char* devicesTable = "MidiTargetDevices";
    static constexpr const char* parametersTable = "MidiTargetParameters";
    static constexpr const char* mappingsTable = "Mappings";

    /** The column texts appended to "create table if not exists " and the
        table name. Existing files were made by them, so they stay exactly
        as they are, down to the blank after "DeviceId int". */
    static constexpr const char* settingsColumns = " (Name varchar(50) primary key, Value text null);";
    static constexpr const char* devicesColumns =
        " (DeviceId int primary key, DeviceName varchar(50) not null, DeviceType int not null, "
        "ParameterType int not null);";
    static constexpr const char* parametersColumns =
        " (DeviceId int , ParameterId int not null, ParameterName varchar(50) null, ParameterType int not "
        "null, "
        "primary key (DeviceId, ParameterId));";
    static constexpr const char* mappingsColumns =
        " (FunctionId int, Note varchar(50) null, Controller varchar(50) null, KeyboardKey varchar(50) null, "
        "ControllerType int, primary key (FunctionId));";

    /** An upgrade step: brings the connection's schema to one version and
        commits; false leaves the version where it was. */
    using UpgradeStep = std::function<bool (Database&)>;

    /** How the constructor treats a file that holds no settings yet. */
    enum class FirstSetUp
    {
        /** Only the health-check table is made (as by every Database); the product
            tables come from initialize() and checkDbUpdate(). */
        healthCheckOnly,

        /** The file is set up whole, at the current schema, in one exclusive
            transaction: the health-check table, the product tables with their first
            rows and the upgrades. Other connections see it without tables or whole;
            one that comes while another sets it up waits for it and then uses it. The
            start-up of an instance and the installer open the file so: several of them
            may meet on a new data folder. */
        whole
    };

    explicit DatabaseVarnix (const juce::String& databasePath,
                             FirstSetUp firstSetUp = FirstSetUp::healthCheckOnly);
    ~DatabaseVarnix();

    /** Creates whatever product tables are missing; a new Settings table
        gets its first rows. All in one transaction: a failure leaves
        nothing of this call behind, is logged and gives false. */
    bool initialize();

    /** Runs the upgrade steps from the stored db_version up to the current
        version, stopping at the first that fails (logged, false). */
    bool checkDbUpdate();

    /** Checks the file's integrity and copies it to the next rotating
        backup "Varnix_<n>.bak" in the folder, n running from 1 to
        max_backups; the value file "last_backup_no.val" remembers n. The
        connection is closed for the copy and opened again afterwards.

        True when the database may be used: it passed its check and was
        backed up, or it held no settings when this connection found it (new,
        emptied or stripped of its tables) and so has nothing worth a backup:
        none is written and the backups and the number stay as they are
        (logged when the file had lost its tables, not when it was new or
        another start was making it). False, logged, when the check failed or
        no backup could be written.

        The backup and the number are staged beside their targets and
        renamed into place once complete and on the disk, so a full disk or
        an unwritable folder leaves the old backup and the old number as
        they were. A number that cannot be kept (a folder in place of the
        value file) is logged; the next start then continues the rotation
        from the newest backup in the folder. */
    bool createBackup (const juce::String& backupFolder);

    /** The number of the newest backup: the value file's when it holds one
        within 1..maximum, else that of the most recently written
        "Varnix_<n>.bak" in the folder with n within 1..maximum, else 0. */
    static int lastBackupNumber (const juce::File& backupFolder, int maximum);

    /** The upgrade steps, run only through upgradeSteps. */
    static bool updateToV2 (Database& database);
    static bool updateToV3 (Database& database);

    /** The stored value of a key, or its built-in default when the row is
        missing, the value is empty or NULL, the query fails, or the value is
        not of the key's kind (see SettingsKeyInfo; logged once per process for each
        stored value). */
    static juce::String readSetting (const juce::String& key, Database& database);

    /** Stores the value under the key, inserting or updating its one row;
        true only when the value is stored. Not logged. */
    static bool writeSetting (const juce::String& key, const juce::String& value, Database& database);

    /** The stored value when it is not empty, else the key's built-in default
        in the edition of the process identity, else the empty text. Touches
        no database. */
    static juce::String defaultValue (const juce::String& key, const juce::String& storedValue);

    /** COUNT and MAX of a column of MidiTargetDevices as text, or "~~~" when
        the query fails. The condition is pasted as it is: values belong in
        the bound-values form, as "?". */
    juce::String selectDeviceCount (const juce::String& column, const juce::String& condition,
                                    const BoundValues& values = {});
    juce::String selectDeviceMax (const juce::String& column, const juce::String& condition,
                                  const BoundValues& values = {});

    /** The file name of backup number n: "Varnix_<n>.bak". */
    static juce::String backupFileName (int number);

    /** "create table if not exists " + table + columns. */
    static juce::String createTableStatement (const char* table, const char* columns);

    const std::map<int, UpgradeStep>& getUpgradeSteps() const noexcept { return upgradeSteps; }

private:
    void setUpWhole();

    std::map<int, UpgradeStep> upgradeSteps;
    bool setUpNow = false;           // the constructor set the file up (FirstSetUp::whole)
    bool foundWithoutTables = false; // ... finding a file that had held tables
    bool backupsBeforeSetUp = false; // ... while the backup folder held backups
};
