#include "theme/SkinDrawables.h"

namespace varnix
{
namespace
{
/** A blank picture of the scaled area. The framework cannot hold an image without
    pixels, so an area scaled to nothing gives a null image, which draws nothing. */
juce::Image blankImageFor (juce::Rectangle<int> area, float scale)
{
    const auto width = (int)((float)area.getWidth() * scale);
    const auto height = (int)((float)area.getHeight() * scale);

    if (width <= 0 || height <= 0)
        return {};

    return juce::Image (juce::Image::ARGB, width, height, true);
}
} // namespace

SkinDrawables::SkinDrawables() = default;
SkinDrawables::~SkinDrawables() = default;

juce::String SkinDrawables::cacheKey (const juce::String& name, juce::Rectangle<int> area)
{
    return name + " " + area.toString();
}

void SkinDrawables::setDrawable (const juce::String& name, const juce::String& svgText)
{
    setDrawable (name, svgText, {});
}

void SkinDrawables::setDrawable (const juce::String& name, const juce::String& svgText, juce::Colour from1,
                                 juce::Colour to1)
{
    setDrawable (name, svgText, { { from1, to1 } });
}

void SkinDrawables::setDrawable (const juce::String& name, const juce::String& svgText, juce::Colour from1,
                                 juce::Colour to1, juce::Colour from2, juce::Colour to2)
{
    setDrawable (name, svgText, { { from1, to1 }, { from2, to2 } });
}

void SkinDrawables::setDrawable (const juce::String& name, const juce::String& svgText, juce::Colour from1,
                                 juce::Colour to1, juce::Colour from2, juce::Colour to2, juce::Colour from3,
                                 juce::Colour to3)
{
    setDrawable (name, svgText, { { from1, to1 }, { from2, to2 }, { from3, to3 } });
}

void SkinDrawables::setDrawable (const juce::String& name, const juce::String& svgText,
                                 std::initializer_list<ColourPair> pairs)
{
    if (const auto svg = juce::XmlDocument::parse (svgText))
        setDrawable (name, *svg, std::vector<ColourPair> (pairs));
}

void SkinDrawables::setDrawable (const juce::String& name, const juce::XmlElement& svg,
                                 const std::vector<ColourPair>& pairs)
{
    auto drawable = juce::Drawable::createFromSVG (svg);

    if (drawable == nullptr)
        return;

    // In order, each over the whole drawing: a later pair also recolours what an
    // earlier one has just set to its own source colour.
    for (const auto& pair : pairs)
        drawable->replaceColour (pair.from, pair.to);

    drawings[name] = std::move (drawable);
    kinds[name] = drawingKind;
}

void SkinDrawables::setImage (const juce::String& name, float scaleLimit, const juce::Image& image)
{
    bitmaps[scaleLimit][name] = SkinBitmapEntry { name, scaleLimit, image };
    kinds[name] = bitmapKind;
}

void SkinDrawables::setImage (const juce::String& name, float scaleLimit, const void* data, size_t numBytes)
{
    juce::Image image;

    if (data != nullptr && numBytes > 4)
        image = juce::ImageFileFormat::loadFrom (data, numBytes);

    setImage (name, scaleLimit, image);
}

const juce::Drawable* SkinDrawables::getDrawable (const juce::String& name) const
{
    const auto found = drawings.find (name);
    return found != drawings.end() ? found->second.get() : nullptr;
}

juce::Image& SkinDrawables::getImage (const juce::String& name, juce::Rectangle<int> area)
{
    const auto key = cacheKey (name, area);
    auto found = cache.find (key);

    if (found == cache.end())
    {
        found = cache.emplace (key, SkinCacheEntry { name, area, {} }).first;
        render (found->second);
    }

    return found->second.image;
}

void SkinDrawables::render (SkinCacheEntry& entry)
{
    // The entry keeps its image member; only what it holds is replaced, so every
    // reference handed out by getImage sees the new picture.
    entry.image = blankImageFor (entry.area, scale);
    drawInto (entry.name, entry.image, 1.0f);
}

void SkinDrawables::drawInto (const juce::String& name, juce::Image& target, float opacity)
{
    if (!target.isValid())
        return;

    juce::Graphics g (target);
    const bool layered = opacity < 1.0f;

    if (layered)
        g.beginTransparencyLayer (opacity);

    const juce::Rectangle<float> area (0.0f, 0.0f, (float)target.getWidth(), (float)target.getHeight());

    // A name never stored counts as a bitmap without variants.
    const auto kind = kinds.emplace (name, bitmapKind).first->second;

    if (kind == drawingKind)
    {
        if (auto found = drawings.find (name); found != drawings.end() && !area.isEmpty())
        {
            found->second->setTransformToFit (area, juce::RectanglePlacement::stretchToFit);
            found->second->draw (g, 1.0f);
        }
    }
    else if (!bitmaps.empty())
    {
        // The first limit of the whole table above the current scale, or else the
        // largest; the variant of that limit or nothing.
        auto limit = bitmaps.upper_bound (scale);

        if (limit == bitmaps.end())
            limit = std::prev (bitmaps.end());

        if (auto entry = limit->second.find (name); entry != limit->second.end() && entry->second.image.isValid())
            g.drawImage (entry->second.image, area, juce::RectanglePlacement::stretchToFit);
    }

    if (layered)
        g.endTransparencyLayer();
}

void SkinDrawables::setScale (float newScale)
{
    if (newScale == scale)
        return;

    scale = newScale;

    for (auto& [key, entry] : cache)
        render (entry);
}
} // namespace varnix
