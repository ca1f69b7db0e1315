#include "installer/engine/InstallEngine.h"

#include "platform/DurableFile.h"
#include "platform/FileAttributes.h"
#include "platform/InstallLocations.h"
#include "platform/PathRename.h"
#include "platform/SpecialFolders.h"
#include "storage/AppIdentity.h"
#include "storage/DatabaseVarnix.h"
#include "storage/Environment.h"
#include "storage/SettingsKeys.h"

#include <juce_events/juce_events.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <zlib.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <limits>
#include <memory>
#include <vector>

namespace varnix::installer
{
namespace
{
    InstallPayload& payloadSlot()
    {
        static InstallPayload payload;
        return payload;
    }

    juce::String& companyNameSlot()
    {
        static juce::String name;
        return name;
    }

    juce::String& productNameSlot()
    {
        static juce::String name;
        return name;
    }

    bool installingFlag = false; // message thread

    juce::File folderFromPath (const juce::String& path)
    {
        // juce::File takes a relative path as relative to the working directory;
        // a shell folder that cannot be named is an empty path, never that.
        return juce::File::isAbsolutePath (path) ? juce::File (path) : juce::File();
    }

    /** The integer value of the leading decimal digits; 0 without digits. */
    std::int32_t leadingNumber (const juce::String& token)
    {
        std::int64_t value = 0;

        for (auto p = token.getCharPointer(); !p.isEmpty() && juce::CharacterFunctions::isDigit (*p); ++p)
            value = std::min<std::int64_t> (value * 10 + (*p - '0'), std::numeric_limits<std::int32_t>::max());

        return static_cast<std::int32_t> (value);
    }

    /** Splits at every "." ; empty tokens count. */
    juce::StringArray splitAtDots (const juce::String& text)
    {
        juce::StringArray tokens;
        int start = 0;

        for (int dot = text.indexOfChar ('.'); dot >= 0; dot = text.indexOfChar (start, '.'))
        {
            tokens.add (text.substring (start, dot));
            start = dot + 1;
        }

        tokens.add (text.substring (start));
        return tokens;
    }

    /** A number token that may end in the beta mark "b" or "B". */
    std::int32_t numberWithBetaMark (const juce::String& token, bool& beta)
    {
        if (token.endsWithChar ('b') || token.endsWithChar ('B'))
        {
            beta = true;
            return leadingNumber (token.dropLastCharacters (1));
        }

        return leadingNumber (token);
    }

    /** The system's separator: "\\" on Windows, "/" elsewhere. */
    const juce::String& separator()
    {
        static const juce::String text = juce::File::getSeparatorString();
        return text;
    }

    juce::String lastPathComponent (const juce::String& path)
    {
        return path.fromLastOccurrenceOf (separator(), false, false);
    }

    /** The framework's rule of writability (an existing path must grant write access,
        a missing one is judged by its nearest existing parent folder, a path without
        any separator is not writable), with the read-only mark counted as well: the
        process may run with rights that let it write anyway. */
    bool isWritable (const juce::File& target)
    {
        if (!juce::File::isAbsolutePath (target.getFullPathName()))
            return false;

        auto existing = target;
        while (!existing.exists())
        {
            const auto parent = existing.getParentDirectory();
            if (parent == existing)
                return false;
            existing = parent;
        }

        return existing.hasWriteAccess() && !platform::isMarkedReadOnly (existing);
    }

    std::function<void (InstallStep, const juce::File&)>& stepObserverSlot()
    {
        static std::function<void (InstallStep, const juce::File&)> observer;
        return observer;
    }

    void reachStep (InstallStep step, const juce::File& target)
    {
        if (const auto& observer = stepObserverSlot())
            observer (step, target);
    }

    /** What a path names, looked at without following a symbolic link. */
    using EntryKind = platform::PathKind;

    EntryKind entryKind (const juce::File& path)
    {
        return platform::getPathKind (path);
    }

    std::filesystem::path nativePath (const juce::File& file)
    {
        return std::filesystem::u8path (file.getFullPathName().toStdString());
    }

    /** Removes the entry itself: a folder with everything in it, anything else
        (a symbolic link above all) as it is, never what a link points to. */
    void removeEntry (const juce::File& path)
    {
        std::error_code error;
        std::filesystem::remove_all (nativePath (path), error);
    }

    /** The exchange of two names is not offered there: the file system (EINVAL)
        or the kernel (ENOSYS) has no renameat2 with RENAME_EXCHANGE, or the system
        has no such call at all (Windows, ENOSYS). */
    bool exchangeRefused (int error)
    {
        return error == EINVAL || error == ENOSYS || error == EOPNOTSUPP || error == ENOTSUP;
    }

