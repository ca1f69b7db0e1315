// varnix_gallery: writes PNG contact sheets of the skin and the theme, so that a
// person can look at every entry after a change. Needs no display. See README.md.

#include "theme/SkinImageBuilder.h"
#include "theme/SkinImageSet.h"
#include "AutomationSheet.h"
#include "CaptionKeysSheet.h"
#include "KeyboardSheet.h"
#include "MidiTargetsSheet.h"
#include "StepColumnsSheet.h"
#include "StepMasterSheet.h"
#include "WidgetSheet.h"
#include "WidgetSheets.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <iostream>

using namespace varnix;

namespace
{
constexpr int margin = 12;
constexpr int labelHeight = 28;

bool writePng (const juce::Image& image, const juce::File& file)
{
    // FileOutputStream appends to a file that exists, so a picture from an earlier run has to go
    // first.
    file.deleteFile();
    juce::FileOutputStream out (file);
    juce::PNGImageFormat png;
    return out.openedOk() && png.writeImageToStream (image, out);
}

// A name and a size at scale 1, the two things that SkinDrawables::getImage is asked with.
struct Entry
{
    juce::String name;
    juce::Rectangle<int> area; // unscaled
};

/** Every entry of the table at its design size, in the order the builder stores them. */
std::vector<Entry> allEntries()
{
    // The pages of skinSheet are cut from this list by position, so its order decides which entry
    // lands on which page.
    std::vector<Entry> entries;
    for (const auto& thumb : getThumbEntries())
        entries.push_back ({ thumb.name, { (int)thumb.width, (int)thumb.height } });
    // Knobs are square, so one number gives both sides.
    for (const auto& knob : getKnobEntries())
        entries.push_back ({ knob.name, { knob.pixelsAtFactorOne, knob.pixelsAtFactorOne } });
    for (const auto& icon : getIconEntries())
        entries.push_back ({ icon.name, { icon.width, icon.height } });
    return entries;
}

void drawLabel (juce::Graphics& g, Theme& theme, const juce::String& text, juce::Rectangle<int> area)
{
    g.setColour (theme.getColour ("TEXTCOLOR_ENABLED"));
    g.setFont (theme.getFont ("THEME_FONT_SMALL"));
    // Long names wrap to two lines and may be squeezed to 70 percent of their width before they
    // are cut short.
    g.drawFittedText (text, area, juce::Justification::centredTop, 2, 0.7f);
}

/** Every skin entry at one UI scale, on the editor's background, with its name. */
juce::Image skinSheet (Theme& theme, SkinDrawables& skin, float scale, size_t first = 0, size_t count = 1000)
{
    // The shared skin stays at this scale after the call; nothing here sets it back.
    skin.setScale (scale);
    // Both ends are clamped to the list, so a last page may be short: with 80 entries, first 72
    // and count 36 give entries 72 to 79. The default count takes up to 1000 entries.
    const auto all = allEntries();
    const std::vector<Entry> entries (all.begin() + (std::ptrdiff_t)juce::jmin (first, all.size()),
                                      all.begin() + (std::ptrdiff_t)juce::jmin (first + count, all.size()));
    const int columns = scale > 2.0f ? 6 : 8;
    // The minimum of 170 leaves room for the name at small scales: 1.0 would need just 135, while
    // 1.5 gives 197 and 3.0 gives 385.
    const int cellWidth = juce::jmax (170, (int)(125 * scale) + 10);
    const int cellHeight = (int)(48 * scale) + labelHeight + 12;
    // Rounds up, so that a partly filled last row gets its space: 37 entries in 6 columns make 7
    // rows.
    const int rows = ((int)entries.size() + columns - 1) / columns;

    juce::Image sheet (juce::Image::ARGB, margin * 2 + columns * cellWidth, margin * 2 + rows * cellHeight, true);
    juce::Graphics g (sheet);
    g.fillAll (theme.getColour ("backcolor-main"));

    for (size_t i = 0; i < entries.size(); ++i)
    {
        const auto& entry = entries[i];
        const juce::Rectangle<int> cell (margin + (int)(i % columns) * cellWidth, margin + (int)(i / columns) * cellHeight,
                                         cellWidth, cellHeight);
        const auto& image = skin.getImage (entry.name, entry.area);
        // The bottom strip of the cell is kept for the name; the picture is centred in what
        // remains.
        const auto picture = cell.withTrimmedBottom (labelHeight).reduced (4);

        // A faint frame shows the entry's whole area, transparent parts included.
        const auto placed = image.getBounds().withCentre (picture.getCentre());
        g.setColour (theme.getColour ("backcolor-alternative"));
        g.drawRect (placed.expanded (1), 1);
        g.drawImageAt (image, placed.getX(), placed.getY());

        drawLabel (g, theme, entry.name, cell.withTop (cell.getBottom() - labelHeight));
    }

    return sheet;
}

/** Every stored slider thumb variant at its pixel size, for each display density. */
juce::Image thumbSheet()
{
    const double densities[] = { 96.0, 144.0, 192.0 };
    const int rowHeight = 100;
    const int nameWidth = 260;
    const int columnWidth = 110;
    const auto& thumbs = getThumbEntries();

    // Nine columns: three densities with three pixel factors each.
    juce::Image sheet (juce::Image::ARGB, margin * 2 + nameWidth + 9 * columnWidth,
                       margin * 2 + (int)thumbs.size() * rowHeight + labelHeight, true);
    juce::Graphics g (sheet);

    // A theme of its own for background, headings and names, loaded before the loop changes the
    // density and so apart from the themes built there.
    Theme labels;
    labels.loadDefaultTheme();
    g.fillAll (labels.getColour ("backcolor-main"));

    for (int d = 0; d < 3; ++d)
    {
        // Holds for one pass of the loop. It has to come before the theme, the skin and the
        // resolution index, which are all made anew under this density.
        ScopedMainDisplayDensity display (densities[d]);
        Theme theme;
        theme.loadDefaultTheme();
        std::unique_ptr<SkinDrawables> skin;
        buildSkinImages (skin, theme);
        const auto factors = pixelFactorsForResolution (getImageResolutionIndex());

        for (int v = 0; v < 3; ++v)
        {
            // The variants of one density stand side by side: the third variant at 144 dpi is
            // column 1 * 3 + 2 = 5, at x = 12 + 260 + 5 * 110 = 822.
            const int x = margin + nameWidth + (d * 3 + v) * columnWidth;
            drawLabel (g, labels, juce::String (densities[d], 0) + " dpi x" + juce::String (factors[(size_t)v], 1),
                       { x, margin, columnWidth, labelHeight });

            for (size_t t = 0; t < thumbs.size(); ++t)
            {
                // The bitmaps are keyed by scale limit, not by pixel factor, so v must mean the
                // same variant in both lists. at() throws if a limit or a name is not stored.
                const auto& image = skin->getBitmaps().at (skinScaleLimits[(size_t)v]).at (thumbs[t].name).image;
                const int y = margin + labelHeight + (int)t * rowHeight;
                g.drawImageAt (image, x + 4, y + 4);
            }
        }
    }

    // The names are drawn once per row, after the loop over the densities, with the same row
    // position as the pictures.
    for (size_t t = 0; t < thumbs.size(); ++t)
    {
        const int y = margin + labelHeight + (int)t * rowHeight;
        g.setColour (labels.getColour ("TEXTCOLOR_ENABLED"));
        g.setFont (labels.getFont ("THEME_FONT_DEFAULT"));
        g.drawText (thumbs[t].name, margin, y + 4, nameWidth, 20, juce::Justification::centredLeft);
    }

    return sheet;
}

/** Every key of the theme whose value is a colour: swatch, key and value. */
juce::Image paletteSheet (Theme& theme)
{
    struct Swatch
    {
        juce::String key, text;
        juce::Colour colour;
    };
    std::vector<Swatch> swatches;

    // The copy into a std::map sorts the keys, so that the swatches keep a steady order from run
    // to run.
    for (const auto& [key, raw] : std::map<juce::String, juce::String> (theme.getValueTable()))
    {
        const auto text = theme.getColourText (key);
        // Eight hex digits count as a colour, which leaves out other kinds of values. A raw value
        // that starts with @ is shown in front of the colour it leads to, as in "@key = ff202020".
        if (text.length() == 8 && text.containsOnly ("0123456789ABCDEFabcdef"))
            swatches.push_back ({ key, (raw.startsWithChar ('@') ? raw + " = " : juce::String()) + text,
                                  theme.getColour (key) });
    }

    const int columns = 3, columnWidth = 560, rowHeight = 22;
    // Rounded up. Without swatches this is 0, but then the loop that divides by it doesn't run.
    const int rows = ((int)swatches.size() + columns - 1) / columns;
    juce::Image sheet (juce::Image::ARGB, margin * 2 + columns * columnWidth, margin * 2 + rows * rowHeight, true);
    juce::Graphics g (sheet);
    g.fillAll (theme.getColour ("backcolor-foundation"));
    g.setFont (theme.getFont ("THEME_FONT_SMALL"));

    for (size_t i = 0; i < swatches.size(); ++i)
    {
        // Fills column by column, so the sorted keys read downwards: with 100 swatches there are
        // 34 rows, and index 40 lands in column 1, row 6, at x = 572 and y = 144.
        const int x = margin + (int)(i / (size_t)rows) * columnWidth;
        const int y = margin + (int)(i % (size_t)rows) * rowHeight;
        // The checks show through a colour that is partly transparent.
        g.fillCheckerBoard (juce::Rectangle<float> ((float)x, (float)y + 2, 40, 18), 6, 6, juce::Colour (0xff555555),
                            juce::Colour (0xff888888));
        g.setColour (swatches[i].colour);
        g.fillRect (x, y + 2, 40, 18);
        g.setColour (theme.getColour ("TEXTCOLOR_ENABLED"));
        g.drawText (swatches[i].key + "  " + swatches[i].text, x + 48, y, columnWidth - 52, rowHeight,
                    juce::Justification::centredLeft);
    }

    return sheet;
}
} // namespace

