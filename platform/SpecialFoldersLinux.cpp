#include "platform/SystemCalls.h"

namespace platform::system
{
juce::String userApplicationDataFolder()
{
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory).getFullPathName();
}

juce::String temporaryFolder()
{
    return juce::File::getSpecialLocation (juce::File::tempDirectory).getFullPathName();
}
} // namespace platform::system
