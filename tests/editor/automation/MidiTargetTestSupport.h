#pragma once

#include "gui/GuiTestSupport.h"
#include "widgets/LookAndFeelBase.h"
#include "storage/DatabaseVarnix.h"
#include "storage/Environment.h"
#include "storage/MidiTargets.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace varnix::test
{
/** Runs a statement on the product database; it must succeed. */
inline void execOnProductDatabase (const juce::String& sql)
{
    const juce::ScopedLock lock (databaseLock);
    Database db (Environment::getDatabaseFile());
    ASSERT_TRUE (db.execute (sql, nullptr, nullptr)) << sql << ": " << db.getLastError();
}

/** Inserts MIDI target devices with the given ids and names. */
inline void addMidiTargetDevices (const std::vector<std::pair<int, juce::String>>& devices)
{
    for (const auto& [id, name] : devices)
    {
        const juce::ScopedLock lock (databaseLock);
        Database db (Environment::getDatabaseFile());
        Database::Query insert ("INSERT INTO MidiTargetDevices VALUES (?, ?, 0, 0)", db, { id, name });
        ASSERT_TRUE (insert.ok) << insert.error;
    }
}

/** A processor in a data root of its own, whose product database the test fills with
    MIDI target devices and controller names through plain SQL. */
class MidiTargetTest : public GuiProcessorTest
{
protected:
    MidiTargetTest() { makeProcessor(); }

    Theme& theme() { return processor->getTheme(); }
    SkinDrawables& skin() { return processor->getSkinDrawables(); }
    juce::LookAndFeel& lookAndFeel() { return processor->getLookAndFeelBase(); }

    static void exec (const juce::String& sql) { execOnProductDatabase (sql); }
    static void addDevices (const std::vector<std::pair<int, juce::String>>& devices) { addMidiTargetDevices (devices); }

    static void nameController (int device, int controller, const juce::String& name)
    {
        ASSERT_TRUE (midiTargets::storeParameterName (device, controller, name));
    }
};
} // namespace varnix::test
