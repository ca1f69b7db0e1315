// The state bridge on its own: a config, a keyboard and a recording outlet, no
// processor.

#include "processor/StateBridge.h"

#include "state/AppSettings.h"
#include "state/StateIdentifiers.h"

#include <gtest/gtest.h>

using namespace varnix;

namespace
{
// Stands in for the device and the player. Each call but a pattern edit becomes one line of text,
// in the order it came, so a test can compare the whole list at once and see a missing, extra or
// reordered call.
struct RecordingOutlet final : StateBridge::Outlet
{
    void sendDeviceValue (const juce::String& command, int value) override
    {
        calls.add ("value " + command + " " + juce::String (value));
    }
    void storeDevicePreset (const juce::String& name, int index, int value, int base) override
    {
        calls.add ("preset " + name + " " + juce::String (index) + " " + juce::String (value) + " " + juce::String (base));
    }
    // The text overload records no base, so its line has one field fewer than that of the numeric
    // overload.
    void storeDevicePreset (const juce::String& name, int index, const juce::String& text) override
    {
        calls.add ("preset " + name + " " + juce::String (index) + " " + text);
    }
    void sendAutomationMode (int track, int mode) override
    {
        calls.add ("automationmode " + juce::String (track) + " " + juce::String (mode));
    }
    void midiModeEdited() override { calls.add ("midimode edited"); }
    void midiThruEdited() override { calls.add ("midithru edited"); }
    // Counted apart from the calls, so an empty call list says nothing about pattern edits; tests
    // check both.
    void patternEdited() override { ++patternEdits; }
    void mappingInfoChanged (int track) override { calls.add ("mappinginfo " + juce::String (track)); }
    bool isSequencerPlaying() const noexcept override { return playing; }

    juce::StringArray calls;
    int patternEdits = 0;
    bool playing = false;
};

// Gives each test a seeded bridge whose MIDI settings the keyboard has already taken up, with the
// calls made on the way forgotten. Edit tracking is left off: a test that counts pattern edits has
// to call startTrackingEdits itself.
struct StateBridgeTest : ::testing::Test
{
    StateBridgeTest()
    {
        bridge.seed();
        bridge.applyMidiSettings();
        keyboard.applyPendingChanges();
        outlet.calls.clear();
    }

