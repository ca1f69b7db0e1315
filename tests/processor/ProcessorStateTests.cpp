/*
 * Checks what follows when a property of the processor's state tree changes: the engine's
 * SequencerConfig, the keyboard state, the edit stamps and the messages to the device. A test
 * makes a processor first, since set and get name no processor themselves, then writes a property
 * by its id and reads the result on the other side. Tests of outgoing traffic compare the whole
 * list in sent, so an extra, absent or reordered message fails. Stamp tests fix the clock with
 * ScopedTimeOverride and expect that exact time, or 0 where no stamp may be made.
 */
#include "ProcessorTestSupport.h"

#include "platform/Clock.h"
#include "state/AppSettings.h"
#include "state/DefaultValues.h"

using namespace varnix;
using namespace varnix::test;

namespace
{
using StateTest = ProcessorTest;

// Walks the slot table and compares each property's default in the tree, then in the engine after
// conversion to its stored form. A new pattern property therefore needs a table entry, a default
// and an engine field that agree.
TEST_F (StateTest, EveryPatternPropertyExistsWithItsDefaultAndTheEngineHoldsIt)
{
    auto& p = makeProcessor();
    const auto& tree = p.getStateTree();

    // The loop below can only judge entries that exist, so a table with too few cells would pass
    // it unnoticed. This count stops the test first.
    ASSERT_EQ (PatternSlotTable::get().size(), PatternBlock::numCells);

    for (const auto& [id, cell] : PatternSlotTable::get().entriesInKeyOrder())
    {
        SCOPED_TRACE (cellName (cell));
        ASSERT_TRUE (tree.hasProperty (id));
        EXPECT_EQ (tree.getProperty (id), p.getDefaultValue (id));

        const auto& info = PatternSlotTable::get().cell (cell);
        // A cell with no engine field has nothing to read back, and the pattern number is left out
        // of the engine comparison too. Both are still checked in the tree above.
        if (info.field == EngineField::none || info.field == EngineField::patternNumber)
            continue;

        // The engine took every default through the state listener.
        EXPECT_EQ (getCellValue (p.getSequencerConfig(), cell), toStoredForm (info.storedForm, p.getDefaultValue (id)));
    }

    // These read engine fields directly, without going through getCellValue, so they do not depend
    // on the table's own mapping of cells to fields.
    EXPECT_EQ ((int)p.getSequencerConfig().steps[7].velocity, getAppSettings().velocityDefault.get());
    EXPECT_EQ ((int)p.getSequencerConfig().rootNote, 24);
    EXPECT_EQ ((int)p.getSequencerConfig().reservedSectionValues[0], 2);
    EXPECT_EQ ((int)p.getSequencerConfig().automationTracks[3].defaultValue, -1); // no value reported by the device yet
}

// Compares seeded properties with the application settings where a setting supplies the value, and
// with fixed values elsewhere. The ids are part of the contract and must be spelled exactly as
// listed, including "quatisation-mode" and "midi-thru-modhweel".
TEST_F (StateTest, InstanceSettingsAreSeededWithoutTheEngine)
{
    auto& p = makeProcessor();
    const auto& settings = getAppSettings();

    struct Row
    {
        const char* id;
        juce::var expected;
    };

    const Row rows[] = {
        { "hold", false },
        { "mute", false },
        { "mute_note", false },
        { "mute_automation", false },
        { "transport-mode", settings.transportMode.get() },
        { "keyboard-mode", settings.keyboardMode.get() },
        { "quatisation-mode", settings.quantizationMode.get() },
        { "pitchbend-down-range", settings.pitchbendDownRange.get() },
        { "octave-random-mode", settings.octaveMovement.get() },
        { "midi-thru-channel16", settings.isMidiThruChannelOn (16) ? 1 : 0 },
        { "midi-thru-modhweel", 0 },
        { "tabmain", 0 },
        { "chordstep", 1 },
        { "changemode", 1 },
        { "highcontrastmode", false },
        { "automation-mode8", 0 },
        { "automation-midi-info1", juce::String() },
        { "2b16", 0 },
        { "2c1", 0 },
        { "automation-device-info8", juce::String() },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.id);
        // The check for existence comes first because an absent property reads as a void var,
        // which would give a less clear failure in the comparison.
        ASSERT_TRUE (p.getStateTree().hasProperty (juce::Identifier (row.id)));
        EXPECT_EQ (get (row.id), row.expected);
    }

