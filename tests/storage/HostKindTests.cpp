#include "StorageTestSupport.h"

#include "storage/HostKind.h"

#include <vector>

using storagetest::StorageTest;

TEST (HostKind, TakenFromTheExecutablesFileName)
{
    struct Row
    {
        const char* path;
        HostKind expected;
    };

    const std::vector<Row> rows{
        {R"(C:\ProgramData\Ableton\Live 11 Suite\Program\Ableton Live 11 Suite.exe)", HostKind::live},
        {R"(C:\Program Files\Cycling '74\Max 8\Max.exe)", HostKind::max},
        {R"(C:\JUCE\extras\AudioPluginHost.exe)", HostKind::audioPluginHost},
        {R"(C:\Program Files\Other\OtherHost.exe)", HostKind::other},
        {R"(C:\live\bin\Host.exe)", HostKind::other}, // a folder named live does not count
        {R"(C:\Users\max\Host.exe)", HostKind::other},
        {"/home/u/live/bin/reaper", HostKind::other}, // forward slashes separate too
        {"/opt/live.d/host", HostKind::other},        // a dot in a folder is no extension
        {"/usr/local/bin/Max", HostKind::max},
        {R"(D:\mixed/Hosts\LIVE.EXE)", HostKind::live},
        {"MAXIMUS.EXE", HostKind::max},                         // no folder at all
        {R"(C:\Hosts\Max for Live.exe)", HostKind::live},       // live is searched first
        {R"(C:\Hosts\AudioPluginHost Max.exe)", HostKind::max}, // max before audiopluginhost
        {R"(C:\Hosts\host.live)", HostKind::other},             // the extension is dropped
        {R"(C:\Hosts\.live)", HostKind::live},                  // nothing before the dot: the whole name
        {R"(C:\Hosts\Ableton Live.11.exe)", HostKind::live},
        {"", HostKind::other},
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.path);
        EXPECT_EQ (hostKindFromExecutablePath (row.path), row.expected);
    }
}

TEST_F (StorageTest, DetectHostKindAsksThePlatformEveryTime)
{
    {
        storagetest::ScopedEnvironmentVariable host (platform::hostExecutableVariable,
                                                     R"(C:\Ableton\Ableton Live 11 Suite.exe)");
        EXPECT_EQ (detectHostKind(), HostKind::live);

        platform::setHostExecutableOverride ("/usr/bin/AudioPluginHost");
        EXPECT_EQ (detectHostKind(), HostKind::audioPluginHost);
        platform::clearHostExecutableOverride();

        EXPECT_EQ (detectHostKind(), HostKind::live);
    }

    // This test program's own name names none of the hosts.
    storagetest::ScopedEnvironmentVariable noHost (platform::hostExecutableVariable, nullptr);
    EXPECT_EQ (detectHostKind(), HostKind::other);
}

TEST_F (StorageTest, CachedHostKindKeepsTheFirstAnswer)
{
    const auto first = cachedHostKind();

    platform::setHostExecutableOverride (first == HostKind::max ? "Live.exe" : "Max.exe");
    EXPECT_EQ (cachedHostKind(), first);
    EXPECT_NE (detectHostKind(), first);
}
