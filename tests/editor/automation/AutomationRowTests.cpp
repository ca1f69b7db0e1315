// The automation track row: its derived states, layout and painting, the transport rules,
// the track tools, the controller number, the learn countdown with Live mapping and the MIDI
// ping, the one-track MIDI export and the copy actions with a store the slot refuses.

#include "editor/automation/MidiTargetPickers.h"
#include "editor/automation/UIAutomationRow.h"
#include "editor/steps/MidiExportDrag.h"
#include "gui/GuiTestSupport.h"
#include "platform/Clock.h"
#include "processor/ProcessorTestSupport.h"
#include "state/AppSettings.h"
#include "state/StateIdentifiers.h"
#include "storage/DatabaseAccess.h"
#include "storage/DatabaseVarnix.h"
#include "storage/Environment.h"
#include "widgets/UITab.h"

using namespace varnix;
using namespace varnix::test;

namespace
{
// Fixture for one or more automation rows placed by hand in a tab, without the editor around them.
// Tests write settings into the state tree with set() and read the result from the engine, the
// tree or the widgets. Tools go the other way: they write the engine, and the tree follows only
// after refreshLikeTheEditor(). Part of the rows' reaction arrives through the message loop, so
// many checks need pumpMessages() first.
class AutomationRowTest : public GuiProcessorTest
{
protected:
    ~AutomationRowTest() override
    {
        // The rows are children of the tab and hold a raw pointer to the message box context, so
        // they go first, while both still exist.
        rows.clear();
        tab.reset();
        // The drag performer and the app setting are not members of the fixture and would carry
        // over into the next test. The export test's performer also captures a local list by
        // reference, which is gone by now.
        setExternalFileDragPerformer ({});
        onExternalDragFinished();
        getAppSettings().automationValueOption.set (1);
    }

    /** A processor whose Max device is linked and ready, its messages recorded. */
    void makeLinkedProcessor()
    {
        makeProcessor();
        processor->setHostKindForTesting (HostKind::live);
        processor->getDeviceSession().setDeviceLinkForTesting (std::make_unique<RecordingDeviceLink> (sent));
        processor->getDeviceSession().setLinkStateForTesting (true, 70, 1, true);
        // Linking may already record messages, and a test should see only those it causes itself.
        sent.clear();
    }

    /** The automation page with rows for the given tracks, at the editor's row size. */
    void build (std::initializer_list<int> tracks = { 1 }, float scale = 1.0f)
    {
        // A processor made earlier by the test is kept. A test that needs a linked device or
        // another edition must therefore make it before calling build().
        if (processor == nullptr)
            makeProcessor();
        // Made before the rows because each row receives the raw pointer. A second build()
        // replaces this object and the tab, so rows from the first one must be cleared beforehand.
        messageBoxes = std::make_unique<MessageBoxContext> (processor->getTheme(), processor->getSkinDrawables());
        messageBoxes->setParent (&holder);
        tab = std::make_unique<UITab> ("uiTabAutomation", 1);
        holder.addAndMakeVisible (*tab);
        tab->setBounds (0, 105, 1092, 671);
        int y = 30;
        // The rows are stacked from y = 30 in the order given, 79 high at scale 1: tracks { 1, 2 }
        // land at y = 30 and y = 109.
        for (int t : tracks)
        {
            auto row = std::make_unique<UIAutomationRow> (
                "uiAutomationRow" + juce::String (t), t, *processor, processor->getTheme(),
                processor->getSkinDrawables(), processor->getLookAndFeelPoti(), processor->getLookAndFeelFader(),
                processor->getLookAndFeelEditLabel(), nullptr, &statusBar, messageBoxes.get());
            tab->addAndMakeVisible (*row);
            row->setBounds (0, y, (int)(1092 * scale), (int)(79 * scale));
            y += (int)(79 * scale);
            rows.push_back (std::move (row));
        }
    }

    // The index is the position in the list given to build(), not the track number: after build ({
    // 3, 5 }), row (1) is track 5.
    UIAutomationRow& row (size_t index = 0) { return *rows[index]; }

    void set (const juce::Identifier& id, const juce::var& value) { state().setProperty (id, value, nullptr); }
    juce::var get (const juce::Identifier& id) { return state().getProperty (id); }
    static const juce::Identifier& id (Family family, int track) { return familyMember (family, track); }

    // Takes the track number counted from 1, as the state identifiers do, while the engine's
    // arrays count from 0. Track 6 is element 5.
    AutomationTrackData& engineTrack (int track)
    {
        return processor->getSequencerConfig().automationTracks[track - 1];
    }
    AutomationTrackInfo& engineTarget (int track)
    {
        return processor->getSequencerConfig().automationTargets[track - 1];
    }

    /** The player's running flag and the notice the clock sends with it. */
    void setPlaying (bool playing)
    {
        // The flag is set before the listeners are called, so a listener that asks the player sees
        // the same state as the notice reports.
        processor->getPlayer().running.set (playing ? 1 : 0);
        processor->callHostTransportListeners (playing);
        // A failed ASSERT returns from this helper only; the calling test carries on with its next
        // line.
        ASSERT_TRUE (pumpMessages());
    }

    /** Runs what the editor's timer does after a tool: the state tree follows the engine. */
    void refreshLikeTheEditor()
    {
        // Taking the request also lowers it, so a second call without a new tool does nothing.
        if (processor->takeRequest (VarnixAudioProcessor::Request::stateRefresh))
        {
            // Taken only to lower it, with the result ignored; otherwise a flag left by a pattern
            // load would still be up at a later refresh.
            processor->takeRequest (VarnixAudioProcessor::Request::stateRefreshFromLoad);
            processor->refreshStateTree();
        }
    }

    // Reads the engine, not the state tree. The engine's step arrays are indexed from 1 and the
    // returned vector from 0, so values (1)[14] is step 15 of track 1. modes() below works the
    // same way.
    std::vector<int> values (int track)
    {
        std::vector<int> v;
        for (int s = 1; s <= 16; ++s)
            v.push_back (engineTrack (track).values[s].get());
        return v;
    }
    std::vector<int> modes (int track)
    {
        std::vector<int> v;
        for (int s = 1; s <= 16; ++s)
            v.push_back (engineTrack (track).stepModes[s].get());
        return v;
    }
    // Writes through the state tree, as a user's edit would. The vector must hold at least 16
    // values, and entry 0 goes to step 1.
    void setValues (int track, const std::vector<int>& v)
    {
        for (int s = 1; s <= 16; ++s)
            set (familyMember (Family::trackStepValue, track, s), v[(size_t)(s - 1)]);
    }

