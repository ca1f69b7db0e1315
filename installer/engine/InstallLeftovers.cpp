#include "installer/engine/InstallLeftovers.h"

#include "installer/engine/InstallJobSupport.h"
#include "platform/DurableFile.h"
#include "platform/PathRename.h"

#include <filesystem>

namespace varnix::installer::detail
{
namespace
{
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

    std::filesystem::path nativeFolderPath (const juce::File& file)
    {
        return std::filesystem::u8path (file.getFullPathName().toStdString());
    }
} // namespace

juce::String stagingFolderName (const juce::String& targetName)
{
    return "." + targetName + ".installing";
}

juce::String setAsideName (const juce::String& targetName)
{
    return "." + targetName + ".replaced";
}

void clearLeftovers (const juce::File& target, bool targetIsFolder)
{
    const auto folder = target.getParentDirectory();
    if (!folder.isDirectory()) // the folder itself may well be a link the user made
        return;

    // Every entry, links and dangling links too, as the folder lists it.
    juce::Array<juce::File> staging, setAside;
    std::error_code error;
    for (std::filesystem::directory_iterator entry (nativeFolderPath (folder), error), end; !error && entry != end;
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
} // namespace varnix::installer::detail
