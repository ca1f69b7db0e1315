/*
 * Checks how the per-user data, documents and temporary folders are chosen, and whose folders they
 * are when the desktop belongs to another user. For the data folder an override comes before the
 * environment variable, and the variable before the system's answer. These settings are shared by
 * the whole process, so the tests clear them before reading a default and again when done. The
 * fixture covers only the data folder's override and variable; the other settings are reset in the
 * tests themselves.
 */
#include "platform/SpecialFolders.h"

#include "platform/InstallLocations.h"

#include "PlatformTestSupport.h"

#include <gtest/gtest.h>

namespace
{
class DataRootTest : public ::testing::Test
{
protected:
    DataRootTest() { platform::clearUserApplicationDataOverride(); }
    ~DataRootTest() override { platform::clearUserApplicationDataOverride(); }

    // Declared before root and so destroyed after it: the temporary folder is deleted first, and
    // the guard on the variable ends last.
    platform::ScopedEnvironmentVariable noRoot { platform::dataRootVariable };
    platformtest::TempFolder root;
};
} // namespace

TEST_F (DataRootTest, DefaultsToTheUsersApplicationDataFolder)
{
    // The framework asks the same system call on Windows (the shell's application-data
    // folder) and names ~/.config on Linux.
    const auto folder = platform::getUserApplicationDataFolder();
    EXPECT_EQ (folder, juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory).getFullPathName());
    EXPECT_TRUE (juce::File::isAbsolutePath (folder)) << folder;
#if JUCE_WINDOWS
    // %APPDATA%, as the system hands it to every program.
    EXPECT_TRUE (folder.equalsIgnoreCase (juce::File (platform::getEnvironmentVariable ("APPDATA")).getFullPathName()))
        << folder;
#endif
}

TEST_F (DataRootTest, EnvironmentVariableRedirectsAndOverrideWins)
{
    const auto rootPath = root.get().getFullPathName();
    platform::setEnvironmentVariable (platform::dataRootVariable, rootPath);
    EXPECT_EQ (platform::getUserApplicationDataFolder(), rootPath);

    // A relative value is resolved against the current working directory: started in /work, the
    // expected result is /work/relative-root, so callers still get an absolute path.
    platform::setEnvironmentVariable (platform::dataRootVariable, "relative-root");
    EXPECT_EQ (platform::getUserApplicationDataFolder(),
               juce::File::getCurrentWorkingDirectory().getChildFile ("relative-root").getFullPathName());

    platform::setEnvironmentVariable (platform::dataRootVariable, ""); // set but empty: not a redirection
    EXPECT_EQ (platform::getUserApplicationDataFolder(),
               juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory).getFullPathName());

    // The variable is set to a usable root first, so that the empty result below can only come
    // from the empty override. An empty override is not skipped the way an empty variable is.
    platform::setEnvironmentVariable (platform::dataRootVariable, rootPath);
    platform::setUserApplicationDataOverride ({});
    EXPECT_EQ (platform::getUserApplicationDataFolder(), juce::String());
    const auto other = root.get().getChildFile ("other").getFullPathName();
    platform::setUserApplicationDataOverride (other);
    EXPECT_EQ (platform::getUserApplicationDataFolder(), other);

    platform::clearUserApplicationDataOverride();
    EXPECT_EQ (platform::getUserApplicationDataFolder(), rootPath);
}

TEST_F (DataRootTest, ARootWithAnyNameComesThroughWhole)
{
    for (const auto& name : platformtest::nonAsciiNames())
    {
        const auto folder = root.get().getChildFile (name);
        // The folder has to exist, because the last check in the loop asks whether the returned
        // path reaches a real directory, not just whether the text matches.
        ASSERT_TRUE (folder.createDirectory());
        platform::setEnvironmentVariable (platform::dataRootVariable, folder.getFullPathName());

        const auto named = platform::getUserApplicationDataFolder();
        EXPECT_EQ (named, folder.getFullPathName());
        EXPECT_TRUE (juce::File (named).isDirectory()) << named;
    }
}

TEST (TemporaryFolderTest, IsTheSystemTemporaryFolderUnlessOverridden)
{
    platform::clearTemporaryFolderOverride();
    const auto system = platform::getTemporaryFolder();
    EXPECT_EQ (system, juce::File::getSpecialLocation (juce::File::tempDirectory).getFullPathName());
    EXPECT_TRUE (juce::File (system).isDirectory()) << system;
    // The folder is expected without a trailing separator, as juce::File writes full paths.
    EXPECT_FALSE (system.endsWith (juce::File::getSeparatorString())) << system;

    const auto elsewhere = juce::File (system).getChildFile ("some").getChildFile ("where").getFullPathName();
    platform::setTemporaryFolderOverride (elsewhere);
    EXPECT_EQ (platform::getTemporaryFolder(), elsewhere);

    platform::clearTemporaryFolderOverride();
    EXPECT_EQ (platform::getTemporaryFolder(), system);
}

