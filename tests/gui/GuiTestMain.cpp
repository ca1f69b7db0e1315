// The main of the user-interface test programs: JUCE initialised for GUI work on this thread,
// which is then the message thread of every test.
//
// What the display needs first is each system's own (GuiTestDisplayLinux.cpp: the X server's
// window-manager atoms; GuiTestDisplayWindows.cpp).
//
// Without a display the program fails at once with the reason instead of running: many of its
// tests need a window peer, focus or modal state, and a program whose tests all skipped would
// count as a pass. Listing the tests needs no display.

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdio>
#include <string>

namespace varnix::test
{
bool displayAvailable = false;

/** The system's own check that windows can be shown, and what the display needs before the
    framework opens it (GuiTestDisplayLinux.cpp, GuiTestDisplayWindows.cpp); on failure says
    why in reason. */
bool prepareDisplay (std::string& reason);
} // namespace varnix::test

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);

    std::string reason;
    varnix::test::displayAvailable = varnix::test::prepareDisplay (reason);
    if (!varnix::test::displayAvailable && !GTEST_FLAG_GET (list_tests))
    {
        std::fprintf (stderr,
                      "error: no display (%s): these user-interface tests need a display; run the program "
                      "under tests/gui/run-under-xvfb.sh (ctest and ./test.sh do)\n",
                      reason.c_str());
        return 2;
    }

    const juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}
