// The "midi play" dialog: which rows each mode combination shows and how high the dialog
// gets, the item lists, the range labels' normalisation, saving and loading the global
// defaults through a real database, and its pictures.

#include "editor/dialogs/DialogTestSupport.h"
#include "editor/dialogs/UIDialogKeyboardMode.h"
#include "platform/Clock.h"
#include "state/StateIdentifiers.h"
#include "widgets/UIEditLabel.h"
#include "widgets/UIPoti.h"

using namespace varnix;
using namespace varnix::test;

namespace
{
// The area handed to the dialog, in unscaled units: x = 675, y = 22, 320 wide. The tests rely on
// the position and width; the height of 370 is not what the dialog takes, since that depends on
// the rows shown.
const juce::Rectangle<int> editorArea { 835 - 160, 0 + 20 + 2, 320, 370 };

// Leaves room to set state before the dialog exists: a test makes the processor, sets properties,
// then calls open(). The dialog keeps references to the processor, so whoever replaces the
// processor must reset the dialog first.
class MidiPlayDialogTest : public DialogTest
{
protected:
    // One test enlarges the theme, so the scale goes back to 1 after the dialog is gone. A test
    // may end without ever making a processor, hence the check.
    ~MidiPlayDialogTest() override
    {
        dialog.reset();
        if (processor != nullptr)
            processor->getTheme().setScale (1.0f);
    }

    // The edition counts only when there is no processor yet; otherwise the existing one and its
    // state are kept. The returned reference is valid until the dialog is reset or opened again.
    UIDialogKeyboardMode& open (Edition edition = Edition::maxForLive)
    {
        if (processor == nullptr)
            makeDialogProcessor (edition);

        dialog = std::make_unique<UIDialogKeyboardMode> (
            "dialogKeyboardMode", *processor, processor->getTheme(), processor->getSkinDrawables(),
            processor->getLookAndFeelPoti(), processor->getLookAndFeelEditLabel(), *context, countingClose(), nullptr,
            editorArea);
        dialog->setBounds (holder.getLocalBounds());
        holder.addAndMakeVisible (*dialog);
        return *dialog;
    }

    // Sets the four properties that decide which rows show. They change one after the other, so an
    // open dialog passes through the combinations in between and has to cope with each of them.
    void setModes (int transport, int keyboard, int arpRange, int pitchBend)
    {
        state().setProperty (StateIds::transportMode, transport, nullptr);
        state().setProperty (StateIds::keyboardMode, keyboard, nullptr);
        state().setProperty (StateIds::arpRange, arpRange, nullptr);
        state().setProperty (StateIds::pitchbendMode, pitchBend, nullptr);
    }

    // Writes each item as "text=id" in list order, so one comparison covers the texts, their order
    // and the ids that go with them.
    static juce::StringArray itemTexts (juce::ComboBox& box)
    {
        juce::StringArray texts;
        for (int i = 0; i < box.getNumItems(); ++i)
            texts.add (box.getItemText (i) + "=" + juce::String (box.getItemId (i)));
        return texts;
    }

    std::unique_ptr<UIDialogKeyboardMode> dialog;
};

// The names under which the dialog's values are stored in the Settings table. The save test
// deletes these keys first and later expects exactly them to have changed.
const char* const allPlayKeys[] = { "transport_mode",      "latch_mode",      "keyboard_mode",     "keyboard_scale_mode",
                                    "quantization_mode",   "transpose_mode",  "arp_mode",          "arp_range",
                                    "arp_transport",       "octave_movement", "pitchbend_mode",    "pitchbend_up_range",
                                    "pitchbend_down_range" };
} // namespace

