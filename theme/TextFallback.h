#pragma once

#include <juce_graphics/juce_graphics.h>

namespace varnix
{
/** The same font, drawing every character its typeface lacks (a Japanese user's folder
    name, say, in a theme face with Latin letters only) with an installed typeface that
    has it, as the system picks one for those characters (platform/TypefaceCoverage.h).
    Text that the font's typeface covers keeps exactly its glyphs, advances and metrics:
    the fallback takes over only the characters that would otherwise draw nothing. Height,
    style and horizontal scale are the font's; changing them on the result keeps the
    fallback, naming another typeface (setTypefaceName, setBold ...) drops it. */
juce::Font withTextFallback (const juce::Font& font);

/** Whether the font draws with a typeface that falls back for missing characters. */
bool hasTextFallback (const juce::Font& font);

/** The family the font draws these characters with: its own for characters it has, the
    fallback's for the others; the empty text when neither has them. For tests and the
    gallery. */
juce::String familyDrawing (const juce::Font& font, juce::juce_wchar character);
} // namespace varnix
