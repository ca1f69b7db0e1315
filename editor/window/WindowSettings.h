#pragma once

#include <juce_graphics/juce_graphics.h>

namespace varnix
{
/** The editor's stored window rows: "last_window_bounds" (x y width height, decimal,
    one blank apart) and "last_window_scalefactor" (a decimal number). */
struct StoredWindowState
{
    juce::Rectangle<int> bounds { 0, 0, 1092, 800 };
    float scale = 1.0f;
    /** "release_info": the release whose notes are still to be shown; no default. */
    juce::String releaseInfo;
};

/** The framework's rectangle parser: numbers separated by blanks or commas, missing
    ones read as 0. The window's size limits make a legal size of whatever comes out. */
juce::Rectangle<int> parseStoredWindowBounds (const juce::String& text);

/** A stored scale that is not a number, not finite or not above zero reads as 1.0: the
    scale divides layout sizes, so 0 or a negative value would break every placement. */
float parseStoredWindowScale (const juce::String& text);

/** "x y width height". */
juce::String formatWindowBounds (juce::Rectangle<int> bounds);

/** Shortest general notation with up to six significant digits: 1 -> "1", 1.25 -> "1.25". */
juce::String formatWindowScale (float scale);

/** The window's state to open with on a screen whose work area is the one given: a
    remembered scale at which the editor (the design size times the scale, with room for a
    host's frame around it) would not fit the work area opens at the largest zoom step below
    it that fits (75 % at least), its size with it. An empty work area changes nothing. */
StoredWindowState fitStoredWindowState (StoredWindowState state, juce::Rectangle<int> designBounds,
                                        juce::Rectangle<int> workArea);

/** Reads the rows under the database lock; the defaults when the database does not open. */
StoredWindowState readStoredWindowState();

/** Writes both rows under the database lock; false when the database did not open or a
    write failed. */
bool writeStoredWindowState (juce::Rectangle<int> bounds, float scale);

/** Writes "release_info" under the database lock; false when that failed. */
bool writeStoredReleaseInfo (const juce::String& releaseInfo);
} // namespace varnix
