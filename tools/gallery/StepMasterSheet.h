#pragma once

#include <juce_graphics/juce_graphics.h>

#include <utility>
#include <vector>

/** The master row of the note sequencer with each of its five section pages, and the whole
    step page (caption bar, sixteen columns, master row) with a busy pattern, at the UI scales
    1.0 and 1.5, drawn with a processor of their own (in a temporary data root). */
std::vector<std::pair<juce::String, juce::Image>> stepMasterSheets();
