#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

namespace varnix
{
/** The plain colours icon artwork is drawn in. Each stands for a colour slot that
    the builder fills with a theme colour when it stores the icon. */
namespace ArtworkColours
{
    const juce::Colour white (0xffffffff);
    const juce::Colour black (0xff000000);
    const juce::Colour blue (0xff0000ff);
    /** The message box icons keep this grey whatever the theme. */
    const juce::Colour messageBoxGrey (0xffa6a6a6);
} // namespace ArtworkColours

/** A slot colour of the artwork and the theme key whose colour replaces it. */
struct IconReplacement
{
    juce::Colour slot;
    const char* themeKey;
};

/** One vector entry of the skin: its name, its design size (the proportions it is
    drawn in), the artwork file it is drawn from and its replacements, in order. */
struct IconEntry
{
    juce::String name;
    int width;
    int height;
    juce::String artwork;
    std::vector<IconReplacement> replacements;
};

/** One knob bitmap: five square PNG files, one per pixel factor. */
struct KnobEntry
{
    const char* name;
    int pixelsAtFactorOne;
    const char* artworkStem; // "<stem>_x100.png" ... "<stem>_x400.png"
};

/** One slider thumb: a gradient rectangle with a solid bar centred on it. */
struct ThumbEntry
{
    const char* name;
    float width, height;
    float barWidth, barHeight;
    const char* topColourKey;
    const char* bottomColourKey;
    const char* barColourKey;
};

const std::vector<ThumbEntry>& getThumbEntries();
const std::vector<KnobEntry>& getKnobEntries();
const std::vector<IconEntry>& getIconEntries();

/** The pixel factors the knob files exist in. */
constexpr float knobPixelFactors[] = { 1.0f, 1.5f, 2.0f, 3.0f, 4.0f };

/** The file name of a knob at one of its pixel factors ("poti48_enabled_x150.png"). */
juce::String knobArtworkFile (const KnobEntry& knob, float pixelFactor);

/** The embedded bytes of an artwork file by its file name; nullptr when it is not
    built in. */
const char* getArtworkData (const juce::String& fileName, int& numBytes);
/** Every embedded artwork file name. */
juce::StringArray getArtworkFileNames();
} // namespace varnix
