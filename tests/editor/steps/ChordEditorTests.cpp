/*
 * Tests the chord editor of one sequencer step by working its buttons and keys, then reading three
 * places: twelve slots in the state tree, twelve cells in the processor and the keys that are lit.
 * A stored value is 100 plus a distance from the root key, and 0 is an empty slot. Key clicks
 * reach the tree and the processor together, while a copy through a popup changes the cells first
 * and the tree only after a refresh. Clicks and closing popups go through the message queue, so
 * messages are pumped before the results are checked.
 */
#include "editor/steps/PopupContentCopy.h"
#include "editor/steps/UIChordEditor.h"
#include "gui/GuiTestSupport.h"

#include <gtest/gtest.h>

using namespace varnix;
using namespace varnix::test;

namespace
{
juce::Identifier slot (int step, int number)
{
    return juce::Identifier ("1f" + juce::String (step) + "_" + juce::String (number));
}

// Reads the tree's side of a chord. A slot that was never written gives a void var, which converts
// to 0, so an untouched step equals chord ({}).
std::vector<int> slotsOf (juce::ValueTree& state, int step)
{
    std::vector<int> values;

    for (int i = 1; i <= 12; ++i)
        values.push_back ((int)state.getProperty (slot (step, i)));

    return values;
}

std::vector<int> cellsOf (VarnixAudioProcessor& p, int step)
{
    const auto cells = p.getChordCells (step);
    return { cells.begin(), cells.end() };
}

// Expected value for slotsOf() and cellsOf(): chord ({ 104, 107 }) is those two followed by ten
// zeros. The comparison includes order, so the slot a note sits in counts.
std::vector<int> chord (std::initializer_list<int> values)
{
    std::vector<int> result (values);
    result.resize (12, 0);
    return result;
}

std::array<std::int32_t, 12> cells (std::initializer_list<int> values)
{
    std::array<std::int32_t, 12> result {};
    std::copy (values.begin(), values.end(), result.begin());
    return result;
}

std::vector<int> onKeys (UIStepChordKeys& keys)
{
    std::vector<int> result;

    for (int i = 0; i < UIStepChordKeys::keyCount; ++i)
        if (keys.getKey (i)->getToggleState())
            result.push_back (i);

    return result;
}

/** What the editor window's UI timer does with the engine-changed byte. */
bool runUiTimerRefresh (VarnixAudioProcessor& p)
{
    // Taking the byte also clears it, so a second call in a row returns false until the engine
    // changes again.
    if (!p.takeEngineChanged())
        return false;

    p.refreshStateTree();
    p.markPatternEdited();
    return true;
}

// triggerClick() only posts the click, so messages have to be pumped before the result can be
// checked. A disabled button ignores the click.
void click (juce::Button& button)
{
    button.triggerClick();
    pumpMessages();
}

/** The editor-sized window popups open in. */
class Holder : public juce::Component, public DialogHolder
{
public:
    Holder() { setSize (1092, 200); }
};

class ChordEditorTest : public GuiProcessorTest
{
protected:
    ChordEditorTest()
    {
        auto& p = makeProcessor();
        p.prepareToPlay (48000.0, 512);
    }

    std::unique_ptr<UIChordEditor> makeEditor (int step)
    {
        auto editor = std::make_unique<UIChordEditor> ("uiChordEditor", *processor, processor->getTheme(),
                                                       processor->getSkinDrawables(), nullptr, step);
        editor->setBounds (0, 0, 1092, 52);
        return editor;
    }

    // Writes all twelve slots, so notes left from an earlier chord go too. A test that needs the
    // keys rebuilt from these slots pulses the step's "2c" property afterwards.
    void setChordProperties (int step, std::initializer_list<int> values)
    {
        int i = 1;

        for (const int v : values)
            state().setProperty (slot (step, i++), v, nullptr);

        for (; i <= 12; ++i)
            state().setProperty (slot (step, i), 0, nullptr);
    }
};
} // namespace

