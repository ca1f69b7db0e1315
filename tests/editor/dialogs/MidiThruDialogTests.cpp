// The "midi thru settings" dialog: its rows per edition, "all"/"none", the captions that
// toggle their checkbox on release, saving and loading the global defaults through a real
// database, and its pictures.

#include "editor/dialogs/DialogTestSupport.h"
#include "editor/dialogs/UIDialogMidiThru.h"
#include "state/StateIdentifiers.h"

using namespace varnix;
using namespace varnix::test;

namespace
{
// The "thru" button's rectangle is (hold right + 8, hold y, 44, 20); the dialog goes under it.
const juce::Rectangle<int> thruArea { 600 - 90, 42, 300, 200 };

// The index is shared: entry k here, entry k of thruKeys and getCheckbox (k) stand for the same
// kind. Consumed has to stay last at index 6, because the loops that stop at 6 leave it out on
// purpose.
const juce::Identifier* const kindIds[] = { &StateIds::midiThruNotes,    &StateIds::midiThruAftertouch,
                                            &StateIds::midiThruPitchbend, &StateIds::midiThruModwheel,
                                            &StateIds::midiThruCc,        &StateIds::midiThruProgramChange,
                                            &StateIds::midiThruConsumed };

// These are the row names in the Settings table, in the order of kindIds. The save test pairs
// values[k] with thruKeys[k], so a reordering here must be made in both arrays.
const char* const thruKeys[] = { "midi_thru_notes",  "midi_thru_aftertouch",    "midi_thru_pitchbend",
                                 "midi_thru_modwheel", "midi_thru_cc", "midi_thru_programchange",
                                 "midi_thru_consumed" };

class MidiThruDialogTest : public DialogTest
{
protected:
    // The dialog is destroyed first, so no live dialog sees the scale go back to 1. The reset
    // undoes the 1.25 that the caption test sets. The null check covers a test that ends before it
    // has made a processor.
    ~MidiThruDialogTest() override
    {
        dialog.reset();
        if (processor != nullptr)
            processor->getTheme().setScale (1.0f);
    }

    // The edition counts just when no processor exists yet. A test that made a standalone
    // processor and then calls open() with the default argument still gets the standalone dialog.
    UIDialogMidiThru& open (Edition edition = Edition::maxForLive)
    {
        if (processor == nullptr)
            makeDialogProcessor (edition);

        dialog = std::make_unique<UIDialogMidiThru> ("dialogMidiThru", *processor, processor->getTheme(),
                                                     processor->getSkinDrawables(), *context, countingClose(), nullptr,
                                                     thruArea);
        // The component covers the whole holder while its box sits at thruArea. That is what lets
        // a click beside the box reach the dialog and close it.
        dialog->setBounds (holder.getLocalBounds());
        holder.addAndMakeVisible (*dialog);
        return *dialog;
    }

    // A property that was never set reads as a void var, which converts to false. A false result
    // therefore means "off or absent".
    bool flag (const juce::Identifier& id) { return (bool)state().getProperty (id); }

    std::unique_ptr<UIDialogMidiThru> dialog;
};
} // namespace

TEST_F (MidiThruDialogTest, EachEditionHasItsRowsAndHeight)
{
    for (auto edition : { Edition::maxForLive, Edition::standalone })
    {
        SCOPED_TRACE (edition == Edition::maxForLive ? "Varnix" : "VarnixVST");
        // The dialog holds references into the processor, so it has to go first. The processor
        // must go too, or open() would keep the old one and ignore the new edition.
        dialog.reset();
        processor.reset();
        auto& d = open (edition);
        const bool vst = edition == Edition::standalone;

        // The 36 extra pixels are the consumed row: 288 + 36 = 324. The save button moves down by
        // the same amount, from 248 to 284.
        EXPECT_EQ (d.getDialogHeight(), vst ? 324 : 288);
        EXPECT_EQ (d.getDialogWidth(), 300);
        EXPECT_EQ (d.showsConsumed(), vst);
        EXPECT_EQ (d.getCheckbox (6)->isVisible(), vst);
        // Checkbox 6 exists in both editions, which is why it can be dereferenced here. Without
        // the consumed row it is merely hidden and has no parent.
        EXPECT_EQ (d.getCheckbox (6)->getParentComponent() == &d, vst);

        // Rows 26 apart from y + 66 at the checkbox column x + 170; consumed 36 below the last.
        for (int k = 0; k < 6; ++k)
            EXPECT_EQ (d.getCheckbox (k)->getBounds(), juce::Rectangle<int> (thruArea.getX() + 170,
                                                                            thruArea.getY() + 66 + 26 * k, 18, 18));
        if (vst)
        {
            // The sixth row starts at 66 + 26 * 5 = 196, and consumed lies 36 below it: 196 + 36 =
            // 232.
            EXPECT_EQ (d.getCheckbox (6)->getY(), thruArea.getY() + 232);
        }

        EXPECT_EQ (d.getActionButton ("uiSelectAllThru")->getBounds(),
                   juce::Rectangle<int> (thruArea.getX() + 214, thruArea.getY() + 76, 46, 18));
        EXPECT_EQ (d.getActionButton ("uiSelectNoneThru")->getY(), thruArea.getY() + 102);
        EXPECT_EQ (d.getActionButton ("uiSaveDefaults")->getY(), thruArea.getY() + (vst ? 284 : 248));
        EXPECT_EQ (d.getActionButton ("uiLoadDefaults")->getX(), thruArea.getX() + 160);
    }
}

