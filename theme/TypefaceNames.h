#pragma once

#include <juce_graphics/juce_graphics.h>

namespace varnix
{
/** The face that stands in for a typeface the theme names. The theme is designed
    around "Arial"; where the machine has no face of that name (Linux) the
    metric-compatible "Liberation Sans" is used, so text widths stay close to the
    design. Any other name, or a machine that has the named face, keeps the name. */
juce::String resolveTypefaceName (const juce::String& requested);

/** The same rule over a given list of installed family names. */
juce::String resolveTypefaceName (const juce::String& requested, const juce::StringArray& installedFamilies);
} // namespace varnix
