/*
 * Passes the opening of documents and addresses and the lookup of the desktop folder to JUCE,
 * without checking that the folder exists.
 */
#include "platform/SystemCalls.h"

namespace platform::system
{
bool openDocument (const juce::File& document)
{
    return document.startAsProcess(); // the desktop's opener (xdg-open)
}

bool openWebAddress (const juce::String& address)
{
    return juce::URL (address).launchInDefaultBrowser();
}

juce::String desktopFolder()
{
    return juce::File::getSpecialLocation (juce::File::userDesktopDirectory).getFullPathName();
}
} // namespace platform::system
