#include "platform/HostExecutable.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace
{
class HostExecutableTest : public ::testing::Test
{
protected:
    HostExecutableTest()
    {
        if (const char* value = std::getenv (platform::hostExecutableVariable))
            saved = std::string (value);
        ::unsetenv (platform::hostExecutableVariable);
        platform::clearHostExecutableOverride();
    }

    ~HostExecutableTest() override
    {
        platform::clearHostExecutableOverride();
        if (saved.has_value())
            ::setenv (platform::hostExecutableVariable, saved->c_str(), 1);
        else
            ::unsetenv (platform::hostExecutableVariable);
    }

    std::optional<std::string> saved;
};
} // namespace

TEST_F (HostExecutableTest, IsThisProgramByDefault)
{
    const juce::File executable (platform::getHostExecutablePath());
    EXPECT_EQ (executable.getFileName(), "varnix_platform_tests");
    EXPECT_TRUE (executable.existsAsFile());
}

TEST_F (HostExecutableTest, EnvironmentVariableNamesTheHostAndOverrideWins)
{
    const char* live = R"(C:\ProgramData\Ableton\Live 11 Suite\Program\Ableton Live 11 Suite.exe)";
    ::setenv (platform::hostExecutableVariable, live, 1);
    EXPECT_EQ (platform::getHostExecutablePath(), live);

    platform::setHostExecutableOverride ("/usr/bin/Max");
    EXPECT_EQ (platform::getHostExecutablePath(), "/usr/bin/Max");

    platform::clearHostExecutableOverride();
    EXPECT_EQ (platform::getHostExecutablePath(), live);
}
