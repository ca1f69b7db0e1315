// The note length selector against a state tree, and the small text widgets: caption, text
// box, table cell label and tab page.

#include "WidgetTestSupport.h"

#include "widgets/UICaption.h"
#include "widgets/UINoteLength.h"
#include "widgets/UITab.h"
#include "widgets/UITextBox.h"
#include "widgets/UiTableEditLable.h"

using namespace varnix;
using namespace varnix::test;

namespace
{
const juce::Identifier lengthId ("notelength"), numeratorId ("notelengthnumerator"),
    denominatorId ("notelengthdenominator");

// Fixture around one state tree. A default ValueTree is invalid and keeps no properties, so the
// constructor gives it a type first. editLook is built from the base class's skin and theme, which
// exist by then.
class NoteLengthTest : public WidgetTest
{
protected:
    NoteLengthTest() : editLook (skin.get(), &theme) { state = juce::ValueTree ("vt"); }

    // ValueTree copies share one node, so a property the test sets on state after this call still
    // reaches the selector. Properties that matter at construction have to be set before it.
    std::unique_ptr<UINoteLength> make (bool withSequence = false)
    {
        auto selector = std::make_unique<UINoteLength> ("uiNoteLengthEditor", theme, editLook, state, nullptr, lengthId,
                                                        numeratorId, denominatorId, juce::Rectangle<int> (0, 0, 90, 20),
                                                        withSequence);
        selector->setBounds (0, 0, 90, 20);
        return selector;
    }

    juce::MouseEvent wheelOn (juce::Component& label, juce::ModifierKeys mods = {})
    {
        return makeMouseEvent (label, { 5.0f, 5.0f }, mods);
    }

    // Hands the wheel event to the selector while the event names the label as its component. That
    // component decides which value is stepped, so the same call can be aimed at the numerator,
    // the denominator or the box.
    void wheel (UINoteLength& selector, juce::Component& label, float deltaY, juce::ModifierKeys mods = {})
    {
        juce::MouseWheelDetails details {};
        details.deltaY = deltaY;
        selector.mouseWheelMove (wheelOn (label, mods), details);
    }

    LookAndFeelUIEditLabel editLook;
    juce::ValueTree state;
};
} // namespace

// The item "seq." takes index 0 but id 100, so it shifts the positions of the other items and
// leaves their ids 1 to 17 alone. A stored id therefore means the same length in both variants,
// which is why items are looked up by id here.
TEST_F (NoteLengthTest, TheItemIdsStayTheSameWithAndWithoutSeq)
{
    state.setProperty (lengthId, 5, nullptr);
    for (bool withSequence : { false, true })
    {
        auto selector = make (withSequence);
        auto& box = selector->getComboBox();
        EXPECT_EQ (box.getName(), "uiNoteLength");
        EXPECT_EQ (box.getNumItems(), withSequence ? 18 : 17);
        EXPECT_EQ (box.getItemId (0), withSequence ? 100 : 1);
        EXPECT_EQ (box.getItemText (0), withSequence ? "seq." : "whole");
        EXPECT_EQ (box.getItemText (box.indexOfItemId (17)), "Custom");
        EXPECT_EQ (box.getItemText (box.indexOfItemId (10)), "1/16d");
        EXPECT_EQ (box.getItemText (box.indexOfItemId (16)), "1/32t");
        EXPECT_EQ (box.getSelectedId(), 5) << "the attachment selects the stored id";
    }
}

