// The automation step cell and its value-mode switch: clicks under both mouse modes, the
// editability that follows the stored mode, drops that stay within one track, the lane
// broadcast of a right-button drag, and the swap between pots and faders.

#include "editor/automation/UIAutomationValue.h"
#include "gui/GuiTestSupport.h"
#include "state/AppSettings.h"
#include "state/StateIdentifiers.h"
#include "widgets/UITab.h"

#include <map>

using namespace varnix;
using namespace varnix::test;

namespace
{
/** Sixteen cells of one track side by side in a tab page (the drag container), with a lane
    function as the row wires it: the value goes to the fifteen other cells, each marked as
    applying while it takes it. Every broadcast is counted by the step it came from. */
class CellTab : public UITab
{
public:
    // The tab must stay where it was built, because every cell's lane callback captures its this
    // pointer. The cells are owned by the tab and come with display mode pots or faders, as the
    // caller asks.
    CellTab (VarnixAudioProcessor& processor, int track, int displayMode) : UITab ("uiTabAutomation", 1)
    {
        for (int step = 1; step <= 16; ++step)
        {
            auto cell = std::make_unique<UIAutomationValue> (
                "uiAutomationValue" + juce::String (track) + "_" + juce::String (step), track, step, processor,
                processor.getTheme(), processor.getSkinDrawables(), processor.getLookAndFeelPoti(),
                processor.getLookAndFeelFader(), nullptr, displayMode);
            // The callback reads the cell vector when it runs, not when it is set, so step 1's
            // callback reaches step 16 although that cell did not exist yet. The sender is
            // skipped: a broadcast from step 5 writes to steps 1 to 4 and 6 to 16.
            cell->onLaneValueChanged = [this] (int from, int type, int value)
            {
                ++broadcasts[from];
                for (auto& other : cells)
                    if (other->getStep() != from)
                        other->applyDroppedValue (type, value);
            };
            addAndMakeVisible (*cell);
            cells.push_back (std::move (cell));
        }
        // Cells are 45 wide without gaps, so step 5 starts at x = 180 and the sixteen fill the
        // tab's 720 pixels.
        for (size_t i = 0; i < cells.size(); ++i)
            cells[i]->setBounds ((int)i * 45, 0, 45, 79);
        setSize (16 * 45, 79);
    }

    // Steps count from 1 and the vector from 0; there is no range check, so step must be 1 to 16.
    UIAutomationValue& cell (int step) { return *cells[(size_t)(step - 1)]; }

    std::vector<std::unique_ptr<UIAutomationValue>> cells;
    // Keyed by the sending step. Indexing a missing step adds an entry with count 0, so a test has
    // to check the size before it reads a count with brackets.
    std::map<int, int> broadcasts;
};

// Offers two set-ups: makeCell gives a loose cell for direct calls, makeTab gives a whole lane
// inside the holder for drags through a real window. Both write to the same state tree, so cells
// for one step follow each other.
class AutomationCellTest : public GuiProcessorTest
{
protected:
    // Cells and tabs go first, while the processor, theme and skin they were given still exist.
    // The mouse mode is then put back to 1, since the click table finishes in mode 2.
    ~AutomationCellTest() override
    {
        cells.clear();
        tabs.clear();
        getAppSettings().onOffMouseMode.set (1);
    }

    // Makes a processor of the default edition when there is none yet; a test that needs another
    // edition, or writes to the state first, calls makeProcessor itself. Earlier cells are kept
    // and their references stay good, as the vector holds pointers and only those move when it
    // grows.
    UIAutomationValue& makeCell (int track, int step, int displayMode = UIAutomationValue::faders)
    {
        if (processor == nullptr)
            makeProcessor();
        cells.push_back (std::make_unique<UIAutomationValue> (
            "uiAutomationValue" + juce::String (track) + "_" + juce::String (step), track, step, *processor,
            processor->getTheme(), processor->getSkinDrawables(), processor->getLookAndFeelPoti(),
            processor->getLookAndFeelFader(), nullptr, displayMode));
        cells.back()->setSize (45, 79);
        return *cells.back();
    }

