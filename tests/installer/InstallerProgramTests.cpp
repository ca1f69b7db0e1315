// The built VarnixInstaller program on the test's virtual display: its window, an
// installation driven through its pages with the pointer into a temporary stand-in
// root, and the installed bundle loaded by the headless host.

#include "bundle/HostRunner.h"
#include "gui/GuiTestSupport.h"
#include "installer/InstallerScreenSupport.h"

#include "installer/engine/InstallEngine.h"
#include "platform/InstallLocations.h"
#include "platform/SpecialFolders.h"
#include "storage/DatabaseVarnix.h"
#include "storage/Environment.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <X11/extensions/XTest.h>

#include <cstdlib>

#include <sys/stat.h>

using namespace varnix::installer;
using namespace varnix::installer::test;

namespace
{
class InstallerProgramTest : public ::testing::Test
{
protected:
    InstallerProgramTest()
        : root (juce::File::getSpecialLocation (juce::File::tempDirectory)
                    .getChildFile ("varnix-installer-program-" + juce::Uuid().toString()))
    {
        home = root.getChildFile ("home");
        appData = root.getChildFile ("appdata");
        commonData = root.getChildFile ("common");
        userLibrary = root.getChildFile ("Music/Ableton/User Library");
        for (const auto& folder : { home, appData, commonData, userLibrary })
            (void)folder.createDirectory();
    }

    ~InstallerProgramTest() override
    {
        if (process.isRunning())
            process.kill();
        if (display != nullptr)
            XCloseDisplay (display);
        (void)root.deleteRecursively();
    }

    /** The program started in the stand-in root: its home (and so ~/.vst3), both
        application-data roots; the User Library stored by an earlier run. */
    bool startInstaller (bool withStoredUserLibrary)
    {
        if (withStoredUserLibrary)
        {
            platform::setUserApplicationDataOverride (appData.getFullPathName());
            platform::setCommonApplicationDataOverride (commonData.getFullPathName());
            InstallInfo info;
            initInstallDefaults (info);
            info.vst3Path = "/earlier/vst3";
            info.userLibraryPath = userLibrary.getFullPathName();
            storeInstallPaths (info);
            platform::clearUserApplicationDataOverride();
            platform::clearCommonApplicationDataOverride();
            Environment::resetForTesting();
        }

        // The window of an installer that an earlier test ended goes when the X server has
        // seen its program go, which under load can be a moment after the program's end: a
        // close sent to that window would never reach the new program.
        if (!waitUntilNoInstallerWindow())
            return false;

        const auto saved = juce::SystemStats::getEnvironmentVariable ("HOME", {});
        setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
        setenv (platform::dataRootVariable, appData.getFullPathName().toRawUTF8(), 1);
        setenv (platform::commonDataRootVariable, commonData.getFullPathName().toRawUTF8(), 1);
        const bool started = process.start (juce::StringArray { VARNIX_INSTALLER_PATH }, 0);
        setenv ("HOME", saved.toRawUTF8(), 1);
        unsetenv (platform::dataRootVariable);
        unsetenv (platform::commonDataRootVariable);
        return started;
    }

    static bool waitUntilNoInstallerWindow()
    {
        Display* connection = XOpenDisplay (nullptr);
        if (connection == nullptr)
            return false;
        const bool gone = waitFor (
            [connection]
            {
                XSync (connection, False);
                return findWindowNamed (connection, DefaultRootWindow (connection), "VarnixInstaller") == 0;
            });
        XCloseDisplay (connection);
        return gone;
    }

    bool findWindow()
    {
        display = XOpenDisplay (nullptr);
        if (display == nullptr)
            return false;
        // The window is mapped first and given its size right after.
        return waitFor (
            [this]
            {
                window = findWindowNamed (display, DefaultRootWindow (display), "VarnixInstaller");
                // The window found can go before it is asked about: then it is looked for again.
                const IgnoreVanishedWindows ignore (display);
                return window != 0 && XGetWindowAttributes (display, window, &windowAttributes) != 0
                       && windowAttributes.map_state == IsViewable && windowAttributes.width == 600
                       && windowAttributes.height == 480;
            });
    }