    /** An existing file at the target must be one the job may replace: one marked
        read-only, or in a folder that may not be written, cannot be deleted. */
    void checkReplaceable (const juce::File& target)
    {
        if (target.existsAsFile() &&
            (platform::isMarkedReadOnly (target) || !isWritable (target.getParentDirectory())))
            throw string_exception ("Couldn't delete existing file:\n" + target.getFullPathName());
    }

    juce::String copyFailedText (const juce::File& target, const juce::String& reason)
    {
        return "Couldn't copy new file:\n" + target.getFullPathName() + "\n\nReason:\n" + reason;
    }

    //==============================================================================
    // What the job leaves beside a target while it works, and what an interrupted
    // job (of this version or an earlier one) left there.

    juce::String stagingFolderName (const juce::String& targetName)
    {
        return "." + targetName + ".installing";
    }

    juce::String setAsideName (const juce::String& targetName)
    {
        return "." + targetName + ".replaced";
    }

    enum class Leftover
    {
        none,
        staging, // new content that never took its place
        setAside // an old target moved aside for a new one
    };

    /** ".<target>.installing" and ".<target>.replaced", each possibly numbered, and
        the staged files ".<target>.staged-<hex>". */
    Leftover leftoverKind (const juce::String& fileName, const juce::String& targetName)
    {
        const auto prefix = "." + targetName + ".";
        if (!fileName.startsWith (prefix))
            return Leftover::none;

        const auto rest = fileName.substring (prefix.length());
        const auto numbered = [&rest] (const juce::String& word)
        { return rest.startsWith (word) && rest.substring (word.length()).containsOnly ("0123456789"); };

        if (numbered ("installing"))
            return Leftover::staging;
        if (rest.startsWith ("staged-") && rest.length() > 7 && rest.substring (7).containsOnly ("0123456789abcdef"))
            return Leftover::staging;
        if (numbered ("replaced"))
            return Leftover::setAside;
        return Leftover::none;
    }

    /** Removes what interrupted jobs left beside the target (a bundle folder when
        `targetIsFolder`, else a file). When no target is there but an old one set
        aside is, that job stopped half-way through an upgrade: the old one goes
        back to its place first.

        What the job sets aside is a real folder (a bundle) or a real file that it
        made itself. Anything else under one of its names (a symbolic link above
        all, whatever it points to) is no old target: it is removed as it is,
        never followed and never moved into the target's place. */
    void clearLeftovers (const juce::File& target, bool targetIsFolder)
    {
        const auto folder = target.getParentDirectory();
        if (!folder.isDirectory()) // the folder itself may well be a link the user made
            return;

        // Every entry, links and dangling links too, as the folder lists it.
        juce::Array<juce::File> staging, setAside;
        std::error_code error;
        for (std::filesystem::directory_iterator entry (nativePath (folder), error), end; !error && entry != end;
             entry.increment (error))
        {
            const auto file = folder.getChildFile (juce::String::fromUTF8 (entry->path().filename().u8string().c_str()));
            switch (leftoverKind (file.getFileName(), target.getFileName()))
            {
                case Leftover::staging: staging.add (file); break;
                case Leftover::setAside: setAside.add (file); break;
                case Leftover::none: break;
            }
        }

        if (staging.isEmpty() && setAside.isEmpty())
            return;

        const auto ours = targetIsFolder ? EntryKind::folder : EntryKind::file;
        if (entryKind (target) == EntryKind::missing)
        {
            juce::File latest;
            for (const auto& candidate : setAside)
                if (entryKind (candidate) == ours &&
                    (latest == juce::File() || candidate.getLastModificationTime() > latest.getLastModificationTime()))
                    latest = candidate;

            if (latest != juce::File() && platform::renamePath (latest, target))
            {
                setAside.removeFirstMatchingValue (latest);

                // Another process may have put something else under that name
                // since it was looked at: only what the job made stays.
                if (entryKind (target) != ours)
                    removeEntry (target);
            }
        }

        for (const auto& leftover : staging)
            removeEntry (leftover);
        for (const auto& leftover : setAside)
            removeEntry (leftover);

        platform::syncFolder (folder);
    }

    //==============================================================================
    // Archives

    /** One entry of an archive's central directory. */
    struct ArchiveEntry
    {
        juce::String name;
        std::uint32_t crc = 0;
        std::int64_t size = 0;
    };