    // The tab becomes a child of the holder because a drag from one track to another needs a
    // common ancestor that finds both. Position and holder size are left to the test.
    CellTab& makeTab (int track, int displayMode = UIAutomationValue::faders)
    {
        if (processor == nullptr)
            makeProcessor();
        tabs.push_back (std::make_unique<CellTab> (*processor, track, displayMode));
        holder.addAndMakeVisible (*tabs.back());
        return *tabs.back();
    }

    // Tree listeners are called within setProperty, so bound controls can be checked on the next
    // line without pumping messages.
    void set (const juce::Identifier& id, const juce::var& value) { state().setProperty (id, value, nullptr); }
    // A property that is not in the tree reads as 0, so an expected 0 does not tell a stored zero
    // from an absent one.
    int get (const juce::Identifier& id) { return (int)state().getProperty (id); }
    static const juce::Identifier& valueId (int track, int step)
    {
        return familyMember (Family::trackStepValue, track, step);
    }
    static const juce::Identifier& modeId (int track, int step)
    {
        return familyMember (Family::trackStepMode, track, step);
    }

    // Declared before the tabs, so it is destroyed after them and a tab can still leave its
    // parent.
    TestDialogHolder holder;
    std::vector<std::unique_ptr<UIAutomationValue>> cells;
    std::vector<std::unique_ptr<CellTab>> tabs;
};

//==============================================================================
TEST_F (AutomationCellTest, ClicksOnTheModeSwitchFollowTheMouseModeTable)
{
    // mouse mode, right button, value before -> value after (0 on, 1 randomize, 2 off).
    struct Case
    {
        int mouseMode;
        bool right;
        int before, after;
    };
    // In mode 1 the left button walks 0, 1, 2 and back to 0, while the right button swaps 0 and 1
    // and turns 2 into 0. In mode 2 the left button swaps 0 and 1, and the right button swaps 0
    // and 2. An unknown value such as 5 stays in mode 1, but mode 2 replaces it with the button's
    // own target: 1 for left, 2 for right.
    const Case cases[] = {
        { 1, false, 0, 1 }, { 1, false, 1, 2 }, { 1, false, 2, 0 }, { 1, false, 5, 5 },
        { 1, true, 0, 1 },  { 1, true, 1, 0 },  { 1, true, 2, 0 },  { 1, true, 5, 5 },
        { 2, false, 0, 1 }, { 2, false, 1, 0 }, { 2, false, 2, 1 }, { 2, false, 5, 1 },
        { 2, true, 0, 2 },  { 2, true, 1, 2 },  { 2, true, 2, 0 },  { 2, true, 5, 2 },
    };

    auto& cell = makeCell (3, 2);
    auto& modeSwitch = cell.getValueSwitch();
    for (const auto& c : cases)
    {
        getAppSettings().onOffMouseMode.set (c.mouseMode);
        // Each case writes its own starting value, so a failed case does not shift the ones after
        // it. The assertion that follows proves that the switch took the value from the tree
        // before it is pressed.
        set (modeId (3, 2), c.before);
        ASSERT_EQ (modeSwitch.getValue(), c.before);

        // The switch acts on the press itself.
        sendMouseDown (modeSwitch, { 9.0f, 9.0f },
                       c.right ? juce::ModifierKeys::rightButtonModifier : juce::ModifierKeys::leftButtonModifier);
        sendMouseUp (modeSwitch, { 9.0f, 9.0f }, { 9.0f, 9.0f });

        EXPECT_EQ (modeSwitch.getValue(), c.after)
            << "mouse mode " << c.mouseMode << (c.right ? " right " : " left ") << c.before;
        EXPECT_EQ (get (modeId (3, 2)), c.after)
            << "mouse mode " << c.mouseMode << (c.right ? " right " : " left ") << c.before;
    }
}

TEST_F (AutomationCellTest, AStoredOffModeDisablesTheValueControlAndShowsTheOffImage)
{
    // The state is written before the first cell is made, so the cell has to take up off mode and
    // value 90 while it is built.
    makeProcessor();
    set (modeId (2, 7), 2);
    set (valueId (2, 7), 90);

    // Each pass ends with mode 2 stored again, because the next cell must also start from off. The
    // cell of the first pass stays alive and follows the same properties.
    for (const int mode : { UIAutomationValue::pots, UIAutomationValue::faders })
    {
        auto& cell = makeCell (2, 7, mode);
        EXPECT_EQ (cell.getValueSwitch().getValue(), 2);
        EXPECT_FALSE (cell.isValueEditable());
        EXPECT_FALSE (cell.getShownControl().isEnabled());
        // Disabling the control does not hide or reset its value: the step keeps 90 for when it is
        // switched on again.
        EXPECT_EQ ((int)cell.getShownControl().getValue(), 90);
        EXPECT_EQ (UIAutomationValueSwitch::imageNameFor (cell.getValueSwitch().getValue(), true),
                   "BUTTON_AUTOMATION_VALUE_OFF_ENABLED");
        renderAndSave (cell, 2.0f, "automation_cell_off_mode_" + juce::String (mode));

        // Back to on: the control takes edits again; randomize keeps it disabled.
        set (modeId (2, 7), 0);
        EXPECT_TRUE (cell.getShownControl().isEnabled());
        set (modeId (2, 7), 1);
        EXPECT_FALSE (cell.getShownControl().isEnabled());
        // A damaged mode keeps it disabled and draws no image.
        set (modeId (2, 7), 5);
        EXPECT_FALSE (cell.getShownControl().isEnabled());
        EXPECT_TRUE (UIAutomationValueSwitch::imageNameFor (5, true).isEmpty());
        set (modeId (2, 7), 2);
    }

    // An inactive cell (a step beyond the track's length) never takes edits, whatever the mode.
    set (modeId (2, 7), 0);
    auto& cell = makeCell (2, 7);
    cell.setUIState (false);
    EXPECT_FALSE (cell.isValueEditable());
    EXPECT_FALSE (cell.getFader().isEnabled());
    cell.setUIState (true);
    EXPECT_TRUE (cell.getFader().isEnabled());
}

TEST_F (AutomationCellTest, ADoubleClickOnEitherValueControlSetsTheStepToZero)
{
    makeProcessor();
    for (const int mode : { UIAutomationValue::pots, UIAutomationValue::faders })
    {
        // Written anew in each pass, as the double click of the pass before has left the step at
        // 0.
        set (valueId (1, 4), 64);
        auto& cell = makeCell (1, 4, mode);
        auto& control = cell.getShownControl();
        ASSERT_EQ ((int)control.getValue(), 64);
        // The handler is called directly with a click count of 2, so no window or double-click
        // timing is involved.
        control.mouseDoubleClick (makeMouseEvent (control, { 5.0f, 5.0f }, juce::ModifierKeys::leftButtonModifier, {},
                                                  2));
        EXPECT_EQ (get (valueId (1, 4)), 0) << "display mode " << mode;
    }
}

TEST_F (AutomationCellTest, OnlyTaggedControlsOfTheSameTrackAreOfInterestForADrop)
{
    auto& cell = makeCell (3, 9);
    auto& sameTrack = makeCell (3, 2, UIAutomationValue::pots);
    auto& otherTrack = makeCell (4, 9, UIAutomationValue::pots);

    // The dragged value travels as the description, and the source component is what the cell uses
    // to find type and track.
    auto details = [] (juce::Component* source, int value)
    { return juce::DragAndDropTarget::SourceDetails (juce::var (value), source, {}); };

    // Source control, its cell's track -> interest (the cell's track is 3).
    struct Case
    {
        juce::Component* source;
        bool interested;
        const char* what;
    };
    juce::Component untagged;
    // Carries a valid type tag but has no cell around it, which separates the check for the tag
    // from the check for the track.
    UIPoti lonePot ("uiPoti", &processor->getTheme(), {}, {}, {}, {}, {}, {}, 1, 1, 1, false, "THEME_FONT_DEFAULT");
    lonePot.setTag (1);
    // The hidden fader is refused although its tag is right: in pots mode it has no parent, so no
    // track can be found from it. Its visible sibling, the pot, belongs to track 3 and is
    // accepted.
    const Case cases[] = {
        { &sameTrack.getPot(), true, "value, same track" },
        { &sameTrack.getValueSwitch(), true, "mode, same track" },
        { &sameTrack.getFader(), false, "the hidden fader (not in its cell)" },
        { &otherTrack.getPot(), false, "value, track 4" },
        { &otherTrack.getValueSwitch(), false, "mode, track 4" },
        { &cell.getLamp(), false, "lamp (no tag)" },
        { &lonePot, false, "tagged control outside a cell" },
        { &untagged, false, "untagged component" },
        { nullptr, false, "no source" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (cell.isInterestedInDragSource (details (c.source, 1)), c.interested) << c.what;

    // A tag of type 0 is of no interest either.
    sameTrack.getPot().setTag (0);
    EXPECT_FALSE (cell.isInterestedInDragSource (details (&sameTrack.getPot(), 1)));
    // The tag has to be 1 again, or the drop of 77 further down would have no type.
    sameTrack.getPot().setTag (1);

    // The drop gives its value by type; a foreign track's drop changes nothing.
    cell.itemDropped (details (&sameTrack.getValueSwitch(), 2));
    EXPECT_EQ (get (modeId (3, 9)), 2);
    cell.itemDropped (details (&sameTrack.getPot(), 77));
    EXPECT_EQ (get (valueId (3, 9)), 77);
    cell.itemDropped (details (&otherTrack.getValueSwitch(), 1));
    EXPECT_EQ (get (modeId (3, 9)), 2);
}

TEST_F (AutomationCellTest, AModeDraggedFromOneStepLandsOnAnotherStepOfTheSameTrackOnly)
{
    VARNIX_REQUIRE_DISPLAY();
    makeProcessor();
    auto& track3 = makeTab (3);
    auto& track4 = makeTab (4);
    track3.setTopLeftPosition (20, 20);
    track4.setTopLeftPosition (20, 120);
    holder.setSize (16 * 45 + 40, 240);
    DesktopWindow window (holder);

    // Press on step 2's switch: it turns to randomize (1) and the drag carries that value.
    auto& source = track3.cell (2).getValueSwitch();
    // Taken in holder coordinates, which the window's mouse calls use. The second drag starts from
    // the same point, as the switch does not move.
    const auto start = holder.getLocalArea (&source, source.getLocalBounds()).toFloat().getCentre();
    window.mouseDown (start);
    ASSERT_EQ (source.getValue(), 1);

    auto target = holder.getLocalArea (&track3.cell (9), track3.cell (9).getLocalBounds()).toFloat().getCentre();
    // A short move of 8 pixels starts the drag before the pointer jumps to the target, so the
    // target sees it arrive as a drag that is already running.
    window.mouseDrag (start.translated (8.0f, 0.0f));
    window.mouseDrag (target);
    pumpMessages();
    window.mouseUp (target);
    pumpMessages();

    EXPECT_EQ (get (modeId (3, 9)), 1);
    // Step 2 is left out because the press itself changed it, step 9 because it took the drop.
    for (int step = 1; step <= 16; ++step)
        if (step != 2 && step != 9)
        {
            EXPECT_EQ (get (modeId (3, step)), 0) << step;
        }

    // The same drag dropped on track 4 is refused.
    window.mouseDown (start); // randomize -> off
    ASSERT_EQ (source.getValue(), 2);
    target = holder.getLocalArea (&track4.cell (9), track4.cell (9).getLocalBounds()).toFloat().getCentre();
    window.mouseDrag (start.translated (8.0f, 0.0f));
    window.mouseDrag (target);
    pumpMessages();
    window.mouseUp (target);
    pumpMessages();
    // Every step is checked, not just the one under the pointer, so a drop that landed elsewhere
    // in track 4 would show too.
    for (int step = 1; step <= 16; ++step)
        EXPECT_EQ (get (modeId (4, step)), 0) << step;
}

TEST_F (AutomationCellTest, ARightDragGivesTheValueToTheWholeLaneOnceALeftDragOnlyToItsOwnStep)
{
    VARNIX_REQUIRE_DISPLAY();
    makeProcessor();
    auto& tab = makeTab (1);
    tab.setTopLeftPosition (20, 20);
    holder.setSize (16 * 45 + 40, 140);
    DesktopWindow window (holder);

    auto& fader = tab.cell (5).getFader();
    const auto area = holder.getLocalArea (&fader, fader.getLocalBounds()).toFloat();
    window.mouseDown (area.getCentre(), juce::ModifierKeys::rightButtonModifier);
    // The end point lies 40 pixels above the fader, beyond its travel, so the value stops at the
    // maximum of 127 whatever the exact fader geometry.
    window.mouseDrag ({ area.getCentreX(), area.getY() - 40.0f }, juce::ModifierKeys::rightButtonModifier);
    window.mouseUp ({ area.getCentreX(), area.getY() - 40.0f });
    pumpMessages();

    for (int step = 1; step <= 16; ++step)
        EXPECT_EQ (get (valueId (1, step)), 127) << step;
    // Only step 5 broadcast; the fifteen others took the value without passing it on.
    ASSERT_EQ (tab.broadcasts.size(), 1u);
    // At least one, not exactly one, because a drag may report several values on its way up.
    EXPECT_GE (tab.broadcasts[5], 1);
    // The mark has to be gone once the value is taken; a cell that kept it would still count as
    // receiving a lane value.
    for (auto& cell : tab.cells)
        EXPECT_FALSE (cell->isApplying());

    // Cleared so that an empty map afterwards belongs to the left drag. That drag ends 40 pixels
    // below the fader and drives step 5 to 0, while the others still hold the 127 of the right
    // drag.
    tab.broadcasts.clear();
    window.mouseDown (area.getCentre());
    window.mouseDrag ({ area.getCentreX(), area.getBottom() + 40.0f });
    window.mouseUp ({ area.getCentreX(), area.getBottom() + 40.0f });
    pumpMessages();
    EXPECT_EQ (get (valueId (1, 5)), 0);
    EXPECT_TRUE (tab.broadcasts.empty());
    for (int step = 1; step <= 16; ++step)
        if (step != 5)
        {
            EXPECT_EQ (get (valueId (1, step)), 127) << step;
        }
}

TEST_F (AutomationCellTest, ASwapOfDisplayModeChangesTheChildrenAndBindsOnlyTheShownControl)
{
    makeProcessor();
    auto& cell = makeCell (6, 3, UIAutomationValue::faders);
    // Being shown is tested by parentage: a hidden control is taken out of the cell, not just made
    // invisible.
    auto isChild = [&cell] (juce::Component& c) { return c.getParentComponent() == &cell; };

    EXPECT_TRUE (isChild (cell.getFader()));
    EXPECT_TRUE (isChild (cell.getValueLabel()));
    EXPECT_FALSE (isChild (cell.getPot()));
    EXPECT_EQ (cell.getBoundControl(), &cell.getFader());

    cell.setDisplayMode (UIAutomationValue::pots);
    EXPECT_TRUE (isChild (cell.getPot()));
    EXPECT_FALSE (isChild (cell.getFader()));
    EXPECT_FALSE (isChild (cell.getValueLabel()));
    EXPECT_TRUE (isChild (cell.getValueSwitch()));
    EXPECT_TRUE (isChild (cell.getLamp()));
    EXPECT_EQ (cell.getBoundControl(), &cell.getPot());

    // The tree reaches the pot; the hidden fader neither follows nor writes.
    const auto faderBefore = cell.getFader().getValue();
    set (valueId (6, 3), 33);
    EXPECT_EQ ((int)cell.getPot().getValue(), 33);
    EXPECT_EQ (cell.getFader().getValue(), faderBefore);
    // The fader itself moves to 99 and notifies, yet the tree keeps 33, because the binding went
    // to the pot at the swap. The same kind of call on the pot does reach the tree.
    cell.getFader().setValue (99.0, juce::sendNotificationSync);
    EXPECT_EQ (get (valueId (6, 3)), 33);
    cell.getPot().setValue (44.0, juce::sendNotificationSync);
    EXPECT_EQ (get (valueId (6, 3)), 44);

    // The layout table of each mode, at 1.0.
    EXPECT_EQ (cell.getPot().getBounds(), juce::Rectangle<int> (0, 13, 40, 40));
    EXPECT_EQ (cell.getLamp().getBounds(), juce::Rectangle<int> (12, 5, 16, 4));
    EXPECT_EQ (cell.getValueSwitch().getBounds(), juce::Rectangle<int> (11, 57, 18, 18));

    cell.setDisplayMode (UIAutomationValue::faders);
    EXPECT_EQ (cell.getBoundControl(), &cell.getFader());
    // Binding the fader again loads the stored 44 over the 99 it was left with, so a stale hidden
    // value does not get written back.
    EXPECT_EQ ((int)cell.getFader().getValue(), 44);
    EXPECT_EQ (cell.getFader().getBounds(), juce::Rectangle<int> (0, 12, 18, 62));
    EXPECT_EQ (cell.getValueLabel().getBounds(), juce::Rectangle<int> (18, 60, 24, 16));
    EXPECT_EQ (cell.getLamp().getBounds(), juce::Rectangle<int> (0, 5, 18, 4));
    EXPECT_EQ (cell.getValueSwitch().getBounds(), juce::Rectangle<int> (22, 12, 18, 18));
    cell.getPot().setValue (5.0, juce::sendNotificationSync);
    EXPECT_EQ (get (valueId (6, 3)), 44);

    // A damaged setting value shows the faders.
    cell.setDisplayMode (7);
    EXPECT_EQ (cell.getDisplayMode(), UIAutomationValue::faders);
    EXPECT_EQ (cell.getBoundControl(), &cell.getFader());
    auto& damaged = makeCell (6, 4, 0);
    EXPECT_EQ (damaged.getDisplayMode(), UIAutomationValue::faders);
}

TEST_F (AutomationCellTest, TheCellsTagsTheirControlsWithTypeAndTrack)
{
    auto& cell = makeCell (8, 16);
    // The tag tells a drop target which property a dragged value is for: 1 for the step value, 2
    // for the step mode. Track 0 from trackOfSource means that no cell was found above the
    // control.
    EXPECT_EQ (cell.getPot().tag, 1);
    EXPECT_EQ (cell.getFader().tag, 1);
    EXPECT_EQ (cell.getValueSwitch().tag, 2);
    EXPECT_EQ (UIAutomationValue::trackOfSource (&cell.getFader()), 8);
    EXPECT_EQ (UIAutomationValue::trackOfSource (&cell.getPot()), 0) << "the hidden pot is in no cell";
    EXPECT_EQ (UIAutomationValue::trackOfSource (&cell.getValueSwitch()), 8);
    EXPECT_TRUE (cell.getValueSwitch().getStatusBarText().contains ("yellow=on, orange=randomize"));
    EXPECT_EQ (cell.getFader().getStatusBarText(),
               "set the value for this automation step (use right mouse button to set all values in this lane. "
               "press + hold ctrl to activate fine-tune mode).");
}

TEST_F (AutomationCellTest, TheStandaloneEditionNamesTheDiceInTheSwitchHelp)
{
    // The edition has to be chosen before makeCell, which would otherwise make a processor of the
    // default edition.
    makeProcessor (Edition::standalone);
    auto& cell = makeCell (1, 1);
    EXPECT_EQ (cell.getValueSwitch().getStatusBarText(),
               "set the value mode for this automation step [grey=off (played but without value output), yellow=on, "
               "dice=randomize].");
}
} // namespace
