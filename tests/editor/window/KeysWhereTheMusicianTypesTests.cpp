// Keys go where the musician types, and only there: through a real window on the X server,
// clicks on every kind of part of a step column, the dice and the header buttons leave
// Return, Space and the digits with the window's shortcuts; no button of the window, its
// dialogs or its questions takes the keyboard focus.
#include "editor/steps/StepMasterTools.h"
#include "editor/window/EditorProcessorAccess.h"
#include "editor/window/EditorResources.h"
#include "editor/window/VarnixAudioProcessorEditor.h"
#include "editor/window/EditorInAWindow.h"
#include "gui/GuiTestSupport.h"
#include "platform/FileChooserSeam.h"
#include "processor/ProcessorTestSupport.h"
#include "state/AppSettings.h"
#include "state/StateIdentifiers.h"
#include "widgets/UIDialog.h"
#include "widgets/UIFader.h"
#include "widgets/UIImageButton.h"
#include "widgets/UIMessageBox.h"
#include "widgets/UINoteLength.h"
#include "widgets/UIValueLabel.h"

#include <functional>

using namespace varnix;
using varnix::test::GuiProcessorTest;
using Key = juce::KeyPress;

namespace
{
/** The properties in which two trees differ, "name: before -> after", children included. */
juce::StringArray differences (const juce::ValueTree& before, const juce::ValueTree& after,
                               const juce::String& path = {})
{
    juce::StringArray found;
    juce::StringArray names;
    for (int i = 0; i < before.getNumProperties(); ++i)
        names.addIfNotAlreadyThere (before.getPropertyName (i).toString());
    for (int i = 0; i < after.getNumProperties(); ++i)
        names.addIfNotAlreadyThere (after.getPropertyName (i).toString());
    for (const auto& name : names)
    {
        const juce::Identifier id (name);
        if (before.getProperty (id) != after.getProperty (id))
            found.add (path + name + ": " + before.getProperty (id).toString() + " -> " +
                       after.getProperty (id).toString());
    }
    const auto children = juce::jmin (before.getNumChildren(), after.getNumChildren());
    for (int i = 0; i < children; ++i)
        found.addArray (differences (before.getChild (i), after.getChild (i),
                                     path + before.getChild (i).getType().toString() + "/"));
    if (before.getNumChildren() != after.getNumChildren())
        found.add (path + "number of children");
    return found;
}

struct ClickRow
{
    const char* name;
    std::function<void (KeysWhereTheMusicianTypes&, test::DesktopWindow&, UIStep&)> click;
};

void PrintTo (const ClickRow& row, std::ostream* os)
{
    *os << row.name;
}

class ClickThenReturn : public KeysWhereTheMusicianTypes, public ::testing::WithParamInterface<ClickRow>
{
};

TEST_P (ClickThenReturn, ReturnAfterAClickLeavesTheStepAlone)
{
    VARNIX_REQUIRE_DISPLAY();
    auto& e = open();
    auto& step = *e.getStep (3);

    GetParam().click (*this, *window, step);
    ASSERT_TRUE (test::pumpMessages());

    const auto before = state().createCopy();
    press (Key (Key::returnKey));
    press (Key (Key::spaceKey));

    EXPECT_EQ (differences (before, state()).joinIntoString ("; "), "");
    // The keys are the window's: its shortcuts answer the next digit.
    EXPECT_TRUE (press (Key ('2')));
    EXPECT_EQ ((int)state()[StateIds::chordStep], 2);
}

INSTANTIATE_TEST_SUITE_P (
    EveryPartOfAStepColumn, ClickThenReturn,
    ::testing::Values (ClickRow { "OctaveValue", [] (auto& t, auto& w, UIStep& s)
                                  { w.click (t.at (*s.getValueLabel (mastertools::octave))); } },
                       ClickRow { "OctaveValueDoubleClick",
                                  [] (auto& t, auto& w, UIStep& s)
                                  {
                                      const auto p = t.at (*s.getValueLabel (mastertools::octave));
                                      w.click (p);
                                      w.click (p);
                                  } },
                       ClickRow { "PitchLane",
                                  [] (auto& t, auto& w, UIStep& s) { w.click (t.at (s.getPitchCell())); } },
                       ClickRow { "FaderClick", [] (auto& t, auto& w, UIStep& s)
                                  { w.click (t.at (*s.getFader (mastertools::pitch))); } },
                       ClickRow { "FaderDrag",
                                  [] (auto& t, auto& w, UIStep& s)
                                  {
                                      const auto p = t.at (*s.getFader (mastertools::octave));
                                      w.mouseDown (p);
                                      w.mouseDrag (p.translated (0.0f, -6.0f));
                                      w.mouseUp (p.translated (0.0f, -6.0f));
                                  } },
                       ClickRow { "PitchDice", [] (auto& t, auto& w, UIStep& s)
                                  { w.click (t.at (s.getRandomButton (mastertools::pitch))); } },
                       ClickRow { "StepSwitch", [] (auto& t, auto& w, UIStep& s)
                                  { w.click (t.at (s.getStepModeButton())); } }),
    [] (const ::testing::TestParamInfo<ClickRow>& info) { return std::string (info.param.name); });

TEST_F (KeysWhereTheMusicianTypes, ReturnDoesNotOpenTheSettingsAgainAfterTheyClosed)
{
    VARNIX_REQUIRE_DISPLAY();
    auto& e = open();
    auto* settings = e.findHeaderWidget ("uiSettingss");
    ASSERT_NE (settings, nullptr);

    window->click (at (*settings));
    ASSERT_TRUE (test::pumpMessages());
    ASSERT_TRUE (e.isDialogOpen());

    // Closed by its own close button.
    auto* closeButton = e.getCurrentDialog()->findChildWithID ("uiClose");
    if (closeButton == nullptr)
        for (auto* child : e.getCurrentDialog()->getChildren())
            if (child->getName() == "uiClose")
                closeButton = child;
    ASSERT_NE (closeButton, nullptr);
    window->click (at (*closeButton));
    ASSERT_TRUE (test::pumpMessages());
    ASSERT_FALSE (e.isDialogOpen());

    press (Key (Key::returnKey));
    press (Key (Key::spaceKey));
    EXPECT_FALSE (e.isDialogOpen());
    EXPECT_EQ (e.getCurrentDialog(), nullptr);
}

/** Every button and choice box inside the component, its own included. */
void collectButtons (juce::Component& c, std::vector<juce::Component*>& found)
{
    if (dynamic_cast<juce::Button*> (&c) != nullptr || dynamic_cast<juce::ComboBox*> (&c) != nullptr)
        found.push_back (&c);
    for (auto* child : c.getChildren())
        collectButtons (*child, found);
}

juce::StringArray buttonsTakingTheKeys (juce::Component& scope)
{
    std::vector<juce::Component*> buttons;
    collectButtons (scope, buttons);
    juce::StringArray names;
    for (auto* b : buttons)
        if (b->getWantsKeyboardFocus())
            names.add (b->getName() + " (" + b->getParentComponent()->getName() + ")");
    return names;
}

TEST_F (KeysWhereTheMusicianTypes, NoButtonOrChoiceBoxOfTheWindowItsDialogsOrQuestionsTakesTheKeys)
{
    VARNIX_REQUIRE_DISPLAY();
    auto& e = open (Edition::maxForLive);
    // The automation page builds its rows when first shown.
    state().setProperty (StateIds::tabMain, 1, nullptr);
    ASSERT_TRUE (test::pumpMessages());
    EXPECT_EQ (buttonsTakingTheKeys (e).joinIntoString (", "), "");

    const std::vector<std::pair<const char*, std::function<void()>>> dialogs {
        { "information", [&] { e.showApplicationInformationDialog(); } },
        { "settings", [&] { e.showGlobalSettingsDialog(); } },
        { "mapping", [&] { e.showMappingDialog(); } },
        { "MIDI controllers", [&] { e.showMidiControllersDialog (0); } },
        { "MIDI play", [&] { e.showMidiPlayDialog(); } },
        { "thru", [&] { e.showMidiThruDialog(); } },
    };
    for (const auto& [name, show] : dialogs)
    {
        SCOPED_TRACE (name);
        show();
        ASSERT_TRUE (test::pumpMessages());
        ASSERT_NE (e.getCurrentDialog(), nullptr);
        EXPECT_EQ (buttonsTakingTheKeys (*e.getCurrentDialog()).joinIntoString (", "), "");
        e.getCurrentDialog()->closeDialog();
        ASSERT_TRUE (test::pumpMessages());
    }

    UIMessageBox box (&e, processor->getTheme(), processor->getSkinDrawables(), "text", "title", 4, 3, 300);
    box.show();
    EXPECT_EQ (buttonsTakingTheKeys (box).joinIntoString (", "), "");
}
} // namespace

