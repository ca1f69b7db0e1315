#pragma once

#include <juce_graphics/juce_graphics.h>

#include <utility>
#include <vector>

/** The sixteen step columns of the note sequencer with the caption keyboard and rulers beside
    them, for the default pattern and a busy one, at the UI scales 1.0 and 1.5, drawn with a
    processor of their own (in a temporary data root): file name and picture of each. */
std::vector<std::pair<juce::String, juce::Image>> stepColumnsSheets();