TEST_F (MidiPlayDialogTest, TheModesDecideWhichRowsShowAndHowHighTheDialogIs)
{
    struct Row
    {
        int transport, keyboard, arpRange, pitchBend;
        int height;
        const char* captions;
    };
    // Each height is 30 for every caption plus 80: 4 captions give 200, 5 give 230, 8 give 320, 9
    // give 350 and all 12 give 440. A row added to the dialog changes both columns.
    const Row rows[] = {
        { 1, 1, 1, 1, 200, "transport mode:|note latch:|note-in mode:|pitch bend mode:" },
        { 2, 3, 2, 2, 440,
          "transport mode:|quantization mode:|note latch:|note-in mode:|note-in scale transform:|arpeggiator mode:|"
          "arpeggiator feed:|arpeggiator range:|note octave movement:|pitch bend mode:|pitch bend up range:|"
          "pitch bend down range:" },
        { 2, 2, 2, 2, 350,
          "transport mode:|quantization mode:|note latch:|note-in mode:|note-in scale transform:|transpose mode:|"
          "pitch bend mode:|pitch bend up range:|pitch bend down range:" },
        { 1, 3, 1, 1, 320,
          "transport mode:|note latch:|note-in mode:|note-in scale transform:|arpeggiator mode:|arpeggiator feed:|"
          "arpeggiator range:|pitch bend mode:" },
        { 1, 4, 1, 1, 230, "transport mode:|note latch:|note-in mode:|note-in scale transform:|pitch bend mode:" },
    };

    makeDialogProcessor();
    auto& d = open();

    for (const auto& row : rows)
    {
        SCOPED_TRACE (juce::String (row.transport) + " " + juce::String (row.keyboard) + " "
                      + juce::String (row.arpRange) + " " + juce::String (row.pitchBend));
        // Changes made while the dialog is open re-lay it out, whoever makes them.
        setModes (row.transport, row.keyboard, row.arpRange, row.pitchBend);
        EXPECT_EQ (d.getDialogHeight(), row.height);
        EXPECT_EQ (d.getDialogWidth(), 320);
        EXPECT_EQ (d.getShownCaptions().joinIntoString ("|"), row.captions);

        // The controls of hidden rows are hidden, those of shown rows visible.
        EXPECT_EQ (d.getComboBox ("uiQuantizeMode")->isVisible(), row.transport != 1);
        EXPECT_EQ (d.getComboBox ("uiKeyboardScaleMode")->isVisible(), row.keyboard != 1);
        EXPECT_EQ (d.getComboBox ("uiTransposeMode")->isVisible(), row.keyboard == 2);
        EXPECT_EQ (d.getComboBox ("uiArpMode")->isVisible(), row.keyboard == 3);
        // Octave movement needs note-in mode 3 and a range above 1. The fourth combination has
        // mode 3 with range 1, so the other arpeggiator rows show there and this one does not.
        EXPECT_EQ (d.getComboBox ("uiOctaveRandomMode")->isVisible(), row.keyboard == 3 && row.arpRange > 1);
        EXPECT_EQ (d.getRangeLabel (true)->isVisible(), row.pitchBend != 1);

        // The buttons sit 50 below the last row, and the box ends 20 below them.
        const auto save = d.getLayout().getEntries().at ("SaveDefaults");
        EXPECT_EQ (save.getBottom() + 20 - editorArea.getY(), row.height);
        EXPECT_EQ (d.getDialogBounds().getHeight(), row.height);
    }

    // A dialog opened on the full set is that high from the start.
    dialog.reset();
    setModes (2, 3, 2, 2);
    EXPECT_EQ (open().getDialogHeight(), 440);
}

// The order on screen is not the order of the ids: "on" has id 1 but comes second, and "play
// order" with id 11 stands before "random" with id 8. The state stores ids, so renumbering would
// change the meaning of saved values, while moving an item would not.
TEST_F (MidiPlayDialogTest, TheListsHaveTheirOrderAndIds)
{
    makeDialogProcessor();
    state().setProperty (StateIds::keyboardMode, 1, nullptr);
    auto& d = open();

    EXPECT_EQ (itemTexts (*d.getComboBox ("uiQuantizeMode")).joinIntoString ("|"), "off=2|on (beat sync)=1");
    EXPECT_EQ (itemTexts (*d.getComboBox ("uiArpMode")).joinIntoString ("|"),
               "up=2|down=3|up-down=4|down-up=5|pendulum up=6|pendulum down=7|play order=11|random=8|random skip=9|"
               "random each=10");
    EXPECT_EQ (itemTexts (*d.getComboBox ("uiOctaveRandomMode")).joinIntoString ("|"),
               "full range=1|octave up spiral=2|octave up-down spiral=3");
    EXPECT_EQ (itemTexts (*d.getComboBox ("uiPitchBendMode")).joinIntoString ("|"),
               "off=1|transpose scale=3|transpose chromatic=2");

    // "transpose chord" only in note-in modes 3 and 4, as the last item.
    for (int mode : { 3, 4, 2, 1 })
    {
        // The list is rebuilt inside this call; no pump is needed before reading it.
        state().setProperty (StateIds::keyboardMode, mode, nullptr);
        const auto items = itemTexts (*d.getComboBox ("uiPitchBendMode"));
        EXPECT_EQ (items.contains ("transpose chord=4"), mode >= 3) << mode;
        if (mode >= 3)
        {
            EXPECT_EQ (items[items.size() - 1], "transpose chord=4");
        }
    }
}

