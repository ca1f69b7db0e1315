// The folder an elevated program works in, which nobody but administrators may change, and
// the permissions an entry takes from the folder it is moved into.
#include "platform/DurableFile.h"
#include "platform/FileEntry.h"

#include "PlatformTestSupport.h"
#include "UnixLinkSupport.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <algorithm>
#include <iterator>
#include <set>
#include <tuple>
#include <vector>
#include <utility>

#if JUCE_WINDOWS
 #include <aclapi.h>
 #include <sddl.h>
#else
 #include <sys/stat.h>
 #include <unistd.h>
#endif

namespace
{
#if JUCE_WINDOWS
/** A folder's access list as the system's own call gives it back (GetNamedSecurityInfoW). */
struct ReadSecurity
{
    // One call fills everything: the system allocates the descriptor, and owner and list point
    // into it. Both are therefore valid only as long as this object lives, and only if ok is true.
    explicit ReadSecurity (const juce::File& file)
    {
        ok = GetNamedSecurityInfoW (file.getFullPathName().toWideCharPointer(), SE_FILE_OBJECT,
                                    OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, &owner, nullptr, &list,
                                    nullptr, &descriptor) == ERROR_SUCCESS;
    }
    ~ReadSecurity()
    {
        // Frees owner and list with it, as they are parts of the same block.
        if (descriptor != nullptr)
            LocalFree (descriptor);
    }

    /** Each allowing entry: its account's text form, its rights, whether it is inherited. */
    std::vector<std::tuple<juce::String, DWORD, bool>> entries() const
    {
        std::vector<std::tuple<juce::String, DWORD, bool>> found;
        // A folder without any access list gives a null list and so no entries here. Windows lets
        // everyone in to such a folder, which is why callers check that the result is not empty.
        for (DWORD i = 0; list != nullptr && i < list->AceCount; ++i)
        {
            void* ace = nullptr;
            // Denying entries and other kinds are left out, since they grant nothing.
            if (!GetAce (list, i, &ace) || static_cast<ACE_HEADER*> (ace)->AceType != ACCESS_ALLOWED_ACE_TYPE)
                continue;
            const auto* allowed = static_cast<ACCESS_ALLOWED_ACE*> (ace);
            // The account's SID lies inside the entry itself, beginning at SidStart, so the
            // address of that field is the SID.
            found.emplace_back (sidText (const_cast<DWORD*> (&allowed->SidStart)), allowed->Mask,
                                (allowed->Header.AceFlags & INHERITED_ACE) != 0);
        }
        return found;
    }

    static juce::String sidText (PSID sid)
    {
        LPWSTR text = nullptr;
        if (!ConvertSidToStringSidW (sid, &text))
            return {};
        const juce::String result (text);
        // The system allocated the text; it is freed only after the copy above has been made.
        LocalFree (text);
        return result;
    }