//==============================================================================
TEST_F (ChordEditorTest, ClickingKeysWritesTheStepsChordSlots)
{
    auto editor = makeEditor (5);
    auto& keys = editor->getChordKeys();
    const int root = editor->getRootKey();

    EXPECT_EQ (root, 24); // root note C, pitch 0
    EXPECT_TRUE (keys.getKey (root)->root);

    // Clicked in the order 7, 4 and -2 semitones from the root, the notes come out sorted: 100 - 2
    // = 98, then 104 and 107.
    click (*keys.getKey (root + 7));
    click (*keys.getKey (root + 4));
    click (*keys.getKey (root - 2));

    EXPECT_EQ (slotsOf (state(), 5), chord ({ 98, 104, 107 }));
    EXPECT_EQ (cellsOf (*processor, 5), chord ({ 98, 104, 107 })); // through the processor
    EXPECT_EQ (slotsOf (state(), 4), chord ({}));

    click (*keys.getKey (root + 4));
    EXPECT_EQ (slotsOf (state(), 5), chord ({ 98, 107 }));

    click (editor->getResetButton());
    EXPECT_EQ (slotsOf (state(), 5), chord ({}));
    EXPECT_TRUE (onKeys (keys).empty());
}

// Restriction changes how a slot is read, not its value: the distance counts semitones when off
// and scale notes when on. So 104 is first key 24 + 4 = 28, then the fourth scale note above 24,
// counting 26, 28, 29, 31.
TEST_F (ChordEditorTest, RestrictionCountsScaleNotesWithoutRewritingTheSlots)
{
    // Bit 0 is the root and each higher bit one semitone up: bits 0, 2, 4, 5, 7, 9 and 11 are set.
    state().setProperty ("scalenotes", 0b101010110101, nullptr); // major
    state().setProperty ("2a5", false, nullptr);                 // a new step is restricted
    auto editor = makeEditor (5);
    auto& keys = editor->getChordKeys();

    setChordProperties (5, { 102, 104 }); // two and four available keys up
    // A ValueTree tells its listeners only when a value really changes. Writing 0 first makes the
    // 1 that follows a change whatever was there before, and the editor then loads the slots.
    state().setProperty ("2c5", 0, nullptr);
    state().setProperty ("2c5", 1, nullptr);
    EXPECT_EQ (onKeys (keys), (std::vector<int> { 26, 28 })); // semitones: D and E

    click (editor->getRestrictButton());
    EXPECT_TRUE ((bool)state().getProperty ("2a5"));
    EXPECT_EQ (onKeys (keys), (std::vector<int> { 28, 31 })); // scale notes: E and G
    EXPECT_EQ (slotsOf (state(), 5), chord ({ 102, 104 }));
    EXPECT_FALSE (keys.getKey (25)->available);
    EXPECT_TRUE (keys.getKey (26)->available);
}

TEST_F (ChordEditorTest, RootNoteAndPitchMoveTheChordWithTheStepsNote)
{
    auto editor = makeEditor (5);
    auto& keys = editor->getChordKeys();
    setChordProperties (5, { 104, 107 });
    state().setProperty ("2c5", 0, nullptr);
    state().setProperty ("2c5", 1, nullptr);

    // The slots hold distances, so moving the root moves the lit keys and leaves the slots alone.
    // Root 26 gives 26 + 4 = 30 and 26 + 7 = 33; the pitch below adds two to each.
    state().setProperty ("rootnote", 26, nullptr);
    EXPECT_EQ (editor->getRootKey(), 26);
    EXPECT_EQ (onKeys (keys), (std::vector<int> { 30, 33 }));

    state().setProperty ("1d5", 2, nullptr); // the third degree of the full scale: two semitones up
    EXPECT_EQ (editor->getRootKey(), 28);
    EXPECT_EQ (onKeys (keys), (std::vector<int> { 32, 35 }));
    EXPECT_EQ (slotsOf (state(), 5), chord ({ 104, 107 }));
    EXPECT_EQ (keys.getKey (12)->caption, "2");
}

