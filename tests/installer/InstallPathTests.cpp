/*
 * Checks how the installer judges and derives the folders it works with. The plain tests compare
 * path text that nothing here creates on disk, while the fixture tests make real folders, since
 * there the answer also depends on what exists. A chosen path is first cut back to its User
 * Library root, and such a root is what the validity check and the device folder creation are
 * given.
 */
#include "installer/InstallerTestSupport.h"

#include "installer/engine/InstallEngine.h"

using namespace varnix::installer;
using namespace varnix::installer::test;

TEST (InstallPaths, Vst3FolderIsCheckedByNameOnly)
{
    // The letters "vst3" count anywhere in the folder's name and in either case, so
    // "MyVst3Plugins" passes although no component is exactly "VST3".
    EXPECT_TRUE (isValidVst3Path ("/home/u/MyVst3Plugins")); // need not exist
    EXPECT_TRUE (isValidVst3Path ("/home/u/.VST3"));
    EXPECT_FALSE (isValidVst3Path ("/home/u/Plugins"));
    EXPECT_FALSE (isValidVst3Path (""));
}

TEST (InstallPaths, UserLibraryRootOfAChosenPath)
{
    struct Row
    {
        const char* path;
        const char* root;
    };
    // Only a component that is "User Library" as a whole, in any case, ends the root. What follows
    // it is cut, a trailing separator too, and the case typed is kept: ".../user library/Presets"
    // gives ".../user library".
    const Row rows[] = {
        { "/home/u/Music/Ableton/User Library/Presets/MIDI Effects", "/home/u/Music/Ableton/User Library" },
        { "/home/u/Music/Ableton/User Library", "/home/u/Music/Ableton/User Library" },
        { "/home/u/Music/Ableton/User Library/", "/home/u/Music/Ableton/User Library" },
        { "/home/u/Music/Ableton/user library/Presets", "/home/u/Music/Ableton/user library" },
        // The words, but no component of that name: unchanged, never looping at the root.
        { "/data/Music/User Library Backup/Set", "/data/Music/User Library Backup/Set" },
        { "User Library Backup", "User Library Backup" },
        { "/User Library", "/User Library" },
        { "/home/u/Music", "/home/u/Music" },
        { "", "" },
    };

    for (const auto& row : rows)
        EXPECT_EQ (findUserLibraryRoot (row.path), juce::String (row.root)) << row.path;

    // A path typed with the other separator: '/' is one on Windows too.
    const Row typed[] = {
#if JUCE_WINDOWS
        { "C:/Users/Zo\xc3\xab/Documents/Ableton/User Library/Presets", "C:\\Users\\Zo\xc3\xab\\Documents\\Ableton\\User Library" },
        { "C:\\Users\\u/Documents\\Ableton/User Library/", "C:\\Users\\u\\Documents\\Ableton\\User Library" },
#else
        // On Linux '\\' is a character of a name, never a separator.
        { "/home/u/Ableton\\User Library", "/home/u/Ableton\\User Library" },
        { "/home/u/Ableton/User Library\\Presets", "/home/u/Ableton/User Library\\Presets" },
#endif
    };
    // The "\xc3\xab" in a row is UTF-8, while juce::String expects plain ASCII from a bare char
    // pointer, so both sides go through CharPointer_UTF8.
    for (const auto& row : typed)
        EXPECT_EQ (findUserLibraryRoot (juce::CharPointer_UTF8 (row.path)), juce::String (juce::CharPointer_UTF8 (row.root)))
            << row.path;
}

// Empty on purpose: TEST_F takes the suite name from the fixture class.
class InstallPathFolderTest : public InstallRootTest
{
};

TEST_F (InstallPathFolderTest, UserLibraryMustExistAndBeNamedSo)
{
    const auto library = makeUserLibrary();
    const auto lowerCase = makeUserLibrary ("user library");
    // A real folder, so its rejection below can come only from its name.
    const auto backup = makeUserLibrary ("User Library Backup");

    EXPECT_TRUE (isValidUserLibraryPath (library.getFullPathName()));
    EXPECT_TRUE (isValidUserLibraryPath (lowerCase.getFullPathName()));
    EXPECT_FALSE (isValidUserLibraryPath (backup.getFullPathName()));
    EXPECT_FALSE (isValidUserLibraryPath (library.getChildFile ("Presets").getFullPathName())); // missing
    // The reverse case: the last component is named right, but nothing here makes the folder.
    EXPECT_FALSE (isValidUserLibraryPath (root.getChildFile ("elsewhere/User Library").getFullPathName()));
    EXPECT_FALSE (isValidUserLibraryPath (""));
    EXPECT_FALSE (isValidUserLibraryPath ("User Library")); // not a full path

    // The chosen words-only folder comes back unchanged and then fails the check.
    EXPECT_FALSE (isValidUserLibraryPath (findUserLibraryRoot (backup.getChildFile ("Set").getFullPathName())));
}

TEST_F (InstallPathFolderTest, DataPathIsTheFolderOfItsLocation)
{
    InstallInfo info;
    initInstallDefaults (info);

    const auto user = appData.getChildFile ("Morvelquintas/Varnix").getFullPathName();
    const auto common = commonData.getChildFile ("Morvelquintas/Varnix").getFullPathName();

    EXPECT_EQ (info.dataPath, user);
    EXPECT_TRUE (isDefaultDataPath (user, userLocation));
    // Case is ignored on every platform, Linux included.
    EXPECT_TRUE (isDefaultDataPath (user.toUpperCase(), userLocation));
    EXPECT_FALSE (isDefaultDataPath (user, commonLocation));
    EXPECT_TRUE (isDefaultDataPath (common, commonLocation));
    EXPECT_TRUE (isDefaultDataPath (common, 7)); // any other id is the common location
    // The whole path has to match; starting with the default folder is not enough.
    EXPECT_FALSE (isDefaultDataPath (user + "/sub", userLocation));
}

TEST_F (InstallPathFolderTest, DeviceFolderIsMadeBelowTheUserLibrary)
{
    const auto library = makeUserLibrary();
    EXPECT_TRUE (createMaxDeviceFolder (library.getFullPathName()));
    EXPECT_TRUE (library.getChildFile ("Presets/MIDI Effects/Max MIDI Effect").isDirectory());

    // A file where the folder belongs.
    const auto other = makeUserLibrary ("Other/User Library");
    // Asserted, because without this file in the way the refusal expected next would prove
    // nothing.
    ASSERT_TRUE (other.getChildFile ("Presets").replaceWithText ("in the way"));
    EXPECT_FALSE (createMaxDeviceFolder (other.getFullPathName()));
}
