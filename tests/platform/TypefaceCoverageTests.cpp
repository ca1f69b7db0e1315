#include "platform/TypefaceCoverage.h"

#include "PlatformTestSupport.h"

#include <gtest/gtest.h>

namespace
{
const juce::String japanese (juce::CharPointer_UTF8 ("\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e")); // the Japanese for "Japanese"
const juce::String zoe (juce::CharPointer_UTF8 ("Zo\xc3\xab"));
const juce::String katakana (juce::CharPointer_UTF8 ("\xe3\x83\x86\xe3\x82\xb9\xe3\x83\x88"));
} // namespace

TEST (TypefaceCoverage, OverriddenFacesAnswerForTheirOwnCharactersInTheirOrder)
{
    const auto latin = juce::String ("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz ") + zoe;
    const platform::ScopedInstalledTypefaces installed ({ { "Theme Sans", latin },
                                                          { "Kanji Gothic", japanese + latin },
                                                          { "Kana Gothic", japanese + katakana } });
    struct Row
    {
        juce::String family, text;
        bool has;
    };
    const Row rows[] = {
        { "Theme Sans", "Varnix", true },          { "theme sans", zoe, true },
        { "Theme Sans", japanese, false },         { "Theme Sans", "Zo" + japanese, false },
        { "Kanji Gothic", japanese + "/a", false }, // '/' is none of its characters
        { "Kana Gothic", katakana, true },         { "Missing Face", "A", false },
        { "Theme Sans", "", true },
    };
    for (const auto& row : rows)
        EXPECT_EQ (platform::typefaceHasGlyphs (row.family, row.text), row.has) << row.family << " / " << row.text;

    // The first face in order that has every character.
    EXPECT_EQ (platform::findTypefaceWithGlyphs (japanese), "Kanji Gothic");
    EXPECT_EQ (platform::findTypefaceWithGlyphs (katakana), "Kana Gothic");
    EXPECT_EQ (platform::findTypefaceWithGlyphs (japanese + katakana), "Kana Gothic");
    EXPECT_EQ (platform::findTypefaceWithGlyphs (zoe), "Theme Sans");
    EXPECT_EQ (platform::findTypefaceWithGlyphs (juce::String (juce::CharPointer_UTF8 ("\xd0\x96"))), ""); // Cyrillic
    EXPECT_EQ (platform::findTypefaceWithGlyphs (""), "");
}

// The system's own answer (fontconfig on Linux; GDI and the font link table on Windows, under
// Wine with the Japanese face the test set-up puts in its prefix): a Japanese name has a face.
TEST (TypefaceCoverage, TheSystemHasAFaceForAJapaneseNameAndALatinOne)
{
    for (const auto& text : { japanese, katakana, japanese + "\\" + zoe })
    {
        const auto family = platform::findTypefaceWithGlyphs (text);
        ASSERT_TRUE (family.isNotEmpty()) << "no installed face draws " << text
                                          << " (a CJK face, Debian's fonts-ipafont-gothic, is missing)";
        EXPECT_TRUE (platform::typefaceHasGlyphs (family, text)) << family;
    }

    const auto latin = platform::findTypefaceWithGlyphs (zoe);
    ASSERT_TRUE (latin.isNotEmpty());
    EXPECT_TRUE (platform::typefaceHasGlyphs (latin, "Varnix " + zoe)) << latin;
    EXPECT_FALSE (platform::typefaceHasGlyphs ("No Such Face Varnix", "A"));
}
