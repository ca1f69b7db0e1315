// The main of the installer engine's test program under Wine: JUCE initialised for GUI
// work on this thread, as in the installer (the job shows the wait cursor).
#include "installer/InstallerTestSupport.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    const juce::ScopedJuceInitialiser_GUI juce;
    // Started again by a test to run an install job that stops part-way, as a crash would.
    varnix::installer::test::runStoppedJobIfAsked();
    return RUN_ALL_TESTS();
}