    juce::Image grab() { return grabWindow (display, window, { 0, 0, 600, 480 }); }

    /** Waits until the page area shows something other than before. */
    bool waitForPageChange (const juce::Image& before, juce::Image& after)
    {
        return waitFor (
            [&]
            {
                after = grab();
                return !sameArea (before, after, { 0, 84, 600, 360 });
            });
    }

    void click (int x, int y)
    {
        int screenX = 0, screenY = 0;
        Window child = 0;
        XTranslateCoordinates (display, window, DefaultRootWindow (display), x, y, &screenX, &screenY, &child);
        XTestFakeMotionEvent (display, -1, screenX, screenY, CurrentTime);
        XTestFakeButtonEvent (display, 1, True, CurrentTime);
        XTestFakeButtonEvent (display, 1, False, CurrentTime);
        XFlush (display);
    }

    juce::File root, home, appData, commonData, userLibrary;
    juce::ChildProcess process;
    Display* display = nullptr;
    Window window = 0;
    XWindowAttributes windowAttributes {};
};
} // namespace

// Another program's window can close while the search walks the window tree.
TEST (InstallerWindowSearch, AWindowThatHasGoneIsPassedOver)
{
    Display* display = XOpenDisplay (nullptr);
    ASSERT_NE (display, nullptr) << "no X display";
    const Window root = DefaultRootWindow (display);
    const Window gone = XCreateSimpleWindow (display, root, 0, 0, 10, 10, 0, 0, 0);
    XStoreName (display, gone, "VarnixInstaller");
    XSync (display, False);
    EXPECT_EQ (findWindowNamed (display, gone, "VarnixInstaller"), gone);

    XDestroyWindow (display, gone);
    XSync (display, False);
    EXPECT_EQ (findWindowNamed (display, gone, "VarnixInstaller"), 0u);
    EXPECT_EQ (findWindowNamed (display, root, "VarnixInstaller"), 0u);
    XCloseDisplay (display);
}

