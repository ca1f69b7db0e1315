/*
 * Checks a store of named artwork, SVG drawings and bitmaps, that renders an entry for an area on
 * request. getImage keeps each result in a cache and hands out a reference to it; setScale renders
 * the cached images again in place, so earlier references show the new scale. A bitmap can have
 * several variants, each with an upper scale limit, and the current scale picks one. drawInto
 * paints an entry into an image of the caller with a given opacity. The tests mostly read single
 * pixels to tell which artwork was drawn.
 */
#include "theme/SkinDrawables.h"

#include <gtest/gtest.h>

namespace varnix::test
{
namespace
{
juce::Image solid (juce::Colour colour, int size = 4)
{
    juce::Image image (juce::Image::ARGB, size, size, false);
    image.clear (image.getBounds(), colour);
    return image;
}

const juce::String whiteSquare = R"(<svg xmlns="http://www.w3.org/2000/svg" width="100%" height="100%" viewBox="0 0 10 10">
  <rect width="10" height="10" fill="#FFFFFF"/>
</svg>)";

// The circle names no fill, which SVG takes as black. The rectangle is unfilled, so everything
// outside the circle stays transparent.
const juce::String blackCircle = R"(<svg xmlns="http://www.w3.org/2000/svg" width="100%" height="100%" viewBox="0 0 10 10">
  <rect width="10" height="10" fill="none"/>
  <circle cx="5" cy="5" r="2"/>
</svg>)";

const juce::Colour red (0xffff0000), green (0xff00ff00), blue (0xff0000ff);
} // namespace

TEST (SkinDrawables, TheSameNameAndAreaGiveTheSameCachedImage)
{
    SkinDrawables skin;
    skin.setDrawable ("square", whiteSquare);

    auto& first = skin.getImage ("square", { 0, 0, 16, 16 });
    ASSERT_EQ (first.getWidth(), 16);
    EXPECT_EQ (first.getPixelAt (8, 8), juce::Colours::white);

    // Marked by hand: a second call that rendered again would paint over it.
    first.setPixelAt (8, 8, red);
    auto& second = skin.getImage ("square", { 0, 0, 16, 16 });
    EXPECT_EQ (&first, &second);
    EXPECT_EQ (second.getPixelAt (8, 8), red);

    // The position is part of the key.
    auto& moved = skin.getImage ("square", { 4, 4, 16, 16 });
    EXPECT_NE (&moved, &first);
    EXPECT_EQ (skin.getCache().size(), 2u);
    // The key is the name followed by x, y, width and height, with a space between them.
    EXPECT_EQ (skin.getCache().count ("square 4 4 16 16"), 1u);
}

TEST (SkinDrawables, ImagesAreCutToWholePixelsOfTheScaledArea)
{
    SkinDrawables skin;
    skin.setDrawable ("square", whiteSquare);
    skin.setScale (1.5f);
    const auto& image = skin.getImage ("square", { 0, 0, 25, 25 });
    // 25 * 1.5 is 37.5, and the half pixel is dropped, not rounded up.
    EXPECT_EQ (image.getWidth(), 37);
    EXPECT_EQ (image.getHeight(), 37);
    EXPECT_EQ (image.getFormat(), juce::Image::ARGB);
}

TEST (SkinDrawables, ARescaleRendersInPlaceBehindReferencesTakenBefore)
{
    SkinDrawables skin;
    skin.setDrawable ("circle", blackCircle);
    skin.setImage ("bitmap", 1.25f, solid (red));
    skin.setImage ("bitmap", 100.0f, solid (green));

    auto& circle = skin.getImage ("circle", { 0, 0, 10, 10 });
    auto& bitmap = skin.getImage ("bitmap", { 0, 0, 8, 8 });
    EXPECT_EQ (bitmap.getPixelAt (4, 4), red);

    // At scale 1 the bitmap came from the variant limited to 1.25. Scale 2 passes that limit, so
    // the cached image behind the reference is redrawn from the green one, at 8 * 2 = 16 pixels.
    skin.setScale (2.0f);

    EXPECT_EQ (circle.getWidth(), 20);
    EXPECT_EQ (circle.getPixelAt (10, 10), juce::Colours::black);
    EXPECT_EQ (circle.getPixelAt (1, 1).getAlpha(), 0);
    EXPECT_EQ (bitmap.getWidth(), 16);
    EXPECT_EQ (bitmap.getPixelAt (8, 8), green);
    EXPECT_EQ (&circle, &skin.getImage ("circle", { 0, 0, 10, 10 }));
}

