#include "platform/SpecialFolders.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace
{
class DataRootTest : public ::testing::Test
{
protected:
    DataRootTest()
    {
        if (const char* value = std::getenv (platform::dataRootVariable))
            saved = std::string (value);
        ::unsetenv (platform::dataRootVariable);
        platform::clearUserApplicationDataOverride();
    }

    ~DataRootTest() override
    {
        platform::clearUserApplicationDataOverride();
        if (saved.has_value())
            ::setenv (platform::dataRootVariable, saved->c_str(), 1);
        else
            ::unsetenv (platform::dataRootVariable);
    }

    std::optional<std::string> saved;
};
} // namespace

TEST_F (DataRootTest, DefaultsToTheUsersApplicationDataFolder)
{
    EXPECT_EQ (platform::getUserApplicationDataFolder(),
               juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory).getFullPathName());
}

TEST_F (DataRootTest, EnvironmentVariableRedirectsAndOverrideWins)
{
    ::setenv (platform::dataRootVariable, "/tmp/varnix-root", 1);
    EXPECT_EQ (platform::getUserApplicationDataFolder(), "/tmp/varnix-root");

    ::setenv (platform::dataRootVariable, "relative-root", 1);
    EXPECT_EQ (platform::getUserApplicationDataFolder(),
               juce::File::getCurrentWorkingDirectory().getChildFile ("relative-root").getFullPathName());

    ::setenv (platform::dataRootVariable, "", 1); // set but empty: not a redirection
    EXPECT_EQ (platform::getUserApplicationDataFolder(),
               juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory).getFullPathName());

    ::setenv (platform::dataRootVariable, "/tmp/varnix-root", 1);
    platform::setUserApplicationDataOverride ({});
    EXPECT_EQ (platform::getUserApplicationDataFolder(), juce::String());
    platform::setUserApplicationDataOverride ("/tmp/other");
    EXPECT_EQ (platform::getUserApplicationDataFolder(), "/tmp/other");

    platform::clearUserApplicationDataOverride();
    EXPECT_EQ (platform::getUserApplicationDataFolder(), "/tmp/varnix-root");
}

TEST (TemporaryFolderTest, IsTheSystemTemporaryFolderUnlessOverridden)
{
    platform::clearTemporaryFolderOverride();
    EXPECT_EQ (platform::getTemporaryFolder(),
               juce::File::getSpecialLocation (juce::File::tempDirectory).getFullPathName());

    platform::setTemporaryFolderOverride ("/some/where/else");
    EXPECT_EQ (platform::getTemporaryFolder(), "/some/where/else");

    platform::clearTemporaryFolderOverride();
    EXPECT_EQ (platform::getTemporaryFolder(),
               juce::File::getSpecialLocation (juce::File::tempDirectory).getFullPathName());
}