TEST_F (NoteLengthTest, CustomWithEmptyFieldsWritesOneAndOneAndShowsThem)
{
    state.setProperty (lengthId, 3, nullptr);
    // The numerator is 0 and the denominator is not set at all: both count as empty.
    state.setProperty (numeratorId, 0, nullptr);
    auto selector = make();
    EXPECT_FALSE (selector->getNumeratorLabel().isVisible());
    EXPECT_FALSE (selector->getDenominatorLabel().isVisible());

    // "Custom" loaded with a pattern whose fraction was never set.
    state.setProperty (lengthId, 17, nullptr);

    // Checked before any messages are pumped: the selector reacts within setProperty itself. The
    // fraction becomes 1/1 and not the 1/4 of the previous length, because the change came from
    // the tree and not from the list.
    EXPECT_EQ (selector->getComboBox().getSelectedId(), 17);
    EXPECT_EQ ((int) state[numeratorId], 1);
    EXPECT_EQ ((int) state[denominatorId], 1);
    EXPECT_EQ (selector->getNumeratorLabel().getText(), "1");
    EXPECT_EQ (selector->getDenominatorLabel().getText(), "1");
    EXPECT_TRUE (selector->getNumeratorLabel().isVisible());
    EXPECT_TRUE (selector->getDenominatorLabel().isVisible());
    ASSERT_TRUE (pumpMessages());
    EXPECT_EQ ((int) state[numeratorId], 1);

    // A length changed elsewhere (a pattern load) hides them again.
    state.setProperty (lengthId, 4, nullptr);
    EXPECT_EQ (selector->getComboBox().getSelectedId(), 4);
    EXPECT_FALSE (selector->getNumeratorLabel().isVisible());
}

// Choosing Custom from the list replaces the stored fraction by the length selected before. Id 8
// is a dotted quarter: 1/4 * 3/2 = 3/8. Id 12 is a half triplet: 1/2 * 2/3 = 1/3.
TEST_F (NoteLengthTest, CustomStartsFromTheLengthInUse)
{
    struct Row
    {
        int from;
        int numerator, denominator;
    };
    // Plain, dotted (3/2 of it) and triplet (2/3 of it) lengths as fractions of a whole note.
    const Row rows[] = {
        { 1, 1, 1 },   { 2, 1, 2 },   { 3, 1, 4 },   { 4, 1, 8 },   { 5, 1, 16 },  { 6, 1, 32 },
        { 7, 3, 4 },   { 8, 3, 8 },   { 9, 3, 16 },  { 10, 3, 32 }, { 11, 3, 64 }, { 12, 1, 3 },
        { 13, 1, 6 },  { 14, 1, 12 }, { 15, 1, 24 }, { 16, 1, 48 },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.from);
        // Each round gets its own tree, so the id 17 and the fraction written by the round before
        // do not leak into it.
        state = juce::ValueTree ("vt");
        state.setProperty (lengthId, row.from, nullptr);
        // A valid 1/1 is stored beforehand, so a result such as 3/16 shows that the choice
        // overwrites an existing fraction and does not merely fill an empty one.
        state.setProperty (numeratorId, 1, nullptr);
        state.setProperty (denominatorId, 1, nullptr);
        auto selector = make();

        // Chosen from the list, as the popup does it: the notice comes later.
        selector->getComboBox().setSelectedId (17, juce::sendNotificationAsync);
        ASSERT_TRUE (pumpMessages());

        EXPECT_EQ ((int) state[lengthId], 17);
        EXPECT_EQ ((int) state[numeratorId], row.numerator);
        EXPECT_EQ ((int) state[denominatorId], row.denominator);
        EXPECT_EQ (selector->getNumeratorLabel().getText(), juce::String (row.numerator));
        EXPECT_EQ (selector->getDenominatorLabel().getText(), juce::String (row.denominator));
    }
}

// The counterpart of starting from the length in use: with 5/7 stored, neither a load from the
// tree nor a choice coming from "seq." may put a derived fraction in its place.
TEST_F (NoteLengthTest, ACustomLengthLoadedOrChosenFromSeqKeepsItsFraction)
{
    state.setProperty (lengthId, 4, nullptr);
    state.setProperty (numeratorId, 5, nullptr);
    state.setProperty (denominatorId, 7, nullptr);
    auto selector = make (true);

    // A pattern load brings "Custom" with its own fraction.
    state.setProperty (lengthId, 17, nullptr);
    // Length 4 stands for 1/8, so a late notice that treated the load as a choice from the list
    // would leave 1 and 8 here.
    ASSERT_TRUE (pumpMessages());
    EXPECT_EQ ((int) state[numeratorId], 5);
    EXPECT_EQ ((int) state[denominatorId], 7);

    // "seq." has no length of its own to start from.
    state.setProperty (lengthId, 100, nullptr);
    selector->getComboBox().setSelectedId (17, juce::sendNotificationAsync);
    ASSERT_TRUE (pumpMessages());
    EXPECT_EQ ((int) state[lengthId], 17);
    EXPECT_EQ ((int) state[numeratorId], 5);
    EXPECT_EQ ((int) state[denominatorId], 7);
}

