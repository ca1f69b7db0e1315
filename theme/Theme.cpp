/*
 * Turns a table of theme texts into colours, numbers, flags and fonts, and keeps the fonts in step
 * with the interface scale. Typed reads go through getValue, which follows references from key to
 * key, and then convert the text it ends on. Colours are also cached under the requested key;
 * setValue empties that cache but leaves the font table alone, so changed font values need
 * buildFontTable again. That function makes fonts at their unscaled base height and setScale
 * resizes the entries present, so the table has to be filled before the scale is set.
 */
#include "theme/Theme.h"

#include "theme/TextFallback.h"
#include "theme/TypefaceNames.h"

#include <cmath>

namespace varnix
{
Theme::Theme() = default;

Theme::~Theme()
{
    // Listeners leave before the theme goes; it does not tell them.
    listeners.clear();
}

juce::String& Theme::lookUp (const juce::String& key)
{
    // An absent key is remembered with empty text, so a later read finds it stored.
    return values[key];
}

void Theme::setValue (const juce::String& key, const juce::String& value)
{
    values[key] = value;
    // Any key may be what another one refers to.
    colours.clear();
}

juce::String Theme::getValue (const juce::String& key)
{
    // This must be a copy: the loop assigns to value, and through a reference it would overwrite
    // the stored text.
    auto value = lookUp (key);

    for (int hops = 0; value.startsWithChar (referenceMark); ++hops)
    {
        // Ends a cycle, such as a key that refers to itself, with empty text.
        if (hops == maxReferenceHops)
            return {};

        auto target = value;

        while (target.startsWithChar (referenceMark))
            target = target.substring (1);

        value = lookUp (target);
    }

    return value;
}

juce::String Theme::getColourText (const juce::String& key)
{
    const auto value = getValue (key);
    // Six digits carry no alpha: ff8000 read as it stands would be 0x00ff8000, fully transparent.
    // Other lengths pass unchanged, and empty text also reads as transparent.
    return value.length() == 6 ? alphaPrefix + value : value;
}

// The cache key is a view of the text stored in values, not of the caller's string, which may be
// gone by the next lookup. Entries must therefore not be removed from values while colours refers
// to them.
juce::Colour Theme::resolveColour (const juce::String& key)
{
    const auto colour = juce::Colour ((juce::uint32)getColourText (key).getHexValue32());
    // The read added an absent key to the table, so its entry is there to point at.
    if (const auto entry = values.find (key); entry != values.end())
        colours.emplace (std::string_view (entry->first.toRawUTF8(), entry->first.getNumBytesAsUTF8()), colour);
    return colour;
}

juce::Colour Theme::getColour (const juce::String& key)
{
    if (const auto known = colours.find (std::string_view (key.toRawUTF8(), key.getNumBytesAsUTF8()));
        known != colours.end())
        return known->second;
    return resolveColour (key);
}

juce::Colour Theme::getColour (const char* key)
{
    // A std::string_view cannot be built from a null pointer, so null reads as the empty key. A
    // cached colour is then found without making a juce::String.
    if (key == nullptr)
        key = "";
    if (const auto known = colours.find (std::string_view (key)); known != colours.end())
        return known->second;
    return resolveColour (juce::String::fromUTF8 (key));
}

float Theme::getFloat (const juce::String& key)
{
    return (float)getValue (key).getDoubleValue();
}

bool Theme::getBool (const juce::String& key)
{
    const auto value = getValue (key);
    // Any other text counts as true and case matters, so False and 0.0 are both true.
    return !(value.isEmpty() || value == "false" || value == "no" || value == "off" || value == "0");
}

float Theme::getMainFontSize()
{
    return getFloat (fontKeys.mainSize);
}

juce::Font Theme::makeFont (float height, bool bold)
{
    juce::Font font (resolveTypefaceName (getValue (fontKeys.name)), height,
                     bold ? juce::Font::bold : juce::Font::plain);
    font.setHorizontalScale (fontWidthFactor);
    // Paths, file names and what users type may hold characters of any script.
    return withTextFallback (font);
}

juce::Font Theme::getMainFont()
{
    return makeFont (getMainFontSize(), getBool (fontKeys.mainBold));
}

juce::Font& Theme::getFont (const juce::String& fontKey)
{
    return fonts[fontKey].font;
}

void Theme::setFontEntry (const juce::String& fontKey, const juce::Font& font, float baseHeight)
{
    fonts[fontKey] = ThemeFontEntry { font, baseHeight };
}

juce::Rectangle<int> Theme::scaleRectangle (juce::Rectangle<int> area) const noexcept
{
    // Edges are rounded outward so the result covers the whole scaled area. At scale 1.5, x 3 and
    // width 5 give left floor (4.5) = 4 and right ceil (12) = 12, so the width is 8.
    const auto left = std::floor ((float)area.getX() * uiScale);
    const auto top = std::floor ((float)area.getY() * uiScale);
    const auto right = std::ceil (((float)area.getX() + (float)area.getWidth()) * uiScale);
    const auto bottom = std::ceil (((float)area.getY() + (float)area.getHeight()) * uiScale);
    return { (int)left, (int)top, (int)(right - left), (int)(bottom - top) };
}

juce::Rectangle<int> Theme::getCaptionBounds (int x, int y, const juce::String& caption)
{
    const auto& font = getFont ("THEME_FONT_DEFAULT_CAPTION");
    const auto width = (int)(3.0f * uiScale + std::ceil (font.getStringWidthFloat (caption)));
    const auto height = (int)std::ceil (getFloat ("fontsize-main-caption"));
    return { x, y, width, height };
}

void Theme::addListener (Listener* listener)
{
    listeners.add (listener);
}

void Theme::removeListener (Listener* listener)
{
    listeners.remove (listener);
}

void Theme::notifyScaleChanged()
{
    listeners.call ([this] (Listener& l) { l.themeScaleChanged (uiScale); });
}

void Theme::setScale (float newScale)
{
    if (newScale == uiScale)
        return;

    uiScale = newScale;

    // Starts from the base height, not the current one, so repeated changes do not add up.
    // Listeners are told afterwards and can measure with the new fonts.
    for (auto& [key, entry] : fonts)
        entry.font.setHeight (entry.baseHeight * newScale);

    notifyScaleChanged();
}

void Theme::buildFontTable()
{
    struct FontRecipe
    {
        const char* key;
        // When true, size and weight come from the main font and sizeKey and boldKey are not read.
        bool asMainFont;
        const char* sizeKey;
        const char* boldKey; // nullptr: always bold
    };

    static constexpr FontRecipe recipes[] = {
        { "THEME_FONT_DEFAULT", true, "fontsize-main", "fontbold-main" },
        { "THEME_FONT_DEFAULT_BOLDED", false, "fontsize-main", nullptr },
        { "THEME_FONT_DEFAULT_CAPTION", false, "fontsize-main-caption", "fontbold-main-caption" },
        { "THEME_FONT_SCALEKEY", true, "fontsize-main", "fontbold-main" },
        { "THEME_FONT_SCALEKEY_SHARP", false, "scalekeys-fontsize-sharp", "scalekeys-fontbold-sharp" },
        { "THEME_FONT_SMALL", false, "fontsize-small", "fontbold-main" },
        { "THEME_FONT_HEADER", false, "fontsize-header", "fontbold-main" },
        { "THEME_FONT_TEXTEDITOR", false, "fontsize-header", "fontbold-texteditor" },
        { "THEME_FONT_DIALOGHEADER", false, "fontsize-dialogheader", "fontbold-main" },
        { "THEME_FONT_STEPCAPTION", false, "step-caption-fontsize", "step-caption-fontbold" },
        { "THEME_FONT_STEP_SCALE", false, "THEME_FONTSIZE_STEP_SCALE", "THEME_FONTBOLD_STEP_SCALE" },
        { "THEME_FONT_PROB_POTI", false, "FONTSIZE_PROB_POTI", "fontbold-main" },
        { "THEME_FONT_TABLE", true, "fontsize-main", "fontbold-main" },
        { "THEME_FONT_TABLEHEADER", false, "fontsize-main", nullptr },
    };

    for (const auto& recipe : recipes)
    {
        ThemeFontEntry entry;

        if (recipe.asMainFont)
        {
            entry.font = getMainFont();
            entry.baseHeight = getMainFontSize();
        }
        else
        {
            entry.baseHeight = getFloat (recipe.sizeKey);
            entry.font = makeFont (entry.baseHeight, recipe.boldKey == nullptr || getBool (recipe.boldKey));
        }

        fonts[recipe.key] = entry;
    }
}
} // namespace varnix