    // Not through the listener: start-up itself brings the engine in line afterwards.
    EXPECT_EQ ((int)p.getSequencerConfig().quantisationMode, settings.quantizationMode.get());
    // No pattern edit stamped during start-up, even with an editor open.
    EXPECT_EQ (p.getEditStamps().patternEditTime.load(), 0);
}

// The number in the id is the index into steps: "1k5" writes steps[5], not steps[4].
TEST_F (StateTest, AStepVelocityReachesTheEngine)
{
    auto& p = makeProcessor();

    set ("1k5", 90);

    EXPECT_EQ ((int)p.getSequencerConfig().steps[5].velocity, 90);
    // The neighbours would show an index that is off by one. This works only while the default
    // velocity is something other than 90.
    EXPECT_NE ((int)p.getSequencerConfig().steps[4].velocity, 90);
    EXPECT_NE ((int)p.getSequencerConfig().steps[6].velocity, 90);
}

// Writes one property per row and reads the matching engine field through the row's own lambda, so
// a wrong mapping shows up as a wrong field.
TEST_F (StateTest, NamedAndFamilyPropertiesReachTheirEngineCells)
{
    auto& p = makeProcessor();

    struct Row
    {
        const char* id;
        juce::var value;
        std::function<int (const SequencerConfig&)> read;
        int expected;
    };

    // Step numbers index directly, while track, chord and reserved section numbers are lowered by
    // one. So "1f3_12" is steps[3].chord[11], and "1r3_7" is automationTracks[2].values[7]: track
    // 3 becomes 2, but step 7 stays 7.
    const Row rows[] = {
        { "notelength", 9, [] (auto& c) { return (int)c.noteLength; }, 9 },
        { "barcount", 4, [] (auto& c) { return (int)c.barCount; }, 4 },
        { "steplengthswing", 7, [] (auto& c) { return (int)c.sectionStepLength[5]; }, 7 },
        { "resetmodenoterepeat", 2, [] (auto& c) { return (int)c.sectionResetMode[7]; }, 2 },
        { "playmodepitch", 4, [] (auto& c) { return (int)c.sectionPlayMode[1]; }, 4 },
        { "lock", true, [] (auto& c) { return (int)c.lock; }, 1 },
        { "swingon", 1.0, [] (auto& c) { return (int)c.swingOn; }, 1 },
        { "transpose", -5, [] (auto& c) { return (int)c.transpose; }, -5 },
        { "nextpattern", 100, [] (auto& c) { return (int)c.nextPattern; }, 100 },
        { "noterepeatrangemax", 3, [] (auto& c) { return (int)c.noteRepeatRangeMax; }, 3 },
        { "octave-offset", 5, [] (auto& c) { return (int)c.octaveOffset; }, 5 },
        { "changemode", 2, [] (auto& c) { return (int)c.patternChangeMode; }, 2 },
        { "quatisation-mode", 3, [] (auto& c) { return (int)c.quantisationMode; }, 3 },
        { "arp-transport", 0, [] (auto& c) { return (int)c.arpTransport; }, 0 },
        { "previewStep", 6, [] (auto& c) { return (int)c.previewStep; }, 6 },
        { "previewPitch", 3, [] (auto& c) { return (int)c.previewPitch; }, 3 },
        { "hold", true, [] (auto& c) { return (int)c.hold; }, 1 },
        { "1a3", 7, [] (auto& c) { return (int)c.reservedSectionValues[2]; }, 7 },
        { "1b9", 2, [] (auto& c) { return (int)c.steps[9].onMode; }, 2 },
        { "2m16", true, [] (auto& c) { return (int)c.steps[16].onLock; }, 1 },
        { "1g2", -2, [] (auto& c) { return (int)c.steps[2].octave; }, -2 },
        { "2a4", false, [] (auto& c) { return (int)c.steps[4].scaleBound; }, 0 },
        { "2i7", 55, [] (auto& c) { return (int)c.onProbability[7]; }, 55 },
        { "1f3_12", 112, [] (auto& c) { return (int)c.steps[3].chord[11]; }, 112 },
        { "1q8", true, [] (auto& c) { return (int)c.automationTracks[7].enabled; }, 1 },
        { "1r3_7", 99, [] (auto& c) { return (int)c.automationTracks[2].values[7]; }, 99 },
        { "1s8_16", 2, [] (auto& c) { return (int)c.automationTracks[7].stepModes[16]; }, 2 },
        { "1v1", 12, [] (auto& c) { return (int)c.automationTracks[0].stepCount; }, 12 },
        { "2e5", 3, [] (auto& c) { return (int)c.automationTracks[4].noteLengthDenominator; }, 3 },
        { "automation-mode4", 1, [] (auto& c) { return (int)c.automationTargets[3].mode; }, 1 },
    };

    // The rows share one processor, so earlier values stay set while later rows run. Each row is
    // read straight after its own write; a new row must not depend on untouched defaults.
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.id);
        set (row.id, row.value);
        EXPECT_EQ (row.read (p.getSequencerConfig()), row.expected);
    }
}

