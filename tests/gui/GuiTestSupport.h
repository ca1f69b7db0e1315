#pragma once

// Shared support of the user-interface test programs: a GUI-initialised main (GuiTestMain.cpp),
// a processor in a data root of its own, offscreen rendering, synthetic mouse and keyboard
// events, a message-loop pump and a window on the (X virtual frame buffer) desktop for the
// tests that need a peer, focus or modal state.

#include "processor/VarnixAudioProcessor.h"
#include "widgets/PopupBox.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace varnix::test
{
//==============================================================================
// Message loop

/** Runs queued messages (asynchronous updates, callAsync) on this, the message thread, until
    a marker posted now has been delivered: everything posted before the call has then run.
    A marker that does not arrive within the safety timeout fails the running test (and the
    call returns false). */
bool pumpMessages();

/** Runs the message loop until done holds or the timeout passes; true when done held. For
    waiting on something that will happen (a timer, another thread), never for proving that
    something does not. The result says whether the awaited thing happened: assert it. */
[[nodiscard]] bool pumpMessagesUntil (const std::function<bool()>& done, int timeoutMs = 30000);

//==============================================================================
// Offscreen rendering

/** The component drawn into an image of its size × scale (no window needed). */
juce::Image renderComponent (juce::Component& component, float scale = 1.0f);

/** Writes the image as <VARNIX_TEST_PNG_DIR>/<name>.png, over an opaque dark ground, when that
    variable names a folder, so that a person can look at what a test drew; returns the file
    written, or a null file. */
juce::File savePngIfRequested (const juce::Image& image, const juce::String& name);

/** Renders and saves in one go, named after the running test unless a name is given. */
juce::Image renderAndSave (juce::Component& component, float scale = 1.0f, const juce::String& name = {});

//==============================================================================
// Synthetic input without a window: the component's own handlers are called directly with
// events from the desktop's main mouse source. Controls that ask the real mouse position
// (buttons) need a DesktopWindow instead.

juce::MouseEvent makeMouseEvent (juce::Component& component, juce::Point<float> position,
                                 juce::ModifierKeys modifiers = juce::ModifierKeys::leftButtonModifier,
                                 juce::Point<float> mouseDownPosition = {}, int numberOfClicks = 1,
                                 bool wasDragged = false);

void sendMouseDown (juce::Component& component, juce::Point<float> position,
                    juce::ModifierKeys modifiers = juce::ModifierKeys::leftButtonModifier);
void sendMouseDrag (juce::Component& component, juce::Point<float> from, juce::Point<float> to,
                    juce::ModifierKeys modifiers = juce::ModifierKeys::leftButtonModifier);
void sendMouseUp (juce::Component& component, juce::Point<float> position, juce::Point<float> downPosition,
                  juce::ModifierKeys modifiers = juce::ModifierKeys::leftButtonModifier);

/** Key presses into a component's keyPressed, one per character of text. */
void typeText (juce::Component& component, const juce::String& text);
bool pressKey (juce::Component& component, const juce::KeyPress& key);

//==============================================================================
// Desktop window (needs a display: run under Xvfb, as ctest does)

/** True when a display is open (DISPLAY names a reachable X server). */
bool hasDisplay();

/** Marks a test that needs a window peer, focus or modal state. The test main refuses to run
    without a display, so this only fails (never skips) should a test run without one. */
#define VARNIX_REQUIRE_DISPLAY()                                                                             \
    ASSERT_TRUE (::varnix::test::hasDisplay()) << "needs a display: run under tests/gui/run-under-xvfb.sh"

/** Puts a component on the desktop in a window of its own for the object's lifetime, and
    drives it through the window's peer as a real mouse would: the framework then tracks
    the component under the mouse, hover, focus and clicks as it does for a user. */
class DesktopWindow
{
public:
    explicit DesktopWindow (juce::Component& content, juce::Point<int> topLeft = { 40, 40 });
    ~DesktopWindow();

    juce::ComponentPeer* getPeer() const;

    /** Positions are in the content's own coordinates. */
    void mouseMove (juce::Point<float> position);
    void mouseDown (juce::Point<float> position,
                    juce::ModifierKeys buttons = juce::ModifierKeys::leftButtonModifier);
    void mouseDrag (juce::Point<float> position,
                    juce::ModifierKeys buttons = juce::ModifierKeys::leftButtonModifier);
    void mouseUp (juce::Point<float> position);
    void click (juce::Point<float> position,
                juce::ModifierKeys buttons = juce::ModifierKeys::leftButtonModifier);
    /** Delivers a key press to the component that has the keyboard focus. */
    bool keyPress (const juce::KeyPress& key);

private:
    void send (juce::Point<float> position, juce::ModifierKeys modifiers);

    juce::Component& content;
    juce::int64 eventTime = 0;
};

//==============================================================================
// Parents and the processor

/** The editor-sized parent that popups and dialogs open in, as the editor is. */
class TestDialogHolder : public juce::Component, public varnix::DialogHolder
{
public:
    TestDialogHolder() { setSize (1092, 800); }
};

/** A processor of its own per test, started in a temporary data root (VARNIX_DATA_ROOT), on
    the message thread of the GUI test main. Its database says the update-check question was
    answered, so no first paint asks it. */
class GuiProcessorTest : public ::testing::Test
{
protected:
    using Edition = VarnixAudioProcessor::Edition;

    GuiProcessorTest();
    ~GuiProcessorTest() override;

    VarnixAudioProcessor& makeProcessor (Edition edition = Edition::maxForLive);

    juce::ValueTree& state() { return processor->getStateTree(); }

    juce::File dataRoot;
    std::unique_ptr<VarnixAudioProcessor> processor;
};
} // namespace varnix::test
