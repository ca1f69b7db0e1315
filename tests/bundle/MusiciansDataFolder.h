#pragma once

// A test fixture's data folder of a musician who has run the plug-in once and answered its
// first-start question (a fresh database asks "check for update?" at the first paint), for
// the tests that drive the editor in a host's window.

#include "HostRunner.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

template <typename Base> class MusiciansDataFolder : public Base
{
protected:
    ScopedDataRoot dataRoot;

    void SetUp() override
    {
        const auto first = runHost (VARNIX_BUNDLE_VARNIXVST, { "--info" });
        ASSERT_EQ (first.exitCode, 0) << first.output;
        setSetting ("asked_for_check_for_update", "0");
    }

    /** Stores a global setting as the plug-in's own settings dialog would. */
    void setSetting (const char* name, const char* value)
    {
        const auto database = dataRoot.getFolder().getChildFile ("Morvelquintas/VarnixVST/data/varnix.db");
        ASSERT_TRUE (database.existsAsFile());
        sqlite3* db = nullptr;
        ASSERT_EQ (sqlite3_open_v2 (database.getFullPathName().toRawUTF8(), &db, SQLITE_OPEN_READWRITE, nullptr),
                   SQLITE_OK);
        sqlite3_stmt* statement = nullptr;
        auto done = sqlite3_prepare_v2 (db, "INSERT OR REPLACE INTO Settings (Name, Value) VALUES (?1, ?2);", -1,
                                        &statement, nullptr);
        if (done == SQLITE_OK)
        {
            sqlite3_bind_text (statement, 1, name, -1, SQLITE_TRANSIENT);
            sqlite3_bind_text (statement, 2, value, -1, SQLITE_TRANSIENT);
            done = sqlite3_step (statement) == SQLITE_DONE ? SQLITE_OK : SQLITE_ERROR;
        }
        sqlite3_finalize (statement);
        sqlite3_close (db);
        ASSERT_EQ (done, SQLITE_OK);
    }
};