// JUCE reports a removal as a property change, and the property then reads as a void var, which
// converts to 0. The engine therefore ends at 0 and does not keep the last value.
TEST_F (StateTest, RemovingAPropertyWritesZero)
{
    auto& p = makeProcessor();
    set ("swing", 40);
    // Proves that 40 arrived, so the 0 below must come from the removal and not from a write that
    // never happened.
    ASSERT_EQ ((int)p.getSequencerConfig().swing, 40);

    p.getStateTree().removeProperty (juce::Identifier ("swing"), nullptr);

    EXPECT_EQ ((int)p.getSequencerConfig().swing, 0);
}

// An id that maps to no cell must leave the engine alone, yet the change still counts as an edit
// of the pattern.
TEST_F (StateTest, UnknownPropertyChangesNothingButTheEditStamp)
{
    auto& p = makeProcessor();
    p.getEditStamps().patternEditTracking = true;
    // A snapshot of the engine cells, so that a stray write to a cell other than the expected one
    // is noticed as well.
    const auto before = engineCells (p.getSequencerConfig());
    const platform::ScopedTimeOverride now (1234567);

    // Near misses of real ids: step 0 and step 17 lie outside 1 to 16, "1b01" has a leading zero,
    // and the last two differ from the real ids by an underscore and by the usual spelling.
    // Parsing must be exact, not lenient.
    for (const char* id :
         { "not-a-property", "1b0", "1b17", "1b01", "quatisation_mode", "midi-thru-modwheel" })
    {
        SCOPED_TRACE (id);
        // The clock stands still, so a stamp left by the previous id would look the same as a new
        // one. Clearing it makes each id earn its own.
        p.getEditStamps().patternEditTime = 0;
        set (id, 3);
        EXPECT_EQ (engineCells (p.getSequencerConfig()), before);
        EXPECT_EQ (p.getEditStamps().patternEditTime.load(), 1234567);
    }
}

// patternEditTracking is the switch: with it off the same kind of change leaves the stamp at 0,
// with it on the stamp takes the current time.
TEST_F (StateTest, EditsAreStampedOnlyWhileAnEditorIsOpen)
{
    auto& p = makeProcessor();
    const platform::ScopedTimeOverride now (777);

    set ("tabmain", 2);
    EXPECT_EQ (p.getEditStamps().patternEditTime.load(), 0);

    p.getEditStamps().patternEditTracking = true;
    // Uses 1 rather than 2 again, because writing an unchanged value notifies no listener and so
    // could not stamp.
    set ("tabmain", 1);
    EXPECT_EQ (p.getEditStamps().patternEditTime.load(), 777);
}

// One case for the master length test: the lengths set beforehand, the new master length, and the
// lengths expected afterwards. The "on" section has no input field because the test leaves it at
// its starting length, so expectedOn shows what happens to an untouched section.
struct StepLengthRow
{
    const char* name;
    int pitchLength, durationLength;
    bool setAll;
    int newMaster;
    int expectedPitch, expectedDuration, expectedOn;
};

