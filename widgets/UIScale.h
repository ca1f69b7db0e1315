#pragma once

#include "widgets/ComponentScaler.h"
#include "widgets/LookAndFeelBase.h"

#include <initializer_list>

namespace varnix
{
/** A UI scale change, in the one order that keeps every picture right: the skin images
    are rendered again first (components repaint from them), then the look-and-feels
    take the scale and their font height, then the theme rescales its fonts and tells
    its listeners, and last the scaler, when given, places the recorded components. The
    look-and-feels are shared by every editor of the processor, so the last editor to
    change its scale sets it for all. */
void applyUIScale (float newScale, SkinDrawables& skin, std::initializer_list<LookAndFeelBase*> lookAndFeels,
                   Theme& theme, ComponentScaler* scaler);
} // namespace varnix
