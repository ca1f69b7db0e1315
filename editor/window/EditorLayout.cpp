/*
 * Turns the design-size layout into window pixels for the editor. A window size first gives one
 * scale, from which come the content area, the table rectangles multiplied by that scale, and the
 * placements computed by formula in EditorGeometry. The table itself stays in design pixels, so a
 * new scale needs no new table, whereas an EditorGeometry holds for one scale and window size and
 * must be built again. The header and footer heights used here, 105 and 24, also appear in the
 * editor's paint and have to change together with it.
 */
#include "editor/window/EditorLayout.h"

#include "theme/Theme.h"

#include <cmath>

namespace varnix
{
juce::Rectangle<int> editorCaptionBounds (Theme& theme, int x, int y, const juce::String& text)
{
    // The theme measures at its current scale: an editor opened small (a remembered size)
    // would otherwise keep captions too narrow for every larger size it is given later.
    const auto measured = theme.getCaptionBounds (x, y, text);
    // The floor keeps a zero or negative scale from reaching the division below.
    const auto scale = juce::jmax (0.01f, theme.getScale());
    // Rounding up keeps the text from being cut: 70 pixels measured at scale 1.5 give 46.67, so
    // 47, which scales back to 70.5. The small subtraction stops float noise just above a whole
    // number from adding a pixel.
    const auto width = (int)std::ceil ((float)measured.getWidth() / scale - 0.001f);
    return measured.withWidth (juce::jmax (measured.getWidth() > 0 ? 1 : 0, width));
}

void buildEditorLayoutTable (LayoutTable& table, Theme& theme, bool standaloneEdition)
{
    // These strings only set the measured width; paint draws the captions from its own list, so a
    // reworded caption has to change in both places.
    const auto caption = [&theme] (int x, int y, const char* text)
    { return editorCaptionBounds (theme, x, y, text); };

    const juce::Rectangle<int> logoName { 12, 10, 76, 25 };
    table.set ("BOUNDS_LOGO_NAME", logoName);
    table.set ("BOUNDS_LOGO_COMPANY", logoName.getX(), logoName.getBottom() + 2, 119, 22);

    // The icons form a chain, each placed from the right edge of the one before: x runs 108, 132,
    // 156, 180, 204. Moving or widening one shifts all that follow, and in the plug-in edition the
    // track information too, at 204 + 34 = 238.
    const juce::Rectangle<int> help { logoName.getRight() + 20, 10, 18, 18 };
    const juce::Rectangle<int> info { help.getRight() + 6, help.getY(), 18, 18 };
    const juce::Rectangle<int> settings { info.getRight() + 6, 10, 18, 18 };
    const juce::Rectangle<int> midi { settings.getRight() + 6, 10, 18, 18 };
    const juce::Rectangle<int> mapping { midi.getRight() + 6, 10, 18, 18 };
    table.set ("BOUNDS_HELP", help);
    table.set ("BOUNDS_INFO", info);
    table.set ("BOUNDS_SETTINGS", settings);
    table.set ("BOUNDS_MIDI", midi);
    table.set ("BOUNDS_MAPPING", mapping);
    if (standaloneEdition)
        table.set ("BOUNDS_TRACKINFO", 240, 10, 80, 18);
    else
        table.set ("BOUNDS_TRACKINFO", mapping.getX() + 34, 10, 60, 18);

    const auto rootCaption = caption (306, 8, "ROOTNOTE");
    table.set ("BOUNDS_ROOTNOTE_CAPTION", rootCaption);
    table.set ("BOUNDS_ROOTNOTE_CONTROL", rootCaption.getX() + 44, rootCaption.getBottom() - 10, 46, 46);

    const auto stepsCaption = caption (336, 62, "STEPS");
    table.set ("BOUNDS_STEPLENGTH_CAPTION", stepsCaption);
    table.set ("BOUNDS_STEPLENGTH_CONTROL", stepsCaption.getX() + 30, stepsCaption.getBottom() - 10, 36, 36);

    const juce::Rectangle<int> mute { 158, 39, 44, 20 };
    const juce::Rectangle<int> hold { mute.getRight() + 8, 39, 44, 20 };
    table.set ("BOUNDS_MUTE_BUTTON", mute);
    table.set ("BOUNDS_HOLD_BUTTON", hold);
    table.set ("BOUNDS_MIDI_THRU", hold.getRight() + 8, hold.getY(), 44, 20);

    const auto scaleCaption = caption (421, 15, "Scale");
    table.set ("BOUNDS_SCALE_CAPTION", scaleCaption);
    table.set ("BOUNDS_SCALE_CONTROL", 421, scaleCaption.getBottom() + 4, 140, 20);
    table.set ("BOUNDS_SCALE_KEYS", 575, 13, 180, 40);

    const juce::Rectangle<int> pattern { 735, 4, 262, 69 };
    table.set ("BOUNDS_PATTERN", pattern);
    const auto nextCaption = caption (pattern.getX() + 272, 10, "NEXT PTRN");
    table.set ("BOUNDS_NEXT_PATTERN_CAPTION", nextCaption);
    table.set ("BOUNDS_NEXT_PATTERN_CONTROL", nextCaption.getX(), nextCaption.getBottom() + 4, 60, 20);
    const auto changeCaption = caption (pattern.getX() + 272, 56, "CHANGE MODE");
    table.set ("BOUNDS_CHANGEMODE_CAPTION", changeCaption);
    table.set ("BOUNDS_CHANGEMODE_CONTROL", changeCaption.getX(), changeCaption.getBottom() + 4, 74, 20);

    const auto noteLengthCaption = caption (415, 61, "NOTELENGTH");
    table.set ("BOUNDS_NOTELENGTH_CAPTION", noteLengthCaption);
    table.set ("BOUNDS_NOTELENGTH_CONTROL", 415, noteLengthCaption.getBottom() + 4, 71, 20);

    const auto swingCaption = caption (505, 61, "PATTERN SWING");
    table.set ("BOUNDS_SWING_CAPTION", swingCaption);
    table.set ("BOUNDS_SWING_ON", 505, swingCaption.getBottom() + 4, 24, 20);
    table.set ("BOUNDS_SWING_VALUE", 628, 61, 30, 16);
    table.set ("BOUNDS_SWING_CONTROL", 535, swingCaption.getBottom() + 4, 120, 20);

    // The bar count caption sets the row of the controls to its right.
    const auto barCountCaption = caption (675, 61, "BAR COUNT");
    const auto controlRow = barCountCaption.getBottom() + 4;
    table.set ("BOUNDS_BARCOUNT_CAPTION", barCountCaption);
    table.set ("BOUNDS_BARCOUNT_CONTROL", 675, controlRow, 50, 20);
    table.set ("BOUNDS_BARCOUNTER_CONTROL", 735, controlRow, 30, 20);
    table.set ("BOUNDS_EXPORT", 785, controlRow, 24, 20);
    table.set ("BOUNDS_KEYBOARD_SETTINGS", 835, controlRow, 62, 20);
    table.set ("BOUNDS_STOP_TRANSPORT", 909, controlRow, standaloneEdition ? 70 : 76, 20);

    table.set ("BOUNDS_TABS_MAIN", 0, 70, 328, 34);
    // 43 is also the unscaled left edge of the first step column in EditorGeometry, and 671 is the
    // tab page height at scale 1: 800 - 24 - 105.
    table.set ("BOUNDS_STEP_CAPTIONBAR", 0, 0, 43, 671);
    table.set ("BOUNDS_AUTOMATION_HEADER", 0, 0, editorDesignWidth, 30);
}

float editorScaleForSize (int width, int height) noexcept
{
    const auto byWidth = (float)width / (float)editorDesignWidth;
    const auto byHeight = (float)height / (float)editorDesignHeight;
    // A proportional size is rounded to whole pixels: a height up to one pixel short of the
    // width's factor still scales by the width, as a window in the design ratio always has.
    if (byWidth <= byHeight || (float)editorDesignHeight * byWidth - (float)height <= 1.0f)
        return byWidth;
    // The height is the limit here: 1000 x 600 gives 0.75, and the content is then 819 wide with
    // background to its right.
    return byHeight;
}

juce::Rectangle<int> editorContentBounds (float scale, int width, int height) noexcept
{
    // Within a pixel of the window's side the content fills it: no hairline strip from
    // rounding.
    const auto fit = [scale] (int design, int window)
    {
        const auto exact = (float)design * scale;
        // At 1000 x 732 the scale is about 0.9158 and the exact height 732.6; plain rounding would
        // give 733, one pixel beyond the window.
        return exact >= (float)window - 1.0f ? window : (int)std::lround (exact);
    };
    return { 0, 0, fit (editorDesignWidth, width), fit (editorDesignHeight, height) };
}

// Edges are rounded, not sizes, so the width can vary by a pixel with the position. At 0.75, (575,
// 13, 180, 40) becomes (431, 9, 136, 31).
juce::Rectangle<int> scaleLayoutRectangle (juce::Rectangle<int> area, float scale) noexcept
{
    const auto left = (int)std::floor ((float)area.getX() * scale);
    const auto top = (int)std::floor ((float)area.getY() * scale);
    const auto right = (int)std::ceil ((float)area.getRight() * scale);
    const auto bottom = (int)std::ceil ((float)area.getBottom() * scale);
    return { left, top, right - left, bottom - top };
}

int editorTabPageHeight (float scale) noexcept
{
    // Each term is cut separately so that header, page and footer add up to int(800 s) exactly. At
    // 0.75 that is 600 - 18 - 78 = 504, where int(671 s) would give 503 and leave a gap.
    return (int)(800.0f * scale) - (int)(24.0f * scale) - (int)(105.0f * scale);
}

int automationStepColumnsEnd (float scale) noexcept
{
    // The column width is cut before it is multiplied: at 0.75 the end is 26 + 16 * 33 = 554, not
    // int(755 s) = 566.
    return (int)(35.0f * scale) + 16 * (int)(45.0f * scale);
}

EditorGeometry::EditorGeometry (float s, int windowWidth, int windowHeight, int stepCaptionBarWidth) noexcept
    : scale (s), width (windowWidth), height (windowHeight), captionBarWidth (stepCaptionBarWidth),
      headerHeight ((int)(105.0f * s)), footerHeight ((int)(24.0f * s)),
      tabPageHeight (editorTabPageHeight (s)), stepLeft ((int)(43.0f * s)), stepWidth ((int)(55.0f * s)),
      rowTop ((int)(30.0f * s)), rowHeight ((int)(79.0f * s))
{
}

juce::Rectangle<int> EditorGeometry::tabPage() const noexcept
{
    return { 0, headerHeight, width, tabPageHeight };
}

juce::Rectangle<int> EditorGeometry::step (int number) const noexcept
{
    // Numbers count from 1 and are not checked. At 0.75 the columns start at 32 and are 41 wide,
    // so step 2 begins at 73.
    return { stepLeft + (number - 1) * stepWidth, 0, stepWidth, tabPageHeight };
}

juce::Rectangle<int> EditorGeometry::stepMaster() const noexcept
{
    // Starts where step 16 ends and takes the pixels lost by cutting the columns: at 0.75 from 688
    // to the window's right edge.
    const auto x = stepLeft + 16 * stepWidth;
    return { x, 0, width - x, tabPageHeight };
}

juce::Rectangle<int> EditorGeometry::chordEditor() const noexcept
{
    return { stepLeft, (int)(331.0f * scale), width - captionBarWidth, (int)(52.0f * scale) };
}

juce::Rectangle<int> EditorGeometry::stepTabBar() const noexcept
{
    return { stepLeft, (int)(480.0f * scale), width - captionBarWidth, (int)(31.0f * scale) };
}

juce::Rectangle<int> EditorGeometry::automationRow (int number) const noexcept
{
    const auto y = rowTop + (number - 1) * rowHeight;
    // The last row absorbs the remainder: at scale 1 it starts at 583 and is 88 high instead of
    // 79.
    if (number >= 8)
        return { 0, y, width, tabPageHeight - y };
    return { 0, y, width, rowHeight };
}

juce::Rectangle<int> EditorGeometry::statusBar() const noexcept
{
    // Measured up from the given height, not down from the tab page, so the bar stays at the
    // bottom edge even when that height differs from int(800 s).
    return { 0, height - footerHeight, width, footerHeight };
}
} // namespace varnix