// Joins the shared fixture, which provides set, get and makeProcessor, with the parameter
// interface that gives TEST_P its GetParam.
class MasterStepLength : public ProcessorTest, public ::testing::WithParamInterface<StepLengthRow>
{
};

TEST_P (MasterStepLength, SectionsThatFollowedTheMasterFollowIt)
{
    const auto& row = GetParam();
    auto& p = makeProcessor();

    // The section lengths and the flag must be in place before the master changes, since the
    // decision on which sections follow is made at that change.
    set ("steplengthpitch", row.pitchLength);
    set ("steplengthduration", row.durationLength);
    set ("setAllStepLength", row.setAll);
    set ("steplength", row.newMaster);

    EXPECT_EQ ((int)p.getSequencerConfig().masterStepLength, row.newMaster);
    EXPECT_EQ ((int)p.getSequencerConfig().sectionStepLength[sectionPitch], row.expectedPitch);
    EXPECT_EQ ((int)p.getSequencerConfig().sectionStepLength[sectionDuration], row.expectedDuration);
    EXPECT_EQ ((int)p.getSequencerConfig().sectionStepLength[sectionOn], row.expectedOn);
    // The tree follows too, so the bound controls show it.
    EXPECT_EQ ((int)get ("steplengthpitch"), row.expectedPitch);
    EXPECT_EQ ((int)get ("steplengthduration"), row.expectedDuration);
}

// A section follows when its length equalled the old master, here 16, or when setAllStepLength is
// on. Going to 8, a pitch length of 16 becomes 8 and a duration of 12 stays 12; with the flag on,
// the 12 becomes 8 too. In "ownPitch" the 10 stays while the 16 becomes 4. The lambda turns the
// name field into the test name, so names must be unique and made of letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P (StateTest, MasterStepLength,
                          ::testing::Values (StepLengthRow { "following", 16, 12, false, 8, 8, 12, 8 },
                                             StepLengthRow { "setAll", 16, 12, true, 8, 8, 8, 8 },
                                             StepLengthRow { "ownPitch", 10, 16, false, 4, 10, 4, 4 }),
                          [] (const auto& info) { return std::string (info.param.name); });

// Shortening the pitch section alone to 4 leaves chordstep at 7. Shortening the master to 4 takes
// the pitch section along and brings chordstep down to 4.
TEST_F (StateTest, ChordStepIsClampedOnlyThroughTheMasterLength)
{
    auto& p = makeProcessor();
    (void)p;
    set ("chordstep", 7);

    set ("steplengthpitch", 4);
    EXPECT_EQ ((int)get ("chordstep"), 7);

    // Back to the master's length, so that the pitch section counts as a follower again. Left at
    // 4, it would match the final check without having followed anything.
    set ("steplengthpitch", 16);
    set ("steplength", 4);
    EXPECT_EQ ((int)get ("steplengthpitch"), 4);
    EXPECT_EQ ((int)get ("chordstep"), 4);
}

// The overall mute writes both partial mutes, which are properties with handlers of their own. The
// exact list guards against those nested changes sending their presets a second time.
TEST_F (StateTest, MuteSetsAllThreeAndSendsOnce)
{
    auto& p = makeReadyProcessor();

    set ("mute", true);

    EXPECT_EQ ((int)p.getSequencerConfig().mute, 1);
    EXPECT_EQ ((int)p.getSequencerConfig().muteNotes, 1);
    EXPECT_EQ ((int)p.getSequencerConfig().muteAutomation, 1);
    EXPECT_TRUE ((bool)get ("mute_note"));
    EXPECT_TRUE ((bool)get ("mute_automation"));
    // The partial properties did not run the handler again: no second preset each.
    EXPECT_EQ (sent, juce::StringArray ({ "values mute 1", "storepreset mute-notes 108 1 0",
                                          "storepreset mute-automation 108 1 0" }));
}

