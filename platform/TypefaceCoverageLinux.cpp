/*
 * Answers the coverage questions through fontconfig by set inclusion: the text becomes a character
 * set, and a font will do when that set is a subset of the font's own. One query lists the fonts
 * of a named family, the other walks fontconfig's sorted list and takes the first scalable font
 * that covers the text. Both first make sure that the library is initialised, and owning pointers
 * free its objects on every return.
 */
#include "platform/TypefaceCoverage.h"

#include <fontconfig/fontconfig.h>

#include <memory>

namespace platform::system
{
namespace
{
    struct PatternDeleter
    {
        void operator() (FcPattern* p) const { FcPatternDestroy (p); }
    };
    struct FontSetDeleter
    {
        void operator() (FcFontSet* s) const { FcFontSetDestroy (s); }
    };
    struct CharSetDeleter
    {
        void operator() (FcCharSet* c) const { FcCharSetDestroy (c); }
    };
    struct ObjectSetDeleter
    {
        void operator() (FcObjectSet* o) const { FcObjectSetDestroy (o); }
    };

    std::unique_ptr<FcCharSet, CharSetDeleter> charSetOf (const juce::String& text)
    {
        std::unique_ptr<FcCharSet, CharSetDeleter> set (FcCharSetCreate());
        for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
            FcCharSetAddChar (set.get(), (FcChar32) *p);
        return set;
    }

    // The font keeps ownership of the set read here, so it is not freed. A font without a
    // character set covers nothing.
    bool covers (FcPattern* font, FcCharSet* wanted)
    {
        FcCharSet* has = nullptr;
        return FcPatternGetCharSet (font, FC_CHARSET, 0, &has) == FcResultMatch && FcCharSetIsSubset (wanted, has);
    }

    // The library keeps its configuration for the process; FcInit is cheap after the first.
    bool ready()
    {
        // A static's initialiser runs once even when several threads arrive together, and a
        // failure is remembered: each later query then finds nothing.
        static const bool initialised = FcInit() != FcFalse;
        return initialised;
    }
} // namespace

bool typefaceHasGlyphs (const juce::String& family, const juce::String& text)
{
    if (! ready() || family.isEmpty())
        return false;

    const auto wanted = charSetOf (text);
    std::unique_ptr<FcPattern, PatternDeleter> pattern (FcPatternCreate());
    FcPatternAddString (pattern.get(), FC_FAMILY, (const FcChar8*) family.toRawUTF8());
    std::unique_ptr<FcObjectSet, ObjectSetDeleter> objects (FcObjectSetBuild (FC_FAMILY, FC_CHARSET, nullptr));
    // A null configuration means the current one. A family that is not installed gives a set
    // without fonts, so the loop below finds none.
    std::unique_ptr<FcFontSet, FontSetDeleter> fonts (FcFontList (nullptr, pattern.get(), objects.get()));
    if (fonts == nullptr)
        return false;

    // The family's regular face is the one text is drawn with; any of its faces stands for
    // it (the styles of one family share their character set in practice).
    for (int i = 0; i < fonts->nfont; ++i)
        if (covers (fonts->fonts[i], wanted.get()))
            return true;
    return false;
}

juce::String findTypefaceWithGlyphs (const juce::String& text)
{
    if (! ready() || text.isEmpty())
        return {};

    const auto wanted = charSetOf (text);
    std::unique_ptr<FcPattern, PatternDeleter> pattern (FcPatternCreate());
    FcPatternAddCharSet (pattern.get(), FC_CHARSET, wanted.get());
    FcPatternAddBool (pattern.get(), FC_SCALABLE, FcTrue);
    // Both substitutions have to come before the sort: they add the user's configured preferences
    // and the default values that the fonts are ranked by.
    FcConfigSubstitute (nullptr, pattern.get(), FcMatchPattern);
    FcDefaultSubstitute (pattern.get());

    FcResult result = FcResultNoMatch;
    // FcFalse leaves the list untrimmed, so fonts that add no new characters to those before them
    // stay in it.
    std::unique_ptr<FcFontSet, FontSetDeleter> sorted (FcFontSort (nullptr, pattern.get(), FcFalse, nullptr, &result));
    if (sorted == nullptr)
        return {};

    for (int i = 0; i < sorted->nfont; ++i)
    {
        auto* font = sorted->fonts[i];
        FcBool scalable = FcFalse;
        // Only a font that says it is not scalable is passed over; one that does not say is still
        // tried.
        if (FcPatternGetBool (font, FC_SCALABLE, 0, &scalable) == FcResultMatch && scalable == FcFalse)
            continue;
        if (! covers (font, wanted.get()))
            continue;
        FcChar8* family = nullptr;
        // The name belongs to the font's pattern, so it is copied into the returned string before
        // the set is freed.
        if (FcPatternGetString (font, FC_FAMILY, 0, &family) == FcResultMatch && family != nullptr)
            return juce::String::fromUTF8 ((const char*) family);
    }
    return {};
}
} // namespace platform::system
