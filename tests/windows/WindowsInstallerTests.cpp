// VarnixInstaller.exe under Wine, driven through its pages on the virtual display as a
// user does (the pointer through the X server's test extension): a real install into the
// Wine prefix's own folders, then an upgrade over it, checked on drive C: afterwards; the
// installed bundle then loads in the Windows host.
#include "bundle/HostRunner.h"
#include "windows/WineSupport.h"

#include "installer/engine/InstallEngine.h"
#include "platform/InstallLocations.h"
#include "platform/SpecialFolders.h"
#include "storage/DatabaseVarnix.h"
#include "storage/Environment.h"

#include <juce_graphics/juce_graphics.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

using namespace varnix::installer;
using winetest::windowsPath;

namespace
{
bool waitFor (const std::function<bool()>& done, int timeoutMs = 60000)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32)timeoutMs;
    while (!done())
    {
        if (juce::Time::getMillisecondCounter() > end)
            return false;
        juce::Thread::sleep (50);
    }
    return true;
}

/** The Windows user Wine made the prefix for: the one folder below C:\users besides Public. */
juce::File wineUserFolder()
{
    for (const auto& folder : winetest::wineDriveC().getChildFile ("users").findChildFiles (juce::File::findDirectories, false))
        if (folder.getFileName() != "Public")
            return folder;
    return {};
}

/** Wine links the user's Documents, Desktop, Music ... to this machine's home: the test makes
    them folders of the prefix, so that nothing an install writes lands outside it. */
void keepUserFoldersInsideThePrefix (const juce::File& user)
{
    for (const auto* name : { "Desktop", "Documents", "Downloads", "Music", "Pictures", "Videos", "Templates" })
    {
        const auto folder = user.getChildFile (name);
        if (folder.isSymbolicLink())
        {
            (void)folder.deleteFile();
            (void)folder.createDirectory();
        }
    }
}

/** Wine's top-level windows on the display: a mapped child of the root of the given size. */
Window findWindowOfSize (Display* display, int width, int height)
{
    Window rootReturn = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    Window found = 0;
    XSync (display, False);
    auto* previous = XSetErrorHandler ([] (Display*, XErrorEvent*) { return 0; });
    if (XQueryTree (display, DefaultRootWindow (display), &rootReturn, &parent, &children, &count) != 0)
    {
        for (unsigned int i = 0; i < count && found == 0; ++i)
        {
            XWindowAttributes attributes {};
            if (XGetWindowAttributes (display, children[i], &attributes) != 0 && attributes.map_state == IsViewable
                && attributes.width == width && attributes.height == height)
                found = children[i];
        }
        if (children != nullptr)
            XFree (children);
    }
    XSync (display, False);
    XSetErrorHandler (previous);
    return found;
}

juce::Image grabWindow (Display* display, Window window, int width, int height)
{
    juce::Image image (juce::Image::RGB, width, height, true);
    XImage* shot = XGetImage (display, window, 0, 0, (unsigned)width, (unsigned)height, AllPlanes, ZPixmap);
    if (shot == nullptr)
        return image;

    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            const auto pixel = XGetPixel (shot, x, y);
            image.setPixelAt (x, y,
                              juce::Colour ((juce::uint8)((pixel & shot->red_mask) >> 16),
                                            (juce::uint8)((pixel & shot->green_mask) >> 8),
                                            (juce::uint8)(pixel & shot->blue_mask)));
        }
    XDestroyImage (shot);
    return image;
}

bool sameArea (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> area)
{
    for (int y = area.getY(); y < area.getBottom(); y += 2)
        for (int x = area.getX(); x < area.getRight(); x += 2)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                return false;
    return true;
}

class WindowsInstaller : public ::testing::Test
{
protected:
    void SetUp() override
    {
        user = wineUserFolder();
        // The prefix is made by the first program Wine runs in it.
        if (user == juce::File())
        {
            auto command = winetest::wineCommand ("cmd");
            command.addArray ({ "/c", "exit" });
            (void)bundletest::runProcess (command);
            user = wineUserFolder();
        }
        ASSERT_NE (user, juce::File()) << "no Wine user in " << VARNIX_WINE_PREFIX;
        keepUserFoldersInsideThePrefix (user);

        // What an earlier run installed goes: this run installs as on a fresh machine.
        for (const auto& earlier : { vst3Folder().getChildFile ("Varnix.vst3"), appData().getChildFile ("Morvelquintas"),
                                     user.getChildFile ("Documents/Ableton") })
            (void)earlier.deleteRecursively();

        display = XOpenDisplay (nullptr);
        ASSERT_NE (display, nullptr) << "no X display";
    }

