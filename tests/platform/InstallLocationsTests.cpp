/*
 * Checks where shared data, VST3 plug-ins and documents are placed, and how a read-only file is
 * recognised. The folder tests read the system's answer first or clear back to it, then redirect
 * it and compare the text returned. Overrides are process-wide state with no fixture to reset
 * them, so each test clears the ones it sets.
 */
#include "platform/InstallLocations.h"

#include "PlatformTestSupport.h"

#include <gtest/gtest.h>

namespace
{
/** Where the hosts look for VST3 plug-ins on this system. */
juce::File systemVst3Folder()
{
#if JUCE_WINDOWS
    // VST3 in the common program files folder of a 64-bit program, as the system names it
    // to every program (Program Files \ Common Files).
    return juce::File (platform::getEnvironmentVariable ("CommonProgramFiles")).getChildFile ("VST3");
#else
    return juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".vst3");
#endif
}
} // namespace

TEST (InstallLocations, CommonDataFolderFollowsOverrideThenVariableThenSystem)
{
    const platform::ScopedEnvironmentVariable noRoot (platform::commonDataRootVariable);
    const platformtest::TempFolder root;
    platform::clearCommonApplicationDataOverride();
    // Read while neither the override nor the variable redirects the folder, so this is the
    // system's own answer.
    const auto system = platform::getCommonApplicationDataFolder();
    EXPECT_EQ (system, juce::File::getSpecialLocation (juce::File::commonApplicationDataDirectory).getFullPathName());
#if JUCE_WINDOWS
    EXPECT_TRUE (system.equalsIgnoreCase (juce::File (platform::getEnvironmentVariable ("ProgramData")).getFullPathName()))
        << system;
#endif

    platform::setEnvironmentVariable (platform::commonDataRootVariable, root.get().getFullPathName());
    EXPECT_EQ (platform::getCommonApplicationDataFolder(), root.get().getFullPathName());

    const auto other = root.get().getChildFile ("other").getFullPathName();
    platform::setCommonApplicationDataOverride (other);
    EXPECT_EQ (platform::getCommonApplicationDataFolder(), other);
    // An empty override still counts as set: the result is an empty string, although the variable
    // names a usable root at this point.
    platform::setCommonApplicationDataOverride ({}); // a system that cannot name it
    EXPECT_EQ (platform::getCommonApplicationDataFolder(), juce::String());

    // The variable has kept its value throughout, so clearing the override uncovers root again
    // rather than the system folder.
    platform::clearCommonApplicationDataOverride();
    EXPECT_EQ (platform::getCommonApplicationDataFolder(), root.get().getFullPathName());
}

TEST (InstallLocations, Vst3AndDocumentsFoldersAreTheSystemsUnlessOverridden)
{
    platform::clearVst3InstallFolderOverride();
    EXPECT_TRUE (platform::getVst3InstallFolder().equalsIgnoreCase (systemVst3Folder().getFullPathName()))
        << platform::getVst3InstallFolder();

    const platformtest::TempFolder root;
    // Neither x nor VST3 is created on disk; the override is expected back as the same text,
    // whether or not the folder exists.
    const auto vst3 = root.get().getChildFile ("x").getChildFile ("VST3").getFullPathName();
    platform::setVst3InstallFolderOverride (vst3);
    EXPECT_EQ (platform::getVst3InstallFolder(), vst3);
    platform::clearVst3InstallFolderOverride();

    const auto documents = root.get().getChildFile ("docs").getFullPathName();
    platform::setDocumentsFolderOverride (documents);
    EXPECT_EQ (platform::getDocumentsFolder(), documents);
    platform::clearDocumentsFolderOverride();
    // My Documents on Windows, which the framework asks the shell for as well.
    EXPECT_EQ (platform::getDocumentsFolder(),
               juce::File::getSpecialLocation (juce::File::userDocumentsDirectory).getFullPathName());
}

TEST (InstallLocations, ReadOnlyIsTheMarkNotTheProcessesRights)
{
    auto names = platformtest::nonAsciiNames();
    names.insert (names.begin(), "readonly");
    for (const auto& name : names)
    {
        // The name is used for the folder and for the file in it, so a non-ASCII name has to
        // survive in both parts of the path.
        const platformtest::TempFolder folder (name);
        const auto file = folder.get().getChildFile (name + ".txt");
        ASSERT_TRUE (file.replaceWithText ("x"));
        EXPECT_FALSE (platform::isMarkedReadOnly (file));

        ASSERT_TRUE (file.setReadOnly (true));
        EXPECT_TRUE (platform::isMarkedReadOnly (file)) << name; // also when running as root

        // The mark comes off before the round ends, when the TempFolder destructor deletes the
        // folder with this file in it.
        ASSERT_TRUE (file.setReadOnly (false));
        EXPECT_FALSE (platform::isMarkedReadOnly (file));
        EXPECT_FALSE (platform::isMarkedReadOnly (file.getSiblingFile ("not-there-" + juce::Uuid().toString())));
        EXPECT_FALSE (platform::isMarkedReadOnly (folder.get()));
    }
    // An empty File names no path and counts as not marked, like the missing sibling above.
    EXPECT_FALSE (platform::isMarkedReadOnly (juce::File()));
}