    TestDialogHolder holder;
    StatusBarHandler statusBar;
    std::unique_ptr<MessageBoxContext> messageBoxes;
    std::unique_ptr<UITab> tab;
    // Declared after the holder, the status bar, the message boxes and the tab, all of which the
    // rows use, so that the rows would also be destroyed before them by member order.
    std::vector<std::unique_ptr<UIAutomationRow>> rows;
    // Filled by the recording link that makeLinkedProcessor() installs. It stays empty in tests
    // that do not call that.
    juce::StringArray sent;
};

//==============================================================================
TEST_F (AutomationRowTest, DerivedStatesFollowModeTargetTrackTransportDeviceAndController)
{
    enum Mode
    {
        liveMode = 0,
        midiMode = 1,
        cvMode = 2
    };
    // The first six fields are the situation to set up, the rest what the row must show in it.
    struct Case
    {
        int mode, liveId, cc;
        bool on, playing;
        int device;
        // Expected:
        bool map;
        const char* caption;
        bool remove, exportShown, ccControls, save, parameterList, defaultActive, modeEnabled;
    };
    // The rules behind the table: the map button always shows in Live mode, in MIDI mode only with
    // a controller, in CV mode never. Delete needs Live mode and a parameter id. Export needs MIDI
    // mode, a controller and the track on. Save needs a controller and a device, the list in MIDI
    // mode only a device. The default pot is active while the track is off, except in CV mode, and
    // the mode switch is enabled only while stopped.
    const Case cases[] = {
        // mode      id  cc   on     play   dev  map    cap     del    exp    cc     save   list   def    modeSw
        { liveMode, 0, 0, true, false, 0, true, "map", false, false, false, false, false, false, true },
        { liveMode, 12, 0, true, false, 0, true, "map", true, false, false, false, false, false, true },
        { liveMode, 12, 0, false, false, 0, true, "map", true, false, false, false, false, true, true },
        { liveMode, 12, 0, false, true, 3, true, "map", true, false, false, false, false, true, false },
        { midiMode, 0, 0, true, false, 0, false, "ping", false, false, true, false, false, false, true },
        { midiMode, 0, 74, true, false, 0, true, "ping", false, true, true, false, false, false, true },
        { midiMode, 0, 74, true, false, 3, true, "ping", false, true, true, true, true, false, true },
        { midiMode, 0, 74, false, false, 3, true, "ping", false, false, true, true, true, true, true },
        { midiMode, 0, 0, true, false, 3, false, "ping", false, false, true, false, true, false, true },
        { midiMode, 0, 74, true, true, 3, true, "ping", false, true, true, true, true, false, false },
        { cvMode, 0, 0, true, false, 3, false, "map", false, false, false, false, false, false, true },
        { cvMode, 0, 0, false, true, 0, false, "map", false, false, false, false, false, false, false },
    };

    build ({ 4 });
    auto& r = row();
    int index = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE ("case " + std::to_string (index++));
        // Each case is set up with the transport stopped, because the start of play itself clears
        // the target that belongs to the other mode. Only the finished situation is played.
        setPlaying (false);
        set (id (Family::automationMode, 4), c.mode);
        set (id (Family::automationMidiCc, 4), c.cc);
        // The parameter id lives in the engine's target and in the state tree; both are set so
        // that they agree whichever one the row reads.
        engineTarget (4).parameterId.set (c.liveId);
        set (id (Family::trackParameterId, 4), c.liveId);
        set (id (Family::trackOn, 4), c.on);
        // The device is member 1 of its family although the row is track 4: the tests use this
        // same member for whatever track they build.
        set (familyMember (Family::automationDeviceId, 1), c.device);
        ASSERT_TRUE (pumpMessages());
        setPlaying (c.playing);

        EXPECT_EQ (r.getMapButton().isVisible(), c.map);
        EXPECT_EQ (r.getMapButton().getCaption(), c.caption);
        EXPECT_EQ (r.getDeleteButton().isVisible(), c.remove);
        EXPECT_EQ (r.getExportButton().isVisible(), c.exportShown);
        // The four controls have different types, and a braced list in a range-for needs a single
        // one, hence the casts to their common base.
        for (juce::Component* cc : { static_cast<juce::Component*> (&r.getControllerLabel()),
                                     static_cast<juce::Component*> (&r.getControllerInfoLabel()),
                                     static_cast<juce::Component*> (&r.getControllerMinus()),
                                     static_cast<juce::Component*> (&r.getControllerPlus()) })
            EXPECT_EQ (cc->isVisible(), c.ccControls) << cc->getName();
        EXPECT_EQ (r.getSaveButton().isVisible(), c.save);
        EXPECT_EQ (r.getParameterListButton().isVisible(), c.parameterList);
        EXPECT_EQ (r.getDefaultPot().getUIState(), c.defaultActive);
        EXPECT_EQ (r.getDestinationSwitch().isEnabled(), c.modeEnabled);
        EXPECT_EQ (r.getMappingInfo().isVisible(), c.mode == liveMode);
    }
    setPlaying (false);
}

TEST_F (AutomationRowTest, LayoutAtDesignScale)
{
    build ({ 2 });
    auto& r = row();
    // The cells start at x = 35 and are 45 wide, so cell s begins at 35 + (s - 1) * 45. Cell 16
    // begins at 35 + 675 = 710 and ends at 755, which is the right edge returned here.
    EXPECT_EQ (r.getCellsRight(), 755);
    EXPECT_EQ (r.getCell (1).getBounds(), juce::Rectangle<int> (35, 0, 45, 79));
    EXPECT_EQ (r.getCell (16).getBounds(), juce::Rectangle<int> (710, 0, 45, 79));
    EXPECT_EQ (r.getLengthPot().getBounds(), juce::Rectangle<int> (766, 18, 36, 36));
    EXPECT_EQ (r.getDefaultPot().getBounds(), juce::Rectangle<int> (904, 18, 36, 36));
    EXPECT_EQ (r.getMappingInfo().getBounds(), juce::Rectangle<int> (955, 28, 131, 48));
    EXPECT_EQ (r.getDestinationSwitch().getBounds(), juce::Rectangle<int> (1052, 8, 28, 14));
    EXPECT_EQ (r.getControllerMinus().getBounds(), juce::Rectangle<int> (955, 18, 18, 20));
    EXPECT_EQ (r.getControllerLabel().getBounds(), juce::Rectangle<int> (975, 18, 32, 20));

    // The bounds are read without running the message loop, so the row has to lay itself out
    // during the state change. The map button moves from the top line in Live mode to below the
    // controller number in MIDI mode, where it makes room for the export button.
    set (id (Family::automationMode, 2), 0);
    EXPECT_EQ (r.getMapButton().getBounds(), juce::Rectangle<int> (955, 8, 42, 18));
    EXPECT_EQ (r.getDeleteButton().getBounds(), juce::Rectangle<int> (1003, 8, 32, 18));
    set (id (Family::automationMode, 2), 1);
    EXPECT_EQ (r.getMapButton().getBounds(), juce::Rectangle<int> (1031, 32, 30, 17));
    EXPECT_EQ (r.getExportButton().getBounds(), juce::Rectangle<int> (1065, 32, 22, 17));
}

