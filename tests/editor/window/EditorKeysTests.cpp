/*
 * Checks what the editor does with keys, mostly by calling keyPressed and keyStateChanged directly
 * and reading the results from the state tree, the messages recorded for the device, the clipboard
 * listeners and the stored settings. A table of rows covers single presses, and separate tests
 * cover sequences such as holding Space or F2; the last test sends a key through a real window.
 * Which keys count as physically held comes from an override that has to be set before the press.
 * The override, the application settings and the mark for a held Space are shared by the whole
 * process, so they must not leak from one test into the next.
 */
#include "editor/steps/Clipboard.h"
#include "editor/window/EditorResources.h"
#include "editor/window/VarnixAudioProcessorEditor.h"
#include "gui/GuiTestSupport.h"
#include "platform/KeyState.h"
#include "processor/ProcessorTestSupport.h"
#include "state/AppSettings.h"
#include "state/StateIdentifiers.h"
#include "storage/DatabaseAccess.h"
#include "storage/DatabaseVarnix.h"
#include "storage/Environment.h"
#include "storage/SettingsKeys.h"

#include <optional>
#include <ostream>

using namespace varnix;
using varnix::test::GuiProcessorTest;
using Key = juce::KeyPress;
using Mods = juce::ModifierKeys;

namespace
{
/** Counts what the step clipboard tells its listeners. */
class ClipboardWatch : public Clipboard::Listener
{
public:
    // Counts only while it is registered, so tests create it after their setup and just before the
    // press they want to measure.
    ClipboardWatch() { Clipboard::addListener (this); }
    ~ClipboardWatch() override { Clipboard::removeListener (this); }
    void clipboardChanged (int, int, const juce::String&) override { ++calls; }
    juce::String getClipboardSourceName() override { return "test"; }
    int calls = 0;
};

// Keeps one editor and the lines its processor's recording link was asked to send. Presses go
// through press(), and toggles() reads the outcome from those lines.
class EditorKeysTest : public GuiProcessorTest
{
protected:
    ~EditorKeysTest() override
    {
        // The editor closes while its processor still exists. The lines after it restore
        // process-wide values: real key state instead of the override, software rendering (1) and
        // no sticky high contrast.
        editor.reset();
        platform::clearHeldKeysOverride();
        getAppSettings().guiRenderMode.set (1);
        getAppSettings().highContrastMode.set (false);
    }

    /** An editor as Live shows it, with the device linked and its sends recorded. */
    VarnixAudioProcessorEditor& open (Edition edition = Edition::maxForLive)
    {
        makeLinkedProcessor (edition);
        return openEditor();
    }

    // Separate from open() so that a test can change a setting between creating the processor and
    // creating the editor, which reads it while opening.
    void makeLinkedProcessor (Edition edition = Edition::maxForLive)
    {
        makeProcessor (edition);
        processor->getDeviceSession().setDeviceLinkForTesting (std::make_unique<test::RecordingDeviceLink> (sent));
        if (edition == Edition::maxForLive)
        {
            // The device's id, so that the window does not cover itself as in a foreign host.
            auto* parameter = processor->getParameterState().getParameter ("deviceid");
            parameter->setValueNotifyingHost (parameter->convertTo0to1 (1.0f));
            test::pumpMessages();
        }
        processor->getDeviceSession().setLinkStateForTesting (true, 70, 1, true);
        // Drops whatever the setup itself sent, so that toggles() and the checks for an empty list
        // see only what the test causes.
        sent.clear();
    }

    VarnixAudioProcessorEditor& openEditor()
    {
        editor.reset (dynamic_cast<VarnixAudioProcessorEditor*> (createVarnixEditor (*processor)));
        return *editor;
    }