TEST_F (MidiPlayDialogTest, LeavingTheChordModesWithChordBendFallsBackToOff)
{
    for (int from : { 3, 4 })
    {
        for (int to : { 1, 2 })
        {
            SCOPED_TRACE (juce::String (from) + " -> " + juce::String (to));
            // The dialog goes before the processor it refers to. A fresh pair for each of the four
            // changes keeps one fallback from influencing the next.
            dialog.reset();
            processor.reset();
            makeDialogProcessor();
            // Both modes are set before the dialog opens, so it starts with "transpose chord" as a
            // valid choice.
            state().setProperty (StateIds::keyboardMode, from, nullptr);
            state().setProperty (StateIds::pitchbendMode, 4, nullptr);
            auto& d = open();
            ASSERT_TRUE (pumpMessages());
            ASSERT_EQ (d.getComboBox ("uiPitchBendMode")->getSelectedId(), 4);

            state().setProperty (StateIds::keyboardMode, to, nullptr);
            // The list changes at once, but the fallback in the state may come with a later
            // message, so this polls for it. Mode 1 is "off", which also hides the range rows.
            ASSERT_TRUE (pumpMessagesUntil ([&] { return (int)state().getProperty (StateIds::pitchbendMode) == 1; }));
            EXPECT_EQ (d.getComboBox ("uiPitchBendMode")->getText(), "off");
            EXPECT_FALSE (d.getRangeLabel (true)->isVisible());
        }
    }

    // A mode the new list still has stays selected.
    state().setProperty (StateIds::keyboardMode, 3, nullptr);
    state().setProperty (StateIds::pitchbendMode, 2, nullptr);
    state().setProperty (StateIds::keyboardMode, 4, nullptr);
    ASSERT_TRUE (pumpMessages());
    EXPECT_EQ ((int)state().getProperty (StateIds::pitchbendMode), 2);
}

TEST_F (MidiPlayDialogTest, RangeTextsAreNormalisedAndReachTheEngineAsTheirNumber)
{
    struct Row
    {
        const char* typed;
        const char* shown;
        int number;
    };
    // The number is held between -24 and 24, a positive one gets a plus, and zero has no sign. So
    // "30" becomes 24 and then "+24", "-0" becomes "0", and text that is no number, such as "--5",
    // counts as 0.
    const Row rows[] = { { "30", "+24", 24 }, { "-30", "-24", -24 }, { "5", "+5", 5 },  { "-0", "0", 0 },
                         { "--5", "0", 0 },   { "+7", "+7", 7 },    { "-1", "-1", -1 }, { "", "0", 0 } };

    makeDialogProcessor();
    state().setProperty (StateIds::pitchbendMode, 2, nullptr);
    auto& d = open();
    auto& up = *d.getRangeLabel (true);

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.typed);
        // The notification makes this count as an edit: the label normalises the text and stores
        // it, sign included, as a string in the state.
        up.setText (row.typed, juce::sendNotification);
        EXPECT_EQ (up.getText(), row.shown);
        EXPECT_EQ (state().getProperty (StateIds::pitchbendUpRange).toString(), row.shown);

        // The engine side takes up state changes only when asked to, so without this call the
        // range read next could still be the previous one.
        processor->getKeyboardState().applyPendingChanges();
        EXPECT_EQ (processor->getKeyboardState().getBendUpRange(), row.number);
        EXPECT_EQ (UIDialogKeyboardMode::normaliseRangeText (row.typed), row.shown);
    }
}

