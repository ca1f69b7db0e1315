// Shift-move editing in a real window on the X server (Xvfb): the pointer and the keys
// are moved and pressed through the server itself (the XTEST extension), so the editor
// sees what a musician's mouse and keyboard produce, the framework's own synthetic mouse
// move after a modifier change included.
#include "editor/window/VarnixAudioProcessorEditor.h"
#include "gui/GuiTestSupport.h"
#include "state/StateIdentifiers.h"

#if JUCE_WINDOWS
TEST (ShiftMoveInAWindow, ShiftAloneOrAShiftShortcutChangesNothingAShiftMoveEdits)
{
    GTEST_SKIP() << "moves the pointer and presses keys through the X server's XTEST extension, which a Windows "
                    "program has no access to (the fader's Shift-move is tested with synthetic events in the "
                    "widget suite)";
}
#else
 #include <X11/Xlib.h>
 #include <X11/extensions/XTest.h>
 #include <X11/keysym.h>

using namespace varnix;
using varnix::test::GuiProcessorTest;
using varnix::test::pumpMessages;
using varnix::test::pumpMessagesUntil;

namespace
{
/** The test's own connection to the X server, through which it moves the pointer and
    presses keys as the user's devices would. */
class XInput
{
public:
    XInput() : display (XOpenDisplay (nullptr)) {}
    ~XInput()
    {
        if (display != nullptr)
            XCloseDisplay (display);
    }

    bool isOpen() const
    {
        int eventBase = 0, errorBase = 0, major = 0, minor = 0;
        return display != nullptr && XTestQueryExtension (display, &eventBase, &errorBase, &major, &minor);
    }

    void movePointerTo (juce::Point<int> screen)
    {
        XTestFakeMotionEvent (display, -1, screen.x, screen.y, CurrentTime);
        XSync (display, False);
    }

    void key (KeySym symbol, bool down)
    {
        XTestFakeKeyEvent (display, XKeysymToKeycode (display, symbol), down ? True : False, CurrentTime);
        XSync (display, False);
    }

private:
    Display* display;
};

/** Counts the mouse moves a component receives, the framework's synthetic ones included. */
struct MoveCounter : juce::MouseListener
{
    void mouseMove (const juce::MouseEvent&) override { ++moves; }
    void mouseEnter (const juce::MouseEvent&) override { ++enters; }
    int moves = 0, enters = 0;
};

class ShiftMoveInAWindow : public GuiProcessorTest
{
protected:
    ~ShiftMoveInAWindow() override
    {
        if (fader != nullptr)
            fader->removeMouseListener (&counter);
        if (editor != nullptr)
            editor->removeFromDesktop();
        editor.reset();
        pumpMessages();
    }

    /** The stand-alone edition (no host-check veil) with step 1's pitch at 6, shown in a
        window of its own at the screen's top-left corner. */
    void openEditorInAWindow()
    {
        makeProcessor (Edition::standalone);
        state().setProperty (pitchOfStep1(), 6, nullptr);
        state().setProperty (StateIds::chordStep, 1, nullptr);

        editor.reset (dynamic_cast<VarnixAudioProcessorEditor*> (createVarnixEditor (*processor)));
        ASSERT_NE (editor, nullptr);
        editor->setTopLeftPosition (0, 0);
        editor->addToDesktop (0);
        editor->setVisible (true);
        ASSERT_TRUE (pumpMessagesUntil ([this] { return editor->isShowing() && editor->getPeer() != nullptr; }));
        editor->toFront (true);

        fader = editor->getStep (1)->getFader (UIStep::pitchSection);
        ASSERT_NE (fader, nullptr);
        ASSERT_EQ (fader->getValue(), 6.0);
        fader->addMouseListener (&counter, false);
    }

    static const juce::Identifier& pitchOfStep1() { return familyMember (Family::stepPitch, 1); }
    int pitch() { return (int)state().getProperty (pitchOfStep1()); }

