#include "platform/SystemCalls.h"

namespace platform::system
{
juce::String hostExecutablePath()
{
    // JUCE reads /proc/self/exe.
    return juce::File::getSpecialLocation (juce::File::hostApplicationPath).getFullPathName();
}
} // namespace platform::system
