#include "platform/SpecialFolders.h"

#include "PlatformTestSupport.h"

#include <gtest/gtest.h>

namespace
{
class DataRootTest : public ::testing::Test
{
protected:
    DataRootTest() { platform::clearUserApplicationDataOverride(); }
    ~DataRootTest() override { platform::clearUserApplicationDataOverride(); }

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

    platform::setEnvironmentVariable (platform::dataRootVariable, "relative-root");
    EXPECT_EQ (platform::getUserApplicationDataFolder(),
               juce::File::getCurrentWorkingDirectory().getChildFile ("relative-root").getFullPathName());

    platform::setEnvironmentVariable (platform::dataRootVariable, ""); // set but empty: not a redirection
    EXPECT_EQ (platform::getUserApplicationDataFolder(),
               juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory).getFullPathName());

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
    EXPECT_FALSE (system.endsWith (juce::File::getSeparatorString())) << system;

    const auto elsewhere = juce::File (system).getChildFile ("some").getChildFile ("where").getFullPathName();
    platform::setTemporaryFolderOverride (elsewhere);
    EXPECT_EQ (platform::getTemporaryFolder(), elsewhere);

    platform::clearTemporaryFolderOverride();
    EXPECT_EQ (platform::getTemporaryFolder(), system);
}