    /** The entries of the archive's central directory in their order, with the
        CRC-32 that juce::ZipFile reads but does not give; empty when the directory
        cannot be found or runs past its end. */
    std::vector<ArchiveEntry> readCentralDirectory (const void* archive, std::size_t size)
    {
        const auto* bytes = static_cast<const std::uint8_t*> (archive);
        const auto u16 = [bytes] (std::size_t at)
        { return static_cast<std::uint32_t> (bytes[at]) | (static_cast<std::uint32_t> (bytes[at + 1]) << 8); };
        const auto u32 = [&u16] (std::size_t at) { return u16 (at) | (u16 (at + 2) << 16); };

        constexpr std::size_t endRecordSize = 22, maxCommentSize = 65535, entryHeaderSize = 46;
        if (archive == nullptr || size < endRecordSize)
            return {};

        // The end record: the last 22 bytes, or earlier by a comment.
        auto end = size - endRecordSize;
        const auto lowest = size > endRecordSize + maxCommentSize ? size - endRecordSize - maxCommentSize : 0;
        while (u32 (end) != 0x06054b50)
        {
            if (end == lowest)
                return {};
            --end;
        }

        const auto count = u16 (end + 10);
        std::size_t at = u32 (end + 16);
        std::vector<ArchiveEntry> entries;

        for (std::uint32_t i = 0; i < count; ++i)
        {
            if (at + entryHeaderSize > end || u32 (at) != 0x02014b50)
                return {};

            const std::size_t nameLength = u16 (at + 28);
            if (at + entryHeaderSize + nameLength > end)
                return {};

            entries.push_back ({ juce::String::fromUTF8 (reinterpret_cast<const char*> (bytes + at + entryHeaderSize),
                                                         static_cast<int> (nameLength)),
                                 u32 (at + 16),
                                 static_cast<std::int64_t> (u32 (at + 24)) });
            at += entryHeaderSize + nameLength + u16 (at + 30) + u16 (at + 32);
        }

        return entries;
    }

    /** Copies the entry into the staged file, every write checked, and then checks
        its length and CRC-32 against the archive's. The reason of a failure, or
        the empty text. */
    juce::String writeEntry (juce::ZipFile& zip, int index, const ArchiveEntry& expected, platform::StagedFile& out)
    {
        const auto path = out.getTargetFile().getFullPathName();
        if (out.failedToOpen())
            return "Couldn't create " + path + ": " + out.getFailureReason();

        const std::unique_ptr<juce::InputStream> in (zip.createStreamForEntry (index));
        const auto damaged = "The archive's entry " + expected.name + " is damaged: its length or checksum is wrong.";
        if (in == nullptr)
            return damaged;

        constexpr int chunkSize = 65536;
        juce::HeapBlock<char> buffer (chunkSize);
        auto crc = crc32 (0L, Z_NULL, 0);
        std::int64_t length = 0;

        for (;;)
        {
            const auto count = in->read (buffer, chunkSize);
            if (count <= 0)
                break;

            length += count;
            if (length > expected.size)
                return damaged;

            crc = crc32 (crc, reinterpret_cast<const Bytef*> (buffer.get()), static_cast<uInt> (count));

            if (!out.write (buffer, static_cast<std::size_t> (count)))
                return "Couldn't write " + path + ": " + out.getFailureReason();
        }

        if (length != expected.size || crc != expected.crc)
            return damaged;

        return {};
    }

    /** A bundle's shared library: Contents / <architecture>-linux / <name>.so. */
    bool isSharedLibrary (const juce::String& pathInBundle)
    {
        juce::StringArray parts;
        parts.addTokens (pathInBundle, "/", "");
        return parts.size() == 3 && parts[0] == "Contents" && parts[1].endsWith ("-linux") && parts[2].endsWith (".so");
    }
    /** Whether an archive entry belongs to the target: its own name, or a path inside
        it, with no component that is empty (apart from a folder entry's trailing "/"),
        "." or "..". */
    bool isEntryOfTarget (const juce::String& entryName, const juce::String& targetName)
    {
        auto name = entryName.replaceCharacter ('\\', '/');

        if (name.isEmpty() || name.startsWithChar ('/') || (name.length() >= 2 && name[1] == ':'))
            return false;

        if (name.endsWithChar ('/'))
            name = name.dropLastCharacters (1);

        juce::StringArray parts;
        parts.addTokens (name, "/", "");

        if (parts.isEmpty() || parts[0] != targetName)
            return false;

        for (const auto& part : parts)
            if (part.isEmpty() || part == "." || part == "..")
                return false;

        return true;
    }

    /** The new content of a target (a file, or a bundle folder), complete and
        checked beside it, waiting to take its place; removed again unless it did.

        Once in place, what it replaced is kept beside it until confirm(): a
        StagedTarget that goes without that puts the old target back (or removes
        the new one where there was none), so that a job failing at a later
        target leaves this one as it was. */
    class StagedTarget
    {
    public:
        /** Extracts the archive; throws string_exception with the reason. */
        StagedTarget (const juce::File& targetFile, const void* archive, std::size_t size);
        ~StagedTarget();

        StagedTarget (const StagedTarget&) = delete;
        StagedTarget& operator= (const StagedTarget&) = delete;

