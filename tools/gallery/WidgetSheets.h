#pragma once

#include "theme/SkinDrawables.h"
#include "theme/Theme.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace varnix::gallery
{
/** The second half of the widget kit on the editor's background: combo boxes, edit labels,
    the note length selector, chord tiles, captions, a text box and a dialog, at one UI
    scale. */
juce::Image widgetSheet (Theme& theme, SkinDrawables& skin, float scale);
/** Both copy popups in both modes, in their popup frames, and the check list. */
juce::Image popupSheet (Theme& theme, SkinDrawables& skin, float scale);
/** Every message box type, each with another icon. */
juce::Image messageBoxSheet (Theme& theme, SkinDrawables& skin, float scale);
} // namespace varnix::gallery