TEST_F (MidiPlayDialogTest, ThePlusSignShowsOnlyAfterAnEditAndTheEditorOpensOnThePlainNumber)
{
    makeDialogProcessor();
    state().setProperty (StateIds::pitchbendMode, 2, nullptr);
    // Stored as a number rather than typed, so the label shows it without a sign until someone
    // edits it.
    state().setProperty (StateIds::pitchbendUpRange, 12, nullptr);
    auto& d = open();
    auto& up = *d.getRangeLabel (true);

    EXPECT_EQ (up.getText(), "12");

    up.setText ("+12", juce::sendNotification);
    // Opening the editor strips the plus again, so typing starts from "12" and the sign does not
    // use up one of the three characters.
    up.showEditor();
    ASSERT_NE (up.getCurrentTextEditor(), nullptr);
    EXPECT_EQ (up.getCurrentTextEditor()->getText(), "12");
    // Passing true discards the editor's contents, so closing it is not another edit.
    up.hideEditor (true);

    // The label takes at most three characters of signs and digits.
    EXPECT_EQ (up.getMaxLength(), 3);
    EXPECT_EQ (up.getAllowedCharacters(), "+-0123456789");
}

TEST_F (MidiPlayDialogTest, TheWheelStepsTheRangeByOneAndStopsAtItsLimits)
{
    makeDialogProcessor();
    state().setProperty (StateIds::pitchbendMode, 2, nullptr);
    auto& d = open();
    auto& up = *d.getRangeLabel (true);
    // Starts at the upper limit, so the first step up has to be held at +24.
    up.setText ("+24", juce::sendNotification);

    juce::MouseWheelDetails wheelUp {};
    // Only the direction counts: half a unit of wheel movement still changes the range by a whole
    // 1.
    wheelUp.deltaY = 0.5f;
    juce::MouseWheelDetails wheelDown {};
    wheelDown.deltaY = -0.5f;
    juce::MouseWheelDetails wheelStill {};

    // The event goes to the dialog but names the label as its component, and that is how the
    // dialog decides which range to step.
    d.mouseWheelMove (makeMouseEvent (up, { 5.0f, 5.0f }), wheelUp);
    EXPECT_EQ (up.getText(), "+24");
    d.mouseWheelMove (makeMouseEvent (up, { 5.0f, 5.0f }), wheelDown);
    EXPECT_EQ (up.getText(), "+23");
    // A movement of 0 is treated like an upward one, so +23 goes back to +24.
    d.mouseWheelMove (makeMouseEvent (up, { 5.0f, 5.0f }), wheelStill);
    EXPECT_EQ (up.getText(), "+24");
    EXPECT_EQ (state().getProperty (StateIds::pitchbendUpRange).toString(), "+24");

    up.setText ("-24", juce::sendNotification);
    d.mouseWheelMove (makeMouseEvent (up, { 5.0f, 5.0f }), wheelDown);
    EXPECT_EQ (up.getText(), "-24");

    // A wheel over anything else changes nothing.
    d.mouseWheelMove (makeMouseEvent (d, { 5.0f, 5.0f }), wheelUp);
    EXPECT_EQ (up.getText(), "-24");
}

