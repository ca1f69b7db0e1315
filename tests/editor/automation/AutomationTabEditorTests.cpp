// The automation rows inside the editor window: eight rows on the automation tab in both
// editions and at two scales (pictures to look at), one Live learn at a time across the
// rows, and the device's mapping mode ended when the window closes during a learn.

#include "editor/window/VarnixAudioProcessorEditor.h"
#include "gui/GuiTestSupport.h"
#include "processor/ProcessorTestSupport.h"
#include "state/StateIdentifiers.h"

using namespace varnix;
using namespace varnix::test;

namespace
{
// Each test opens an editor on a fresh processor, writes properties into the state tree, and reads
// back what the components show. With a link requested, messages for the device land in the shared
// list sent, so a test can compare exact message texts. Rows and header exist only after tabMain
// has been 1 once, so tests show that tab before they touch a row. Play starts and stops are
// imitated by setting the player's running flag and then calling the transport listeners.
class AutomationTabEditorTest : public GuiProcessorTest
{
protected:
    // Closing the editor can still send a message, which is written into sent. Members are
    // destroyed in reverse order, sent before editor, so the editor has to go here while the list
    // is still alive.
    ~AutomationTabEditorTest() override { editor.reset(); }

    // The link is installed before the editor is created, so the editor finds it connected from
    // the start. Clearing sent last drops whatever opening produced, and tests see only the
    // messages they cause.
    VarnixAudioProcessorEditor& open (Edition edition = Edition::maxForLive, bool linked = false)
    {
        makeProcessor (edition);
        if (linked)
        {
            processor->setHostKindForTesting (HostKind::live);
            processor->getDeviceSession().setDeviceLinkForTesting (std::make_unique<RecordingDeviceLink> (sent));
            processor->getDeviceSession().setLinkStateForTesting (true, 70, 1, true);
        }
        editor.reset (dynamic_cast<VarnixAudioProcessorEditor*> (createVarnixEditor (*processor)));
        sent.clear();
        return *editor;
    }

    void set (const juce::Identifier& id, const juce::var& value) { state().setProperty (id, value, nullptr); }

    // The toggle state is set without notification and the handler is then called directly, so the
    // row reacts through this one call and already finds the button in its new state.
    static void clickMap (UIAutomationRow& row, bool on)
    {
        row.getMapButton().setToggleState (on, juce::dontSendNotification);
        row.mapButtonClicked();
    }

