#pragma once

// Entries opened as themselves and walked by handle, for every removal, rename and
// permission change the platform makes in a folder that another user might change.
// Each entry is opened relative to its folder's handle, never following a reparse point
// (NtCreateFile with FILE_OPEN_REPARSE_POINT), its kind read from the handle, its
// entries listed from the handle (NtQueryDirectoryFile) and each acted on through its
// own handle: a name swapped for a link between the look and the act leads nowhere.
// Only the platform's *Windows.cpp files include this header.

#include "platform/WindowsCalls.h"

#include <winternl.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace platform::windows
{
/** The calls of ntdll the walk needs (no import library: looked up once). */
struct NtCalls
{
    using CreateFile = NTSTATUS (NTAPI*) (PHANDLE, ACCESS_MASK, POBJECT_ATTRIBUTES, PIO_STATUS_BLOCK, PLARGE_INTEGER,
                                          ULONG, ULONG, ULONG, ULONG, PVOID, ULONG);
    using QueryDirectoryFile = NTSTATUS (NTAPI*) (HANDLE, HANDLE, PVOID, PVOID, PIO_STATUS_BLOCK, PVOID, ULONG, ULONG,
                                                  BOOLEAN, PUNICODE_STRING, BOOLEAN);
    using SetInformationFile = NTSTATUS (NTAPI*) (HANDLE, PIO_STATUS_BLOCK, PVOID, ULONG, ULONG);
    using StatusToError = ULONG (NTAPI*) (NTSTATUS);

    CreateFile createFile = nullptr;
    QueryDirectoryFile queryDirectoryFile = nullptr;
    SetInformationFile setInformationFile = nullptr;
    StatusToError statusToError = nullptr;

    static const NtCalls& get()
    {
        static const NtCalls calls = []
        {
            NtCalls found;
            if (const auto ntdll = GetModuleHandleW (L"ntdll.dll"))
            {
                found.createFile = reinterpret_cast<CreateFile> (
                    reinterpret_cast<void*> (GetProcAddress (ntdll, "NtCreateFile")));
                found.queryDirectoryFile = reinterpret_cast<QueryDirectoryFile> (
                    reinterpret_cast<void*> (GetProcAddress (ntdll, "NtQueryDirectoryFile")));
                found.setInformationFile = reinterpret_cast<SetInformationFile> (
                    reinterpret_cast<void*> (GetProcAddress (ntdll, "NtSetInformationFile")));
                found.statusToError = reinterpret_cast<StatusToError> (
                    reinterpret_cast<void*> (GetProcAddress (ntdll, "RtlNtStatusToDosError")));
            }
            return found;
        }();
        return calls;
    }

    bool complete() const
    {
        return createFile != nullptr && queryDirectoryFile != nullptr && setInformationFile != nullptr &&
               statusToError != nullptr;
    }
};

/** The Windows error that stands for an NT status. */
inline DWORD errorFromStatus (NTSTATUS status)
{
    const auto& nt = NtCalls::get();
    return nt.statusToError != nullptr ? static_cast<DWORD> (nt.statusToError (status)) : ERROR_GEN_FAILURE;
}

/** A handle closed when it goes. */
class OwnedHandle
{
public:
    OwnedHandle() = default;
    explicit OwnedHandle (HANDLE h) : handle (h == nullptr ? INVALID_HANDLE_VALUE : h) {}
    ~OwnedHandle() { reset(); }
    OwnedHandle (OwnedHandle&& other) noexcept : handle (other.handle) { other.handle = INVALID_HANDLE_VALUE; }
    OwnedHandle& operator= (OwnedHandle&& other) noexcept
    {
        if (this != &other)
        {
            reset();
            handle = other.handle;
            other.handle = INVALID_HANDLE_VALUE;
        }
        return *this;
    }
    OwnedHandle (const OwnedHandle&) = delete;
    OwnedHandle& operator= (const OwnedHandle&) = delete;

    void reset()
    {
        if (handle != INVALID_HANDLE_VALUE)
            CloseHandle (handle);
        handle = INVALID_HANDLE_VALUE;
    }
    bool valid() const { return handle != INVALID_HANDLE_VALUE; }
    HANDLE get() const { return handle; }

private:
    HANDLE handle = INVALID_HANDLE_VALUE;
};

/** The folder the path names, opened following links (the caller's own folders may
    well be junctions, the VST3 folder to another volume), for its entries to be opened
    relative to it. */
inline OwnedHandle openFolderFollowing (const juce::File& folder, DWORD& error)
{
    OwnedHandle handle (CreateFileW (widePath (folder), FILE_LIST_DIRECTORY | FILE_TRAVERSE | FILE_READ_ATTRIBUTES | SYNCHRONIZE,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                     FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    error = handle.valid() ? ERROR_SUCCESS : GetLastError();
    return handle;
}

/** The entry `name` of the open folder, opened as itself: a link is opened, never what
    it points to. ERROR_SUCCESS, or the system's error (ERROR_FILE_NOT_FOUND when nothing
    has the name). */
inline OwnedHandle openEntryIn (HANDLE folder, const juce::String& name, ACCESS_MASK access, DWORD& error)
{
    const auto& nt = NtCalls::get();
    if (!nt.complete())
    {
        error = ERROR_NOT_SUPPORTED;
        return {};
    }

    std::wstring text (name.toWideCharPointer());
    UNICODE_STRING unicode;
    unicode.Buffer = text.data();
    unicode.Length = static_cast<USHORT> (text.size() * sizeof (wchar_t));
    unicode.MaximumLength = unicode.Length;
    OBJECT_ATTRIBUTES attributes;
    InitializeObjectAttributes (&attributes, &unicode, OBJ_CASE_INSENSITIVE, folder, nullptr);
    IO_STATUS_BLOCK io {};
    HANDLE handle = nullptr;
    constexpr ULONG fileOpen = 1;                      // FILE_OPEN
    constexpr ULONG synchronousIo = 0x00000020;        // FILE_SYNCHRONOUS_IO_NONALERT
    constexpr ULONG forBackup = 0x00004000;            // FILE_OPEN_FOR_BACKUP_INTENT
    const auto status = nt.createFile (&handle, access | SYNCHRONIZE, &attributes, &io, nullptr, 0,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, fileOpen,
                                       FILE_OPEN_REPARSE_POINT | synchronousIo | forBackup, nullptr, 0);
    if (status < 0)
    {
        error = errorFromStatus (status);
        return {};
    }
    error = ERROR_SUCCESS;
    return OwnedHandle (handle);
}

/** The path the system gives the open entry (GetFinalPathNameByHandleW, its drive
    letter form); empty when it names none. */
inline juce::String finalPathOf (HANDLE handle)
{
    std::vector<wchar_t> buffer (MAX_PATH + 1);
    for (int attempt = 0; attempt < 2; ++attempt)
    {
        const auto length = GetFinalPathNameByHandleW (handle, buffer.data(), static_cast<DWORD> (buffer.size()),
                                                       FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
        if (length == 0)
            return {};
        if (length < buffer.size())
            return juce::String (buffer.data(), length);
        buffer.resize (length + 1);
    }
    return {};
}

/** Whether the open entry is the entry `name` of the folder whose path the system gives
    as `folderPath`, and not what a link under that name leads to: a system that opens a
    link's target although asked for the link (Wine, for a Unix symbolic link) names the
    target here. */
inline bool namesItself (HANDLE entry, const juce::String& folderPath, const juce::String& name)
{
    const auto path = finalPathOf (entry);
    if (path.isEmpty() || folderPath.isEmpty())
        return false;
    const auto folder = folderPath.endsWithChar ('\\') ? folderPath : folderPath + "\\";
    return path.equalsIgnoreCase (folder + name);
}

/** The entry's attributes and reparse tag as its handle gives them. */
inline bool attributesOf (HANDLE handle, EntryAttributes& entry)
{
    FILE_ATTRIBUTE_TAG_INFO info {};
    if (!GetFileInformationByHandleEx (handle, FileAttributeTagInfo, &info, sizeof (info)))
        return false;
    entry.attributes = info.FileAttributes;
    entry.reparseTag = (info.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 ? info.ReparseTag : 0;
    return true;
}

/** One entry of a folder as its listing gives it. */
struct ListedEntry
{
    juce::String name;
    EntryAttributes attributes;
};

/** The entries of the open folder (without "." and ".."), from its handle; false when
    it cannot be listed. */
inline bool listFolder (HANDLE folder, std::vector<ListedEntry>& entries)
{
    const auto& nt = NtCalls::get();
    if (!nt.complete())
        return false;

    // FILE_FULL_DIR_INFORMATION: the reparse tag of a reparse point is in EaSize.
    struct Record
    {
        ULONG nextEntryOffset;
        ULONG fileIndex;
        LARGE_INTEGER creationTime, lastAccessTime, lastWriteTime, changeTime, endOfFile, allocationSize;
        ULONG fileAttributes;
        ULONG fileNameLength;
        ULONG eaSize;
        WCHAR fileName[1];
    };
    constexpr ULONG fullDirectoryInformation = 2;
    constexpr NTSTATUS noMoreFiles = static_cast<NTSTATUS> (0x80000006L);

    std::vector<std::uint64_t> buffer (8192); // 64 KiB, aligned for the records
    bool restart = true;
    for (;;)
    {
        IO_STATUS_BLOCK io {};
        const auto status = nt.queryDirectoryFile (folder, nullptr, nullptr, nullptr, &io, buffer.data(),
                                                   static_cast<ULONG> (buffer.size() * sizeof (std::uint64_t)),
                                                   fullDirectoryInformation, FALSE, nullptr, restart ? TRUE : FALSE);
        restart = false;
        if (status == noMoreFiles)
            return true;
        if (status < 0)
            return false;
        if (io.Information == 0)
            return true;

        const auto* bytes = reinterpret_cast<const unsigned char*> (buffer.data());
        for (ULONG offset = 0;;)
        {
            const auto* record = reinterpret_cast<const Record*> (bytes + offset);
            const juce::String name (record->fileName, record->fileNameLength / sizeof (WCHAR));
            if (name != "." && name != "..")
            {
                EntryAttributes attributes { record->fileAttributes, 0 };
                if ((record->fileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0)
                    attributes.reparseTag = record->eaSize;
                entries.push_back ({ name, attributes });
            }
            if (record->nextEntryOffset == 0)
                break;
            offset += record->nextEntryOffset;
        }
    }
}

/** What a walk over an entry and everything in it meets, as each entry is open. */
struct WalkedEntry
{
    HANDLE handle;
    const juce::File& path;
    EntryAttributes attributes; // the handle's, the test override's answer first
    bool link;                  // handled as itself: never entered
    bool otherNames;            // a file with other names as well (a hard link): what is set on
                                // it is set on the file every name stands for, so it is handled
                                // as a link, whose target is not ours to change
};

/** Whether the open file has more names than this one (its link count, read from the
    handle). A folder has one name. */
inline bool hasOtherNames (HANDLE handle, const EntryAttributes& attributes)
{
    if ((attributes.attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        return false;
    // A file whose count cannot be read may have other names: it is left as they would leave it.
    FILE_STANDARD_INFO standard {};
    return !GetFileInformationByHandleEx (handle, FileStandardInfo, &standard, sizeof (standard)) ||
           standard.NumberOfLinks > 1;
}

/** Called with each entry; returns ERROR_SUCCESS or the error that stops it. */
using EntryVisitor = std::function<DWORD (const WalkedEntry&)>;

struct EntryWalk
{
    ACCESS_MASK access = 0;   // what each entry is opened for, besides reading its attributes
    EntryVisitor beforeEntries; // a folder before its entries are walked (every other entry too)
    EntryVisitor afterEntries;  // each entry once its entries (a folder's) were walked and closed
    DWORD firstError = ERROR_SUCCESS;
    bool unresolvedLinks = false; // an entry the system reached only as its link's target
    bool refused = false;         // an entry the system refused otherwise (held open, denied)
    juce::Array<juce::File> linkEntries; // the entries reached only as their links' targets
    juce::Array<juce::File> inUseEntries; // the entries another program has open and does not share

    /** As fail, for the entry at the path. */
    void failAt (DWORD error, const juce::File& path)
    {
        if (error == ERROR_CANT_RESOLVE_FILENAME)
            linkEntries.addIfNotAlreadyThere (path);
        if (error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION)
            inUseEntries.addIfNotAlreadyThere (path);
        fail (error);
    }

    void fail (DWORD error)
    {
        if (firstError == ERROR_SUCCESS)
            firstError = error;
        if (error == ERROR_CANT_RESOLVE_FILENAME)
            unresolvedLinks = true;
        else if (error != ERROR_DIR_NOT_EMPTY)
            refused = true;
    }

    /** The entry `name` of the open folder (whose path the system gives as
        `folderPath`), as the folder's listing gives it, and everything in it. True when
        nothing failed; a missing entry is no failure. */
    bool walk (HANDLE folder, const juce::String& folderPath, const juce::String& name, const juce::File& path,
               EntryAttributes listed)
    {
        if (auto overridden = system::overriddenEntryAttributes (path))
            listed = *overridden;

        DWORD error = ERROR_SUCCESS;
        auto entry = openEntryIn (folder, name, access | FILE_READ_ATTRIBUTES | FILE_LIST_DIRECTORY, error);
        if (!entry.valid() && (error == ERROR_SHARING_VIOLATION || error == ERROR_ACCESS_DENIED))
            entry = openEntryIn (folder, name, access | FILE_READ_ATTRIBUTES, error); // a file others read only
        if (!entry.valid())
        {
            if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND)
                return true;
            failAt (error, path);
            return false;
        }

        EntryAttributes held {};
        if (!attributesOf (entry.get(), held))
        {
            failAt (GetLastError(), path);
            return false;
        }
        if (auto overridden = system::overriddenEntryAttributes (path))
            held = *overridden;

        // What the handle reached must be the entry itself: where the system opened what a
        // link leads to instead, the entry is left as it is.
        if (!namesItself (entry.get(), folderPath, name))
        {
            failAt (ERROR_CANT_RESOLVE_FILENAME, path);
            return false;
        }

        const bool link = isLink (listed) || isLink (held);
        const WalkedEntry walked { entry.get(), path, held, link, !link && hasOtherNames (entry.get(), held) };
        system::entryChecked (path);

        if (beforeEntries)
            if (const auto stopped = beforeEntries (walked); stopped != ERROR_SUCCESS)
            {
                failAt (stopped, path);
                return false;
            }

        bool allWell = true;
        if (!link && (held.attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        {
            std::vector<ListedEntry> entries;
            if (!listFolder (entry.get(), entries))
            {
                fail (ERROR_ACCESS_DENIED);
                return false;
            }
            const auto entryPath = finalPathOf (entry.get());
            for (const auto& child : entries)
                allWell = walk (entry.get(), entryPath, child.name, path.getChildFile (child.name), child.attributes) &&
                          allWell;
        }

        // A folder that keeps an entry keeps its name too: nothing more is asked of it.
        if (afterEntries && allWell)
            if (const auto stopped = afterEntries (walked); stopped != ERROR_SUCCESS)
            {
                failAt (stopped, path);
                return false;
            }
        return allWell;
    }

    /** The entry the path names, its folder opened by the path (following links), and
        everything in it. */
    bool walkPath (const juce::File& path)
    {
        const auto folderPath = path.getParentDirectory();
        DWORD error = ERROR_SUCCESS;
        auto folder = openFolderFollowing (folderPath, error);
        if (!folder.valid())
        {
            if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND)
                return true;
            fail (error);
            return false;
        }
        const auto listed = entryAttributes (path);
        if (!listed.has_value())
            return true;
        return walk (folder.get(), finalPathOf (folder.get()), path.getFileName(), path, *listed);
    }
};
} // namespace platform::windows