TEST_F (AutomationRowTest, TheStandaloneEditionStacksPingAndExportAndStaysInMidiMode)
{
    // Made before build(), which would otherwise create the default edition.
    makeProcessor (Edition::standalone);
    build ({ 1 });
    auto& r = row();
    EXPECT_EQ (r.getDestinationMode(), 1);
    EXPECT_EQ (r.getDestinationSwitch().getValue(), 1);
    EXPECT_FALSE (r.getDestinationSwitch().isVisible()) << "nothing to choose, and the ping sits there";
    // Compared with the controller text instead of a fixed value, because the test does not set a
    // controller: the ping shows exactly when the number is above 0.
    EXPECT_TRUE (r.getMapButton().isVisible() == (r.getControllerLabel().getText().getIntValue() > 0));
    EXPECT_EQ (r.getMapButton().getCaption(), "ping");
    EXPECT_EQ (r.getMapButton().getBounds(), juce::Rectangle<int> (1053, 8, 32, 17));
    EXPECT_EQ (r.getExportButton().getBounds(), juce::Rectangle<int> (1063, 29, 22, 18));
}

TEST_F (AutomationRowTest, TheEndOfTrackLineSitsAfterTheLastStepAndNotAtFullLength)
{
    build ({ 3 });
    auto& theme = processor->getTheme();
    const auto foundation = theme.getColour ("backcolor-foundation");
    set (id (Family::trackOn, 3), true);

    set (id (Family::trackStepLength, 3), 1);
    auto image = renderAndSave (row(), 1.0f, "automation_row_length_1");
    // The line for length n ends at x = n * 45 + 32, which is 77 for a length of 1. The pixel at
    // 78 must already differ, which pins the line's right edge.
    EXPECT_EQ (image.getPixelAt (77, 40), foundation);
    EXPECT_NE (image.getPixelAt (78, 40), foundation);

    // With all 16 steps in use the line must not be drawn. Its place by the same formula would be
    // 16 * 45 + 32 = 752, still inside the last cell, which ends at 755.
    set (id (Family::trackStepLength, 3), 16);
    image = renderComponent (row());
    // Where a length of 16 would put it: the last step's ground, no line.
    EXPECT_NE (image.getPixelAt (16 * 45 + 32, 40), foundation);
    // The top line runs across the whole row.
    EXPECT_EQ (image.getPixelAt (500, 0), foundation);
}

TEST_F (AutomationRowTest, PlayStartInMidiModeDeletesALiveMappingAndInLiveModeClearsTheController)
{
    makeLinkedProcessor();
    build ({ 3, 5 });

    // Track 3 in MIDI mode still carries a Live parameter from an earlier mapping.
    set (id (Family::automationMode, 3), 1);
    // Set directly in the engine as well as in the tree, because the engine's target is what the
    // check after the start of play reads.
    engineTarget (3).parameterId.set (21);
    set (id (Family::trackParameterId, 3), 21);
    // Track 5 in Live mode still has a controller.
    set (id (Family::automationMode, 5), 0);
    set (id (Family::automationMidiCc, 5), 74);
    set (id (Family::automationMidiInfo, 5), "cutoff");
    ASSERT_TRUE (pumpMessages());
    // Setting up the modes and targets may have sent messages too. Only those caused by the start
    // of play should count below.
    sent.clear();

    setPlaying (true);
    // The leftover mapping must go in two places: the engine's target becomes 0 and the device is
    // told to delete it. The message carries the track number counted from 1.
    EXPECT_EQ (engineTarget (3).parameterId.get(), 0);
    EXPECT_TRUE (sent.contains ("mapping deletemapping 3")) << sent.joinIntoString (" | ");
    EXPECT_EQ ((int)get (id (Family::automationMidiCc, 5)), 0);
    EXPECT_EQ (get (id (Family::automationMidiInfo, 5)).toString(), "");
    // The row's timer runs during play only for a track that is switched on. The test does not set
    // that switch for track 3, so it compares the two instead of expecting a fixed value.
    EXPECT_TRUE (row (0).isSequencerTimerRunning() == (bool)get (id (Family::trackOn, 3)));
    setPlaying (false);
    EXPECT_FALSE (row (0).isSequencerTimerRunning());
}

TEST_F (AutomationRowTest, PlayLampsFollowThePlayersPositionOfTheTrack)
{
    build ({ 2 });
    set (id (Family::trackOn, 2), true);
    setPlaying (true);
    ASSERT_TRUE (row().isSequencerTimerRunning());
    // The position is addressed from 0, so track 2 is entry 1, while the step in it counts from 1:
    // a value of 5 lights cell 5.
    processor->getPlayer().automationPosition (1).current.set (5);
    // Called directly instead of waiting for the timer, so the result does not depend on real
    // time.
    row().sequencerTimerCallback();
    for (int s = 1; s <= 16; ++s)
        EXPECT_EQ (row().getCell (s).getLamp().lit, s == 5) << s;

    // Switching the track off clears the lamps and stops the timer.
    set (id (Family::trackOn, 2), false);
    // Checked without running messages: the row has to stop the timer and clear the lamps as part
    // of the state change, or the lamp of step 5 would stay lit.
    EXPECT_FALSE (row().isSequencerTimerRunning());
    for (int s = 1; s <= 16; ++s)
        EXPECT_FALSE (row().getCell (s).getLamp().lit) << s;
    // Takes back the position the test forced on the player, before the transport is stopped.
    processor->getPlayer().automationPosition (1).current.set (-1);
    setPlaying (false);
}

