#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace varnix::installer
{
/** The height a multi-line text box needs so that it shows only whole lines: its text's
    own height (with its border and indent) when that fits `available`, so that it needs no
    scroll bar; else the most whole lines of its font that fit, the rest reached by
    scrolling. At least one line. Call it after the box has its width, font and text. */
int wholeLinesHeight (const juce::TextEditor& box, int available);

/** The box given that height, top and width unchanged. */
void fitToWholeLines (juce::TextEditor& box, int available);
} // namespace varnix::installer