TEST_F (MidiThruDialogTest, AllAndNoneLeaveConsumedAndTheChannelsAlone)
{
    makeDialogProcessor (Edition::standalone);
    state().setProperty (StateIds::midiThruConsumed, true, nullptr);
    state().setProperty (StateIds::midiThruChannel3, false, nullptr);
    auto& d = open();

    // Calling buttonClicked directly runs the handler at once with the button that names the
    // action, so no messages need pumping before the checks.
    d.buttonClicked (d.getActionButton ("uiSelectAllThru"));
    for (int k = 0; k < 6; ++k)
    {
        EXPECT_TRUE (flag (*kindIds[k])) << k;
        EXPECT_TRUE (d.getCheckbox (k)->getToggleState()) << k;
    }

    state().setProperty (StateIds::midiThruConsumed, false, nullptr);
    d.buttonClicked (d.getActionButton ("uiSelectNoneThru"));
    for (int k = 0; k < 6; ++k)
        EXPECT_FALSE (flag (*kindIds[k])) << k;

    EXPECT_FALSE (flag (StateIds::midiThruConsumed));
    EXPECT_FALSE (flag (StateIds::midiThruChannel3));
    // Channel 4 is on from the start, as in a fresh database. A "none" that reached the channels
    // would have switched it off.
    EXPECT_TRUE (flag (StateIds::midiThruChannel4));
}

TEST_F (MidiThruDialogTest, AFreshDatabaseGivesAllKindsOffAndAllChannelsOn)
{
    makeDialogProcessor();
    for (auto* id : kindIds)
        EXPECT_FALSE (flag (*id)) << id->toString();
    // The property names are built by hand, from midi-thru-channel1 to midi-thru-channel16, so the
    // channel count starts at 1 and not at 0.
    for (int c = 1; c <= 16; ++c)
        EXPECT_TRUE ((bool)state().getProperty ("midi-thru-channel" + juce::String (c))) << c;
}

TEST_F (MidiThruDialogTest, SaveWritesExactlyTheSevenKindKeysAndLoadBringsThemBack)
{
    makeDialogProcessor();
    juce::String keyList;
    for (auto* key : thruKeys)
        keyList << (keyList.isEmpty() ? "'" : ",'") << key << "'";
    // The rows are removed first so that a kind saved as "0" also shows up as a change. With a "0"
    // already stored, rewriting it would leave no difference between the two readings.
    runSql ("DELETE FROM Settings WHERE Name IN (" + keyList + ");");
    // A channel row that differs from the instance shows that channels are never written.
    runSql ("INSERT OR REPLACE INTO Settings (Name, Value) VALUES ('midi_thru_channel_2', '0');");

    // Neighbouring values alternate, so two adjacent kinds swapped in saving or loading would be
    // noticed.
    const bool values[] = { true, false, true, false, true, false, true };
    for (int k = 0; k < 7; ++k)
        state().setProperty (*kindIds[k], values[k], nullptr);

    auto& d = open();
    // The rows are read after the dialog is open, so whatever opening might write is not counted
    // as part of the save.
    const auto before = readSettingsRows();
    ASSERT_TRUE (d.saveDefaults());
    const auto after = readSettingsRows();

    juce::StringArray expected;
    for (auto* key : thruKeys)
        expected.add (key);
    // The arrays are compared element by element, so the expected keys need the same order as the
    // result of changedKeys. The false asks for a case-sensitive sort.
    expected.sort (false);
    EXPECT_EQ (changedKeys (before, after), expected);
    for (int k = 0; k < 7; ++k)
        EXPECT_EQ (after.at (thruKeys[k]), values[k] ? "1" : "0") << thruKeys[k];
    EXPECT_EQ (after.at ("midi_thru_channel_2"), "0");

    // Load copies the process-wide values, never the database's.
    runSql ("DELETE FROM Settings;");
    // With the flags cleared and the table empty, the true values can come back from nowhere but
    // the process-wide settings that the save filled.
    for (auto* id : kindIds)
        state().setProperty (*id, false, nullptr);
    d.loadDefaults();
    for (int k = 0; k < 7; ++k)
        EXPECT_EQ (flag (*kindIds[k]), values[k]) << k;
}

TEST_F (MidiThruDialogTest, TheMaxForLiveEditionLoadsConsumedAlthoughItHasNoControl)
{
    makeDialogProcessor (Edition::maxForLive);
    auto& d = open();
    ASSERT_FALSE (d.showsConsumed());

    // The process-wide value is set directly, without a save, because this edition has no checkbox
    // through which to switch consumed on.
    getAppSettings().midiThruConsumed.set (true);
    d.loadDefaults();
    EXPECT_TRUE (flag (StateIds::midiThruConsumed));
}

