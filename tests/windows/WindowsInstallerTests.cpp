// VarnixInstaller.exe under Wine, driven through its pages on the virtual display as a
// user does (the pointer through the X server's test extension, on a Wine desktop): a real
// install into the Wine prefix's own folders, then an upgrade over an older install, checked
// on drive C: afterwards.
#include "bundle/HostRunner.h"
#include "windows/WineSupport.h"
#include "installer/InstallerScreenSupport.h"
#include "platform/RestartRemovalModel.h"

#include "installer/engine/InstallEngine.h"
#include "platform/InstallLocations.h"
#include "platform/SpecialFolders.h"
#include "storage/DatabaseVarnix.h"
#include "storage/Environment.h"

#include <juce_graphics/juce_graphics.h>

#include <mutex>
#include <optional>
#include <thread>

#include <cerrno>
#include <spawn.h>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

using namespace varnix::installer;

namespace
{
/** Waits for what Wine is to show or do: a Wine process takes seconds to start. */
bool waitFor (const std::function<bool()>& done, int timeoutMs = 60000)
{
    return varnix::installer::test::waitFor (done, timeoutMs, 50);
}

/** The Windows user Wine made the prefix for: the one folder below C:\users besides Public. */
juce::File wineUserFolder()
{
    for (const auto& folder :
         winetest::wineDriveC().getChildFile ("users").findChildFiles (juce::File::findDirectories, false))
        if (folder.getFileName() != "Public")
            return folder;
    return {};
}

/** Wine links the user's Documents, Desktop, Music ... to this machine's home: the test makes
    them folders of the prefix, so that nothing an install writes lands outside it. */
void keepUserFoldersInsideThePrefix (const juce::File& user)
{
    for (const auto* name :
         { "Desktop", "Documents", "Downloads", "Music", "Pictures", "Videos", "Templates" })
    {
        const auto folder = user.getChildFile (name);
        if (folder.isSymbolicLink())
        {
            (void)folder.deleteFile();
            (void)folder.createDirectory();
        }
    }
}

/** The screen's picture in the given area, through the X server. */
juce::Image grabScreen (Display* display, juce::Rectangle<int> area)
{
    return varnix::installer::test::grabWindow (display, DefaultRootWindow (display), area);
}

/** Where the installer's 600 x 480 window content starts in the picture of Wine's desktop:
    the first pixel of its header's colour, the agreement page's colour below it. */
std::optional<juce::Point<int>> findInstallerContent (const juce::Image& desktop)
{
    for (int y = 0; y + 480 <= desktop.getHeight(); ++y)
        for (int x = 0; x + 600 <= desktop.getWidth(); ++x)
            if (desktop.getPixelAt (x, y).getARGB() == 0xFF262626u)
            {
                if (desktop.getPixelAt (x + 300, y + 2).getARGB() == 0xFF262626u &&
                    desktop.getPixelAt (x + 5, y + 200).getARGB() == 0xFF303030u)
                    return juce::Point<int> (x, y);
                return std::nullopt;
            }
    return std::nullopt;
}

using varnix::installer::test::sameArea;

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
        for (const auto& earlier :
             { vst3Folder().getChildFile ("Varnix.vst3"), appData().getChildFile ("Morvelquintas"),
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
    juce::File library() const
    {
        return vst3Folder().getChildFile ("Varnix.vst3/Contents/x86_64-win/Varnix.vst3");
    }
    juce::File device() const
    {
        return userLibrary().getChildFile ("Presets/MIDI Effects/Max MIDI Effect/=(Varnix)=.amxd");
    }
    juce::File guide() const
    {
        return appData().getChildFile ("Morvelquintas/Varnix/help/Varnix4Live_Quickstart_Guide_en.pdf");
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
        // No VST3 folder on record: the one in the database afterwards is the install's.
        info.vst3Path = {};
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
        DatabaseVarnix database (
            appData().getChildFile ("Morvelquintas/Varnix/data/varnix.db").getFullPathName());
        return database.isOpen() ? database.selectValue ("Value", "Settings", "Name = ?", {}, { name })
                                 : "<no database>";
    }

    void click (juce::Point<int> at)
    {
        // As a hand does it: the pointer arrives, then the button goes down and up.
        varnix::installer::test::clickAt (display, content + at, 200, 100);
    }

    bool installedSince (juce::Time since) const
    {
        for (const auto& file : { library(), device(), guide() })
            if (!file.existsAsFile() || file.getLastModificationTime() < since)
                return false;
        return setting ("install_path_plugin").isNotEmpty() &&
               setting ("install_path_plugin") != "<no database>";
    }

    juce::Image grabContent() { return grabScreen (display, { content.x, content.y, 600, 480 }); }

    void savePicture (const juce::Image& image, const juce::String& name)
    {
        const auto pictures = juce::File (VARNIX_WINDOWS_PICTURES);
        (void)pictures.createDirectory();
        const auto file = pictures.getChildFile ("installer-" + name + ".png");
        (void)file.deleteFile();
        juce::FileOutputStream stream (file);
        juce::PNGImageFormat().writeImageToStream (image, stream);
    }

    /** Clicks until the page area shows something else than before: Wine may take the first
        click on a window that is not yet active to activate it, as a user then clicks again. */
    bool clickForNextPage (juce::Point<int> at, const juce::Image& before, juce::Image& after)
    {
        for (int attempt = 0; attempt < 3; ++attempt)
        {
            click (at);
            if (waitFor (
                    [&]
                    {
                        after = grabContent();
                        return !sameArea (before, after, pageArea);
                    },
                    10000))
                return true;
        }
        return false;
    }

    /** Starts the program on a Wine desktop of its own (Wine then handles its windows' pointer
        and focus itself: there is no window manager on the virtual display) and waits for its
        agreement page. */
    void startOnWinesDesktop()
    {
        auto command = winetest::wineCommand ("explorer");
        command.addArray ({ "/desktop=varnix," + juce::String (desktopArea.getWidth()) + "x" +
                                juce::String (desktopArea.getHeight()),
                            VARNIX_WINDOWS_INSTALLER });
        ASSERT_TRUE (process.start (command, 0));

        std::optional<juce::Point<int>> found;
        ASSERT_TRUE (waitFor (
            [&] { return (found = findInstallerContent (grabScreen (display, desktopArea))).has_value(); }))
            << "the installer's agreement page did not appear on Wine's desktop";
        content = *found;
    }

    /** Waits for the finish page's success line, which is green; `finished` is the last
        picture of the window's content. */
    bool waitForSuccessLine (juce::Image& finished)
    {
        return waitFor (
            [&]
            {
                finished = grabContent();
                for (int y = 84 + 70; y < 84 + 92; ++y)
                    for (int x = 100; x < 500; ++x)
                        if (finished.getPixelAt (x, y).getARGB() == 0xFF52FF67u)
                            return true;
                return false;
            },
            120000);
    }

    /** Goes through the pages: agreement, options, install, finish. */
    void installThroughThePages (const juce::String& round, juce::Time since)
    {
        startOnWinesDesktop();
        if (HasFatalFailure())
            return;
        const auto agreement = grabContent();
        savePicture (agreement, round + "-1-agreement");
        EXPECT_TRUE (agreementStartsWithItsWholeHeading (agreement))
            << "the agreement's first line is not drawn whole at the top of its box";

        juce::Image options;
        ASSERT_TRUE (clickForNextPage ({ 448, 462 }, agreement, options))
            << "Next did not lead to the options";
        savePicture (options, round + "-2-options");

        // Install: the recorded User Library and Common Files\VST3 are valid at once.
        juce::Image finished;
        ASSERT_TRUE (clickForNextPage ({ 448, 462 }, options, finished)) << "Install did not start";
        const auto succeeded = waitForSuccessLine (finished);
        savePicture (finished, round + "-3-finished");
        lastFinished = finished;
        ASSERT_TRUE (succeeded) << "no success line";
        EXPECT_TRUE (installedSince (since)) << "the files on drive C: are not the install's";

        click ({ 552, 462 }); // Finish
        ASSERT_TRUE (
            waitFor ([&] { return grabContent().getPixelAt (300, 2).getARGB() != 0xFF262626u; }, 30000))
            << "the installer's window stayed after Finish";
        winetest::waitForWine();
    }

    /** Everything at its place in the prefix. */
    void checkInstalled()
    {
        EXPECT_TRUE (library().loadFileAsString().startsWith ("MZ")) << library().getFullPathName();
        EXPECT_TRUE (device().loadFileAsString().contains ("placeholder")) << device().getFullPathName();
        EXPECT_TRUE (guide().loadFileAsString().startsWith ("%PDF-")) << guide().getFullPathName();

        EXPECT_EQ (setting ("install_path_plugin"), "C:\\Program Files\\Common Files\\VST3");
        EXPECT_EQ (setting ("install_path_max"), userLibraryOnWindows());

        // The bundle alone in the VST3 folder, the device alone in its folder: nothing staged
        // or set aside is left.
        juce::StringArray names;
        for (const auto& entry :
             juce::RangedDirectoryIterator (vst3Folder(), false, "*", juce::File::findFilesAndDirectories))
            names.add (entry.getFile().getFileName());
        EXPECT_EQ (names, juce::StringArray ({ "Varnix.vst3" }));
        EXPECT_EQ (
            device().getParentDirectory().getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"),
            1);
    }

    /** Every "*.vst3" file below the folder, as a Windows host's scan takes them. */
    static juce::StringArray vst3FilesBelow (const juce::File& folder)
    {
        juce::StringArray found;
        for (const auto& entry : juce::RangedDirectoryIterator (folder, true, "*.vst3", juce::File::findFiles))
            found.add (entry.getFile().getRelativePathFrom (folder));
        return found;
    }

    /** Whether the finish page shows the text box below its line: the restart request after
        a success, where it is otherwise the page's plain background. */
    static bool showsTextBelowTheLine (const juce::Image& finished)
    {
        for (int y = 84 + 116; y < 84 + 228; y += 2)
            for (int x = 20; x < 580; x += 2)
                if (finished.getPixelAt (x, y).getARGB() != 0xFF303030u)
                    return true;
        return false;
    }

    /** The rows of the area in which text is drawn on the background colour, as bands of
        consecutive rows (top, bottom exclusive). */
    static std::vector<juce::Range<int>> inkBands (const juce::Image& picture, juce::Rectangle<int> area,
                                                   juce::Colour background)
    {
        std::vector<juce::Range<int>> bands;
        for (int y = area.getY(); y < area.getBottom(); ++y)
        {
            // A row of text leaves gaps between its letters; a border drawn across the
            // whole area leaves none and is no text.
            int inked = 0;
            for (int x = area.getX(); x < area.getRight(); ++x)
                inked += std::abs (picture.getPixelAt (x, y).getBrightness() - background.getBrightness()) > 0.15f ? 1 : 0;
            if (inked == 0 || inked > area.getWidth() * 9 / 10)
                continue;
            if (!bands.empty() && bands.back().getEnd() == y)
                bands.back().setEnd (y + 1);
            else
                bands.push_back ({ y, y + 1 });
        }
        return bands;
    }

    /** The agreement's box (x 12, y 50 of the page, 1 pixel of border) shows its heading
        whole: empty rows below the border, then the heading's letters (at least 7 rows of
        capitals), then the empty line that follows it in the text. */
    static bool agreementStartsWithItsWholeHeading (const juce::Image& content)
    {
        const int top = 84 + 50 + 1;
        const auto bands = inkBands (content, { 20, top, 540, 60 }, juce::Colour (0xFF404040u));
        return bands.size() >= 2 && bands[0].getStart() >= top + 2 && bands[0].getLength() >= 7 &&
               bands[1].getStart() - bands[0].getEnd() >= 12;
    }

    /** The paragraphs the finish page's text box shows: groups of text lines set apart by
        an empty line. 0 without the box. */
    static int paragraphsBelowTheLine (const juce::Image& finished)
    {
        if (!showsTextBelowTheLine (finished))
            return 0;
        const auto bands = inkBands (finished, { 20, 84 + 114, 540, 232 }, juce::Colour (0xFF404040u));
        int paragraphs = bands.empty() ? 0 : 1;
        for (std::size_t i = 1; i < bands.size(); ++i)
            if (bands[i].getStart() - bands[i - 1].getEnd() >= 12)
                ++paragraphs;
        return paragraphs;
    }

    /** The system's removals at its next start (PendingFileRenameOperations), each as the
        file of this machine it names, read from the prefix's registry file as Wine left it
        (with no Wine process running): a Wine program started to ask would start the prefix
        anew, which carries out the removals first, as a Windows start does. */
    static juce::Array<juce::File> removalsAtRestart()
    {
        const auto lines = juce::StringArray::fromLines (
            juce::File (VARNIX_WINE_PREFIX).getChildFile ("system.reg").loadFileAsString());
        juce::String value;
        bool inKey = false;
        for (int i = 0; i < lines.size(); ++i)
        {
            if (lines[i].startsWith ("["))
                inKey = lines[i].startsWithIgnoreCase ("[System\\\\CurrentControlSet\\\\Control\\\\Session Manager]");
            else if (inKey && lines[i].startsWith ("\"PendingFileRenameOperations\"="))
            {
                value = lines[i].fromFirstOccurrenceOf ("=", false, false);
                while (value.endsWithChar ('\\') && i + 1 < lines.size())
                    value = value.dropLastCharacters (1) + lines[++i].trim();
                break;
            }
        }

        // Wine writes the strings as text, str(7):"...", with \\ \" \0 and \xNNNN escapes, or
        // as UTF-16 bytes, hex(7):5c,00,...; each string ends in a zero, a pair of them per
        // operation: the source, and the destination (empty for a removal).
        juce::StringArray strings;
        juce::String current;
        const auto endString = [&]
        {
            strings.add (current);
            current.clear();
        };
        if (value.startsWith ("str(7):\""))
        {
            const auto text = value.substring (8).upToLastOccurrenceOf ("\"", false, false);
            for (int i = 0; i < text.length(); ++i)
            {
                if (text[i] != '\\' || i + 1 >= text.length())
                {
                    current += juce::String::charToString (text[i]);
                    continue;
                }
                const auto escaped = text[++i];
                if (escaped == '0')
                    endString();
                else if (escaped == 'x')
                {
                    int digits = 0;
                    while (digits < 4 && i + 1 < text.length() && juce::CharacterFunctions::getHexDigitValue (text[i + 1]) >= 0)
                        ++digits, ++i;
                    current += juce::String::charToString ((juce::juce_wchar) text.substring (i - digits + 1, i + 1).getHexValue32());
                }
                else
                    current += juce::String::charToString (escaped);
            }
        }
        else if (value.startsWith ("hex(7):"))
        {
            const auto bytes = juce::StringArray::fromTokens (value.substring (7), ",", "");
            for (int i = 0; i + 1 < bytes.size(); i += 2)
            {
                const auto unit = (juce::juce_wchar) (bytes[i].getHexValue32() | (bytes[i + 1].getHexValue32() << 8));
                if (unit == 0)
                    endString();
                else
                    current += juce::String::charToString (unit);
            }
        }

        juce::Array<juce::File> files;
        for (int i = 0; i + 1 < strings.size(); i += 2)
        {
            auto source = strings[i];
            if (source.startsWith ("\\??\\"))
                source = source.substring (4);
            if (strings[i + 1].isEmpty() && source.startsWithIgnoreCase ("C:\\"))
                files.add (winetest::wineDriveC().getChildFile (source.substring (3).replaceCharacter ('\\', '/')));
        }
        return files;
    }

    static juce::String removalsAtRestartText()
    {
        juce::StringArray names;
        for (const auto& file : removalsAtRestart())
            names.add (file.getFullPathName());
        return names.joinIntoString ("\n");
    }

    juce::Image lastFinished;
    const juce::Rectangle<int> desktopArea { 0, 0, 1280, 1024 };
    const juce::Rectangle<int> pageArea { 0, 84, 600, 360 };
    juce::File user;
    juce::ChildProcess process;
    Display* display = nullptr;
    juce::Point<int> content;
};
} // namespace

TEST_F (WindowsInstaller, InstallsThroughItsPagesIntoThePrefixThenUpgradesOverIt)
{
    prepareUserLibrary();

    // File times on drive C: are this machine's, to the second.
    installThroughThePages ("install", juce::Time::getCurrentTime() - juce::RelativeTime::seconds (2));
    if (HasFatalFailure())
        return;
    checkInstalled();

    // The upgrade over an older install: the bundle's library and the guide differ from the
    // payload's, a file of the older bundle is gone from the new one.
    juce::MemoryBlock payloadLibrary;
    ASSERT_TRUE (library().loadFileAsData (payloadLibrary));
    ASSERT_TRUE (library().replaceWithText ("an older build"));
    ASSERT_TRUE (guide().replaceWithText ("an older guide"));
    const auto leftover = vst3Folder().getChildFile ("Varnix.vst3/Contents/Resources/older.txt");
    ASSERT_TRUE (leftover.getParentDirectory().createDirectory().wasOk());
    ASSERT_TRUE (leftover.replaceWithText ("older"));
    juce::Thread::sleep (2000);

    installThroughThePages ("upgrade", juce::Time::getCurrentTime() - juce::RelativeTime::seconds (1));
    if (HasFatalFailure())
        return;
    checkInstalled();
    juce::MemoryBlock upgradedLibrary;
    ASSERT_TRUE (library().loadFileAsData (upgradedLibrary));
    EXPECT_TRUE (upgradedLibrary == payloadLibrary)
        << "the upgrade did not put the payload's bundle in place";
    EXPECT_FALSE (leftover.exists()) << "the older bundle's file stayed";
}

namespace
{
/** The Windows host with the installed plug-in loaded, playing in real time for 150 s;
    what it prints is collected. */
class RunningHost
{
public:
    RunningHost (const juce::File& bundleFolder, const juce::File& libraryToLoad) : library (libraryToLoad)
    {
        auto command = winetest::wineCommand (VARNIX_WINDOWS_HOST);
        // Long enough for an upgrade through the pages; it then ends by itself (killing the
        // wrapper leaves Wine's process and the output pipe behind).
        command.addArray ({ winetest::windowsPath (bundleFolder), "--realtime", "--sample-rate", "48000", "--samples",
                            juce::String (48000 * 150) });
        started = process.start (command, juce::ChildProcess::wantStdOut);
        if (started)
            reader = std::thread ([this]
                                  {
                                      char buffer[512];
                                      for (;;)
                                      {
                                          const auto count = process.readProcessOutput (buffer, sizeof (buffer));
                                          if (count <= 0)
                                              break;
                                          const std::lock_guard<std::mutex> lock (outputLock);
                                          output += juce::String::fromUTF8 (buffer, count);
                                      }
                                  });
    }

