// The copy popups in a real popup box under Xvfb, opened by a launcher as the step columns,
// the master row and the automation rows open them; and the popup check list.

#include "WidgetTestSupport.h"

#include "widgets/CopyPopups.h"

using namespace varnix;
using namespace varnix::test;

namespace
{
/** A launcher as the editor's controls are: it owns the selection record, opens the content
    in the nearest holder and reads the record in its close callback. */
struct Launcher : juce::Component
{
    // The close callback captures this launcher and the content holds a pointer to one of its
    // records, so a box that is still open is dismissed before they go.
    ~Launcher() override
    {
        if (auto* open = box.get())
            open->dismiss();
    }

    PopupBox& show (juce::Component* content, Theme& theme)
    {
        // The box is placed inside the holder, so the launcher's bounds are handed over in the
        // holder's coordinates.
        auto* holder = findDialogHolder (this);
        // The callback stores a copy of patterns.numbers as it stands at that moment. The length
        // of closedWith therefore counts the callbacks, and it stays empty when a box is dismissed
        // without one.
        box = &PopupBox::show (content, getBoundsInAncestor (*this, holder), holder, juce::Colour(),
                               theme.getColour ("THEME_CONTROL_BORDERCOLOR_DISABLED"), theme.getScale(),
                               4.0f * theme.getScale(), theme.getScale(), [this] { closedWith.push_back (patterns.numbers); });
        return *box;
    }

    // Turns null when the box is deleted. The tests take that, not the call to dismiss, as the
    // sign that the box is gone.
    juce::WeakReference<PopupBox> box;
    PatternCopySelection patterns;
    AutomationCopySelection automation;
    std::vector<juce::Array<int>> closedWith;
};

class CopyPopupTest : public WidgetTest
{
protected:
    CopyPopupTest()
    {
        // The launcher's centre is at (100 + 15, 60 + 10) = (115, 70), which is the top-left
        // corner of the pattern box expected further down.
        holder.addAndMakeVisible (launcher);
        launcher.setBounds (100, 60, 30, 20);
    }

    // Runs messages until the box is really deleted, because launcher, holder, theme and skin are
    // destroyed after this and the popup was built on them.
    ~CopyPopupTest() override
    {
        if (auto* open = launcher.box.get())
            open->dismiss();
        EXPECT_TRUE (pumpMessagesUntil ([this] { return launcher.box == nullptr; }, 2000))
            << "the popup the test left open did not close";
    }

    // Mode 1 opens the popup for choosing targets (To), mode 2 for choosing a source (From).
    // numbers works both ways: on entry it lists the patterns that hold data, after a close with a
    // callback it lists what was chosen. Both are set before the content is built, since the
    // content works from the record.
    PopupContentCopyPattern& openPatternPopup (int mode, juce::Array<int> filled, int current = 3)
    {
        launcher.patterns.mode = mode;
        launcher.patterns.numbers = filled;
        auto* content = new PopupContentCopyPattern (theme, *skin, "pattern " + juce::String (current), current,
                                                     &launcher.patterns, "pattern", false);
        launcher.show (content, theme);
        return *content;
    }

    // Cells are pairs of track and pattern, both counted from 1, while the track argument counts
    // from 0. With the defaults the current cell is therefore (1, 2), and the cells holding data
    // are (1, 5) and (3, 7).
    PopupContentCopyAutomation& openAutomationPopup (int mode, int pattern = 2, int track = 0)
    {
        launcher.automation.mode = mode;
        launcher.automation.cells = { { 1, 5 }, { 3, 7 } };
        auto* content = new PopupContentCopyAutomation (theme, *skin, pattern, track, &launcher.automation);
        launcher.show (content, theme);
        return *content;
    }