TEST_F (MidiThruDialogTest, AFailedSaveStoresNothingKeepsTheDefaultsAndSaysSo)
{
    makeDialogProcessor();
    // The changed kind is notes while the blocked key is consumed. One refused row must therefore
    // also keep the other rows out of the file and out of the defaults.
    state().setProperty (StateIds::midiThruNotes, true, nullptr);
    auto& d = open();
    blockSettingsKey ("midi_thru_consumed", "consumed is locked");
    const auto before = readSettingsRows();

    d.buttonClicked (d.getActionButton ("uiSaveDefaults"));

    EXPECT_TRUE (changedKeys (before, readSettingsRows()).isEmpty());
    EXPECT_FALSE (getAppSettings().midiThruNotes.get());
    EXPECT_FALSE (d.isSavedShown());
    ASSERT_NE (d.getMessageBox(), nullptr);
    EXPECT_TRUE (d.getMessageBox()->getText().contains ("consumed is locked"));

    // Without the block the same save goes through and shows "saved!".
    runSql ("DROP TRIGGER block_INSERT_midi_thru_consumed; DROP TRIGGER block_UPDATE_midi_thru_consumed;");
    d.buttonClicked (d.getActionButton ("uiSaveDefaults"));
    EXPECT_TRUE (d.isSavedShown());
    EXPECT_TRUE (getAppSettings().midiThruNotes.get());
    EXPECT_EQ (readSettingsRows().at ("midi_thru_notes"), "1");
}

TEST_F (MidiThruDialogTest, ACaptionToggledOnReleaseNeverClosesTheDialog)
{
    makeDialogProcessor();
    auto& d = open();
    auto& caption = *d.getCaption (1);

    // The event is built on the caption but handed to the dialog, whose mouseDown has to tell a
    // caption from the empty area around the box.
    d.mouseDown (makeMouseEvent (caption, { 4.0f, 4.0f }));
    EXPECT_EQ (closeCalls, 0);
    // The release counts wherever the pointer is then.
    d.mouseUp (makeMouseEvent (caption, { -300.0f, 400.0f }));
    // The flag changes some time after the release, so the test pumps messages until it does
    // instead of checking at once.
    ASSERT_TRUE (pumpMessagesUntil ([&] { return flag (StateIds::midiThruAftertouch); }));
    EXPECT_TRUE (d.getCheckbox (1)->getToggleState());

    // A second press and release must switch the flag off again, which shows that the caption
    // toggles and does not merely switch on.
    d.mouseDown (makeMouseEvent (caption, { 4.0f, 4.0f }));
    d.mouseUp (makeMouseEvent (caption, { 4.0f, 4.0f }));
    ASSERT_TRUE (pumpMessagesUntil ([&] { return !flag (StateIds::midiThruAftertouch); }));

    // Inside the box nothing closes; outside a left click does.
    d.mouseDown (makeMouseEvent (d, d.getDialogBounds().getCentre().toFloat()));
    EXPECT_EQ (closeCalls, 0);
    // The box starts at x 510 and y 42, so the point 5, 5 lies outside it.
    d.mouseDown (makeMouseEvent (d, { 5.0f, 5.0f }));
    EXPECT_EQ (closeCalls, 1);
}

TEST_F (MidiThruDialogTest, CaptionsAreScaledAndFollowTheContrast)
{
    makeDialogProcessor();
    processor->getTheme().setScale (1.25f);
    // This is the unscaled 1092 x 800 times 1.25: 1365 x 1000.
    holder.setSize (1365, 1000);
    auto& d = open();
    d.resized();

    for (int k = 0; k < 6; ++k)
    {
        const auto caption = d.getCaption (k)->getBounds();
        const auto box = d.getCheckbox (k)->getBounds();
        EXPECT_EQ (caption.getWidth(), 152) << k;
        EXPECT_EQ (box.getX() - caption.getRight(), 8) << k;
        EXPECT_EQ (caption.getY(), box.getY()) << k;
    }

    EXPECT_FALSE (d.getCaption (0)->isHighlighted());
    // The mode changes while the dialog is open, so the captions must follow the state property
    // and not just read it at construction.
    state().setProperty (StateIds::highContrastMode, true, nullptr);
    for (int k = 0; k < 6; ++k)
        EXPECT_TRUE (d.getCaption (k)->isHighlighted()) << k;
}

TEST_F (MidiThruDialogTest, PicturesOfBothEditions)
{
    for (auto edition : { Edition::maxForLive, Edition::standalone })
    {
        dialog.reset();
        processor.reset();
        makeDialogProcessor (edition);
        state().setProperty (StateIds::midiThruNotes, true, nullptr);
        state().setProperty (StateIds::midiThruCc, true, nullptr);
        auto& d = open();
        // Saving first puts the "saved!" notice into the picture.
        d.buttonClicked (d.getActionButton ("uiSaveDefaults"));
        ASSERT_TRUE (d.isSavedShown());
        renderAndSave (d, 1.0f, edition == Edition::maxForLive ? "midi-thru-Varnix" : "midi-thru-VarnixVST");
    }
}