//==============================================================================
TEST_F (AutomationRowTest, PlusAndMinusStepByATwelfthOfTheRangeOrByOneWithTheRightButton)
{
    build ({ 1 });
    auto& r = row();
    struct Case
    {
        int lo, hi;
        bool right;
        int increment;
    };
    // The left button steps by the range divided by 12, rounded down: 127 / 12 gives 10, 80 / 12
    // gives 6, and 10 / 12 gives 0, so in a range of 60 to 70 the tool changes nothing. The right
    // button steps by 1 whatever the range.
    for (const auto& c : { Case { 0, 127, false, 10 }, Case { 60, 70, false, 0 }, Case { 0, 127, true, 1 },
                           Case { 20, 100, false, 6 } })
    {
        set (id (Family::trackMinimum, 1), c.lo);
        set (id (Family::trackMaximum, 1), c.hi);
        EXPECT_EQ (r.getToolIncrement (c.right), c.increment) << c.lo << ".." << c.hi;

        // Starting one above the minimum makes the lower limit reachable. For 0 to 127 the values
        // run 1, 11 after plus, 1 after the first minus, and 0 instead of -9 after the second.
        setValues (1, std::vector<int> (16, c.lo + 1));
        r.applyTool (UIAutomationRow::plusTool, c.right);
        EXPECT_EQ (values (1), std::vector<int> (16, juce::jmin (c.hi, c.lo + 1 + c.increment)));
        r.applyTool (UIAutomationRow::minusTool, c.right);
        r.applyTool (UIAutomationRow::minusTool, c.right);
        EXPECT_EQ (values (1), std::vector<int> (16, juce::jmax (c.lo, c.lo + 1 - c.increment)));
        // This check only looks at the request; refreshLikeTheEditor() then takes it, so the next
        // case cannot pass on a request left over from this one.
        EXPECT_TRUE (processor->isRequestRaised (VarnixAudioProcessor::Request::stateRefresh));
        refreshLikeTheEditor();
    }

    // The tool acts on the release of the mouse, the right button choosing the variant.
    set (id (Family::trackMinimum, 1), 0);
    set (id (Family::trackMaximum, 1), 127);
    setValues (1, std::vector<int> (16, 50));
    auto& plus = r.getToolButton (UIAutomationRow::plusTool);
    sendMouseDown (plus, { 9.0f, 9.0f }, juce::ModifierKeys::rightButtonModifier);
    sendMouseUp (plus, { 9.0f, 9.0f }, { 9.0f, 9.0f }, juce::ModifierKeys::rightButtonModifier);
    // Up by 1 and not by 10 shows that the right button was passed on to the tool. The engine has
    // the value at once, the state tree only after the refresh that follows.
    EXPECT_EQ (values (1), std::vector<int> (16, 51));
    refreshLikeTheEditor();
    EXPECT_EQ ((int)get (familyMember (Family::trackStepValue, 1, 7)), 51);
}

TEST_F (AutomationRowTest, DiceStaysInTheRangeAndGivesTheMinimumWhenTheRangeIsInverted)
{
    build ({ 6 });
    auto& r = row();
    set (id (Family::trackMinimum, 6), 40);
    set (id (Family::trackMaximum, 6), 45);
    // Twenty rounds over 16 steps give 320 draws from only six allowed values, so a limit that is
    // off by one would very likely show up.
    for (int round = 0; round < 20; ++round)
    {
        r.applyTool (UIAutomationRow::diceTool, false);
        for (auto v : values (6))
        {
            EXPECT_GE (v, 40);
            EXPECT_LE (v, 45);
        }
    }

    // Only the engine can hold an inverted range (the pots push each other apart).
    engineTrack (6).minValue.set (90);
    engineTrack (6).maxValue.set (10);
    // With 90 as minimum and 10 as maximum there is no span to draw from, so each of the 16 steps
    // must get the minimum, 90.
    r.applyTool (UIAutomationRow::diceTool, false);
    EXPECT_EQ (values (6), std::vector<int> (16, 90));
}

TEST_F (AutomationRowTest, TheRampCyclesAndStartsAgainAfterAPatternChangeOrTheDefaultTool)
{
    build ({ 1 });
    auto& r = row();
    // A range of 0 to 15 over 16 steps gives a ramp that moves by exactly one per step, so the
    // expected values need no rounding: 0, 1, 2 up to 15, or the reverse.
    set (id (Family::trackMinimum, 1), 0);
    set (id (Family::trackMaximum, 1), 15);
    set (id (Family::trackStepLength, 1), 16);

    std::vector<int> rising, falling;
    for (int i = 0; i < 16; ++i)
    {
        rising.push_back (i);
        falling.push_back (15 - i);
    }

    // Each use moves on to the next of four ramp types, and the fifth use is back at 1. The loop
    // ends on type 2, the falling ramp, which the check after it relies on.
    const int expected[] = { 1, 2, 3, 4, 1, 2 };
    for (int type : expected)
    {
        // The ramp is the right button's variant of the dice tool; the left button draws random
        // values.
        r.applyTool (UIAutomationRow::diceTool, true);
        EXPECT_EQ (r.getRampType(), type);
    }
    EXPECT_EQ (values (1), falling);

    // The ramp type is 2 at this point. Without the reset to 0, the next use would give type 3 and
    // not the rising ramp of type 1.
    set (StateIds::patternNo, 4);
    EXPECT_EQ (r.getRampType(), 0);
    r.applyTool (UIAutomationRow::diceTool, true);
    EXPECT_EQ (values (1), rising);

    r.applyTool (UIAutomationRow::defaultTool, true);
    EXPECT_EQ (r.getRampType(), 0);
}

TEST_F (AutomationRowTest, TheDefaultToolUsesTheDefaultWithinTheRangeAndKeepsModesWithTheRightButton)
{
    build ({ 2 });
    auto& r = row();
    set (id (Family::trackMinimum, 2), 10);
    set (id (Family::trackMaximum, 2), 100);
    // Gives the steps the modes 1, 2, 0, 1, 2, 0 and so on. Step 2 therefore has mode 2, which the
    // check of modes (2)[1] expects to survive the tool.
    for (int s = 1; s <= 16; ++s)
        set (familyMember (Family::trackStepMode, 2, s), s % 3);

    struct Case
    {
        int defaultValue, expected;
    };
    // A default inside the range of 10 to 100 is used as it is. Values outside move to the nearer
    // limit: -1 and 5 become 10, and 120 becomes 100.
    for (const auto& c : { Case { 64, 64 }, Case { -1, 10 }, Case { 5, 10 }, Case { 120, 100 } })
    {
        set (id (Family::trackDefaultValue, 2), c.defaultValue);
        r.applyTool (UIAutomationRow::defaultTool, true);
        EXPECT_EQ (values (2), std::vector<int> (16, c.expected)) << c.defaultValue;
        EXPECT_EQ (modes (2)[1], 2) << "the right button keeps the value modes";
    }

    // The left button writes the same values but also sets the mode of all 16 steps back to 0.
    r.applyTool (UIAutomationRow::defaultTool, false);
    EXPECT_EQ (modes (2), std::vector<int> (16, 0));
}