TEST_F (NoteLengthTest, TypedValuesAreKeptBetweenOneAndNinetyNine)
{
    state.setProperty (lengthId, 17, nullptr);
    state.setProperty (numeratorId, 3, nullptr);
    state.setProperty (denominatorId, 4, nullptr);
    auto selector = make();
    auto& numerator = selector->getNumeratorLabel();
    EXPECT_EQ (numerator.getText(), "3");

    // The synchronous notice runs the selector's handler before setText returns, so label and tree
    // can be checked at once. 0 is below the range and is corrected in both.
    numerator.setText ("0", juce::sendNotificationSync);
    EXPECT_EQ (numerator.getText(), "1");
    EXPECT_EQ ((int) state[numeratorId], 1);

    numerator.setText ("", juce::sendNotificationSync);
    EXPECT_EQ (numerator.getText(), "1");

    // Typing goes through the editor, which takes two digits at most.
    numerator.setLookAndFeel (&editLook);
    numerator.showEditor();
    ASSERT_NE (numerator.getCurrentTextEditor(), nullptr);
    // Emptied first, so the two digits allowed are both spent on the typed text: of 150 the 0 is
    // refused and 15 remains. Clamping 150 to the range would have given 99.
    numerator.getCurrentTextEditor()->setText ({}, false);
    typeText (*numerator.getCurrentTextEditor(), "150");
    numerator.hideEditor (false);
    EXPECT_EQ ((int) state[numeratorId], 15);
    EXPECT_EQ ((int) state[denominatorId], 4);

    state.setProperty (denominatorId, 12, nullptr);
    EXPECT_EQ (selector->getDenominatorLabel().getText(), "12");
}

TEST_F (NoteLengthTest, TheWheelStepsByOneOrTenWithCtrlAndStopsAtTheLimits)
{
    state.setProperty (lengthId, 17, nullptr);
    state.setProperty (numeratorId, 95, nullptr);
    state.setProperty (denominatorId, 5, nullptr);
    auto selector = make();
    auto& numerator = selector->getNumeratorLabel();
    auto& denominator = selector->getDenominatorLabel();
    const auto ctrl = juce::ModifierKeys (juce::ModifierKeys::ctrlModifier);

    wheel (*selector, numerator, 1.0f);
    EXPECT_EQ ((int) state[numeratorId], 96);
    // 96 + 10 would be 106, so the step ends at 99; in the same way 5 - 10 ends at 1 further down,
    // not at -5.
    wheel (*selector, numerator, 1.0f, ctrl);
    EXPECT_EQ ((int) state[numeratorId], 99);
    wheel (*selector, numerator, 1.0f);
    EXPECT_EQ ((int) state[numeratorId], 99);

    wheel (*selector, denominator, -1.0f, ctrl);
    EXPECT_EQ ((int) state[denominatorId], 1);
    wheel (*selector, denominator, -1.0f);
    EXPECT_EQ ((int) state[denominatorId], 1);
    // At the lower limit a zero movement taken for a step up would show as 2.
    wheel (*selector, denominator, 0.0f);
    EXPECT_EQ ((int) state[denominatorId], 1);

    wheel (*selector, selector->getComboBox(), 1.0f);
    EXPECT_EQ ((int) state[numeratorId], 99) << "the box itself takes no wheel steps here";
}

