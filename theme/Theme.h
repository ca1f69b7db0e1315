#pragma once

#include <juce_events/juce_events.h>
#include <juce_graphics/juce_graphics.h>

#include <map>
#include <string_view>
#include <unordered_map>

namespace varnix
{
/** One entry of the theme's font table: the font at the current UI scale and its
    height at scale 1.0, from which every rescale starts again. */
struct ThemeFontEntry
{
    juce::Font font;
    float baseHeight = 12.0f;
};

/** The one store of the user interface's look: colours, font sizes, bold flags and
    the typeface, each held as text under a case-sensitive key. A value that starts
    with "@" names another key and is followed on every read.

    Message thread only, and never from two threads at once: reading a key that is
    absent adds it, so even the read operations change the store. */
class Theme
{
public:
    struct Listener
    {
        virtual ~Listener() = default;
        virtual void themeScaleChanged (const float& newScale) = 0;
    };

    Theme();
    ~Theme();

    /** Writes every key of the built-in "Default" theme, then builds the font table
        from those values. */
    void loadDefaultTheme();

    /** Writes a value under a key, replacing the one held there. */
    void setValue (const juce::String& key, const juce::String& value);

    juce::String getValue (const juce::String& key);
    /** The resolved value, with the alpha prefix put in front of a six-digit colour. */
    juce::String getColourText (const juce::String& key);
    /** The colour under a key. Resolved from the text once and then kept until the next
        setValue: widgets ask for their colours in every construction and paint. */
    juce::Colour getColour (const juce::String& key);
    /** The same for a key given as UTF-8 text, which needs no juce::String to be made. */
    juce::Colour getColour (const char* key);
    float getFloat (const juce::String& key);
    /** False for empty text and for exactly "false", "no", "off" and "0"; case matters. */
    bool getBool (const juce::String& key);

    /** The keys that name the typeface and the main font's size and bold flag. The
        plug-ins' table uses the defaults; the installer's own table names them
        "THEME_FONTNAME", "THEME_FONTSIZE_MAIN" and "THEME_FONTBOLD_MAIN". */
    struct FontKeys
    {
        juce::String name { "fontname" };
        juce::String mainSize { "fontsize-main" };
        juce::String mainBold { "fontbold-main" };
    };
    void setFontKeys (const FontKeys& keys) { fontKeys = keys; }

    float getMainFontSize();
    juce::Font getMainFont();
    juce::Font makeFont (float height, bool bold);
    /** The font held in the table; an absent key gets a default entry. The reference
        stays valid for the life of the theme. */
    juce::Font& getFont (const juce::String& fontKey);
    /** Enters a font under the key, replacing the one held there. */
    void setFontEntry (const juce::String& fontKey, const juce::Font& font, float baseHeight);

    float scaleValue (int value) const noexcept { return (float)value * uiScale; }
    /** The smallest integer rectangle holding the scaled one: left and top edges
        rounded down, right and bottom edges rounded up. */
    juce::Rectangle<int> scaleRectangle (juce::Rectangle<int> area) const noexcept;
    const float& getScaleReference() const noexcept { return uiScale; }
    float getScale() const noexcept { return uiScale; }

    /** Bounds of a caption label at (x, y): its width follows the caption font at the
        current scale, its height the unscaled caption size. */
    juce::Rectangle<int> getCaptionBounds (int x, int y, const juce::String& caption);

    void addListener (Listener* listener);
    void removeListener (Listener* listener);
    int getNumListeners() const noexcept { return listeners.size(); }
    /** Tells every listener the current scale, last added first. */
    void notifyScaleChanged();
    /** Rescales every table font from its base height and notifies; nothing happens
        when the scale is the current one. */
    void setScale (float newScale);

    const juce::String& getName() const noexcept { return name; }

    /** The value table as it stands, without resolving anything (tests, gallery). */
    const std::map<juce::String, juce::String>& getValueTable() const noexcept { return values; }
    const std::map<juce::String, ThemeFontEntry>& getFontTable() const noexcept { return fonts; }

    /** How many references one read follows before it gives up. The built-in theme
        needs three at most; a chain that comes back on itself would otherwise never
        end, so past this depth the value reads as empty. */
    static constexpr int maxReferenceHops = 32;

private:
    juce::String& lookUp (const juce::String& key);
    juce::Colour resolveColour (const juce::String& key);
    void buildFontTable();

    juce::juce_wchar referenceMark = '@';
    juce::String name { "Default" };
    juce::String alphaPrefix { "FF" };
    std::map<juce::String, juce::String> values;
    std::map<juce::String, ThemeFontEntry> fonts;
    /** The colours resolved since the last setValue, under the UTF-8 text of their key in
        the value table (whose keys stay in place: nothing is ever taken out of it). */
    std::unordered_map<std::string_view, juce::Colour> colours;
    FontKeys fontKeys;
    float uiScale = 1.0f;
    float fontWidthFactor = 1.0f;
    juce::ListenerList<Listener> listeners;

    JUCE_DECLARE_NON_COPYABLE (Theme)
};
} // namespace varnix