    bool ok = false;
    PSID owner = nullptr;
    PACL list = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
};

/** SYSTEM, Administrators, and the account this program runs as. */
std::set<juce::String> administratorAccounts()
{
    // The well-known SIDs are the same on each Windows system, while the accounts' names depend on
    // its language.
    std::set<juce::String> accounts { "S-1-5-18", "S-1-5-32-544" };
    HANDLE token = nullptr;
    if (OpenProcessToken (GetCurrentProcess(), TOKEN_QUERY, &token))
    {
        // 64 words of 8 bytes give 512 bytes, aligned for the pointer in TOKEN_USER. The call
        // writes the SID into the same buffer, behind the structure that points to it. If a call
        // fails, the set keeps just the two fixed accounts.
        std::vector<std::uint64_t> buffer (64);
        DWORD size = 0;
        if (GetTokenInformation (token, TokenUser, buffer.data(), static_cast<DWORD> (buffer.size() * 8), &size))
            accounts.insert (ReadSecurity::sidText (reinterpret_cast<TOKEN_USER*> (buffer.data())->User.Sid));
        CloseHandle (token);
    }
    return accounts;
}
#endif

/** Whether the folder, read back from the system, lets nobody but administrators change
    anything: on Windows owned by SYSTEM, Administrators or this account and granting
    those full control and nobody else anything; on Linux this account's, mode 0700. */
void expectAdministratorsOnly (const juce::File& folder)
{
#if JUCE_WINDOWS
    const ReadSecurity security (folder);
    ASSERT_TRUE (security.ok);
    const auto accounts = administratorAccounts();
    EXPECT_EQ (accounts.count (ReadSecurity::sidText (security.owner)), 1u) << ReadSecurity::sidText (security.owner);
    const auto entries = security.entries();
    // Without this check an empty or absent list would pass the loop below unseen.
    EXPECT_FALSE (entries.empty());
    for (const auto& [account, rights, inherited] : entries)
    {
        EXPECT_EQ (accounts.count (account), 1u) << account << " may use the folder";
        // Masks first and then compares, so each bit of full access has to be there, not just some
        // of them.
        EXPECT_EQ (rights & FILE_ALL_ACCESS, static_cast<DWORD> (FILE_ALL_ACCESS)) << account;
    }
#else
    struct stat info {};
    // lstat does not follow a link, so a link to a suitable folder fails the directory check below
    // instead of passing for its target.
    ASSERT_EQ (::lstat (folder.getFullPathName().toRawUTF8(), &info), 0);
    EXPECT_TRUE (S_ISDIR (info.st_mode));
    // The mask drops the file type but keeps setuid, setgid and sticky: 040700 gives 0700 and
    // passes, 041700 gives 01700 and fails.
    EXPECT_EQ (info.st_mode & 07777, 0700u);
    EXPECT_EQ (info.st_uid, ::geteuid());
#endif
}

/** A folder made as any program makes one: the permissions it inherits (Windows; under Wine
    readable by everyone) or rwxr-xr-x (Linux). */
void makeOrdinaryFolder (const juce::File& folder)
{
    ASSERT_TRUE (folder.createDirectory().wasOk());
#if !JUCE_WINDOWS
    // The mode createDirectory leaves depends on the process's umask, so it is set outright.
    ASSERT_EQ (::chmod (folder.getFullPathName().toRawUTF8(), 0755), 0);
#endif
}
} // namespace

