#pragma once

#include "theme/SkinDrawables.h"
#include "theme/Theme.h"

/** Every widget of the kit in each of its looks (active, inactive, highlighted, pressed)
    at one UI scale, on the editor's background, with the look-and-feels a processor
    shares. The theme and skin are left at scale 1.0. */
juce::Image widgetSheet (varnix::Theme& theme, varnix::SkinDrawables& skin, float scale);
