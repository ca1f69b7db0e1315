#include "gui/GuiTestSupport.h"

#include "editor/window/EditorResources.h"
#include "platform/EnvironmentVariables.h"
#include "platform/SpecialFolders.h"
#include "platform/HostExecutable.h"
#include "platform/ScreenWorkArea.h"
#include "storage/DatabaseAccess.h"
#include "storage/SettingsKeys.h"

#include <cstdlib>

namespace juce
{
// JUCE's own step of its message loop; runDispatchLoopUntil needs modal loops, which the
// plug-in build leaves off.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace varnix::test
{
// Set by the test main once it has opened the display and interned the window-manager atoms.
extern bool displayAvailable;

namespace
{
    // The processors of the GUI tests run as if Live had loaded them (the Max for Live
    // edition covers itself in other hosts). Taken before any test asks for the host kind.
    const bool runsInLive = []
    {
        platform::setHostExecutableOverride (
            "C:/ProgramData/Ableton/Live 11 Suite/Program/Ableton Live 11 Suite.exe");
        return true;
    }();

    juce::String currentTestName()
    {
        if (const auto* info = ::testing::UnitTest::GetInstance()->current_test_info())
            return juce::String (info->test_suite_name()) + "." + info->name();
        return "image";
    }
} // namespace

//==============================================================================
bool pumpMessagesUntil (const std::function<bool()>& done, int timeoutMs)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32)timeoutMs;

    for (;;)
    {
        while (juce::dispatchNextMessageOnSystemQueue (true))
            if (done())
                return true;

        if (done())
            return true;

        if (juce::Time::getMillisecondCounter() > end)
            return false;

        juce::Thread::sleep (1);
    }
}

bool pumpMessages()
{
    // Messages are delivered in the order posted: once the marker has run, so has
    // everything that was queued before it.
    auto delivered = std::make_shared<bool> (false);
    juce::MessageManager::callAsync ([delivered] { *delivered = true; });
    const bool arrived = pumpMessagesUntil ([delivered] { return *delivered; }, 10000);
    EXPECT_TRUE (arrived) << "the message loop did not deliver a marker posted to it";
    return arrived;
}

//==============================================================================
juce::Image renderComponent (juce::Component& component, float scale)
{
    return component.createComponentSnapshot (component.getLocalBounds(), true, scale);
}

juce::File savePngIfRequested (const juce::Image& image, const juce::String& name)
{
    const auto folder = platform::getEnvironmentVariable ("VARNIX_TEST_PNG_DIR");
    if (folder.isEmpty() || !image.isValid())
        return {};

    const juce::File directory (juce::File::getCurrentWorkingDirectory().getChildFile (folder));
    directory.createDirectory();
    const auto file = directory.getChildFile (juce::File::createLegalFileName (name) + ".png");
    file.deleteFile();

    // Over an opaque dark ground: a control that paints no background of its own would
    // otherwise show as light strokes on nothing in most viewers.
    juce::Image picture (juce::Image::ARGB, image.getWidth(), image.getHeight(), true);
    {
        juce::Graphics g (picture);
        g.fillAll (juce::Colour (0xff303030));
        g.drawImageAt (image, 0, 0);
    }

    juce::FileOutputStream stream (file);
    juce::PNGImageFormat png;
    if (stream.failedToOpen() || !png.writeImageToStream (picture, stream))
        return {};
    return file;
}

juce::Image renderAndSave (juce::Component& component, float scale, const juce::String& name)
{
    auto image = renderComponent (component, scale);
    savePngIfRequested (image, name.isNotEmpty() ? name : currentTestName());
    return image;
}

//==============================================================================
juce::MouseEvent makeMouseEvent (juce::Component& component, juce::Point<float> position,
                                 juce::ModifierKeys modifiers, juce::Point<float> mouseDownPosition,
                                 int numberOfClicks, bool wasDragged)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position, modifiers,
                             juce::MouseInputSource::defaultPressure,
                             juce::MouseInputSource::defaultOrientation,
                             juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                             juce::MouseInputSource::defaultTiltY, &component, &component, now,
                             mouseDownPosition, now, numberOfClicks, wasDragged);
}

void sendMouseDown (juce::Component& component, juce::Point<float> position, juce::ModifierKeys modifiers)
{
    component.mouseDown (makeMouseEvent (component, position, modifiers, position));
}

void sendMouseDrag (juce::Component& component, juce::Point<float> from, juce::Point<float> to,
                    juce::ModifierKeys modifiers)
{
    component.mouseDrag (makeMouseEvent (component, to, modifiers, from, 1, true));
}