// Each row prepares what stands at the folder or on the way to it, calls
// makeAdministratorsOnlyFolder once more and compares the outcome. A file put in beforehand shows
// whether the same folder was kept or a new one stands in its place.
TEST (AdministratorsOnlyFolder, IsMadeTakenOrReplacedAndTheWayToItMustBeClosedToOthers)
{
    using Outcome = platform::AdministratorsOnlyFolder;
    enum class Before
    {
        missing,
        madeSoWithAFile,
        ordinaryWithAFile,
        ownedByAnotherUser,
        aLinkToAnAdministratorsOnlyFolder,
        wayOpenToOthers,
        wayOthersMayOnlyAddTo
    };
    struct Row
    {
        const char* name;
        Before before;
        Outcome outcome;
        bool fileKept;
    };
#if JUCE_WINDOWS
    constexpr auto linkOutcome = Outcome::refused; // Wine reaches the link's target only: left alone
#else
    constexpr auto linkOutcome = Outcome::replaced; // the link removed as itself
#endif
    const Row rows[] = {
        { "missing", Before::missing, Outcome::made, false },
        { "made so before, a file in it", Before::madeSoWithAFile, Outcome::taken, true },
        { "made open to others beforehand, a file in it", Before::ordinaryWithAFile, Outcome::replaced, false },
        { "owned by another user", Before::ownedByAnotherUser, Outcome::replaced, false },
        { "a link to an administrators-only folder", Before::aLinkToAnAdministratorsOnlyFolder, linkOutcome, false },
        { "a folder on the way others may change", Before::wayOpenToOthers, Outcome::refused, false },
        { "a folder on the way others may only add to", Before::wayOthersMayOnlyAddTo, Outcome::made, false },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        // A new folder for each row, so nothing an earlier row left behind can change the outcome.
        platformtest::TempFolder temp;
        const auto top = temp.get().getChildFile ("ProgramData");
        const auto company = top.getChildFile ("Company");
        // Two levels below the company folder, so there is a way of several folders between top
        // and the one asked for.
        const auto folder = company.getChildFile ("Product/Installing");
        const auto file = folder.getChildFile ("kept.txt");
        const auto elsewhere = temp.get().getChildFile ("elsewhere");
        ASSERT_TRUE (top.createDirectory().wasOk());

        // Access lists in SDDL form. An empty string means that no answer is replaced for that
        // folder.
        juce::String companySecurity, folderSecurity; // Windows: what the system reports instead
        switch (row.before)
        {
            case Before::missing: break;
            case Before::madeSoWithAFile:
                // The function's own result is the starting point, so the call under test must
                // recognise what an earlier call made and leave the file in it alone.
                ASSERT_EQ (platform::makeAdministratorsOnlyFolder (folder, top), Outcome::made);
                ASSERT_TRUE (file.replaceWithText ("x"));
                break;
            case Before::ordinaryWithAFile:
                makeOrdinaryFolder (folder);
                ASSERT_TRUE (file.replaceWithText ("x"));
                break;
            case Before::ownedByAnotherUser:
                ASSERT_EQ (platform::makeAdministratorsOnlyFolder (folder, top), Outcome::made);
                ASSERT_TRUE (file.replaceWithText ("x"));
#if JUCE_WINDOWS
                // The list itself is as strict as it should be, protected and for SYSTEM and
                // Administrators only. Just the owner, an ordinary account's SID, is wrong, so the
                // refusal of this folder can only come from the owner.
                folderSecurity = "O:S-1-5-21-1-2-3-1001D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)";
#else
                // Only root gives a folder away; another account's run has the folder's mode
                // stand for it (the same check refuses both).
                if (::chown (folder.getFullPathName().toRawUTF8(), 4242, 4242) != 0)
                {
                    ASSERT_EQ (::chmod (folder.getFullPathName().toRawUTF8(), 0770), 0);
                }
#endif
                break;
            case Before::aLinkToAnAdministratorsOnlyFolder:
                // The link's target would pass each check on its own. What the row tests is that
                // the link is not taken for the folder it leads to.
                ASSERT_EQ (platform::makeAdministratorsOnlyFolder (elsewhere.getChildFile ("Installing"), temp.get()),
                           Outcome::made);
                ASSERT_TRUE (elsewhere.getChildFile ("Installing/theirs.txt").replaceWithText ("theirs"));
                ASSERT_TRUE (folder.getParentDirectory().createDirectory().wasOk());
                ASSERT_TRUE (platformtest::makeUnixLink (elsewhere.getChildFile ("Installing"), folder));
                break;
            case Before::wayOpenToOthers:
                makeOrdinaryFolder (company);
#if JUCE_WINDOWS
                // Users (BU) get rights here that include deleting (0x10000), so they could put
                // something else in the place of what lies below. The list of the next case lacks
                // that bit.
                companySecurity = "O:BAD:(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;0x1301bf;;;BU)";
#else
                // Whoever may write to this folder can rename or replace the entries in it,
                // however strict those entries are themselves.
                ASSERT_EQ (::chmod (company.getFullPathName().toRawUTF8(), 0777), 0);
#endif
                break;
            case Before::wayOthersMayOnlyAddTo:
                makeOrdinaryFolder (company);
#if JUCE_WINDOWS
                // Users may read and add subfolders (0x4), but not delete or replace what is
                // there. The CREATOR OWNER entry is inherit-only (IO): it counts for what is made
                // inside, not for this folder. On Linux the case is simply the 0755 folder made
                // above.
                companySecurity = "O:BAD:(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;0x1200a9;;;BU)(A;CI;0x4;;;BU)"
                                  "(A;OICIIO;FA;;;CO)";
#endif
                break;
        }

        // Optional for two reasons: rows without a prepared list run with the system's real
        // answers, and the override can be dropped before the result is read back.
        std::optional<platform::ScopedFolderSecurityOverride> reported;
        bool reportedOnce = false;
        if (companySecurity.isNotEmpty() || folderSecurity.isNotEmpty())
            reported.emplace (
                [&] (const juce::File& path) -> std::optional<juce::String>
                {
                    if (path == company && companySecurity.isNotEmpty())
                        return companySecurity;
                    // The other owner's folder, until the one made afresh stands there.
                    if (path == folder && folderSecurity.isNotEmpty() && !reportedOnce)
                    {
                        // Only the first question about this folder is answered with the foreign
                        // owner. From the second on the real permissions count, otherwise the
                        // folder made in its place would look foreign too.
                        reportedOnce = true;
                        return folderSecurity;
                    }
                    return std::nullopt;
                });

        EXPECT_EQ (platform::makeAdministratorsOnlyFolder (folder, top), row.outcome);
        EXPECT_EQ (file.existsAsFile(), row.fileKept);
        if (row.before == Before::aLinkToAnAdministratorsOnlyFolder)
        {
            // Replacing the link must remove the link alone and not reach through it to the files
            // of its target.
            EXPECT_EQ (elsewhere.getChildFile ("Installing/theirs.txt").loadFileAsString(), "theirs");
        }
        if (row.outcome == Outcome::refused)
        {
            if (row.before != Before::aLinkToAnAdministratorsOnlyFolder)
            {
                // A refusal must leave nothing half made. The link row is excepted because its
                // link still stands at this path.
                EXPECT_EQ (platform::getPathKind (folder), platform::PathKind::missing);
            }
            continue;
        }
        // Must come before the checks below, which would otherwise judge the prepared answers and
        // not the folder on disk.
        reported.reset();
        EXPECT_TRUE (platform::isAdministratorsOnlyFolder (folder));
        // Reads the folder with the system's own calls, so the check does not rest on the
        // library's judgement in the line before.
        expectAdministratorsOnly (folder);
        // The folders made on the way are closed the same way.
        if (row.before == Before::missing)
        {
            // Only in this row did neither folder on the way exist, so the call made both itself.
            // In the rows with an ordinary folder they are open by design.
            expectAdministratorsOnly (company);
            expectAdministratorsOnly (folder.getParentDirectory());
        }
    }
}

