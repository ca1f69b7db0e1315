#include "windows/WineSupport.h"

#include "bundle/HostRunner.h"

namespace winetest
{
juce::String windowsPath (const juce::File& file)
{
    return "Z:" + file.getFullPathName().replaceCharacter ('/', '\\');
}

juce::StringArray wineCommand (const juce::String& program, const juce::StringArray& environment)
{
    juce::StringArray command { "env" };
    command.addArray (environment);
    command.addArray ({ VARNIX_WINE_RUN, VARNIX_WINE_PREFIX, program });
    return command;
}

juce::File wineDriveC()
{
    return juce::File (VARNIX_WINE_PREFIX).getChildFile ("drive_c");
}

void waitForWine()
{
    (void)bundletest::runProcess ({ "env", "WINEPREFIX=" VARNIX_WINE_PREFIX, "wineserver", "-w" });
}

namespace
{
    /** After the last test, Wine's processes (its desktop among them) end while the
        display they use is still there. */
    class WineSession : public ::testing::Environment
    {
    public:
        void TearDown() override { waitForWine(); }
    };

    [[maybe_unused]] auto* const session = ::testing::AddGlobalTestEnvironment (new WineSession);
} // namespace
} // namespace winetest
