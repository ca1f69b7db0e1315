#pragma once

#include "theme/SkinDrawables.h"
#include "theme/Theme.h"

#include <juce_graphics/juce_graphics.h>

namespace varnix::gallery
{
/** The steps' caption keyboard with all twelve keys at the UI scales 1.0, 1.5 and 2.0, each
    magnified three times, so that a person can judge the black keys' raised sharps. */
juce::Image captionKeysSheet (Theme& theme, SkinDrawables& skin);
} // namespace varnix::gallery