TEST_F (AutomationRowTest, RotationsCoverAllSixteenStepsWhateverTheLength)
{
    build ({ 1 });
    auto& r = row();
    set (id (Family::trackStepLength, 1), 4);
    std::vector<int> v;
    for (int s = 1; s <= 16; ++s)
        v.push_back (s * 5);
    // The steps now hold 5, 10, 15 up to 80, all different, so each value shows which step it came
    // from.
    setValues (1, v);
    set (familyMember (Family::trackStepMode, 1, 1), 2);

    r.applyTool (UIAutomationRow::leftTool, false);
    r.applyTool (UIAutomationRow::leftTool, false);
    // After two rotations to the left, step 1 holds the old step 3 (15), step 4 the old step 6
    // (30), and the old step 1 (5) has wrapped round to step 15. Rotating only the four steps in
    // use would have left 30 outside.
    EXPECT_EQ (values (1)[0], 15);
    EXPECT_EQ (values (1)[3], 30) << "values beyond the length come in";
    EXPECT_EQ (values (1)[14], 5);
    EXPECT_EQ (modes (1)[14], 2) << "the mode moved with its value";

    // One step to the right moves the value 5 from step 15 to step 16, while its mode of 2 stays
    // at step 15: with the right button, values and modes part.
    r.applyTool (UIAutomationRow::rightTool, true);
    EXPECT_EQ (values (1)[15], 5);
    EXPECT_EQ (modes (1)[14], 2) << "the right button leaves the modes where they are";
}

TEST_F (AutomationRowTest, TheRangePotsPushEachOtherAndTheCellsFollowTheRange)
{
    build ({ 1 });
    auto& r = row();
    setValues (1, std::vector<int> (16, 120));

    // The minimum stops at 126 because the maximum must stay at least one above it and cannot pass
    // 127. The step values of 120 lie below the new range and are raised to 126.
    r.getMinPot().setValue (127.0, juce::sendNotificationSync); // the pot stops at 126
    ASSERT_TRUE (pumpMessages());
    EXPECT_EQ ((int)get (id (Family::trackMinimum, 1)), 126);
    EXPECT_EQ ((int)get (id (Family::trackMaximum, 1)), 127);
    EXPECT_EQ (r.getCell (3).getPot().getMinimum(), 126.0);
    EXPECT_EQ (values (1), std::vector<int> (16, 126)) << "engine values clamped into the range";

    r.getMinPot().setValue (20.0, juce::sendNotificationSync);
    // The minimum stands at 20 here, so a maximum of 10 pushes it down to 9, keeping the gap of
    // one. The steps come down to the new maximum, 10.
    r.getMaxPot().setValue (10.0, juce::sendNotificationSync);
    ASSERT_TRUE (pumpMessages());
    EXPECT_EQ ((int)get (id (Family::trackMaximum, 1)), 10);
    EXPECT_EQ ((int)get (id (Family::trackMinimum, 1)), 9);
    EXPECT_EQ (r.getCell (3).getFader().getMaximum(), 10.0);
    EXPECT_EQ (values (1), std::vector<int> (16, 10));
}

//==============================================================================
TEST_F (AutomationRowTest, TheControllerNumberIsClampedAndStepsStopAtTheEnds)
{
    build ({ 1 });
    auto& r = row();
    set (id (Family::automationMode, 1), 1);

    // The clamped number has to reach both places: the label shows 127 instead of the typed 300,
    // and the state stores 127.
    r.getControllerLabel().setText ("300", juce::sendNotificationSync);
    EXPECT_EQ (r.getControllerLabel().getText(), "127");
    EXPECT_EQ ((int)get (id (Family::automationMidiCc, 1)), 127);
    // A step past either end stays there and does not wrap round. At the lower end, two steps down
    // from 1 give 0 and then 0 again.
    r.controllerStep (1);
    EXPECT_EQ ((int)get (id (Family::automationMidiCc, 1)), 127);

    set (id (Family::automationMidiCc, 1), 1);
    EXPECT_EQ (r.getControllerLabel().getText(), "1");
    r.controllerStep (-1);
    r.controllerStep (-1);
    EXPECT_EQ ((int)get (id (Family::automationMidiCc, 1)), 0);
    EXPECT_FALSE (r.getMapButton().isVisible()) << "no ping without a controller";
}

TEST_F (AutomationRowTest, TheDescriptionComesFromTheDeviceAndIsSavedAsTyped)
{
    makeProcessor();
    build ({ 2 });
    auto& r = row();
    set (id (Family::automationMode, 2), 1);

    // Without a device nothing is looked up or saved.
    set (id (Family::automationMidiInfo, 2), "kept");
    // Changing the controller is what starts a lookup of the description. With no device chosen
    // there is nothing to look up, and the existing text must stay rather than be overwritten.
    r.getControllerLabel().setText ("74", juce::sendNotificationSync);
    EXPECT_EQ (get (id (Family::automationMidiInfo, 2)).toString(), "kept");

    // The name has to be in the database before the controller is stepped below, since the lookup
    // happens at the moment of the change.
    ASSERT_EQ (setParameterName (7, 74, "cutoff"), "");
    set (familyMember (Family::automationDeviceId, 1), 7);
    // One step up to 75 and one back to 74 changes the controller twice, and the second change
    // fetches the name stored for 74 on device 7.
    r.controllerStep (1);
    r.controllerStep (-1);
    EXPECT_EQ (get (id (Family::automationMidiInfo, 2)).toString(), "cutoff");
    EXPECT_TRUE (r.getSaveButton().isVisible());

    // A name with quotes and a statement in it is stored as a value, unchanged.
    const juce::String typed ("  O'Brien\"; DROP TABLE MidiTargetParameters; --  ");
    // The state keeps the text exactly as typed, with the blanks around it. Only saving trims
    // them, so the database holds typed.trim() with the quotes and the semicolons intact.
    r.getControllerInfoLabel().setText (typed, juce::sendNotificationSync);
    EXPECT_EQ (get (id (Family::automationMidiInfo, 2)).toString(), typed);
    r.saveParameterText();
    EXPECT_EQ (getParameterName (7, 74), typed.trim());
    EXPECT_TRUE (deviceHasParameters (7));

    // Controller 75 has no name on this device, so the description of 74 must not stay beside it.
    // Back at 74, the lookup brings the saved text, now without the outer blanks.
    r.controllerStep (1);
    EXPECT_EQ (get (id (Family::automationMidiInfo, 2)).toString(), "");
    r.controllerStep (-1);
    EXPECT_EQ (get (id (Family::automationMidiInfo, 2)).toString(), typed.trim());
}

