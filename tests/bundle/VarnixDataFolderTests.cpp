// What loading Varnix.vst3 in a host leaves in the user's data folder: the
// folder tree, the product database with its first rows and a rotating backup,
// read back the way a user (or the installer) would find them. A host may build
// more than one instance while it loads a bundle (JUCE's hosting describes the
// plug-in with one and plays with another); every instance's start-up makes a
// backup, so the tests count instances rather than host runs.
#include "HostRunner.h"

#include "support/ProcessesTogether.h"

#include <sqlite3.h>

#include <fcntl.h>
#include <unistd.h>

using namespace bundletest;

namespace
{
std::vector<std::string> selectColumn (const juce::File& database, const char* sql, const char* parameter = nullptr)
{
    std::vector<std::string> values;
    sqlite3* db = nullptr;

    if (sqlite3_open_v2 (database.getFullPathName().toRawUTF8(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK)
    {
        sqlite3_stmt* statement = nullptr;

        if (sqlite3_prepare_v2 (db, sql, -1, &statement, nullptr) == SQLITE_OK
            && (parameter == nullptr || sqlite3_bind_text (statement, 1, parameter, -1, SQLITE_TRANSIENT) == SQLITE_OK))
        {
            while (sqlite3_step (statement) == SQLITE_ROW)
            {
                auto* text = sqlite3_column_text (statement, 0);
                values.emplace_back (text != nullptr ? reinterpret_cast<const char*> (text) : "");
            }
        }

        sqlite3_finalize (statement);
    }

    sqlite3_close (db);
    return values;
}

/** The tables of a file in name order and the answer of SQLite's integrity check. */
std::vector<std::string> tablesAndIntegrityOf (const juce::File& file)
{
    auto found = selectColumn (file, "SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name");
    for (const auto& answer : selectColumn (file, "PRAGMA integrity_check"))
        found.push_back ("integrity=" + answer);
    return found;
}

std::string joined (const std::vector<std::string>& texts)
{
    std::string line;
    for (const auto& text : texts)
        line += text + " ";
    return line;
}

/** Runs the host with `--info` on the bundle in `count` processes started together.
    True when every host ended well. */
bool loadInHostsAtOnce (const char* bundle, int count)
{
    // Only calls that are safe in the child of a process with threads.
    const auto host = [bundle]
    {
        ::dup2 (::open ("/dev/null", O_WRONLY), STDOUT_FILENO);
        const char* arguments[] = { VARNIX_HOST_PATH, bundle, "--info", nullptr };
        ::execv (VARNIX_HOST_PATH, const_cast<char* const*> (arguments));
        ::_exit (121);
    };

    return varnix::test::runProcessesTogether (count, host);
}

std::string settingOf (const juce::File& database, const std::string& key)
{
    auto values = selectColumn (database, "SELECT Value FROM Settings WHERE Name = ?", key.c_str());
    return values.size() == 1 ? values.front() : "<" + std::to_string (values.size()) + " rows>";
}
} // namespace

TEST (VarnixDataFolder, FirstLoadCreatesTheDatabaseAndBacksUpOnlyWhatAStartLeft)
{
    ScopedDataRoot dataRoot;
    auto result = runHost (VARNIX_BUNDLE_VARNIX, { "--info" });
    ASSERT_EQ (result.exitCode, 0) << result.output;

    const auto base = dataRoot.getFolder().getChildFile ("Morvelquintas").getChildFile ("Varnix");
    for (auto* folder : { "log", "asset", "data", "theme", "help", "data/backup", "download" })
        EXPECT_TRUE (base.getChildFile (folder).isDirectory()) << folder;

    const auto database = base.getChildFile ("data").getChildFile ("varnix.db");
    ASSERT_TRUE (database.existsAsFile());

    const auto tables = selectColumn (database, "SELECT name FROM sqlite_master WHERE type = 'table'");
    for (auto* table : { "Settings", "MidiTargetDevices", "MidiTargetParameters", "Mappings" })
        EXPECT_NE (std::find (tables.begin(), tables.end(), table), tables.end()) << table;
    EXPECT_EQ (tables.size(), 5u) << "the four product tables and the health-check table";

    const std::pair<const char*, const char*> firstRows[] = {
        { "db_version", "3" },          { "current_theme", "Default" },
        { "last_window_bounds", "0 0 1092 800" }, { "last_window_scalefactor", "1" },
        { "max_backups", "10" },        { "instant_pattern_save", "1" },
    };
    for (auto& [key, value] : firstRows)
        EXPECT_EQ (settingOf (database, key), value) << key;

    // JUCE's VST3 hosting builds two instances in one run: one while it lists the bundle
    // (it counts the plug-in's buses) and one to play. The first start found no database,
    // made it and backed nothing up; the second backed up what the first had made, whole.
    // The value file sits in the data folder and names the newest backup.
    const auto valueFile = base.getChildFile ("data").getChildFile ("last_backup_no.val");
    EXPECT_EQ (valueFile.loadFileAsString(), "1");
    const auto backups = base.getChildFile ("data/backup").findChildFiles (juce::File::findFiles, false, "*");
    ASSERT_EQ (backups.size(), 1);
    EXPECT_EQ (backups[0].getFileName(), "Varnix_1.bak");
    EXPECT_EQ (selectColumn (backups[0], "SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name"),
               selectColumn (database, "SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name"));
    EXPECT_EQ (settingOf (backups[0], "db_version"), "3");

    // A start-up that went well reports nothing, so there is no log yet.
    EXPECT_FALSE (base.getChildFile ("log").getChildFile ("varnix.log").existsAsFile());
}

TEST (VarnixDataFolder, EveryStartUpMakesTheNextBackupAndTheNumbersWrapAfterTen)
{
    ScopedDataRoot dataRoot;
    const auto data = dataRoot.getFolder().getChildFile ("Morvelquintas/Varnix/data");
    const auto newestBackup = [&] { return data.getChildFile ("last_backup_no.val").loadFileAsString().trim().getIntValue(); };

    // Every start but the very first backs up the file (a missing value file reads as 0).
    ASSERT_EQ (runHost (VARNIX_BUNDLE_VARNIX, { "--info" }).exitCode, 0);
    const int instancesPerRun = newestBackup() + 1;
    ASSERT_GE (instancesPerRun, 1);

    for (int run = 2; run <= 12; ++run)
    {
        ASSERT_EQ (runHost (VARNIX_BUNDLE_VARNIX, { "--info" }).exitCode, 0);

        const int startUps = run * instancesPerRun;
        const int expected = (startUps - 2) % 10 + 1;
        EXPECT_EQ (newestBackup(), expected) << "run " << run;
        EXPECT_TRUE (data.getChildFile ("backup/Varnix_" + juce::String (expected) + ".bak").existsAsFile())
            << "run " << run;
    }

    for (int n = 1; n <= 10; ++n)
        EXPECT_TRUE (data.getChildFile ("backup/Varnix_" + juce::String (n) + ".bak").existsAsFile()) << n;
    EXPECT_FALSE (data.getChildFile ("backup/Varnix_11.bak").exists());
}

TEST (VarnixDataFolder, HostsLoadingBothEditionsTogetherOnANewDataFolderLeaveOneWholeDatabase)
{
    // A host that runs each plug-in in a process of its own opens a project with several
    // instances for the first time: every start finds the data folder empty.
    constexpr int rounds = 3;

    for (const auto& [bundle, folder] :
         { std::pair { VARNIX_BUNDLE_VARNIX, "Varnix" }, std::pair { VARNIX_BUNDLE_VARNIXVST, "VarnixVST" } })
        for (const int processes : { 3, 6 })
            for (int round = 0; round < rounds; ++round)
            {
                SCOPED_TRACE (std::string (folder) + ", " + std::to_string (processes) + " hosts, round " +
                              std::to_string (round));
                ScopedDataRoot dataRoot;
                EXPECT_TRUE (loadInHostsAtOnce (bundle, processes)) << "a host failed";

                const auto base = dataRoot.getFolder().getChildFile ("Morvelquintas").getChildFile (folder);
                const auto log = base.getChildFile ("log/varnix.log");
                EXPECT_FALSE (log.exists()) << log.loadFileAsString();

                const std::vector<std::string> whole {
                    "Mappings", "MidiTargetDevices", "MidiTargetParameters",
                    "Settings", "_health_check",     "integrity=ok"
                };
                EXPECT_EQ (tablesAndIntegrityOf (base.getChildFile ("data/varnix.db")), whole);
                EXPECT_EQ (settingOf (base.getChildFile ("data/varnix.db"), "db_version"), "3");

                // Two starts per host, the very first backing nothing up; starts may share a number.
                const auto backups =
                    base.getChildFile ("data/backup").findChildFiles (juce::File::findFiles, false, "*");
                EXPECT_FALSE (backups.isEmpty());
                EXPECT_LT (backups.size(), 2 * processes);
                for (const auto& backup : backups)
                    EXPECT_EQ (tablesAndIntegrityOf (backup), whole)
                        << backup.getFileName() << ": " << joined (tablesAndIntegrityOf (backup));
            }
}