TEST (SkinDrawables, TheVariantIsTheFirstLimitAboveTheScale)
{
    SkinDrawables skin;
    skin.setImage ("knob", 1.25f, solid (red));
    skin.setImage ("knob", 1.75f, solid (green));
    skin.setImage ("knob", 100.0f, solid (blue));

    // A limit is exclusive: 1.2 still takes the 1.25 variant, while 1.25 itself moves on to the
    // next. A scale beyond every limit, such as 150, falls back to the last variant.
    const struct
    {
        float scale;
        juce::Colour shown;
    } rows[] = { { 1.0f, red }, { 1.2f, red }, { 1.25f, green }, { 1.5f, green }, { 1.75f, blue }, { 2.0f, blue }, { 150.0f, blue } };

    for (const auto& row : rows)
    {
        skin.setScale (row.scale);
        juce::Image target (juce::Image::ARGB, 4, 4, true);
        skin.drawInto ("knob", target, 1.0f);
        EXPECT_EQ (target.getPixelAt (2, 2), row.shown) << row.scale;
    }
}

// The limit is chosen from those of all names together, and only then is the name looked up under
// it. Alone, knob has the single limit 1.25, which also serves scale 2.0 as the last one. With
// other stored at 100, scales 1.25 and 2.0 choose 100, where knob has no image, and nothing is
// drawn.
TEST (SkinDrawables, TheLimitsOfTheWholeTableChooseTheVariant)
{
    SkinDrawables onlyOneLimit;
    onlyOneLimit.setImage ("knob", 1.25f, solid (red));

    SkinDrawables moreLimits;
    moreLimits.setImage ("knob", 1.25f, solid (red));
    moreLimits.setImage ("other", 100.0f, solid (green));

    for (const auto scale : { 1.0f, 1.25f, 2.0f })
    {
        onlyOneLimit.setScale (scale);
        moreLimits.setScale (scale);
        juce::Image a (juce::Image::ARGB, 4, 4, true), b (juce::Image::ARGB, 4, 4, true);
        onlyOneLimit.drawInto ("knob", a, 1.0f);
        moreLimits.drawInto ("knob", b, 1.0f);

        EXPECT_EQ (a.getPixelAt (1, 1), red) << scale;
        EXPECT_EQ (b.getPixelAt (1, 1).getAlpha(), scale < 1.25f ? 255 : 0) << scale;
    }
}

TEST (SkinDrawables, DrawingAtHalfOpacity)
{
    SkinDrawables skin;
    skin.setDrawable ("square", whiteSquare);

    juce::Image half (juce::Image::ARGB, 8, 8, true), full (juce::Image::ARGB, 8, 8, true);
    skin.drawInto ("square", half, 0.5f);
    skin.drawInto ("square", full, 1.0f);

    EXPECT_NEAR (half.getPixelAt (4, 4).getAlpha(), 128, 2);
    EXPECT_EQ (full.getPixelAt (4, 4).getAlpha(), 255);
}

TEST (SkinDrawables, DrawingsAreStretchedOverTheWholeArea)
{
    SkinDrawables skin;
    skin.setDrawable ("circle", blackCircle);

    // The circle covers 3 to 7 of its 10 x 10 design in both directions.
    const auto& wide = skin.getImage ("circle", { 0, 0, 50, 10 });
    EXPECT_EQ (wide.getPixelAt (25, 5), juce::Colours::black);
    EXPECT_EQ (wide.getPixelAt (10, 5).getAlpha(), 0);
    // This pixel tells stretching from fitting. Stretched five times across, the circle spans
    // columns 15 to 35; kept in proportion and centred, it would span 23 to 27 and leave column 22
    // clear.
    EXPECT_EQ (wide.getPixelAt (22, 5), juce::Colours::black);
}

