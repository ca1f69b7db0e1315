#pragma once

// The archives the installer carries: a target's archive opened and checked whole
// before anything is written, and its entries written out with their lengths and
// CRC-32 checked.

#include "platform/DurableFile.h"

#include <juce_core/juce_core.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace varnix::installer::detail
{
/** One entry of an archive's central directory. */
struct ArchiveEntry
{
    juce::String name;
    std::uint32_t crc = 0;
    std::int64_t size = 0;
};

/** The archive of one target (a file, or a bundle folder), checked: it has
    entries, each the target's own (its name, or a path inside it, with no
    absolute path, no "." or ".." nor empty component, no link), and the central
    directory agrees with what the framework's reader lists. */
class TargetArchive
{
public:
    /** Throws string_exception with the reason. The bytes must outlive the object. */
    TargetArchive (const juce::String& targetName, const void* archive, std::size_t size);

    /** Whether the target is a bundle folder (an entry lies inside it) rather than
        a single file (the one entry is the target itself). */
    bool isBundle() const noexcept { return bundle; }

    /** The entries of the central directory in their order. */
    const std::vector<ArchiveEntry>& getDirectory() const noexcept { return directory; }

    /** Copies the entry into the staged file, every write checked, and then checks
        its length and CRC-32 against the archive's. The reason of a failure, or
        the empty text. */
    juce::String writeEntry (std::size_t index, platform::StagedFile& out);

private:
    juce::MemoryInputStream stream;
    juce::ZipFile zip;
    std::vector<ArchiveEntry> directory;
    bool bundle = false;
};

/** A bundle's shared library: Contents / <architecture>-linux / <name>.so. */
bool isSharedLibrary (const juce::String& pathInBundle);
} // namespace varnix::installer::detail