// The overall mute is on only while both partial mutes are on. Notes alone leave it at 0, adding
// automation makes it 1, and releasing notes returns it to 0 without releasing automation.
TEST_F (StateTest, PartialMutesDecideTheOverallMute)
{
    auto& p = makeReadyProcessor();

    set ("mute_note", true);
    EXPECT_EQ ((int)p.getSequencerConfig().muteNotes, 1);
    EXPECT_EQ ((int)p.getSequencerConfig().mute, 0);
    EXPECT_FALSE ((bool)get ("mute"));

    set ("mute_automation", true);
    EXPECT_EQ ((int)p.getSequencerConfig().mute, 1);
    EXPECT_TRUE ((bool)get ("mute"));

    set ("mute_note", false);
    EXPECT_EQ ((int)p.getSequencerConfig().mute, 0);
    EXPECT_FALSE ((bool)get ("mute"));
    EXPECT_EQ ((int)p.getSequencerConfig().muteAutomation, 1);

    // Each partial change sends its own preset, and "values mute" follows only when the overall
    // state flips. The first change therefore sends one message and the next two send two each.
    EXPECT_EQ (sent,
               juce::StringArray ({ "storepreset mute-notes 108 1 0", "storepreset mute-automation 108 1 0",
                                    "values mute 1", "storepreset mute-notes 108 0 0", "values mute 0" }));
}

TEST_F (StateTest, AutomationControllerOfATrack)
{
    auto& p = makeReadyProcessor();
    // A known value other than -1, so that the -1 below proves the new controller number cleared
    // it.
    p.getSequencerConfig().automationTracks[1].lastSentValue.set (33);

    set ("automation-midi-cc2", 74);

    // The id counts tracks from 1, while the engine and the preset message count from 0:
    // "automation-midi-cc2" lands in automationTargets[1] and is sent with index 1.
    EXPECT_EQ ((int)p.getSequencerConfig().automationTargets[1].controller, 74);
    EXPECT_EQ ((int)p.getSequencerConfig().automationTracks[1].lastSentValue, -1);
    EXPECT_EQ (sent, juce::StringArray ({ "storepreset midi-cc 1 74 100" }));
}

TEST_F (StateTest, AutomationModeAndTextsGoToTheDevice)
{
    auto& p = makeReadyProcessor();

    set ("automation-mode3", 2);
    set ("automation-midi-info3", "Cutoff");
    set ("automation-device-id3", 12);
    set ("automation-device-info3", "Synth");

    EXPECT_EQ ((int)p.getSequencerConfig().automationTargets[2].mode, 2);
    EXPECT_EQ (p.getSequencerConfig().automationTargets[2].midiInfo, "Cutoff");
    // Texts are sent in quotes and numbers without them. Only the mode change adds a mapping
    // message, which carries 3 and 3 where the preset carries 2 and 2.
    EXPECT_EQ (sent, juce::StringArray ({ "storepreset automation-mode 2 2 100", "mapping automationMode 3 3",
                                          "storepreset midi-info 2 \"Cutoff\" 100",
                                          "storepreset automation-device-id 2 12 100",
                                          "storepreset automation-device-info 2 \"Synth\" 100" }));
}

// Without a link the messages are dropped at the sending side only; the engine still takes the new
// value.
TEST_F (StateTest, NothingIsSentWithoutAConnectedLink)
{
    auto& p = makeProcessor(); // link not connected
    set ("mute", true);
    set ("automation-midi-cc2", 74);
    set ("hold", true);

    EXPECT_EQ ((int)p.getSequencerConfig().hold, 1);
    EXPECT_TRUE (sent.isEmpty());
}

TEST_F (StateTest, PresetsWaitForAReadyDeviceOnceTheEditorWasAnswered)
{
    auto& p = makeProcessor();
    // Connected, but the device is too old and has answered "enableeditor".
    p.getDeviceSession().setLinkStateForTesting (true, 60, 1, true);

    set ("hold", true);
    set ("changemode", 2);

    // The hold value goes out at once, but the change to changemode adds nothing to the list while
    // the device is not ready.
    EXPECT_EQ (sent, juce::StringArray ({ "values hold 1" }));
}