TEST_F (DataRootTest, PerUserFoldersAreTheDesktopOwnersOnlyWhereTheProgramAsksForThem)
{
    // The fixture does not clear these two overrides, and a leftover one would end up in the
    // baselines read below.
    platform::clearDocumentsFolderOverride();
    platform::clearDesktopOwnerFoldersOverride();
    // ownData and ownDocuments are the process's own folders only under this setting. The ASSERT
    // checks all come before the first change to shared state; one placed further down could
    // return early and skip the resets at the end.
    ASSERT_EQ (platform::getPerUserFoldersOwner(), platform::FolderUser::thisProcess); // a plug-in's default
    const auto ownData = platform::getUserApplicationDataFolder();
    const auto ownDocuments = platform::getDocumentsFolder();
    ASSERT_TRUE (juce::File::isAbsolutePath (ownData)) << ownData;
    ASSERT_TRUE (juce::File::isAbsolutePath (ownDocuments)) << ownDocuments;

    // The process runs as one user and another owns the desktop (an installer elevated
    // with an administrator's password), which a test can only play.
    const platform::UserFolders desktop { root.get().getChildFile ("Users/desk/AppData/Roaming").getFullPathName(),
                                          root.get().getChildFile ("Users/desk/Documents").getFullPathName() };
    // These folders are never created; only their paths are compared.
    platform::setDesktopOwnerFoldersOverride (desktop);

    struct Row
    {
        // The owner and the three flags are the input of a round, data and documents the two paths
        // expected from it.
        platform::FolderUser owner;
        bool dataRootSet, dataOverrideSet, documentsOverrideSet;
        juce::String data, documents;
    };
    // The three redirected paths differ from each other and from the desktop owner's, so a result
    // taken from the wrong source shows up as a mismatch.
    const auto rootPath = root.get().getChildFile ("root").getFullPathName();
    const auto pinnedData = root.get().getChildFile ("pinned-data").getFullPathName();
    const auto pinnedDocuments = root.get().getChildFile ("pinned-documents").getFullPathName();
    // In the third row the variable moves only the data folder, to root, while documents stay with
    // the desktop owner. In the fourth the variable and the data override are both set, and
    // pinned-data wins over root.
    const Row rows[] = {
        { platform::FolderUser::thisProcess, false, false, false, ownData, ownDocuments },
        { platform::FolderUser::desktopOwner, false, false, false, desktop.applicationData, desktop.documents },
        // The redirections tests and test hosts use still win.
        { platform::FolderUser::desktopOwner, true, false, false, rootPath, desktop.documents },
        { platform::FolderUser::desktopOwner, true, true, true, pinnedData, pinnedDocuments },
        { platform::FolderUser::thisProcess, true, false, false, rootPath, ownDocuments },
    };
    for (const auto& row : rows)
    {
        platform::setPerUserFoldersOf (row.owner);
        // A false flag sets nothing and relies on the clean-up of the round before.
        if (row.dataRootSet)
            platform::setEnvironmentVariable (platform::dataRootVariable, rootPath);
        if (row.dataOverrideSet)
            platform::setUserApplicationDataOverride (pinnedData);
        if (row.documentsOverrideSet)
            platform::setDocumentsFolderOverride (pinnedDocuments);

        EXPECT_EQ (platform::getUserApplicationDataFolder(), row.data) << row.data;
        EXPECT_EQ (platform::getDocumentsFolder(), row.documents) << row.documents;

        // An empty value is no redirection, so this undoes the variable for the next row without
        // removing it.
        platform::setEnvironmentVariable (platform::dataRootVariable, "");
        platform::clearUserApplicationDataOverride();
        platform::clearDocumentsFolderOverride();
    }

    // Asked for real: the shell's own user is this process's user here (on Windows under
    // Wine and on Linux alike), so the desktop owner's folders are the process's own.
    platform::clearDesktopOwnerFoldersOverride();
    platform::setPerUserFoldersOf (platform::FolderUser::desktopOwner);
    EXPECT_EQ (platform::getUserApplicationDataFolder(), ownData);
    EXPECT_EQ (platform::getDocumentsFolder(), ownDocuments);
    // The fixture does not restore this setting; left at desktopOwner, it would stop a repeated
    // run of this test at its first ASSERT.
    platform::setPerUserFoldersOf (platform::FolderUser::thisProcess);
}