TEST (SkinDrawables, ReplacementsRunInOrderOverTheWholeDrawing)
{
    // The second rectangle has no fill attribute, so it is black with a blue stroke: white, black
    // and blue each give one replacement pair something to change.
    const juce::String twoColours = R"(<svg xmlns="http://www.w3.org/2000/svg" width="100%" height="100%" viewBox="0 0 20 10">
  <rect width="10" height="10" fill="#FFFFFF"/>
  <rect x="10" width="10" height="10" stroke="#0000FF" stroke-width="2"/>
</svg>)";

    SkinDrawables skin;
    skin.setDrawable ("one", twoColours, juce::Colours::white, red);
    skin.setDrawable ("two", twoColours, juce::Colours::white, red, juce::Colours::black, green);
    skin.setDrawable ("chained", twoColours, juce::Colours::white, juce::Colours::black, juce::Colours::black, green);
    skin.setDrawable ("three", twoColours, juce::Colours::white, red, juce::Colours::black, green, blue,
                      juce::Colours::yellow);

    EXPECT_EQ (skin.getImage ("one", { 0, 0, 20, 10 }).getPixelAt (5, 5), red);
    EXPECT_EQ (skin.getImage ("one", { 0, 0, 20, 10 }).getPixelAt (15, 5), juce::Colours::black);
    EXPECT_EQ (skin.getImage ("two", { 0, 0, 20, 10 }).getPixelAt (15, 5), green);
    // The second pair also recolours what the first has just made black.
    EXPECT_EQ (skin.getImage ("chained", { 0, 0, 20, 10 }).getPixelAt (5, 5), green);
    EXPECT_EQ (skin.getImage ("three", { 0, 0, 40, 20 }).getPixelAt (38, 10), juce::Colours::yellow);
    EXPECT_EQ (skin.getKinds().at ("three"), SkinDrawables::drawingKind);
}

TEST (SkinDrawables, UnknownNamesAndBrokenDataDrawNothing)
{
    SkinDrawables skin;
    skin.setImage ("real", 1.25f, solid (red));

    // A name that was never stored still gets an image of the requested size, and the request
    // enters it as a bitmap.
    const auto& unknown = skin.getImage ("never-stored", { 0, 0, 6, 6 });
    EXPECT_EQ (unknown.getWidth(), 6);
    EXPECT_EQ (unknown.getPixelAt (3, 3).getAlpha(), 0);
    EXPECT_EQ (skin.getKinds().at ("never-stored"), SkinDrawables::bitmapKind);

    const char tiny[] = { 1, 2, 3, 4 };
    skin.setImage ("tiny", 1.25f, tiny, sizeof (tiny));
    const char garbage[] = "this is not an image at all";
    skin.setImage ("garbage", 1.25f, garbage, sizeof (garbage));
    // Data that cannot be decoded still makes an entry, one that holds an invalid image; at would
    // throw if there were none.
    EXPECT_FALSE (skin.getBitmaps().at (1.25f).at ("tiny").image.isValid());
    EXPECT_EQ (skin.getImage ("tiny", { 0, 0, 4, 4 }).getPixelAt (1, 1).getAlpha(), 0);
    EXPECT_EQ (skin.getImage ("garbage", { 0, 0, 4, 4 }).getPixelAt (1, 1).getAlpha(), 0);

    // The first text parses as XML but has no svg root, the second does not parse; neither draws
    // anything.
    skin.setDrawable ("not-svg", "<html/>");
    skin.setDrawable ("not-xml", "<<<");
    EXPECT_EQ (skin.getDrawable ("not-svg"), nullptr);
    EXPECT_EQ (skin.getImage ("not-xml", { 0, 0, 4, 4 }).getPixelAt (1, 1).getAlpha(), 0);

    // An area with nothing in it: no pixels, no failure, and no failure on a rescale.
    const auto& empty = skin.getImage ("real", { 0, 0, 0, 16 });
    EXPECT_EQ (empty.getWidth(), 0);
    skin.setScale (2.0f);
    EXPECT_EQ (empty.getWidth(), 0);
}

TEST (SkinDrawables, ARedrawnDrawingReplacesTheOneStoredBefore)
{
    SkinDrawables skin;
    skin.setDrawable ("entry", whiteSquare);
    skin.setDrawable ("entry", blackCircle);
    // Pixel (1, 1) is white in the square and clear in the circle, so alpha 0 shows that the
    // second drawing is the one in use.
    EXPECT_EQ (skin.getImage ("entry", { 0, 0, 10, 10 }).getPixelAt (1, 1).getAlpha(), 0);
}
} // namespace varnix::test
