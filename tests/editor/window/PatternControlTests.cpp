// The pattern slot control: its layout, the slot and mode clicks as a state machine over a
// recording stand-in of the processor, engine-side changes, the copy popup, the device
// warning, and the hold on pattern switches against a real processor.

#include "editor/window/UIPatternControl.h"
#include "gui/GuiTestSupport.h"
#include "state/AppSettings.h"
#include "state/StateIdentifiers.h"
#include "support/StandaloneRouting.h"
#include "theme/SkinImageBuilder.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <thread>
#include <vector>

using namespace varnix;
using namespace varnix::test;

namespace
{
/** A processor in miniature: each block holds a content id and a pattern number; the
    engine holds a content id. Mutating calls are recorded in order. */
struct RecordingServices : PatternSlotServices
{
    // Blocks 1 to 8 and 10 to 17 get their own number as content, so after a load the engine's
    // value tells which pattern it came from. Block 18 gets 0 and serves as the default pattern
    // that clearPattern() copies. Engine and current pattern both start at 3, so a fresh instance
    // counts as unedited.
    RecordingServices()
    {
        for (int b = 0; b < 19; ++b)
            content[(size_t)b] = b == 18 ? 0 : b;
        // Just the sixteen slots get a number. Blocks 0, 17 and 18 keep 0 and so do not count as
        // filled.
        for (int p = 1; p <= 16; ++p)
            patternNo[(size_t)p] = p;
        patternNo[9] = 0; // an empty slot
        content[9] = 0;
    }

    void record (const std::string& call) { calls.push_back (call); }

    // Joins the calls in order, for example "hold | load 5 | release". No calls give an empty
    // string, which tests compare against to show that a click or notice changed nothing.
    std::string callText() const
    {
        std::string text;
        for (const auto& c : calls)
            text += (text.empty() ? "" : " | ") + c;
        return text;
    }

    int getCurrentPattern() override { return current; }

    // The call is recorded before the store-first, which adds no entry of its own. With current 3,
    // engine 103 and "load 5 storeFirst", block 3 becomes 103, then the engine becomes 5 and the
    // current pattern 5.
    void loadPattern (int pattern, bool storeModifiedFirst) override
    {
        record ("load " + std::to_string (pattern) + (storeModifiedFirst ? " storeFirst" : ""));
        // The processor's own store-first, which it does only while the switch is held.
        if (storeModifiedFirst && pattern != current && current >= 1 && current <= 16 &&
            isPatternModified (current))
        {
            // The flag is sampled at the moment of the save, because the control has released the
            // switch again by the time a test can look.
            heldDuringStoreFirst = held;
            content[(size_t)current] = engine;
            patternNo[(size_t)current] = current;
        }
        // This has to follow the store-first: it overwrites the engine, and edits not yet saved
        // would be lost.
        engine = content[(size_t)pattern];
        // Loading a block outside 1 to 16 fills the engine but leaves the current pattern number
        // alone.
        if (pattern >= 1 && pattern <= 16)
            current = pattern;
    }

    // A store into block 0 takes a snapshot of the engine and leaves no entry in the call list.
    // The copy tests see its effect instead: "copy 0>7" delivers the engine's content. As the
    // number written equals the block, block 0 stays unfilled.
    void storePattern (int block, bool announce) override
    {
        if (block != 0)
            record ("store " + std::to_string (block) + (announce ? " announce" : ""));
        content[(size_t)block] = engine;
        patternNo[(size_t)block] = block;
    }

    // The engine keeps its old content here. That is why the delete rows of the table expect a
    // load after the clear: it brings the default content into the engine.
    void clearPattern (int pattern) override
    {
        record ("clear " + std::to_string (pattern));
        content[(size_t)pattern] = content[18];
        patternNo[(size_t)pattern] = 0;
    }

    // Modified means that the stored content differs from the engine's. This also holds for block
    // 0, so with current pattern 0 and engine 103 the control still finds something modified and
    // asks its question.
    bool isPatternModified (int pattern) override { return content[(size_t)pattern] != engine; }
    bool isPatternEqual (int a, int b) override { return content[(size_t)a] == content[(size_t)b]; }
    // Nothing to do: isBlockFilled() reads the pattern numbers directly, so there is no count to
    // keep up to date.
    void countFilledPatterns() override {}
    bool isBlockFilled (int block) override { return patternNo[(size_t)block] > 0; }
    // Not recorded, so tests that care about it check patternNo directly.
    void setBlockPatternNumber (int block, int n) override { patternNo[(size_t)block] = n; }

    // Copies the content alone. The target's number is unchanged, so an empty target counts as
    // filled only once setBlockPatternNumber() has been called for it.
    void copyBlockContent (int from, int to) override
    {
        record ("copy " + std::to_string (from) + ">" + std::to_string (to));
        content[(size_t)to] = content[(size_t)from];
    }

    void deletePatternInDevice (int pattern) override
    {
        record ("device delete " + std::to_string (pattern));
    }
    // The third argument is neither recorded nor used, so the call texts say nothing about it.
    void storePatternInDevice (int pattern, bool skipStore, int) override
    {
        record ("device store " + std::to_string (pattern) + (skipStore ? " skip" : ""));
    }
    void sendPatternControl() override { record ("device list"); }
    void callPatternChangedListeners (int pattern, bool force) override
    {
        record ("listeners " + std::to_string (pattern) + (force ? " force" : ""));
    }
    void requestStateReload() override { record ("reload"); }

