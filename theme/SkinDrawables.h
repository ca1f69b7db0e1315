#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <map>
#include <memory>
#include <vector>

namespace varnix
{
/** A rendered picture of one entry at one unscaled area. */
struct SkinCacheEntry
{
    juce::String name;
    juce::Rectangle<int> area;
    juce::Image image;
};

/** One stored bitmap variant. */
struct SkinBitmapEntry
{
    juce::String name;
    float scaleLimit = 0.0f;
    juce::Image image;
};

/** Every image of the skin by name: vector drawings (icons, from SVG text, their
    slot colours replaced by theme colours when stored) and bitmaps (knobs, thumbs)
    held in variants for ranges of the UI scale.

    Components never draw a stored entry directly: they ask getImage for a name at
    an unscaled area and draw the cached picture, rendered once at the current UI
    scale. A scale change renders every cached picture again into the same cache
    entry, so a reference taken before keeps showing the current pixels.

    Message thread only; no lock. */
class SkinDrawables
{
public:
    enum Kind
    {
        bitmapKind = 0,
        drawingKind = 1
    };

    struct ColourPair
    {
        juce::Colour from, to;
    };

    SkinDrawables();
    ~SkinDrawables();

    void setDrawable (const juce::String& name, const juce::String& svgText);
    void setDrawable (const juce::String& name, const juce::String& svgText, juce::Colour from1, juce::Colour to1);
    void setDrawable (const juce::String& name, const juce::String& svgText, juce::Colour from1, juce::Colour to1,
                      juce::Colour from2, juce::Colour to2);
    void setDrawable (const juce::String& name, const juce::String& svgText, juce::Colour from1, juce::Colour to1,
                      juce::Colour from2, juce::Colour to2, juce::Colour from3, juce::Colour to3);
    /** Parses the SVG text and applies the replacements in order, each over the whole
        drawing. Text that is not an SVG document stores nothing: the name then keeps
        whatever it had (a transparent picture for a new name). */
    void setDrawable (const juce::String& name, const juce::String& svgText, std::initializer_list<ColourPair> pairs);
    /** The same for a document already parsed, when several entries share one. */
    void setDrawable (const juce::String& name, const juce::XmlElement& svg, const std::vector<ColourPair>& pairs);

    void setImage (const juce::String& name, float scaleLimit, const juce::Image& image);
    /** Decodes PNG, JPEG or GIF data; four bytes or fewer give a null image. */
    void setImage (const juce::String& name, float scaleLimit, const void* data, size_t numBytes);

    /** The cached picture of the name for the unscaled area, rendered on first use.
        The reference stays valid for the life of the table. */
    juce::Image& getImage (const juce::String& name, juce::Rectangle<int> area);

    /** Draws the entry over the whole target image; below opacity 1.0 through a
        transparency layer. */
    void drawInto (const juce::String& name, juce::Image& target, float opacity);

    /** Stores the new scale and renders every cached picture again, in place. */
    void setScale (float newScale);
    float getScale() const noexcept { return scale; }

    // Read access for tests and the gallery.
    const std::map<juce::String, int>& getKinds() const noexcept { return kinds; }
    const std::map<float, std::map<juce::String, SkinBitmapEntry>>& getBitmaps() const noexcept { return bitmaps; }
    const std::map<juce::String, SkinCacheEntry>& getCache() const noexcept { return cache; }
    const juce::Drawable* getDrawable (const juce::String& name) const;

    static juce::String cacheKey (const juce::String& name, juce::Rectangle<int> area);

private:
    void render (SkinCacheEntry& entry);

    std::map<juce::String, int> kinds;
    std::map<juce::String, std::unique_ptr<juce::Drawable>> drawings;
    std::map<juce::String, SkinCacheEntry> cache;
    std::map<float, std::map<juce::String, SkinBitmapEntry>> bitmaps;
    float scale = 1.0f;

    JUCE_DECLARE_NON_COPYABLE (SkinDrawables)
};
} // namespace varnix