TEST_F (NoteLengthTest, TheFieldsCoverTheTextAndLeaveTheArrow)
{
    state.setProperty (lengthId, 17, nullptr);
    auto selector = make();
    selector->setBounds (0, 0, 90, 20);
    EXPECT_EQ (selector->getComboBox().getBounds(), juce::Rectangle<int> (0, 0, 90, 20));
    // The fields are 36 wide and overlap by one pixel at x = 35. Together they end at 71 and leave
    // 19 of the 90 pixels for the arrow.
    EXPECT_EQ (selector->getNumeratorLabel().getBounds(), juce::Rectangle<int> (0, 0, 36, 20));
    EXPECT_EQ (selector->getDenominatorLabel().getBounds(), juce::Rectangle<int> (35, 0, 36, 20));
    renderAndSave (*selector, 2.0f);

    selector->setUIState (false);
    EXPECT_FALSE (selector->getComboBox().getUIState());
    EXPECT_FALSE (selector->getNumeratorLabel().getUIState());
}

TEST_F (NoteLengthTest, HelpTextsGoToTheBoxAndTheFieldsKeepTheirOwn)
{
    StatusBarHandler handler;
    StatusBarRecorder bar;
    handler.addListener (&bar);
    auto selector = make();
    selector->setStatusBarInfo ("note length of the pattern.", &handler);

    selector->getComboBox().mouseEnter (makeMouseEvent (selector->getComboBox(), { 1, 1 }));
    EXPECT_EQ (bar.shown, "note length of the pattern.");
    // The selector was given a single text, which went to the box; the field shows its own text
    // through the same handler.
    selector->getDenominatorLabel().mouseEnter (makeMouseEvent (selector->getDenominatorLabel(), { 1, 1 }));
    EXPECT_EQ (bar.shown, "click to enter the note length denominator.");
}

//==============================================================================
using TextWidgetTest = WidgetTest;

TEST_F (TextWidgetTest, ACaptionKeepsTheAlternateColourWhateverItsState)
{
    UICaption caption ("uiCaption", theme, "velocity", juce::Justification::centred, "THEME_FONT_DEFAULT",
                       "TEXTCOLOR_ENABLED", "TEXTCOLOR_DISABLED", "ACCENTCOLOR_1_ENABLED");
    caption.setSize (80, 20);
    EXPECT_EQ (caption.getCurrentColour(), colour ("TEXTCOLOR_ENABLED"));
    caption.setUIState (false);
    EXPECT_EQ (caption.getCurrentColour(), colour ("TEXTCOLOR_DISABLED"));

    // The flag is taken into account when the colour is asked for. It wins over both the enabled
    // and the disabled colour, so both states are tried.
    caption.alternate = true;
    for (bool state : { false, true })
    {
        caption.setUIState (state);
        EXPECT_EQ (caption.getCurrentColour(), colour ("ACCENTCOLOR_1_ENABLED"));
    }
    renderAndSave (caption, 2.0f);

    int downs = 0, ups = 0;
    caption.onMouseDown = [&] (const juce::MouseEvent&) { ++downs; };
    caption.onMouseUp = [&] (const juce::MouseEvent&) { ++ups; };
    sendMouseDown (caption, { 3, 3 });
    sendMouseUp (caption, { 3, 3 }, { 3, 3 });
    EXPECT_EQ (downs, 1);
    EXPECT_EQ (ups, 1);
}

TEST_F (TextWidgetTest, ATextBoxTakesItsIndentsAndFontFromTheScaleOnTheNextLayout)
{
    setScale (1.5f);
    UITextBox box ("uiText", theme, "THEME_FONT_DEFAULT");
    // The indent is 4 times the scale: 6 at 1.5 and 8 at 2.
    EXPECT_EQ (box.getLeftIndent(), 6);
    EXPECT_EQ (box.getTopIndent(), 6);
    EXPECT_EQ (box.getFont().getHeight(), theme.getFont ("THEME_FONT_DEFAULT").getHeight());

    setScale (2.0f);
    EXPECT_EQ (box.getLeftIndent(), 6) << "nothing changes before the box is laid out";
    // The box has had no size so far, so this changes its size and JUCE calls resized(); the new
    // scale takes effect with this layout.
    box.setBounds (0, 0, 200, 40);
    EXPECT_EQ (box.getLeftIndent(), 8);
    EXPECT_EQ (box.getTopIndent(), 8);
    EXPECT_EQ (box.getFont().getHeight(), theme.getFont ("THEME_FONT_DEFAULT").getHeight());
    setScale (1.0f);
}