// Each setting must arrive in the keyboard state, and those that govern how MIDI is played must
// also stamp midiModeEditTime.
TEST_F (StateTest, KeyboardSettingsReachTheKeyboardAndStampTheMidiMode)
{
    auto& p = makeProcessor();

    struct Row
    {
        const char* id;
        int value;
        std::function<int (const KeyboardState&)> read;
    };

    const Row rows[] = {
        { "keyboard-mode", 3, [] (auto& k) { return k.getKeyboardMode(); } },
        { "keyboard-scale-mode", 2, [] (auto& k) { return k.getKeyboardScaleMode(); } },
        { "latch-mode", 2, [] (auto& k) { return k.getLatchMode(); } },
        { "transport-mode", 2, [] (auto& k) { return k.getTransportMode(); } },
        { "transpose-mode", 2, [] (auto& k) { return k.getTransposeMode(); } },
        { "arp-mode", 4, [] (auto& k) { return k.getArpMode(); } },
        { "arp-range", 3, [] (auto& k) { return k.getArpRange(); } },
        { "pitchbend-mode", 2, [] (auto& k) { return k.getPitchBendMode(); } },
        { "pitchbend-up-range", 7, [] (auto& k) { return k.getBendUpRange(); } },
        { "pitchbend-down-range", -5, [] (auto& k) { return k.getBendDownRange(); } },
        { "octave-random-mode", 2, [] (auto& k) { return k.getOctaveRandomMode(); } },
        { "rootnote", 62, [] (auto& k) { return k.getRootNote(); } },
        { "scalenotes", 2741, [] (auto& k) { return k.getScaleMask(); } },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.id);
        const platform::ScopedTimeOverride now (1000);
        p.getEditStamps().midiModeEditTime = 0;

        // For the stamped rows the value must differ from the one already in the tree, otherwise
        // no listener runs and the stamp stays 0.
        set (row.id, row.value);
        // The keyboard holds new settings as pending, so the getters are read only after this
        // call.
        p.getKeyboardState().applyPendingChanges();

        EXPECT_EQ (row.read (p.getKeyboardState()), row.value);

        // The root note and the scale notes also reach the keyboard, but must leave the MIDI mode
        // stamp at 0. A new row is expected to stamp unless it is excluded here.
        const bool isMidiPlaySetting =
            juce::String (row.id) != "rootnote" && juce::String (row.id) != "scalenotes";
        EXPECT_EQ (p.getEditStamps().midiModeEditTime.load(), isMidiPlaySetting ? 1000 : 0);
    }
}

TEST_F (StateTest, TransposeModeUnchangedStillStampsTheMidiMode)
{
    auto& p = makeProcessor();
    const platform::ScopedTimeOverride now (4242);
    const auto current = get ("transpose-mode");

    // Setting the same value does not notify, so change it away and back.
    set ("transpose-mode", (int)current + 1);
    // Clears the stamp made by the set above, so that 4242 can only come from the message that
    // follows.
    p.getEditStamps().midiModeEditTime = 0;
    // Notifies the listeners without altering the value, which shows that the stamp depends on the
    // notification and not on a difference in value.
    p.getStateTree().sendPropertyChangeMessage (juce::Identifier ("transpose-mode"));

    EXPECT_EQ (p.getEditStamps().midiModeEditTime.load(), 4242);
}

// Switches each flag on and off again, so a flag stuck in either state fails, and checks that
// switching on stamps the MIDI thru time.
TEST_F (StateTest, MidiThruFlags)
{
    auto& p = makeProcessor();
    const platform::ScopedTimeOverride now (5000);

    struct Row
    {
        const char* id;
        bool isChannel;
        int number;
    };

    // The number means different things by row: kinds are counted from 0 in the order listed,
    // channels use their MIDI number from 1 to 16 unchanged.
    const Row rows[] = {
        { "midi-thru-notes", false, 0 },     { "midi-thru-aftertouch", false, 1 },
        { "midi-thru-pitchbend", false, 2 }, { "midi-thru-modhweel", false, 3 },
        { "midi-thru-cc", false, 4 },        { "midi-thru-programchange", false, 5 },
        { "midi-thru-consumed", false, 6 },  { "midi-thru-channel1", true, 1 },
        { "midi-thru-channel16", true, 16 },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.id);
        p.getEditStamps().midiThruEditTime = 0;
        set (row.id, true);

        EXPECT_TRUE (row.isChannel ? p.getMidiThruChannelForTesting (row.number)
                                   : p.getMidiThruKindForTesting (row.number));
        EXPECT_EQ (p.getEditStamps().midiThruEditTime.load(), 5000);

        set (row.id, false);
        EXPECT_FALSE (row.isChannel ? p.getMidiThruChannelForTesting (row.number)
                                    : p.getMidiThruKindForTesting (row.number));
    }
}