//==============================================================================
// Escape and Return in the dialogs and questions

namespace
{
TEST_F (KeysWhereTheMusicianTypes, EscapeClosesEveryDialog)
{
    VARNIX_REQUIRE_DISPLAY();
    auto& e = open (Edition::maxForLive);

    const std::vector<std::pair<const char*, std::function<void()>>> dialogs {
        { "information", [&] { e.showApplicationInformationDialog(); } },
        { "settings", [&] { e.showGlobalSettingsDialog(); } },
        { "mapping", [&] { e.showMappingDialog(); } },
        { "MIDI controllers", [&] { e.showMidiControllersDialog (0); } },
        { "MIDI play", [&] { e.showMidiPlayDialog(); } },
        { "thru", [&] { e.showMidiThruDialog(); } },
    };
    for (const auto& [name, show] : dialogs)
    {
        for (const bool focusInside : { false, true })
        {
            SCOPED_TRACE (juce::String (name) +
                          (focusInside ? ", the keys inside the dialog" : ", the keys on the window"));
            // The status bar takes no focus: the window's shortcuts have the keys.
            window->click ({ 20.0f, (float)e.getHeight() - 8.0f });
            show();
            ASSERT_TRUE (test::pumpMessages());
            ASSERT_TRUE (e.isDialogOpen());
            if (focusInside)
            {
                e.getCurrentDialog()->setWantsKeyboardFocus (true);
                e.getCurrentDialog()->grabKeyboardFocus();
                ASSERT_TRUE (e.getCurrentDialog()->hasKeyboardFocus (false));
            }

            EXPECT_TRUE (press (Key (Key::escapeKey)));
            EXPECT_FALSE (e.isDialogOpen());
            EXPECT_EQ (e.getCurrentDialog(), nullptr);
            if (e.isDialogOpen())
                e.getCurrentDialog()->closeDialog();
            ASSERT_TRUE (test::pumpMessages());
        }
    }
}

/** The pattern slots' question: pattern 3 edited, instant store off, slot 5 clicked. */
class SaveChangesQuestion : public KeysWhereTheMusicianTypes
{
protected:
    ~SaveChangesQuestion() override { getAppSettings().instantPatternSave.set (false); }

