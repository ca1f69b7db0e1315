#pragma once

// The install job's transaction for one target: its new content staged and
// checked beside it (a bundle in the installer's work folder where it can), put in its place in one step, and the old one kept until the
// whole job has succeeded.

#include "installer/engine/InstallArchive.h"
#include "installer/engine/InstallEngine.h"

#include <memory>

namespace varnix::installer::detail
{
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

    /** The new content stays: what it replaced goes. False when some of that stays
        because another process holds it (a host that has the old plug-in loaded):
        it goes when the system next starts or at the next install. What stays only
        because of a link in it is no held plug-in: true, and the job's notices say so. */
    bool confirm();

    /** After confirm(): what the new content replaced stays because of links in it, and the
        job's notices say so and when it goes (once the user removed them, at the next install). */
    bool replacedKeptForLinks() const noexcept { return keptForLinks; }

private:
    void stageFolder (TargetArchive& archive);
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

    /** The new content could not take the target's place (the errno says why): a file's as
        the job reports a copy's failure, a bundle's under a heading of its own. */
    [[noreturn]] void moveFailed (int error) const;
    /** The installed bundle could not be moved away for the new one. */
    [[noreturn]] void replaceFailed (int error) const;

    juce::File target, folder, stagingFolder, replacedCopy;
    juce::File workFolder; // where a bundle is staged and the old one set aside (InstallLeftovers.h)
    std::unique_ptr<platform::StagedFile> stagedFile; // a single-file target
    Replaced replaced = Replaced::nothing;
    bool committed = false;
    bool confirmed = false;
    bool keptForLinks = false;
};

/** The archive staged beside the target, failures as the job reports them
    ("Couldn't copy new file:"). */
std::unique_ptr<StagedTarget> stageOnto (const juce::File& target, const PayloadResource& archive);

/** Puts the staged target in its place, failures as the job reports them. */
void commitOnto (const juce::File& target, StagedTarget& staged);
} // namespace varnix::installer::detail
