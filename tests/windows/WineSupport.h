#pragma once

#include <juce_core/juce_core.h>

namespace winetest
{
/** A file of this machine as Wine's programs name it: the machine's root is drive Z:. */
juce::String windowsPath (const juce::File& file);

/** The command that starts a Windows program under Wine in the Windows tree's prefix (made
    on first use), Wine's own messages off, with the environment variables given
    ("NAME=value") set for it. */
juce::StringArray wineCommand (const juce::String& program, const juce::StringArray& environment = {});

/** The Wine prefix's drive C: on this machine. */
juce::File wineDriveC();

/** Waits until every Wine process of the prefix has ended (wineserver -w), so that none
    outlives the virtual display it was started on. Done once after all tests too. */
void waitForWine();
} // namespace winetest
