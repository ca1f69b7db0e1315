// The destination switch of a track, the mapping information label and the mapping timer.

#include "editor/automation/MappingTimer.h"
#include "editor/automation/UIAutomationMode.h"
#include "editor/automation/UIMappingInfo.h"
#include "gui/GuiTestSupport.h"
#include "platform/Clock.h"
#include "state/StateIdentifiers.h"

#include <thread>

using namespace varnix;
using namespace varnix::test;

namespace
{
// Shared base for the switch and label tests: short access to the state tree, and a click that has
// taken effect by the time it returns.
class DestinationTest : public GuiProcessorTest
{
protected:
    // No undo manager is passed, so these writes leave no undo step, and the tree tells its
    // listeners before the call returns.
    void set (const juce::Identifier& id, const juce::var& value) { state().setProperty (id, value, nullptr); }
    int get (const juce::Identifier& id) { return (int)state().getProperty (id); }
    static const juce::Identifier& modeId (int track) { return familyMember (Family::automationMode, track); }

    /** A click as the framework delivers a triggered one. */
    static void click (juce::Button& button)
    {
        // triggerClick only posts a message. Without the pump after it, the caller would read the
        // value from before the click. A failed ASSERT here leaves just this helper; the test
        // itself runs on.
        button.triggerClick();
        ASSERT_TRUE (pumpMessages());
    }
};

/** The pixel in the middle of the switch's left edge (inside the rounded background,
    clear of the caption). */
juce::Colour backgroundPixel (UIAutomationMode& modeSwitch)
{
    // Reads two pixels in from the left at half height, for example (2, 7) for a switch of 28 x
    // 14.
    const auto image = renderComponent (modeSwitch);
    return image.getPixelAt (2, image.getHeight() / 2);
}

// Walks one switch through its values and checks three things against each other: the switch's own
// value, the track's property in the tree and the colour actually drawn.
TEST_F (DestinationTest, ClicksToggleLiveAndMidiAndWriteTheTracksDestination)
{
    makeProcessor();
    auto& theme = processor->getTheme();
    // Set before the attachment exists, so the value checked below is the one the attachment takes
    // over when it is built.
    set (modeId (2), 0);

    UIAutomationMode modeSwitch ("uiAutomationMode", theme);
    modeSwitch.setSize (28, 14);
    // Declared after the switch it refers to, so it is destroyed first.
    AutomationModeAttachment attachment (state(), modeSwitch, modeId (2), processor->getUndoManager());
    ASSERT_EQ (modeSwitch.getValue(), 0);
    EXPECT_EQ (backgroundPixel (modeSwitch), theme.getColour ("ACCENTCOLOR_1_ENABLED"));

    // Live (0) becomes Midi (1), and the attachment carries the new value into the tree; the next
    // click takes both back to 0.
    click (modeSwitch);
    EXPECT_EQ (modeSwitch.getValue(), 1);
    EXPECT_EQ (get (modeId (2)), 1);
    EXPECT_EQ (backgroundPixel (modeSwitch), theme.getColour ("ACCENTCOLOR_3_ENABLED"));
    renderAndSave (modeSwitch, 3.0f, "destination_midi");

    click (modeSwitch);
    EXPECT_EQ (get (modeId (2)), 0);

    // CV comes only from the tree; it shows in its colour and a click goes back to Live.
    set (modeId (2), 2);
    // Nothing is pumped between the write and this check: the switch has to follow the tree within
    // the setProperty call.
    EXPECT_EQ (modeSwitch.getValue(), 2);
    EXPECT_EQ (UIAutomationMode::captionFor (modeSwitch.getValue()), "CV");
    EXPECT_EQ (backgroundPixel (modeSwitch), theme.getColour ("ACCENTCOLOR_2_ENABLED"));
    renderAndSave (modeSwitch, 3.0f, "destination_cv");
    // From 2 a click gives 0 and not 1, so leaving CV is not the same step as leaving Live.
    click (modeSwitch);
    EXPECT_EQ (get (modeId (2)), 0);

    // Not active: the muted colour of the value.
    modeSwitch.setUIState (false);
    EXPECT_EQ (backgroundPixel (modeSwitch), theme.getColour ("ACCENTCOLOR_1_DISABLED_COLORED"));
    // Any other value draws as Live.
    EXPECT_EQ (UIAutomationMode::captionFor (7), "Live");
}

// The switch built here is held at Midi whatever the tree or the mouse says; only what it shows is
// forced.
TEST_F (DestinationTest, TheStandaloneEditionsSwitchStaysAtMidiAndIgnoresClicks)
{
    makeProcessor (Edition::standalone);
    set (modeId (5), 1);
    // With { 1 } the switch already reads 1 before an attachment connects it to the tree.
    UIAutomationMode modeSwitch ("uiAutomationMode", processor->getTheme(), { 1 });
    EXPECT_EQ (modeSwitch.getValue(), 1);
    AutomationModeAttachment attachment (state(), modeSwitch, modeId (5), processor->getUndoManager());

    click (modeSwitch);
    click (modeSwitch);
    EXPECT_EQ (modeSwitch.getValue(), 1);
    EXPECT_EQ (get (modeId (5)), 1);

    // A pattern stored with Live shows Midi there.
    set (modeId (5), 0);
    // The tree was given 0, yet the switch keeps reading 1: a value it does not offer is not taken
    // over.
    EXPECT_EQ (modeSwitch.getValue(), 1);
}

//==============================================================================
class MappingInfoTest : public DestinationTest
{
protected:
    // Makes one label for each of the tracks 1 to 8. The vector counts from 0, so the label of
    // track n is labels[n - 1].
    void build()
    {
        makeProcessor();
        for (int track = 1; track <= 8; ++track)
        {
            labels.push_back (std::make_unique<UIMappingInfo> ("uiMappingInfo", track, processor->getTheme(),
                                                               *processor));
            labels.back()->setSize (120, 48);
        }
    }