    // Calls the handler without window or focus. The result says whether the editor consumed the
    // key; false means it is passed on, even if the editor acted on it.
    bool press (const Key& key) { return editor->keyPressed (key, editor.get()); }
    // Counts only lines that match the toggle message exactly, so other traffic to the device does
    // not disturb the number.
    int toggles() const
    {
        int n = 0;
        for (const auto& line : sent)
            n += line == "parameter toggle_transport" ? 1 : 0;
        return n;
    }
    // A missing property also reads as 0 here, so a caller that must tell the two apart asks
    // hasProperty first.
    int chordStep() { return (int)state()[StateIds::chordStep]; }

    juce::StringArray sent;
    std::unique_ptr<VarnixAudioProcessorEditor> editor;
};

const auto space = Key (Key::spaceKey);
// A default key press has key code 0 and stands for a press without any key.
const auto noKey = Key();

//==============================================================================
// The key table

struct KeyRow
{
    // Also becomes the suffix of the test's name, so it must be unique in the table and hold only
    // letters, digits and underscores.
    const char* name;
    Key key;
    int tab = 0;
    int chordStepBefore = 5; // -1: no "chordstep" at all
    bool dialogOpen = false;
    bool boxOpen = false;
    bool standalone = false;
    int heldKey = 0; // a key held down physically during the press, 0: none

