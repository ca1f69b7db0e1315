#include "platform/SystemCalls.h"
#include "platform/WindowsCalls.h"

namespace platform::system
{
bool renamePath (const juce::File& from, const juce::File& to)
{
    // One step, replacing an existing file (MOVEFILE_WRITE_THROUGH waits for the disk where
    // the move has to copy, across volumes).
    // A reader that has just opened the target (a virus scanner, the search indexer)
    // refuses the replacement for a moment: a few short tries more.
    constexpr DWORD flags = MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH;
    for (int attempt = 0;; ++attempt)
    {
        if (MoveFileExW (windows::widePath (from), windows::widePath (to), flags))
            return true;

        const auto error = GetLastError();
        if (attempt >= 4 || (error != ERROR_SHARING_VIOLATION && error != ERROR_LOCK_VIOLATION))
            return windows::failWithLastError();

        Sleep (50);
    }
}

bool exchangePaths (const juce::File&, const juce::File&)
{
    // Windows has no exchange of two names in one step.
    errno = ENOSYS;
    return false;
}

bool linkPath (const juce::File& existing, const juce::File& newName)
{
    return CreateHardLinkW (windows::widePath (newName), windows::widePath (existing), nullptr) != 0
               || windows::failWithLastError();
}
} // namespace platform::system