    std::unique_ptr<VarnixAudioProcessorEditor> editor;
    juce::StringArray sent;
};

TEST_F (AutomationTabEditorTest, TheAutomationTabShowsEightRowsInBothEditionsAndScales)
{
    for (const auto edition : { Edition::maxForLive, Edition::standalone })
        for (const float scale : { 1.0f, 1.5f })
        {
            auto& e = open (edition);
            e.setSize ((int)(1092 * scale), (int)(800 * scale));
            // The scale follows from the window size: 1638 by 1200 must give 1.5. The later
            // geometry checks rest on this, hence the assert.
            ASSERT_FLOAT_EQ (e.getCurrentScale(), scale);
            set (StateIds::tabMain, 1);

            // A busy tab: tracks on with lengths, ranges and values, all three destinations.
            for (int t = 1; t <= 8; ++t)
            {
                set (familyMember (Family::trackOn, t), t != 4);
                // Lengths run from 15 on track 1 down to 1 on track 8.
                set (familyMember (Family::trackStepLength, t), 17 - t * 2);
                // The minimum rises from 5 to 40 while the maximum falls from 122 to 87, so the
                // range narrows but never crosses.
                set (familyMember (Family::trackMinimum, t), t * 5);
                set (familyMember (Family::trackMaximum, t), 127 - t * 5);
                // Track 6 gets mode 2, the odd tracks 1 and the other even tracks 0.
                set (familyMember (Family::automationMode, t), t == 6 ? 2 : t % 2);
                set (familyMember (Family::automationMidiCc, t), t % 2 == 1 ? 70 + t : 0);
                set (familyMember (Family::automationMidiInfo, t), t == 1 ? "cutoff" : "");
                for (int s = 1; s <= 16; ++s)
                {
                    // The remainder keeps values within 0 to 127, but not within the track's own
                    // range: track 8, step 16 gives 232 % 128 = 104, above its maximum of 87.
                    set (familyMember (Family::trackStepValue, t, s), (s * 8 + t * 13) % 128);
                    // Sums divisible by 5 give mode 2, those divisible by 7 give mode 1. The sum
                    // is at most 24, so no step meets both conditions.
                    set (familyMember (Family::trackStepMode, t, s), (s + t) % 5 == 0 ? 2 : (s + t) % 7 == 0 ? 1 : 0);
                }
            }
            set (familyMember (Family::automationDeviceId, 1), 2);
            ASSERT_TRUE (pumpMessages());

            auto* page = e.getAutomationPage();
            ASSERT_NE (page, nullptr);
            EXPECT_TRUE (page->isVisible());
            EXPECT_FALSE (e.getSequencerPage()->isVisible());
            // Expected bounds come from the same geometry class, fed with the editor's actual
            // size.
            const EditorGeometry geometry (scale, e.getWidth(), e.getHeight(), 0);
            for (int n = 1; n <= 8; ++n)
            {
                auto* row = e.getAutomationRow (n);
                ASSERT_NE (row, nullptr);
                EXPECT_EQ (row->getParentComponent(), page);
                EXPECT_TRUE (row->isVisible());
                EXPECT_EQ (row->getBounds(), geometry.automationRow (n)) << n;
                EXPECT_EQ (row->getCellsRight(), automationStepColumnsEnd (scale)) << n;
            }

            renderAndSave (e, 1.0f,
                           juce::String ("automation_tab_") +
                               (edition == Edition::standalone ? "standalone" : "maxforlive") + "_scale_" +
                               juce::String (scale, 1));
            // The editor refers to the processor, so it must go first, and before open() makes the
            // next processor.
            editor.reset();
            processor.reset();
        }
}

TEST_F (AutomationTabEditorTest, StartingALiveLearnEndsTheOtherRowsLearnWithoutEndingTheDevicesMapping)
{
    auto& e = open (Edition::maxForLive, true);
    // The rows are there once their tab is shown.
    set (StateIds::tabMain, 1);
    set (familyMember (Family::automationMode, 2), 0);
    set (familyMember (Family::automationMode, 5), 0);
    ASSERT_TRUE (pumpMessages());
    // Building the page and switching modes may send messages of their own; the exact comparison
    // below must start from an empty list.
    sent.clear();

    clickMap (*e.getAutomationRow (2), true);
    EXPECT_TRUE (e.getAutomationRow (2)->isCountingDown());
    clickMap (*e.getAutomationRow (5), true);
    EXPECT_TRUE (e.getAutomationRow (5)->isCountingDown());
    EXPECT_FALSE (e.getAutomationRow (2)->isCountingDown());
    EXPECT_FALSE (e.getAutomationRow (2)->getMapButton().getToggleState());
    // No "mapping setmapping 0" may appear between the two: sent after row 5 began, it would end
    // the new learn as well.
    EXPECT_EQ (sent, juce::StringArray ({ "mapping setmapping 2", "mapping setmapping 5" }));

    clickMap (*e.getAutomationRow (5), false);
    // StringArray returns an empty string for an index out of range, so a missing message fails
    // here without a crash.
    EXPECT_EQ (sent[2], "mapping setmapping 0");
}

TEST_F (AutomationTabEditorTest, ClosingTheWindowDuringALiveLearnEndsTheDevicesMappingMode)
{
    auto& e = open (Edition::maxForLive, true);
    set (StateIds::tabMain, 1);
    set (familyMember (Family::automationMode, 3), 0);
    ASSERT_TRUE (pumpMessages());
    sent.clear();

    clickMap (*e.getAutomationRow (3), true);
    ASSERT_EQ (sent, juce::StringArray ({ "mapping setmapping 3" }));
    // The processor and its link outlive the editor, so the message sent on closing is still
    // recorded.
    editor.reset();
    EXPECT_TRUE (sent.contains ("mapping setmapping 0")) << sent.joinIntoString (" | ");
}
} // namespace