    UIMessageBox& ask()
    {
        auto& p = makeProcessor (Edition::standalone);
        getAppSettings().instantPatternSave.set (false);
        for (int n : { 3, 5 })
            p.storePattern (n, true);
        p.loadPattern (3);
        state().setProperty (swing, 33, nullptr);
        EXPECT_TRUE (p.isPatternModified (3));

        auto& e = open();
        window->click (at (e.getPatternControl()->getSlotButton (5)));
        EXPECT_TRUE (test::pumpMessages());
        auto* box = e.getPatternControl()->getSaveChangesBox();
        EXPECT_NE (box, nullptr);
        return *box;
    }

    float stored (int block) { return processor->getStoredValue (block, swing); }

    const juce::Identifier swing { "swing" };
};

TEST_F (SaveChangesQuestion, ReturnAnswersAQuestionWithItsDefault)
{
    VARNIX_REQUIRE_DISPLAY();
    ask();
    EXPECT_TRUE (press (Key (Key::returnKey)));

    // Yes: the edits are stored into pattern 3, then pattern 5 is loaded.
    EXPECT_EQ (editor->getPatternControl()->getSaveChangesBox(), nullptr);
    EXPECT_FALSE (editor->isMessageBoxOpen());
    EXPECT_EQ (processor->getCurrentPattern(), 5);
    EXPECT_EQ (stored (3), VarnixAudioProcessor::toStoredValue (swing, 33));
}

TEST_F (SaveChangesQuestion, EscapeAnswersAQuestionAsItsCancelButtonDoes)
{
    VARNIX_REQUIRE_DISPLAY();
    ask();
    EXPECT_TRUE (press (Key (Key::escapeKey)));

    // Cancel: nothing stored, nothing loaded, the old slot selected again.
    EXPECT_EQ (editor->getPatternControl()->getSaveChangesBox(), nullptr);
    EXPECT_FALSE (editor->isMessageBoxOpen());
    EXPECT_EQ (processor->getCurrentPattern(), 3);
    EXPECT_EQ (editor->getPatternControl()->getCurrentSlot(), 3);
    EXPECT_TRUE (editor->getPatternControl()->getSlotButton (3).getToggleState());
    EXPECT_NE (stored (3), VarnixAudioProcessor::toStoredValue (swing, 33));
    EXPECT_EQ ((int)state()[swing], 33);
}

TEST_F (KeysWhereTheMusicianTypes, EscapeSaysNoToTheMissingManualReturnSaysYes)
{
    VARNIX_REQUIRE_DISPLAY();
    int choosers = 0;
    platform::setFileChooserOverride (
        [&] (const platform::FileChooserRequest&, platform::FileChooserCallback callback)
        {
            ++choosers;
            callback ({});
        });
    auto& e = open();

    e.openUserManual();
    ASSERT_NE (e.getCurrentMessageBox(), nullptr);
    EXPECT_EQ (e.getCurrentMessageBox()->getTitle(), "user manual not found");
    EXPECT_TRUE (press (Key (Key::escapeKey)));
    EXPECT_EQ (e.getCurrentMessageBox(), nullptr);
    EXPECT_EQ (choosers, 0);

    e.openUserManual();
    ASSERT_NE (e.getCurrentMessageBox(), nullptr);
    EXPECT_TRUE (press (Key (Key::returnKey)));
    EXPECT_EQ (e.getCurrentMessageBox(), nullptr);
    EXPECT_EQ (choosers, 1);
    platform::clearFileChooserOverride();
}

TEST_F (KeysWhereTheMusicianTypes, AQuestionOverADialogTakesTheKeysFirst)
{
    VARNIX_REQUIRE_DISPLAY();
    auto& e = open();
    e.showGlobalSettingsDialog();
    ASSERT_TRUE (test::pumpMessages());
    e.confirmInitializePattern();
    ASSERT_NE (e.getCurrentMessageBox(), nullptr);

    // No: the pattern stays; the dialog under the question stays open for the next Escape.
    state().setProperty ("swing", 41, nullptr);
    EXPECT_TRUE (press (Key (Key::escapeKey)));
    EXPECT_EQ (e.getCurrentMessageBox(), nullptr);
    EXPECT_EQ ((int)state()["swing"], 41);
    EXPECT_TRUE (e.isDialogOpen());

    EXPECT_TRUE (press (Key (Key::escapeKey)));
    EXPECT_FALSE (e.isDialogOpen());
}
} // namespace

