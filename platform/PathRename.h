#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <cstdint>
#include <functional>

namespace platform
{
/** The system's rename: gives `from`'s entry the name `to`, replacing an existing
    file there in one step (rename on Linux; on Windows a rename through the entry's own
    handle, opened as itself relative to its folder, on one volume).
    It moves the entry itself, a symbolic link as a link, never what it points to (on
    Windows an entry that the system reaches only as its link's target, as Wine does with
    a Unix symbolic link, is not moved: ELOOP), and
    unlike juce::File::moveFileTo never deletes the destination first nor falls back to
    copying. False on failure, with errno set (on Windows the errno that stands for the
    system's error: EBUSY for an entry another program has open and does not share, EACCES
    where the permissions deny, ENOENT, EEXIST, ENOSPC, ...; FileErrors.h says it in words).
    On Windows a refusal because another process holds one of the entries for a
    moment (ERROR_SHARING_VIOLATION, ERROR_LOCK_VIOLATION, ERROR_ACCESS_DENIED: a virus
    scanner or the search indexer that has just opened a new file, a host closing a
    plug-in) is tried again after each of renameRetryPauses, about 2 s in all, before
    the call fails. */
bool renamePath (const juce::File& from, const juce::File& to);

/** The pauses in milliseconds between the tries of a rename that another process
    holds up, growing; about 2 s in all. */
inline constexpr std::array<int, 9> renameRetryPauses { 10, 20, 40, 80, 160, 320, 480, 480, 480 };

/** Swaps the two entries in one step (renameat2 with RENAME_EXCHANGE): each name
    then stands for what the other did, and no moment passes in which either is
    missing. Both must exist, in one file system. False on failure, with errno set;
    EINVAL (or ENOSYS, EOPNOTSUPP) where the file system or the kernel does not
    offer the exchange. Windows has no such call: there the result is always false
    with ENOSYS, and callers take the way they take where a file system refuses. */
bool exchangePaths (const juce::File& first, const juce::File& second);

/** A second name for an existing file (a hard link: link on Linux, CreateHardLinkW on
    Windows); both names then stand for the same file. False on failure, with errno
    set, among others where the file system has no hard links. Not intercepted. */
bool linkPath (const juce::File& existing, const juce::File& newName);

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

/** For tests of what Wine cannot make (a file another process holds): on Windows,
    called before each try of the system's rename with the try's number (0 first) and
    the two paths; a Windows error code other than 0 makes that try fail with it, as
    the system would. Linux, whose rename no open file holds up, never consults it. */
using RenameTryInterceptor = std::function<std::uint32_t (int tryNumber, const juce::File& from, const juce::File& to)>;
void setRenameTryInterceptor (RenameTryInterceptor interceptor);
void clearRenameTryInterceptor();

struct ScopedRenameTryInterceptor
{
    explicit ScopedRenameTryInterceptor (RenameTryInterceptor interceptor)
    {
        setRenameTryInterceptor (std::move (interceptor));
    }
    ~ScopedRenameTryInterceptor() { clearRenameTryInterceptor(); }
    ScopedRenameTryInterceptor (const ScopedRenameTryInterceptor&) = delete;
    ScopedRenameTryInterceptor& operator= (const ScopedRenameTryInterceptor&) = delete;
};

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