    /** Clicks a control of the open popup through the window, as the mouse would. */
    void click (DesktopWindow& window, juce::Component& control, int clicks = 1)
    {
        // The point is worked out once, before the first click, so the control is not touched
        // again if that click closes the popup.
        const auto at = holder.getLocalPoint (&control, control.getLocalBounds().getCentre()).toFloat();
        for (int i = 0; i < clicks; ++i)
            window.click (at);
    }

    // True once the box has been deleted, false if that did not happen in the time given.
    bool boxGone() { return pumpMessagesUntil ([this] { return launcher.box == nullptr; }, 30000); }

    // Declared before launcher and so destroyed after it: the launcher can still leave its parent
    // on the way out.
    TestDialogHolder holder;
    Launcher launcher;
};
} // namespace

TEST_F (CopyPopupTest, ThePatternPopupOpensInFromModeAndGrowsForTo)
{
    VARNIX_REQUIRE_DISPLAY();
    DesktopWindow window (holder);
    auto& content = openPatternPopup (2, { 1, 5 });
    auto& box = *launcher.box;

    EXPECT_EQ (content.getWidth(), 125);
    EXPECT_EQ (content.getHeight(), 181);
    // The content's 125 by 181 plus 10 pixels on each side gives 145 by 201, with the top-left
    // corner at the launcher's centre.
    EXPECT_EQ (box.getBounds(), juce::Rectangle<int> (115, 70, 145, 201));
    EXPECT_FALSE (content.getCopyButton().isVisible());
    EXPECT_FALSE (content.getAllButton().isVisible());
    EXPECT_EQ (content.getFromButton().getBounds(), juce::Rectangle<int> (50, 34, 36, 18));
    // Only sources that hold data can be clicked; the current number has no button.
    EXPECT_TRUE (content.getNumberButton (5).isEnabled());
    EXPECT_FALSE (content.getNumberButton (6).isEnabled());
    // The button object for the current number exists and may be asked for, but it was never added
    // to the content.
    EXPECT_EQ (content.getNumberButton (3).getParentComponent(), nullptr);
    renderAndSave (content, 1.0f, "copy_pattern_from");

    click (window, content.getToButton());
    // The row with All and Copy adds 24 pixels, 181 to 205, and the box grows by the same amount,
    // 201 to 225.
    EXPECT_EQ (content.getHeight(), 205);
    EXPECT_EQ (box.getBounds(), juce::Rectangle<int> (115, 70, 145, 225)) << "placed again from the launcher";
    EXPECT_TRUE (content.getCopyButton().isVisible());
    EXPECT_EQ (content.getCopyButton().getBounds(), juce::Rectangle<int> (71, 175, 44, 20));
    EXPECT_EQ (content.getAllButton().getBounds(), juce::Rectangle<int> (10, 171, 24, 24));
    // A target need not hold data, so number 6, disabled as a source above, can be clicked now.
    EXPECT_TRUE (content.getNumberButton (6).isEnabled());
    // Changing the mode is not a choice, so the close callback has not run.
    EXPECT_TRUE (launcher.closedWith.empty());
}