TEST_F (AutomationRowTest, AnEmptyParameterListAsksToOpenTheEditor)
{
    build ({ 1 });
    auto& r = row();
    // Starts at -1, which is no device used here, so the later check can tell that the callback
    // was not called.
    int edited = -1;
    r.onEditDevice = [&edited] (int device) { edited = device; };
    set (id (Family::automationMode, 1), 1);

    set (familyMember (Family::automationDeviceId, 1), 0);
    r.showParameterPicker();
    EXPECT_EQ (r.getMessageBox(), nullptr) << "no device, no question";

    // Device 9 has no stored parameters, so the row asks a question instead of opening an empty
    // picker.
    set (familyMember (Family::automationDeviceId, 1), 9);
    r.showParameterPicker();
    ASSERT_NE (r.getMessageBox(), nullptr);
    EXPECT_EQ (r.getMessageBox()->getTitle(), "parameter list empty");
    EXPECT_EQ (r.getMessageBox()->getText(), "the parameter list is empty for this device.\n\nopen the editor to enter some?");
    // The result 7 only closes the box, while 6 further down also asks for the editor of device 9.
    // In the first case the row must let go of the box during the callback, so that the question
    // can be asked again.
    r.getMessageBox()->onResult (7);
    EXPECT_EQ (r.getMessageBox(), nullptr);
    EXPECT_EQ (edited, -1);

    r.showParameterPicker();
    r.getMessageBox()->onResult (6);
    EXPECT_EQ (edited, 9);
}

TEST_F (AutomationRowTest, APickedParameterBecomesTheControllerWithItsDescription)
{
    build ({ 3 });
    auto& r = row();
    set (id (Family::automationMode, 3), 1);
    ASSERT_EQ (setParameterName (4, 20, "resonance"), "");
    set (familyMember (Family::automationDeviceId, 1), 4);

    // A stand-in picker that chooses 20 as soon as it is shown.
    PopupBoxHandler* shownPicker = nullptr;
    // Both a component for the popup to show and the handler through which it is closed, as the
    // popup's content has to be in this test.
    struct Picker : juce::Component, PopupBoxHandler
    {
    };
    // The row passes a pointer to its own result and reads it when the popup closes. This factory
    // writes 20 there at once, as if the user had already chosen. The current controller arrives
    // as 0 because none has been set for track 3.
    r.makeParameterPicker = [&shownPicker] (Theme&, SkinDrawables&, juce::LookAndFeel&, int* result, int device,
                                            int current)
    {
        EXPECT_EQ (device, 4);
        EXPECT_EQ (current, 0);
        *result = 20;
        auto picker = std::make_unique<Picker>();
        picker->setSize (50, 50);
        // Kept as a raw pointer to the handler part before ownership passes to the row as a plain
        // component. It is valid only while the popup is open.
        shownPicker = picker.get();
        return std::unique_ptr<juce::Component> (picker.release());
    };
    r.showParameterPicker();
    ASSERT_NE (shownPicker, nullptr);
    ASSERT_NE (r.getOpenPopup(), nullptr);
    // Closing is completed through the message loop, so the controller and its description are
    // checked only after the pump.
    shownPicker->closeBox();
    ASSERT_TRUE (pumpMessages());
    EXPECT_EQ ((int)get (id (Family::automationMidiCc, 3)), 20);
    EXPECT_EQ (r.getControllerLabel().getText(), "20");
    EXPECT_EQ (get (id (Family::automationMidiInfo, 3)).toString(), "resonance");
}

//==============================================================================
TEST_F (AutomationRowTest, TheLiveCountdownShowsTheSecondsLeftByTheWallClock)
{
    build ({ 2 });
    auto& r = row();
    set (id (Family::automationMode, 2), 0);
    juce::StringArray calls;
    r.onMappingStarted = [&calls] (int t) { calls.add ("started " + juce::String (t)); };
    r.onMappingStopped = [&calls] (int t) { calls.add ("stopped " + juce::String (t)); };

    // Time stands still at 5,000,000 ms. The countdown lasts 20 seconds and so ends at 5,020,000,
    // whatever time the test itself takes.
    platform::ScopedTimeOverride clock (5'000'000);
    // The toggle state is set first and without a notification, since the click handler called
    // next goes by it: on starts the countdown, off ends it.
    r.getMapButton().setToggleState (true, juce::dontSendNotification);
    r.mapButtonClicked();
    EXPECT_TRUE (r.isCountingDown());
    EXPECT_EQ (r.getMapButton().getCaption(), "20s");

    // Moves the clock and runs the countdown's callback by hand. The cast picks the MappingTimer
    // base of the row, apart from the row's sequencer timer.
    auto tick = [&r] (std::int64_t now)
    {
        platform::setTimeOverrideMillis (now);
        static_cast<MappingTimer&> (r).timerCallback();
    };
    tick (5'000'100);
    EXPECT_EQ (r.getMapButton().getCaption(), "20s");
    // The seconds left are rounded up: 17.5 seconds show as 18s, and the last millisecond still
    // shows 1s. The countdown ends only when nothing is left, so 0s is not shown.
    tick (5'002'500);
    EXPECT_EQ (r.getMapButton().getCaption(), "18s");
    tick (5'019'999);
    EXPECT_EQ (r.getMapButton().getCaption(), "1s");
    tick (5'020'000);
    EXPECT_FALSE (r.isCountingDown());
    EXPECT_EQ (r.getMapButton().getCaption(), "map");
    EXPECT_FALSE (r.getMapButton().getToggleState());
    // The callbacks report the track counted from 0, so track 2 arrives as 1. Each start must be
    // matched by one stop, also when the time runs out by itself.
    EXPECT_EQ (calls, juce::StringArray ({ "started 1", "stopped 1" }));

    // A second click ends a running countdown.
    r.getMapButton().setToggleState (true, juce::dontSendNotification);
    r.mapButtonClicked();
    r.getMapButton().setToggleState (false, juce::dontSendNotification);
    r.mapButtonClicked();
    EXPECT_FALSE (r.isCountingDown());
    EXPECT_EQ (calls.size(), 4);
}

