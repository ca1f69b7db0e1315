/*
 * Fills a fresh SkinDrawables table with slider thumbs painted here, knob bitmaps decoded from
 * artwork data and icons parsed from SVG and recoloured from the theme. The density of the main
 * display selects one of three sets of pixel factors, and each factor is paired by index with a UI
 * scale limit, under which the matching bitmap variant is stored. Icons are stored once, without
 * variants. The density is read only during a build, so a later change shows after the next one.
 */
#include "theme/SkinImageBuilder.h"

#include "theme/SkinImageSet.h"

#include <map>

namespace varnix
{
namespace
{
// Holds the replaceable density source; while it is empty, getImageResolutionIndex asks the
// desktop instead.
MainDisplayDensitySource& densitySource()
{
    static MainDisplayDensitySource source;
    return source;
}

std::optional<double> desktopMainDisplayDensity()
{
    // Without a display connection the list is empty, which counts as no main display.
    if (const auto* main = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay())
        if (main->isMain)
            return main->dpi;

    return std::nullopt;
}
} // namespace

// Both thresholds are inclusive: 143 gives 0, 144 gives 1 and 192 gives 2. An unknown density
// counts as the lowest.
int resolutionIndexForDensity (std::optional<double> mainDisplayDpi) noexcept
{
    if (!mainDisplayDpi.has_value())
        return 0;

    if (*mainDisplayDpi >= 192.0)
        return 2;

    return *mainDisplayDpi >= 144.0 ? 1 : 0;
}

int getImageResolutionIndex()
{
    const auto& source = densitySource();
    return resolutionIndexForDensity (source ? source() : desktopMainDisplayDensity());
}

std::array<float, 3> pixelFactorsForResolution (int resolutionIndex) noexcept
{
    switch (resolutionIndex)
    {
        case 1:
            return { 1.5f, 2.0f, 3.0f };
        case 2:
            return { 2.0f, 3.0f, 4.0f };
        // Index 0 and anything out of range share the lowest set.
        default:
            return { 1.0f, 1.5f, 2.0f };
    }
}

void setMainDisplayDensitySource (MainDisplayDensitySource source)
{
    densitySource() = std::move (source);
}

ScopedMainDisplayDensity::ScopedMainDisplayDensity (std::optional<double> dpi)
{
    setMainDisplayDensitySource ([dpi] { return dpi; });
}

// Clears the source instead of bringing back an earlier one, so the desktop is asked again even if
// another source was set before this scope.
ScopedMainDisplayDensity::~ScopedMainDisplayDensity()
{
    setMainDisplayDensitySource ({});
}

void paintSkinGradient (juce::Image& image, int barWidth, int barHeight, juce::Colour top, juce::Colour bottom,
                        juce::Colour bar)
{
    const auto width = (float)image.getWidth();
    const auto height = (float)image.getHeight();

    juce::Graphics g (image);
    g.setGradientFill (juce::ColourGradient (top, 0.0f, 0.0f, bottom, 0.0f, height, false));
    g.fillRect (juce::Rectangle<float> (0.0f, 0.0f, width, height));

    // Not rounded: at odd pixel factors the bar's edges fall on half pixels and are
    // drawn anti-aliased.
    g.setColour (bar);
    g.fillRect (juce::Rectangle<float> (width / 2.0f - (float)barWidth / 2.0f, height / 2.0f - (float)barHeight / 2.0f,
                                        (float)barWidth, (float)barHeight));
}

juce::Image createSkinImage (juce::Rectangle<float> imageSize, juce::Rectangle<float> barSize, float pixelFactor,
                             juce::Colour top, juce::Colour bottom, juce::Colour bar)
{
    // Cleared: a see-through colour or an anti-aliased edge of the fill is blended with what
    // the image held before.
    juce::Image image (juce::Image::RGB, (int)(pixelFactor * imageSize.getWidth()),
                       (int)(pixelFactor * imageSize.getHeight()), true);
    // Image and bar sizes are each cut to whole pixels: at factor 1.5 a width of 15 gives 22 and a
    // bar of 5 gives 7, which the painter centres from 7.5 to 14.5.
    paintSkinGradient (image, (int)(pixelFactor * barSize.getWidth()), (int)(pixelFactor * barSize.getHeight()), top,
                       bottom, bar);
    return image;
}

void buildSkinImages (std::unique_ptr<SkinDrawables>& holder, Theme& theme)
{
    // The previous table goes away here, and with it every reference its getImage handed out. The
    // new one starts at scale 1.0 with an empty cache, so a caller using another scale has to set
    // it again.
    holder = std::make_unique<SkinDrawables>();
    auto& skin = *holder;

    const auto factors = pixelFactorsForResolution (getImageResolutionIndex());

    for (const auto& thumb : getThumbEntries())
    {
        const auto top = theme.getColour (thumb.topColourKey);
        const auto bottom = theme.getColour (thumb.bottomColourKey);
        const auto bar = theme.getColour (thumb.barColourKey);

        // The index ties a limit to its factor, so there can be no more limits than the three
        // factors.
        for (size_t i = 0; i < skinScaleLimits.size(); ++i)
            skin.setImage (thumb.name, skinScaleLimits[i],
                           createSkinImage ({ thumb.width, thumb.height }, { thumb.barWidth, thumb.barHeight },
                                            factors[i], top, bottom, bar));
    }

    for (const auto& knob : getKnobEntries())
    {
        for (size_t i = 0; i < skinScaleLimits.size(); ++i)
        {
            // Without data, setImage still stores a null image under this limit, and the knob then
            // draws nothing there.
            int numBytes = 0;
            const auto* data = getArtworkData (knobArtworkFile (knob, factors[i]), numBytes);
            skin.setImage (knob.name, skinScaleLimits[i], data, (size_t)numBytes);
        }
    }

    // Colours are read once, before the first icon is stored; documents shared by
    // several entries are parsed once.
    std::map<juce::String, juce::Colour> colours;
    std::map<juce::String, std::unique_ptr<juce::XmlElement>> documents;

    for (const auto& icon : getIconEntries())
        for (const auto& replacement : icon.replacements)
            if (colours.count (replacement.themeKey) == 0)
                colours[replacement.themeKey] = theme.getColour (replacement.themeKey);

    for (const auto& icon : getIconEntries())
    {
        // A reference into the map, so the document parsed below is kept for later icons with the
        // same artwork. A failed parse leaves it null, and the next such icon tries again.
        auto& document = documents[icon.artwork];

        if (document == nullptr)
        {
            int numBytes = 0;

            if (const auto* data = getArtworkData (icon.artwork, numBytes))
                document = juce::XmlDocument::parse (juce::String::fromUTF8 (data, numBytes));
        }

        if (document == nullptr)
            continue;

        // The listed order matters, since setDrawable applies the pairs one after another: A to B
        // followed by B to C turns A into C.
        std::vector<SkinDrawables::ColourPair> pairs;

        for (const auto& replacement : icon.replacements)
            pairs.push_back ({ replacement.slot, colours[replacement.themeKey] });

        skin.setDrawable (icon.name, *document, pairs);
    }
}
} // namespace varnix