TEST_F (ChordEditorTest, ARootNoteFromStoredDataAboveTheKeysStaysInside)
{
    auto editor = makeEditor (5);
    auto& keys = editor->getChordKeys();
    setChordProperties (5, { 104, 107 });
    state().setProperty ("2c5", 0, nullptr);
    state().setProperty ("2c5", 1, nullptr);

    // 100 + 11 = 111 lies above the limit of 60, so the root has to come down by whole octaves and
    // keep 111 % 12 = 3. The checks leave open which octave is taken.
    state().setProperty ("1d5", 11, nullptr);
    state().setProperty ("rootnote", 100, nullptr);

    EXPECT_LE (editor->getRootKey(), 60);
    EXPECT_EQ (editor->getRootKey() % 12, (100 + 11) % 12);
    EXPECT_EQ (onKeys (keys), (std::vector<int> { editor->getRootKey() + 4, editor->getRootKey() + 7 }));
}

TEST_F (ChordEditorTest, AStateRefreshFromTheEngineRebuildsTheView)
{
    auto editor = makeEditor (5);
    auto& keys = editor->getChordKeys();
    click (*keys.getKey (31));
    EXPECT_EQ (onKeys (keys), (std::vector<int> { 31 }));

    // Behind the tree's back, as a copy does; the refresh pulses "2b" then "2c".
    processor->exchangeChordCells (5, cells ({ 103, 110, 96 }));
    processor->refreshStateTree();

    // The slots keep the order the cells were given in, while onKeys() lists by position: 24 - 4 =
    // 20, 24 + 3 = 27 and 24 + 10 = 34.
    EXPECT_EQ (onKeys (keys), (std::vector<int> { 20, 27, 34 }));
    EXPECT_EQ (slotsOf (state(), 5), chord ({ 103, 110, 96 }));

    // A slot of 0 in the middle is skipped by loading.
    processor->exchangeChordCells (5, cells ({ 103, 0, 105 }));
    processor->refreshStateTree();
    EXPECT_EQ (onKeys (keys), (std::vector<int> { 27, 29 }));
}

TEST_F (ChordEditorTest, CopyAvailabilityFollowsTheOtherStepsChords)
{
    // Copy-from and next-chord need a chord in another step, while copy-to is enabled even with
    // nothing to copy. Writing the slots is enough to update the buttons: no "2c" pulse follows
    // here.
    auto editor = makeEditor (5);
    EXPECT_FALSE (editor->getCopyFromButton().isEnabled());
    EXPECT_FALSE (editor->getNextChordButton().isEnabled());
    EXPECT_TRUE (editor->getCopyToButton().isEnabled());

    click (*editor->getChordKeys().getKey (30)); // its own chord does not count
    EXPECT_FALSE (editor->getCopyFromButton().isEnabled());

    setChordProperties (9, { 104 });
    EXPECT_TRUE (editor->getCopyFromButton().isEnabled());
    EXPECT_TRUE (editor->getNextChordButton().isEnabled());

    setChordProperties (9, {});
    EXPECT_FALSE (editor->getNextChordButton().isEnabled());
}

