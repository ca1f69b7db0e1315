#pragma once

#include <juce_core/juce_core.h>

/** The per-user data folder tree: application-data folder / company /
    application name, with "log", "asset", "data", "theme", "help",
    "data/backup" and "download" below it.

    All values are process-wide and shared by every plug-in instance in the
    process. Start-up writes them (every instance writes the same values
    again); afterwards they are only read, from any thread. Each accessor
    returns a copy taken under a lock, so a reader never sees a half-written
    text. Paths are empty until start-up has set them. */
class Environment
{
public:
    Environment() = delete;

    /** Resolves the base folder from the application-data folder and the
        application identity, creates it when missing and records whether it
        exists now. */
    static void initialiseBaseFolder();

    /** Makes the folder the base folder and records whether it is a full path
        that exists. The installer names the folder itself, and may do so more
        than once, instead of taking it from the application identity. */
    static void setBaseFolder (const juce::String& folder);

    /** Forms every folder path and the database file path from the base
        folder; does nothing while the base folder is not valid. Touches no
        file. */
    static void setupFolderPaths (const juce::String& databaseFileName);

    /** Makes sure every folder of the tree exists, creating what is missing,
        and stops at the first folder that cannot be created (recorded in
        lastErrorText and lastErrorContext). */
    static bool checkFilesAndDirectories();

    /** True when the path exists (as a folder or a file), else whether the
        folder and its missing parents could be created. */
    static bool ensureFolder (const juce::String& folder);

    static juce::String getDatabaseFile();

    static juce::String baseFolder();
    static bool baseFolderValid();
    static juce::String logFolder();
    static juce::String assetFolder();
    static juce::String themeFolder();
    static juce::String helpFolder();
    static juce::String dataFolder();
    static juce::String downloadFolder();
    static juce::String backupFolder();
    static juce::String lastErrorText();
    static juce::String lastErrorContext();

    /** Clears every value back to its state at load. For tests only: a host
        process never clears the paths. */
    static void resetForTesting();
};

/** Name of the value file in the data folder that holds the number of the
    last database backup. */
inline constexpr const char* lastBackupNumberKey = "last_backup_no";

/** The value file's full path; empty while the data folder is unknown. */
juce::String getValueFilePath();

/** The stored number as text, "0" when there is none. */
juce::String readValueFile();

/** The text, or "0" when it is empty. */
juce::String valueOrZero (const juce::String& text);