// On Windows a rename within a volume leaves an entry its access list, so what was staged for
// administrators only would stay closed to others at its destination. The reset after the move is
// what this test checks.
TEST (AdministratorsOnlyFolder, AnEntryMovedOutOfItTakesThePermissionsOfItsNewFolder)
{
    platformtest::TempFolder temp;
    const auto work = temp.get().getChildFile ("ProgramData/Installing");
    // With the temporary folder as top, ProgramData does not exist yet and is made on the way.
    ASSERT_EQ (platform::makeAdministratorsOnlyFolder (work, temp.get()), platform::AdministratorsOnlyFolder::made);
    const auto staged = work.getChildFile ("Varnix.vst3");
    for (const auto* name : { "Contents/x86_64-win/Varnix.vst3", "Contents/Resources/moduleinfo.json" })
    {
        ASSERT_TRUE (staged.getChildFile (name).getParentDirectory().createDirectory().wasOk());
        ASSERT_TRUE (staged.getChildFile (name).replaceWithText ("x"));
    }
    const auto destination = temp.get().getChildFile ("VST3");
    makeOrdinaryFolder (destination);
    const auto installed = destination.getChildFile ("Varnix.vst3");
    ASSERT_TRUE (platform::renamePath (staged, installed));

    // The entry itself and the folders on both branches below it, so a reset that stops at the
    // first level is noticed.
    const juce::File folders[] = { installed, installed.getChildFile ("Contents"),
                                   installed.getChildFile ("Contents/x86_64-win"),
                                   installed.getChildFile ("Contents/Resources") };
#if JUCE_WINDOWS
    ASSERT_TRUE (platform::resetToInheritedPermissions (installed));

    // Each folder now has only entries it inherits from the destination: marked inherited
    // (Windows), or (Wine, which marks none) exactly those of the destination, which lets
    // others read; none of the work folder's own.
    std::set<std::pair<juce::String, DWORD>> destinationEntries;
    const ReadSecurity destinationSecurity (destination);
    ASSERT_TRUE (destinationSecurity.ok);
    // The inherited mark is dropped here, because the comparison below needs only who has which
    // rights.
    for (const auto& [account, rights, inherited] : destinationSecurity.entries())
        destinationEntries.insert ({ account, rights });
    const auto accounts = administratorAccounts();
    for (const auto& folder : folders)
    {
        SCOPED_TRACE (folder.getFullPathName());
        const ReadSecurity security (folder);
        ASSERT_TRUE (security.ok);
        bool othersMayRead = false;
        for (const auto& [account, rights, inherited] : security.entries())
        {
            EXPECT_TRUE (inherited || destinationEntries.count ({ account, rights }) == 1) << account;
            othersMayRead = othersMayRead || accounts.count (account) == 0;
        }
        // Compares with the destination instead of expecting true: if the destination lets no
        // other account in, the moved folders must not either.
        EXPECT_EQ (othersMayRead, std::any_of (destinationEntries.begin(), destinationEntries.end(),
                                               [&] (const auto& entry) { return accounts.count (entry.first) == 0; }));
        // An empty list would pass the loop above without a single check.
        EXPECT_FALSE (security.entries().empty());
    }
#else
    // Linux's entries inherit nothing: each keeps the mode it was made with.
    const auto modeOf = [] (const juce::File& file)
    {
        struct stat info {};
        return ::lstat (file.getFullPathName().toRawUTF8(), &info) == 0 ? info.st_mode : 0u;
    };
    // Taken after the rename and before the reset, so a difference can come only from the reset.
    std::vector<unsigned> before;
    for (const auto& folder : folders)
        before.push_back (modeOf (folder));
    ASSERT_TRUE (platform::resetToInheritedPermissions (installed));
    for (std::size_t i = 0; i < std::size (folders); ++i)
        EXPECT_EQ (modeOf (folders[i]), before[i]);
#endif
}