TEST_F (MidiPlayDialogTest, SaveWritesExactlyTheThirteenKeysAndOnlyThenTheDefaults)
{
    makeDialogProcessor();
    // Builds a quoted list such as 'transport_mode','latch_mode' for the SQL below, with a comma
    // before every entry but the first.
    juce::String keyList;
    for (auto* key : allPlayKeys)
        keyList << (keyList.isEmpty() ? "'" : ",'") << key << "'";
    // Missing keys are inserted.
    runSql ("DELETE FROM Settings WHERE Name IN (" + keyList + ");");

    const std::pair<const juce::Identifier*, juce::var> values[] = {
        { &StateIds::transportMode, 2 },      { &StateIds::quantisationMode, 2 }, { &StateIds::latchMode, 2 },
        { &StateIds::keyboardMode, 3 },       { &StateIds::keyboardScaleMode, 3 }, { &StateIds::transposeMode, 2 },
        { &StateIds::arpMode, 11 },           { &StateIds::arpTransport, 2 },      { &StateIds::arpRange, 4 },
        { &StateIds::octaveRandomMode, 3 },   { &StateIds::pitchbendMode, 4 },
        { &StateIds::pitchbendUpRange, "+5" }, { &StateIds::pitchbendDownRange, "-7" },
    };
    for (const auto& [id, value] : values)
        state().setProperty (*id, value, nullptr);

    auto& d = open();
    // Taken after the keys were deleted, so each key the save inserts shows up as a change, even
    // one whose value equals a default.
    const auto before = readSettingsRows();
    ASSERT_TRUE (d.saveDefaults());
    const auto after = readSettingsRows();

    juce::StringArray expectedKeys;
    for (auto* key : allPlayKeys)
        expectedKeys.add (key);
    // Brings the expected keys into case-sensitive alphabetical order, because the comparison with
    // the changed keys depends on the order.
    expectedKeys.sort (false);
    EXPECT_EQ (changedKeys (before, after), expectedKeys);

    // The ranges are stored as plain numbers: the state holds "+5", the table gets "5". The other
    // values go in as their ids.
    const SettingsRows expected = { { "transport_mode", "2" },      { "latch_mode", "2" },
                                    { "keyboard_mode", "3" },       { "keyboard_scale_mode", "3" },
                                    { "quantization_mode", "2" },   { "transpose_mode", "2" },
                                    { "arp_mode", "11" },           { "arp_range", "4" },
                                    { "arp_transport", "2" },       { "octave_movement", "3" },
                                    { "pitchbend_mode", "4" },      { "pitchbend_up_range", "5" },
                                    { "pitchbend_down_range", "-7" } };
    for (const auto& [key, value] : expected)
        EXPECT_EQ (after.at (key), value) << key;

    // A successful save also updates the defaults held in memory, and those are what loading reads
    // further down.
    auto& defaults = getAppSettings();
    EXPECT_EQ (defaults.transportMode.get(), 2);
    EXPECT_EQ (defaults.quantizationMode.get(), 2);
    EXPECT_EQ (defaults.octaveMovement.get(), 3);
    EXPECT_EQ (defaults.pitchbendUpRange.get(), 5);
    EXPECT_EQ (defaults.pitchbendDownRange.get(), -7);

    // Loading brings the saved values back without reading the database: the table is
    // emptied first, and the values still come back.
    runSql ("DELETE FROM Settings;");
    // Sets everything to 1, which differs from each saved value, so a value that comes back can
    // only have been loaded.
    for (const auto& [id, value] : values)
        state().setProperty (*id, 1, nullptr);
    d.loadDefaults();
    EXPECT_EQ ((int)state().getProperty (StateIds::transportMode), 2);
    EXPECT_EQ ((int)state().getProperty (StateIds::arpMode), 11);
    EXPECT_EQ ((int)state().getProperty (StateIds::octaveRandomMode), 3);
    EXPECT_EQ ((int)state().getProperty (StateIds::pitchbendDownRange), -7);
    // The dialog follows: the up range's label shows the loaded number with its sign.
    EXPECT_EQ (d.getRangeLabel (true)->getText(), "+5");
    // The loaded set is transport 2, note-in mode 3, range 4 and bend mode 4, which shows all 12
    // rows: 12 * 30 + 80 = 440.
    EXPECT_EQ (d.getDialogHeight(), 440);
}

TEST_F (MidiPlayDialogTest, AFreshDatabaseLoadsTheBuiltInDefaults)
{
    makeDialogProcessor();
    auto& d = open();
    // Three values are moved away from their defaults so that loading has something to undo; the
    // rest check that the whole set is applied. The down range is negative, -12, the counterpart
    // of +12.
    state().setProperty (StateIds::arpMode, 7, nullptr);
    state().setProperty (StateIds::pitchbendDownRange, 3, nullptr);
    state().setProperty (StateIds::keyboardMode, 4, nullptr);
    d.loadDefaults();

    EXPECT_EQ ((int)state().getProperty (StateIds::transportMode), 1);
    EXPECT_EQ ((int)state().getProperty (StateIds::keyboardMode), 1);
    EXPECT_EQ ((int)state().getProperty (StateIds::arpMode), 2);
    EXPECT_EQ ((int)state().getProperty (StateIds::pitchbendMode), 1);
    EXPECT_EQ ((int)state().getProperty (StateIds::pitchbendUpRange), 12);
    EXPECT_EQ ((int)state().getProperty (StateIds::pitchbendDownRange), -12);
}