    ~RunningHost() { stop(); }

    /** Whether a process of this machine has the library mapped, as Wine maps a DLL it
        loads (its memory maps name the file). */
    bool hasLoadedThePlugIn() const
    {
        for (const auto& entry : juce::RangedDirectoryIterator (juce::File ("/proc"), false, "*", juce::File::findDirectories))
            if (entry.getFile().getFileName().containsOnly ("0123456789") &&
                entry.getFile().getChildFile ("maps").loadFileAsString().contains (library.getFullPathName()))
                return true;
        return false;
    }

    void stop()
    {
        if (process.isRunning())
            process.kill();
        if (reader.joinable())
            reader.join();
    }

    bool started = false;

private:
    juce::File library;
    juce::ChildProcess process;
    std::thread reader;
    std::mutex outputLock;
    juce::String output;
};
} // namespace

TEST_F (WindowsInstaller, AnUpgradeWhileAHostHasThePlugInLoadedLeavesOneAndAsksToRestartTheHost)
{
    const auto workFolder = winetest::wineDriveC().getChildFile ("ProgramData/Morvelquintas/Varnix/Installing");
    (void)workFolder.deleteRecursively();
    prepareUserLibrary();
    installThroughThePages ("held-1-install", juce::Time::getCurrentTime() - juce::RelativeTime::seconds (2));
    if (HasFatalFailure())
        return;
    EXPECT_FALSE (showsTextBelowTheLine (lastFinished));

    // A host has the installed plug-in loaded while the user installs again.
    {
        RunningHost host (vst3Folder().getChildFile ("Varnix.vst3"), library());
        ASSERT_TRUE (host.started);
        ASSERT_TRUE (waitFor ([&] { return host.hasLoadedThePlugIn(); }, 120000)) << "the host did not load the plug-in";
        juce::Thread::sleep (1000);

        installThroughThePages ("held-2-upgrade", juce::Time::getCurrentTime() - juce::RelativeTime::seconds (1));
        if (HasFatalFailure())
            return;
        checkInstalled();

        // Exactly one "*.vst3" file where hosts look: the new library. The old one, which the
        // host still has, waits outside the VST3 folder, and the finish page asks to restart it.
        EXPECT_EQ (vst3FilesBelow (vst3Folder()),
                   juce::StringArray ({ "Varnix.vst3" + juce::String (juce::File::getSeparatorString()) + "Contents" +
                                        juce::File::getSeparatorString() + "x86_64-win" +
                                        juce::File::getSeparatorString() + "Varnix.vst3" }));
        EXPECT_EQ (vst3FilesBelow (workFolder).size(), 1) << "the old library is not set aside";
        EXPECT_TRUE (showsTextBelowTheLine (lastFinished)) << "the finish page does not ask to restart the host";

        // What the host holds is left to the system's next start, each entry once.
        juce::StringArray listed;
        for (const auto& file : removalsAtRestart())
            if (file.isAChildOf (workFolder))
            {
                EXPECT_TRUE (file.exists()) << file.getFullPathName();
                listed.add (file.getFullPathName());
            }
        EXPECT_FALSE (listed.isEmpty()) << "nothing of the held bundle is left to the system's next start: "
                                        << removalsAtRestartText();
        auto once = listed;
        once.removeDuplicates (false);
        EXPECT_EQ (once, listed);
        // At the next start every entry of it goes, each folder after what is in it.
        for (const auto& setAside : workFolder.findChildFiles (juce::File::findDirectories, false, ".Varnix.vst3.replaced-*"))
            EXPECT_EQ (platformtest::leftAfterTheNextStart (listed, setAside), juce::StringArray())
                << removalsAtRestartText();
        host.stop();
    }
    winetest::waitForWine();

    // With the host closed, the next install clears the old library away.
    installThroughThePages ("held-3-after", juce::Time::getCurrentTime() - juce::RelativeTime::seconds (1));
    if (HasFatalFailure())
        return;
    checkInstalled();
    EXPECT_FALSE (showsTextBelowTheLine (lastFinished));
    EXPECT_EQ (vst3FilesBelow (vst3Folder()).size(), 1);
    EXPECT_TRUE (vst3FilesBelow (workFolder).isEmpty());

    // What the system is still to remove of the installer's names an old bundle set aside under
    // a name of one install's own, which no later install uses.
    for (const auto& file : removalsAtRestart())
        if (file.isAChildOf (workFolder))
            EXPECT_TRUE (file.getRelativePathFrom (workFolder).startsWith (".Varnix.vst3.replaced-"))
                << file.getFullPathName();
}

TEST_F (WindowsInstaller, AnUpgradeWithALinkInTheOldBundleSaysNothingOfAHeldPlugIn)
{
    const auto workFolder = winetest::wineDriveC().getChildFile ("ProgramData/Morvelquintas/Varnix/Installing");
    (void)workFolder.deleteRecursively();
    const auto elsewhere = winetest::wineDriveC().getChildFile ("elsewhere");
    (void)elsewhere.deleteRecursively();
    const auto theirs = elsewhere.getChildFile ("Contents/x86_64-win/Varnix.vst3");
    ASSERT_TRUE (theirs.getParentDirectory().createDirectory().wasOk());
    ASSERT_TRUE (theirs.replaceWithText ("someone else's"));

    prepareUserLibrary();
    installThroughThePages ("link-1-install", juce::Time::getCurrentTime() - juce::RelativeTime::seconds (2));
    if (HasFatalFailure())
        return;

    // A link inside the installed bundle, as a user's tools leave one (a Unix link, which
    // Wine's own calls follow).
    const auto link = vst3Folder().getChildFile ("Varnix.vst3/Contents/Resources/linked");
    ASSERT_TRUE (link.getParentDirectory().createDirectory().wasOk());
    ASSERT_EQ (::symlink (elsewhere.getFullPathName().toRawUTF8(), link.getFullPathName().toRawUTF8()), 0);

    installThroughThePages ("link-2-upgrade", juce::Time::getCurrentTime() - juce::RelativeTime::seconds (1));
    if (HasFatalFailure())
        return;
    checkInstalled();

    // No host runs: the finish page says what stays and why, in one paragraph, and asks
    // nobody to restart anything; nothing is left to the system's next start.
    EXPECT_EQ (paragraphsBelowTheLine (lastFinished), 1) << "the finish page says more than what the link left";
    EXPECT_EQ (theirs.loadFileAsString(), "someone else's");
    for (const auto& file : removalsAtRestart())
        EXPECT_FALSE (file.isAChildOf (workFolder)) << file.getFullPathName();

    (void)workFolder.deleteRecursively();
    (void)elsewhere.deleteRecursively();
}

namespace
{
/** A Windows process that holds an entry open without sharing, as another program can
    (varnix_hold_entry.exe): for the time given, or until the test lets it go. What it says
    is read as it comes (read(2) on the pipe), so that "held" is seen while the entry is
    held: a buffered read (the framework's ChildProcess reads through fread) waits for a
    full buffer or the process's end, and would report "held" only once the entry is free
    again. */
class HeldEntry
{
public:
    /** Holds the entry (a path on drive C:) for `milliseconds`, or until release(). */
    HeldEntry (const juce::File& entry, int milliseconds)
        : releaseFile (juce::File::getSpecialLocation (juce::File::tempDirectory)
                           .getChildFile ("varnix-release-" + juce::Uuid().toString()))
    {
        const auto relative = entry.getRelativePathFrom (winetest::wineDriveC()).replaceCharacter ('/', '\\');
        auto command = winetest::wineCommand (VARNIX_WINDOWS_HOLD_ENTRY);
        command.addArray ({ "C:\\" + relative, juce::String (milliseconds), winetest::windowsPath (releaseFile) });

        int pipeEnds[2];
        if (::pipe (pipeEnds) != 0)
            return;
        std::vector<std::string> arguments;
        for (const auto& argument : command)
            arguments.push_back (argument.toStdString());
        std::vector<char*> argv;
        for (auto& argument : arguments)
            argv.push_back (argument.data());
        argv.push_back (nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init (&actions);
        posix_spawn_file_actions_addclose (&actions, pipeEnds[0]);
        posix_spawn_file_actions_adddup2 (&actions, pipeEnds[1], STDOUT_FILENO);
        posix_spawn_file_actions_adddup2 (&actions, pipeEnds[1], STDERR_FILENO);
        posix_spawn_file_actions_addclose (&actions, pipeEnds[1]);
        started = ::posix_spawnp (&child, argv[0], &actions, nullptr, argv.data(), environ) == 0;
        posix_spawn_file_actions_destroy (&actions);
        ::close (pipeEnds[1]);
        if (!started)
        {
            ::close (pipeEnds[0]);
            return;
        }
        reader = std::thread ([this, fd = pipeEnds[0]]
                              {
                                  char buffer[256];
                                  for (;;)
                                  {
                                      const auto count = ::read (fd, buffer, sizeof (buffer));
                                      if (count < 0 && errno == EINTR)
                                          continue;
                                      if (count <= 0)
                                          break;
                                      const std::lock_guard<std::mutex> lock (outputLock);
                                      output += juce::String::fromUTF8 (buffer, static_cast<int> (count));
                                  }
                                  ::close (fd);
                              });
    }

    ~HeldEntry()
    {
        release();
        if (reader.joinable())
            reader.join();
        if (started)
            (void)::waitpid (child, nullptr, 0);
        (void)releaseFile.deleteFile();
    }

    /** Whether the process says it holds the entry (or held it and let go). */
    bool holds()
    {
        const std::lock_guard<std::mutex> lock (outputLock);
        return output.contains ("held");
    }

    bool released()
    {
        const std::lock_guard<std::mutex> lock (outputLock);
        return output.contains ("released");
    }

    juce::String said()
    {
        const std::lock_guard<std::mutex> lock (outputLock);
        return output;
    }

    /** Lets the entry go now; the process ends by itself (killing Wine's wrapper would leave
        the Windows process and the output pipe behind). */
    void release() { (void)releaseFile.replaceWithText ("release"); }

    bool started = false;

private:
    juce::File releaseFile;
    pid_t child = 0;
    std::thread reader;
    std::mutex outputLock;
    juce::String output;
};

/** The installer on Wine's desktop for the system's close request on its pages. */
class WindowsInstallerCloseRequest : public WindowsInstaller
{
protected:
    /** The keys go to the window under the pointer, as the X server starts: the focus a Wine
        desktop that has gone had taken would else have gone back to the screen's root, where no
        key reaches a later desktop. The pointer rests on the installer's header, as a hand
        leaves it over the window it works in (with the desktop focused, X gives the keys to
        the window under the pointer): nothing of the window is clicked. */
    void pressKeys (std::initializer_list<KeySym> keys)
    {
        XTestFakeMotionEvent (display, -1, content.x + 300, content.y + 40, CurrentTime);
        XSetInputFocus (display, PointerRoot, RevertToPointerRoot, CurrentTime);
        for (const auto key : keys)
            XTestFakeKeyEvent (display, XKeysymToKeycode (display, key), True, CurrentTime);
        for (auto key = std::rbegin (keys); key != std::rend (keys); ++key)
            XTestFakeKeyEvent (display, XKeysymToKeycode (display, *key), False, CurrentTime);
        XFlush (display);
    }