TEST (AdministratorsOnlyFolder, AHardLinkIsTreatedAsALinkWhenPermissionsAreReset)
{
    // A file of the work folder, for administrators only, with a second name planted in an
    // entry that is reset after its move: the file keeps its own list.
    platformtest::TempFolder temp;
    const auto work = temp.get().getChildFile ("ProgramData/Installing");
    ASSERT_EQ (platform::makeAdministratorsOnlyFolder (work, temp.get()), platform::AdministratorsOnlyFolder::made);
    const auto theirs = work.getChildFile ("theirs.txt");
    ASSERT_TRUE (theirs.replaceWithText ("someone else's"));
    const auto staged = work.getChildFile ("Varnix.vst3");
    ASSERT_TRUE (staged.getChildFile ("Contents/x86_64-win/Varnix.vst3").getParentDirectory().createDirectory().wasOk());
    ASSERT_TRUE (staged.getChildFile ("Contents/x86_64-win/Varnix.vst3").replaceWithText ("x"));
    // Both names lead to one file, and permissions belong to the file, not to the name. A reset
    // through the name in the staged entry would therefore open the file in the work folder as
    // well.
    ASSERT_TRUE (platform::linkPath (theirs, staged.getChildFile ("Contents/theirs.txt")));

    const auto destination = temp.get().getChildFile ("VST3");
    makeOrdinaryFolder (destination);
    const auto installed = destination.getChildFile ("Varnix.vst3");
    ASSERT_TRUE (platform::renamePath (staged, installed));

#if JUCE_WINDOWS
    // Uses EXPECT because ASSERT returns without a value and cannot stand in a lambda that returns
    // one. The entries are copies and outlive the descriptor.
    const auto listOf = [] (const juce::File& file)
    {
        const ReadSecurity security (file);
        EXPECT_TRUE (security.ok);
        return security.entries();
    };
    // The file's own list: SYSTEM and Administrators only, protected from inheritance.
    PSECURITY_DESCRIPTOR own = nullptr;
    ASSERT_TRUE (ConvertStringSecurityDescriptorToSecurityDescriptorW (L"D:P(A;;FA;;;SY)(A;;FA;;;BA)", SDDL_REVISION_1,
                                                                       &own, nullptr));
    BOOL present = FALSE, defaulted = FALSE;
    PACL ownList = nullptr;
    ASSERT_TRUE (GetSecurityDescriptorDacl (own, &present, &ownList, &defaulted));
    // The protected flag keeps the work folder's inheritable entries from being added to the list.
    // ownList points into own, so own may be freed only after this call.
    ASSERT_EQ (SetNamedSecurityInfoW (const_cast<wchar_t*> (theirs.getFullPathName().toWideCharPointer()), SE_FILE_OBJECT,
                                      DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION, nullptr, nullptr,
                                      ownList, nullptr),
               (DWORD) ERROR_SUCCESS);
    LocalFree (own);
    const auto before = listOf (theirs);
    // Exactly the two entries written above, which shows that nothing was inherited on top of
    // them.
    ASSERT_EQ (before.size(), 2u);
    // If the two lists were equal, a reset would change nothing and the checks below would pass
    // without proving anything.
    ASSERT_NE (before, listOf (destination)) << "the file's list is not its own";

    ASSERT_TRUE (platform::resetToInheritedPermissions (installed));
    EXPECT_EQ (listOf (theirs), before) << "the file behind a second name was reset";
    // The second name must show the same list, as it is still the same file.
    EXPECT_EQ (listOf (installed.getChildFile ("Contents/theirs.txt")), before);
#else
    struct stat before {}, after {};
    ASSERT_EQ (::stat (theirs.getFullPathName().toRawUTF8(), &before), 0);
    // Succeeds as a whole even though the entry holds a hard link: the link is passed over and is
    // no reason to fail.
    ASSERT_TRUE (platform::resetToInheritedPermissions (installed));
    ASSERT_EQ (::stat (theirs.getFullPathName().toRawUTF8(), &after), 0);
    EXPECT_EQ (after.st_mode, before.st_mode);
    EXPECT_EQ (after.st_uid, before.st_uid);
#endif
    EXPECT_EQ (theirs.loadFileAsString(), "someone else's");
}
