#pragma once

#include <juce_core/juce_core.h>

namespace varnix
{
/** Reads a text as the settings store and the identifier numbers write it:
    leading blanks skipped, an optional sign, then the decimal digits up to the
    first other character; 0 when there are no digits. Unlike atoi, a number
    beyond the int range saturates instead of being undefined. */
int parseDecimalPrefix (const juce::String& text) noexcept;
} // namespace varnix