TEST_F (CopyPopupTest, AnOutsideClickOrEscapeClosesWithoutACallback)
{
    VARNIX_REQUIRE_DISPLAY();
    DesktopWindow window (holder);
    openPatternPopup (1, {});
    // Well outside the box, which covers x from 115 to 260 and y from 70 to 271.
    window.click ({ 800.0f, 600.0f });
    EXPECT_TRUE (boxGone());

    auto& content = openPatternPopup (1, {});
    // Leaves a target switched on, so that Escape has a selection to throw away.
    content.getNumberButton (7).setToggleState (true, juce::sendNotificationSync);
    window.mouseMove ({ 800.0f, 600.0f });
    EXPECT_TRUE (launcher.box->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_TRUE (boxGone());

    EXPECT_TRUE (launcher.closedWith.empty());
    EXPECT_EQ (launcher.patterns.mode, 1) << "the record stays as it was on entry";
    EXPECT_TRUE (launcher.patterns.numbers.isEmpty());
}

TEST_F (CopyPopupTest, CopyReportsModeOneWithTheTargetsInOrder)
{
    VARNIX_REQUIRE_DISPLAY();
    DesktopWindow window (holder);
    auto& content = openPatternPopup (1, { 2 });
    // Clicked out of order on purpose: the list comes back ascending. The 2 passed in as holding
    // data is not among the targets and must be gone from the result.
    for (int number : { 12, 4, 16, 1 })
        click (window, content.getNumberButton (number));
    // Number 1 was clicked in between, so the two clicks on 16 do not make a double click, which
    // would close the popup with 16 alone.
    click (window, content.getNumberButton (16)); // and off again

    click (window, content.getCopyButton());

    ASSERT_EQ (launcher.closedWith.size(), 1u);
    EXPECT_EQ (launcher.patterns.mode, 1);
    EXPECT_EQ (launcher.patterns.numbers, juce::Array<int> ({ 1, 4, 12 }));
    EXPECT_TRUE (boxGone());
}

TEST_F (CopyPopupTest, AllSwitchesEveryOtherNumberOnAndThenOff)
{
    VARNIX_REQUIRE_DISPLAY();
    DesktopWindow window (holder);
    auto& content = openPatternPopup (1, {});
    // One number is on before All is clicked. It must stay on, which shows that All switches
    // everything on while some number is still off, and does not flip each button.
    click (window, content.getNumberButton (9));
    click (window, content.getAllButton());
    for (int number = 1; number <= 16; ++number)
    {
        // The current pattern cannot be its own target, so All passes it by. The second loop needs
        // no such exception, as its button was never on.
        if (number == 3)
            continue;
        EXPECT_TRUE (content.getNumberButton (number).getToggleState()) << number;
    }

    click (window, content.getAllButton());
    for (int number = 1; number <= 16; ++number)
        EXPECT_FALSE (content.getNumberButton (number).getToggleState()) << number;

    // Copy with nothing on closes with mode 1 and an empty list.
    click (window, content.getCopyButton());
    EXPECT_EQ (launcher.patterns.mode, 1);
    EXPECT_TRUE (launcher.patterns.numbers.isEmpty());
    ASSERT_EQ (launcher.closedWith.size(), 1u);
}

TEST_F (CopyPopupTest, ADoubleClickReportsExactlyThatOneTarget)
{
    VARNIX_REQUIRE_DISPLAY();
    DesktopWindow window (holder);
    auto& content = openPatternPopup (1, {});
    // Switched on first to show that the double click drops earlier choices instead of adding to
    // them.
    click (window, content.getNumberButton (1));
    click (window, content.getNumberButton (2));

    // As two single clicks this would switch 10 on and off again. The double click overrides that,
    // reports 10 and closes the popup without the Copy button.
    click (window, content.getNumberButton (10), 2);

    ASSERT_EQ (launcher.closedWith.size(), 1u);
    EXPECT_EQ (launcher.patterns.mode, 1);
    EXPECT_EQ (launcher.patterns.numbers, juce::Array<int> ({ 10 }));
}

TEST_F (CopyPopupTest, InFromModeOneClickOnASourceCloses)
{
    VARNIX_REQUIRE_DISPLAY();
    DesktopWindow window (holder);
    auto& content = openPatternPopup (2, { 5, 14 });
    click (window, content.getNumberButton (6)); // empty: disabled, nothing happens
    EXPECT_TRUE (launcher.closedWith.empty());

    click (window, content.getNumberButton (14));
    ASSERT_EQ (launcher.closedWith.size(), 1u);
    EXPECT_EQ (launcher.patterns.mode, 2);
    // The list of sources that came in, 5 and 14, has been replaced by the one that was picked.
    EXPECT_EQ (launcher.patterns.numbers, juce::Array<int> ({ 14 }));
}

TEST_F (CopyPopupTest, TheStepColumnsPopupAllowsEveryStepAsASource)
{
    launcher.patterns.mode = 2;
    // Built without a box, as nothing is clicked. The last argument makes every number but the
    // current one a possible source, although the record lists none as filled. openPatternPopup
    // passes false there, which limits the sources to the filled ones.
    PopupContentCopyPattern content (theme, *skin, "step 4", 4, &launcher.patterns, "step", true);
    for (int number = 1; number <= 16; ++number)
        EXPECT_EQ (content.getNumberButton (number).isEnabled(), number != 4) << number;
}

TEST_F (CopyPopupTest, TheAutomationPopupHasItsSizeInBothModesAndWorkingHeaders)
{
    VARNIX_REQUIRE_DISPLAY();
    DesktopWindow window (holder);
    auto& content = openAutomationPopup (1, 2, 0);
    EXPECT_EQ (content.getWidth(), 414);
    EXPECT_EQ (content.getHeight(), 222);
    EXPECT_EQ (content.getToButton().getBounds(), juce::Rectangle<int> (71, 5, 36, 18));
    EXPECT_EQ (content.getCopyButton().getBounds(), juce::Rectangle<int> (365, 5, 44, 20));
    renderAndSave (content, 1.0f, "copy_automation_to");

    // Pattern header 9: all eight tracks of pattern 9 on, then off.
    click (window, content.getGridButton (0, 9));
    for (int track = 1; track <= 8; ++track)
        EXPECT_TRUE (content.getGridButton (track, 9).getToggleState()) << track;
    click (window, content.getGridButton (0, 9));
    for (int track = 1; track <= 8; ++track)
        EXPECT_FALSE (content.getGridButton (track, 9).getToggleState()) << track;

    // Track header 4 switches the sixteen patterns of track 4.
    click (window, content.getGridButton (4, 0));
    for (int pattern = 1; pattern <= 16; ++pattern)
        EXPECT_TRUE (content.getGridButton (4, pattern).getToggleState()) << pattern;

    // Plus one cell of track 1 (the current track 0 + 1 at pattern 2 has no button).
    click (window, content.getGridButton (1, 3));
    click (window, content.getCopyButton());

    // The cells come back sorted by track, then by pattern. (1, 3) therefore stands before the
    // sixteen cells of track 4, although track 4 was clicked first. The filled cells passed in on
    // opening are not part of the result.
    std::vector<std::pair<int, int>> expected { { 1, 3 } };
    for (int pattern = 1; pattern <= 16; ++pattern)
        expected.push_back ({ 4, pattern });
    EXPECT_EQ (launcher.automation.mode, 1);
    EXPECT_EQ (launcher.automation.cells, expected);
    EXPECT_TRUE (boxGone());
}

TEST_F (CopyPopupTest, TheAutomationPopupInFromModeOffersOnlyFilledCells)
{
    VARNIX_REQUIRE_DISPLAY();
    DesktopWindow window (holder);
    auto& content = openAutomationPopup (2, 2, 0);
    EXPECT_EQ (content.getWidth(), 414);
    EXPECT_EQ (content.getHeight(), 222);
    EXPECT_FALSE (content.getCopyButton().isVisible());
    // A source is a single cell, so the headers have no use in From mode: the corner button is
    // hidden, and the pattern and track headers are disabled.
    EXPECT_FALSE (content.getGridButton (0, 0).isVisible());
    EXPECT_FALSE (content.getGridButton (0, 5).isEnabled());
    EXPECT_FALSE (content.getGridButton (2, 0).isEnabled());
    EXPECT_TRUE (content.getGridButton (1, 5).isEnabled());
    EXPECT_FALSE (content.getGridButton (1, 6).isEnabled());
    renderAndSave (content, 1.0f, "copy_automation_from");

    // One click on a filled cell is enough here. The record then holds this cell alone, without
    // (1, 5).
    click (window, content.getGridButton (3, 7));
    EXPECT_EQ (launcher.automation.mode, 2);
    EXPECT_EQ (launcher.automation.cells, (std::vector<std::pair<int, int>> { { 3, 7 } }));
}

TEST_F (CopyPopupTest, ADoubleClickOnAnAutomationCellPicksThatOnePlace)
{
    VARNIX_REQUIRE_DISPLAY();
    DesktopWindow window (holder);
    auto& content = openAutomationPopup (1, 2, 0);
    // Switched on first; the double click on (6, 11) must leave it out of the result.
    click (window, content.getGridButton (5, 5));
    click (window, content.getGridButton (6, 11), 2);
    EXPECT_EQ (launcher.automation.cells, (std::vector<std::pair<int, int>> { { 6, 11 } }));
}

//==============================================================================
TEST_F (WidgetTest, TheCheckListChecksOneRowOrManyAndReportsEveryClick)
{
    std::vector<PopupListRow> rows { { 1, "step 1", false, false }, { 2, "step 2", true, true }, { 3, "step 3", false, false } };
    PopupListModel model;
    model.theme = &theme;
    model.skin = skin.get();
    // The model works on this vector through a pointer and writes the ticks straight into it, so
    // the vector has to outlive the model. The number of rows is set separately and must match.
    model.rows = &rows;
    model.rowCount = (int) rows.size();
    std::vector<int> clicked;
    model.onRowClicked = [&] (int row) { clicked.push_back (row); };

    EXPECT_EQ (model.getNumRows(), 3);
    // Row 3 is one past the last, so there is no component for it.
    EXPECT_EQ (model.refreshComponentForRow (3, false, nullptr), nullptr);

    std::unique_ptr<juce::Component> item (model.refreshComponentForRow (1, false, nullptr));
    auto* listItem = dynamic_cast<PopupListModel::ListItem*> (item.get());
    ASSERT_NE (listItem, nullptr);
    item->setSize (120, 20);

    // Single select: clicking the checked row keeps it and still reports.
    sendMouseUp (*item, { 5, 5 }, { 5, 5 });
    EXPECT_TRUE (rows[1].checked);
    EXPECT_EQ (clicked, std::vector<int> { 1 });

    // The same component bound to another row.
    item.reset (model.refreshComponentForRow (0, false, item.release()));
    ASSERT_EQ (dynamic_cast<PopupListModel::ListItem*> (item.get()), listItem);
    sendMouseUp (*item, { 5, 5 }, { 5, 5 });
    EXPECT_TRUE (rows[0].checked);
    // In single select, ticking one row takes the tick off the others.
    EXPECT_FALSE (rows[1].checked);

    // From here a click flips its own row and leaves the others as they are: row 2 goes on and off
    // again while row 0 is not touched.
    model.multiSelect = true;
    std::unique_ptr<juce::Component> other (model.refreshComponentForRow (2, false, nullptr));
    other->setSize (120, 20);
    sendMouseUp (*other, { 5, 5 }, { 5, 5 });
    EXPECT_TRUE (rows[0].checked && rows[2].checked);
    sendMouseUp (*other, { 5, 5 }, { 5, 5 });
    EXPECT_FALSE (rows[2].checked);
    // Row indices from 0, in the order of the clicks. The click that changed nothing and the one
    // that took a tick away are reported too.
    EXPECT_EQ (clicked, (std::vector<int> { 1, 0, 2, 2 }));

    listItem->mouseEnter (makeMouseEvent (*item, { 5, 5 }));
    renderAndSave (*other, 2.0f, "check_list_row");
    EXPECT_EQ (listItem->hoverColour.getAlpha(), 102);
    // The pixel is near the right end of the 120 pixel wide row. The same place in the other row,
    // which was not entered, must stay transparent.
    EXPECT_TRUE (near (renderComponent (*item).getPixelAt (110, 10), listItem->hoverColour)) << "a hovered row is filled";
    EXPECT_EQ (renderComponent (*other).getPixelAt (110, 10).getAlpha(), 0);
}
