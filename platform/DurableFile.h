#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>

namespace platform
{
/** Writes out what the stream still buffers and asks the system to put the
    file's data on the disk (FlushFileBuffers on Windows, fsync on POSIX), so
    that a log line written just before a crash survives it.
    Returns false when the stream is not open or the flush failed. */
bool flushToDisk (juce::FileOutputStream& stream);

/** The new content of a file, written beside it and put in its place only
    once it is complete and on the disk.

    Readers of the target see its old content or the whole new one, never a
    part: a full disk, a write error or a crash in between leaves the target
    as it was. Unlike juce::FileOutputStream, which drops the error of the
    last buffered write in its destructor (so a copy onto a full disk can
    report success with a short file), every write's result is checked here.

    The staged file is a hidden file in the target's folder (a rename only
    replaces atomically within one file system); it is removed again unless
    commit() succeeded. The new file is created with the given permission bits
    (less the umask; on Windows, which has none, a file without any write bit is
    marked read-only) and dated at its writing. The data goes to the disk with fsync
    on Linux and FlushFileBuffers on Windows, the name with renamePath. One thread at
    a time. */
class StagedFile
{
public:
    explicit StagedFile (const juce::File& targetFile, int permissions = 0644);
    ~StagedFile();

    StagedFile (const StagedFile&) = delete;
    StagedFile& operator= (const StagedFile&) = delete;

    /** Appends bytes; false once any write failed (later writes do nothing). */
    bool write (const void* data, std::size_t numBytes);

    /** Appends the text's UTF-8 bytes, without terminator or line end. */
    bool writeText (const juce::String& text);

    /** Appends the whole content of another file. */
    bool writeContentOf (const juce::File& source);

    /** Flushes the staged file to the disk and renames it over the target.
        False, with the target untouched, when anything failed on the way. */
    bool commit();

    const juce::File& getTargetFile() const noexcept { return target; }

    /** True when the staged file could not be created at all. */
    bool failedToOpen() const noexcept { return !opened; }

    /** The system's text for the first failure (a full disk: "No space left on
        device"); empty while nothing failed. */
    const juce::String& getFailureReason() const noexcept { return failureReason; }

    /** The errno of the first failure (EBUSY: the target in use by another program,
        FileErrors.h); 0 while nothing failed or where the system gave none. */
    int getFailureError() const noexcept { return failureError; }

private:
    void discard();
    void noteFailure (int error);

    juce::File target;
    juce::File staged;
    juce::String failureReason;
    int failureError = 0;
    int descriptor = -1;
    bool opened = false;
    bool failed = false;
    bool committed = false;
};

/** Creates the folder and any missing parents with the permission bits given
    (less the umask; Windows has none), unlike juce::File::createDirectory, which
    grants all it can. An existing folder is left as it is. */
juce::Result createFolders (const juce::File& folder, int permissions = 0755);

/** What became of a folder asked for with makeAdministratorsOnlyFolder. */
enum class AdministratorsOnlyFolder
{
    made,     // it was missing and has been made
    taken,    // it was there as it should be and is used as it is
    replaced, // it was there, but others could change it: removed and made afresh
    refused   // it cannot be had so: not to be used
};

/** A folder that only administrators can change, for work that an elevated program does
    with files others must not touch. Made with its own protected access list (Windows:
    owner Administrators; SYSTEM and Administrators full control, inherited by what is made
    inside, nobody else anything, nothing inherited from above; Linux: this account's own,
    mode 0700), as each missing folder between it and `top` (which must exist) is.
    An existing one is taken only when it is a real folder (no link), owned by
    Administrators or SYSTEM (on Linux root) or the program's own account, and grants
    nobody else anything; otherwise it is removed with everything in it and made afresh
    (replaced), and refused when that fails. An existing folder between it and `top` must
    be a real folder of such an owner in which nobody else may remove or rename entries
    (nor change its permissions), else the folder is refused: whoever may rename the way
    to it could swap it for another. */
AdministratorsOnlyFolder makeAdministratorsOnlyFolder (const juce::File& folder, const juce::File& top);

/** Whether the existing folder only administrators can change, as
    makeAdministratorsOnlyFolder takes one. */
bool isAdministratorsOnlyFolder (const juce::File& folder);

/** Resets the permissions of the entry and of everything in it to what they inherit from
    the folder they are in (Windows: each entry's own access list emptied and its
    inheritance turned on, through its own handle, from the top down; links are left as
    they are, and so is a file with other names, a hard link, its link count read from its
    handle: its list is the file's, whose other names may lie anywhere). Linux, whose files inherit nothing, keeps their mode bits. False with errno
    set when some entry could not be reset. */
bool resetToInheritedPermissions (const juce::File& entry);

/** For tests of what Wine does not keep (an owner other than the user running it): on
    Windows, for each folder it answers, the override's security descriptor in the
    system's text form (SDDL, "O:...D:...") stands for what the system reports of the
    folder. Linux never consults it. */
using FolderSecurityOverride = std::function<std::optional<juce::String> (const juce::File&)>;
void setFolderSecurityOverride (FolderSecurityOverride override);
void clearFolderSecurityOverride();

struct ScopedFolderSecurityOverride
{
    explicit ScopedFolderSecurityOverride (FolderSecurityOverride override)
    {
        setFolderSecurityOverride (std::move (override));
    }
    ~ScopedFolderSecurityOverride() { clearFolderSecurityOverride(); }
    ScopedFolderSecurityOverride (const ScopedFolderSecurityOverride&) = delete;
    ScopedFolderSecurityOverride& operator= (const ScopedFolderSecurityOverride&) = delete;
};

/** Asks the system to put the folder's entries (names made, renamed or removed
    in it) on the disk (fsync of the folder on Linux; nothing on Windows, whose
    renames here are written through); reports nothing. */
void syncFolder (const juce::File& folder);

/** Replaces the target's content durably (see StagedFile); false, with the
    target as it was, on any failure. */
bool replaceFileDurably (const juce::File& target, const juce::String& text);
bool replaceFileWithCopyDurably (const juce::File& target, const juce::File& source);

/** Makes the writes of StagedFile fail as a full disk does (ENOSPC) once
    `bytesBeforeFailure` more bytes were written, in this process and on any
    thread, until cleared. For tests only. */
void setWriteFailureAfterBytes (std::int64_t bytesBeforeFailure) noexcept;
void clearWriteFailure() noexcept;

/** Sets the failure for the lifetime of the object (tests). */
struct ScopedWriteFailure
{
    explicit ScopedWriteFailure (std::int64_t bytesBeforeFailure) noexcept
    {
        setWriteFailureAfterBytes (bytesBeforeFailure);
    }
    ~ScopedWriteFailure() { clearWriteFailure(); }
    ScopedWriteFailure (const ScopedWriteFailure&) = delete;
    ScopedWriteFailure& operator= (const ScopedWriteFailure&) = delete;
};
} // namespace platform
