/*
 * Checks that version text is parsed into numbers and a beta mark, and that versions are printed
 * in a plain and a display form. The tables run each way separately, and a last check sends one
 * text through both.
 */
#include "installer/engine/InstallEngine.h"

#include <gtest/gtest.h>

using namespace varnix::installer;

TEST (InstallVersion, ParsesDottedNumbersWithTheBetaMark)
{
    struct Row
    {
        const char* text;
        InstallVersion expected;
    };
    const Row rows[] = {
        { "1.5.11", { 1, 5, 11, 0, false } },
        { "1.6.0b", { 1, 6, 0, 0, true } },
        { "2.0.1.7B", { 2, 0, 1, 7, true } },
        { "1.5.11.3", { 1, 5, 11, 3, false } },
        { "1.5", {} },
        { "", {} },
        { "1..3", { 1, 0, 3, 0, false } },    // empty tokens count
        { "1.2.x", { 1, 2, 0, 0, false } },   // no digits: 0
        { "7a.4.9z", { 7, 4, 9, 0, false } }, // leading digits only
        { "1.5.11.", { 1, 5, 11, 0, false } },
    };

    for (const auto& row : rows)
    {
        const auto v = parseVersion (row.text);
        SCOPED_TRACE (row.text);
        EXPECT_EQ (v.major, row.expected.major);
        EXPECT_EQ (v.minor, row.expected.minor);
        EXPECT_EQ (v.patch, row.expected.patch);
        EXPECT_EQ (v.build, row.expected.build);
        EXPECT_EQ (v.beta, row.expected.beta);
    }
}

TEST (InstallVersion, PrintsDottedAndDisplayForms)
{
    struct Row
    {
        InstallVersion version;
        const char* text;
        const char* display;
    };
    // The build is printed only when it is not 0, and the beta mark only in the display form.
    const Row rows[] = {
        { { 1, 5, 11, 0, false }, "1.5.11", "1.5.11" },
        { { 1, 5, 11, 3, false }, "1.5.11.3", "1.5.11.3" },
        { { 1, 6, 0, 0, true }, "1.6.0", "1.6.0 (Beta)" },
        { {}, "", "" },
        { { 0, 0, 0, 0, true }, "", "" }, // an empty beta version stays empty
        { { 0, 0, 0, 2, false }, "0.0.0.2", "0.0.0.2" },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.text);
        EXPECT_EQ (versionToString (row.version), row.text);
        EXPECT_EQ (versionToDisplayString (row.version), row.display);
    }

    EXPECT_EQ (versionToDisplayString (parseVersion ("1.6.0b")), "1.6.0 (Beta)");
}