TEST_F (ChordEditorTest, NextChordCyclesTheOtherChordsAndThenItsOwn)
{
    auto editor = makeEditor (5);
    setChordProperties (2, { 104, 107 });
    setChordProperties (3, { 103, 107 });
    setChordProperties (7, { 104, 107 }); // the same chord counts once
    setChordProperties (5, { 105, 109 });
    state().setProperty ("2c5", 0, nullptr);
    state().setProperty ("2c5", 1, nullptr);

    // Chords are listed as text in step order, without duplicates and with the editor's own chord
    // last. Step 7 repeats step 2, so four steps give three entries.
    EXPECT_EQ (editor->collectPatternChords(), juce::StringArray ({ "104 107", "103 107", "105 109" }));

    // The first click overwrites 105 and 109 in step 5, and no other step holds them. They can
    // return on the third click only because the editor remembers them between clicks. The fourth
    // click starts the round again.
    const std::vector<std::vector<int>> expected { chord ({ 104, 107 }), chord ({ 103, 107 }),
                                                   chord ({ 105, 109 }), chord ({ 104, 107 }) };

    for (const auto& e : expected)
    {
        click (editor->getNextChordButton());
        EXPECT_EQ (slotsOf (state(), 5), e);
        EXPECT_EQ (cellsOf (*processor, 5), e);
        EXPECT_EQ (editor->getChordKeys().getSelectedSteps(), (std::vector<int> { e[0] - 100, e[1] - 100 }));
    }

    EXPECT_TRUE (runUiTimerRefresh (*processor));
    EXPECT_EQ (slotsOf (state(), 5), chord ({ 104, 107 }));
}

TEST_F (ChordEditorTest, TwelveNotesFillEverySlotAndTheChordText)
{
    auto editor = makeEditor (5);
    auto& keys = editor->getChordKeys();

    // Keys 25 to 36 become 101 to 112 and use up the slots. Key 50 would be 126, but no slot is
    // free, so the chord stays as it was.
    for (int i = 1; i <= 12; ++i)
        click (*keys.getKey (24 + i));

    click (*keys.getKey (50)); // the thirteenth is refused
    EXPECT_EQ (slotsOf (state(), 5), chord ({ 101, 102, 103, 104, 105, 106, 107, 108, 109, 110, 111, 112 }));

    auto other = makeEditor (6);
    EXPECT_EQ (other->collectPatternChords(),
               juce::StringArray ({ "101 102 103 104 105 106 107 108 109 110 111 112" }));
    click (other->getNextChordButton());
    EXPECT_EQ (slotsOf (state(), 6), slotsOf (state(), 5));
}

TEST_F (ChordEditorTest, CopyToStepsChangesTheirEngineCellsAndAfterTheRefreshTheirState)
{
    VARNIX_REQUIRE_DISPLAY();

    Holder holder;
    auto editor = makeEditor (5);
    holder.addAndMakeVisible (*editor);
    DesktopWindow window (holder);

    click (*editor->getChordKeys().getKey (28));
    click (*editor->getChordKeys().getKey (31));
    // Only the processor's cells get step 4's chord, and the test does not refresh the tree before
    // opening the popup. The accent checked below shows up all the same.
    processor->exchangeChordCells (4, cells ({ 110 }));

    click (editor->getCopyToButton());
    auto* box = editor->getOpenPopup();
    ASSERT_NE (box, nullptr);
    EXPECT_EQ (box->getParentComponent(), &holder);
    EXPECT_TRUE (box->getTargetArea().intersects (editor->getCopyToButton().getBounds()));

    auto& rows = editor->getCopyRows();
    // Sixteen steps without step 5 itself. Row 3 is step 4 and row 4 is step 6, so an index is not
    // a fixed distance from its step number.
    ASSERT_EQ (rows.size(), 15u);
    EXPECT_EQ (rows[3].id, 4);
    EXPECT_TRUE (rows[3].accent);  // step 4 has a chord
    EXPECT_FALSE (rows[1].accent); // step 2 has none

    auto* content = dynamic_cast<PopupContentCopy*> (&box->getContent());
    ASSERT_NE (content, nullptr);
    ASSERT_NE (content->getActionButton(), nullptr);
    EXPECT_FALSE (content->getActionButton()->isEnabled());

    // Tick steps 2 and 3 as the list rows do, then press "copy".
    for (int row : { 1, 2 })
    {
        // The tick is set in the editor's own row before the model is told. In the other order
        // onRowClicked() would still find the row unticked.
        rows[(size_t)row].checked = true;
        content->getModel().onRowClicked (row);
    }

    EXPECT_TRUE (content->getActionButton()->isEnabled());
    click (*content->getActionButton());
    ASSERT_TRUE (pumpMessagesUntil ([&] { return editor->getOpenPopup() == nullptr; })) << "the popup did not close";

    EXPECT_EQ (cellsOf (*processor, 2), chord ({ 104, 107 }));
    EXPECT_EQ (cellsOf (*processor, 3), chord ({ 104, 107 }));
    EXPECT_EQ (cellsOf (*processor, 4), chord ({ 110 }));
    EXPECT_EQ (slotsOf (state(), 2), chord ({})); // the tree follows with the timer

    // This editor is made while step 3 is still empty in the tree, so the keys it lights below
    // show that the refresh reached an editor already open.
    auto other = makeEditor (3);
    EXPECT_TRUE (runUiTimerRefresh (*processor));
    EXPECT_FALSE (runUiTimerRefresh (*processor));
    EXPECT_EQ (slotsOf (state(), 2), chord ({ 104, 107 }));
    EXPECT_EQ (slotsOf (state(), 3), chord ({ 104, 107 }));
    EXPECT_EQ (onKeys (other->getChordKeys()), (std::vector<int> { 28, 31 }));
}

