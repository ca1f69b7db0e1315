#pragma once

#include "StorageTestSupport.h"

#include "storage/Database.h"

namespace storagetest
{
/** Runs a statement of the test's own set-up, which must succeed. */
inline bool run (Database& db, const juce::String& sql)
{
    const bool ok = db.execute (sql, nullptr, nullptr);
    EXPECT_TRUE (ok) << sql << ": " << db.getLastError();
    return ok;
}

/** A database file in a fresh data tree; the log folder is known, so the
    log lines that database failures write can be read back. */
class DatabaseTest : public StorageTest
{
protected:
    DatabaseTest()
    {
        EXPECT_TRUE (startUp());
        databaseFile = juce::File (Environment::getDatabaseFile());
    }

    /** The log lines without their time stamp and version tag:
        "++|message (context)". */
    static juce::StringArray logEntries()
    {
        juce::StringArray entries;
        for (const auto& line : logLines())
            entries.add (line.fromFirstOccurrenceOf ("|", false, false).fromFirstOccurrenceOf ("|", false, false));
        return entries;
    }

    juce::File databaseFile;
};
} // namespace storagetest
