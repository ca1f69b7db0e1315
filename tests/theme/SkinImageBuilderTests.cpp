/*
 * Checks how buildSkinImages fills a SkinDrawables with thumbs, knobs and icons made from a theme.
 * The density of the main display gives an index, the index a row of three pixel factors, and each
 * factor the size of the bitmaps stored under one of three scale limits; icons are stored as
 * drawings instead. BuiltSkin runs this sequence on a faked density. The tests then read the
 * stored variants, or draw icons at four times their design size, and compare pixels with the
 * expected colours. The cache stays empty until getImage is called.
 */
#include "theme/SkinImageBuilder.h"
#include "theme/SkinImageSet.h"

#include <gtest/gtest.h>

#include <optional>

namespace varnix::test
{
namespace
{
/** A theme and a skin table built from it on a faked main display. */
struct BuiltSkin
{
    explicit BuiltSkin (std::optional<double> dpi)
    {
        // Must come before buildSkinImages, which takes its pixel sizes from the density of the
        // main display. The object lives until the constructor ends, so the fake covers the whole
        // build.
        ScopedMainDisplayDensity display (dpi);
        theme.loadDefaultTheme();
        buildSkinImages (skin, theme);
    }

    // Reads the stored bitmap itself, not a rendered copy. at throws on an unknown limit or name,
    // so limit has to be the very float used as key: 1.25, 1.75 or 100. The reference points into
    // the table that skin owns.
    const juce::Image& variant (const juce::String& name, float limit) const
    {
        return skin->getBitmaps().at (limit).at (name).image;
    }