TEST_F (MidiPlayDialogTest, AFailedSaveStoresNothingKeepsTheDefaultsAndSaysSo)
{
    makeDialogProcessor();
    state().setProperty (StateIds::transportMode, 2, nullptr);
    state().setProperty (StateIds::pitchbendDownRange, "-3", nullptr);
    auto& d = open();

    // The last key fails: every key written before it must be rolled back.
    blockSettingsKey ("pitchbend_down_range", "down range is locked");
    // Read after the block is in place, so that setting it up cannot appear as a change made by
    // the save.
    const auto before = readSettingsRows();
    const int transportDefault = getAppSettings().transportMode.get();

    // Calls the handler directly; the save runs and the box is created before it returns.
    d.buttonClicked (d.getSaveButton());

    EXPECT_TRUE (changedKeys (before, readSettingsRows()).isEmpty());
    EXPECT_EQ (getAppSettings().transportMode.get(), transportDefault);
    EXPECT_FALSE (d.isSavedShown());
    ASSERT_NE (d.getMessageBox(), nullptr);
    EXPECT_EQ (d.getMessageBox()->getTitle(), "error");
    // The database's own message has to reach the user, not just a general notice that saving
    // failed.
    EXPECT_TRUE (d.getMessageBox()->getText().contains ("down range is locked"));
    EXPECT_EQ (d.getMessageBox()->getParentComponent(), &holder);

    // Ok closes the box; the dialog stays.
    d.getMessageBox()->onResult (UIMessageBox::resultOk);
    EXPECT_EQ (d.getMessageBox(), nullptr);
    EXPECT_EQ (closeCalls, 0);
}

TEST_F (MidiPlayDialogTest, SavedShowsAfterASuccessfulSaveAndAClosedDialogIsSafe)
{
    makeDialogProcessor();
    auto& d = open();
    // The confirmation is set within the call itself, and a save that succeeds opens no message
    // box.
    d.buttonClicked (d.getSaveButton());
    EXPECT_TRUE (d.isSavedShown());
    EXPECT_EQ (d.getMessageBox(), nullptr);

    // The hide comes 2000 ms later: it must find the dialog gone and do nothing.
    dialog.reset();
    ASSERT_TRUE (pumpMessages());
}

TEST_F (MidiPlayDialogTest, PressesOnRangeLabelsOrInsideNeverCloseAClickOutsideDoes)
{
    makeDialogProcessor();
    state().setProperty (StateIds::pitchbendMode, 2, nullptr);
    auto& d = open();

    // The position is relative to the label. Read as a point in the dialog, 3, 3 would lie outside
    // the box, which starts at x = 675, so the dialog must also look at which component was
    // pressed.
    d.mouseDown (makeMouseEvent (*d.getRangeLabel (true), { 3.0f, 3.0f }));
    const auto box = d.getDialogBounds();
    d.mouseDown (makeMouseEvent (d, box.getCentre().toFloat()));
    EXPECT_EQ (closeCalls, 0);

    // x = 10 is left of the box, so this press counts as outside and calls the close callback
    // once.
    d.mouseDown (makeMouseEvent (d, { 10.0f, 700.0f }));
    EXPECT_EQ (closeCalls, 1);
}