    // Sets the flag and records the call, so tests can check both the order of hold and release
    // and the state in between.
    void setPatternSwitchHeld (bool h) override
    {
        held = h;
        record (h ? "hold" : "release");
    }
    bool isPatternSwitchHeld() override { return held; }
    bool isDeviceLinkReady() override { return deviceReady; }
    bool isStandaloneEdition() override { return standalone; }
    bool isInstantPatternSaveOn() override { return instant; }
    // There is room for one listener, and a later registration replaces the earlier one.
    void addPatternChangedListener (Listener* l) override { listener = l; }
    void removePatternChangedListener (Listener* l) override
    {
        // The comparison matters when a second control is built: the new one is constructed before
        // the old one is destroyed, and a late removal by the old one must not unregister its
        // successor.
        if (listener == l)
            listener = nullptr;
    }

    std::vector<std::string> calls;
    std::array<int, 19> content {};
    std::array<int, 19> patternNo {};
    int engine = 3;
    int current = 3;
    bool held = false;
    bool heldDuringStoreFirst = false;
    bool deviceReady = true;
    bool standalone = false;
    bool instant = false;
    Listener* listener = nullptr;
};

class PatternControlTest : public ::testing::Test
{
protected:
    PatternControlTest()
    {
        // The density is pinned at 96.0 while the skin images are built, so the images do not
        // depend on the display of the machine. The theme has to be loaded first, as the images
        // are built from it.
        ScopedMainDisplayDensity display (96.0);
        theme.loadDefaultTheme();
        buildSkinImages (skin, theme);
        context = std::make_unique<MessageBoxContext> (theme, *skin);
        context->setParent (&holder);
    }

    ~PatternControlTest() override
    {
        // The control goes first, while the services, the holder and the message box context it
        // was given still exist. Pumping afterwards lets messages that are still queued run before
        // those go too.
        control.reset();
        pumpMessages();
    }

    // Creates the control from the present state of the services, so a test sets edition, device
    // state, current pattern and so on before calling this. A second call replaces the control,
    // and references to the earlier one become invalid.
    UIPatternControl& build()
    {
        control = std::make_unique<UIPatternControl> ("uiPatternControl", theme, *skin, services, *context,
                                                      handler);
        control->setBounds (735, 4, 262, 69);
        holder.addAndMakeVisible (*control);
        // Calls made during construction are dropped, so a test sees just what its own steps
        // cause.
        services.calls.clear();
        return *control;
    }

    /** A click as the framework delivers one: toggles through the radio group, then onClick. */
    void click (juce::Button& button)
    {
        // triggerClick() posts a message instead of clicking at once, so without the pump the
        // click would not have happened on return.
        button.triggerClick();
        pumpMessages();
    }

    // Presses the button of the open question that has this caption. A failed check ends this
    // helper but not the test that called it.
    void answer (const juce::String& caption)
    {
        auto* box = control->getSaveChangesBox();
        ASSERT_NE (box, nullptr);
        for (int i = 0; i < box->getButtonCount(); ++i)
            if (auto* button = box->getButton (i); button->getStateCaption() == caption)
            {
                // The box answers on the release of the button the press chose.
                const auto centre = button->getLocalBounds().getCentre().toFloat();
                sendMouseDown (*button, centre);
                sendMouseUp (*button, centre, centre);
                pumpMessages();
                // The box may be gone after the pump, so neither it nor the button is touched
                // again.
                return;
            }
        FAIL() << "no button " << caption;
    }

    // Reads the slot from the buttons themselves, independently of getCurrentSlot(). The result is
    // the number of the one selected button, 0 if none is selected and -1 if several are: with 3
    // and 5 both on, shown becomes 3 and then -1, and stays there.
    int shownSlot()
    {
        int shown = 0;
        for (int n = 1; n <= 16; ++n)
            if (control->getSlotButton (n).getToggleState())
                shown = shown == 0 ? n : -1;
        return shown;
    }