        /** Puts the new content in the target's place; throws string_exception,
            with the target as it was. */
        void commit();

        /** The new content stays: what it replaced goes. */
        void confirm();

    private:
        void stageFolder (juce::ZipFile& zip, const std::vector<ArchiveEntry>& directory);
        void commitFile();
        void commitFolder();
        void putBackReplaced() noexcept;

        /** Where the replaced target waits while the new one is not confirmed. */
        enum class Replaced
        {
            nothing,    // there was no target
            keptBeside, // a file, still named as well under its set-aside name
            exchanged,  // a bundle, swapped with the new one: under the staging name
            setAside    // a bundle, renamed to its set-aside name
        };

        [[noreturn]] void moveFailed (const juce::String& reason) const;

        juce::File target, folder, stagingFolder, replacedCopy;
        std::unique_ptr<platform::StagedFile> stagedFile; // a single-file target
        Replaced replaced = Replaced::nothing;
        bool committed = false;
        bool confirmed = false;
    };

    StagedTarget::StagedTarget (const juce::File& targetFile, const void* archive, std::size_t size)
        : target (targetFile), folder (targetFile.getParentDirectory())
    {
        if (!isWritable (target))
            throw string_exception ("Access denied.");

        const auto targetName = target.getFileName();
        if (archive == nullptr || size == 0)
            throw string_exception ("The installer carries no archive for " + targetName + ".");

        juce::MemoryInputStream stream (archive, size, false);
        juce::ZipFile zip (stream);

        if (zip.getNumEntries() == 0)
            throw string_exception ("The archive for " + targetName + " is empty or damaged.");

        // Every entry is checked before anything is written.
        bool isBundle = false;
        for (int i = 0; i < zip.getNumEntries(); ++i)
        {
            const auto* entry = zip.getEntry (i);

            if (!isEntryOfTarget (entry->filename, targetName) || entry->isSymbolicLink)
                throw string_exception ("The archive holds an entry that is not part of " + targetName + ": " +
                                        entry->filename);

            isBundle = isBundle || entry->filename.replaceCharacter ('\\', '/') != targetName;
        }

        const auto directory = readCentralDirectory (archive, size);
        bool consistent = static_cast<int> (directory.size()) == zip.getNumEntries();
        for (int i = 0; consistent && i < zip.getNumEntries(); ++i)
            consistent = directory[(std::size_t)i].name == zip.getEntry (i)->filename &&
                         directory[(std::size_t)i].size == zip.getEntry (i)->uncompressedSize &&
                         (isBundle ? directory[(std::size_t)i].name.replaceCharacter ('\\', '/') != targetName
                                   : i == 0);

        if (!consistent)
            throw string_exception ("The archive for " + targetName + " is damaged.");

        clearLeftovers (target, isBundle);

        if (isBundle)
        {
            try
            {
                stageFolder (zip, directory);
            }
            catch (...)
            {
                if (stagingFolder != juce::File())
                    removeEntry (stagingFolder);
                throw;
            }
        }
        else
        {
            stagedFile = std::make_unique<platform::StagedFile> (target);
            const auto reason = writeEntry (zip, 0, directory.front(), *stagedFile);
            if (reason.isNotEmpty())
            {
                stagedFile.reset();
                throw string_exception (reason);
            }
        }

        reachStep (InstallStep::staged, target);
    }

    void StagedTarget::stageFolder (juce::ZipFile& zip, const std::vector<ArchiveEntry>& directory)
    {
        // The bundle's content goes right into the staging folder, whose name is
        // no bundle's: a host that searches the VST3 folder never finds two.
        stagingFolder = folder.getChildFile (stagingFolderName (target.getFileName()));
        if (stagingFolder.exists() || stagingFolder.isSymbolicLink())
            throw string_exception ("Couldn't remove what an earlier installation left:\n" +
                                    stagingFolder.getFullPathName());

        if (const auto made = platform::createFolders (stagingFolder); made.failed())
        {
            stagingFolder = juce::File();
            throw string_exception (made.getErrorMessage());
        }

        juce::Array<juce::File> folders { stagingFolder };

        for (std::size_t i = 0; i < directory.size(); ++i)
        {
            auto name = directory[i].name.replaceCharacter ('\\', '/');
            const bool isFolder = name.endsWithChar ('/');
            if (isFolder)
                name = name.dropLastCharacters (1);

            const auto pathInBundle = name.fromFirstOccurrenceOf ("/", false, false);
            const auto place = pathInBundle.isEmpty() ? stagingFolder : stagingFolder.getChildFile (pathInBundle);
            const auto placeFolder = isFolder ? place : place.getParentDirectory();

            if (const auto made = platform::createFolders (placeFolder); made.failed())
                throw string_exception (made.getErrorMessage());
            folders.addIfNotAlreadyThere (placeFolder);

            if (!isFolder)
            {
                platform::StagedFile file (place, isSharedLibrary (pathInBundle) ? 0755 : 0644);
                if (const auto reason = writeEntry (zip, static_cast<int> (i), directory[i], file); reason.isNotEmpty())
                    throw string_exception (reason);

                if (!file.commit())
                    throw string_exception ("Couldn't write " + place.getFullPathName() + ": " +
                                            file.getFailureReason());
            }

            reachStep (InstallStep::entryWritten, target);
        }

        // The files are on the disk (each commit saw to it); now the folders' entries.
        for (const auto& made : folders)
            platform::syncFolder (made);
    }