    void TearDown() override
    {
        if (process.isRunning())
            process.kill();
        if (display != nullptr)
            XCloseDisplay (display);
        winetest::waitForWine();
    }

    juce::File vst3Folder() const
    {
        return winetest::wineDriveC().getChildFile ("Program Files/Common Files/VST3");
    }
    juce::File appData() const { return user.getChildFile ("AppData/Roaming"); }
    juce::File userLibrary() const { return user.getChildFile ("Documents/Ableton/User Library"); }
    juce::String userLibraryOnWindows() const
    {
        return "C:\\users\\" + user.getFileName() + "\\Documents\\Ableton\\User Library";
    }

    /** Live's User Library, and the installer's earlier record of it (the installer asks for
        it through the system's folder dialog when it has none). */
    void prepareUserLibrary()
    {
        ASSERT_TRUE (userLibrary().createDirectory().wasOk());
        const auto elsewhere = juce::File::getSpecialLocation (juce::File::tempDirectory)
                                   .getChildFile ("varnix-windows-installer-" + juce::Uuid().toString());
        platform::setUserApplicationDataOverride (appData().getFullPathName());
        platform::setCommonApplicationDataOverride (elsewhere.getFullPathName());
        platform::setVst3InstallFolderOverride (elsewhere.getChildFile ("VST3").getFullPathName());
        InstallInfo info;
        initInstallDefaults (info);
        info.location = userLocation;
        info.dataPath = appData().getChildFile ("Morvelquintas/Varnix").getFullPathName();
        info.vst3Path = "C:\\Program Files\\Common Files\\VST3";
        info.userLibraryPath = userLibraryOnWindows();
        storeInstallPaths (info);
        platform::clearUserApplicationDataOverride();
        platform::clearCommonApplicationDataOverride();
        platform::clearVst3InstallFolderOverride();
        Environment::resetForTesting();
        (void)elsewhere.deleteRecursively();
    }

    juce::String setting (const char* name) const
    {
        const juce::ScopedLock lock (databaseLock);
        DatabaseVarnix database (appData().getChildFile ("Morvelquintas/Varnix/data/varnix.db").getFullPathName());
        return database.isOpen() ? database.selectValue ("Value", "Settings", "Name = ?", {}, { name }) : "<no database>";
    }

    juce::Image grab() { return grabWindow (display, window, 600, 480); }

    void click (int x, int y)
    {
        int screenX = 0, screenY = 0;
        Window child = 0;
        XTranslateCoordinates (display, window, DefaultRootWindow (display), x, y, &screenX, &screenY, &child);
        // As a hand does it: the pointer arrives, then the button goes down and up.
        XTestFakeMotionEvent (display, -1, screenX, screenY, CurrentTime);
        XSync (display, False);
        juce::Thread::sleep (150);
        XTestFakeButtonEvent (display, 1, True, CurrentTime);
        XSync (display, False);
        juce::Thread::sleep (80);
        XTestFakeButtonEvent (display, 1, False, CurrentTime);
        XSync (display, False);
    }

    /** Clicks until the page area shows something else than before: Wine may take the first
        click on a window that is not yet active to activate it, as a user then clicks again. */
    bool clickForNextPage (int x, int y, const juce::Image& before, juce::Image& after)
    {
        for (int attempt = 0; attempt < 3; ++attempt)
        {
            click (x, y);
            if (waitFor ([&] { after = grab(); return !sameArea (before, after, { 0, 84, 600, 360 }); }, 10000))
                return true;
        }
        return false;
    }

    /** Starts the program and goes through its pages: agreement, options, install, finish. */
    void installThroughThePages (const juce::String& round)
    {
        ASSERT_TRUE (process.start (winetest::wineCommand (VARNIX_WINDOWS_INSTALLER), 0));
        ASSERT_TRUE (waitFor ([&] { return (window = findWindowOfSize (display, 600, 480)) != 0; }))
            << "no 600 x 480 window of the installer appeared";

        const auto pictures = juce::File (VARNIX_WINDOWS_PICTURES);
        (void)pictures.createDirectory();
        const auto save = [&] (const juce::Image& image, const juce::String& page)
        {
            (void)pictures.getChildFile ("installer-" + round + "-" + page + ".png").deleteFile();
            juce::FileOutputStream stream (pictures.getChildFile ("installer-" + round + "-" + page + ".png"));
            juce::PNGImageFormat().writeImageToStream (image, stream);
        };

        // The agreement page, once painted.
        juce::Image agreement;
        ASSERT_TRUE (waitFor (
            [&]
            {
                agreement = grab();
                return agreement.getPixelAt (300, 2).getARGB() == 0xFF262626u
                       && agreement.getPixelAt (5, 200).getARGB() == 0xFF303030u;
            }))
            << "the agreement page was not painted";
        save (agreement, "1-agreement");

        juce::Image options;
        ASSERT_TRUE (clickForNextPage (448, 462, agreement, options)); // Next
        save (options, "2-options");

        click (448, 462); // Install
        juce::Image finished;
        ASSERT_TRUE (waitFor ([&] { finished = grab(); return !sameArea (options, finished, { 0, 84, 600, 360 }); }));
        // The success line is green.
        ASSERT_TRUE (waitFor (
            [&]
            {
                finished = grab();
                for (int x = 100; x < 500; ++x)
                    for (int y = 84 + 70; y < 84 + 92; ++y)
                        if (finished.getPixelAt (x, y).getARGB() == 0xFF52FF67u)
                            return true;
                return false;
            }))
            << "no success line";
        save (finished, "3-finished");

        click (552, 462); // Finish
        ASSERT_TRUE (process.waitForProcessToFinish (30000));
        EXPECT_EQ (process.getExitCode(), 0u);
    }