    Theme theme;
    std::unique_ptr<SkinDrawables> skin;
    TestDialogHolder holder;
    std::unique_ptr<MessageBoxContext> context;
    StatusBarHandler handler;
    RecordingServices services;
    // Declared last, so it would be destroyed before the members it refers to even without the
    // explicit reset.
    std::unique_ptr<UIPatternControl> control;
};

//==============================================================================
TEST_F (PatternControlTest, ButtonsStandWhereTheLayoutPutsThemWithTheirTexts)
{
    auto& c = build();
    const auto caption = c.getLayoutTable().get ("BOUNDS_PATTERN_CAPTION");
    EXPECT_EQ (caption.getPosition(), juce::Point<int> (9, 3));
    EXPECT_EQ (caption.getHeight(), 13);

    // The caption ends at 3 + 13 = 16, which puts the store button at y = 20 and the delete button
    // 23 lower at 43. The two slot rows use the same heights.
    const juce::Rectangle<int> store { 6, caption.getBottom() + 4, 36, 20 };
    EXPECT_EQ (c.getStoreButton().getBounds(), store);
    EXPECT_EQ (c.getDeleteButton().getBounds(), store.translated (0, 23));
    EXPECT_EQ (c.getSlotButton (1).getBounds(), juce::Rectangle<int> (45, store.getY(), 24, 20));
    // Slots are 24 wide with a gap of 3, hence steps of 27. Slot 8 starts at 45 + 189 = 234 and
    // ends at 258, inside the control's width of 262.
    EXPECT_EQ (c.getSlotButton (8).getBounds(), juce::Rectangle<int> (45 + 7 * 27, store.getY(), 24, 20));
    EXPECT_EQ (c.getSlotButton (9).getBounds(), juce::Rectangle<int> (45, store.getY() + 23, 24, 20));
    EXPECT_EQ (c.getSlotButton (16).getBounds(),
               juce::Rectangle<int> (45 + 7 * 27, store.getY() + 23, 24, 20));
    EXPECT_LE (c.getSlotButton (16).getRight(), c.getWidth());

    EXPECT_EQ (c.getStoreButton().getName(), "uiPatternStore");
    EXPECT_EQ (c.getDeleteButton().getName(), "uiPatternDelete");
    EXPECT_EQ (c.getSlotButton (12).getName(), "uiPattern_12");
    EXPECT_EQ (c.getStoreButton().getStateCaption(), "store");
    EXPECT_EQ (c.getDeleteButton().getStateCaption(), "del");
    EXPECT_EQ (c.getSlotButton (12).getStateCaption(), "12");
    EXPECT_EQ (c.getSlotButton (12).getStatusBarText(), "pattern slot 12.");
    EXPECT_TRUE (c.getStoreButton().getStatusBarText().startsWith ("activates pattern store mode"));
    EXPECT_TRUE (c.getDeleteButton().getStatusBarText().startsWith ("activates pattern delete mode"));

    // The current pattern is selected; filled slots draw in the filled colours, empty ones not.
    EXPECT_EQ (shownSlot(), 3);
    EXPECT_EQ (c.getCurrentSlot(), 3);
    // alternate is the mark for a filled slot and is independent of the selection: slot 3 has a
    // pattern number, slot 9 has none.
    EXPECT_TRUE (c.getSlotButton (3).alternate);
    EXPECT_FALSE (c.getSlotButton (9).alternate);
    EXPECT_FALSE (c.getStoreButton().getToggleState());
    EXPECT_FALSE (c.getDeleteButton().getToggleState());
    EXPECT_EQ (services.listener, &c);
}

TEST_F (PatternControlTest, PaintsTheSlotColoursAndTheModeOutline)
{
    auto& c = build();
    const auto filled = theme.getColour ("THEME_PATTERN_FILLED_ACCENTCOLOR_ENABLED");
    const auto empty = theme.getColour ("THEME_PATTERN_EMPTY_ACCENTCOLOR_ENABLED");
    const auto store = theme.getColour ("THEME_PATTERN_STORE_ACCENTCOLOR_ENABLED");

    auto image = renderAndSave (c, 1.0f, "pattern_control_plain");
    // The selected slot is filled with its colour; a filled, unselected one shows only its
    // border in the filled colour; an empty one in the empty colour.
    const auto slot3 = c.getSlotButton (3).getBounds();
    // Three pixels in from the corner lies inside the border and away from the number in the
    // middle, so this reads the fill.
    EXPECT_EQ (image.getPixelAt (slot3.getX() + 3, slot3.getY() + 3), filled);
    const auto slot2 = c.getSlotButton (2).getBounds();
    // Column 0 of the button is its border, which carries the slot's colour even when the slot is
    // not selected.
    EXPECT_EQ (image.getPixelAt (slot2.getX(), slot2.getCentreY()), filled);
    const auto slot9 = c.getSlotButton (9).getBounds();
    EXPECT_EQ (image.getPixelAt (slot9.getX(), slot9.getCentreY()), empty);
    // Checked before the mode is on, as a contrast to the outline samples below.
    EXPECT_NE (image.getPixelAt (1, 1), store);

    click (c.getStoreButton());
    image = renderAndSave (c, 1.0f, "pattern_control_store_mode");
    // The outline runs along the outermost pixels, so the left edge and the bottom row are sampled
    // at their middles.
    EXPECT_EQ (image.getPixelAt (0, c.getHeight() / 2), store);
    EXPECT_EQ (image.getPixelAt (c.getWidth() / 2, c.getHeight() - 1), store);
}

TEST_F (PatternControlTest, StoreAndDeleteModesSwitchEachOtherOff)
{
    auto& c = build();
    click (c.getStoreButton());
    EXPECT_TRUE (c.getStoreButton().getToggleState());
    click (c.getDeleteButton());
    EXPECT_TRUE (c.getDeleteButton().getToggleState());
    EXPECT_FALSE (c.getStoreButton().getToggleState());
    click (c.getStoreButton());
    EXPECT_TRUE (c.getStoreButton().getToggleState());
    EXPECT_FALSE (c.getDeleteButton().getToggleState());
    // A second click on the active mode button leaves the mode. None of the mode clicks reaches
    // the services, as the empty call text shows.
    click (c.getStoreButton());
    EXPECT_FALSE (c.getStoreButton().getToggleState());
    EXPECT_EQ (services.callText(), "");
}

//==============================================================================
// The state machine: mode x instant save x modified x clicked slot x answer.

enum class Mode
{
    plain,
    store,
    del
};

struct SlotCase
{
    const char* name;
    Mode mode;
    bool instant;
    bool edited;
    int clicked;
    // The caption of the button that answers the question, or null.
    const char* answer; // nullptr: no question expected
    // The complete expected call text in the format of callText(). Block 0 stores and number
    // changes do not appear in it.
    const char* calls;
    // The slot the control shows at the end. It is checked separately from currentAfter, the
    // pattern the services hold, because a click moves the selection before a question is
    // answered.
    int selectedAfter;
    int currentAfter;
    // The last two fields have defaults, so a row names them only when it departs from the plug-in
    // edition or from starting on pattern 3.
    bool standalone = false;
    int startPattern = 3;
};

// GoogleTest finds this by argument-dependent lookup and prints the row's name in messages, where
// it would otherwise dump the bytes of the struct. It must stay in the namespace of SlotCase.
void PrintTo (const SlotCase& c, std::ostream* os)
{
    *os << c.name;
}

class PatternSlotStateMachine : public PatternControlTest, public ::testing::WithParamInterface<SlotCase>
{
};

TEST_P (PatternSlotStateMachine, ClickGivesTheCallsSlotAndFlags)
{
    const auto& row = GetParam();
    services.standalone = row.standalone;
    services.instant = row.instant;
    services.current = row.startPattern;
    // No block starts with content 103, so the engine then differs from whichever pattern is
    // current. Otherwise it equals the start pattern's content, which for start pattern 0 is that
    // of block 0.
    services.engine = row.edited ? 103 : services.content[(size_t)row.startPattern];

    auto& c = build();
    if (row.mode == Mode::store)
        click (c.getStoreButton());
    if (row.mode == Mode::del)
        click (c.getDeleteButton());
    // The comparison below covers the slot click and the answer, not the way into the mode.
    services.calls.clear();

    click (c.getSlotButton (row.clicked));

    if (row.answer == nullptr)
    {
        EXPECT_EQ (c.getSaveChangesBox(), nullptr);
    }
    else
    {
        auto* box = c.getSaveChangesBox();
        ASSERT_NE (box, nullptr);
        EXPECT_TRUE (box->isVisible());
        EXPECT_EQ (box->getParentComponent(), &holder);
        EXPECT_EQ (box->getButtonCount(), 3);
        // The hold lasts as long as the question is open. The checks at the end require that each
        // answer, Cancel included, ends it.
        EXPECT_TRUE (c.isSwitchInProgress());
        EXPECT_TRUE (services.held);
        answer (row.answer);
    }

    EXPECT_EQ (services.callText(), row.calls);
    EXPECT_EQ (c.getCurrentSlot(), row.selectedAfter);
    EXPECT_EQ (shownSlot(), row.selectedAfter);
    EXPECT_EQ (services.current, row.currentAfter);
    // A mode serves one slot click: both buttons must be off afterwards, even when the question
    // was cancelled.
    EXPECT_FALSE (c.getStoreButton().getToggleState());
    EXPECT_FALSE (c.getDeleteButton().getToggleState());
    EXPECT_FALSE (c.isSwitchInProgress());
    EXPECT_FALSE (services.held);
    EXPECT_EQ (c.getSaveChangesBox(), nullptr);
    // The filled marks must match the services after the action. Slot 9 gains its mark in
    // StoreIntoEmptySlot, and slot 5 loses its mark in DeleteOther.
    for (int n = 1; n <= 16; ++n)
        EXPECT_EQ (c.getSlotButton (n).alternate, services.patternNo[(size_t)n] > 0) << n;
}

// In StoreEditedInstant the engine holds 103: "store 3" keeps the edits in the old pattern, "store
// 5 announce" writes them to the clicked one, and load 5 switches there. PlainEditedInstant shows
// no separate store, because the load saves first by itself. In StoreEditedAskCancel slot 5 is
// already written when the question comes, so Cancel only keeps the selection at 3 and does not
// undo the store.
INSTANTIATE_TEST_SUITE_P (
    Table, PatternSlotStateMachine,
    ::testing::Values (
        SlotCase { "PlainUnedited", Mode::plain, false, false, 5, nullptr, "load 5", 5, 5 },
        SlotCase { "PlainEditedAskYes", Mode::plain, false, true, 5, "Yes",
                   "hold | store 3 announce | load 5 storeFirst | release", 5, 5 },
        SlotCase { "PlainEditedAskNo", Mode::plain, false, true, 5, "No", "hold | load 5 | release", 5, 5 },
        SlotCase { "PlainEditedAskCancel", Mode::plain, false, true, 5, "Cancel", "hold | release", 3, 3 },
        SlotCase { "PlainEditedInstant", Mode::plain, true, true, 5, nullptr,
                   "hold | load 5 storeFirst | release", 5, 5 },
        SlotCase { "PlainSameSlot", Mode::plain, false, true, 3, nullptr, "", 3, 3 },
        SlotCase { "PlainEmptySlot", Mode::plain, false, false, 9, nullptr, "load 9", 9, 9 },
        SlotCase { "StoreUnedited", Mode::store, false, false, 5, nullptr, "store 5 announce | load 5", 5,
                   5 },
        SlotCase { "StoreEditedAskYes", Mode::store, false, true, 5, "Yes",
                   "store 5 announce | hold | store 3 announce | load 5 storeFirst | release", 5, 5 },
        SlotCase { "StoreEditedAskNo", Mode::store, false, true, 5, "No",
                   "store 5 announce | hold | load 5 | release", 5, 5 },
        SlotCase { "StoreEditedAskCancel", Mode::store, false, true, 5, "Cancel",
                   "store 5 announce | hold | release", 3, 3 },
        SlotCase { "StoreEditedInstant", Mode::store, true, true, 5, nullptr,
                   "store 3 | store 5 announce | load 5", 5, 5 },
        SlotCase { "StoreIntoEmptySlot", Mode::store, false, false, 9, nullptr, "store 9 announce | load 9",
                   9, 9 },
        SlotCase { "StoreSameSlot", Mode::store, false, true, 3, nullptr, "store 3 announce | load 3", 3, 3 },
        SlotCase { "DeleteOther", Mode::del, false, false, 5, nullptr,
                   "clear 5 | load 5 | device delete 5 | device list | load 5", 5, 5 },
        SlotCase { "DeleteOtherInstantEdited", Mode::del, true, true, 5, nullptr,
                   "store 3 | clear 5 | load 5 | device delete 5 | device list | load 5", 5, 5 },
        SlotCase { "DeleteSelected", Mode::del, false, false, 3, nullptr,
                   "clear 3 | load 3 | device delete 3 | device list | load 3", 3, 3 },
        SlotCase { "DeleteStandaloneSendsNothing", Mode::del, false, false, 5, nullptr,
                   "clear 5 | load 5 | load 5", 5, 5, true },
        // Before the first load there is no pattern to save into: the clicked one is loaded.
        SlotCase { "NoPatternYetInstant", Mode::plain, true, true, 5, nullptr, "load 5", 5, 5, false, 0 },
        SlotCase { "NoPatternYetAskNo", Mode::plain, false, true, 5, "No", "hold | load 5 | release", 5, 5,
                   false, 0 }),
    [] (const auto& info) { return std::string (info.param.name); });

TEST_F (PatternControlTest, TheQuestionHasItsTextTitleIconAndWidth)
{
    // Pattern 3 still holds 3, so the engine counts as edited and the click on slot 5 leads to the
    // question.
    services.engine = 103;
    auto& c = build();
    click (c.getSlotButton (5));
    auto* box = c.getSaveChangesBox();
    ASSERT_NE (box, nullptr);
    EXPECT_EQ (box->getBounds(), holder.getLocalBounds());
    // Yes, No and Cancel in that order; the box is 300 wide plus its icon column and margins.
    EXPECT_EQ (box->getButton (0)->getStateCaption(), "Yes");
    EXPECT_EQ (box->getButton (1)->getStateCaption(), "No");
    EXPECT_EQ (box->getButton (2)->getStateCaption(), "Cancel");
    renderAndSave (holder, 1.0f, "pattern_control_save_changes");

    // While it is open the engine's non-forced notices wait; the filled marks still come.
    c.patternChanged (7, false);
    pumpMessages();
    // The click has already moved the selection to 5, though the services are still on 3. The
    // notice for 7 must not move it again.
    EXPECT_EQ (shownSlot(), 5);
    services.patternNo[9] = 9;
    c.patternChanged (0, true);
    pumpMessages();
    EXPECT_TRUE (c.getSlotButton (9).alternate);
    // Closes the question, and with it the hold, before the fixture is torn down.
    answer ("Cancel");
}

TEST_F (PatternControlTest, YesStoresTheOldPatternWhileTheSwitchIsHeld)
{
    services.engine = 103;
    auto& c = build();
    click (c.getSlotButton (5));
    answer ("Yes");
    EXPECT_EQ (services.callText(), "hold | store 3 announce | load 5 storeFirst | release");
    // "store 3" has already written 103, so the store-first of the following load finds nothing
    // modified and saves nothing. heldDuringStoreFirst is therefore still false here, and the
    // check further down proves the second switch.
    EXPECT_EQ (services.content[3], 103);
    EXPECT_EQ (services.engine, 5);
    EXPECT_FALSE (c.isSwitchInProgress());

    // The automatic save holds the switch too, while its load stores first.
    services.instant = true;
    // The current pattern is now 5 with content 5, so 105 makes it edited. The click on 6 loads
    // with store-first, which must put 105 into block 5 while the switch is held.
    services.engine = 105;
    click (c.getSlotButton (6));
    EXPECT_TRUE (services.heldDuringStoreFirst);
    EXPECT_EQ (services.content[5], 105);
    EXPECT_FALSE (services.held);
}

//==============================================================================
// Engine-side changes

TEST_F (PatternControlTest, AnEngineSwitchEndsAModeAndSelectsTheSlotWithoutAnAction)
{
    auto& c = build();
    click (c.getStoreButton());
    services.calls.clear();

    // The notice comes from another thread, and the control just notes it there. The join makes
    // sure it has been noted before the test goes on.
    std::thread background ([&] { c.patternChanged (7, false); });
    background.join();
    // Until the update has run, slot clicks are ignored.
    c.getSlotButton (2).setToggleState (true, juce::sendNotification);
    // Runs the waiting update directly on this thread, without pumping other messages.
    c.flushPendingChange();

    EXPECT_EQ (c.getCurrentSlot(), 7);
    EXPECT_EQ (shownSlot(), 7);
    EXPECT_FALSE (c.getStoreButton().getToggleState());
    // Neither the ignored click on slot 2 nor the move to slot 7 may load anything: the engine has
    // already switched by itself.
    EXPECT_EQ (services.callText(), "");

    // The slot already shown, or a number that is no pattern, is not news.
    c.patternChanged (7, false);
    c.patternChanged (0, false);
    c.patternChanged (-2, false);
    c.flushPendingChange();
    EXPECT_EQ (c.getCurrentSlot(), 7);
    EXPECT_EQ (services.callText(), "");
}

TEST_F (PatternControlTest, AForcedNoticeOfPatternZeroOnlyRecolours)
{
    auto& c = build();
    // Changed behind the control's back, so its marks are out of date until the forced notice
    // makes it read the numbers again.
    services.patternNo[9] = 9;
    services.patternNo[4] = 0;
    c.patternChanged (0, true);
    pumpMessages();
    EXPECT_TRUE (c.getSlotButton (9).alternate);
    EXPECT_FALSE (c.getSlotButton (4).alternate);
    EXPECT_EQ (c.getCurrentSlot(), 3);
    EXPECT_EQ (shownSlot(), 3);

    // Nor does it cancel a pattern still waiting to be shown.
    c.patternChanged (6, false);
    // Both notices arrive before the pump and share one update. The zero must not overwrite the
    // waiting 6.
    c.patternChanged (0, true);
    pumpMessages();
    EXPECT_EQ (c.getCurrentSlot(), 6);
}

//==============================================================================
// Copy popup

TEST_F (PatternControlTest, ARightClickSelectsThePatternAndOpensItsCopyPopup)
{
    VARNIX_REQUIRE_DISPLAY();
    auto& c = build();
    DesktopWindow window (holder);

    // The window takes positions in the holder's coordinates, so the slot's bounds are converted
    // before the centre is taken.
    const auto at = holder.getLocalArea (&c.getSlotButton (4), c.getSlotButton (4).getLocalBounds())
                        .toFloat()
                        .getCentre();
    window.mouseDown (at, juce::ModifierKeys::rightButtonModifier);
    // The press switched to pattern 4 already.
    EXPECT_EQ (services.current, 4);
    window.mouseUp (at);
    pumpMessages();

    auto* box = c.getCopyPopup();
    ASSERT_NE (box, nullptr);
    auto* content = dynamic_cast<PopupContentCopyPattern*> (&box->getContent());
    ASSERT_NE (content, nullptr);
    EXPECT_EQ (box->getParentComponent(), &holder);
    // The popup lists the filled patterns but pattern 4 itself.
    EXPECT_FALSE (c.getCopySelection().numbers.contains (4));
    // Pattern 9 is left out for another reason than 4: it is empty, so there is nothing to copy
    // from it.
    EXPECT_FALSE (c.getCopySelection().numbers.contains (9));
    EXPECT_TRUE (c.getCopySelection().numbers.contains (16));
    EXPECT_EQ (services.callText(), "load 4");
    renderAndSave (holder, 1.0f, "pattern_control_copy_popup");

    // Dismissed without its copy action, it changes nothing.
    box->dismiss();
    // The popup does not have to vanish within dismiss(), so messages are pumped until the control
    // has let go of it.
    ASSERT_TRUE (pumpMessagesUntil ([&] { return c.getCopyPopup() == nullptr; }));
    EXPECT_EQ (services.callText(), "load 4");

    // In a mode a right click opens nothing.
    click (c.getStoreButton());
    services.calls.clear();
    const auto at6 = holder.getLocalArea (&c.getSlotButton (6), c.getSlotButton (6).getLocalBounds())
                         .toFloat()
                         .getCentre();
    window.mouseDown (at6, juce::ModifierKeys::rightButtonModifier);
    window.mouseUp (at6);
    pumpMessages();
    EXPECT_EQ (c.getCopyPopup(), nullptr);
    // In store mode the right press acts like an ordinary slot click. Pattern 4 is unedited at
    // this point, so no question comes up.
    EXPECT_EQ (services.callText(), "store 6 announce | load 6");
}

struct CopyRig
{
    // Right-clicks slot n and returns the content of the popup that opens. The control must be in
    // neither mode, since a right click there opens no popup to take the content from.
    static PopupContentCopyPattern& open (UIPatternControl& c, DesktopWindow& window, juce::Component& holder,
                                          int n)
    {
        const auto at = holder.getLocalArea (&c.getSlotButton (n), c.getSlotButton (n).getLocalBounds())
                            .toFloat()
                            .getCentre();
        window.mouseDown (at, juce::ModifierKeys::rightButtonModifier);
        window.mouseUp (at);
        pumpMessages();
        return *dynamic_cast<PopupContentCopyPattern*> (&c.getCopyPopup()->getContent());
    }
};

TEST_F (PatternControlTest, CopyToWritesTheTargetsAndSendsThemToTheDevice)
{
    VARNIX_REQUIRE_DISPLAY();
    auto& c = build();
    DesktopWindow window (holder);
    auto& content = CopyRig::open (c, window, holder, 3);
    services.calls.clear();
    // Block 0 held something else until now, so the 103 expected in the targets shows that the
    // copy takes the engine's state when the copy button is clicked, not when the popup opened.
    services.engine = 103; // edited while the popup was open

    content.getNumberButton (7).triggerClick();
    content.getNumberButton (9).triggerClick();
    pumpMessages();
    content.getCopyButton().triggerClick();
    pumpMessages();

    // Target 7 was filled beforehand and its device store carries "skip"; target 9 was empty and
    // its device store does not. The listeners are told once, after both targets, with the forced
    // notice of pattern 0 that refreshes the filled marks.
    EXPECT_EQ (services.callText(),
               "copy 0>7 | device store 7 skip | device list | copy 0>9 | device store 9 | "
               "device list | listeners 0 force");
    EXPECT_EQ (services.content[7], 103);
    EXPECT_EQ (services.content[9], 103);
    EXPECT_EQ (services.patternNo[7], 7);
    EXPECT_EQ (services.patternNo[9], 9);
    // Copying to other slots does not switch the pattern.
    EXPECT_EQ (services.current, 3);
    EXPECT_TRUE (pumpMessagesUntil ([&] { return c.getCopyPopup() == nullptr; })) << "the popup did not close";
}

TEST_F (PatternControlTest, ACopyOfTheDefaultPatternEmptiesTheTargets)
{
    VARNIX_REQUIRE_DISPLAY();
    services.standalone = true;
    auto& c = build();
    DesktopWindow window (holder);
    auto& content = CopyRig::open (c, window, holder, 3);
    services.calls.clear();
    // The engine now equals block 18, the default content. Slot 7 starts with number 7, so the 0
    // expected below shows that such a copy leaves its target empty instead of marking it filled.
    services.engine = services.content[18];

    content.getNumberButton (7).triggerClick();
    pumpMessages();
    content.getCopyButton().triggerClick();
    pumpMessages();

    // The stand-alone edition sends nothing to a device.
    EXPECT_EQ (services.callText(), "copy 0>7 | listeners 0 force");
    EXPECT_EQ (services.patternNo[7], 0);
    EXPECT_EQ (services.content[7], services.content[18]);
    EXPECT_TRUE (pumpMessagesUntil ([&] { return c.getCopyPopup() == nullptr; })) << "the popup did not close";
}

TEST_F (PatternControlTest, CopyFromReplacesTheCurrentPatternAndLoadsIt)
{
    VARNIX_REQUIRE_DISPLAY();
    services.patternNo[3] = 0; // not filled yet: the copy fills it
    auto& c = build();
    DesktopWindow window (holder);
    auto& content = CopyRig::open (c, window, holder, 3);
    services.calls.clear();

    content.getFromButton().triggerClick();
    pumpMessages();
    // In this direction the click on a number performs the copy at once; the copy button is not
    // used.
    content.getNumberButton (12).triggerClick();
    pumpMessages();

    EXPECT_EQ (services.callText(),
               "copy 12>3 | device store 3 | device list | load 3 | listeners 0 force | reload");
    EXPECT_EQ (services.content[3], 12);
    // Block 3 received 12 from pattern 12, and the load of 3 brought it into the engine. The
    // current pattern number stays 3 throughout.
    EXPECT_EQ (services.engine, 12);
    EXPECT_EQ (services.patternNo[3], 3);
    EXPECT_TRUE (pumpMessagesUntil ([&] { return c.getCopyPopup() == nullptr; })) << "the popup did not close";
}

//==============================================================================
// Editions

TEST_F (PatternControlTest, WithoutAReadyDeviceTheMaxEditionShowsOnlyTheWarning)
{
    // Set before build(), because the control settles this question once, at construction.
    services.deviceReady = false;
    auto& c = build();
    EXPECT_FALSE (c.isDeviceReadyAtStart());
    EXPECT_FALSE (c.getStoreButton().isVisible());
    EXPECT_FALSE (c.getSlotButton (1).isVisible());

    const auto image = renderAndSave (c, 1.0f, "pattern_control_device_warning");
    const auto warning = theme.getColour ("THEME_PATTERN_DELETE_ACCENTCOLOR_ENABLED");
    // The warning is drawn inset: its colour is found 9 pixels from opposite corners but not at 3
    // pixels from the top left.
    EXPECT_EQ (image.getPixelAt (9, 9), warning);
    EXPECT_EQ (image.getPixelAt (c.getWidth() - 9, c.getHeight() - 9), warning);
    EXPECT_NE (image.getPixelAt (3, 3), warning);

    // The device that becomes ready later does not bring the slots back in this editor.
    services.deviceReady = true;
    c.patternChanged (5, false);
    pumpMessages();
    EXPECT_FALSE (c.getSlotButton (5).isVisible());

    // The stand-alone edition has no device condition.
    services.standalone = true;
    services.deviceReady = false;
    holder.removeChildComponent (control.get());
    auto& standalone = build();
    EXPECT_TRUE (standalone.isDeviceReadyAtStart());
    EXPECT_TRUE (standalone.getSlotButton (1).isVisible());
}

TEST_F (PatternControlTest, TheCaptionColourFollowsEditionAndContrast)
{
    // Covers the four combinations of edition and contrast. The edition needs a new control for
    // each pass, while the contrast is switched on the living one.
    for (bool standaloneEdition : { false, true })
    {
        services.standalone = standaloneEdition;
        if (control != nullptr)
            holder.removeChildComponent (control.get());
        auto& c = build();
        for (bool contrast : { false, true })
        {
            c.setHighContrast (contrast);
            const auto image = renderComponent (c);
            const auto expected = theme.getColour (
                standaloneEdition ? (contrast ? "THEME_PATTERN_FILLED_ACCENTCOLOR_ENABLED"
                                              : "THEME_PATTERN_EMPTY_ACCENTCOLOR_ENABLED")
                                  : (contrast ? "fontcolor-main-contrast" : "fontcolor-main-enabled"));
            // Some pixel of the caption is drawn in exactly that colour.
            const auto caption = c.getLayoutTable().get ("BOUNDS_PATTERN_CAPTION");
            bool found = false;
            // Allows a difference of up to 6 in each of red, green and blue, so a pixel slightly
            // off the theme colour still counts.
            auto near = [] (juce::Colour a, juce::Colour b)
            {
                return std::abs (a.getRed() - b.getRed()) <= 6 &&
                       std::abs (a.getGreen() - b.getGreen()) <= 6 &&
                       std::abs (a.getBlue() - b.getBlue()) <= 6;
            };
            // Both loops stop at the first match.
            for (int y = caption.getY(); y < caption.getBottom() && !found; ++y)
                for (int x = caption.getX(); x < caption.getRight() && !found; ++x)
                    found = near (image.getPixelAt (x, y), expected);
            EXPECT_TRUE (found) << standaloneEdition << contrast;
        }
    }
}
} // namespace