    bool installerShown() { return grabContent().getPixelAt (300, 2).getARGB() == 0xFF262626u; }

    /** Where the question box stands: the middle of the screen, over the window. */
    juce::Rectangle<int> middle() const
    {
        return { desktopArea.getCentreX() - 120, desktopArea.getCentreY() - 40, 240, 80 };
    }

    /** Whether the screen shows a box that was not there before: where the question box stands
        in the middle, over the window, or anywhere beside the installer's window (Wine puts a
        later one in the desktop's corner). */
    bool boxCameOrWent (const juce::Image& before, const juce::Image& after) const
    {
        if (!sameArea (before, after, middle()))
            return true;
        const juce::Rectangle<int> window (content.x - 8, content.y - 30, 616, 518);
        for (const auto& beside : { desktopArea.withBottom (window.getY()), desktopArea.withTop (window.getBottom()),
                                    desktopArea.withRight (window.getX()), desktopArea.withLeft (window.getRight()) })
            if (!beside.isEmpty() && !sameArea (before, after, beside))
                return true;
        return false;
    }

    /** Alt+F4 once, with no click before it: what the screen shows then, once a box came or
        the installer ended; `changed` says whether either happened. */
    juce::Image closeByAltF4 (const juce::String& name, bool& changed)
    {
        const auto before = grabScreen (display, desktopArea);
        juce::Image after;
        pressKeys ({ XK_Alt_L, XK_F4 });
        changed = waitFor (
            [&]
            {
                after = grabScreen (display, desktopArea);
                return boxCameOrWent (before, after) || !installerShown();
            },
            30000);
        savePicture (after, "close-" + name);
        return after;
    }