namespace
{
TEST_F (SaveChangesQuestion, NoPopupWhileAQuestionWaits)
{
    VARNIX_REQUIRE_DISPLAY();
    auto& p = makeProcessor (Edition::standalone);
    getAppSettings().instantPatternSave.set (false);
    for (int n : { 3, 5 })
        p.storePattern (n, true);
    p.loadPattern (3);
    state().setProperty (swing, 33, nullptr);
    auto& e = open();
    auto& control = *e.getPatternControl();

    // A right-click on another slot: the press selects it and asks, the release would
    // open the copy popup of the pattern selected.
    window->click (at (control.getSlotButton (5)), juce::ModifierKeys::rightButtonModifier);
    ASSERT_TRUE (test::pumpMessages());
    ASSERT_NE (control.getSaveChangesBox(), nullptr);
    EXPECT_EQ (control.getCopyPopup(), nullptr);

    // The question's answer decides what is loaded; nothing opened over it meanwhile.
    EXPECT_TRUE (press (Key (Key::escapeKey)));
    EXPECT_EQ (control.getSaveChangesBox(), nullptr);
    EXPECT_EQ (control.getCopyPopup(), nullptr);
    EXPECT_EQ (p.getCurrentPattern(), 3);

    // Without a question the right-click opens the popup of the pattern it selected.
    p.storePattern (3, true);
    window->click (at (control.getSlotButton (5)), juce::ModifierKeys::rightButtonModifier);
    ASSERT_TRUE (test::pumpMessages());
    EXPECT_EQ (control.getSaveChangesBox(), nullptr);
    EXPECT_EQ (p.getCurrentPattern(), 5);
    EXPECT_NE (control.getCopyPopup(), nullptr);
}
} // namespace

//==============================================================================
// A text field takes the keys at once, through the X server itself