TEST_F (ChordEditorTest, CopyFromTakesTheClickedStepsChord)
{
    VARNIX_REQUIRE_DISPLAY();

    Holder holder;
    auto editor = makeEditor (5);
    holder.addAndMakeVisible (*editor);
    DesktopWindow window (holder);

    click (editor->getCopyFromButton()); // disabled: no other chord
    EXPECT_EQ (editor->getOpenPopup(), nullptr);
    editor->openCopyFromPopup(); // and nothing opens without a chord elsewhere
    EXPECT_EQ (editor->getOpenPopup(), nullptr);

    processor->exchangeChordCells (9, cells ({ 97, 103 }));
    processor->exchangeChordCells (12, cells ({ 112 }));
    processor->refreshStateTree();

    click (editor->getCopyFromButton());
    auto* box = editor->getOpenPopup();
    ASSERT_NE (box, nullptr);
    // Unlike copy-to, this list has only the steps with a chord, 9 and 12, so index 1 is step 12.
    // Its popup has no action button: one row click copies and closes.
    ASSERT_EQ (editor->getCopyRows().size(), 2u);
    EXPECT_EQ (editor->getCopyRows()[0].text, "Step 9");

    auto* content = dynamic_cast<PopupContentCopy*> (&box->getContent());
    ASSERT_NE (content, nullptr);
    EXPECT_EQ (content->getActionButton(), nullptr);

    editor->getCopyRows()[1].checked = true;
    content->getModel().onRowClicked (1);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return editor->getOpenPopup() == nullptr; })) << "the popup did not close";

    EXPECT_EQ (cellsOf (*processor, 5), chord ({ 112 }));
    EXPECT_TRUE (runUiTimerRefresh (*processor));
    EXPECT_EQ (onKeys (editor->getChordKeys()), (std::vector<int> { 36 }));
}

TEST_F (ChordEditorTest, EscapeClosesTheStepListWithoutCopying)
{
    VARNIX_REQUIRE_DISPLAY();

    Holder holder;
    auto editor = makeEditor (5);
    holder.addAndMakeVisible (*editor);
    DesktopWindow window (holder);
    click (*editor->getChordKeys().getKey (28));

    click (editor->getCopyToButton());
    auto* box = editor->getOpenPopup();
    ASSERT_NE (box, nullptr);

    // With every row ticked, an escape that copied would change step 2 and set the changed byte,
    // so both checks below would notice it.
    for (auto& row : editor->getCopyRows())
        row.checked = true;

    box->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
    ASSERT_TRUE (pumpMessagesUntil ([&] { return editor->getOpenPopup() == nullptr; })) << "the popup did not close";

    EXPECT_FALSE (processor->takeEngineChanged());
    EXPECT_EQ (cellsOf (*processor, 2), chord ({}));
}

