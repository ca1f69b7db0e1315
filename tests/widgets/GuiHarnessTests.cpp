// The test harness itself: what the later widget and editor tests rely on.

#include "gui/GuiTestSupport.h"

#include "platform/EnvironmentVariables.h"

#include <gtest/gtest.h>

using namespace varnix::test;

namespace
{
/** Paints its left half red and its right half blue; records what reaches it. */
struct Recorder : juce::Component
{
    // A juce::Component does not take keyboard focus unless it asks for it; without this the
    // grabKeyboardFocus calls in the desktop window test would never succeed.
    Recorder() { setWantsKeyboardFocus (true); }

    void paint (juce::Graphics& g) override
    {
        // Blue covers everything first, then red goes over the left slice. removeFromLeft works on
        // a temporary rectangle and returns the slice, so at width 40 red covers x 0 to 19.
        g.fillAll (juce::Colours::blue);
        g.setColour (juce::Colours::red);
        g.fillRect (getLocalBounds().removeFromLeft (getWidth() / 2));
    }

    void mouseDown (const juce::MouseEvent& e) override { events.add ("down " + e.position.toString()); }
    void mouseDrag (const juce::MouseEvent& e) override
    {
        events.add ("drag " + e.position.toString() + " from " + e.mouseDownPosition.toString());
    }
    void mouseUp (const juce::MouseEvent& e) override { events.add ("up " + e.position.toString()); }
    bool keyPressed (const juce::KeyPress& key) override
    {
        // A key with a printable text character is logged as "char a"; one without, such as
        // escape, has text character 0 and is logged by its description, "key escape".
        events.add (key.getTextCharacter() >= ' '
                        ? "char " + juce::String::charToString (key.getTextCharacter())
                        : "key " + key.getTextDescription());
        // Returning true marks the key as handled, which is what the desktop window test expects
        // keyPress to report.
        return true;
    }

    juce::StringArray events;
};
} // namespace

TEST (GuiHarnessTest, RendersAComponentOffscreenAtAScale)
{
    Recorder recorder;
    recorder.setSize (40, 20);

    const auto image = renderAndSave (recorder, 2.0f);

    // 40 x 20 at scale 2 gives 80 x 40 pixels, with the colour change at x = 40; the two probes
    // lie well clear of it.
    ASSERT_EQ (image.getWidth(), 80);
    ASSERT_EQ (image.getHeight(), 40);
    EXPECT_EQ (image.getPixelAt (10, 20), juce::Colours::red);
    EXPECT_EQ (image.getPixelAt (70, 20), juce::Colours::blue);
}

TEST (GuiHarnessTest, WritesAPngOnlyWhenAskedTo)
{
    Recorder recorder;
    recorder.setSize (8, 8);
    const auto image = renderComponent (recorder);

    // The random name keeps runs apart. Nothing here creates the folder, so the read-back below
    // also shows that saving does.
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                            .getChildFile ("varnix-png-" + juce::Uuid().toString());
    {
        // The inner block ends this override before the next one on the same variable begins, so
        // the two never overlap.
        const platform::ScopedEnvironmentVariable unset ("VARNIX_TEST_PNG_DIR");
        EXPECT_EQ (savePngIfRequested (image, "picture"), juce::File());
    }

    const platform::ScopedEnvironmentVariable set ("VARNIX_TEST_PNG_DIR", folder.getFullPathName());
    const auto file = savePngIfRequested (image, "picture");
    EXPECT_EQ (file, folder.getChildFile ("picture.png"));
    const auto readBack = juce::ImageFileFormat::loadFrom (file);
    ASSERT_TRUE (readBack.isValid());
    EXPECT_EQ (readBack.getPixelAt (1, 1), juce::Colours::red);

    folder.deleteRecursively();
}

TEST (GuiHarnessTest, SyntheticEventsReachTheComponentsHandlers)
{
    Recorder recorder;
    recorder.setSize (100, 100);

    sendMouseDown (recorder, { 10.0f, 20.0f });
    // Mind the order of the points: a drag takes its start first and then the current position,
    // while the mouse-up below takes the release position first.
    sendMouseDrag (recorder, { 10.0f, 20.0f }, { 30.0f, 40.0f });
    sendMouseUp (recorder, { 30.0f, 40.0f }, { 10.0f, 20.0f });
    typeText (recorder, "a");
    pressKey (recorder, juce::KeyPress (juce::KeyPress::escapeKey));

    EXPECT_EQ (recorder.events.joinIntoString (" | "),
               "down 10, 20 | drag 30, 40 from 10, 20 | up 30, 40 | char a | key escape");
}

TEST (GuiHarnessTest, ThePumpDeliversEverythingPostedBeforeIt)
{
    int delivered = 0;
    // callAsync only queues the lambda. Each one holds a reference to the local counter, so all
    // must have run before the test returns.
    for (int i = 0; i < 10; ++i)
        juce::MessageManager::callAsync ([&delivered] { ++delivered; });

    ASSERT_TRUE (pumpMessages());
    EXPECT_EQ (delivered, 10);
}

TEST (GuiHarnessTest, ADesktopWindowGetsAPeerFocusAndMouseInput)
{
    VARNIX_REQUIRE_DISPLAY();
    Recorder recorder;
    recorder.setSize (100, 60);
    DesktopWindow window (recorder);
    ASSERT_NE (window.getPeer(), nullptr);

    recorder.grabKeyboardFocus();
    ASSERT_TRUE (pumpMessagesUntil (
        [&]
        {
            // The window system may grant focus late or drop the first request, so each pass asks
            // again until the focus has arrived.
            if (!recorder.hasKeyboardFocus (false))
                recorder.grabKeyboardFocus();
            return recorder.hasKeyboardFocus (false);
        }));

    window.mouseMove ({ 20.0f, 30.0f });
    EXPECT_TRUE (recorder.isMouseOver());
    window.click ({ 20.0f, 30.0f });
    // The third argument is the text character; without it the recorder would log a "key" entry
    // instead of "char x".
    EXPECT_TRUE (window.keyPress (juce::KeyPress ('x', {}, 'x')));

    // The mouse move leaves no entry because Recorder does not override mouseMove.
    EXPECT_EQ (recorder.events.joinIntoString (" | "), "down 20, 30 | up 20, 30 | char x");

    TestDialogHolder holder;
    EXPECT_EQ (holder.getBounds(), juce::Rectangle<int> (0, 0, 1092, 800));
}