    /** "No" (Tab from "Yes", the box's default button, then Return): the question goes, the
        page stays. */
    bool answerNo (const juce::Image& asked)
    {
        pressKeys ({ XK_Tab });
        pressKeys ({ XK_Return });
        return waitFor ([&] { return boxCameOrWent (asked, grabScreen (display, desktopArea)); }, 30000);
    }

    /** The result page's line: green after a success, red after a failure. */
    static bool showsResultLine (const juce::Image& content, juce::uint32 colour)
    {
        for (int y = 84 + 70; y < 84 + 92; ++y)
            for (int x = 100; x < 500; ++x)
                if (content.getPixelAt (x, y).getARGB() == colour)
                    return true;
        return false;
    }

    bool waitForFailureLine (juce::Image& failed)
    {
        return waitFor (
            [&]
            {
                failed = grabContent();
                return showsResultLine (failed, 0xFFFF5252u);
            },
            120000);
    }

    /** The pointer over Cancel (Finish) until the button shows it (its face in the colour for
        the pointer over it): once it does, the window has handled everything that was queued
        for it before. */
    bool pointerSeenOnCancel()
    {
        const auto point = content + juce::Point<int> (552, 462);
        XTestFakeMotionEvent (display, -1, point.x - 1, point.y, CurrentTime);
        XTestFakeMotionEvent (display, -1, point.x, point.y, CurrentTime);
        XFlush (display);
        return waitFor ([&] { return grabContent().getPixelAt (516, 455).getARGB() == 0xFF4B4B4Bu; }, 30000);
    }