    // The expected outcome starts here. The defaults describe a press that is passed on and
    // changes nothing, with step 5 before and after, so a row names only what differs.
    bool consumed = false;
    int chordStepAfter = 5;
    int togglesSent = 0;
    bool renderSwitched = false;
    bool clipboardCleared = false;
};

// GoogleTest finds this by argument lookup and prints the row's name in messages instead of the
// raw bytes of the struct.
void PrintTo (const KeyRow& row, std::ostream* os)
{
    *os << row.name;
}

// Each row runs as a test of its own with a fresh processor and editor, so no row sees the chord
// step or tab another one left.
class KeyTable : public EditorKeysTest, public ::testing::WithParamInterface<KeyRow>
{
};

TEST_P (KeyTable, ConsumesAndActsAsTheTableSays)
{
    const auto row = GetParam();
    auto& e = open (row.standalone ? Edition::standalone : Edition::maxForLive);
    // Stops here if the window covers itself, since the row would then no longer describe an
    // ordinary open editor.
    ASSERT_EQ (e.getHostCheckOverlay(), nullptr);
    if (row.chordStepBefore < 0)
        state().removeProperty (StateIds::chordStep, nullptr);
    else
        state().setProperty (StateIds::chordStep, row.chordStepBefore, nullptr);
    state().setProperty (StateIds::tabMain, row.tab, nullptr);
    e.setDialogOpenForTesting (row.dialogOpen);

    // A question another part of the window opened on it (as the pattern slots do).
    std::unique_ptr<UIMessageBox> box;
    if (row.boxOpen)
    {
        // The box is created by the test and not by the editor, so the row shows that the
        // shortcuts notice a box opened by someone else.
        box = std::make_unique<UIMessageBox> (&e, processor->getTheme(), processor->getSkinDrawables(),
                                              "text", "title", 4, 2, 300);
        box->show();
    }

    ClipboardWatch clipboard;
    // Taken after the whole setup, as the clipboard watch is, so that only a change caused by the
    // press counts.
    const auto openGLBefore = e.isOpenGLAttached();

    // Both branches install an override. The empty one matters too: without it, a key really held
    // on the machine's keyboard could change the result. The optional keeps the override alive
    // until the end of the test.
    std::optional<platform::ScopedHeldKeys> held;
    if (row.heldKey != 0)
        held.emplace (std::initializer_list<int> { row.heldKey });
    else
        held.emplace (std::initializer_list<int> {});

    EXPECT_EQ (press (row.key), row.consumed);

    // -1 stands for a missing property, as in chordStepBefore. In "leftWithoutChordStep" both are
    // -1, so the press must not create the property either.
    EXPECT_EQ (state().hasProperty (StateIds::chordStep) ? chordStep() : -1, row.chordStepAfter);
    EXPECT_EQ (toggles(), row.togglesSent);
    EXPECT_EQ (e.isOpenGLAttached() != openGLBefore, row.renderSwitched);
    EXPECT_EQ (clipboard.calls > 0, row.clipboardCleared);
    // The shown chord editor follows the chord step.
    if (row.chordStepAfter != row.chordStepBefore)
    {
        // Reached only when the step moved, so getStep is called with a step from 1 to 16 and
        // never with the 40 or -1 of the rows that stay where they are.
        EXPECT_EQ (e.getShownChordEditor(), &e.getStep (row.chordStepAfter)->getChordEditor());
    }
}

KeyRow row (const char* name, Key key, bool consumed, int chordStepAfter = 5)
{
    KeyRow r;
    r.name = name;
    r.key = key;
    r.consumed = consumed;
    r.chordStepAfter = chordStepAfter;
    return r;
}

// Works on its own copy and returns it, so a row can be adjusted inside the list of values, where
// no statements are allowed.
template <typename Change> KeyRow with (KeyRow r, Change change)
{
    change (r);
    return r;
}

const Mods shift (Mods::shiftModifier), ctrl (Mods::ctrlModifier), alt (Mods::altModifier);
const Mods ctrlShift (Mods::ctrlModifier | Mods::shiftModifier);
const Mods ctrlAltShift (Mods::ctrlModifier | Mods::altModifier | Mods::shiftModifier);

// Shift adds 8 to the digit: Shift+3 selects step 11 and Shift+8 step 16, while 9 and 0 select
// nothing. Being consumed and acting are separate: Ctrl+Shift+R and Escape do their work and still
// return false, whereas the left arrow on step 1 is consumed without moving. The last rows send a
// shifted character such as '#', where the digit is known only from the held key. The closing
// lambda names each test after its row.
INSTANTIATE_TEST_SUITE_P (
    Keys, KeyTable,
    ::testing::Values (
        // Digits: the first eight steps, with Shift the second eight, whatever else is held.
        row ("digit3", Key ('3'), true, 3), row ("shiftDigit3", Key ('3', shift, 0), true, 11),
        row ("shiftDigit8", Key ('8', shift, 0), true, 16), row ("digit1", Key ('1'), true, 1),
        row ("ctrlAltDigit8", Key ('8', Mods (Mods::ctrlModifier | Mods::altModifier), 0), true, 8),
        row ("digit9", Key ('9'), false), row ("digit0", Key ('0'), false),
        with (row ("digitOnAutomationTab", Key ('3'), false), [] (KeyRow& r) { r.tab = 1; }),
        with (row ("digitWithDialog", Key ('3'), true, 3), [] (KeyRow& r) { r.dialogOpen = true; }),
        with (row ("digitWithBox", Key ('3'), true, 3), [] (KeyRow& r) { r.boxOpen = true; }),
        with (row ("digitStandalone", Key ('3', shift, 0), true, 11),
              [] (KeyRow& r) { r.standalone = true; }),
        // Arrows walk the chord step on the sequencer tab and stop at the ends.
        row ("left", Key (Key::leftKey), true, 4), row ("right", Key (Key::rightKey), true, 6),
        with (row ("leftOnStep1", Key (Key::leftKey), true, 1), [] (KeyRow& r) { r.chordStepBefore = 1; }),
        with (row ("rightOnStep16", Key (Key::rightKey), true, 16),
              [] (KeyRow& r) { r.chordStepBefore = 16; }),
        with (row ("leftOnAutomationTab", Key (Key::leftKey), false), [] (KeyRow& r) { r.tab = 1; }),
        with (row ("rightOnSettingsTab", Key (Key::rightKey), false), [] (KeyRow& r) { r.tab = 2; }),
        row ("shiftLeft", Key (Key::leftKey, shift, 0), false),
        // A missing chord step reads 0: the right arrow starts at step 1; an out-of-range
        // one has no neighbour to select.
        with (row ("rightWithoutChordStep", Key (Key::rightKey), true, 1),
              [] (KeyRow& r) { r.chordStepBefore = -1; }),
        with (row ("leftWithoutChordStep", Key (Key::leftKey), true, -1),
              [] (KeyRow& r) { r.chordStepBefore = -1; }),
        with (row ("leftFromStep40", Key (Key::leftKey), true, 40),
              [] (KeyRow& r) { r.chordStepBefore = 40; }),
        // Space toggles the device's transport on any tab, only without modifiers.
        with (row ("space", space, true), [] (KeyRow& r) { r.togglesSent = 1; }),
        with (row ("spaceOnSettingsTab", space, true),
              [] (KeyRow& r)
              {
                  r.tab = 2;
                  r.togglesSent = 1;
              }),
        row ("shiftSpace", Key (Key::spaceKey, shift, 0), false),
        row ("ctrlSpace", Key (Key::spaceKey, ctrl, 0), false), row ("noKey", noKey, true),
        with (row ("spaceStandalone", space, false), [] (KeyRow& r) { r.standalone = true; }),
        with (row ("noKeyStandalone", noKey, false), [] (KeyRow& r) { r.standalone = true; }),
        // The render mode: Ctrl and Shift, Alt not looked at; never with a box or dialog open.
        with (row ("ctrlShiftR", Key ('R', ctrlShift, 0), false),
              [] (KeyRow& r) { r.renderSwitched = true; }),
        with (row ("ctrlAltShiftR", Key ('R', ctrlAltShift, 0), false),
              [] (KeyRow& r) { r.renderSwitched = true; }),
        with (row ("ctrlShiftRWithBox", Key ('R', ctrlShift, 0), false),
              [] (KeyRow& r) { r.boxOpen = true; }),
        with (row ("ctrlShiftRWithDialog", Key ('R', ctrlShift, 0), false),
              [] (KeyRow& r) { r.dialogOpen = true; }),
        row ("ctrlR", Key ('R', ctrl, 0), false), row ("shiftR", Key ('R', shift, 0), false),
        // Escape clears the clipboard and is passed on; with a modifier it is only passed on.
        with (row ("escape", Key (Key::escapeKey), false), [] (KeyRow& r) { r.clipboardCleared = true; }),
        row ("shiftEscape", Key (Key::escapeKey, shift, 0), false), row ("F2", Key (Key::F2Key), true),
        row ("altF2", Key (Key::F2Key, alt, 0), false), row ("letterA", Key ('A'), false),
        // Only Space and the empty key differ between the editions.
        with (row ("escapeStandalone", Key (Key::escapeKey), false),
              [] (KeyRow& r)
              {
                  r.standalone = true;
                  r.clipboardCleared = true;
              }),
        with (row ("F2Standalone", Key (Key::F2Key), true), [] (KeyRow& r) { r.standalone = true; }),
        with (row ("rightStandalone", Key (Key::rightKey), true, 6), [] (KeyRow& r) { r.standalone = true; }),
        // Shift+digit arrives as the shifted character; the digit key held down decides.
        with (row ("shiftedCharacterOfDigit3", Key ('#', shift, 0), true, 11),
              [] (KeyRow& r) { r.heldKey = '3'; }),
        with (row ("shiftedCharacterWithoutDigitHeld", Key ('#', shift, 0), false), [] (KeyRow&) {}),
        with (row ("unshiftedCharacterWithDigitHeld", Key ('#'), false), [] (KeyRow& r) { r.heldKey = '3'; }),
        with (row ("shiftDigit9Held", Key ('(', shift, 0), false), [] (KeyRow& r) { r.heldKey = '9'; })),
    [] (const ::testing::TestParamInfo<KeyRow>& info) { return std::string (info.param.name); });

//==============================================================================
// Space: one toggle per physical press

TEST_F (EditorKeysTest, HoldingSpaceForASecondWithRepeatsSendsOneToggle)
{
    auto& e = open();
    platform::ScopedHeldKeys held { Key::spaceKey };

    ASSERT_TRUE (press (space));
    EXPECT_TRUE (VarnixAudioProcessorEditor::isSpaceKeyHeld());
    ASSERT_TRUE (e.isSpaceCheckPending());

    // A second of repeats, one every 20 ms, with the check running in between.
    for (int i = 0; i < 50; ++i)
    {
        // A repeat is consumed so that nothing else reacts to it, but the mark set by the first
        // press keeps it from sending another toggle.
        EXPECT_TRUE (press (space));
        // Runs the check by hand in place of its timer. While Space is down it must schedule
        // itself again, or nobody would notice the release. 50 rounds of 20 ms make up the second.
        e.runPendingSpaceCheck();
        EXPECT_TRUE (e.isSpaceCheckPending()) << "the check stops while Space is down, after " << i;
    }
    EXPECT_EQ (toggles(), 1);

    // Let go: the first check that sees Space up clears the mark one step later.
    platform::setHeldKeysOverride ({});
    // Clearing takes two checks: this one only sees that Space is up, and the next one removes the
    // mark. A late repeat between them is therefore still swallowed.
    e.runPendingSpaceCheck();
    EXPECT_TRUE (VarnixAudioProcessorEditor::isSpaceKeyHeld());
    EXPECT_TRUE (press (space)) << "a press within the 20 ms after the release is still the old hold";
    e.runPendingSpaceCheck();
    EXPECT_FALSE (VarnixAudioProcessorEditor::isSpaceKeyHeld());
    EXPECT_FALSE (e.isSpaceCheckPending());
    EXPECT_EQ (toggles(), 1);

    // The next press toggles again.
    platform::setHeldKeysOverride ({ Key::spaceKey });
    // With the mark gone, the same key counts as a new physical press and the total goes from 1 to
    // 2.
    EXPECT_TRUE (press (space));
    EXPECT_EQ (toggles(), 2);
}

TEST_F (EditorKeysTest, TheSpaceCheckRunsOnItsOwnTimer)
{
    open();
    // Space already counts as up when the first check runs, so two timer steps are enough and the
    // test only has to pump messages.
    platform::setHeldKeysOverride ({});
    ASSERT_TRUE (press (space));
    // Released at once: the two 20 ms steps clear the mark without anyone driving them.
    EXPECT_TRUE (test::pumpMessagesUntil ([] { return !VarnixAudioProcessorEditor::isSpaceKeyHeld(); }));
    EXPECT_FALSE (editor->isSpaceCheckPending());
    EXPECT_EQ (toggles(), 1);
}

TEST_F (EditorKeysTest, AHeldSpaceBlocksSpaceInEveryWindowOfTheProcess)
{
    open();
    platform::ScopedHeldKeys held { Key::spaceKey };
    ASSERT_TRUE (press (space));

    // A second instance with its own window and device.
    juce::StringArray otherSent;
    // Built by hand because the fixture holds a single processor. Its own list shows whether this
    // second device was sent anything.
    auto other = std::make_unique<VarnixAudioProcessor> (Edition::maxForLive);
    attachUserInterface (*other);
    other->getDeviceSession().setDeviceLinkForTesting (std::make_unique<test::RecordingDeviceLink> (otherSent));
    other->getDeviceSession().setLinkStateForTesting (true, 70, 2, true);
    std::unique_ptr<VarnixAudioProcessorEditor> otherEditor (
        dynamic_cast<VarnixAudioProcessorEditor*> (createVarnixEditor (*other)));

    // The key is consumed although this window never saw the first press: the mark belongs to the
    // process, not to one editor.
    EXPECT_TRUE (otherEditor->keyPressed (space, otherEditor.get()));
    EXPECT_TRUE (otherSent.isEmpty());

    otherEditor.reset();
    other.reset();
}

TEST_F (EditorKeysTest, APendingSpaceCheckNeverOutlivesTheEditor)
{
    open();
    platform::ScopedHeldKeys held { Key::spaceKey };
    ASSERT_TRUE (press (space));
    ASSERT_TRUE (editor->isSpaceCheckPending());

    // Closes with a check still pending and Space still held. The mark has to go with the editor,
    // since no timer remains to clear it and Space would stay blocked in later windows.
    editor.reset();
    // The timer went with the window, and nothing is left to clear the mark later.
    EXPECT_FALSE (VarnixAudioProcessorEditor::isSpaceKeyHeld());
    EXPECT_TRUE (test::pumpMessages());

    // A new window takes Space again.
    openEditor();
    // The processor and its recording are the same as before, so the toggle from the first window
    // is still counted and this one makes 2.
    EXPECT_TRUE (press (space));
    EXPECT_EQ (toggles(), 2);
}

TEST_F (EditorKeysTest, SpaceWithoutAConnectedRecordingDeviceLinkNothingButStillHolds)
{
    open();
    // The first argument turns the connection off. The press is still consumed and marked as held,
    // but no line reaches the recording.
    processor->getDeviceSession().setLinkStateForTesting (false, 70, 1, true);
    platform::ScopedHeldKeys held { Key::spaceKey };

    EXPECT_TRUE (press (space));
    EXPECT_TRUE (sent.isEmpty());
    EXPECT_TRUE (VarnixAudioProcessorEditor::isSpaceKeyHeld());
}

//==============================================================================
// High contrast

TEST_F (EditorKeysTest, F2ShowsHighContrastWhileHeldAndItsReleaseEndsIt)
{
    auto& e = open();
    ASSERT_FALSE (e.isHighContrastActive());

    // The override comes before the press because the release handler later asks whether F2 is
    // still down.
    platform::setHeldKeysOverride ({ Key::F2Key });
    EXPECT_TRUE (press (Key (Key::F2Key)));
    EXPECT_TRUE (e.isHighContrastActive());
    EXPECT_TRUE ((bool)state()[StateIds::highContrastMode]);
    EXPECT_TRUE (e.getPatternControl()->isHighContrast());
    test::renderAndSave (e, 1.0f, "EditorHighContrastWhileF2IsHeld");

    // Another key going down while F2 is held changes nothing; nor does any key going up.
    EXPECT_FALSE (e.keyStateChanged (true, &e));
    // keyStateChanged does not say which key went up. F2 is still in the override, so this must be
    // some other key and the mode stays on.
    EXPECT_FALSE (e.keyStateChanged (false, &e));
    EXPECT_TRUE (e.isHighContrastActive());

    platform::setHeldKeysOverride ({});
    // The same call as before, but now F2 is no longer held, which is what ends the mode in the
    // editor, the state and the pattern control.
    EXPECT_FALSE (e.keyStateChanged (false, &e));
    EXPECT_FALSE (e.isHighContrastActive());
    EXPECT_FALSE ((bool)state()[StateIds::highContrastMode]);
    EXPECT_FALSE (e.getPatternControl()->isHighContrast());
}

TEST_F (EditorKeysTest, StickyHighContrastOutlastsTheF2Release)
{
    auto& e = open();
    // Set directly and not through F3, so only the release of F2 is under test: it must look at
    // this setting before it turns the mode off.
    getAppSettings().highContrastMode.set (true);

    platform::setHeldKeysOverride ({ Key::F2Key });
    EXPECT_TRUE (press (Key (Key::F2Key)));
    platform::setHeldKeysOverride ({});
    EXPECT_FALSE (e.keyStateChanged (false, &e));

    EXPECT_TRUE (e.isHighContrastActive());
    EXPECT_TRUE ((bool)state()[StateIds::highContrastMode]);
}

TEST_F (EditorKeysTest, F3SwitchesTheStickyHighContrastAndStoresIt)
{
    auto& e = open();
    // F2 counts as up throughout, so the release event below would end a mode that was merely
    // held. Only the sticky setting keeps it on.
    platform::setHeldKeysOverride ({});

    EXPECT_TRUE (press (Key (Key::F3Key)));
    EXPECT_TRUE (getAppSettings().highContrastMode.get());
    EXPECT_EQ (getSetting (SettingsKeys::highContrastMode, {}), "1");
    EXPECT_TRUE (e.isHighContrastActive());
    EXPECT_FALSE (e.keyStateChanged (false, &e)) << "a key's release keeps the sticky mode";
    EXPECT_TRUE (e.isHighContrastActive());

    // The second press undoes all of it: the setting, its stored value, the editor's mode and the
    // property in the state.
    EXPECT_TRUE (press (Key (Key::F3Key)));
    EXPECT_FALSE (getAppSettings().highContrastMode.get());
    EXPECT_EQ (getSetting (SettingsKeys::highContrastMode, {}), "0");
    EXPECT_FALSE (e.isHighContrastActive());
    EXPECT_FALSE ((bool)state()[StateIds::highContrastMode]);
}

TEST_F (EditorKeysTest, AWindowOpensInTheStickyHighContrast)
{
    makeLinkedProcessor();
    // As start-up reads it from "high_contrast_mode".
    getAppSettings().highContrastMode.set (true);
    // The editor is created only after the setting is in place, so the mode has to come from
    // opening the window, without any key.
    auto& e = openEditor();
    EXPECT_TRUE (e.isHighContrastActive());
    EXPECT_TRUE (e.getPatternControl()->isHighContrast());
    EXPECT_TRUE ((bool)state()[StateIds::highContrastMode]);
}

//==============================================================================
// Escape

TEST_F (EditorKeysTest, EscapeWithAnEmptyClipboardStillTellsItsListeners)
{
    open();
    // Cleared before the watch registers, so the calls from this clearing are not counted and
    // Escape finds nothing left to remove.
    Clipboard::clearAll();
    ClipboardWatch watch;

    EXPECT_FALSE (press (Key (Key::escapeKey)));
    // One call per clipboard type.
    EXPECT_EQ (watch.calls, Clipboard::numTypes);
}

//==============================================================================
// Render mode

TEST_F (EditorKeysTest, CtrlShiftRSwitchesTheRenderingStoresItAndSaysSo)
{
    auto& e = open();
    ASSERT_FALSE (e.isOpenGLAttached());

    // Returns false although the rendering switches: the editor acts on the shortcut and still
    // passes the key on.
    EXPECT_FALSE (press (Key ('R', ctrlShift, 0)));
    EXPECT_TRUE (e.isOpenGLAttached());
    // 2 stands for OpenGL and 1 for software rendering, both in the setting and in its stored
    // text.
    EXPECT_EQ (getAppSettings().guiRenderMode.get(), 2);
    EXPECT_EQ (getSetting (SettingsKeys::guiRenderMode, {}), "2");

    auto* box = e.getCurrentMessageBox();
    ASSERT_NE (box, nullptr);
    EXPECT_EQ (box->getTitle(), "GUI Render Mode changed!");
    EXPECT_EQ (box->getText(),
               "OpenGL rendering has been activated!\n\nIf you notice impairments in UI performance, "
               "press:\n\n\t[STRG + Shift + R]\n\nagain to switch back to software rendering.");
    EXPECT_EQ (box->getIcon(), 1);
    EXPECT_EQ (box->getButtonCount(), 1);
    EXPECT_EQ (box->getParentComponent(), &e);
    EXPECT_TRUE (box->isAlwaysOnTop());
    EXPECT_TRUE (box->isVisible());
    test::renderAndSave (e, 1.0f, "EditorRenderModeNotice");

    // While it is open the shortcut does nothing.
    EXPECT_FALSE (press (Key ('R', ctrlAltShift, 0)));
    EXPECT_TRUE (e.isOpenGLAttached());
    // Same pointer as before, so the blocked shortcut neither replaced the notice nor opened a
    // second one.
    EXPECT_EQ (e.getCurrentMessageBox(), box);

    // Ok closes it.
    box->onResult (UIMessageBox::resultOk);
    EXPECT_EQ (e.getCurrentMessageBox(), nullptr);
    EXPECT_FALSE (e.isMessageBoxOpen());

    EXPECT_FALSE (press (Key ('R', ctrlAltShift, 0)));
    EXPECT_FALSE (e.isOpenGLAttached());
    EXPECT_EQ (getAppSettings().guiRenderMode.get(), 1);
    EXPECT_EQ (getSetting (SettingsKeys::guiRenderMode, {}), "1");
    ASSERT_NE (e.getCurrentMessageBox(), nullptr);
    EXPECT_EQ (e.getCurrentMessageBox()->getText(),
               "Software rendering has been activated!\n\nIf you notice impairments in UI performance, "
               "press\n\n\t[STRG + Shift + R]\n\nagain to switch back to OpenGL rendering.");
}

TEST_F (EditorKeysTest, AFailedRenderModeWriteShowsNothingAndKeepsTheStoredMode)
{
    auto& e = open();
    {
        // The settings row refuses every write of the render mode.
        const juce::ScopedLock lock (databaseLock);
        DatabaseVarnix database (Environment::getDatabaseFile());
        ASSERT_TRUE (database.isOpen());
        // Updating a row and inserting it are refused separately, so the write fails whether or
        // not the row already exists. The WHEN clause leaves the other settings writable.
        for (const char* event : { "UPDATE", "INSERT" })
            ASSERT_TRUE (database.execute (juce::String ("CREATE TRIGGER refuse_render_") + event +
                                               " BEFORE " + event +
                                               " ON Settings WHEN NEW.Name = 'gui_render_mode' " +
                                               "BEGIN SELECT RAISE(ABORT, 'refused'); END;",
                                           nullptr, nullptr));
    }
    // The row may or may not have a value at this point, so the test compares with what was there
    // instead of a fixed text.
    const auto storedBefore = getSetting (SettingsKeys::guiRenderMode, {});

    EXPECT_FALSE (press (Key ('R', ctrlShift, 0)));

    // The rendering did switch; the mode of the next start and the message did not come.
    EXPECT_TRUE (e.isOpenGLAttached());
    // Still 1 although OpenGL is attached: the setting and the message follow only after a
    // successful write, while the rendering switches regardless.
    EXPECT_EQ (getAppSettings().guiRenderMode.get(), 1);
    EXPECT_EQ (getSetting (SettingsKeys::guiRenderMode, {}), storedBefore);
    EXPECT_EQ (e.getCurrentMessageBox(), nullptr);
    EXPECT_FALSE (e.isMessageBoxOpen());
}

//==============================================================================
// Through a real window

TEST_F (EditorKeysTest, AClickInTheWindowBringsTheShortcutsTheKeys)
{
    VARNIX_REQUIRE_DISPLAY();
    auto& e = open();

    // The host's wrapper around the editor, which is what the window system shows.
    juce::Component wrapper;
    wrapper.setSize (e.getWidth(), e.getHeight());
    wrapper.addAndMakeVisible (e);
    test::DesktopWindow window (wrapper);

    // The status bar at the bottom takes no focus of its own.
    window.click ({ 20.0f, (float)e.getHeight() - 8.0f });
    // Focus arrives by a message from the window system, so the test waits for it. The argument
    // true also accepts focus on a child of the editor.
    ASSERT_TRUE (test::pumpMessagesUntil ([&] { return e.hasKeyboardFocus (true); }));

    // Goes through the window instead of the handler, so it works only if the click really brought
    // the focus. Shift+3 gives 8 + 3 = 11.
    EXPECT_TRUE (window.keyPress (Key ('3', shift, 0)));
    EXPECT_EQ (chordStep(), 11);

    // The editor belongs to the fixture and outlives the local wrapper, so it is taken out before
    // the wrapper is destroyed.
    wrapper.removeChildComponent (&e);
}
} // namespace