TEST_F (ChordEditorTest, CopyToListsTheStepsUpToTheStepLength)
{
    VARNIX_REQUIRE_DISPLAY();

    Holder holder;
    auto editor = makeEditor (1);
    holder.addAndMakeVisible (*editor);
    DesktopWindow window (holder);

    // Steps past the length are left out, and so is the editor's own step 1: a length of 8 gives
    // rows 2 to 8, seven in all.
    state().setProperty ("steplength", 8, nullptr);
    click (editor->getCopyToButton());
    ASSERT_NE (editor->getOpenPopup(), nullptr);
    ASSERT_EQ (editor->getCopyRows().size(), 7u);
    EXPECT_EQ (editor->getCopyRows().front().id, 2);
    EXPECT_EQ (editor->getCopyRows().back().id, 8);
    editor->getOpenPopup()->dismiss();
    ASSERT_TRUE (pumpMessagesUntil ([&] { return editor->getOpenPopup() == nullptr; })) << "the popup did not close";

    // With a step length of 1 the list is empty and "copy" stays disabled.
    state().setProperty ("steplength", 1, nullptr);
    click (editor->getCopyToButton());
    auto* box = editor->getOpenPopup();
    ASSERT_NE (box, nullptr);
    EXPECT_TRUE (editor->getCopyRows().empty());
    auto* content = dynamic_cast<PopupContentCopy*> (&box->getContent());
    ASSERT_NE (content, nullptr);
    EXPECT_FALSE (content->getActionButton()->isEnabled());
    box->dismiss();
    ASSERT_TRUE (pumpMessagesUntil ([&] { return editor->getOpenPopup() == nullptr; })) << "the popup did not close";
}

TEST_F (ChordEditorTest, TheEditorDismissesItsOpenPopupWhenItGoes)
{
    VARNIX_REQUIRE_DISPLAY();

    Holder holder;
    auto editor = makeEditor (5);
    holder.addAndMakeVisible (*editor);
    DesktopWindow window (holder);

    click (editor->getCopyToButton());
    // The weak reference turns null when the box is deleted, so the test can watch the box after
    // the editor is gone.
    juce::WeakReference<PopupBox> box = editor->getOpenPopup();
    ASSERT_NE (box.get(), nullptr);
    auto* content = dynamic_cast<PopupContentCopy*> (&box->getContent());
    ASSERT_NE (content, nullptr);

    editor.reset();
    ASSERT_NE (box.get(), nullptr) << "the box closes through a posted call";

    // The window may repaint before that call arrives: the box still draws its rows then,
    // which must not belong to the editor that has gone.
    ASSERT_EQ (content->getRows().size(), 15u);
    // The content pointer still works because the box lives until messages are pumped. The rows
    // are read through the content, since the editor's getCopyRows() has gone with it.
    EXPECT_EQ (content->getRows().front().text, "Step 1");
    EXPECT_EQ (content->getRows().back().text, "Step 16");
    (void)renderComponent (holder);

    EXPECT_TRUE (pumpMessagesUntil ([&] { return box.get() == nullptr; }));
}

//==============================================================================
namespace
{
// One scale with the bounds expected at it. The cases fill it by position, so their rectangles
// must keep this order.
struct LayoutCase
{
    float scale;
    juce::Rectangle<int> keys, restrict, up, down, next, reset, to, from;
};
} // namespace