// Linux only: X reports the window's focus after the click that asked for it (FocusIn), while
// Windows gives it within the request; the test drives the pointer and keys through XTEST.
#if !JUCE_WINDOWS
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace
{
/** The test's own connection to the X server: a window of "the host" that holds the
    focus, and the pointer and keys as the musician's devices give them. No window manager
    runs: nobody hands the plug-in's window the focus but the plug-in itself. */
class XServer
{
public:
    XServer() : display (XOpenDisplay (nullptr)) {}
    ~XServer()
    {
        if (display != nullptr)
        {
            if (hostWindow != 0)
                XDestroyWindow (display, hostWindow);
            XCloseDisplay (display);
        }
    }

    bool isOpen() const
    {
        int eventBase = 0, errorBase = 0, major = 0, minor = 0;
        return display != nullptr && XTestQueryExtension (display, &eventBase, &errorBase, &major, &minor);
    }

    /** A window of the host's, away from the editor, mapped and given the input focus. */
    bool focusTheHostsWindow()
    {
        if (hostWindow == 0)
        {
            hostWindow =
                XCreateSimpleWindow (display, DefaultRootWindow (display), 1800, 1400, 200, 200, 0, 0, 0);
            XSelectInput (display, hostWindow, StructureNotifyMask);
            XMapWindow (display, hostWindow);
            XEvent event;
            do
                XNextEvent (display, &event);
            while (event.type != MapNotify);
        }
        XSetInputFocus (display, hostWindow, RevertToParent, CurrentTime);
        XSync (display, False);
        ::Window focused = 0;
        int revert = 0;
        XGetInputFocus (display, &focused, &revert);
        return focused == hostWindow;
    }

    void click (juce::Point<int> screen)
    {
        XTestFakeMotionEvent (display, -1, screen.x, screen.y, CurrentTime);
        XTestFakeButtonEvent (display, 1, True, CurrentTime);
        XTestFakeButtonEvent (display, 1, False, CurrentTime);
        XSync (display, False);
    }

    void type (KeySym symbol)
    {
        const auto code = XKeysymToKeycode (display, symbol);
        XTestFakeKeyEvent (display, code, True, CurrentTime);
        XTestFakeKeyEvent (display, code, False, CurrentTime);
        XSync (display, False);
    }

private:
    Display* display;
    ::Window hostWindow = 0;
};

TEST_F (KeysWhereTheMusicianTypes, TypedDigitsReachTheFieldWithoutTheWindowsFocus)
{
    VARNIX_REQUIRE_DISPLAY();
    XServer x;
    ASSERT_TRUE (x.isOpen());

    auto& e = open();
    state().setProperty (StateIds::chordStep, 5, nullptr);
    UINoteLength* noteLength = nullptr;
    for (auto* widget : e.getHeaderWidgets())
        if (auto* n = dynamic_cast<UINoteLength*> (widget))
            noteLength = n;
    ASSERT_NE (noteLength, nullptr);

    // The musician worked in the window before: a click there gave it the keys.
    x.click (e.getScreenBounds().getBottomLeft().translated (20, -8));
    ASSERT_TRUE (test::pumpMessagesUntil ([&] { return e.hasKeyboardFocus (false); }));

    // Then the host's window took the focus.
    ASSERT_TRUE (x.focusTheHostsWindow());
    ASSERT_TRUE (
        test::pumpMessagesUntil ([] { return juce::Component::getCurrentlyFocusedComponent() == nullptr; }));

    // "Custom" from 1/16, a click into its numerator, "3" typed and Return.
    state().setProperty ("notelength", 5, nullptr);
    noteLength->getComboBox().setSelectedId (UINoteLength::customId, juce::sendNotificationSync);
    ASSERT_TRUE (test::pumpMessages());
    auto& numerator = noteLength->getNumeratorLabel();
    ASSERT_TRUE (numerator.isShowing());

    x.click (numerator.getScreenBounds().getCentre());
    ASSERT_TRUE (test::pumpMessagesUntil ([&] { return numerator.isBeingEdited(); }));
    x.type (XK_3);
    x.type (XK_Return);

    EXPECT_TRUE (test::pumpMessagesUntil ([&] { return (int)state()["notelengthnumerator"] == 3; }, 30000))
        << "the numerator reads " << state()["notelengthnumerator"].toString().toStdString();
    EXPECT_EQ (numerator.getText(), "3");
    EXPECT_EQ ((int)state()[StateIds::chordStep], 5) << "the digit went to the chord editor's step";
}
} // namespace
#endif
