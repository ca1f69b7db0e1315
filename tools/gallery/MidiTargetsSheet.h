#pragma once

#include <juce_graphics/juce_graphics.h>

#include <utility>
#include <vector>

/** The device and controller pickers (all rows, filtered, sorted, empty), the device
    selector's three captions, and the MIDI controllers dialog, at the UI scales 1.0 and 1.5,
    drawn with a processor and a product database of their own (in a temporary data root). */
std::vector<std::pair<juce::String, juce::Image>> midiTargetSheets();