//==============================================================================
// Against a real processor

namespace
{
class PatternControlProcessorTest : public GuiProcessorTest
{
protected:
    // This body runs before the base class is torn down, so the processor still exists while the
    // control is destroyed. The setting is put back to false whatever the test did with it.
    ~PatternControlProcessorTest() override
    {
        control.reset();
        pumpMessages();
        getAppSettings().instantPatternSave.set (false);
    }

    // Returns the value in its stored form, so expected values go through toStoredValue() before
    // they are compared.
    float stored (int block, const juce::Identifier& id) { return processor->getStoredValue (block, id); }

    TestDialogHolder holder;
    StatusBarHandler handler;
    std::unique_ptr<MessageBoxContext> context;
    std::unique_ptr<UIPatternControl> control;
};

TEST_F (PatternControlProcessorTest, WhileTheQuestionIsOpenPatternSwitchesWaitSoYesStoresTheOwnEdits)
{
    auto& p = makeProcessor (Edition::standalone);
    getAppSettings().instantPatternSave.set (false);
    const juce::Identifier swing ("swing");

    // Stored before swing is changed, so a 33 found in one of these patterns later can only come
    // from a save during the test.
    for (int n : { 2, 3, 5, 7 })
        p.storePattern (n, true);
    p.loadPattern (3);
    p.getMidiMappingTable().addMapping ({ 3, 61, -1 }); // note 61 switches to pattern 2
    // The edit has to follow the load of pattern 3, which would otherwise replace it. It makes
    // pattern 3 modified, without which the click below would switch with no question.
    state().setProperty (swing, 33, nullptr);
    ASSERT_TRUE (p.isPatternModified (3));

    context = std::make_unique<MessageBoxContext> (p.getTheme(), p.getSkinDrawables());
    context->setParent (&holder);
    // Here the control is given the processor itself rather than a PatternSlotServices.
    control = std::make_unique<UIPatternControl> ("uiPatternControl", p.getTheme(), p.getSkinDrawables(), p,
                                                  *context, handler);
    holder.addAndMakeVisible (*control);
    EXPECT_EQ (control->getCurrentSlot(), 3);

    control->getSlotButton (5).triggerClick();
    pumpMessages();
    auto* box = control->getSaveChangesBox();
    ASSERT_NE (box, nullptr);
    // The processor's own flag for the hold; it must be set before the two foreign switches are
    // tried.
    EXPECT_TRUE (p.getEditStamps().patternSwitchBusy.load());

    // The host's "pattern" parameter and a mapped note arrive meanwhile: both are held off.
    p.parameterChanged ("pattern", 7.0f);
    juce::MidiBuffer in, out;
    in.addEvent (juce::MidiMessage::noteOn (1, 61, (juce::uint8)100), 0);
    routeStandaloneMidi (p, in, out);
    // Without the hold this would be 7 or 2, and the answer Yes would then save the edits into the
    // wrong pattern.
    EXPECT_EQ (p.getCurrentPattern(), 3);

    auto* yes = box->getButton (0);
    ASSERT_EQ (yes->getStateCaption(), "Yes");
    const auto centre = yes->getLocalBounds().getCentre().toFloat();
    sendMouseDown (*yes, centre);
    sendMouseUp (*yes, centre, centre);
    pumpMessages();

    EXPECT_EQ (control->getSaveChangesBox(), nullptr);
    EXPECT_FALSE (p.getEditStamps().patternSwitchBusy.load());
    // The held-off switches do not take over after the release: the pattern is the clicked 5.
    EXPECT_EQ (p.getCurrentPattern(), 5);
    EXPECT_EQ (control->getCurrentSlot(), 5);
    // The edit must have landed in pattern 3 and in neither the pattern the host asked for nor the
    // one switched to.
    EXPECT_EQ (stored (3, swing), VarnixAudioProcessor::toStoredValue (swing, 33));
    EXPECT_NE (stored (7, swing), VarnixAudioProcessor::toStoredValue (swing, 33));
    EXPECT_NE (stored (5, swing), VarnixAudioProcessor::toStoredValue (swing, 33));
}

TEST_F (PatternControlProcessorTest, CopyWritesTheProcessorsBlocksCellForCell)
{
    auto& p = makeProcessor (Edition::standalone);
    auto services = PatternSlotServices::forProcessor (p);
    const juce::Identifier swing ("swing");

    p.storePattern (4, true);
    state().setProperty (swing, 25, nullptr);
    // The edit block takes the current state with swing 25. Pattern 4 was stored before that
    // change and is not the source of the copy.
    p.storePattern (PatternStore::editBlock, false);
    services->copyBlockContent (PatternStore::editBlock, 11);
    // Set after the copy, because the pattern number is itself one of the block's stored values,
    // as the check on patternNo below shows.
    services->setBlockPatternNumber (11, 11);

    EXPECT_TRUE (services->isBlockFilled (11));
    EXPECT_FALSE (services->isBlockFilled (12));
    EXPECT_TRUE (p.isPatternEqual (PatternStore::editBlock, 11));
    EXPECT_EQ (stored (11, swing), VarnixAudioProcessor::toStoredValue (swing, 25));
    EXPECT_EQ (stored (11, StateIds::patternNo),
               VarnixAudioProcessor::toStoredValue (StateIds::patternNo, 11));
    // Blocks outside the store are ignored.
    services->copyBlockContent (11, 40);
    services->copyBlockContent (-1, 11);
    EXPECT_TRUE (p.isPatternEqual (PatternStore::editBlock, 11));
}
} // namespace
