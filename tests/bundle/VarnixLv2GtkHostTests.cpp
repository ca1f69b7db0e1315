// The LV2 editor in a GTK host's window, as a musician meets it in jalv.gtk3 (the UI embedded
// through suil) under a window manager: the settings dialog's zoom grows and shrinks the
// host's window, and a scale remembered on a larger screen opens within this one. The
// session runs in jalv-zoom-session.sh, on a virtual screen of its own: each zoom button is
// clicked once, once the dialog shows it, and a window that does not follow fails the session
// (the screen's picture is kept in the build tree's tests/failure-pictures).
#include "HostRunner.h"
#include "MusiciansDataFolder.h"

#include <regex>

namespace
{
const char* const pluginUri = "https://www.morvelquintas.example/plugins/VarnixVST";

class VarnixLv2GtkHost : public MusiciansDataFolder<::testing::Test>
{
protected:
    /** The session's lines: "OPENED WxH+X+Y", then "ZOOM P WxH" per zoom step. */
    FinishedProcess session (const char* screen, const juce::StringArray& percents)
    {
        juce::StringArray command { "env", juce::String ("JALV_SESSION_PICTURES=") + VARNIX_FAILURE_PICTURES,
                                    "/bin/sh", VARNIX_JALV_SESSION, screen,
                                    juce::File (VARNIX_BUNDLE_VARNIXVST_LV2).getParentDirectory().getFullPathName(),
                                    pluginUri };
        command.addArray (percents);
        return runProcess (command);
    }

    static std::vector<std::string> linesStartingWith (const std::string& output, const std::string& start)
    {
        std::vector<std::string> found;
        std::istringstream lines (output);
        for (std::string line; std::getline (lines, line);)
            if (line.rfind (start, 0) == 0)
                found.push_back (line.substr (start.size()));
        return found;
    }
};
} // namespace

TEST_F (VarnixLv2GtkHost, TheZoomGrowsAndShrinksTheGtkHostsWindow)
{
    // 100 -> 125 -> 75 -> 100 %: the host's window (jalv's menu bar, 25 pixels, above the
    // editor) follows each step; before, it grew to 125 % and stayed there.
    const auto result = session ("1600x1200", { "125", "75", "100" });
    ASSERT_EQ (result.exitCode, 0) << result.output;
    EXPECT_EQ (linesStartingWith (result.output, "ZOOM "),
               (std::vector<std::string> { "125 1365x1025", "75 819x625", "100 1092x825" }))
        << result.output;
}

TEST_F (VarnixLv2GtkHost, AScaleRememberedOnALargerScreenOpensWithinThisOne)
{
    // 175 % (1911 x 1400) remembered; the screen is 1600 x 1200: the window opens at 125 %,
    // whole on the screen. Before, its right and bottom edges lay off the screen.
    setSetting ("last_window_scalefactor", "1.75");
    setSetting ("last_window_bounds", "0 0 1911 1400");
    const auto result = session ("1600x1200", {});
    ASSERT_EQ (result.exitCode, 0) << result.output;
    const auto opened = linesStartingWith (result.output, "OPENED ");
    ASSERT_EQ (opened.size(), 1u) << result.output;

    std::smatch parts;
    ASSERT_TRUE (std::regex_match (opened[0], parts, std::regex (R"((\d+)x(\d+)\+(-?\d+)\+(-?\d+))"))) << opened[0];
    const int width = std::stoi (parts[1]), height = std::stoi (parts[2]);
    const int uiX = std::stoi (parts[3]), uiY = std::stoi (parts[4]);
    EXPECT_EQ (std::to_string (width) + "x" + std::to_string (height), "1365x1025");
    EXPECT_GE (uiX, 0);
    EXPECT_GE (uiY, 0);
    EXPECT_LE (uiX + width, 1600) << opened[0];
    EXPECT_LE (uiY + height - 25, 1200) << opened[0];
}
