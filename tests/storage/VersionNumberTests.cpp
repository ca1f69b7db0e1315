/*
 * Checks how version text is parsed and printed, and when a version counts as newer than the
 * program's own. The parsing and update tests each walk a table of rows. The update check takes no
 * argument: it compares ownVersion() with the shared availableVersion, so a test must set that
 * value before calling isUpdateAvailable(). Shared values outlive a test, so each test that sets
 * one puts it back to the empty version.
 */
#include "storage/VersionNumber.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
// Clears the shared value on scope exit, so one row's version cannot leak into the next check.
struct ScopedAvailableVersion
{
    explicit ScopedAvailableVersion (const VersionNumber& v) { availableVersion.set (v); }
    ~ScopedAvailableVersion() { availableVersion.set ({}); }
};
} // namespace

TEST (VersionNumber, ParsesDottedText)
{
    struct Row
    {
        const char* text;
        VersionNumber expected;
        const char* asString;
        const char* forDisplay;
    };

    // Fewer than three parts give no version: "1.5" stays all zero and prints as "". A part
    // without leading digits reads as 0, so "1.5.b11" becomes 1.5.0 and is not beta. Parts past
    // the fourth are dropped. A build of 0 or below is stored but not printed: "1.5.11.-2" keeps
    // -2 yet prints "1.5.11".
    const std::vector<Row> rows{
        {"1.5.11", {1, 5, 11, 0, false}, "1.5.11", "1.5.11"},
        {"1.5.11b", {1, 5, 11, 0, true}, "1.5.11", "1.5.11 (Beta)"},
        {"1.5.11B", {1, 5, 11, 0, true}, "1.5.11", "1.5.11 (Beta)"},
        {"1.6.0.3b", {1, 6, 0, 3, true}, "1.6.0.3", "1.6.0.3 (Beta)"},
        {"1.5.11.2", {1, 5, 11, 2, false}, "1.5.11.2", "1.5.11.2"},
        {"1.5.b11", {1, 5, 0, 0, false}, "1.5.0", "1.5.0"},
        {"2.0.3.45.9", {2, 0, 3, 45, false}, "2.0.3.45", "2.0.3.45"},
        {"1.5", {}, "", ""},
        {"2.0", {}, "", ""},
        {"", {}, "", ""},
        {"0.0.0b", {0, 0, 0, 0, true}, "", ""},
        {"x.y.z", {}, "", ""},
        {"<html>", {}, "", ""},
        {"-1.2.3", {-1, 2, 3, 0, false}, "-1.2.3", "-1.2.3"},
        {"1.5.11.-2", {1, 5, 11, -2, false}, "1.5.11", "1.5.11"},
        {"10.20.30x", {10, 20, 30, 0, false}, "10.20.30", "10.20.30"},
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.text);
        const VersionNumber parsed{juce::String (row.text)};
        EXPECT_EQ (parsed.major, row.expected.major);
        EXPECT_EQ (parsed.minor, row.expected.minor);
        EXPECT_EQ (parsed.patch, row.expected.patch);
        EXPECT_EQ (parsed.build, row.expected.build);
        EXPECT_EQ (parsed.beta, row.expected.beta);
        EXPECT_EQ (parsed.toString(), row.asString);
        EXPECT_EQ (parsed.toDisplayString(), row.forDisplay);
    }
}

TEST (VersionNumber, OwnVersionIsTheReleaseVersion)
{
    // Pinned by hand: a new release number must be changed here, and the update rows below are
    // chosen around it.
    EXPECT_EQ (ownVersion(), VersionNumber (1, 5, 11, 0, false));
    EXPECT_EQ (ownVersion().toString(), "1.5.11");
}

TEST (VersionNumber, UpdateIsAvailableOnlyForANewerVersion)
{
    struct Row
    {
        const char* available;
        bool expected;
    };

    const std::vector<Row> rows{
        {"1.5.11.1", true}, {"1.5.12", true},   {"1.6.0", true},     {"2.0.0", true},
        {"1.5.11", false},  {"1.5.11b", false}, {"1.5.10.9", false}, {"1.4.99", false},
        {"0.9.0", false},   {"", false},        {"1.5", false},      {"0.0.0.0", false},
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.available);
        ScopedAvailableVersion available{VersionNumber (juce::String (row.available))};
        EXPECT_EQ (isUpdateAvailable(), row.expected);
    }
}

TEST (VersionNumber, NoVersionIsNeverNewer)
{
    // All numbers at 0 or below count as no version, whatever own version.
    ScopedAvailableVersion available{VersionNumber (-1, -1, -1, -1, false)};
    EXPECT_FALSE (isUpdateAvailable());
    // A beta mark alone makes no version; one number above 0 does, even just the build.
    EXPECT_FALSE (VersionNumber (0, 0, 0, 0, true).isVersion());
    EXPECT_TRUE (VersionNumber (0, 0, 0, 1, false).isVersion());
}

TEST (VersionNumber, SharedValuesStartAtZeroAndKeepWhatIsSet)
{
    EXPECT_EQ (announcedVersion.get(), VersionNumber());
    announcedVersion.set (VersionNumber ("1.6.0"));
    EXPECT_EQ (announcedVersion.get(), VersionNumber (1, 6, 0, 0, false));
    // Without this reset, repeating the test in the same process would fail its first check.
    announcedVersion.set ({});
}
