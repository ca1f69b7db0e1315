#include "theme/TypefaceNames.h"

namespace varnix
{
namespace
{
struct Substitute
{
    const char* requested;
    const char* standIn;
};

// Faces drawn to the same advance widths as the ones they stand in for.
constexpr Substitute metricCompatibleFaces[] = {
    { "Arial", "Liberation Sans" },
};
} // namespace

juce::String resolveTypefaceName (const juce::String& requested, const juce::StringArray& installedFamilies)
{
    if (installedFamilies.contains (requested))
        return requested;

    for (const auto& substitute : metricCompatibleFaces)
        if (requested == substitute.requested && installedFamilies.contains (substitute.standIn))
            return substitute.standIn;

    return requested;
}

juce::String resolveTypefaceName (const juce::String& requested)
{
    // The installed faces do not change while the process runs; the framework scans
    // the font folders once, and so does this.
    static const juce::StringArray installed = juce::Font::findAllTypefaceNames();
    return resolveTypefaceName (requested, installed);
}
} // namespace varnix
