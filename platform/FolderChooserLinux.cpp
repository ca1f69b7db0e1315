#include "platform/WindowSystemCalls.h"

namespace platform::system
{
void prepareFolderChooser (const juce::File&)
{
    // The chooser is given its start folder; the process's working folder stays.
}
} // namespace platform::system
