#pragma once

#include <juce_graphics/juce_graphics.h>

/** The scale keys with a scale, the chord keys with a chord and the chord editor of a step
    with its chord, at the UI scales 1.0 and 1.5, drawn with a processor of their own (in a
    temporary data root) as the editor would show them. */
juce::Image keyboardSheet();