TEST_F (AutomationRowTest, TheMidiPingRunsOnOneTrackAtATimeAndOnlyItsOwnRowReleasesIt)
{
    build ({ 1, 2 });
    // Each track needs a controller above 0, here 11 and 12, because the ping button is hidden
    // without one.
    for (int t : { 1, 2 })
    {
        set (id (Family::automationMode, t), 1);
        set (id (Family::automationMidiCc, t), 10 + t);
    }
    platform::ScopedTimeOverride clock (7'000'000);

    auto click = [] (UIAutomationRow& r, bool on)
    {
        r.getMapButton().setToggleState (on, juce::dontSendNotification);
        r.mapButtonClicked();
    };

    click (row (0), true);
    ASSERT_TRUE (pumpMessages());
    // The processor holds a single learn track, counted from 0, with -1 for none. Row 0 shows
    // track 1, hence 0 here.
    EXPECT_EQ (processor->getLearnTrack(), 0);
    EXPECT_TRUE (row (0).isCountingDown());
    EXPECT_EQ (row (0).getMapButton().getCaption(), "20s");
    EXPECT_FALSE (row (1).isCountingDown());

    // Starting on track 2 takes the learn away from track 1. Row 0 was not clicked and must reset
    // its button, caption and countdown by itself when the notice arrives through the message
    // loop.
    click (row (1), true);
    ASSERT_TRUE (pumpMessages());
    EXPECT_EQ (processor->getLearnTrack(), 1);
    EXPECT_FALSE (row (0).isCountingDown());
    EXPECT_FALSE (row (0).getMapButton().getToggleState());
    EXPECT_EQ (row (0).getMapButton().getCaption(), "ping");
    EXPECT_TRUE (row (1).isCountingDown());

    // Releasing row 1's button while track 2 pings changes nothing.
    click (row (0), false);
    ASSERT_TRUE (pumpMessages());
    EXPECT_EQ (processor->getLearnTrack(), 1);
    EXPECT_TRUE (row (1).isCountingDown());

    // The same release on the row that owns the learn does end it. A row therefore has to compare
    // the learn track with its own before it stops anything.
    click (row (1), false);
    ASSERT_TRUE (pumpMessages());
    EXPECT_EQ (processor->getLearnTrack(), -1);
    EXPECT_FALSE (row (1).isCountingDown());

    // A row made while its track pings shows the countdown at once.
    click (row (1), true);
    ASSERT_TRUE (pumpMessages());
    // The learn belongs to the processor and outlives the row. The new row has missed the start
    // notice and must ask for the current state when it is made. After this build, row (0) is
    // track 2.
    rows.clear();
    build ({ 2 });
    EXPECT_TRUE (row (0).isCountingDown());
    processor->stopAutomationLearn (-1);
}

TEST_F (AutomationRowTest, ExportWritesOneTrackNamedByPatternControllerAndDescription)
{
    build ({ 5 });
    auto& r = row();
    set (id (Family::automationMode, 5), 1);
    set (id (Family::automationMidiCc, 5), 74);
    // The blanks around the description are there on purpose: the track name in the file must come
    // out without them.
    set (id (Family::automationMidiInfo, 5), " cutoff ");
    set (id (Family::trackOn, 5), true);
    // Set directly in the engine's configuration; the expected track name takes its pattern
    // number, 3, from there.
    processor->getSequencerConfig().patternNumber.set (3);
    ASSERT_TRUE (pumpMessages());
    ASSERT_TRUE (r.getExportButton().isVisible());

    juce::StringArray dragged;
    // Takes the place of the system's drag and drop: it records the files, reports the drag as
    // finished at once and returns true for a started drag. The files must be offered for copying
    // only, so canMove has to be false.
    setExternalFileDragPerformer ([&dragged] (const juce::StringArray& files, bool canMove, juce::Component*,
                                              std::function<void()> finished)
                                  {
                                      EXPECT_FALSE (canMove);
                                      dragged.addArray (files);
                                      finished();
                                      return true;
                                  });

    auto& button = r.getExportButton();
    sendMouseDown (button, { 5.0f, 5.0f });
    // A drag of 25 pixels is enough to start the export, and the file is already written when this
    // call returns, because the performer receives its path.
    sendMouseDrag (button, { 5.0f, 5.0f }, { 30.0f, 5.0f });
    ASSERT_EQ (dragged.size(), 1);

    juce::MidiFile file;
    juce::FileInputStream in { juce::File (dragged[0]) };
    ASSERT_TRUE (in.openedOk());
    ASSERT_TRUE (file.readFrom (in));
    ASSERT_EQ (file.getNumTracks(), 1);
    const auto& events = *file.getTrack (0);
    juce::String name;
    int notes = 0, controllers = 0;
    // Counts what the track holds: controller events must carry number 74 and there must be no
    // note, since only the automation of one track is exported.
    for (auto* e : events)
    {
        if (e->message.isTrackNameEvent())
            name = e->message.getTextFromTextMetaEvent();
        notes += e->message.isNoteOn() ? 1 : 0;
        controllers += e->message.isControllerOfType (74) ? 1 : 0;
    }
    EXPECT_EQ (name, "Pattern 3 (#74 - cutoff)");
    EXPECT_EQ (notes, 0);
    EXPECT_GT (controllers, 0);

    // The right button starts no export.
    dragged.clear();
    sendMouseDown (button, { 5.0f, 5.0f }, juce::ModifierKeys::rightButtonModifier);
    sendMouseDrag (button, { 5.0f, 5.0f }, { 30.0f, 5.0f }, juce::ModifierKeys::rightButtonModifier);
    EXPECT_TRUE (dragged.isEmpty());
}

