#pragma once

#include <juce_core/juce_core.h>

#include <utility>
#include <vector>

namespace platform
{
/** Whether the installed typeface family `family` has a glyph for every character of
    `text` (fontconfig's character sets on Linux; on Windows the glyphs GDI finds in the
    face of that name, GetGlyphIndicesW). A family that is not installed has none. On
    Windows characters beyond the Basic Multilingual Plane are not asked for (GDI answers
    for single UTF-16 units only) and count as present. Any thread. */
bool typefaceHasGlyphs (const juce::String& family, const juce::String& text);

/** The family of an installed typeface that has a glyph for every character of `text`,
    as the system picks one for them: on Linux fontconfig's best match for those
    characters (in the order of its preferences for the user's language); on Windows
    the faces the system links to its user-interface face for other scripts (the font
    link table), then its user-interface faces of the East Asian and other scripts, then
    every other installed face, the first that has them all. Empty when none has them or
    the text is empty. Any thread. */
juce::String findTypefaceWithGlyphs (const juce::String& text);

/** Tests: the installed typefaces are exactly these families, each with exactly the
    characters given for it, preferred in this order, until cleared. */
void setInstalledTypefacesOverride (std::vector<std::pair<juce::String, juce::String>> familiesAndCharacters);
void clearInstalledTypefacesOverride();

/** The override for the lifetime of the object (tests). */
struct ScopedInstalledTypefaces
{
    explicit ScopedInstalledTypefaces (std::vector<std::pair<juce::String, juce::String>> familiesAndCharacters)
    {
        setInstalledTypefacesOverride (std::move (familiesAndCharacters));
    }
    ~ScopedInstalledTypefaces() { clearInstalledTypefacesOverride(); }
    ScopedInstalledTypefaces (const ScopedInstalledTypefaces&) = delete;
    ScopedInstalledTypefaces& operator= (const ScopedInstalledTypefaces&) = delete;
};

namespace system
{
    bool typefaceHasGlyphs (const juce::String& family, const juce::String& text);
    juce::String findTypefaceWithGlyphs (const juce::String& text);
} // namespace system
} // namespace platform
