/*
 * Answers whether a typeface can draw a text, and which one can, from the test's list of families
 * while one is set and from the system's own lookup otherwise. Both queries read the list under
 * one lock and leave the locked block before they call the system, so a slow font lookup holds up
 * no other caller here. A list that is set answers alone, even when it is empty.
 */
#include "platform/TypefaceCoverage.h"

#include <mutex>
#include <optional>

namespace platform
{
namespace
{
    using Families = std::vector<std::pair<juce::String, juce::String>>;

    std::mutex& coverageOverrideLock()
    {
        static std::mutex lock;
        return lock;
    }

    std::optional<Families>& installedOverride()
    {
        static std::optional<Families> families;
        return families;
    }

    // An empty text passes, as the loop finds nothing to refuse.
    bool hasAll (const juce::String& characters, const juce::String& text)
    {
        for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
            if (! characters.containsChar (*p))
                return false;
        return true;
    }
} // namespace

bool typefaceHasGlyphs (const juce::String& family, const juce::String& text)
{
    {
        const std::scoped_lock lock (coverageOverrideLock());
        if (const auto& families = installedOverride())
        {
            // The first entry of that name decides; a later one of the same name is not read.
            for (const auto& [name, characters] : *families)
                if (name.equalsIgnoreCase (family))
                    return hasAll (characters, text);
            return false;
        }
    }
    return system::typefaceHasGlyphs (family, text);
}

juce::String findTypefaceWithGlyphs (const juce::String& text)
{
    if (text.isEmpty())
        return {};
    {
        const std::scoped_lock lock (coverageOverrideLock());
        if (const auto& families = installedOverride())
        {
            for (const auto& [name, characters] : *families)
                if (hasAll (characters, text))
                    return name;
            return {};
        }
    }
    return system::findTypefaceWithGlyphs (text);
}

void setInstalledTypefacesOverride (std::vector<std::pair<juce::String, juce::String>> familiesAndCharacters)
{
    const std::scoped_lock lock (coverageOverrideLock());
    installedOverride() = std::move (familiesAndCharacters);
}

void clearInstalledTypefacesOverride()
{
    const std::scoped_lock lock (coverageOverrideLock());
    // Reset, not emptied: an empty list would still answer, as a system without typefaces.
    installedOverride().reset();
}
} // namespace platform
