#pragma once

#include "widgets/LayoutTable.h"

#include <juce_graphics/juce_graphics.h>

namespace varnix
{
class Theme;

/** The editor window's design size; every layout number is in pixels of it. */
constexpr int editorDesignWidth = 1092;
constexpr int editorDesignHeight = 800;
/** The window keeps the design aspect ratio between 0.75 and 2 times the design size. */
constexpr int editorMinimumWidth = 819;
constexpr int editorMinimumHeight = 600;
constexpr int editorMaximumWidth = 2184;
constexpr int editorMaximumHeight = 1600;

/** A caption's rectangle in design pixels at (x, y): as wide as the text in the theme's
    caption font plus a 3-pixel margin, measured at the theme's current scale and divided
    by it (rounded up), so that the area times any later scale holds the text at that
    scale; as high as the caption font's unscaled size. */
juce::Rectangle<int> editorCaptionBounds (Theme& theme, int x, int y, const juce::String& text);

/** Fills the editor's table of named header rectangles (unscaled), at any theme scale
    (editorCaptionBounds). The stand-alone edition has a wider track-information field
    and a narrower release-latch button. */
void buildEditorLayoutTable (LayoutTable& table, Theme& theme, bool standaloneEdition);

/** The UI scale for a window size: the smaller of the width's and the height's factor, so
    that the whole design fits whatever size a host gives the window (a height within a
    pixel of the width's factor counts as proportional and scales by the width). */
float editorScaleForSize (int width, int height) noexcept;

/** The content area of a window of that size at that scale: the design size times the
    scale, from the top-left corner, never beyond the window. A side whose factor is the
    scale (to within a pixel) is filled edge to edge. */
juce::Rectangle<int> editorContentBounds (float scale, int width, int height) noexcept;

/** The smallest integer rectangle that holds the unscaled rectangle times the scale:
    left and top rounded down, right and bottom rounded up. */
juce::Rectangle<int> scaleLayoutRectangle (juce::Rectangle<int> area, float scale) noexcept;

/** The placements the editor computes by formula instead of from its table, for one UI
    scale and one window size. Every scaled term is cut toward zero once and reused, so
    that columns tile without gaps at any scale. */
struct EditorGeometry
{
    EditorGeometry (float scale, int windowWidth, int windowHeight, int stepCaptionBarWidth) noexcept;

    float scale;
    int width, height;
    int captionBarWidth;

    int headerHeight;  // int(105 s)
    int footerHeight;  // int(24 s)
    int tabPageHeight; // int(800 s) - int(24 s) - int(105 s)

    /** The three tab pages, in the editor. */
    juce::Rectangle<int> tabPage() const noexcept;
    /** Step column 1..16, in the sequencer page. */
    juce::Rectangle<int> step (int number) const noexcept;
    /** The master row right of the sixteen columns, in the sequencer page. */
    juce::Rectangle<int> stepMaster() const noexcept;
    /** The shown chord editor, in the sequencer page. */
    juce::Rectangle<int> chordEditor() const noexcept;
    /** The step-value tab bar, in the sequencer page. */
    juce::Rectangle<int> stepTabBar() const noexcept;
    /** Automation row 1..8, in the automation page; the last takes the rest. */
    juce::Rectangle<int> automationRow (int number) const noexcept;
    /** The status bar, in the editor. */
    juce::Rectangle<int> statusBar() const noexcept;

private:
    int stepLeft, stepWidth, rowTop, rowHeight;
};

/** H(s): the height of a tab page at a scale. */
int editorTabPageHeight (float scale) noexcept;

/** Where the automation rows' sixteen step columns end at a scale: int(35 s) + 16 int(45 s). */
int automationStepColumnsEnd (float scale) noexcept;
} // namespace varnix