//==============================================================================
class RowCopyTest : public AutomationRowTest
{
protected:
    /** Pattern 2 loaded in a Max for Live processor whose device is not ready: the user
        patterns refuse stores, the edit block takes them. Pattern 5 holds track 3 = 33. */
    void prepare()
    {
        makeProcessor();
        // Both patterns must exist in the store before one is loaded. Values are kept there in a
        // stored form, so each goes through toStoredValue() first.
        for (int p : { 2, 5 })
            processor->setStoredValue (p, StateIds::patternNo,
                                       VarnixAudioProcessor::toStoredValue (StateIds::patternNo, p));
        for (int s = 1; s <= 16; ++s)
            processor->setStoredValue (5, familyMember (Family::trackStepValue, 3, s),
                                       VarnixAudioProcessor::toStoredValue (familyMember (Family::trackStepValue, 3, s),
                                                                            33));
        // Loading comes before the edits, because it would replace them. The refresh brings the
        // loaded values into the state tree, so the edits start from pattern 2.
        processor->loadPattern (2);
        refreshLikeTheEditor();
        ASSERT_EQ (processor->getCurrentPattern(), 2);
        build ({ 1 });
        // Unsaved edits of the loaded pattern.
        setValues (1, std::vector<int> (16, 99));
        // An edit on a track that takes no part in the copies. If a copy reloaded the pattern from
        // its slot, this 77 would be lost.
        set (id (Family::trackMaximum, 2), 77);
    }

    // Reads the pattern's slot in the store, not the engine, so it shows what a copy has really
    // saved.
    int storedValue (int pattern, int track, int step)
    {
        const auto& valueId = familyMember (Family::trackStepValue, track, step);
        return (int)VarnixAudioProcessor::fromStoredValue (valueId, processor->getStoredValue (pattern, valueId));
    }
};

TEST_F (RowCopyTest, CopyingATrackToAnotherPatternTakesTheUnsavedEdits)
{
    prepare();
    auto& selection = row().getAutomationCopySelection();
    // Mode 1 copies from this row's track to the chosen cells, mode 2 from the chosen cell into
    // this row's track. A cell is a track and a pattern: { 4, 5 } is track 4 of pattern 5, and {
    // 6, 2 } is track 6 of the loaded pattern.
    selection.mode = 1;
    selection.cells = { { 4, 5 }, { 6, 2 } };
    row().applyAutomationCopy();
    refreshLikeTheEditor();

    EXPECT_EQ (storedValue (5, 4, 1), 99) << "the edits, not the slot's older zeros";
    EXPECT_EQ (values (1), std::vector<int> (16, 99)) << "the edits stay in the engine";
    EXPECT_EQ (values (6), std::vector<int> (16, 99)) << "a copy within the pattern shows at once";
    EXPECT_EQ ((int)get (id (Family::trackMaximum, 2)), 77) << "other edits stay too";
    EXPECT_EQ (processor->getCurrentPattern(), 2);
}

TEST_F (RowCopyTest, CopyingATrackIntoThisOneKeepsTheOtherEdits)
{
    prepare();
    auto& selection = row().getAutomationCopySelection();
    // In the other direction: track 3 of pattern 5, which prepare() filled with 33, replaces the
    // unsaved 99s of track 1 and nothing else.
    selection.mode = 2;
    selection.cells = { { 3, 5 } };
    row().applyAutomationCopy();
    refreshLikeTheEditor();

    EXPECT_EQ (values (1), std::vector<int> (16, 33));
    EXPECT_EQ ((int)get (familyMember (Family::trackStepValue, 1, 9)), 33);
    EXPECT_EQ ((int)get (id (Family::trackMaximum, 2)), 77) << "the unsaved edit of track 2 survives";
    EXPECT_EQ (processor->getCurrentPattern(), 2);
}

TEST_F (RowCopyTest, TheDefaultValueCopiesBetweenPatternsWithoutLosingEdits)
{
    prepare();
    set (id (Family::trackDefaultValue, 1), 42);
    const auto& defaultId = id (Family::trackDefaultValue, 1);

    auto& selection = row().getPatternCopySelection();
    selection.mode = 1;
    // Here the selection holds pattern numbers only, because the value to copy is named by the
    // identifier passed in the call below.
    selection.numbers = { 5 };
    row().applyPatternValueCopy (defaultId);
    EXPECT_EQ ((int)VarnixAudioProcessor::fromStoredValue (defaultId, processor->getStoredValue (5, defaultId)), 42);

    // The slot holds 42 from the first copy, the same as the engine. Changing it to 17 makes sure
    // that the copy back is seen to have happened.
    processor->setStoredValue (5, defaultId, VarnixAudioProcessor::toStoredValue (defaultId, 17));
    selection.mode = 2;
    selection.numbers = { 5 };
    row().applyPatternValueCopy (defaultId);
    refreshLikeTheEditor();
    EXPECT_EQ ((int)get (defaultId), 17);
    EXPECT_EQ (values (1), std::vector<int> (16, 99)) << "the edits are not lost by the reload";
}
} // namespace

namespace
{
TEST_F (AutomationRowTest, TheParameterPickerListsTheSelectedDevicesParameters)
{
    build ({ 2 });
    auto& r = row();
    set (id (Family::automationMode, 2), 1);
    // The parameter has to be stored before the picker is asked for: with an empty list the row
    // would open a question instead.
    ASSERT_EQ (setParameterName (6, 11, "drive"), "");
    set (familyMember (Family::automationDeviceId, 1), 6);
    r.getControllerLabel().setText ("11", juce::sendNotificationSync);

    r.showParameterPicker();
    auto* box = r.getOpenPopup();
    ASSERT_NE (box, nullptr);
    // No factory is replaced in this test, so the popup must hold the real picker, and it must
    // have been given the chosen device.
    auto* picker = dynamic_cast<PopupContentMidiParameters*> (&box->getContent());
    ASSERT_NE (picker, nullptr);
    EXPECT_EQ (picker->getDeviceId(), 6);
    // While nothing has been picked the result is -1, so closing the popup can be told from
    // choosing controller 0.
    EXPECT_EQ (r.getParameterPickerResult(), -1);
    box->dismiss();
    ASSERT_TRUE (pumpMessages());
}
} // namespace

namespace
{
TEST_F (AutomationRowTest, TracksReportedTogetherAllFollowTheirTargets)
{
    build ({ 1, 2, 3 });
    // Three tracks switched to MIDI with a controller before the message loop runs once:
    // every row shows its export, not only the last one reported.
    for (int t : { 1, 2, 3 })
    {
        // Nine state changes are made before the message loop runs once. A notice that remembered
        // only the last track would update track 3 and leave the export buttons of tracks 1 and 2
        // hidden.
        set (id (Family::trackOn, t), true);
        set (id (Family::automationMode, t), 1);
        set (id (Family::automationMidiCc, t), 20 + t);
    }
    ASSERT_TRUE (pumpMessages());
    for (size_t i = 0; i < 3; ++i)
        EXPECT_TRUE (row (i).getExportButton().isVisible()) << "track " << i + 1;
}
} // namespace
