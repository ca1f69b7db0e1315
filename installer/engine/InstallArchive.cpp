/*
 * Opens a target's zip archive, refuses it as a whole when an entry does not fit the target, and
 * copies single entries out. Two readers go over the same bytes: juce::ZipFile lists and unpacks
 * the entries, and readCentralDirectory supplies their checksums. The constructor makes sure that
 * both give the same names and sizes at the same indexes, and writeEntry relies on this when it
 * uses one index for both. The constructor reports failure by throwing, writeEntry by returning
 * text.
 */
#include "installer/engine/InstallArchive.h"

#include "installer/engine/InstallEngine.h"

#include <zlib.h>

#include <memory>

namespace varnix::installer::detail
{
namespace
{
    /** The entries of the archive's central directory in their order, with the
        CRC-32 that juce::ZipFile reads but does not give; empty when the directory
        cannot be found or runs past its end. */
    std::vector<ArchiveEntry> readCentralDirectory (const void* archive, std::size_t size)
    {
        const auto* bytes = static_cast<const std::uint8_t*> (archive);
        // Zip numbers are little-endian and need not be aligned, so they are put together byte by
        // byte. Neither lambda checks its range: the caller must do so first.
        const auto u16 = [bytes] (std::size_t at)
        { return static_cast<std::uint32_t> (bytes[at]) | (static_cast<std::uint32_t> (bytes[at + 1]) << 8); };
        const auto u32 = [&u16] (std::size_t at) { return u16 (at) | (u16 (at + 2) << 16); };

        constexpr std::size_t endRecordSize = 22, maxCommentSize = 65535, entryHeaderSize = 46;
        if (archive == nullptr || size < endRecordSize)
            return {};

        // The end record: the last 22 bytes, or earlier by a comment.
        auto end = size - endRecordSize;
        // The comment length is a 16-bit field, which bounds the search. For 100000 bytes it runs
        // from 99978 down to 34443; for a short archive it stops at 0, so the unsigned position
        // cannot wrap.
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
            // The name is followed by an extra field and a comment, both of variable length. A
            // jump too far is caught by the bounds check of the next pass, before anything is read
            // there.
            at += entryHeaderSize + nameLength + u16 (at + 30) + u16 (at + 32);
        }

        return entries;
    }

    /** Whether an archive entry belongs to the target: its own name, or a path inside
        it, with no component that is empty (apart from a folder entry's trailing "/"),
        "." or "..". */
    bool isEntryOfTarget (const juce::String& entryName, const juce::String& targetName)
    {
        // Backslashes count as separators too, so "X\..\Y" is taken apart and refused just like
        // "X/../Y".
        auto name = entryName.replaceCharacter ('\\', '/');

        if (name.isEmpty() || name.startsWithChar ('/') || (name.length() >= 2 && name[1] == ':'))
            return false;

        // Only one trailing slash is dropped: "X//" still leaves an empty component and is refused
        // below.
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
} // namespace

TargetArchive::TargetArchive (const juce::String& targetName, const void* archive, std::size_t size)
    : stream (archive, size, false), zip (stream)
{
    if (zip.getNumEntries() == 0)
        throw string_exception ("The archive for " + targetName + " is empty or damaged.");

    // Every entry is checked before anything is written.
    for (int i = 0; i < zip.getNumEntries(); ++i)
    {
        const auto* entry = zip.getEntry (i);

        if (!isEntryOfTarget (entry->filename, targetName) || entry->isSymbolicLink)
            throw string_exception ("The archive holds an entry that is not part of " + targetName + ": " +
                                    entry->filename);

        // One entry with another name than the bare target is enough, even the folder entry "X/"
        // alone.
        bundle = bundle || entry->filename.replaceCharacter ('\\', '/') != targetName;
    }

    directory = readCentralDirectory (archive, size);
    bool consistent = static_cast<int> (directory.size()) == zip.getNumEntries();
    // A bundle may not also hold an entry that is the bare target, and a single file must be the
    // only entry.
    for (int i = 0; consistent && i < zip.getNumEntries(); ++i)
        consistent = directory[(std::size_t)i].name == zip.getEntry (i)->filename &&
                     directory[(std::size_t)i].size == zip.getEntry (i)->uncompressedSize &&
                     (bundle ? directory[(std::size_t)i].name.replaceCharacter ('\\', '/') != targetName : i == 0);

    if (!consistent)
        throw string_exception ("The archive for " + targetName + " is damaged.");
}

juce::String TargetArchive::writeEntry (std::size_t index, platform::StagedFile& out)
{
    const auto& expected = directory[index];
    const auto path = out.getTargetFile().getFullPathName();
    if (out.failedToOpen())
        return "Couldn't create " + path + ": " + out.getFailureReason();

    const std::unique_ptr<juce::InputStream> in (zip.createStreamForEntry (static_cast<int> (index)));
    const auto damaged = "The archive's entry " + expected.name + " is damaged: its length or checksum is wrong.";
    if (in == nullptr)
        return damaged;

    constexpr int chunkSize = 65536;
    juce::HeapBlock<char> buffer (chunkSize);
    auto crc = crc32 (0L, Z_NULL, 0);
    std::int64_t length = 0;

    for (;;)
    {
        // A read error ends the loop just as the end of the data does; the length and checksum
        // comparison after the loop tells them apart.
        const auto count = in->read (buffer, chunkSize);
        if (count <= 0)
            break;

        length += count;
        // Checked before the write, so an entry that unpacks to more than its stated size cannot
        // fill the disk.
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

bool isSharedLibrary (const juce::String& pathInBundle)
{
    // "Contents/x86_64-linux/X.so" gives three parts and passes; a file one folder deeper gives
    // four and does not.
    juce::StringArray parts;
    parts.addTokens (pathInBundle, "/", "");
    return parts.size() == 3 && parts[0] == "Contents" && parts[1].endsWith ("-linux") && parts[2].endsWith (".so");
}
} // namespace varnix::installer::detail
