#include "platform/WindowSystemCalls.h"
#include "platform/WindowsCalls.h"

namespace platform::system
{
void prepareFolderChooser (const juce::File& startFolder)
{
    // The system's dialog opens where the process's current directory is, when it is
    // given no folder of its own. A start folder that cannot be the current directory
    // (gone, not a folder) leaves the current directory as it was.
    if (startFolder != juce::File())
        (void)SetCurrentDirectoryW (windows::widePath (startFolder));
}
} // namespace platform::system