    StagedTarget::~StagedTarget()
    {
        if (!committed)
        {
            if (stagingFolder != juce::File())
                removeEntry (stagingFolder);
        }
        else if (!confirmed)
        {
            putBackReplaced();
        }
    }

    void StagedTarget::moveFailed (const juce::String& reason) const
    {
        throw string_exception ("Couldn't move the new " + target.getFileName() + " into " + folder.getFullPathName() +
                                (reason.isNotEmpty() ? ": " + reason : juce::String()));
    }

    void StagedTarget::commit()
    {
        if (stagedFile != nullptr)
            commitFile();
        else
            commitFolder();
    }

    void StagedTarget::commitFile()
    {
        // The installed file gets a second name before the new one takes its
        // place in one rename: a hard link, or where the file system has none, a
        // copy. It is never missing, and can be put back until confirm().
        const auto setAside = folder.getChildFile (setAsideName (target.getFileName()));
        const auto installed = entryKind (target);

        if (installed == EntryKind::file || installed == EntryKind::other)
        {
            removeEntry (setAside);
            if (!platform::linkPath (target, setAside))
            {
                const auto linkError = errno;
                if (installed != EntryKind::file || !platform::replaceFileWithCopyDurably (setAside, target))
                    moveFailed (std::strerror (linkError));
            }

            replacedCopy = setAside;
            replaced = Replaced::keptBeside;
        }

        if (!stagedFile->commit())
        {
            if (replaced == Replaced::keptBeside)
                removeEntry (setAside);
            replaced = Replaced::nothing;
            moveFailed (stagedFile->getFailureReason());
        }

        committed = true;
        reachStep (InstallStep::newInPlace, target);
    }

    void StagedTarget::commitFolder()
    {
        const auto setAside = folder.getChildFile (setAsideName (target.getFileName()));

        if (entryKind (target) == EntryKind::missing)
        {
            if (!platform::renamePath (stagingFolder, target))
                moveFailed ({});
        }
        else if (platform::exchangePaths (stagingFolder, target))
        {
            // One step: the new bundle has the name, the old one the staging
            // folder's. A host never looks at a moment without the plug-in.
            replacedCopy = stagingFolder;
            replaced = Replaced::exchanged;
        }
        else
        {
            if (!exchangeRefused (errno))
                throw string_exception ("Couldn't replace " + target.getFullPathName());

            // Where the file system cannot swap two names, a folder cannot be
            // renamed over another either: the old bundle steps aside first, and
            // an interrupted job's next run puts it back (clearLeftovers).
            if (!platform::renamePath (target, setAside))
                throw string_exception ("Couldn't replace " + target.getFullPathName());

            reachStep (InstallStep::oldSetAside, target);

            if (!platform::renamePath (stagingFolder, target))
            {
                (void)platform::renamePath (setAside, target);
                moveFailed ({});
            }

            replacedCopy = setAside;
            replaced = Replaced::setAside;
        }

        committed = true;
        platform::syncFolder (folder);
        reachStep (InstallStep::newInPlace, target);
    }

    void StagedTarget::confirm()
    {
        if (!committed || confirmed)
            return;

        confirmed = true;
        if (replaced != Replaced::nothing)
        {
            removeEntry (replacedCopy);
            platform::syncFolder (folder);
        }
    }

    void StagedTarget::putBackReplaced() noexcept
    {
        // The new target leaves by a rename, so that no half-removed bundle is
        // ever under the target's name; the old one returns in one step where it can.
        const auto moveNewAway = [this]
        {
            const auto away = stagingFolder != juce::File() ? stagingFolder : target;
            if (away != target && !platform::renamePath (target, away))
                return;
            removeEntry (away);
        };

        switch (replaced)
        {
            case Replaced::nothing:
                moveNewAway();
                break;

            case Replaced::keptBeside:
                (void)platform::renamePath (replacedCopy, target);
                break;

            case Replaced::exchanged:
                if (platform::exchangePaths (stagingFolder, target))
                    removeEntry (stagingFolder);
                break;

            case Replaced::setAside:
                if (platform::renamePath (target, stagingFolder))
                {
                    (void)platform::renamePath (replacedCopy, target);
                    removeEntry (stagingFolder);
                }
                break;
        }

        committed = false;
        platform::syncFolder (folder);
    }

