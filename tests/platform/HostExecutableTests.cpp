/*
 * Checks which path is reported as the host executable: the override if set, else the environment
 * variable, else the running program itself.
 */
#include "platform/HostExecutable.h"

#include "platform/EnvironmentVariables.h"

#include <gtest/gtest.h>

namespace
{
class HostExecutableTest : public ::testing::Test
{
protected:
    // Runs after noHost is constructed, and the destructor body runs before noHost is destroyed,
    // so no override outlives a test.
    HostExecutableTest() { platform::clearHostExecutableOverride(); }
    ~HostExecutableTest() override { platform::clearHostExecutableOverride(); }

    platform::ScopedEnvironmentVariable noHost { platform::hostExecutableVariable };
};
} // namespace

TEST_F (HostExecutableTest, IsThisProgramByDefault)
{
    const juce::File executable (platform::getHostExecutablePath());
    EXPECT_EQ (executable.getFileNameWithoutExtension(), "varnix_platform_tests");
    EXPECT_TRUE (executable.existsAsFile());
}

TEST_F (HostExecutableTest, EnvironmentVariableNamesTheHostAndOverrideWins)
{
    const char* live = R"(C:\ProgramData\Ableton\Live 11 Suite\Program\Ableton Live 11 Suite.exe)";
    platform::setEnvironmentVariable (platform::hostExecutableVariable, live);
    EXPECT_EQ (platform::getHostExecutablePath(), live);

    platform::setHostExecutableOverride ("/usr/bin/Max");
    EXPECT_EQ (platform::getHostExecutablePath(), "/usr/bin/Max");

    // The variable is still set, so clearing the override brings the live path back, not this
    // program's own.
    platform::clearHostExecutableOverride();
    EXPECT_EQ (platform::getHostExecutablePath(), live);
}