namespace
{
// A model that makes up a text from the cell's position and records what the label reports. Mind
// the argument orders: the text functions take the column and then the row, the click function
// gets the row first.
struct TableModel : UiTableTextCallBack
{
    void setCellText (int columnId, int row, const juce::String& text, UiTableEditLable*) override
    {
        stored.push_back ({ columnId, row, text });
    }
    void cellLabelClicked (int row, int modifiers, UiTableEditLable*) override
    {
        clicks.push_back ({ row, modifiers });
    }
    juce::String getCellText (int columnId, int row) override
    {
        return "cell " + juce::String (columnId) + "/" + juce::String (row);
    }

    struct Stored
    {
        int column, row;
        juce::String text;
    };
    std::vector<Stored> stored;
    std::vector<std::pair<int, int>> clicks;
};
} // namespace

TEST_F (TextWidgetTest, ATableCellShowsTheModelsTextStoresTrimmedEditsAndReportsClicks)
{
    TableModel model;
    UiTableEditLable cell ("uiCell", &model, theme, "THEME_FONT_DEFAULT", true);
    cell.setBounds (0, 0, 100, 20);
    // Row 4, column 2: setCell takes the row first, while the text "cell 2/4" names the column
    // first.
    cell.setCell (4, 2, 0);
    EXPECT_EQ (cell.getText(), "cell 2/4");

    sendMouseDown (cell, { 5, 5 }, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::shiftModifier));
    sendMouseUp (cell, { 5, 5 }, { 5, 5 });
    ASSERT_EQ (model.clicks.size(), 1u);
    EXPECT_EQ (model.clicks[0].first, 4);
    EXPECT_TRUE ((model.clicks[0].second & juce::ModifierKeys::shiftModifier) != 0);
    EXPECT_FALSE (cell.isBeingEdited()) << "a single click never edits";
    EXPECT_TRUE (cell.isEditableOnDoubleClick());
    EXPECT_FALSE (cell.isEditableOnSingleClick());

    cell.showEditor();
    ASSERT_NE (cell.getCurrentTextEditor(), nullptr);
    cell.getCurrentTextEditor()->setText ("  Cutoff  ", false);
    // False keeps the typed content. The spaces at both ends are trimmed before the label shows
    // the text and the model receives it, and the model is told once.
    cell.hideEditor (false);
    EXPECT_EQ (cell.getText(), "Cutoff");
    ASSERT_EQ (model.stored.size(), 1u);
    EXPECT_EQ (model.stored[0].column, 2);
    EXPECT_EQ (model.stored[0].row, 4);
    EXPECT_EQ (model.stored[0].text, "Cutoff");
}

TEST_F (TextWidgetTest, ATabPageTakesEveryDropQuietly)
{
    UITab tab ("uiTab", 0);
    tab.setSize (200, 100);
    juce::Component source;
    const juce::DragAndDropTarget::SourceDetails details ("7", &source, { 10, 10 });
    // The page accepts the drag and hides the drag image over itself, yet the drop leaves nothing
    // to see: the id stays 0 and the page's centre stays transparent.
    EXPECT_TRUE (tab.isInterestedInDragSource (details));
    EXPECT_FALSE (tab.shouldDrawDragImageWhenOver());
    tab.itemDropped (details);
    EXPECT_EQ (tab.getTabId(), 0);
    EXPECT_NE (dynamic_cast<NoResizeHandler*> (&tab), nullptr);
    const auto image = renderComponent (tab);
    EXPECT_EQ (image.getPixelAt (100, 50).getAlpha(), 0);
}
