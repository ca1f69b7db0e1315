#include "platform/SystemCalls.h"
#include "platform/WindowsCalls.h"
#include "platform/PathRename.h"

namespace platform::system
{
bool renamePath (const juce::File& from, const juce::File& to)
{
    // One step, replacing an existing file (MOVEFILE_WRITE_THROUGH waits for the disk where
    // the move has to copy, across volumes).
    // A process that holds one of the two for a moment refuses the move: a virus scanner
    // or the search indexer that has just opened a new file (sharing or lock violation,
    // or access denied for a file whose deletion is pending), a host letting go of a
    // plug-in. Tries again after growing pauses, about 2 s in all.
    constexpr DWORD flags = MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH;
    for (int attempt = 0;; ++attempt)
    {
        DWORD error = refusedRenameTry (attempt, from, to);
        if (error == 0)
        {
            if (MoveFileExW (windows::widePath (from), windows::widePath (to), flags))
                return true;
            error = GetLastError();
        }

        const bool held = error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION || error == ERROR_ACCESS_DENIED;
        if (!held || attempt >= static_cast<int> (renameRetryPauses.size()))
        {
            errno = windows::errnoFromError (error);
            return false;
        }

        Sleep (static_cast<DWORD> (renameRetryPauses[static_cast<std::size_t> (attempt)]));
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
