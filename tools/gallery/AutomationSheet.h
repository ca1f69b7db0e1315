#pragma once

#include <juce_graphics/juce_graphics.h>

#include <utility>
#include <vector>

/** The automation tab's small parts: step cells as pots and as faders in the three value
    modes (one lamp lit, one cell inactive), the value-mode switch in its three values, the
    destination switch in Live, Midi and CV, and the mapping information valid and invalid;
    and two whole automation rows (Live and MIDI). At the UI scales 1.0 and 1.5, drawn with
    a processor of their own in a temporary data root: file name and picture of each. */
std::vector<std::pair<juce::String, juce::Image>> automationSheets();
