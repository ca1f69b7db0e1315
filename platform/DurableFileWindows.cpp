#include "platform/SystemCalls.h"
#include "platform/EntryHandlesWindows.h"
#include "platform/WindowsCalls.h"

#include <aclapi.h>
#include <sddl.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <vector>

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

namespace platform::system
{
int createNewFile (const juce::File& file, int permissions)
{
    // The C library's descriptor over CreateFileW (CREATE_NEW): a name that exists is
    // refused, whoever made it. Windows has no permission bits: a file made without any
    // write permission is marked read-only, every other one is writable.
    const int mode = (permissions & 0222) != 0 ? (_S_IREAD | _S_IWRITE) : _S_IREAD;
    return ::_wopen (windows::widePath (file), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT, mode);
}

std::int64_t writeFile (int descriptor, const void* data, std::size_t numBytes)
{
    return ::_write (descriptor, data, static_cast<unsigned int> (std::min<std::size_t> (numBytes, INT_MAX)));
}

bool syncFile (int descriptor)
{
    // What the C library still holds goes to the system with every _write; the system's
    // buffers go to the disk here.
    const auto handle = reinterpret_cast<HANDLE> (::_get_osfhandle (descriptor));
    if (handle == INVALID_HANDLE_VALUE)
    {
        errno = EBADF;
        return false;
    }

    return FlushFileBuffers (handle) != 0 || windows::failWithLastError();
}

bool closeFile (int descriptor)
{
    return ::_close (descriptor) == 0;
}

void removeFile (const juce::File& file)
{
    DeleteFileW (windows::widePath (file));
}

bool makeFolder (const juce::File& folder, int)
{
    return CreateDirectoryW (windows::widePath (folder), nullptr) != 0 || windows::failWithLastError();
}

void syncFolder (const juce::File&)
{
    // Nothing is done: Windows has no flush of a folder's entries of its own. NTFS journals
    // its metadata, so a rename that returned survives a crash or is undone whole; the
    // file's own bytes were flushed (FlushFileBuffers) before it was moved into place.
}
} // namespace platform::system

namespace platform::system
{
namespace
{
    /** The access list only administrators can change: SYSTEM and Administrators full
        control, inherited by files and folders made inside, nothing inherited from above. */
    constexpr const wchar_t* administratorsOnlyText = L"O:BAD:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)";
    constexpr const wchar_t* administratorsOnlyWithoutOwnerText = L"D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)";

    /** A security descriptor the system allocated (LocalFree). */
    struct LocalDescriptor
    {
        PSECURITY_DESCRIPTOR descriptor = nullptr;
        ~LocalDescriptor()
        {
            if (descriptor != nullptr)
                LocalFree (descriptor);
        }
    };

    bool isProcessUser (PSID sid)
    {
        HANDLE token = nullptr;
        if (!OpenProcessToken (GetCurrentProcess(), TOKEN_QUERY, &token))
            return false;
        std::vector<std::uint64_t> buffer (64);
        DWORD size = 0;
        bool same = false;
        if (GetTokenInformation (token, TokenUser, buffer.data(), static_cast<DWORD> (buffer.size() * 8), &size))
            same = EqualSid (reinterpret_cast<TOKEN_USER*> (buffer.data())->User.Sid, sid) != 0;
        CloseHandle (token);
        return same;
    }

    /** SYSTEM, the Administrators group, or the account the program runs as (an
        administrator's, since the installer runs elevated): those who control it anyway. */
    bool isTrusted (PSID sid)
    {
        return sid != nullptr && IsValidSid (sid) &&
               (IsWellKnownSid (sid, WinLocalSystemSid) || IsWellKnownSid (sid, WinBuiltinAdministratorsSid) ||
                isProcessUser (sid));
    }

    /** The rights that let a holder remove, rename or re-permit the folder's entries or
        the folder itself. */
    constexpr ACCESS_MASK changingRights = FILE_DELETE_CHILD | DELETE | WRITE_DAC | WRITE_OWNER | GENERIC_ALL |
                                           GENERIC_WRITE;