    /** The archive staged beside the target, failures as the job reports them. */
    std::unique_ptr<StagedTarget> stageOnto (const juce::File& target, const PayloadResource& archive)
    {
        try
        {
            return std::make_unique<StagedTarget> (target, archive.data, archive.size);
        }
        catch (const std::exception& failure)
        {
            throw string_exception (copyFailedText (target, juce::String::fromUTF8 (failure.what())));
        }
    }

    void commitOnto (const juce::File& target, StagedTarget& staged)
    {
        try
        {
            staged.commit();
        }
        catch (const std::exception& failure)
        {
            throw string_exception (copyFailedText (target, juce::String::fromUTF8 (failure.what())));
        }
    }
} // namespace

//==============================================================================
void setInstallPayload (const InstallPayload& payload)
{
    payloadSlot() = payload;
}

const InstallPayload& getInstallPayload()
{
    return payloadSlot();
}

void setInstallStepObserver (std::function<void (InstallStep, const juce::File& target)> observer)
{
    stepObserverSlot() = std::move (observer);
}

const juce::String& getCompanyName()
{
    return companyNameSlot();
}

const juce::String& getProductName()
{
    return productNameSlot();
}

bool isInstalling()
{
    return installingFlag;
}

ScopedInstalling::ScopedInstalling()
{
    installingFlag = true;
}

ScopedInstalling::~ScopedInstalling()
{
    installingFlag = false;
}

//==============================================================================
juce::File getUserAppDataFolder()
{
    return folderFromPath (platform::getUserApplicationDataFolder());
}

juce::File getCommonAppDataFolder()
{
    return folderFromPath (platform::getCommonApplicationDataFolder());
}

juce::File getUserDataFolder()
{
    const auto root = getUserAppDataFolder();
    if (root == juce::File() || getCompanyName().isEmpty() || getProductName().isEmpty())
        return {};

    return root.getChildFile (getCompanyName()).getChildFile (getProductName());
}

void setDataFolder (const juce::File& folder)
{
    Environment::setBaseFolder (folder.getFullPathName());
}

//==============================================================================
InstallVersion parseVersion (const juce::String& text)
{
    InstallVersion version;

    if (text.isEmpty())
        return version;

    const auto tokens = splitAtDots (text);
    if (tokens.size() < 3)
        return version;

    version.major = leadingNumber (tokens[0]);
    version.minor = leadingNumber (tokens[1]);
    version.patch = numberWithBetaMark (tokens[2], version.beta);

    if (tokens.size() > 3)
        version.build = numberWithBetaMark (tokens[3], version.beta);

    return version;
}

juce::String versionToString (const InstallVersion& version)
{
    if (version.isEmpty())
        return {};

    auto text = juce::String (version.major) + "." + juce::String (version.minor) + "." + juce::String (version.patch);

    if (version.build >= 1)
        text << "." << juce::String (version.build);

    return text;
}

juce::String versionToDisplayString (const InstallVersion& version)
{
    auto text = versionToString (version);

    if (version.beta && text.isNotEmpty())
        text << " (Beta)";

    return text;
}

bool isValidVst3Path (const juce::String& path)
{
    if (path.isEmpty())
        return false;

    const auto full = juce::File::isAbsolutePath (path) ? juce::File (path).getFullPathName() : path;
    return full.containsIgnoreCase ("vst3");
}

bool isValidUserLibraryPath (const juce::String& path)
{
    if (path.isEmpty() || !juce::File::isAbsolutePath (path) || !juce::File (path).exists())
        return false;

    return lastPathComponent (juce::File (path).getFullPathName()).equalsIgnoreCase ("User Library");
}

juce::String findUserLibraryRoot (const juce::String& typed)
{
    // A full path in the system's own form: on Windows a path typed with '/' has its
    // separators turned into '\\' (and a trailing one dropped).
    const auto path = juce::File::isAbsolutePath (typed) ? juce::File (typed).getFullPathName() : typed;
    if (path.isEmpty() || !path.containsIgnoreCase ("User Library"))
        return path;

    for (auto current = path;;)
    {
        if (lastPathComponent (current).equalsIgnoreCase ("User Library"))
            return current;

        const auto cut = current.lastIndexOf (separator());
        if (cut < 0)
            return path;

        const auto shorter = cut == 0 ? separator() : current.substring (0, cut);
        if (shorter == current)
            return path; // the root cannot be cut further

        current = shorter;
    }
}

bool isDefaultDataPath (const juce::String& path, int location)
{
    const auto root = location == userLocation ? getUserAppDataFolder() : getCommonAppDataFolder();
    if (root == juce::File() || getCompanyName().isEmpty() || getProductName().isEmpty())
        return false;

    const auto expected = root.getChildFile (getCompanyName()).getChildFile (getProductName());
    return path.equalsIgnoreCase (expected.getFullPathName());
}

juce::File getMaxDeviceFolder (const juce::String& userLibraryPath)
{
    return folderFromPath (userLibraryPath)
        .getChildFile ("Presets")
        .getChildFile ("MIDI Effects")
        .getChildFile ("Max MIDI Effect");
}

bool createMaxDeviceFolder (const juce::String& userLibraryPath)
{
    if (!juce::File::isAbsolutePath (userLibraryPath))
        return false;

    const auto folder = getMaxDeviceFolder (userLibraryPath);
    if (!folder.exists())
        (void)folder.createDirectory();

    return folder.exists();
}

void removeMaxPluginCache (const juce::String& fileName, const juce::String& olderFileName)
{
    for (const auto& root : { getUserAppDataFolder(), getCommonAppDataFolder() })
    {
        if (root == juce::File())
            continue;

        const auto cacheFolder =
            root.getChildFile ("Cycling '74").getChildFile ("Max 8").getChildFile ("Settings").getChildFile ("VST3s");

        for (const auto& name : { fileName, olderFileName })
        {
            const auto cacheFile = cacheFolder.getChildFile (name + "info");
            if (cacheFile.existsAsFile())
                (void)cacheFile.deleteFile();
        }
    }
}

//==============================================================================
void unzipToFolder (const juce::File& target, const void* archive, std::size_t size)
{
    StagedTarget staged (target, archive, size);
    staged.commit();
    staged.confirm();
}

void installFiles (InstallInfo& info, const std::function<void (int percent)>& progress)
{
    constexpr int steps = 4;
    const auto report = [&progress] (int step)
    {
        if (progress)
            progress (100 / steps * step);
    };
    const auto& payload = getInstallPayload();

    // 1. The data folder.
    const auto dataFolder = folderFromPath (info.dataPath);
    if (!dataFolder.exists())
    {
        const auto created = dataFolder == juce::File() ? juce::Result::fail ("Not a full path")
                                                        : dataFolder.createDirectory();
        if (created.failed())
            throw string_exception ("Couldn't create data-path:\n" + info.dataPath + "\n\nReason:\n" +
                                    created.getErrorMessage());
    }
    report (1);

    // 2. The Max for Live device.
    if (!createMaxDeviceFolder (info.userLibraryPath))
        throw string_exception ("Couldn't create the path for Varnix's Max for Live device:\n" + info.userLibraryPath);

    const auto deviceFolder = getMaxDeviceFolder (info.userLibraryPath);
    const auto device = deviceFolder.getChildFile (deviceFileName);
    checkReplaceable (device);
    const auto newDevice = stageOnto (device, payload.Varnix_Max_zip);

    // 3. The plug-in.
    const auto pluginFolder = folderFromPath (info.vst3Path);
    if (pluginFolder == juce::File()) // not a full path: nowhere to write to
        throw string_exception ("Couldn't copy new file:\n" + info.vst3Path + separator() + pluginFileName +
                                "\n\nReason:\nAccess denied.");
    const auto plugin = pluginFolder.getChildFile (pluginFileName);
    checkReplaceable (plugin);
    const auto newPlugin = stageOnto (plugin, payload.Varnix_Win_zip);

    // 4. The quick-start guide.
    const auto help = dataFolder.getChildFile ("help");
    if (!help.exists())
    {
        if (const auto created = help.createDirectory(); created.failed())
            throw string_exception ("Couldn't create help-path:\n" + help.getFullPathName() + "\n\nReason:\n" +
                                    created.getErrorMessage());
    }

    const auto guide = help.getChildFile (guideFileName);
    checkReplaceable (guide);

    const auto copyFailed = [&guide] (const juce::String& reason)
    { throw string_exception (copyFailedText (guide, reason)); };

    if (!isWritable (guide))
        copyFailed ("No write-access");

    clearLeftovers (guide, false);
    if (guide.isDirectory())
        copyFailed ("Failed to open");

    platform::StagedFile newGuide (guide);
    if (newGuide.failedToOpen())
        copyFailed ("Failed to open");

    const auto& pdf = payload.Varnix4Live_Quickstart_Guide_en_pdf;
    if (pdf.size > 0 && !newGuide.write (pdf.data, pdf.size))
        copyFailed (newGuide.getFailureReason());
    reachStep (InstallStep::staged, guide);

    // All three are complete beside their places: now each takes its place. The
    // device and the bundle keep what they replaced until the guide, the last,
    // is in place too: a failure on the way puts them back as this function
    // unwinds (StagedTarget), so that all three are new or all three as they were.
    commitOnto (device, *newDevice);
    report (2);

    commitOnto (plugin, *newPlugin);
    report (3);

    if (!newGuide.commit())
        copyFailed (newGuide.getFailureReason());
    reachStep (InstallStep::newInPlace, guide);

    newDevice->confirm();
    newPlugin->confirm();
    if (const auto older = deviceFolder.getChildFile (olderDeviceFileName); older.existsAsFile())
        (void)older.deleteFile();
    report (4);
}

//==============================================================================
void initInstallDefaults (InstallInfo& info)
{
    setApplicationIdentity (AppIdentity::forEdition (Edition::maxForLive));
    companyNameSlot() = "Morvelquintas";
    productNameSlot() = "Varnix";

    info.newVersion = parseVersion (newVersionText);

    info.location = userLocation;
    const auto candidate = getUserDataFolder();

    if (candidate != juce::File() && candidate.exists())
    {
        setDataFolder (candidate);
        Environment::setupFolderPaths (databaseFileName);
        info.userInstalledVersion = parseVersion ({}); // no record of an installed version is kept
    }

    info.dataPath = candidate.getFullPathName();

    const auto vst3Folder = folderFromPath (platform::getVst3InstallFolder());
    if (vst3Folder != juce::File() && !vst3Folder.exists())
        (void)vst3Folder.createDirectory();

    info.vst3Path = vst3Folder.getFullPathName();
    info.vst3PathValid = isValidVst3Path (info.vst3Path);

    info.userLibraryPath = {};
    info.userLibraryPathValid = isValidUserLibraryPath (info.userLibraryPath);

    setDataFolder (candidate);

    if (Environment::baseFolderValid())
    {
        Environment::setupFolderPaths (databaseFileName);
        const juce::File databaseFile (Environment::getDatabaseFile());

        if (databaseFile.existsAsFile())
        {
            const juce::ScopedLock lock (databaseLock);
            DatabaseVarnix database (databaseFile.getFullPathName());

            if (database.isOpen())
            {
                const auto stored = DatabaseVarnix::readSetting (SettingsKeys::installPathMax, database);
                if (stored.isNotEmpty())
                    info.userLibraryPath = stored;
            }
        }
    }
}

bool runInstallation (InstallInfo& info)
{
    if (!isDefaultDataPath (info.dataPath, info.location))
    {
        info.errorText = "No valid data location:\n\n" + info.dataPath;
        return false;
    }

    if (!isValidVst3Path (info.vst3Path))
    {
        info.errorText = "No valid VST3 plugin path:\n\n" + info.vst3Path;
        return false;
    }

    if (!isValidUserLibraryPath (info.userLibraryPath))
    {
        info.errorText = "No valid Ableton User Library path:\n\n" + info.userLibraryPath;
        return false;
    }

    {
        const ScopedInstalling installing;
        juce::MouseCursor::showWaitCursor();

        try
        {
            installFiles (info, nullptr);
        }
        catch (const std::exception& failure)
        {
            info.errorText = juce::String::fromUTF8 (failure.what());
            juce::MouseCursor::hideWaitCursor();
            return false;
        }
        catch (const juce::String& failure)
        {
            info.errorText = failure;
            juce::MouseCursor::hideWaitCursor();
            return false;
        }

        removeMaxPluginCache (pluginFileName, olderPluginFileName);
        juce::MouseCursor::hideWaitCursor();
    }

    return true;
}

void storeInstallPaths (InstallInfo& info)
{
    const auto folder = getUserDataFolder();
    if (folder != juce::File() && !folder.exists())
        (void)folder.createDirectory();

    setDataFolder (folder);

    if (!Environment::baseFolderValid())
        return;

    Environment::setupFolderPaths (databaseFileName);
    if (!Environment::checkFilesAndDirectories())
        return;

    // A plug-in may be starting on the same data folder: a new file is set up whole, as
    // the plug-in's start-up sets it up, and the one that comes second waits and uses it.
    const juce::ScopedLock lock (databaseLock);
    DatabaseVarnix database (Environment::getDatabaseFile(), DatabaseVarnix::FirstSetUp::whole);

    if (!database.isOpen() || !database.createBackup (Environment::backupFolder()))
        return;

    if (!database.initialize())
        return;

    Database::TransactionGuard transaction (database);
    if (!transaction.isActive())
        return;

    if (DatabaseVarnix::writeSetting (SettingsKeys::installPathPlugin, info.vst3Path, database) &&
        DatabaseVarnix::writeSetting (SettingsKeys::installPathMax, info.userLibraryPath, database))
        (void)transaction.commit();
}
} // namespace varnix::installer
