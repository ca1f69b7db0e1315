/*
 * Checks that a font passed through withTextFallback draws characters its own face lacks with
 * another installed face, and leaves text the face covers exactly as it was. The tests build a
 * plain font and its wrapped twin from the same resolved face and compare glyphs, offsets, widths
 * or rendered pixels. The first test supplies its own list of installed faces for its scope; the
 * Japanese drawing tests need a real installed face with kanji.
 */
#include "platform/TypefaceCoverage.h"
#include "theme/TextFallback.h"
#include "theme/Theme.h"
#include "theme/TypefaceNames.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

namespace
{
// Written as UTF-8 bytes so that the text does not depend on the encoding of the source file.
const juce::String japanese (juce::CharPointer_UTF8 ("\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e"));
const juce::String zoe (juce::CharPointer_UTF8 ("Zo\xc3\xab"));

juce::Font themeFace (float height = 14.0f)
{
    return juce::Font (varnix::resolveTypefaceName ("Arial"), height, juce::Font::plain);
}

/** Pixels of the text's colour (dark on white) where the text is drawn. */
int inkPixels (const juce::Font& font, const juce::String& text)
{
    juce::Image image (juce::Image::RGB, 600, 40, true);
    {
        // The Graphics object lives only in this block, so its drawing is complete before the
        // pixels are read below.
        juce::Graphics g (image);
        g.fillAll (juce::Colours::white);
        g.setColour (juce::Colours::black);
        g.setFont (font);
        g.drawText (text, 4, 4, 592, 32, juce::Justification::centredLeft, false);
    }
    int ink = 0;
    // Antialiased edge pixels count only when they are darker than half brightness, so callers
    // compare against loose minimums, not exact counts.
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y).getBrightness() < 0.5f)
                ++ink;
    return ink;
}
} // namespace

TEST (TextFallback, EachCharacterIsDrawnByItsOwnFaceOrTheFirstInstalledFaceThatHasIt)
{
    const auto theme = varnix::resolveTypefaceName ("Arial");
    const auto latin = juce::String ("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789 \\/:.") + zoe;
    // The two coverages share no character, so each expected family below has just one possible
    // source.
    const platform::ScopedInstalledTypefaces installed ({ { theme, latin }, { "IPAGothic", japanese } });
    const auto font = varnix::withTextFallback (themeFace());
    ASSERT_TRUE (varnix::hasTextFallback (font));

    struct Row
    {
        juce::juce_wchar character;
        juce::String family;
    };
    // Indexing a juce::String counts characters, not bytes: zoe[2] is the whole last letter,
    // although it takes two bytes.
    const Row rows[] = {
        { 'A', theme }, { '\\', theme }, { zoe[2], theme }, { japanese[0], "IPAGothic" }, { japanese[2], "IPAGothic" },
        { 0x0416, "" }, // Cyrillic: no installed face has it
    };
    for (const auto& row : rows)
        EXPECT_EQ (varnix::familyDrawing (font, row.character), row.family) << (int) row.character;
}

TEST (TextFallback, TextTheFaceCoversKeepsItsGlyphsAndAdvances)
{
    const auto plain = themeFace (17.0f);
    const auto font = varnix::withTextFallback (plain);
    EXPECT_EQ (font.getTypefaceName(), plain.getTypefaceName());
    EXPECT_FLOAT_EQ (font.getHeight(), plain.getHeight());
    EXPECT_FLOAT_EQ (font.getAscent(), plain.getAscent());

    // The empty string is included so that the wrapped font must also agree with the plain one
    // when there is nothing to lay out.
    for (const auto& text : { juce::String ("Varnix"), "C:\\users\\" + zoe + "\\Documents\\Ableton\\User Library",
                              juce::String ("Live 11 / 12"), juce::String() })
    {
        juce::Array<int> plainGlyphs, glyphs;
        juce::Array<float> plainOffsets, offsets;
        plain.getGlyphPositions (text, plainGlyphs, plainOffsets);
        font.getGlyphPositions (text, glyphs, offsets);
        EXPECT_EQ (glyphs, plainGlyphs) << text;
        EXPECT_EQ (offsets, plainOffsets) << text;
        EXPECT_FLOAT_EQ (font.getStringWidthFloat (text), plain.getStringWidthFloat (text)) << text;
    }
}

TEST (TextFallback, AJapaneseNameIsDrawnWhereTheThemeFaceDrawsNothing)
{
    // The theme's face has no kanji: on its own it leaves the name blank.
    const auto plain = themeFace (20.0f);
    const auto font = varnix::withTextFallback (plain);
    EXPECT_FALSE (platform::typefaceHasGlyphs (plain.getTypefaceName(), japanese));
    EXPECT_NE (varnix::familyDrawing (font, japanese[0]), "")
        << "no installed face draws Japanese (Debian's fonts-ipafont-gothic is missing)";

    // Three kanji of a 20-pixel face cover a good part of their squares.
    EXPECT_GT (inkPixels (font, japanese), 120);
    // Three full squares at height 20 would be 60 wide; the factor 0.8 lowers the bound to 48 to
    // allow for the face's own proportions.
    EXPECT_GT (font.getStringWidthFloat (japanese), 3 * 20.0f * 0.8f);

    // A path with the name: the Latin part where it was, the name after it.
    const auto path = "C:\\users\\" + japanese + "\\Documents";
    // Both paths share their Latin text, so the additional ink has to come from the kanji.
    EXPECT_GT (inkPixels (font, path), inkPixels (font, "C:\\users\\\\Documents") + 120);
    juce::Array<int> glyphs;
    juce::Array<float> offsets, plainOffsets;
    juce::Array<int> plainGlyphs;
    font.getGlyphPositions (path, glyphs, offsets);
    plain.getGlyphPositions ("C:\\users\\", plainGlyphs, plainOffsets);
    // One glyph per character: 9 for the start of the path, 3 kanji and 10 for the end make 22.
    ASSERT_EQ (glyphs.size(), path.length());
    // The offsets hold one entry more than the glyphs, so the last one compared is where the first
    // kanji starts.
    for (int i = 0; i < plainOffsets.size(); ++i)
        EXPECT_FLOAT_EQ (offsets[i], plainOffsets[i]) << i;
}

TEST (TextFallback, TheThemesFontsFallBackAtEveryScale)
{
    varnix::Theme theme;
    theme.loadDefaultTheme();
    for (const auto* key : { "THEME_FONT_DEFAULT", "THEME_FONT_DEFAULT_CAPTION", "THEME_FONT_TEXTEDITOR", "THEME_FONT_TABLE" })
        EXPECT_TRUE (varnix::hasTextFallback (theme.getFont (key))) << key;
    // A new scale must not replace a font with one that has lost its fallback.
    theme.setScale (1.5f);
    EXPECT_TRUE (varnix::hasTextFallback (theme.getFont ("THEME_FONT_DEFAULT")));
    EXPECT_GT (inkPixels (theme.getFont ("THEME_FONT_DEFAULT"), japanese), 60);
}
