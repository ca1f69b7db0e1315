#pragma once

#include "gui/GuiTestSupport.h"
#include "state/AppSettings.h"
#include "storage/Database.h"
#include "storage/DatabaseVarnix.h"
#include "storage/Environment.h"
#include "widgets/ScaleFactorHandler.h"
#include "widgets/UIMessageBox.h"

#include <utility>
#include <vector>

namespace varnix::test
{
/** Presses a message box's button as the mouse does (the box answers on release). */
inline void pressBoxButton (UIMessageBox& box, int index)
{
    auto* button = box.getButton (index);
    ASSERT_NE (button, nullptr);
    ASSERT_TRUE (button->onMouseUp != nullptr);
    button->onMouseUp (makeMouseEvent (*button, { 2.0f, 2.0f }));
}

/** Records what the settings dialog's zoom buttons ask for. */
struct ScaleRecorder : public ScaleFactorHandler
{
    void scaleFactorChanged (float factor) override { requests.push_back (factor); }
    std::vector<float> requests;
};

/** A processor in its own data root, the editor-sized parent the dialogs' message boxes
    open on, and the product database of that root with a log of every Settings write
    (an SQLite trigger, so the rows are what really reached the file, in order). */
class GlobalDialogTest : public GuiProcessorTest
{
protected:
    ~GlobalDialogTest() override
    {
        getAppSettings().resetToInitialValues();
        processor.reset();
    }

    VarnixAudioProcessor& start (Edition edition = Edition::maxForLive)
    {
        auto& p = makeProcessor (edition);
        p.getTheme().setScale (1.0f);
        context = std::make_unique<MessageBoxContext> (p.getTheme(), p.getSkinDrawables());
        context->setParent (&holder);
        return p;
    }

    juce::String databasePath() const { return Environment::getDatabaseFile(); }

    /** Runs SQL on a connection of its own; true when it worked. */
    bool runSql (const juce::String& sql)
    {
        const juce::ScopedLock lock (databaseLock);
        Database database (databasePath());
        return database.isOpen() && database.execute (sql, nullptr, nullptr);
    }

    /** Logs every insert and update of Settings from now on. */
    bool startWriteLog()
    {
        return runSql ("create table if not exists WriteLog (Seq integer primary key autoincrement, Name text, "
                       "Value text);"
                       "create trigger if not exists LogInsert after insert on Settings begin "
                       "insert into WriteLog (Name, Value) values (new.Name, new.Value); end;"
                       "create trigger if not exists LogUpdate after update on Settings begin "
                       "insert into WriteLog (Name, Value) values (new.Name, new.Value); end;");
    }

    /** Makes every write of the key fail. */
    bool failWritesOf (const juce::String& key)
    {
        const auto quoted = key.replace ("'", "''");
        return runSql ("create trigger FailInsert before insert on Settings when new.Name = '" + quoted +
                       "' begin select raise(abort, 'injected'); end;"
                       "create trigger FailUpdate before update on Settings when new.Name = '" + quoted +
                       "' begin select raise(abort, 'injected'); end;");
    }

    std::vector<std::pair<juce::String, juce::String>> writeLog()
    {
        struct Rows
        {
            std::vector<std::pair<juce::String, juce::String>> rows;
        } result;
        const juce::ScopedLock lock (databaseLock);
        Database database (databasePath());
        database.execute ("select Name, Value from WriteLog order by Seq;", [] (void* context, int, char** texts, char**)
                          {
                              static_cast<Rows*> (context)->rows.emplace_back (
                                  juce::String::fromUTF8 (texts[0] != nullptr ? texts[0] : ""),
                                  juce::String::fromUTF8 (texts[1] != nullptr ? texts[1] : ""));
                              return 0;
                          },
                          &result);
        return result.rows;
    }

    juce::String storedValue (const juce::String& key)
    {
        const juce::ScopedLock lock (databaseLock);
        Database database (databasePath());
        return database.selectValue ("Value", DatabaseVarnix::settingsTable, "Name = ?", {}, { SqlValue (key) });
    }

    /** The message box shown on the parent, null when none. */
    UIMessageBox* shownMessageBox()
    {
        for (auto* child : holder.getChildren())
            if (auto* box = dynamic_cast<UIMessageBox*> (child); box != nullptr && box->isVisible())
                return box;
        return nullptr;
    }

    TestDialogHolder holder;
    std::unique_ptr<MessageBoxContext> context;
    StatusBarHandler statusBar;
    ScaleRecorder scaleRecorder;
    int closeCount = 0;
    std::function<void()> countingClose()
    {
        return [this] { ++closeCount; };
    }
};
} // namespace varnix::test