TEST_F (InstallerProgramTest, InstallsThroughItsPagesOverAnInterruptedInstallAndTheHostLoadsTheBundle)
{
    VARNIX_REQUIRE_DISPLAY();

    // What interrupted installs left: a complete bundle in a staging folder, an old
    // bundle set aside with no new one in its place, a staged device file.
    const auto vst3 = home.getChildFile (".vst3");
    const auto deviceFolder = userLibrary.getChildFile ("Presets/MIDI Effects/Max MIDI Effect");
    for (const auto* leftover : { ".Varnix.vst3.installing/Varnix.vst3", ".Varnix.vst3.replaced" })
    {
        const auto library = vst3.getChildFile (leftover).getChildFile ("Contents/x86_64-linux/Varnix.so");
        ASSERT_TRUE (library.create().wasOk());
        ASSERT_TRUE (library.replaceWithText ("an earlier plug-in"));
    }
    ASSERT_TRUE (deviceFolder.getChildFile (".=(Varnix)=.amxd.installing/=(Varnix)=.amxd").create().wasOk());
    const auto started = juce::Time::getCurrentTime() - juce::RelativeTime::seconds (1);

    ASSERT_TRUE (startInstaller (true));
    ASSERT_TRUE (findWindow()) << "no 600 x 480 VarnixInstaller window appeared (last seen "
                               << windowAttributes.width << " x " << windowAttributes.height << ")";

    // The agreement page, once painted.
    juce::Image agreement;
    ASSERT_TRUE (waitFor (
        [&]
        {
            agreement = grab();
            return agreement.getPixelAt (300, 2).getARGB() == 0xFF262626u
                   && agreement.getPixelAt (5, 200).getARGB() == 0xFF303030u;
        }));
    varnix::test::savePngIfRequested (agreement, "installer_program_1_agreement");

    click (448, 462); // Next
    juce::Image options;
    ASSERT_TRUE (waitForPageChange (agreement, options));
    varnix::test::savePngIfRequested (options, "installer_program_2_options");

    click (448, 462); // Install: the stored User Library and ~/.vst3 are valid at once
    const auto bundle = home.getChildFile (".vst3/Varnix.vst3");
    ASSERT_TRUE (waitFor ([&] { return bundle.getChildFile ("Contents/x86_64-linux/Varnix.so").existsAsFile(); }));
    juce::Image finished;
    ASSERT_TRUE (waitForPageChange (options, finished));
    // The success line is green.
    bool green = false;
    for (int x = 100; x < 500 && !green; ++x)
        for (int y = 84 + 70; y < 84 + 92 && !green; ++y)
            green = finished.getPixelAt (x, y).getARGB() == 0xFF52FF67u;
    EXPECT_TRUE (green);
    varnix::test::savePngIfRequested (finished, "installer_program_3_finished");

    click (552, 462); // Finish
    ASSERT_TRUE (process.waitForProcessToFinish (20000));
    EXPECT_EQ (process.getExitCode(), 0u);

    // Everything at its place.
    const auto device = userLibrary.getChildFile ("Presets/MIDI Effects/Max MIDI Effect/=(Varnix)=.amxd");
    EXPECT_TRUE (device.loadFileAsString().contains ("placeholder"));
    const auto guide = appData.getChildFile ("Morvelquintas/Varnix/help/Varnix4Live_Quickstart_Guide_en.pdf");
    EXPECT_TRUE (guide.loadFileAsString().startsWith ("%PDF-"));
    {
        const juce::ScopedLock lock (databaseLock);
        DatabaseVarnix database (appData.getChildFile ("Morvelquintas/Varnix/data/varnix.db").getFullPathName());
        ASSERT_TRUE (database.isOpen());
        EXPECT_EQ (database.selectValue ("Value", "Settings", "Name = ?", {}, { "install_path_plugin" }),
                   home.getChildFile (".vst3").getFullPathName());
        EXPECT_EQ (database.selectValue ("Value", "Settings", "Name = ?", {}, { "install_path_max" }),
                   userLibrary.getFullPathName());
    }

    // Nothing but the bundle is left for a host to load, nor anything else beside it.
    juce::StringArray names;
    for (const auto& entry : juce::RangedDirectoryIterator (vst3, true, "*", juce::File::findFilesAndDirectories))
        if (!entry.getFile().isAChildOf (bundle))
            names.add (entry.getFile().getRelativePathFrom (vst3));
    EXPECT_EQ (names, juce::StringArray ({ "Varnix.vst3" }));
    EXPECT_EQ (deviceFolder.getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 1);

    // Dated at the install, the shared library executable.
    const auto library = bundle.getChildFile ("Contents/x86_64-linux/Varnix.so");
    const auto finishedAt = juce::Time::getCurrentTime();
    for (const auto& file : { library, device, guide })
        EXPECT_TRUE (file.getLastModificationTime() >= started && file.getLastModificationTime() <= finishedAt)
            << file.getFullPathName() << " " << file.getLastModificationTime().toISO8601 (true);
    const auto mask = ::umask (022);
    ::umask (mask);
    struct stat libraryInfo {};
    ASSERT_EQ (::stat (library.getFullPathName().toRawUTF8(), &libraryInfo), 0);
    EXPECT_EQ (libraryInfo.st_mode & 0777, 0755 & ~mask);

    // The headless host loads what was installed.
    bundletest::ScopedDataRoot hostData;
    const auto result = bundletest::runHost (bundle.getFullPathName(), { "--info" });
    ASSERT_EQ (result.exitCode, 0) << result.output;
    EXPECT_EQ (result.one ("PLUGIN")["name"], "VARNIX");
    EXPECT_EQ (result.one ("PLUGIN")["version"], "1.5.11");
}

