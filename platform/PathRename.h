#pragma once

#include <juce_core/juce_core.h>

#include <functional>

namespace platform
{
/** The system's rename: gives `from`'s entry the name `to`, replacing an existing
    file there in one step. It moves the entry itself, a symbolic link as a link,
    never what it points to, and unlike juce::File::moveFileTo never deletes the
    destination first nor falls back to copying. False on failure, with errno set. */
bool renamePath (const juce::File& from, const juce::File& to);

/** Swaps the two entries in one step (renameat2 with RENAME_EXCHANGE): each name
    then stands for what the other did, and no moment passes in which either is
    missing. Both must exist, in one file system. False on failure, with errno set;
    EINVAL (or ENOSYS, EOPNOTSUPP) where the file system or the kernel does not
    offer the exchange. */
bool exchangePaths (const juce::File& first, const juce::File& second);

/** Which of the two calls above the interceptor sees. */
enum class PathMove
{
    rename,
    exchange
};

/** Called before every renamePath and exchangePaths, on the calling thread, with
    the call and its two paths. Returning 0 lets the call go ahead; any other value
    makes it fail with that errno, having done nothing. For tests: it sees every
    rename of the process (StagedFile's too), so it should pick the paths it means. */
using PathMoveInterceptor = std::function<int (PathMove, const juce::File& from, const juce::File& to)>;
void setPathMoveInterceptor (PathMoveInterceptor interceptor);
void clearPathMoveInterceptor();

/** Sets the interceptor for the lifetime of the object (tests). */
struct ScopedPathMoveInterceptor
{
    explicit ScopedPathMoveInterceptor (PathMoveInterceptor interceptor)
    {
        setPathMoveInterceptor (std::move (interceptor));
    }
    ~ScopedPathMoveInterceptor() { clearPathMoveInterceptor(); }
    ScopedPathMoveInterceptor (const ScopedPathMoveInterceptor&) = delete;
    ScopedPathMoveInterceptor& operator= (const ScopedPathMoveInterceptor&) = delete;
};
} // namespace platform