namespace
{
using AutomationTabLifetimeTest = AutomationTabEditorTest;

TEST_F (AutomationTabLifetimeTest, TheAutomationPageIsBuiltWhenFirstShownAndShowsTheTreeAsItStandsThen)
{
    auto& e = open (Edition::standalone);
    e.setSize ((int)(1092 * 1.5f), (int)(800 * 1.5f));
    EXPECT_EQ (e.getAutomationHeader(), nullptr);
    for (int n = 1; n <= 8; ++n)
        EXPECT_EQ (e.getAutomationRow (n), nullptr) << n;

    // Changes while the page does not exist yet are what it shows once it is built.
    set (familyMember (Family::trackOn, 3), true);
    set (familyMember (Family::trackStepLength, 3), 5);
    set (familyMember (Family::trackStepValue, 3, 2), 99);
    set (StateIds::muteAutomation, 1);
    // No messages are pumped before the header is read, so this write itself must build the page,
    // at the 1.5 scale set earlier.
    set (StateIds::tabMain, 1);

    auto* header = e.getAutomationHeader();
    ASSERT_NE (header, nullptr);
    EXPECT_EQ (header->getParentComponent(), e.getAutomationPage());
    EXPECT_TRUE (header->isMuted());
    EXPECT_EQ (header->getWidth(), e.getWidth());
    const EditorGeometry geometry (e.getCurrentScale(), e.getWidth(), e.getHeight(), 0);
    for (int n = 1; n <= 8; ++n)
    {
        auto* row = e.getAutomationRow (n);
        ASSERT_NE (row, nullptr) << n;
        EXPECT_EQ (row->getParentComponent(), e.getAutomationPage());
        EXPECT_EQ (row->getBounds(), geometry.automationRow (n)) << n;
        EXPECT_EQ (row->getCellsRight(), automationStepColumnsEnd (1.5f)) << n;
        EXPECT_EQ (row->getOnButton().getToggleState(), n == 3) << n;
    }
    EXPECT_EQ ((int)e.getAutomationRow (3)->getCell (2).getShownControl().getValue(), 99);

    // Built once: back and forth keeps the same rows.
    auto* first = e.getAutomationRow (1);
    set (StateIds::tabMain, 0);
    set (StateIds::tabMain, 1);
    EXPECT_EQ (e.getAutomationRow (1), first);
}

TEST_F (AutomationTabLifetimeTest, APlayStartDropsTheTargetsOutsideTheModeOfTracksWhoseRowsWereNeverShown)
{
    open (Edition::maxForLive, true);
    // With no row built, the clean-up checked below cannot depend on a row component.
    ASSERT_EQ (editor->getAutomationRow (3), nullptr);
    // Track 3 in MIDI mode still carries a Live parameter; track 5 in Live mode a controller.
    set (familyMember (Family::automationMode, 3), 1);
    // Targets count from zero, so index 2 is track 3. The parameter is set in both the config and
    // the tree.
    processor->getSequencerConfig().automationTargets[2].parameterId.set (21);
    set (familyMember (Family::trackParameterId, 3), 21);
    set (familyMember (Family::automationMode, 5), 0);
    set (familyMember (Family::automationMidiCc, 5), 74);
    set (familyMember (Family::automationMidiInfo, 5), "cutoff");
    ASSERT_TRUE (pumpMessages());
    sent.clear();

    processor->getPlayer().running.set (1);
    processor->callHostTransportListeners (true);
    ASSERT_TRUE (pumpMessages());

    EXPECT_EQ (processor->getSequencerConfig().automationTargets[2].parameterId.get(), 0);
    EXPECT_TRUE (sent.contains ("mapping deletemapping 3")) << sent.joinIntoString (" | ");
    EXPECT_EQ ((int)state().getProperty (familyMember (Family::automationMidiCc, 5)), 0);
    EXPECT_EQ (state().getProperty (familyMember (Family::automationMidiInfo, 5)).toString(), "");
    // Starting play must not build the page as a side effect.
    EXPECT_EQ (editor->getAutomationRow (3), nullptr);

    processor->getPlayer().running.set (0);
    processor->callHostTransportListeners (false);
    ASSERT_TRUE (pumpMessages());
}

TEST_F (AutomationTabLifetimeTest, OnlyThePageOnShowRunsItsPlayLampTimers)
{
    auto& e = open (Edition::standalone);
    for (int t = 1; t <= 8; ++t)
        set (familyMember (Family::trackOn, t), true);
    set (StateIds::tabMain, 1);
    // Showing the tab once builds the rows that expectRunning dereferences; going back hides them
    // before play starts.
    set (StateIds::tabMain, 0);
    processor->getPlayer().running.set (1);
    processor->callHostTransportListeners (true);
    ASSERT_TRUE (pumpMessages());

    const auto expectRunning = [&] (bool steps, bool automation)
    {
        for (int n = 1; n <= 16; ++n)
            EXPECT_EQ (e.getStep (n)->isTimerRunningForTesting(), steps) << n;
        EXPECT_EQ (e.getAutomationHeader()->isSequencerTimerRunning(), automation);
        for (int n = 1; n <= 8; ++n)
            EXPECT_EQ (e.getAutomationRow (n)->isSequencerTimerRunning(), automation) << n;
    };
    expectRunning (true, false);

    // The lamps of the page that comes back show the player's position at once.
    processor->getPlayer().automationPosition (3).current.set (7);
    // Nothing is pumped before the lamps are read, so the tab switch itself must refresh them, not
    // a later timer tick.
    set (StateIds::tabMain, 1);
    expectRunning (false, true);
    for (int s = 1; s <= 16; ++s)
        EXPECT_EQ (e.getAutomationRow (4)->getCell (s).getLamp().lit, s == 7) << s;

    // Tab 2 shows neither page, so both sets of timers must rest although the player is still
    // running.
    set (StateIds::tabMain, 2);
    expectRunning (false, false);
    set (StateIds::tabMain, 0);
    expectRunning (true, false);

    processor->getPlayer().running.set (0);
    processor->callHostTransportListeners (false);
    ASSERT_TRUE (pumpMessages());
    expectRunning (false, false);
}
} // namespace