    FolderClosure closureOf (PSECURITY_DESCRIPTOR descriptor)
    {
        PSID owner = nullptr;
        BOOL defaulted = FALSE;
        if (!GetSecurityDescriptorOwner (descriptor, &owner, &defaulted) || !isTrusted (owner))
            return FolderClosure::none;

        BOOL present = FALSE;
        PACL list = nullptr;
        if (!GetSecurityDescriptorDacl (descriptor, &present, &list, &defaulted) || !present || list == nullptr)
            return FolderClosure::none; // no list at all grants everyone everything

        bool othersGranted = false, othersMayChange = false;
        for (DWORD i = 0; i < list->AceCount; ++i)
        {
            void* ace = nullptr;
            if (!GetAce (list, i, &ace))
                return FolderClosure::none;
            const auto* header = static_cast<const ACE_HEADER*> (ace);
            if (header->AceType == ACCESS_DENIED_ACE_TYPE)
                continue; // only takes away
            if (header->AceType != ACCESS_ALLOWED_ACE_TYPE)
                return FolderClosure::none; // a kind this check does not read
            const auto* allowed = static_cast<const ACCESS_ALLOWED_ACE*> (ace);
            auto* sid = const_cast<DWORD*> (&allowed->SidStart);
            if (isTrusted (sid))
                continue;
            othersGranted = true;
            if ((header->AceFlags & INHERIT_ONLY_ACE) == 0 && (allowed->Mask & changingRights) != 0)
                othersMayChange = true;
        }
        if (!othersGranted)
            return FolderClosure::privateToAdministrators;
        return othersMayChange ? FolderClosure::none : FolderClosure::closedToRenames;
    }
} // namespace

FolderClosure folderClosure (const juce::File& folder)
{
    if (const auto text = overriddenFolderSecurity (folder))
    {
        LocalDescriptor given;
        if (!ConvertStringSecurityDescriptorToSecurityDescriptorW (text->toWideCharPointer(), SDDL_REVISION_1,
                                                                   &given.descriptor, nullptr))
            return FolderClosure::none;
        return closureOf (given.descriptor);
    }

    // The folder opened as itself: a link, or what Wine reaches through a Unix link, is
    // nobody's folder.
    DWORD error = ERROR_SUCCESS;
    const auto parent = windows::openFolderFollowing (folder.getParentDirectory(), error);
    if (!parent.valid())
        return FolderClosure::none;
    const auto entry = windows::openEntryIn (parent.get(), folder.getFileName(), READ_CONTROL | FILE_READ_ATTRIBUTES, error);
    EntryAttributes attributes {};
    if (!entry.valid() || !windows::attributesOf (entry.get(), attributes) ||
        !windows::namesItself (entry.get(), windows::finalPathOf (parent.get()), folder.getFileName()))
        return FolderClosure::none;
    if (const auto overridden = overriddenEntryAttributes (folder))
        attributes = *overridden;
    if ((attributes.attributes & FILE_ATTRIBUTE_DIRECTORY) == 0 || windows::isLink (attributes))
        return FolderClosure::none;

    LocalDescriptor read;
    if (GetSecurityInfo (entry.get(), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, nullptr,
                         nullptr, nullptr, nullptr, &read.descriptor) != ERROR_SUCCESS)
        return FolderClosure::none;
    return closureOf (read.descriptor);
}

bool makeAdministratorsOnlyFolder (const juce::File& folder)
{
    // The owner named is the Administrators group, which an elevated administrator may
    // give; where the system refuses it, the owner is the one it gives by default.
    for (const auto* text : { administratorsOnlyText, administratorsOnlyWithoutOwnerText })
    {
        LocalDescriptor descriptor;
        if (!ConvertStringSecurityDescriptorToSecurityDescriptorW (text, SDDL_REVISION_1, &descriptor.descriptor, nullptr))
            return windows::failWithLastError();
        SECURITY_ATTRIBUTES attributes { sizeof (SECURITY_ATTRIBUTES), descriptor.descriptor, FALSE };
        if (CreateDirectoryW (windows::widePath (folder), &attributes))
            return true;
        if (GetLastError() != ERROR_INVALID_OWNER)
            return windows::failWithLastError();
    }
    return windows::failWithLastError();
}

bool resetToInheritedPermissions (const juce::File& entry)
{
    ACL empty {};
    if (!InitializeAcl (&empty, sizeof (empty), ACL_REVISION))
        return windows::failWithLastError();

    // From the top down, each entry's inherited entries computed from its folder's, just
    // reset; a link keeps what it has (the system takes a link's target's), and so does a
    // file with other names (a hard link): its list is the file's, whose other names lie
    // where the installer did not put them.
    windows::EntryWalk walk;
    walk.access = READ_CONTROL | WRITE_DAC;
    walk.beforeEntries = [&empty] (const windows::WalkedEntry& visited) -> DWORD
    {
        if (visited.link || visited.otherNames)
            return ERROR_SUCCESS;
        return SetSecurityInfo (visited.handle, SE_FILE_OBJECT,
                                DACL_SECURITY_INFORMATION | UNPROTECTED_DACL_SECURITY_INFORMATION, nullptr, nullptr,
                                &empty, nullptr);
    };
    if (walk.walkPath (entry))
        return true;
    errno = windows::errnoFromError (walk.firstError);
    return false;
}
} // namespace platform::system