    /** A point of the pitch fader on the screen, a proportion of its height from the top. */
    juce::Point<int> onFader (float fromTop) const
    {
        const auto area = fader->getScreenBounds();
        return { area.getCentreX(), area.getY() + juce::roundToInt ((float)area.getHeight() * fromTop) };
    }

    /** Moves the pointer there and waits until the fader has seen it arrive. */
    void restPointerOnFader (XInput& x, float fromTop)
    {
        const auto before = counter.moves + counter.enters;
        x.movePointerTo (onFader (fromTop));
        ASSERT_TRUE (pumpMessagesUntil ([&] { return counter.moves + counter.enters > before; }));
        ASSERT_TRUE (pumpMessages());
    }

    std::unique_ptr<VarnixAudioProcessorEditor> editor;
    UIFader* fader = nullptr;
    MoveCounter counter;
};

TEST_F (ShiftMoveInAWindow, ShiftAloneOrAShiftShortcutChangesNothingAShiftMoveEdits)
{
    VARNIX_REQUIRE_DISPLAY();
    XInput x;
    if (!x.isOpen())
        GTEST_SKIP() << "the X server has no XTEST extension";

    openEditorInAWindow();
    ASSERT_FALSE (HasFatalFailure());

    // The pointer rests near the top of step 1's pitch fader (far from its value of 6).
    restPointerOnFader (x, 0.1f);
    ASSERT_FALSE (HasFatalFailure());
    const auto stateBefore = state().createCopy();

    // Shift down: the framework sends the fader a move at the resting position. It arrives
    // (that is what the fault took for a movement), and nothing changes.
    auto moves = counter.moves;
    x.key (XK_Shift_L, true);
    EXPECT_TRUE (pumpMessagesUntil ([&] { return counter.moves > moves; })) << "no move after Shift went down";
    ASSERT_TRUE (pumpMessages());
    EXPECT_EQ (pitch(), 6);
    EXPECT_EQ (fader->getValue(), 6.0);

    // Shift up: another synthetic move, no change either.
    moves = counter.moves;
    x.key (XK_Shift_L, false);
    EXPECT_TRUE (pumpMessagesUntil ([&] { return counter.moves > moves; })) << "no move after Shift went up";
    ASSERT_TRUE (pumpMessages());
    EXPECT_EQ (pitch(), 6);

    // Shift+4 selects chord step 12 (Shift gives the second eight steps) and changes
    // nothing else. The digit is held until the editor has taken it: the shortcut asks
    // the server which digit is down under Shift.
    x.key (XK_Shift_L, true);
    x.key (XK_4, true);
    EXPECT_TRUE (pumpMessagesUntil ([&] { return (int)state().getProperty (StateIds::chordStep) == 12; }))
        << "chord step " << state().getProperty (StateIds::chordStep).toString().toStdString();
    x.key (XK_4, false);
    x.key (XK_Shift_L, false);
    ASSERT_TRUE (pumpMessages());
    EXPECT_EQ (pitch(), 6);

    // Every pattern value is as it was: the notes that play are the same.
    for (int i = 0; i < stateBefore.getNumProperties(); ++i)
    {
        const auto name = stateBefore.getPropertyName (i);
        if (name == StateIds::chordStep)
            continue;
        EXPECT_EQ (state().getProperty (name), stateBefore.getProperty (name)) << name.toString();
    }

    // Shift held while the pointer moves down the fader: the value follows it.
    x.key (XK_Shift_L, true);
    ASSERT_TRUE (pumpMessagesUntil ([] { return juce::ModifierKeys::currentModifiers.isShiftDown(); }));
    x.movePointerTo (onFader (0.95f));
    EXPECT_TRUE (pumpMessagesUntil ([&] { return pitch() == 0; })) << "pitch " << pitch();
    x.movePointerTo (onFader (0.05f));
    EXPECT_TRUE (pumpMessagesUntil ([&] { return pitch() == 11; })) << "pitch " << pitch();
    x.key (XK_Shift_L, false);
    ASSERT_TRUE (pumpMessages());
}
} // namespace
#endif