// While stopped, an enabled track rests on its first value step and a disabled one on its default
// value. A change to that output sets lastSentValue to -1; other edits must leave it alone.
TEST_F (StateTest, AStoppedTrackResendsWhenItsRestOutputChanges)
{
    auto& p = makeProcessor();
    auto& track = p.getSequencerConfig().automationTracks[0];

    set ("1q1", true);
    set ("1r1_1", 40);
    // Stands for 40 having been sent already, so a later -1 can only mean that the change
    // invalidated it.
    track.lastSentValue.set (40);

    // Step 2 is not the first value step: the rest output stays 40.
    set ("1r1_2", 90);
    EXPECT_EQ ((int)track.lastSentValue, 40);

    set ("1r1_1", 70);
    EXPECT_EQ ((int)track.lastSentValue, -1);

    // Marks 70 as sent, otherwise the -1 from the previous change would satisfy the last check by
    // itself.
    track.lastSentValue.set (70);
    set ("1q1", false); // disabled: the rest output becomes the default value
    EXPECT_EQ ((int)track.lastSentValue, -1);
}

// In this edition the keyboard and thru changes leave both MIDI stamps at 0, while the controller
// number still reaches the engine as usual.
TEST_F (StateTest, StandaloneEditionStampsNoMidiSettingsAndStoresNoPresets)
{
    auto& p = makeProcessor (Edition::standalone);
    const platform::ScopedTimeOverride now (9000);

    set ("keyboard-mode", 3);
    set ("midi-thru-cc", true);
    set ("automation-midi-cc1", 20);

    EXPECT_EQ (p.getEditStamps().midiModeEditTime.load(), 0);
    EXPECT_EQ (p.getEditStamps().midiThruEditTime.load(), 0);
    EXPECT_EQ ((int)p.getSequencerConfig().automationTargets[0].controller, 20);
    EXPECT_TRUE (sent.isEmpty());
}

// setValueFor and getValueFor work with the stored float, not the engine's number: 0.2 for "1b1"
// is onMode 2. The family is named by its first member and the step is passed separately, here 5.
TEST_F (StateTest, ValueAccessGoesThroughTheStoredForm)
{
    auto& p = makeProcessor();

    p.setValueFor (juce::Identifier ("1b1"), 0.2f, 5, -1);
    EXPECT_EQ ((int)p.getSequencerConfig().steps[5].onMode, 2);
    EXPECT_FLOAT_EQ (p.getValueFor (juce::Identifier ("1b1"), 5, -1), 0.2f);

    // A later family member does not name the family.
    p.setValueFor (juce::Identifier ("1b5"), 0.0f, 5, -1);
    EXPECT_EQ ((int)p.getSequencerConfig().steps[5].onMode, 2);

    // A plain note number has to be converted to its stored form first. Both indices are -1
    // because the root note belongs to no step or track.
    p.setValueFor (juce::Identifier ("rootnote"),
                   VarnixAudioProcessor::toStoredValue (juce::Identifier ("rootnote"), 60), -1, -1);
    p.getKeyboardState().applyPendingChanges();
    EXPECT_EQ ((int)p.getSequencerConfig().rootNote, 60);
    EXPECT_EQ (p.getKeyboardState().getRootNote(), 60);

    // The stored form need not carry the sign of the value: 0.07 is read back as -5.
    EXPECT_EQ (VarnixAudioProcessor::fromStoredValue (juce::Identifier ("transpose"), 0.07f), juce::var (-5));
}
} // namespace
