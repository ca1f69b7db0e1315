#pragma once
// Shared by the dialog tests: a processor in a temporary data root with its product
// database, the editor's message-box context, reading and forcing failures of the Settings
// table, and the process-wide defaults put back after each test.

#include "gui/GuiTestSupport.h"
#include "state/AppSettings.h"
#include "storage/DatabaseVarnix.h"
#include "storage/Environment.h"
#include "widgets/UIMessageBox.h"

#include <gtest/gtest.h>

#include <map>

namespace varnix::test
{
using SettingsRows = std::map<juce::String, juce::String>;

/** Every row of the Settings table, by key. */
inline SettingsRows readSettingsRows()
{
    SettingsRows rows;
    const juce::ScopedLock lock (databaseLock);
    DatabaseVarnix database (Environment::getDatabaseFile());
    Database::RowsQuery query ("SELECT Name, Value FROM Settings", database);
    EXPECT_TRUE (query.ok) << query.error;
    for (const auto& row : query.rows)
        rows[row.column0] = row.column1;
    return rows;
}

/** Runs statements on the product database (test set-up: deleting rows, adding triggers). */
inline void runSql (const juce::String& sql)
{
    const juce::ScopedLock lock (databaseLock);
    DatabaseVarnix database (Environment::getDatabaseFile());
    ASSERT_TRUE (database.isOpen());
    ASSERT_TRUE (database.execute (sql, nullptr, nullptr)) << database.getLastError() << "\n" << sql;
}

/** Makes every insert or update of the Settings row `key` fail with `message`. */
inline void blockSettingsKey (const juce::String& key, const juce::String& message)
{
    for (const char* when : { "INSERT", "UPDATE" })
        runSql (juce::String ("CREATE TRIGGER block_") + when + "_" + key + " BEFORE " + when
                + " ON Settings WHEN NEW.Name = '" + key + "' BEGIN SELECT RAISE(ABORT, '" + message + "'); END;");
}

/** The keys whose value differs between two snapshots (added, changed or removed). */
inline juce::StringArray changedKeys (const SettingsRows& before, const SettingsRows& after)
{
    juce::StringArray keys;
    for (const auto& [key, value] : after)
    {
        const auto found = before.find (key);
        if (found == before.end() || found->second != value)
            keys.add (key);
    }
    for (const auto& [key, value] : before)
        if (after.find (key) == after.end())
            keys.add (key);
    keys.sort (false);
    return keys;
}

/** A processor with its database, the editor-sized parent and the message-box context that
    the editor hands its dialogs. */
class DialogTest : public GuiProcessorTest
{
protected:
    DialogTest() { holder.setSize (1092, 800); }

    ~DialogTest() override
    {
        getAppSettings().resetToInitialValues();
    }

    VarnixAudioProcessor& makeDialogProcessor (Edition edition = Edition::maxForLive)
    {
        auto& p = makeProcessor (edition);
        context = std::make_unique<MessageBoxContext> (p.getTheme(), p.getSkinDrawables());
        context->setParent (&holder);
        return p;
    }

    /** The close callback a dialog gets: counts its calls. */
    std::function<void()> countingClose()
    {
        return [this] { ++closeCalls; };
    }

    /** The message box open over the parent, if any. */
    UIMessageBox* findMessageBox()
    {
        for (auto* child : holder.getChildren())
            if (auto* box = dynamic_cast<UIMessageBox*> (child))
                if (box->isVisible())
                    return box;
        return nullptr;
    }

    TestDialogHolder holder;
    std::unique_ptr<MessageBoxContext> context;
    int closeCalls = 0;
};
} // namespace varnix::test