    /** Everything at its place in the prefix, dated between the times given. */
    void checkInstalled (juce::Time from, juce::Time until)
    {
        const auto bundle = vst3Folder().getChildFile ("Varnix.vst3");
        const auto library = bundle.getChildFile ("Contents/x86_64-win/Varnix.vst3");
        const auto device = userLibrary().getChildFile ("Presets/MIDI Effects/Max MIDI Effect/=(Varnix)=.amxd");
        const auto guide = appData().getChildFile ("Morvelquintas/Varnix/help/Varnix4Live_Quickstart_Guide_en.pdf");

        EXPECT_TRUE (library.loadFileAsString().startsWith ("MZ")) << library.getFullPathName();
        EXPECT_TRUE (device.loadFileAsString().contains ("placeholder")) << device.getFullPathName();
        EXPECT_TRUE (guide.loadFileAsString().startsWith ("%PDF-")) << guide.getFullPathName();
        for (const auto& file : { library, device, guide })
            EXPECT_TRUE (file.getLastModificationTime() >= from && file.getLastModificationTime() <= until)
                << file.getFullPathName() << " " << file.getLastModificationTime().toISO8601 (true);

        EXPECT_EQ (setting ("install_path_plugin"), "C:\\Program Files\\Common Files\\VST3");
        EXPECT_EQ (setting ("install_path_max"), userLibraryOnWindows());

        // The bundle alone in the VST3 folder, the device alone in its folder: nothing staged
        // or set aside is left.
        juce::StringArray names;
        for (const auto& entry : juce::RangedDirectoryIterator (vst3Folder(), false, "*", juce::File::findFilesAndDirectories))
            names.add (entry.getFile().getFileName());
        EXPECT_EQ (names, juce::StringArray ({ "Varnix.vst3" }));
        EXPECT_EQ (device.getParentDirectory().getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 1);
    }

    juce::File user;
    juce::ChildProcess process;
    Display* display = nullptr;
    Window window = 0;
};
} // namespace

TEST_F (WindowsInstaller, InstallsThroughItsPagesThenUpgradesAndTheHostLoadsTheBundle)
{
    prepareUserLibrary();

    // File times on drive C: are this machine's, to the second.
    const auto first = juce::Time::getCurrentTime() - juce::RelativeTime::seconds (2);
    installThroughThePages ("install");
    if (HasFatalFailure())
        return;
    checkInstalled (first, juce::Time::getCurrentTime() + juce::RelativeTime::seconds (2));

    // The upgrade: the same program again over what it installed.
    juce::Thread::sleep (2000);
    const auto second = juce::Time::getCurrentTime() - juce::RelativeTime::seconds (1);
    installThroughThePages ("upgrade");
    if (HasFatalFailure())
        return;
    checkInstalled (second, juce::Time::getCurrentTime() + juce::RelativeTime::seconds (2));

    // The Windows host loads what was installed.
    const auto hostData = juce::File::getSpecialLocation (juce::File::tempDirectory)
                              .getChildFile ("varnix-windows-installer-" + juce::Uuid().toString());
    const auto result = bundletest::runHostCommand (
        winetest::wineCommand (VARNIX_WINDOWS_HOST, { "VARNIX_DATA_ROOT=" + windowsPath (hostData) }),
        "C:\\Program Files\\Common Files\\VST3\\Varnix.vst3", { "--info" });
    (void)hostData.deleteRecursively();
    ASSERT_EQ (result.exitCode, 0) << result.output;
    EXPECT_EQ (result.one ("PLUGIN")["name"], "VARNIX");
    EXPECT_EQ (result.one ("PLUGIN")["version"], "1.5.11");
}