TEST_F (ChordEditorTest, ChildrenAreLaidOutFromTheUnscaledTable)
{
    // At 1.5 the buttons right of the keys are not at 1.5 times their unscaled x: 914 would give
    // 1371, not 1391. The keys come out 1219 wide instead of 1198.5, and the buttons follow their
    // right edge with scaled gaps, such as 6 becoming 9.
    const LayoutCase cases[] = {
        { 1.0f,
          { 109, 5, 799, 40 },
          { 10, 26, 82, 18 },
          { 914, 5, 18, 18 },
          { 914, 27, 18, 18 },
          { 936, 5, 18, 18 },
          { 936, 27, 18, 18 },
          { 968, 5, 36, 18 },
          { 968, 27, 36, 18 } },
        // keys: 30 + 41 × 29 = 1219 wide; t = 163 + 1219 + 9 = 1391; next at t + 33 = 1424;
        // copy buttons at 1424 + 27 + 21 = 1472; a top edge at 7.5 rounds down and the
        // bottom edge at 34.5 up, so the buttons are 28 high.
        { 1.5f,
          { 163, 7, 1219, 60 },
          { 15, 39, 123, 27 },
          { 1391, 7, 27, 28 },
          { 1391, 40, 27, 28 },
          { 1424, 7, 27, 28 },
          { 1424, 40, 27, 28 },
          { 1472, 7, 54, 28 },
          { 1472, 40, 54, 28 } },
    };

    for (const auto& c : cases)
    {
        processor->getTheme().setScale (c.scale);
        auto editor = makeEditor (5);
        editor->setBounds (0, 0, (int)(1092 * c.scale), (int)(52 * c.scale));

        EXPECT_EQ (editor->getChordKeys().getBounds(), c.keys) << c.scale;
        EXPECT_EQ (editor->getRestrictButton().getBounds(), c.restrict) << c.scale;
        EXPECT_EQ (editor->getShiftUpButton().getBounds(), c.up) << c.scale;
        EXPECT_EQ (editor->getShiftDownButton().getBounds(), c.down) << c.scale;
        EXPECT_EQ (editor->getNextChordButton().getBounds(), c.next) << c.scale;
        EXPECT_EQ (editor->getResetButton().getBounds(), c.reset) << c.scale;
        EXPECT_EQ (editor->getCopyToButton().getBounds(), c.to) << c.scale;
        EXPECT_EQ (editor->getCopyFromButton().getBounds(), c.from) << c.scale;

        renderAndSave (*editor, 1.0f, "ChordEditor_" + juce::String (c.scale));
    }

    processor->getTheme().setScale (1.0f);
}

TEST_F (ChordEditorTest, ShiftButtonsInvertAndWrite)
{
    auto editor = makeEditor (5);
    auto& keys = editor->getChordKeys();
    click (*keys.getKey (28));
    click (*keys.getKey (31));

    // Up drops the lowest note, 104, and adds 112, the root an octave higher, although the chord
    // held no root. Down then drops 112 and adds 95, twelve below 107. Down therefore does not
    // undo up: 104 does not come back.
    click (editor->getShiftUpButton()); // E up to the root's C above G
    EXPECT_EQ (slotsOf (state(), 5), chord ({ 107, 112 }));
    click (editor->getShiftDownButton()); // the C goes; below G the next candidate is a G
    EXPECT_EQ (slotsOf (state(), 5), chord ({ 95, 107 }));
}

TEST_F (ChordEditorTest, PaintsItsCaptionAndEdgesFromTheTheme)
{
    auto editor = makeEditor (7);
    const auto image = renderAndSave (*editor);
    auto& theme = processor->getTheme();

    // These points lie on the top row, the left column and the last of the 52 rows. The one at x =
    // 100 lies between the restrict button, which ends at 92, and the keys, which start at 109, so
    // the plain background shows there.
    EXPECT_EQ (image.getPixelAt (500, 0), theme.getColour ("backcolor-foundation"));
    EXPECT_EQ (image.getPixelAt (0, 20), theme.getColour ("backcolor-foundation"));
    EXPECT_EQ (image.getPixelAt (500, 51), theme.getColour ("backcolor-foundation"));
    EXPECT_EQ (image.getPixelAt (100, 30), theme.getColour ("backcolor-main"));

    // Some caption text in the caption area.
    bool text = false;
    // Searches above the restrict button, which starts at y = 26, and stops at the first pixel
    // that is not background. It proves that something is drawn, not what it says.
    for (int x = 10; x < 80 && !text; ++x)
        for (int y = 6; y < 18 && !text; ++y)
            text = image.getPixelAt (x, y) != theme.getColour ("backcolor-main");
    EXPECT_TRUE (text);
}