void sendMouseUp (juce::Component& component, juce::Point<float> position, juce::Point<float> downPosition,
                  juce::ModifierKeys modifiers)
{
    // A mouse-up event still names the button that was released.
    component.mouseUp (
        makeMouseEvent (component, position, modifiers, downPosition, 1, position != downPosition));
}

void typeText (juce::Component& component, const juce::String& text)
{
    for (auto character : text)
        component.keyPressed (juce::KeyPress ((int)character, juce::ModifierKeys(), character));
}

bool pressKey (juce::Component& component, const juce::KeyPress& key)
{
    return component.keyPressed (key);
}

//==============================================================================
bool hasDisplay()
{
    return displayAvailable;
}

DesktopWindow::DesktopWindow (juce::Component& contentToShow, juce::Point<int> topLeft)
    : content (contentToShow)
{
    content.setTopLeftPosition (topLeft);
    content.addToDesktop (juce::ComponentPeer::windowIsTemporary);
    content.setVisible (true);
    // The server maps the window asynchronously; focus and hit tests wait for it.
    EXPECT_TRUE (pumpMessagesUntil ([this] { return content.isShowing() && getPeer() != nullptr; }, 30000))
        << "the window did not appear on the desktop";
}

DesktopWindow::~DesktopWindow()
{
    if (content.isOnDesktop())
        content.removeFromDesktop();
    pumpMessages();
}

juce::ComponentPeer* DesktopWindow::getPeer() const
{
    return content.getPeer();
}

void DesktopWindow::send (juce::Point<float> position, juce::ModifierKeys modifiers)
{
    if (auto* peer = getPeer())
    {
        // Each event a little later than the one before, as the mouse source expects.
        eventTime = juce::jmax (eventTime + 10, (juce::int64)juce::Time::getMillisecondCounter());
        juce::ModifierKeys::currentModifiers = modifiers;
        // Hover and click tests ask the pointer's real position: move it there first.
        juce::Desktop::setMousePosition (peer->localToGlobal (position).roundToInt());
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, position, modifiers,
                                juce::MouseInputSource::defaultPressure,
                                juce::MouseInputSource::defaultOrientation, eventTime);
    }
}

void DesktopWindow::mouseMove (juce::Point<float> position)
{
    send (position, {});
}

void DesktopWindow::mouseDown (juce::Point<float> position, juce::ModifierKeys buttons)
{
    send (position, {});
    send (position, buttons);
}

void DesktopWindow::mouseDrag (juce::Point<float> position, juce::ModifierKeys buttons)
{
    send (position, buttons);
}

void DesktopWindow::mouseUp (juce::Point<float> position)
{
    send (position, {});
}

void DesktopWindow::click (juce::Point<float> position, juce::ModifierKeys buttons)
{
    mouseDown (position, buttons);
    mouseUp (position);
}

bool DesktopWindow::keyPress (const juce::KeyPress& key)
{
    if (auto* peer = getPeer())
        return peer->handleKeyPress (key);
    return false;
}

//==============================================================================
GuiProcessorTest::GuiProcessorTest()
    : dataRoot (juce::File::getSpecialLocation (juce::File::tempDirectory)
                    .getChildFile ("varnix-gui-test-" + juce::Uuid().toString()))
{
    dataRoot.createDirectory();
    platform::setEnvironmentVariable (platform::dataRootVariable, dataRoot.getFullPathName());
    // Every display the suites run on has the same screen: the virtual one's (2560 x 1800),
    // which a remembered window scale is checked against as the editor opens.
    platform::setScreenWorkAreaOverride ({ 0, 0, 2560, 1800 });
    // An editor with the automatic update check on checks at its first paint: no test
    // reaches the real update server. Nothing listens on this port; tests of the check
    // point it at a server of their own.
    platform::setEnvironmentVariable ("VARNIX_UPDATE_ADDRESS", "http://127.0.0.1:1/version.info");
    platform::setEnvironmentVariable ("no_proxy", "127.0.0.1,localhost");
}

GuiProcessorTest::~GuiProcessorTest()
{
    processor.reset();
    pumpMessages();
    platform::removeEnvironmentVariable ("VARNIX_UPDATE_ADDRESS");
    platform::removeEnvironmentVariable (platform::dataRootVariable);
    platform::clearScreenWorkAreaOverride();
    dataRoot.deleteRecursively();
}

VarnixAudioProcessor& GuiProcessorTest::makeProcessor (Edition edition)
{
    processor = std::make_unique<VarnixAudioProcessor> (edition);
    attachUserInterface (*processor);
    processor->refreshStateTree();
    // As for a user who has answered it: the question whether to check for updates would
    // otherwise cover every stand-alone editor from its first paint on. The tests of that
    // question store "1" again.
    setSetting (SettingsKeys::askedForCheckForUpdate, "0");
    return *processor;
}
} // namespace varnix::test