TEST_F (MidiPlayDialogTest, CaptionsAndUnitsFollowTheScaleAndTheContrast)
{
    makeDialogProcessor();
    // Note-in mode 3 is needed here, since the arpeggiator range row measured below shows only in
    // that mode.
    setModes (1, 3, 1, 2);
    processor->getTheme().setScale (1.25f);
    // The holder grows with the theme: 1365 x 1000 is 1092 x 800 times 1.25.
    holder.setSize (1365, 1000);
    auto& d = open();
    d.resized();

    auto& range = *d.getComboBox ("uiArpRange");
    const auto caption = d.getCaptionBounds (range);
    EXPECT_EQ (caption.getWidth(), 152);
    EXPECT_EQ (caption.getX() - d.getDialogBounds().getX(), 25);
    // 675 * 1.25 is 843.75, and the cast cuts it to 843; rounding to the nearest pixel would give
    // 844 and fail here.
    EXPECT_EQ (d.getDialogBounds().getX(), (int)(675 * 1.25f));

    // The caption's text is drawn right-aligned in the caption colour, in front of its box.
    const auto image = renderComponent (d);
    const auto captionColour = processor->getTheme().getColour ("fontcolor-main-enabled");
    // Counts only pixels that match the colour exactly. Blended pixels at the edges of letters are
    // left out, so the count reflects the solid parts of the glyphs.
    auto countColour = [&] (const juce::Image& img, juce::Rectangle<int> area, juce::Colour colour)
    {
        int n = 0;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                if (img.getPixelAt (x, y).getPixelARGB().getNativeARGB() == colour.getPixelARGB().getNativeARGB())
                    ++n;
        return n;
    };
    // Right-aligned text has to reach into this half, so finding the colour here checks the
    // alignment as well as the drawing.
    const auto rightHalf = caption.withTrimmedLeft (caption.getWidth() / 2);
    EXPECT_GT (countColour (image, rightHalf, captionColour), 0);

    state().setProperty (StateIds::highContrastMode, true, nullptr);
    EXPECT_TRUE (d.isContrastOn());
    const auto contrastImage = renderComponent (d);
    // Antialiased edges may hit the old colour by chance, whole glyphs not.
    EXPECT_LT (countColour (contrastImage, rightHalf, captionColour) * 4, countColour (image, rightHalf, captionColour));
    EXPECT_GT (countColour (contrastImage, rightHalf, processor->getTheme().getColour ("fontcolor-main-contrast")), 0);
}

TEST_F (MidiPlayDialogTest, PicturesOfBothEditions)
{
    for (auto edition : { Edition::maxForLive, Edition::standalone })
    {
        dialog.reset();
        processor.reset();
        makeDialogProcessor (edition);
        const juce::String name = edition == Edition::maxForLive ? "Varnix" : "VarnixVST";

        setModes (1, 1, 1, 1);
        auto& small = open();
        renderAndSave (small, 1.0f, "midi-play-" + name + "-small");

        dialog.reset();
        // Set while no dialog is open, so the second picture shows a dialog that starts with all
        // rows.
        setModes (2, 3, 2, 2);
        state().setProperty (StateIds::pitchbendUpRange, "+1", nullptr);
        auto& full = open();
        full.buttonClicked (full.getSaveButton());
        ASSERT_TRUE (full.isSavedShown());
        const auto image = renderAndSave (full, 1.0f, "midi-play-" + name + "-full");
        // The dialog component fills the holder, so the picture is as high as the holder, 800, and
        // not just the 440 of the box inside it.
        EXPECT_EQ (image.getHeight(), 800);
    }
}

TEST_F (MidiPlayDialogTest, ACommitThatFailsStoresNothingAndShowsNoSaved)
{
    makeDialogProcessor();
    state().setProperty (StateIds::transportMode, 2, nullptr);
    auto& d = open();
    const auto before = readSettingsRows();
    const int transportDefault = getAppSettings().transportMode.get();

    {
        // Another connection in the middle of a read keeps the file from being committed to:
        // every write goes through, the commit is refused.
        Database reader (Environment::getDatabaseFile());
        // In SQLite a plain BEGIN takes no lock yet; the SELECT takes a shared one, and the open
        // transaction holds it until the ROLLBACK.
        ASSERT_TRUE (reader.execute ("BEGIN; SELECT COUNT(*) FROM Settings;", nullptr, nullptr));

        d.buttonClicked (d.getSaveButton());

        EXPECT_FALSE (d.isSavedShown());
        ASSERT_NE (d.getMessageBox(), nullptr);
        // The defaults in memory may change only after the commit, not after the last write, since
        // here every write succeeded.
        EXPECT_EQ (getAppSettings().transportMode.get(), transportDefault);
        EXPECT_TRUE (reader.execute ("ROLLBACK;", nullptr, nullptr));
    }

    EXPECT_TRUE (changedKeys (before, readSettingsRows()).isEmpty());

    // Once the reader is gone the same save goes through.
    d.buttonClicked (d.getSaveButton());
    EXPECT_TRUE (d.isSavedShown());
    EXPECT_EQ (getAppSettings().transportMode.get(), 2);
    EXPECT_EQ (readSettingsRows().at ("transport_mode"), "2");
}
