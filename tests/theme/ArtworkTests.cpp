// The artwork files themselves: every icon is drawn only in its slot colours, has
// the design size its entries ask for, and is built in; every knob file exists at
// its five pixel sizes.

#include "theme/SkinImageSet.h"

#include <gtest/gtest.h>

#include <set>

namespace varnix::test
{
namespace
{
// Read from disk while the tests run, so the folder must exist on that machine; getArtworkData
// reaches the built-in copies instead.
const juce::File artworkFolder (VARNIX_ARTWORK_DIR);

juce::Array<juce::File> filesIn (const char* subfolder, const char* pattern)
{
    // The search does not go into deeper folders. Sorting gives failures a steady order, as the
    // file system promises none.
    auto files = artworkFolder.getChildFile (subfolder).findChildFiles (juce::File::findFiles, false, pattern);
    files.sort();
    return files;
}

bool isMessageBoxArtwork (const juce::File& file)
{
    return file.getFileName().startsWith ("messagebox_");
}

/** Every colour an SVG document names, upper case, "none" left out. */
void collectColours (const juce::XmlElement& element, std::set<juce::String>& colours, juce::StringArray& problems)
{
    for (int i = 0; i < element.getNumAttributes(); ++i)
    {
        const auto name = element.getAttributeName (i);
        const auto value = element.getAttributeValue (i).trim();

        // Colours set through CSS are not parsed here, so either attribute is reported as a
        // problem instead of being missed silently.
        if (name == "style" || name == "class")
            problems.add ("styles hide colours: " + element.getTagName());
        else if (name == "fill" || name == "stroke" || name == "stop-color" || name == "color" || name == "flood-color")
        {
            if (value.startsWith ("url("))
                problems.add ("a paint server is not a plain colour: " + value);
            else if (value != "none")
                colours.insert (value.toUpperCase());
        }
        else if (name.endsWith ("opacity"))
            problems.add ("opacity changes a slot colour: " + name);
    }

    // A shape without a fill of its own is filled black.
    static const juce::StringArray shapes { "path", "rect", "circle", "ellipse", "polygon", "polyline", "line" };
    // Only the shape's own attribute counts, not a fill on a group around it. In a message box
    // file, where black is not allowed, each shape therefore needs its own fill.
    if (shapes.contains (element.getTagName()) && !element.hasAttribute ("fill"))
        colours.insert ("#000000");

    // The same set and list go down the tree, so one call on the root gathers the whole document.
    for (auto* child : element.getChildIterator())
        collectColours (*child, colours, problems);
}
} // namespace

TEST (Artwork, IconsUseOnlyTheirSlotColours)
{
    const auto files = filesIn ("icons", "*.svg");
    // With a wrong or nearly empty folder the loop below would pass having checked little or
    // nothing.
    ASSERT_GT (files.size(), 50);

    for (const auto& file : files)
    {
        const auto xml = juce::XmlDocument::parse (file);
        ASSERT_NE (xml, nullptr) << file.getFileName();
        ASSERT_TRUE (xml->hasTagName ("svg")) << file.getFileName();

        std::set<juce::String> colours;
        juce::StringArray problems;
        collectColours (*xml, colours, problems);

        EXPECT_TRUE (problems.isEmpty()) << file.getFileName() << ": " << problems.joinIntoString ("; ");

        // The file name alone picks the palette. A file may use fewer colours than its palette
        // holds, since only the colours found are checked.
        const std::set<juce::String> allowed = isMessageBoxArtwork (file)
                                                   ? std::set<juce::String> { "#A6A6A6" }
                                                   : std::set<juce::String> { "#FFFFFF", "#000000", "#0000FF" };

        // Colours are compared as text: "#ffffff" was raised to "#FFFFFF" and matches, while
        // "#FFF" or "white" fails although it means the same colour.
        for (const auto& colour : colours)
            EXPECT_EQ (allowed.count (colour), 1u) << file.getFileName() << " uses " << colour;
    }
}

TEST (Artwork, EveryEntryFindsItsArtworkAtItsDesignSize)
{
    for (const auto& icon : getIconEntries())
    {
        const auto file = artworkFolder.getChildFile ("icons").getChildFile (icon.artwork);
        ASSERT_TRUE (file.existsAsFile()) << icon.name << ": " << icon.artwork;

        const auto xml = juce::XmlDocument::parse (file);
        ASSERT_NE (xml, nullptr) << icon.artwork;
        // Also a comparison of text, so the spacing and the way the numbers are written must
        // match, not just their values.
        EXPECT_EQ (xml->getStringAttribute ("viewBox"), "0 0 " + juce::String (icon.width) + " " + juce::String (icon.height))
            << icon.name;
        EXPECT_EQ (xml->getStringAttribute ("width"), "100%") << icon.artwork;
        EXPECT_EQ (xml->getStringAttribute ("height"), "100%") << icon.artwork;

        // Every slot an entry fills is drawn in its artwork; otherwise the entry's
        // theme colour would never show.
        std::set<juce::String> colours;
        // Filled by the call but not checked here; IconsUseOnlyTheirSlotColours reports these
        // problems for the same folder.
        juce::StringArray problems;
        collectColours (*xml, colours, problems);

        for (const auto& replacement : icon.replacements)
        {
            // Without alpha the slot becomes six hex digits, so opaque white gives "#FFFFFF", the
            // upper-case form collectColours stores.
            const auto hex = "#" + replacement.slot.toDisplayString (false).toUpperCase();
            EXPECT_EQ (colours.count (hex), 1u)
                << icon.name << " replaces " << hex << " which " << icon.artwork << " does not use";
        }
    }
}

TEST (Artwork, EveryFileIsBuiltInAndNothingElseIs)
{
    juce::StringArray onDisk;
    for (const auto& file : filesIn ("icons", "*.svg"))
        onDisk.add (file.getFileName());
    for (const auto& file : filesIn ("knobs", "*.png"))
        onDisk.add (file.getFileName());

    auto builtIn = getArtworkFileNames();
    onDisk.sort (false);
    builtIn.sort (false);
    // Both lists are sorted the same way, so the order files were found in does not matter, but a
    // missing, additional or doubled name on either side does.
    EXPECT_EQ (builtIn, onDisk);

    for (const auto& name : onDisk)
    {
        int numBytes = 0;
        const auto* data = getArtworkData (name, numBytes);
        ASSERT_NE (data, nullptr) << name;
        // The extension tells which folder the file came from. Only the sizes are compared, not
        // the bytes.
        EXPECT_EQ ((juce::int64)numBytes, artworkFolder.getChildFile (name.endsWith (".png") ? "knobs" : "icons")
                                               .getChildFile (name)
                                               .getSize())
            << name;
    }

    // An unknown name must give null together with a size of 0.
    int numBytes = 0;
    EXPECT_EQ (getArtworkData ("missing.svg", numBytes), nullptr);
    EXPECT_EQ (numBytes, 0);
}

TEST (Artwork, KnobsAreRoundRgbaImagesAtEveryPixelFactor)
{
    for (const auto& knob : getKnobEntries())
    {
        for (const auto factor : knobPixelFactors)
        {
            const auto fileName = knobArtworkFile (knob, factor);
            int numBytes = 0;
            const auto* data = getArtworkData (fileName, numBytes);
            ASSERT_NE (data, nullptr) << fileName;

            const auto image = juce::ImageFileFormat::loadFrom (data, (size_t)numBytes);
            // The cast drops any fraction: 25 pixels at a factor of 1.5 make 37.5, so the file
            // must be 37 pixels wide and high.
            const auto size = (int)((float)knob.pixelsAtFactorOne * factor);
            // An image that failed to decode has empty bounds, so it stops here before any pixel
            // is read.
            ASSERT_EQ (image.getBounds(), juce::Rectangle<int> (size, size)) << fileName;
            EXPECT_TRUE (image.hasAlphaChannel()) << fileName;
            // Roundness is judged from three samples: two opposite corners must be fully
            // transparent, and a point on the middle column three quarters of the way down fully
            // opaque. In a 60-pixel image those are (0, 0), (59, 59) and (30, 45).
            EXPECT_EQ (image.getPixelAt (0, 0).getAlpha(), 0) << fileName;
            EXPECT_EQ (image.getPixelAt (size - 1, size - 1).getAlpha(), 0) << fileName;
            EXPECT_EQ (image.getPixelAt (size / 2, size * 3 / 4).getAlpha(), 255) << fileName;
        }
    }
}
} // namespace varnix::test