    Theme theme;
    std::unique_ptr<SkinDrawables> skin;
};

// Alpha must match exactly; only the three colour channels get the tolerance. The channel values
// are widened to int before the subtraction, so a difference can be negative and abs gets it
// right.
bool sameColour (juce::Colour a, juce::Colour b, int tolerance = 2)
{
    return std::abs (a.getRed() - b.getRed()) <= tolerance && std::abs (a.getGreen() - b.getGreen()) <= tolerance
           && std::abs (a.getBlue() - b.getBlue()) <= tolerance && a.getAlpha() == b.getAlpha();
}

/** An icon drawn at four pixels per design pixel. */
juce::Image drawAtFour (SkinDrawables& skin, const juce::String& name, int width, int height)
{
    // A design point (x, y) is read at (4x, 4y): the centre (9, 9) of an 18 x 18 icon is pixel
    // (36, 36). The image starts cleared, so what the icon leaves open has alpha 0.
    juce::Image image (juce::Image::ARGB, width * 4, height * 4, true);
    skin.drawInto (name, image, 1.0f);
    return image;
}
} // namespace

TEST (SkinImageBuilder, ResolutionIndexFromTheMainDisplaysDensity)
{
    // Each threshold belongs to the higher index: 143.9 gives 0 but 144 gives 1, and 191.9 gives 1
    // but 192 gives 2. Above that it stays at 2, and without a density it is 0.
    const struct
    {
        std::optional<double> dpi;
        int index;
    } rows[] = { { 96.0, 0 }, { 143.9, 0 }, { 144.0, 1 }, { 191.9, 1 }, { 192.0, 2 }, { 288.0, 2 }, { std::nullopt, 0 } };

    for (const auto& row : rows)
    {
        EXPECT_EQ (resolutionIndexForDensity (row.dpi), row.index) << row.dpi.value_or (-1.0);

        ScopedMainDisplayDensity display (row.dpi);
        EXPECT_EQ (getImageResolutionIndex(), row.index) << row.dpi.value_or (-1.0);
    }
}

TEST (SkinImageBuilder, VariantsTakeThePixelFactorsOfTheDisplaysRow)
{
    // Factor i belongs to limit i: at 144 dpi the variant for scales below 1.25 is made at 1.5,
    // the one below 1.75 at 2 and the last at 3.
    const struct
    {
        double dpi;
        float factors[3];
    } rows[] = { { 96.0, { 1.0f, 1.5f, 2.0f } }, { 144.0, { 1.5f, 2.0f, 3.0f } }, { 192.0, { 2.0f, 3.0f, 4.0f } } };

    for (const auto& row : rows)
    {
        BuiltSkin built (row.dpi);

        ASSERT_EQ (built.skin->getBitmaps().size(), 3u);

        for (size_t i = 0; i < skinScaleLimits.size(); ++i)
        {
            const auto limit = skinScaleLimits[i];
            const auto f = row.factors[i];

            for (const auto& thumb : getThumbEntries())
            {
                const auto& image = built.variant (thumb.name, limit);
                // Sizes are cut to whole pixels after the multiplication. The small thumb, 14 x 20
                // at factor 1, is 21 x 30 at 1.5.
                EXPECT_EQ (image.getWidth(), (int)(f * thumb.width)) << thumb.name << " at " << row.dpi;
                EXPECT_EQ (image.getHeight(), (int)(f * thumb.height)) << thumb.name << " at " << row.dpi;
                EXPECT_EQ (image.getFormat(), juce::Image::RGB) << thumb.name;
            }

            for (const auto& knob : getKnobEntries())
            {
                const auto& image = built.variant (knob.name, limit);
                EXPECT_EQ (image.getWidth(), (int)(f * (float)knob.pixelsAtFactorOne)) << knob.name << " at " << row.dpi;
                EXPECT_EQ (image.getHeight(), image.getWidth()) << knob.name;
                EXPECT_TRUE (image.hasAlphaChannel()) << knob.name;
            }
        }
    }
}

TEST (SkinImageBuilder, SpotSizesOfThePart)
{
    // The pitch thumb is 24 x 16 at factor 1. The row for 144 dpi holds 1.5, 2 and 3, which gives
    // 36 x 24, 48 x 32 and 72 x 48.
    BuiltSkin at144 (144.0);
    EXPECT_EQ (at144.variant ("slider_thumb_pitch_enabled", 1.25f).getBounds(), juce::Rectangle<int> (36, 24));
    EXPECT_EQ (at144.variant ("slider_thumb_pitch_enabled", 1.75f).getBounds(), juce::Rectangle<int> (48, 32));
    EXPECT_EQ (at144.variant ("slider_thumb_pitch_enabled", 100.0f).getBounds(), juce::Rectangle<int> (72, 48));

    BuiltSkin at192 (192.0);
    EXPECT_EQ (at192.variant ("slider_thumb_small_enabled", 1.25f).getBounds(), juce::Rectangle<int> (28, 40));
    EXPECT_EQ (at192.variant ("slider_thumb_small_enabled", 1.75f).getBounds(), juce::Rectangle<int> (42, 60));
    EXPECT_EQ (at192.variant ("slider_thumb_small_enabled", 100.0f).getBounds(), juce::Rectangle<int> (56, 80));

    // A knob below scale 1.25 on a 96 dpi display comes from its 48 pixel image,
    // on a 192 dpi display from its 96 pixel image.
    BuiltSkin at96 (96.0);
    EXPECT_EQ (at96.variant ("THEME_FILE_POTI48_ENABLED", 1.25f).getWidth(), 48);
    EXPECT_EQ (at192.variant ("THEME_FILE_POTI48_ENABLED", 1.25f).getWidth(), 96);
}

TEST (SkinImageBuilder, SmallThumbAtFactorOneHasItsBarOnWholePixels)
{
    BuiltSkin built (96.0);
    const auto& image = built.variant ("slider_thumb_small_enabled", 1.25f);
    ASSERT_EQ (image.getBounds(), juce::Rectangle<int> (14, 20));

    const auto bar = built.theme.getColour ("backcolor-main");
    const auto top = built.theme.getColour ("ACCENTCOLOR_1_ENABLED");
    const auto bottom = built.theme.getColour ("ACCENTCOLOR_1_ENABLED_GRADIENT");

    for (int y = 0; y < 20; ++y)
    {
        for (int x = 0; x < 14; ++x)
        {
            // The bar is 2 x 14 from (6, 3), which at factor 1 covers whole pixels: columns 6 and
            // 7, rows 3 to 16. So its colour must be exact, with no blended edge.
            const bool inBar = (x == 6 || x == 7) && y >= 3 && y <= 16;
            const auto pixel = image.getPixelAt (x, y);

            if (inBar)
                EXPECT_EQ (pixel, bar) << x << ", " << y;
            else
                EXPECT_EQ (pixel, image.getPixelAt (0, y)) << "outside the bar the colour depends on y only: " << x
                                                           << ", " << y;
        }
    }

    // The end colours get a wider tolerance because the first and last pixel rows lie a little
    // inside the ends of the gradient.
    EXPECT_TRUE (sameColour (image.getPixelAt (0, 0), top, 8));
    EXPECT_TRUE (sameColour (image.getPixelAt (0, 19), bottom, 8));
    // Darker towards the bottom.
    EXPECT_GT (image.getPixelAt (0, 0).getBrightness(), image.getPixelAt (0, 19).getBrightness());
}

TEST (SkinImageBuilder, AtOneAndAHalfTheBarEdgesFallOnHalfPixels)
{
    BuiltSkin built (96.0);
    const auto& image = built.variant ("slider_thumb_small_enabled", 1.75f);
    ASSERT_EQ (image.getBounds(), juce::Rectangle<int> (21, 30));

    const auto bar = built.theme.getColour ("backcolor-main");

    // A 3 x 21 bar from (9, 4.5): columns 9 to 11, rows 5 to 24 whole, 4 and 25 half.
    for (int x = 9; x <= 11; ++x)
    {
        for (int y = 5; y <= 24; ++y)
            EXPECT_EQ (image.getPixelAt (x, y), bar) << x << ", " << y;

        for (const int y : { 4, 25 })
        {
            const auto pixel = image.getPixelAt (x, y);
            const auto gradient = image.getPixelAt (0, y);
            EXPECT_NE (pixel, bar) << x << ", " << y;
            EXPECT_NE (pixel, gradient) << x << ", " << y;
            // The bar runs from 4.5 to 25.5, so in these two rows the colour is the mean of bar
            // and gradient, give or take rounding.
            EXPECT_NEAR (pixel.getRed(), (bar.getRed() + gradient.getRed()) / 2, 3) << x << ", " << y;
        }
    }

    // The sides of the bar fall on whole pixels, at 9 and 12, so the columns next to it show the
    // bare gradient of their row.
    EXPECT_EQ (image.getPixelAt (8, 10), image.getPixelAt (0, 10));
    EXPECT_EQ (image.getPixelAt (12, 10), image.getPixelAt (0, 10));
}

TEST (SkinImageBuilder, ThumbColoursComeFromTheTheme)
{
    BuiltSkin built (96.0);

    // The automation thumb takes the divider's colours and differs only in size.
    const auto& automation = built.variant ("SLIDER_THUMB_AUTOMATION_ENABLED", 1.25f);
    const auto& divider = built.variant ("slider_thumb_divider_enabled", 1.25f);
    EXPECT_TRUE (sameColour (automation.getPixelAt (0, 0), divider.getPixelAt (0, 0)));
    EXPECT_TRUE (sameColour (automation.getPixelAt (0, 0), built.theme.getColour ("grey"), 8));

    const auto& pitch = built.variant ("slider_thumb_pitch_enabled", 1.25f);
    EXPECT_TRUE (sameColour (pitch.getPixelAt (0, 0), built.theme.getColour ("green"), 8));
    // Its bar lies across: rows 7 and 8, columns 4 to 19.
    EXPECT_EQ (pitch.getPixelAt (4, 7), built.theme.getColour ("backcolor-main"));
    EXPECT_EQ (pitch.getPixelAt (19, 8), built.theme.getColour ("backcolor-main"));
    EXPECT_NE (pitch.getPixelAt (3, 7), built.theme.getColour ("backcolor-main"));

    // Disabled, the pitch thumb loses its green: its first pixel is the grey 404040.
    const auto& disabled = built.variant ("slider_thumb_pitch_disabled", 1.25f);
    EXPECT_TRUE (sameColour (disabled.getPixelAt (0, 0), juce::Colour (0xff404040), 2));
}

TEST (SkinImageBuilder, EveryEntryIsStoredAndNothingIsRenderedYet)
{
    BuiltSkin built (96.0);
    auto& skin = *built.skin;

    for (const auto& thumb : getThumbEntries())
        EXPECT_EQ (skin.getKinds().count (thumb.name), 1u) << thumb.name;

    for (const auto& knob : getKnobEntries())
        EXPECT_EQ (skin.getKinds().count (knob.name), 1u) << knob.name;

    for (const auto& icon : getIconEntries())
    {
        ASSERT_EQ (skin.getKinds().count (icon.name), 1u) << icon.name;
        EXPECT_EQ (skin.getKinds().at (icon.name), SkinDrawables::drawingKind) << icon.name;
        EXPECT_NE (skin.getDrawable (icon.name), nullptr) << icon.name;
    }

    // Each bitmap has exactly the three variants, and valid ones.
    for (const auto& [limit, entries] : skin.getBitmaps())
    {
        // Every limit has to hold each thumb and knob, because a name missing under the chosen
        // limit would draw nothing.
        EXPECT_EQ (entries.size(), getThumbEntries().size() + getKnobEntries().size()) << limit;
        for (const auto& [name, entry] : entries)
            EXPECT_TRUE (entry.image.isValid()) << name << " at " << limit;
    }

    // The kinds have one entry per name, so this sum also fails when two of the lists share a name
    // or when something beyond them was stored.
    EXPECT_EQ (skin.getKinds().size(),
               getThumbEntries().size() + getKnobEntries().size() + getIconEntries().size());
    EXPECT_TRUE (skin.getCache().empty());
    EXPECT_EQ (skin.getScale(), 1.0f);
}

TEST (SkinImageBuilder, SpotNamesOfTheIconSet)
{
    BuiltSkin built (96.0);
    for (const auto* name : { "BUTTON_PLUS_ENABLED_CLICKED", "BUTTON_MINUS_DISABLED", "BUTTON_COPY_DISABLED_CLICKED",
                              "BUTTON_RANDOMIZE_DISABLED", "BUTTON_RIGHT20_DISABLED_CLICKED", "button_mapping_selected",
                              "button_save_selected_disabled", "logo_company", "THEME_FILE_MESSEGABOX_WARNING" })
        EXPECT_EQ (built.skin->getKinds().count (name), 1u) << name;

    // Plus and minus have no pressed image for the disabled state, unlike copy and right20 above.
    for (const auto* name : { "BUTTON_PLUS_DISABLED_CLICKED", "BUTTON_MINUS_DISABLED_CLICKED" })
        EXPECT_EQ (built.skin->getKinds().count (name), 0u) << name;
}

TEST (SkinImageBuilder, APressedPlusButtonShowsItsThreeThemeColours)
{
    BuiltSkin built (96.0);
    const auto image = drawAtFour (*built.skin, "BUTTON_PLUS_ENABLED_CLICKED", 18, 18);

    EXPECT_EQ (image.getPixelAt (36, 36), juce::Colour (0xfff9c52b));  // the plus: white slot
    EXPECT_EQ (image.getPixelAt (1, 36), juce::Colour (0xff666666));   // the frame: black slot
    EXPECT_EQ (image.getPixelAt (12, 12), juce::Colour (0xff3e3e3e));  // the face: blue slot

    const auto disabled = drawAtFour (*built.skin, "BUTTON_PLUS_DISABLED", 18, 18);
    EXPECT_EQ (disabled.getPixelAt (36, 36), juce::Colour (0xff4d4d4d));
    EXPECT_EQ (disabled.getPixelAt (1, 36), juce::Colour (0xff4d4d4d));
    EXPECT_EQ (disabled.getPixelAt (12, 12).getAlpha(), 0);
}

TEST (SkinImageBuilder, ADisabledLockIsInvisibleAndAnActiveOneIsNot)
{
    BuiltSkin built (96.0);

    for (const auto* name : { "BUTTON_LOCK_ON_DISABLED", "BUTTON_LOCK_OFF_DISABLED" })
    {
        const auto image = drawAtFour (*built.skin, name, 14, 14);
        // ASSERT leaves the test at the first visible pixel; EXPECT could report up to 56 * 56 of
        // them.
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                ASSERT_EQ (image.getPixelAt (x, y).getAlpha(), 0) << name << " at " << x << ", " << y;
    }

    // The lock's body, at design (4, 11).
    EXPECT_EQ (drawAtFour (*built.skin, "BUTTON_LOCK_ON", 14, 14).getPixelAt (16, 44), juce::Colour (0xffbfbfbf));
    EXPECT_EQ (drawAtFour (*built.skin, "BUTTON_LOCK_OFF", 14, 14).getPixelAt (16, 44), juce::Colour (0xff666666));
}

TEST (SkinImageBuilder, MessageBoxIconsKeepTheirGrey)
{
    BuiltSkin built (96.0);

    for (const auto* name : { "THEME_FILE_MESSEGABOX_INFORMATION", "THEME_FILE_MESSEGABOX_QUESTION",
                              "THEME_FILE_MESSEGABOX_WARNING", "THEME_FILE_MESSEGABOX_CRITICAL" })
    {
        const auto image = drawAtFour (*built.skin, name, 40, 40);
        // Counts solid pixels, as an icon that drew nothing would pass the colour check without a
        // single comparison.
        int opaque = 0;

        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (const auto pixel = image.getPixelAt (x, y); pixel.getAlpha() >= 64)
                {
                    // Edges are blended in alpha only: every pixel is the grey (the
                    // faintest edge pixels are left out: premultiplied, they lose
                    // the precision of their colour).
                    ASSERT_TRUE (sameColour (pixel.withAlpha ((juce::uint8)255), juce::Colour (0xffa6a6a6), 3))
                        << name << " at " << x << ", " << y;
                    opaque += pixel.getAlpha() == 255 ? 1 : 0;
                }

        EXPECT_GT (opaque, 200) << name;
    }
}

TEST (SkinImageBuilder, EntriesThatShareArtworkShowTheSameShape)
{
    BuiltSkin built (96.0);
    // Turns an icon into text, # where alpha is over 127 and . elsewhere, row after row. Colour
    // plays no part, so two icons of the same shape give equal strings even when their colours
    // differ.
    const auto alphaMask = [&] (const char* name)
    {
        const auto image = drawAtFour (*built.skin, name, 18, 18);
        juce::String mask;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                mask << (image.getPixelAt (x, y).getAlpha() > 127 ? "#" : ".");
        return mask;
    };

    const auto off = alphaMask ("BUTTON_VALUERANDOMIZE_DISABLED");
    EXPECT_EQ (alphaMask ("BUTTON_STEPRANDOMIZE_OFF"), off);
    EXPECT_EQ (alphaMask ("BUTTON_RANDOMIZE_DISABLED"), off);

    const auto on = alphaMask ("BUTTON_VALUERANDOMIZE_ENABLED_SELECTED");
    EXPECT_EQ (alphaMask ("BUTTON_STEPRANDOMIZE_MODE1"), on);
    EXPECT_EQ (alphaMask ("BUTTON_AUTOMATION_VALUE_RND_ENABLED"), on);
    // Shows that the masks can tell shapes apart, without which the equalities above would mean
    // little.
    EXPECT_NE (on, off);

    // Same shape, own colours.
    const auto mode1 = drawAtFour (*built.skin, "BUTTON_STEPRANDOMIZE_MODE1", 18, 18);
    const auto mode2 = drawAtFour (*built.skin, "BUTTON_STEPRANDOMIZE_MODE2", 18, 18);
    EXPECT_EQ (mode1.getPixelAt (12, 12), juce::Colour (0xff33ab7d));
    EXPECT_EQ (mode2.getPixelAt (12, 12), juce::Colour (0xffad3cff));
}

TEST (SkinImageBuilder, TwoBuildsShareNoImage)
{
    // Both skins have to be alive together, since addresses prove nothing once one could reuse the
    // memory of the other. A copied juce::Image shares its pixel data, so equal pointers would
    // mean that drawing into one skin's image changes the other's.
    BuiltSkin first (96.0), second (96.0);
    const auto& a = first.variant ("THEME_FILE_POTI40_ENABLED", 1.25f);
    const auto& b = second.variant ("THEME_FILE_POTI40_ENABLED", 1.25f);
    EXPECT_NE (a.getPixelData(), b.getPixelData());
    EXPECT_NE (first.variant ("slider_thumb_small_enabled", 1.25f).getPixelData(),
               second.variant ("slider_thumb_small_enabled", 1.25f).getPixelData());
    EXPECT_NE (first.skin->getDrawable ("CHECKBOX_CHECKED"), second.skin->getDrawable ("CHECKBOX_CHECKED"));
}

TEST (SkinImageBuilder, ARebuildReplacesTheTableHeldBefore)
{
    Theme theme;
    theme.loadDefaultTheme();
    std::unique_ptr<SkinDrawables> holder;
    buildSkinImages (holder, theme);
    // Rendering one image puts an entry in the first table's cache, so the empty cache after the
    // rebuild shows that the table is a new one. The reference belongs to the first table and is
    // not used after the rebuild.
    auto& firstImage = holder->getImage ("CHECKBOX_CHECKED", { 0, 0, 16, 16 });
    ASSERT_TRUE (firstImage.isValid());

    buildSkinImages (holder, theme);
    EXPECT_TRUE (holder->getCache().empty());
}

TEST (SkinImageBuilder, KnobsFollowTheScaleThroughTheCache)
{
    BuiltSkin built (96.0);
    auto& knob = built.skin->getImage ("THEME_FILE_POTI48_ENABLED", { 0, 0, 48, 48 });
    ASSERT_EQ (knob.getWidth(), 48);
    EXPECT_EQ (knob.getPixelAt (24, 24).getAlpha(), 255);
    EXPECT_EQ (knob.getPixelAt (0, 0).getAlpha(), 0);

    built.skin->setScale (2.0f);
    // setScale has redrawn the image behind the reference taken before. On a 96 dpi display scale
    // 2 picks the variant made at factor 2, whose 48 * 2 = 96 pixels match the scaled area one to
    // one.
    EXPECT_EQ (knob.getWidth(), 96);
    EXPECT_EQ (knob.getPixelAt (48, 48).getAlpha(), 255);
}
} // namespace varnix::test