    /** Where Wine draws the window's close box: the right end of its caption, above the
        content. */
    juce::Point<int> closeBox() const { return content + juce::Point<int> (600 - 10, -12); }

    /** The work folder's staging folder, which the job makes before it replaces anything. */
    juce::File stagingFolder() const
    {
        return winetest::wineDriveC().getChildFile ("ProgramData/Morvelquintas/Varnix/Installing/.Varnix.vst3.installing");
    }
};
} // namespace

TEST_F (WindowsInstallerCloseRequest, AltF4OnAPageJustShownAsksTheQuitQuestionOrQuitsAfterASuccess)
{
    prepareUserLibrary();
    installThroughThePages ("altf4-0-install", juce::Time::getCurrentTime() - juce::RelativeTime::seconds (2));
    if (HasFatalFailure())
        return;

    // The window just opened, nothing clicked: Alt+F4 asks; "No" keeps the page.
    startOnWinesDesktop();
    if (HasFatalFailure())
        return;

    bool changed = false;
    auto asked = closeByAltF4 ("1-agreement", changed);
    ASSERT_TRUE (changed) << "Alt+F4 did nothing in the window just opened";
    ASSERT_TRUE (installerShown()) << "Alt+F4 ended the installer without asking";
    ASSERT_TRUE (answerNo (asked)) << "the question stayed after \"No\"";

    // Right after Next.
    juce::Image options;
    ASSERT_TRUE (clickForNextPage ({ 448, 462 }, grabContent(), options)) << "Next did not lead to the options";
    asked = closeByAltF4 ("2-options", changed);
    ASSERT_TRUE (changed) << "Alt+F4 did nothing right after Next";
    ASSERT_TRUE (installerShown()) << "Alt+F4 ended the installer without asking";
    ASSERT_TRUE (answerNo (asked));

    // Right after a failure: the User Library the options page found is gone by the time
    // Install is pressed.
    const auto away = userLibrary().getSiblingFile ("User Library (moved)");
    ASSERT_TRUE (userLibrary().moveFileTo (away));
    juce::Image failed;
    ASSERT_TRUE (clickForNextPage ({ 448, 462 }, options, failed)) << "Install did not start";
    ASSERT_TRUE (waitForFailureLine (failed)) << "no failure line without the User Library";
    savePicture (failed, "close-3-failed");
    asked = closeByAltF4 ("3-failed", changed);
    ASSERT_TRUE (changed) << "Alt+F4 did nothing after a failure";
    ASSERT_TRUE (installerShown()) << "Alt+F4 ended the installer without asking";
    ASSERT_TRUE (answerNo (asked));
    ASSERT_TRUE (away.moveFileTo (userLibrary()));

    // Back, Install again, and on the finish page Alt+F4 quits without a question.
    juce::Image again, finished;
    ASSERT_TRUE (clickForNextPage ({ 360, 462 }, failed, again)) << "Back did not lead to the options";
    ASSERT_TRUE (clickForNextPage ({ 448, 462 }, again, finished)) << "Install did not start";
    ASSERT_TRUE (waitForSuccessLine (finished)) << "no success line";
    closeByAltF4 ("4-finished", changed);
    ASSERT_TRUE (waitFor ([&] { return !installerShown(); }, 30000)) << "Alt+F4 did not end the finished installer";
    winetest::waitForWine();
    checkInstalled();
}

TEST_F (WindowsInstallerCloseRequest, TheCloseBoxClickedDuringAnInstallLeavesTheResultPageShown)
{
    prepareUserLibrary();
    installThroughThePages ("busy-0-install", juce::Time::getCurrentTime() - juce::RelativeTime::seconds (2));
    if (HasFatalFailure())
        return;

    startOnWinesDesktop();
    if (HasFatalFailure())
        return;
    juce::Image options;
    ASSERT_TRUE (clickForNextPage ({ 448, 462 }, grabContent(), options)) << "Next did not lead to the options";

    // The installed bundle's folder held by another program until the close box has been
    // clicked: the job cannot replace it meanwhile (it tries its move again, about 2 s in
    // all, before it gives up), so the click comes while the install runs, whatever the
    // machine's load. The close box clicked once the install has started, before any
    // result shows.
    (void)stagingFolder().deleteRecursively();
    HeldEntry held (vst3Folder().getChildFile ("Varnix.vst3"), 60000);
    ASSERT_TRUE (held.started);
    ASSERT_TRUE (waitFor ([&] { return held.holds(); })) << "the bundle's folder could not be held";
    click ({ 448, 462 }); // Install
    ASSERT_TRUE (waitFor ([&] { return stagingFolder().exists(); }, 60000)) << "the install did not start";
    const auto duringInstall = grabContent();
    ASSERT_FALSE (showsResultLine (duringInstall, 0xFF52FF67u) || showsResultLine (duringInstall, 0xFFFF5252u))
        << "the install ended before the close box was clicked";
    varnix::installer::test::clickAt (display, closeBox(), 50, 50);
    held.release();

    // The result page comes, and stays: once the window has handled what was queued for it
    // (the pointer seen on Cancel or Finish), the installer runs, on its result page, with no
    // question asked.
    juce::Image result;
    ASSERT_TRUE (waitFor (
        [&]
        {
            result = grabContent();
            return showsResultLine (result, 0xFF52FF67u) || showsResultLine (result, 0xFFFF5252u);
        },
        120000))
        << "no result page";
    ASSERT_TRUE (pointerSeenOnCancel()) << "the window does not take the pointer after the install";
    const auto after = grabScreen (display, desktopArea);
    savePicture (after, "busy-1-result");
    EXPECT_TRUE (installerShown()) << "the close box clicked during the install ended the installer";
    EXPECT_TRUE (process.isRunning());
    EXPECT_TRUE (showsResultLine (grabContent(), 0xFF52FF67u) || showsResultLine (grabContent(), 0xFFFF5252u));
    RecordProperty ("installSucceeded", showsResultLine (result, 0xFF52FF67u) ? "yes" : "no");

    // A close request now is answered as before: the finished installer quits, a failed one
    // asks. The hand's second click lands a few pixels beside its first: two clicks on one
    // spot within the system's double-click time are one double click to the system (the
    // first one, dropped at the install's end, counts), and Wine's frame ignores a double
    // click on the close box.
    const bool succeeded = showsResultLine (grabContent(), 0xFF52FF67u);
    varnix::installer::test::clickAt (display, closeBox() - juce::Point<int> (4, 0), 50, 50);
    if (succeeded)
    {
        const bool ended = waitFor ([&] { return !installerShown(); }, 30000);
        savePicture (grabScreen (display, desktopArea), "busy-2-closed");
        ASSERT_TRUE (ended) << "the close box did not end the finished installer";
    }
    else
    {
        ASSERT_TRUE (waitFor ([&] { return boxCameOrWent (after, grabScreen (display, desktopArea)); }, 30000))
            << "the close box asked nothing after the failed install";
        pressKeys ({ XK_Return }); // "Yes"
        ASSERT_TRUE (waitFor ([&] { return !installerShown(); }, 30000));
    }
    winetest::waitForWine();
}