int main (int argc, char** argv)
{
    // A leading dash is refused, so that a mistyped option such as --help doesn't become a folder
    // name. Exit code 1 means wrong usage, 2 a folder or file that can't be written.
    if (argc != 2 || juce::String (argv[1]).startsWith ("-"))
    {
        std::cerr << "usage: varnix_gallery OUTPUT_FOLDER\n";
        return 1;
    }

    // Starts JUCE before fonts, images and components are used and, being declared first, shuts it
    // down after they are gone.
    juce::ScopedJuceInitialiser_GUI gui;
    // A relative path counts from the current folder; getChildFile takes an absolute one as it is.
    const auto folder = juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]);

    // A folder that exists already counts as success, so a second run writes over the earlier
    // pictures.
    if (!folder.createDirectory())
    {
        std::cerr << "cannot create " << folder.getFullPathName() << "\n";
        return 2;
    }

    // Sheets look the same on every machine: the skin is built as on a 96 dpi display.
    ScopedMainDisplayDensity display (96.0);
    Theme theme;
    theme.loadDefaultTheme();
    std::unique_ptr<SkinDrawables> skin;
    buildSkinImages (skin, theme);

    struct Sheet
    {
        juce::String file;
        juce::Image image;
    };
    // A braced list is evaluated from left to right, so one sheet is finished before the next sets
    // its own scale on the shared theme and skin. The pictures stay in memory until the writing
    // loop at the end.
    std::vector<Sheet> sheets = {
        { "skin_scale_1.0.png", skinSheet (theme, *skin, 1.0f) },
        { "skin_scale_1.5.png", skinSheet (theme, *skin, 1.5f) },
        { "slider_thumbs.png", thumbSheet() },
        { "palette.png", paletteSheet (theme) },
        { "widgets_scale_1.0.png", widgetSheet (theme, *skin, 1.0f) },
        { "widgets_scale_1.5.png", widgetSheet (theme, *skin, 1.5f) },
        { "keyboards_and_chord_editor.png", keyboardSheet() },
        { "edit_controls_scale_1.0.png", gallery::widgetSheet (theme, *skin, 1.0f) },
        { "edit_controls_scale_1.5.png", gallery::widgetSheet (theme, *skin, 1.5f) },
        { "popups_scale_1.0.png", gallery::popupSheet (theme, *skin, 1.0f) },
        { "popups_scale_1.5.png", gallery::popupSheet (theme, *skin, 1.5f) },
        { "message_boxes.png", gallery::messageBoxSheet (theme, *skin, 1.0f) },
        { "caption_keys_sharps.png", gallery::captionKeysSheet (theme, *skin) },
    };

    // Copying a juce::Image shares its pixels, so moving these pictures into the list costs
    // little.
    for (auto& [file, image] : stepColumnsSheets())
        sheets.push_back ({ file, image });
    for (auto& [file, image] : stepMasterSheets())
        sheets.push_back ({ file, image });
    for (auto& [file, image] : midiTargetSheets())
        sheets.push_back ({ file, image });
    for (auto& [file, image] : automationSheets())
        sheets.push_back ({ file, image });

    // Close-ups at scale 3.0, a few entries a page, for judging the drawings.
    const size_t perPage = 36;
    // At 3.0 there are 6 columns, so 36 entries fill 6 rows and a full page is 2334 by 1128
    // pixels. These pages come last because skinSheet leaves the skin at 3.0.
    for (size_t first = 0, page = 1; first < allEntries().size(); first += perPage, ++page)
        sheets.push_back ({ "skin_scale_3.0_page" + juce::String ((int)page) + ".png",
                            skinSheet (theme, *skin, 3.0f, first, perPage) });

    // Stops at the first file that fails; those written before it stay in the folder. Paths go to
    // standard output once their file is written, errors to standard error.
    for (const auto& sheet : sheets)
    {
        const auto file = folder.getChildFile (sheet.file);
        if (!writePng (sheet.image, file))
        {
            std::cerr << "cannot write " << file.getFullPathName() << "\n";
            return 2;
        }
        std::cout << file.getFullPathName() << "\n";
    }

    return 0;
}