    SequencerConfig config;
    KeyboardState keyboard;
    RecordingOutlet outlet;
    // Declared last because it is built from the three members above; it is therefore also
    // destroyed before them.
    StateBridge bridge { config, keyboard, outlet };
};

TEST_F (StateBridgeTest, APropertyChangeWritesItsEngineCellAndCountsAsAnEditOnlyAfterStartUp)
{
    const auto& velocity = familyMember (Family::stepVelocity, 5);

    // Tracking has not started here, so the value reaches the engine while the edit count stays at
    // 0.
    bridge.getTree().setProperty (velocity, 99, nullptr);
    EXPECT_EQ ((int)config.steps[5].velocity, 99);
    EXPECT_EQ (outlet.patternEdits, 0);

    bridge.startTrackingEdits();
    bridge.getTree().setProperty (velocity, 12, nullptr);
    EXPECT_EQ ((int)config.steps[5].velocity, 12);
    EXPECT_EQ (outlet.patternEdits, 1);
}

TEST_F (StateBridgeTest, MuteReachesEngineDeviceAndThePartialMutesWithoutRunningTheirHandlers)
{
    bridge.getTree().setProperty (StateIds::mute, true, nullptr);

    // One property write has to show up in three engine cells and in the two partial mutes'
    // properties, so both sides are checked.
    EXPECT_EQ ((int)config.mute, 1);
    EXPECT_EQ ((int)config.muteNotes, 1);
    EXPECT_EQ ((int)config.muteAutomation, 1);
    EXPECT_TRUE ((bool)bridge.getProperty (StateIds::muteNote));
    EXPECT_TRUE ((bool)bridge.getProperty (StateIds::muteAutomation));
    // One preset each, from the mute itself: the partial mutes' own handler did not run.
    EXPECT_EQ (outlet.calls.joinIntoString (", "),
               juce::String ("value mute 1, preset mute-notes 108 1 0, preset mute-automation 108 1 0"));
}

TEST_F (StateBridgeTest, MidiSettingsAndAutomationTargetsGoToTheOutlet)
{
    bridge.getTree().setProperty (StateIds::arpMode, 3, nullptr);
    // Read first and then inverted, so the write is a real change whatever the seeded default is;
    // a ValueTree does not notify its listeners of an equal value.
    const bool thruCc = (bool)bridge.getProperty (StateIds::midiThruCc);
    bridge.getTree().setProperty (StateIds::midiThruCc, !thruCc, nullptr);
    // Track numbers start at 1 in the tree and at 0 in the engine and the outlet: member 3 is
    // automationTargets[2] and "automationmode 2 1".
    bridge.getTree().setProperty (familyMember (Family::automationMode, 3), 1, nullptr);

    keyboard.applyPendingChanges();
    EXPECT_EQ (keyboard.getArpMode(), 3);
    EXPECT_EQ (bridge.getMidiThru().kinds[4], thruCc ? 0 : 1);
    EXPECT_EQ ((int)config.automationTargets[2].mode, 1);
    EXPECT_EQ (outlet.calls.joinIntoString (", "), juce::StringArray ({ "midimode edited", "midithru edited", "preset automation-mode 2 1 100",
                                                  "automationmode 2 1", "mappinginfo 2" }).joinIntoString (", "));
}

TEST_F (StateBridgeTest, RefreshWritesTheEngineIntoTheTreeWithoutHearingIt)
{
    // Tracking is on so that the zero edits expected below come from the refresh being kept quiet,
    // not from counting being off.
    bridge.startTrackingEdits();
    config.steps[9].velocity.set (33);
    config.rootNote.set (5);
    config.patternNumber.set (4);

    bridge.refreshFromEngine();

    EXPECT_EQ ((int)bridge.getProperty (familyMember (Family::stepVelocity, 9)), 33);
    EXPECT_EQ ((int)bridge.getProperty (StateIds::rootNote), 5);
    EXPECT_EQ ((int)bridge.getProperty (StateIds::patternNo), 4);
    EXPECT_FALSE (bridge.isLoadingPattern());
    EXPECT_EQ (outlet.patternEdits, 0);
    EXPECT_TRUE (outlet.calls.isEmpty());
}

TEST_F (StateBridgeTest, QuietWritesReachOtherListenersButNotTheEngine)
{
    // A second listener on the same tree, which shows that a quiet write is still announced to
    // others than the bridge.
    struct Counter : juce::ValueTree::Listener
    {
        void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override { ++count; }
        int count = 0;
    } counter;

    bridge.getTree().addListener (&counter);
    const int before = config.steps[2].velocity.get();
    // Adding 7 makes the value differ from the present one; an equal value would notify nobody and
    // the count would stay at 0.
    bridge.setQuietly (familyMember (Family::stepVelocity, 2), before + 7);
    // The tree keeps only a pointer to the listener and outlives this local object, so it has to
    // be removed before the test ends.
    bridge.getTree().removeListener (&counter);

    EXPECT_EQ (counter.count, 1);
    EXPECT_EQ ((int)config.steps[2].velocity, before);
}

TEST_F (StateBridgeTest, AStoppedPlayerIsToldToResendAChangedRestValue)
{
    auto& track = config.automationTracks[0];
    // 40 stands for a value already sent. With the player stopped, changing the rest value from
    // the tree resets it to -1; member 1 of the family is automationTracks[0].
    track.lastSentValue.set (40);

    bridge.getTree().setProperty (familyMember (Family::trackDefaultValue, 1), 70, nullptr);
    EXPECT_EQ ((int)track.lastSentValue, -1);

    track.lastSentValue.set (40);
    outlet.playing = true;
    // 71 rather than 70 again, so the property really changes and the unchanged 40 is due to the
    // playing state alone.
    bridge.getTree().setProperty (familyMember (Family::trackDefaultValue, 1), 71, nullptr);
    EXPECT_EQ ((int)track.lastSentValue, 40);
}
} // namespace

// The MIDI play dialog's range labels store their text ("+5", "-12", "0") in the tree. Every
// reader of the two ranges takes such a text as the signed number it shows: the property
// handler, the settings applied after a state restore and the values stored in the device.
TEST_F (StateBridgeTest, SignedRangeTextsReadAsTheirNumberEverywhere)
{
    struct Row
    {
        const char* text;
        int expected;
    };
    // Covers both signs, zero, a leading space and a text without a number, which reads as 0.
    const Row rows[] = { { "+5", 5 }, { "-12", -12 }, { "0", 0 }, { "+24", 24 }, { " +7", 7 }, { "abc", 0 } };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.text);
        // The same bridge serves all rows, and each text differs from the one before, so every
        // later row is a change that the handler hears.
        bridge.getTree().setProperty (StateIds::pitchbendUpRange, juce::String (row.text), nullptr);
        bridge.getTree().setProperty (StateIds::pitchbendDownRange, juce::String (row.text), nullptr);
        keyboard.applyPendingChanges();
        EXPECT_EQ (keyboard.getBendUpRange(), row.expected);
        EXPECT_EQ (keyboard.getBendDownRange(), row.expected);

        const auto stored = bridge.getMidiModeValues();
        EXPECT_EQ (stored[7], row.expected); // up range, in the device's order
        EXPECT_EQ (stored[8], row.expected); // down range

        // A restore applies the tree again: the texts must not fall back to 0.
        keyboard.setPitchBendUpRange (99);
        keyboard.setPitchBendDownRange (99);
        // The 99s, which match no row, are taken up first. The ranges checked below can then only
        // come from applyMidiSettings reading the texts in the tree.
        keyboard.applyPendingChanges();
        bridge.applyMidiSettings();
        keyboard.applyPendingChanges();
        EXPECT_EQ (keyboard.getBendUpRange(), row.expected);
        EXPECT_EQ (keyboard.getBendDownRange(), row.expected);
    }
}
