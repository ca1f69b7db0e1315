#include "platform/SystemCalls.h"
#include "platform/WindowsCalls.h"

namespace platform::system
{
namespace
{
    /** The shell's opener, without a verb or parameters: the default action of the
        document's type or of the address's scheme. */
    bool shellExecute (const juce::String& target)
    {
        const auto result = ShellExecuteW (nullptr, nullptr, target.toWideCharPointer(), nullptr, nullptr, SW_SHOWNORMAL);
        return reinterpret_cast<INT_PTR> (result) > 32; // 32 and below are the shell's error codes
    }
} // namespace

bool openDocument (const juce::File& document)
{
    return shellExecute (document.getFullPathName());
}

bool openWebAddress (const juce::String& address)
{
    return shellExecute (address);
}

juce::String desktopFolder()
{
    return windows::knownFolder (FOLDERID_Desktop);
}
} // namespace platform::system