    // The labels were given the processor, so they go here, before the destructors of the base
    // classes run.
    ~MappingInfoTest() override { labels.clear(); }

    // One count per label in track order, so a single comparison shows both who repainted and who
    // did not.
    std::vector<int> repaintCounts() const
    {
        std::vector<int> counts;
        for (auto& label : labels)
            counts.push_back (label->getUpdateRepaintCount());
        return counts;
    }

    std::vector<std::unique_ptr<UIMappingInfo>> labels;
};

TEST_F (MappingInfoTest, ANoticeRepaintsOnlyTheLabelOfItsTrack)
{
    build();
    // The processor counts tracks from 0: track 3 is reported as 2.
    processor->callMappingInfoChangedListeners (2);
    ASSERT_TRUE (pumpMessages());
    // Report 2 belongs to labels[2], which was built for track 3. The seven zeros matter as much
    // as the one.
    EXPECT_EQ (repaintCounts(), (std::vector<int> { 0, 0, 1, 0, 0, 0, 0, 0 }));
    // Once the update has run, the label reads -1 and not the 2 it was told.
    EXPECT_EQ (labels[2]->getLastReportedTrack(), -1);
}

// Several reports can arrive before a label gets its update. A label that remembered only the
// latest one would miss its own track if another was reported after it.
TEST_F (MappingInfoTest, TracksReportedBeforeOneUpdateAllRefresh)
{
    build();
    // A load reports several tracks before the message loop runs once: none is lost.
    processor->callMappingInfoChangedListeners (2);
    processor->callMappingInfoChangedListeners (4);
    processor->callMappingInfoChangedListeners (0);
    ASSERT_TRUE (pumpMessages());
    EXPECT_EQ (repaintCounts(), (std::vector<int> { 1, 0, 1, 0, 1, 0, 0, 0 }));

    // From another thread as well (the notice only stores and triggers there).
    std::thread other ([this] {
        // Every label hears 6 and then 7, here directly and not through the processor. labels[6]
        // must still repaint although 7 came last, and labels[7] although 6 came first.
        for (auto& label : labels)
        {
            label->mappingInfoChanged (6);
            label->mappingInfoChanged (7);
        }
    });
    // The thread has to be finished before the message loop runs and the labels are read here.
    other.join();
    // labels[7] was told last, so its repaint is the one to wait for. The comparison after it also
    // shows that the counts of the first test steps did not move.
    ASSERT_TRUE (pumpMessagesUntil ([this] { return labels[7]->getUpdateRepaintCount() == 1; }));
    EXPECT_EQ (repaintCounts(), (std::vector<int> { 1, 0, 1, 0, 1, 0, 1, 1 }));
}

TEST_F (MappingInfoTest, LinesAndColoursFollowTheTracksDescription)
{
    build();
    auto& theme = processor->getTheme();
    // The targets count from 0 as the labels do: index 3 is track 4 in both.
    auto& target = processor->getSequencerConfig().automationTargets[3];
    auto& label = *labels[3];

    const juce::Colour normal = theme.getColour ("THEME_AUTOMATION_MAPPINGINFO_FONTCOLOR_ENABLED");
    const juce::Colour invalid = theme.getColour ("THEME_AUTOMATION_MAPPINGINFO_FONTCOLOR_INVALID_ENABLED");
    // If the theme gave both the same colour, the checks below could not tell a valid mapping from
    // an invalid one.
    ASSERT_NE (normal, invalid);

    // The id alone decides about invalid: 0 and -1 are invalid even with texts, while 3 is valid
    // without a single one. An empty text gives an empty line without its letter, and the other
    // lines keep their places.
    struct Case
    {
        int id;
        const char *p, *d, *t;
        std::vector<juce::String> lines;
        bool invalid;
    };
    const Case cases[] = {
        { 12, "Filter", "Cutoff", "Track 2", { "P: Filter", "D: Cutoff", "T: Track 2" }, false },
        { 0, "Filter", "Cutoff", "Track 2", { "P: Filter", "D: Cutoff", "T: Track 2" }, true },
        { -1, "", "Res", "", { "", "D: Res", "" }, true },
        { 3, "", "", "", { "", "", "" }, false },
    };
    for (const auto& c : cases)
    {
        target.parameterId.set (c.id);
        target.parameterTexts[0] = c.p;
        target.parameterTexts[1] = c.d;
        target.parameterTexts[2] = c.t;
        // No notice is sent after the target changes, so the label has to read the description at
        // the moment it is asked.
        EXPECT_EQ (label.getLines(), juce::StringArray (c.lines.data(), (int)c.lines.size())) << c.id;
        EXPECT_EQ (label.showsInvalid(), c.invalid) << c.id;
        EXPECT_EQ (label.getTextColour(), c.invalid ? invalid : normal) << c.id;
    }

    // The target still holds id 3 from the last case, so this is the disabled colour of a valid
    // mapping; id 0 then gives the invalid one.
    label.setEnabled (false);
    EXPECT_EQ (label.getTextColour(), theme.getColour ("THEME_AUTOMATION_MAPPINGINFO_FONTCOLOR_DISABLED"));
    target.parameterId.set (0);
    EXPECT_EQ (label.getTextColour(), theme.getColour ("THEME_AUTOMATION_MAPPINGINFO_FONTCOLOR_INVALID_DISABLED"));
    label.setEnabled (true);

    // The ground is the main background everywhere, also in a label too small for its text.
    target.parameterTexts[0] = "a very long parameter name that does not fit";
    const auto image = renderAndSave (label, 2.0f, "mapping_info_invalid");
    EXPECT_EQ (image.getPixelAt (1, 1), theme.getColour ("backcolor-main"));
    label.setSize (6, 5);
    EXPECT_EQ (renderComponent (label).getPixelAt (0, 0), theme.getColour ("backcolor-main"));
}

//==============================================================================
struct RecordingTimer : MappingTimer
{
    // Keeps each reported time in order, so the whole run can be compared at once.
    void mappingTimerCallback (std::int64_t elapsed) override { ticks.push_back (elapsed); }
    std::vector<std::int64_t> ticks;
};

TEST (MappingTimerTest, ReportsTheMillisecondsSinceItsStartByTheWallClock)
{
    RecordingTimer timer;
    {
        // The clock stands still inside this block and moves only when told. The callbacks are
        // made by hand, so the test does not wait for the real 100 ms interval.
        platform::ScopedTimeOverride clock (1'000'000);
        timer.startMappingTimer();
        EXPECT_TRUE (timer.isTimerRunning());
        EXPECT_EQ (timer.getTimerInterval(), 100);
        EXPECT_EQ (timer.getMappingStartStamp(), 1'000'000);

        platform::setTimeOverrideMillis (1'002'500);
        timer.timerCallback();
        // Time counts from the start and not from the previous tick: 1'020'000 - 1'000'000 gives
        // 20000, where the distance to the last tick would be 17500.
        platform::setTimeOverrideMillis (1'020'000);
        timer.timerCallback();

        // A restart counts from the new stamp.
        timer.startMappingTimer();
        // The start stamp is now 1'020'000, so this tick reports 300.
        platform::setTimeOverrideMillis (1'020'300);
        timer.timerCallback();

        // A stopped timer reports 0.
        timer.stopTimer();
        // The clock still stands 300 ms after the last start, so the 0 comes from the timer being
        // stopped.
        timer.timerCallback();
    }
    EXPECT_EQ (timer.ticks, (std::vector<std::int64_t> { 2500, 20000, 300, 0 }));
}
} // namespace