namespace
{
/** A top-level window with the installer's title other than its 600 x 480 one, shown: the
    question box. 0 while there is none. */
Window findQuestionWindow (Display* display)
{
    const IgnoreVanishedWindows ignore (display);
    Window rootWindow = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    Window found = 0;
    if (XQueryTree (display, DefaultRootWindow (display), &rootWindow, &parent, &children, &count) == 0)
        return 0;
    for (unsigned int i = 0; i < count && found == 0; ++i)
    {
        if (findWindowNamed (display, children[i], "VarnixInstaller") != children[i])
            continue;
        XWindowAttributes attributes {};
        if (XGetWindowAttributes (display, children[i], &attributes) != 0 && attributes.map_state == IsViewable &&
            !(attributes.width == 600 && attributes.height == 480))
            found = children[i];
    }
    if (children != nullptr)
        XFree (children);
    return found;
}
} // namespace

TEST_F (InstallerProgramTest, ClosingTheWindowAsksTheQuitQuestionAndOnlyYesEndsIt)
{
    VARNIX_REQUIRE_DISPLAY();
    ASSERT_TRUE (startInstaller (false));
    ASSERT_TRUE (findWindow()) << "no 600 x 480 VarnixInstaller window appeared";

    const auto requestClose = [this]
    {
        XEvent event {};
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = XInternAtom (display, "WM_PROTOCOLS", False);
        event.xclient.format = 32;
        event.xclient.data.l[0] = (long)XInternAtom (display, "WM_DELETE_WINDOW", False);
        event.xclient.data.l[1] = CurrentTime;
        XSendEvent (display, window, False, NoEventMask, &event);
        XFlush (display);
    };
    // A close that arrives while the program is still starting can be read into Xlib's queue
    // by one of its own requests; JUCE's loop then only sees it with the next event from the
    // display. On a desktop the window manager and the pointer always bring one; here
    // nothing else happens, so a message the program does not know follows, as a desktop's
    // next event would, until the question shows.
    const auto nudge = [this]
    {
        const IgnoreVanishedWindows ignore (display);
        XEvent next {};
        next.xclient.type = ClientMessage;
        next.xclient.window = window;
        next.xclient.message_type = XInternAtom (display, "VARNIX_TEST_NEXT_EVENT", False);
        next.xclient.format = 32;
        XSendEvent (display, window, False, NoEventMask, &next);
    };
    const auto waitForQuestion = [&]
    {
        Window question = 0;
        waitFor ([&]
                 {
                     nudge();
                     question = findQuestionWindow (display);
                     return question != 0;
                 },
                 30000);
        return question;
    };
    // The answer by the keyboard, given to the box as a window manager gives it the focus,
    // until the box has taken it (a box just shown may not take keys yet).
    const auto answer = [&] (Window question, KeySym key)
    {
        return waitFor (
            [&]
            {
                {
                    const IgnoreVanishedWindows ignore (display);
                    const auto previous = XSetErrorHandler ([] (Display*, XErrorEvent*) { return 0; });
                    XSetInputFocus (display, question, RevertToParent, CurrentTime);
                    XSync (display, False);
                    XSetErrorHandler (previous);
                }
                const auto code = XKeysymToKeycode (display, key);
                XTestFakeKeyEvent (display, code, True, CurrentTime);
                XTestFakeKeyEvent (display, code, False, CurrentTime);
                XFlush (display);
                return waitFor ([&] { return findQuestionWindow (display) == 0; }, 2000);
            },
            30000);
    };

    // "No" (Escape): the question goes, the installer stays.
    requestClose();
    const auto first = waitForQuestion();
    ASSERT_NE (first, 0u) << "closing the window asked nothing";
    ASSERT_TRUE (answer (first, XK_Escape)) << "the question stayed";
    EXPECT_TRUE (process.isRunning()) << "\"No\" ended the installer";

    // "Yes" (Return, its default button): it ends, having installed nothing.
    requestClose();
    const auto second = waitForQuestion();
    ASSERT_NE (second, 0u) << "closing the window again asked nothing";
    ASSERT_TRUE (answer (second, XK_Return)) << "the question stayed";
    ASSERT_TRUE (process.waitForProcessToFinish (30000));
    EXPECT_EQ (process.getExitCode(), 0u);
    EXPECT_FALSE (home.getChildFile (".vst3/Varnix.vst3").exists());
}
